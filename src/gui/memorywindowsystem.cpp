/*
 * Window calls change records in a map keyed by id, and activation answers with focus events
 * placed in the same incoming queue that inject fills. fetchevents hands that queue over to the
 * caller, and wait gives way at once while it still holds something. Painting goes through
 * short-lived canvases that all append text lines to one shared log, so the log keeps the order of
 * drawing across windows.
 */
#include "gui/memorywindowsystem.hpp"

#include "gui/application.hpp"
#include "gui/fontalias.hpp"

namespace {

// An alias height of 0 or less counts as not given. The constructor reads this once for its font,
// so an alias registered later does not change an existing instance.
int aliasglyphheight() {
  const fontaliasty* a = findfontalias(defaultfontalias);
  return a && a->height > 0 ? a->height : defaultglyphheight;
}

std::string rectname(const rectty& r) {
  return std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.cx) + "," +
         std::to_string(r.cy);
}

// Fills the six digits from the last to the first, four bits at a time, so bits above the low 24
// are dropped: 0x0a0b0c gives "0a0b0c".
std::string colorname(colorty c) {
  static const char digits[] = "0123456789abcdef";
  std::string s(6, '0');
  for (int i = 5; i >= 0; --i, c >>= 4) s[size_t(i)] = digits[c & 15];
  return s;
}

// Holds references to the window system's log and font, so a canvas must not outlive the system
// that made it.
class tmemorycanvas final : public tcanvas {
 public:
  tmemorycanvas(tmemorywindowsystem& system, tfont* font, const rectty& area,
                std::vector<std::string>& log)
      : tcanvas(font), fsystem(system), flog(log) {
    initclip(area);
  }

 protected:
  void devfillrect(const rectty& rect, colorty color) override {
    flog.push_back("fill " + rectname(rect) + " " + colorname(color));
  }
  void devdrawline(pointty a, pointty b, colorty color) override {
    flog.push_back("line " + std::to_string(a.x) + "," + std::to_string(a.y) + "," +
                   std::to_string(b.x) + "," + std::to_string(b.y) + " " + colorname(color));
  }
  void devdrawtext(std::u16string_view text, pointty baseline, colorty color, tfont&) override {
    flog.push_back("text " + std::to_string(baseline.x) + "," + std::to_string(baseline.y) + " " +
                   colorname(color) + " " + widetoutf8(text));
  }
  void devsetclip(const rectty&) override {}

 private:
  [[maybe_unused]] tmemorywindowsystem& fsystem;
  std::vector<std::string>& flog;
};

}  // namespace

tmemoryfont::tmemoryfont(int glyphheight) {
  // The descent is rounded down and the ascent takes the rest, so the two add up to the height
  // exactly: 13 gives 3 and 10.
  fdescent = glyphheight / 4;
  fascent = glyphheight - fdescent;
}

int tmemoryfont::textwidth(std::u16string_view text) const {
  // Counts UTF-16 units, so a surrogate pair measures 14 pixels.
  return static_cast<int>(text.size()) * charwidth;
}

tmemorywindowsystem::tmemorywindowsystem() : ffont(aliasglyphheight()) {
  windowcreateinfo app;
  // Ids start at 1, which keeps 0 free to mean no window.
  fappwindow = fnextid++;
  fwindows[fappwindow] = memorywindow{app, {0, 0, 0, 0}};
}

tmemorywindowsystem::~tmemorywindowsystem() = default;

winidty tmemorywindowsystem::createwindow(const windowcreateinfo& info) {
  if (frefusecreate) return 0;
  const winidty id = fnextid++;
  fwindows[id] = memorywindow{info, info.clientrect};
  return id;
}

void tmemorywindowsystem::destroywindow(winidty window) {
  if (!fwindows.count(window)) return;
  // Runs while the record is still there, so the handler can look the window up with find.
  if (ondestroywindow) ondestroywindow(window);
  fwindows.erase(window);
}

void tmemorywindowsystem::showwindow(winidty window, bool activate) {
  auto it = fwindows.find(window);
  if (it == fwindows.end()) return;
  it->second.visible = true;
  if (activate) activatewindow(window);
}

void tmemorywindowsystem::hidewindow(winidty window) {
  auto it = fwindows.find(window);
  if (it != fwindows.end()) it->second.visible = false;
}

void tmemorywindowsystem::settitle(winidty window, const widetext& title) {
  auto it = fwindows.find(window);
  if (it != fwindows.end()) it->second.info.title = title;
}

void tmemorywindowsystem::setclientrect(winidty window, const rectty& rect) {
  auto it = fwindows.find(window);
  if (it != fwindows.end()) it->second.clientrect = rect;
}

void tmemorywindowsystem::activatewindow(winidty window) {
  auto it = fwindows.find(window);
  if (it == fwindows.end() || it->second.activated) return;
  // The old window's focusout is queued before the new one's focusin.
  for (auto& [id, w] : fwindows)
    if (w.activated && id != window) {
      w.activated = false;
      inject(std::make_unique<twindowevent>(eventkind::focusout, id));
    }
  it->second.activated = true;
  inject(std::make_unique<twindowevent>(eventkind::focusin, window));
}

void tmemorywindowsystem::fetchevents(std::deque<eventptr>& queue) {
  while (!fincoming.empty()) {
    queue.push_back(std::move(fincoming.front()));
    fincoming.pop_front();
  }
}

void tmemorywindowsystem::wait(int timeoutms, wakehandlety wake) {
  if (!fincoming.empty()) return;
  ++fwaits;
  if (onwait) {
    onwait();
    return;
  }
  waitforwakeup(wake, timeoutms);
}

const memorywindow* tmemorywindowsystem::find(winidty window) const {
  auto it = fwindows.find(window);
  return it == fwindows.end() ? nullptr : &it->second;
}

std::unique_ptr<tcanvas> tmemorywindowsystem::paintcanvas(winidty window, const rectty& area) {
  auto it = fwindows.find(window);
  // An unknown id still gets a canvas; only the count is skipped.
  if (it != fwindows.end()) ++it->second.paints;
  return std::make_unique<tmemorycanvas>(*this, &ffont, area, drawlog);
}

void installmemorywindowsystem() {
  setwindowsystemfactory([]() -> std::unique_ptr<twindowsystem> {
    return std::make_unique<tmemorywindowsystem>();
  });
}
