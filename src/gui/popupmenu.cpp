#include "gui/popupmenu.hpp"

#include "gui/caption.hpp"

namespace {

popupmenubackend* shower = nullptr;

}  // namespace

msestring menuentry::caption() const { return text.substr(0, text.find(u'\t')); }

msestring menuentry::shortcuttext() const {
  size_t tab = text.find(u'\t');
  return tab == msestring::npos ? msestring() : text.substr(tab + 1);
}

char16_t menuentry::accelerator() const { return captionaccelerator(caption()); }

msestring menuentrytext(const msestring& caption, const msestring& shortcutname) {
  return caption + u"\t(" + shortcutname + u")";
}

void tpopupmenu::add(msestring text, bool enabled, std::function<void()> action) {
  fentries.push_back({std::move(text), enabled, std::move(action)});
}

void tpopupmenu::choose(int index) const {
  if (index < 0 || index >= static_cast<int>(fentries.size())) return;
  const menuentry& e = fentries[static_cast<size_t>(index)];
  if (e.enabled && e.action) e.action();
}

void setpopupmenubackend(popupmenubackend* backend) { shower = backend; }

popupmenubackend* popupmenushower() { return shower; }

bool showpopupmenu(const tpopupmenu& menu, int screenx, int screeny) {
  if (menu.empty() || !shower) return false;
  int chosen = shower->show(menu.entries(), screenx, screeny);
  menu.choose(chosen);
  return true;
}
