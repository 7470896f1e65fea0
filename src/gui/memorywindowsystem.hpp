#pragma once
// A window system kept in memory: windows are records, events are whatever
// a test posts, drawing is recorded, and the default font has fixed metrics
// (glyph height from the "stf_default" font alias, 13 pixels without one).
// Tests install it (installmemorywindowsystem) to try widget behaviour
// without a display; the program never runs on it.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "gui/windowsystem.hpp"

class tmemoryfont final : public tfont {
 public:
  explicit tmemoryfont(int glyphheight);
  int ascent() const override { return fascent; }
  int descent() const override { return fdescent; }
  // Every character is charwidth pixels wide.
  int textwidth(std::u16string_view text) const override;
  static constexpr int charwidth = 7;

 private:
  int fascent;
  int fdescent;
};

struct memorywindow {
  windowcreateinfo info;
  rectty clientrect;
  bool visible = false;
  bool activated = false;
  int paints = 0;  // canvases handed out
};

class tmemorywindowsystem final : public twindowsystem {
 public:
  tmemorywindowsystem();
  ~tmemorywindowsystem() override;

  winidty applicationwindow() const override { return fappwindow; }
  winidty createwindow(const windowcreateinfo& info) override;
  void destroywindow(winidty window) override;
  void showwindow(winidty window, bool activate) override;
  void hidewindow(winidty window) override;
  void settitle(winidty window, const widetext& title) override;
  void setclientrect(winidty window, const rectty& rect) override;
  void activatewindow(winidty window) override;
  void setcursor(winidty, cursorshapety) override {}
  void capturemouse(winidty window) override { fcapture = window; }
  void releasemouse() override { fcapture = 0; }
  rectty screenrect() const override { return {0, 0, 1280, 1024}; }

  void fetchevents(std::deque<eventptr>& queue) override;
  bool pending() override { return !fincoming.empty(); }
  void wait(int timeoutms, wakehandlety wake) override;
  void flush() override {}
  bool lost() const override { return flost; }
  std::string lostmessage() const override { return "Connection to the window system in memory lost"; }

  std::unique_ptr<tcanvas> paintcanvas(winidty window, const rectty& area) override;
  tfont* defaultfont() override { return &ffont; }

  // ---- for tests ------------------------------------------------------------
  // Events as the window system would deliver them; fetched by the next pass.
  void inject(eventptr event) { fincoming.push_back(std::move(event)); }
  const memorywindow* find(winidty window) const;
  const std::map<winidty, memorywindow>& windows() const { return fwindows; }
  // Refuses the next window creations (tests of "Can not create window").
  void setrefusecreate(bool value) { frefusecreate = value; }
  // The connection is gone from now on, as when an X server ends.
  void lose() { flost = true; }
  // Number of waits that blocked (the loop found nothing to do).
  int waits() const { return fwaits; }
  // Called at each wait instead of blocking when set; lets a test feed the
  // next events.
  std::function<void()> onwait;
  // Told of each window destroyed, before it goes.
  std::function<void(winidty)> ondestroywindow;
  // Drawing operations of every canvas, as text lines ("fill 0,0,10,10 ffffff").
  std::vector<std::string> drawlog;

 private:
  std::map<winidty, memorywindow> fwindows;
  std::deque<eventptr> fincoming;
  tmemoryfont ffont;
  winidty fappwindow;
  winidty fnextid = 1;
  winidty fcapture = 0;
  int fwaits = 0;
  bool frefusecreate = false;
  bool flost = false;
};

// Makes the in-memory window system the one that application() sets up.
void installmemorywindowsystem();
