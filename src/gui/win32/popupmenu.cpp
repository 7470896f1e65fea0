/*
 * Shows a popup menu in a window of its own and runs a modal message loop until an entry is chosen
 * or the menu is dismissed. Each show() builds a session on the stack, which owns the window and
 * an openmenu holding layout, highlight and choice. Window messages and keys become calls on that
 * openmenu; finish() records the outcome and ends the loop. The measuring device context keeps the
 * menu font selected, so the layout is computed with the same font that paint() draws with.
 */
#include "gui/win32/popupmenu.hpp"

#include <windowsx.h>

#include <algorithm>

#include "gui/openmenu.hpp"
#include "gui/wakeup.hpp"

namespace {

const wchar_t popupclass[] = L"fenwrightpopup";

constexpr COLORREF face = RGB(0xd4, 0xd0, 0xc8);
constexpr COLORREF light = RGB(0xff, 0xff, 0xff);
constexpr COLORREF dark = RGB(0x80, 0x80, 0x80);
constexpr COLORREF highlight = RGB(0x0a, 0x24, 0x6a);
constexpr COLORREF textcolor = RGB(0, 0, 0);

const wchar_t* wide(const widetext& t) { return reinterpret_cast<const wchar_t*>(t.c_str()); }

}  // namespace

// One showing of the menu. The window's user data points to this object, so it must stay where it
// is until the window is destroyed. A result of -1 means nothing was chosen.
struct win32popupmenu::session {
  win32popupmenu& menu;
  openmenu layout;
  HWND window = nullptr;
  int result = -1;
  bool done = false;

  session(win32popupmenu& m, const std::vector<menuentry>& e) : menu(m), layout(m.layout(e)) {}
  ~session() {
    // Releasing the capture sends WM_CAPTURECHANGED to handle() while the session still exists.
    // run() has returned its value by then, so the finish(-1) this causes no longer alters the
    // answer.
    if (window) {
      if (GetCapture() == window) ReleaseCapture();
      DestroyWindow(window);
    }
  }

  bool open(int x, int y) {
    const pointty at = layout.placed({x, y}, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    // The session goes along as the creation parameter, from which windowproc takes it.
    // WS_EX_NOACTIVATE leaves the keyboard focus with the program's window, so keys are picked up
    // in run() and not by this window.
    window = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, popupclass, L"", WS_POPUP,
                             at.x, at.y, layout.width(), layout.height(), nullptr, nullptr, menu.finstance,
                             this);
    if (!window) return false;
    ShowWindow(window, SW_SHOWNOACTIVATE);
    UpdateWindow(window);
    // With the mouse captured, clicks in the program's other windows arrive here as well, with
    // coordinates outside the menu and possibly negative.
    SetCapture(window);
    return true;
  }

  void paint(HDC dc) {
    const int width = layout.width(), height = layout.height();
    RECT all{0, 0, width, height};
    HBRUSH facebrush = CreateSolidBrush(face);
    FillRect(dc, &all, facebrush);
    DeleteObject(facebrush);
    // LineTo leaves out its end point. With a width of 100 the light top edge covers x 1 to 97,
    // the dark right edge stands at 98 and the black frame at 99.
    auto line = [&](COLORREF c, int x1, int y1, int x2, int y2) {
      HPEN pen = CreatePen(PS_SOLID, 1, c);
      HGDIOBJ old = SelectObject(dc, pen);
      MoveToEx(dc, x1, y1, nullptr);
      LineTo(dc, x2, y2);
      SelectObject(dc, old);
      DeleteObject(pen);
    };
    // Raised bevel: light top-left, dark bottom-right, inside a black line.
    line(light, 1, 1, width - 2, 1);
    line(light, 1, 1, 1, height - 2);
    line(dark, 1, height - 2, width - 1, height - 2);
    line(dark, width - 2, 1, width - 2, height - 1);
    HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    FrameRect(dc, &all, black);
    HGDIOBJ oldfont = SelectObject(dc, menu.ffont);
    SetBkMode(dc, TRANSPARENT);
    SetTextAlign(dc, TA_BASELINE | TA_LEFT);
    auto fill = [&](const rectty& area, COLORREF c) {
      const RECT rect{area.x, area.y, area.x + area.cx, area.y + area.cy};
      HBRUSH b = CreateSolidBrush(c);
      FillRect(dc, &rect, b);
      DeleteObject(b);
    };
    auto text = [&](const widetext& t, int x, int baseline, COLORREF c) {
      SetTextColor(dc, c);
      ExtTextOutW(dc, x, baseline, 0, nullptr, wide(t), UINT(t.size()), nullptr);
    };
    for (size_t i = 0; i < layout.rows(); ++i) {
      const openmenu::rowplace r = layout.row(i, menu.fascent);
      // The band is filled before any text of the row, which it would otherwise cover.
      if (r.lit) fill(r.band, highlight);
      // Disabled entries in the classic etched look: a light copy under grey.
      if (!r.enabled) {
        text(r.caption, r.captionx + 1, r.baseline + 1, light);
        text(r.shortcut, r.shortcutx + 1, r.baseline + 1, light);
      }
      // The highlight decides first, so a lit row has light text even when it is disabled.
      const COLORREF c = r.lit ? light : r.enabled ? textcolor : dark;
      text(r.caption, r.captionx, r.baseline, c);
      text(r.shortcut, r.shortcutx, r.baseline, c);
      if (!r.underline.empty()) fill(r.underline, c);
    }
    SelectObject(dc, oldfont);
  }

  void sethighlight(int row) {
    // No background erase is asked for, because paint() fills the whole area itself.
    if (layout.sethighlight(row)) InvalidateRect(window, nullptr, FALSE);
  }

  void step(int delta) {
    if (layout.step(delta)) InvalidateRect(window, nullptr, FALSE);
  }

  // No value means the input settled nothing and the menu stays open; -1 closes it without a
  // choice, and another number is the chosen row.
  void finish(std::optional<int> row) {
    if (!row) return;
    result = *row;
    done = true;
  }

  // System key presses count too, so a letter held with Alt can still pick an entry. Key releases
  // are ignored.
  void key(const MSG& m) {
    if (m.message != WM_KEYDOWN && m.message != WM_SYSKEYDOWN) return;
    switch (m.wParam) {
      case VK_ESCAPE: finish(-1); return;
      case VK_DOWN: step(1); return;
      case VK_UP: step(-1); return;
      case VK_RETURN:
      case VK_SPACE: finish(layout.choosecurrent()); return;
      default: break;
    }
    // The mask removes the top bit, with which Windows marks a dead key, and leaves the plain
    // character.
    const UINT c = MapVirtualKeyW(UINT(m.wParam), MAPVK_VK_TO_CHAR) & 0x7FFFFFFFu;
    finish(layout.accelerator(char16_t(c)));
  }

  LRESULT handle(UINT message, WPARAM wparam, LPARAM lparam) {
    const int x = GET_X_LPARAM(lparam), y = GET_Y_LPARAM(lparam);
    switch (message) {
      case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        paint(dc);
        EndPaint(window, &ps);
        return 0;
      }
      case WM_MOUSEMOVE: sethighlight(layout.rowat(x, y)); return 0;
      case WM_LBUTTONDOWN:
      case WM_RBUTTONDOWN:
      case WM_MBUTTONDOWN: finish(layout.press(x, y)); return 0;
      case WM_LBUTTONUP:
      case WM_RBUTTONUP:
      case WM_MBUTTONUP: finish(layout.release(x, y)); return 0;
      case WM_CAPTURECHANGED:
        // Another window took the mouse (the program lost the desktop's
        // attention): the menu goes.
        if (HWND(lparam) != window) finish(-1);
        return 0;
      case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
      default: return DefWindowProcW(window, message, wparam, lparam);
    }
  }

  // Handles all waiting messages before it sleeps, and returns the chosen row or -1. Dispatching
  // continues for the program's other windows, so they still repaint while the menu is open.
  int run() {
    const wakehandlety wake = wakehandle();
    HANDLE handles[1] = {reinterpret_cast<HANDLE>(wake)};
    while (!done) {
      MSG m;
      if (!PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        // The program is asked to end: the menu closes, so that the event
        // loop can act on it.
        const DWORD r = MsgWaitForMultipleObjectsEx(wake == nowake ? 0 : 1, handles, INFINITE, QS_ALLINPUT,
                                                    MWMO_INPUTAVAILABLE);
        // With no wake handle the count is 0 and WAIT_OBJECT_0 itself stands for input, hence the
        // first test.
        if (wake != nowake && r == WAIT_OBJECT_0) return -1;
        continue;
      }
      if (m.message == WM_QUIT) {
        // The quit message has been taken from the queue, so it is posted again for the loop
        // outside.
        PostQuitMessage(int(m.wParam));
        return -1;
      }
      // Keys are caught here whichever window they are addressed to, before translation, so they
      // type nothing into the program.
      if (m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST) {
        key(m);
        continue;
      }
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
    return result;
  }
};

win32popupmenu::win32popupmenu(HINSTANCE instance, HFONT font) : finstance(instance), ffont(font) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.style = CS_SAVEBITS | CS_DROPSHADOW;
  wc.lpfnWndProc = &windowproc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = popupclass;
  RegisterClassExW(&wc);
  fdc = CreateCompatibleDC(nullptr);
  // The font stays selected for this object's whole life, so the caller must keep it until the
  // object is gone.
  SelectObject(fdc, ffont);
  TEXTMETRICW tm{};
  GetTextMetricsW(fdc, &tm);
  fascent = int(tm.tmAscent);
  fheight = int(tm.tmHeight);
}

win32popupmenu::~win32popupmenu() {
  DeleteDC(fdc);
  UnregisterClassW(popupclass, finstance);
}

LRESULT CALLBACK win32popupmenu::windowproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // The session is attached at the first chance, together with its window handle, because handle()
  // can run before CreateWindowExW has returned. Messages that come earlier find no session and
  // get the default treatment.
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
    auto* s = static_cast<session*>(create->lpCreateParams);
    s->window = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, LONG_PTR(s));
  }
  auto* s = reinterpret_cast<session*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!s || message == WM_NCCREATE || message == WM_NCDESTROY) return DefWindowProcW(window, message, wparam, lparam);
  return s->handle(message, wparam, lparam);
}

int win32popupmenu::textwidth(const widetext& text) const {
  if (text.empty()) return 0;
  SIZE size{};
  GetTextExtentPoint32W(fdc, wide(text), int(text.size()), &size);
  return int(size.cx);
}

openmenu win32popupmenu::layout(const std::vector<menuentry>& entries) const {
  return openmenu(entries, [this](const widetext& t) { return textwidth(t); }, fheight);
}

int win32popupmenu::show(const std::vector<menuentry>& entries, int screenx, int screeny) {
  if (entries.empty()) return -1;
  // The session's destructor removes the window on both ways out below.
  session s(*this, entries);
  if (!s.open(screenx, screeny)) return -1;
  return s.run();
}
