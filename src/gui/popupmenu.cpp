/*
 * Splits an entry's single text into caption and shortcut at the first TAB, and passes a menu to
 * the registered backend. The backend pointer is shared by the whole program and not owned here.
 */
#include "gui/popupmenu.hpp"

#include "gui/caption.hpp"

namespace {

popupmenubackend* shower = nullptr;

}  // namespace

// Without a TAB, find gives npos and substr returns the whole text.
widetext menuentry::caption() const { return text.substr(0, text.find(u'\t')); }

widetext menuentry::shortcuttext() const {
  size_t tab = text.find(u'\t');
  return tab == widetext::npos ? widetext() : text.substr(tab + 1);
}

char16_t menuentry::accelerator() const { return captionaccelerator(caption()); }

widetext menuentrytext(const widetext& caption, const widetext& shortcutname) {
  return caption + u"\t(" + shortcutname + u")";
}

void tpopupmenu::add(widetext text, bool enabled, std::function<void()> action) {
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
  // A dismissed menu yields -1, which choose ignores; the result is still true because the menu
  // was shown.
  menu.choose(chosen);
  return true;
}
