#pragma once
// The window system on Windows: the hidden application window that owns the
// program's top-level windows and takes the operating system's log-off and
// shut-down requests, top-level windows whose client area lands exactly
// where asked, window messages turned into toolkit events, drawing through
// GDI, and the blocking wait on the message queue and the loop's wake-up.
#include <windows.h>

#include <deque>
#include <map>
#include <memory>
#include <optional>

#include "gui/windowsystem.hpp"
#include "gui/win32/unit.hpp"

class win32clipboard;
class win32popupmenu;

class twin32font final : public tfont {
 public:
  // glyphheight > 0 reports exactly that height (the descent takes up what
  // the nearest font height leaves over).
  twin32font(HFONT font, int glyphheight);
  ~twin32font() override;
  twin32font(const twin32font&) = delete;
  twin32font& operator=(const twin32font&) = delete;
  int ascent() const override { return fascent; }
  int descent() const override { return fdescent; }
  int textwidth(std::u16string_view text) const override;
  HFONT handle() const { return ffont; }

 private:
  HFONT ffont;
  HDC fdc;  // a memory device context for measuring
  int fascent = 0;
  int fdescent = 0;
};

class twin32windowsystem final : public twindowsystem {
 public:
  // Registers the window classes and creates the application window; raises
  // eguierror when it cannot.
  twin32windowsystem();
  ~twin32windowsystem() override;

  winidty applicationwindow() const override { return toid(fappwindow); }
  winidty createwindow(const windowcreateinfo& info) override;
  void destroywindow(winidty window) override;
  void showwindow(winidty window, bool activate) override;
  void hidewindow(winidty window) override;
  void settitle(winidty window, const widetext& title) override;
  void setclientrect(winidty window, const rectty& rect) override;
  void activatewindow(winidty window) override;
  void setcursor(winidty window, cursorshapety shape) override;
  void capturemouse(winidty window) override;
  void releasemouse() override;
  rectty screenrect() const override;
  rectty workarea() const override;

  void fetchevents(std::deque<eventptr>& queue) override;
  bool pending() override;
  void wait(int timeoutms, wakehandlety wake) override;
  void flush() override;

  std::unique_ptr<tcanvas> paintcanvas(winidty window, const rectty& area) override;
  tfont* defaultfont() override { return ffont.get(); }

  static winidty toid(HWND window) { return winidty(reinterpret_cast<uintptr_t>(window)); }
  static HWND tohwnd(winidty window) { return reinterpret_cast<HWND>(uintptr_t(window)); }

 private:
  struct windowinfo {
    HCURSOR cursor = nullptr;
    bool mouseinside = false;
  };
  static LRESULT CALLBACK windowproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT handle(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  bool handlekey(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  void handlemouse(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  bool sessionquery();
  void push(eventptr event) { fincoming.push_back(std::move(event)); }
  rectty clientrect(HWND window) const;

  HINSTANCE finstance;
  HWND fappwindow = nullptr;
  HICON ficon = nullptr;
  HCURSOR farrowcursor = nullptr;
  HCURSOR fibeamcursor = nullptr;
  std::map<HWND, windowinfo> fwindows;
  std::deque<eventptr> fincoming;  // reported by the window procedure, not yet fetched
  std::unique_ptr<twin32font> ffont;
  std::unique_ptr<win32clipboard> fclipboard;
  std::unique_ptr<win32popupmenu> fpopupmenu;
  // The answer to the operating system's running session query: every
  // top-level window is asked, the program answers once.
  std::optional<bool> fsessionanswer;
};
