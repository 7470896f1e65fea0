#include "gui/win32/popupmenu.hpp"

#include <windowsx.h>

#include <algorithm>

#include "gui/caption.hpp"
#include "gui/wakeup.hpp"

namespace {

const wchar_t popupclass[] = L"fenwrightpopup";

constexpr int border = 2;    // raised two-level bevel around the entries
constexpr int hpadding = 8;  // left of the caption and right of the shortcut
constexpr int columngap = 24;
constexpr int vpadding = 2;

constexpr COLORREF face = RGB(0xd4, 0xd0, 0xc8);
constexpr COLORREF light = RGB(0xff, 0xff, 0xff);
constexpr COLORREF dark = RGB(0x80, 0x80, 0x80);
constexpr COLORREF highlight = RGB(0x0a, 0x24, 0x6a);
constexpr COLORREF textcolor = RGB(0, 0, 0);

char16_t foldcase(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }

const wchar_t* wide(const widetext& t) { return reinterpret_cast<const wchar_t*>(t.c_str()); }

}  // namespace

struct win32popupmenu::session {
  win32popupmenu& menu;
  const std::vector<menuentry>& entries;
  HWND window = nullptr;
  int width = 0, height = 0;
  int current = -1;
  int result = -1;
  bool done = false;
  bool pressedinside = false;

  session(win32popupmenu& m, const std::vector<menuentry>& e) : menu(m), entries(e) {}
  ~session() {
    if (window) {
      if (GetCapture() == window) ReleaseCapture();
      DestroyWindow(window);
    }
  }

  bool open(int x, int y) {
    width = menu.menuwidth(entries);
    height = menu.menuheight(entries);
    // Keep the menu on the screen.
    x = std::max(0, std::min(x, GetSystemMetrics(SM_CXSCREEN) - width));
    y = std::max(0, std::min(y, GetSystemMetrics(SM_CYSCREEN) - height));
    window = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, popupclass, L"", WS_POPUP,
                             x, y, width, height, nullptr, nullptr, menu.finstance, this);
    if (!window) return false;
    ShowWindow(window, SW_SHOWNOACTIVATE);
    UpdateWindow(window);
    SetCapture(window);
    return true;
  }

  int rowat(int x, int y) const {
    if (x < border || x >= width - border || y < border) return -1;
    const int row = (y - border) / menu.rowheight();
    return row < int(entries.size()) ? row : -1;
  }

  void paint(HDC dc) {
    RECT all{0, 0, width, height};
    HBRUSH facebrush = CreateSolidBrush(face);
    FillRect(dc, &all, facebrush);
    DeleteObject(facebrush);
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
    const int rh = menu.rowheight();
    for (size_t i = 0; i < entries.size(); ++i) {
      const menuentry& e = entries[i];
      const int top = border + int(i) * rh;
      const bool lit = int(i) == current && e.enabled;
      if (lit) {
        RECT r{border, top, width - border, top + rh};
        HBRUSH b = CreateSolidBrush(highlight);
        FillRect(dc, &r, b);
        DeleteObject(b);
      }
      int underlined = -1;
      const widetext cap = plaincaption(e.caption(), underlined);
      const widetext shortcut = e.shortcuttext();
      int baseline = top + vpadding + menu.fascent;
      const int capx = border + hpadding;
      const int scx = width - border - hpadding - menu.textwidth(shortcut);
      auto text = [&](const widetext& t, int x, COLORREF c) {
        SetTextColor(dc, c);
        ExtTextOutW(dc, x, baseline, 0, nullptr, wide(t), UINT(t.size()), nullptr);
      };
      // Disabled entries in the classic etched look: a light copy under grey.
      if (!e.enabled) {
        baseline += 1;
        text(cap, capx + 1, light);
        text(shortcut, scx + 1, light);
        baseline -= 1;
      }
      const COLORREF c = lit ? light : e.enabled ? textcolor : dark;
      text(cap, capx, c);
      text(shortcut, scx, c);
      if (underlined >= 0) {
        const int ux = capx + menu.textwidth(cap.substr(0, size_t(underlined)));
        const int uw = std::max(1, menu.textwidth(cap.substr(size_t(underlined), 1)));
        RECT u{ux, baseline + 1, ux + uw, baseline + 2};
        HBRUSH b = CreateSolidBrush(c);
        FillRect(dc, &u, b);
        DeleteObject(b);
      }
    }
    SelectObject(dc, oldfont);
  }

  void sethighlight(int row) {
    if (row == current) return;
    current = row;
    InvalidateRect(window, nullptr, FALSE);
  }

  void step(int delta) {
    const int n = int(entries.size());
    int row = current;
    for (int i = 0; i < n; ++i) {
      row = row < 0 ? (delta > 0 ? 0 : n - 1) : ((row + delta) % n + n) % n;
      if (entries[size_t(row)].enabled) {
        sethighlight(row);
        return;
      }
    }
  }

  void finish(int row) {
    result = row;
    done = true;
  }

  void key(const MSG& m) {
    if (m.message != WM_KEYDOWN && m.message != WM_SYSKEYDOWN) return;
    switch (m.wParam) {
      case VK_ESCAPE: finish(-1); return;
      case VK_DOWN: step(1); return;
      case VK_UP: step(-1); return;
      case VK_RETURN:
      case VK_SPACE:
        if (current >= 0 && entries[size_t(current)].enabled) finish(current);
        return;
      default: break;
    }
    const UINT c = MapVirtualKeyW(UINT(m.wParam), MAPVK_VK_TO_CHAR) & 0x7FFFFFFFu;
    if (c == 0) return;
    const char16_t folded = foldcase(char16_t(c));
    for (size_t i = 0; i < entries.size(); ++i)
      if (entries[i].enabled && foldcase(entries[i].accelerator()) == folded) {
        finish(int(i));
        return;
      }
  }

  LRESULT handle(UINT message, WPARAM wparam, LPARAM lparam) {
    const int x = GET_X_LPARAM(lparam), y = GET_Y_LPARAM(lparam);
    const bool outside = x < 0 || y < 0 || x >= width || y >= height;
    switch (message) {
      case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        paint(dc);
        EndPaint(window, &ps);
        return 0;
      }
      case WM_MOUSEMOVE: sethighlight(rowat(x, y)); return 0;
      case WM_LBUTTONDOWN:
      case WM_RBUTTONDOWN:
      case WM_MBUTTONDOWN:
        if (outside) finish(-1);  // a press elsewhere dismisses the menu
        else pressedinside = true;
        return 0;
      case WM_LBUTTONUP:
      case WM_RBUTTONUP:
      case WM_MBUTTONUP: {
        const int row = rowat(x, y);
        if (row >= 0 && entries[size_t(row)].enabled) finish(row);
        else if (outside && pressedinside) finish(-1);
        return 0;
      }
      case WM_CAPTURECHANGED:
        // Another window took the mouse (the program lost the desktop's
        // attention): the menu goes.
        if (HWND(lparam) != window) finish(-1);
        return 0;
      case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
      default: return DefWindowProcW(window, message, wparam, lparam);
    }
  }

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
        if (wake != nowake && r == WAIT_OBJECT_0) return -1;
        continue;
      }
      if (m.message == WM_QUIT) {
        PostQuitMessage(int(m.wParam));
        return -1;
      }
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

int win32popupmenu::rowheight() const { return fheight + 2 * vpadding; }

int win32popupmenu::menuwidth(const std::vector<menuentry>& entries) const {
  int caption = 0, shortcut = 0;
  for (const menuentry& e : entries) {
    int underlined;
    caption = std::max(caption, textwidth(plaincaption(e.caption(), underlined)));
    shortcut = std::max(shortcut, textwidth(e.shortcuttext()));
  }
  return 2 * border + 2 * hpadding + caption + columngap + shortcut;
}

int win32popupmenu::menuheight(const std::vector<menuentry>& entries) const {
  return 2 * border + int(entries.size()) * rowheight();
}

int win32popupmenu::show(const std::vector<menuentry>& entries, int screenx, int screeny) {
  if (entries.empty()) return -1;
  session s(*this, entries);
  if (!s.open(screenx, screeny)) return -1;
  return s.run();
}
