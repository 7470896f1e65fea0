/*
 * Runs the toolkit on Win32: it owns the native windows, the default font, the clipboard and the
 * popup menu, and turns window messages into toolkit events. Messages dispatched by fetchevents()
 * reach handle() through the static thesystem pointer; handle() pushes events, which fetchevents()
 * then appends to the application's queue. Log-off requests are the exception and are answered
 * inside the message. Windows are known by their entry in fwindows, and messages for a window
 * without one get default handling. Painting goes to a bitmap that is copied to the window when
 * its canvas is destroyed.
 */
#include "gui/win32/windowsystem.hpp"

#include <windowsx.h>

#include <algorithm>
#include <vector>

#include "gui/application.hpp"
#include "gui/fontalias.hpp"
#include "gui/guierrors.hpp"
#include "gui/win32/clipboard.hpp"
#include "gui/win32/keymap.hpp"
#include "gui/win32/popupmenu.hpp"
#include "rtl/system.hpp"

namespace {

const wchar_t applicationclass[] = L"fenwrightapplication";
const wchar_t windowclass[] = L"fenwrightwindow";

constexpr DWORD mainstyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
// A tool window's frame: sizeable, a small title bar with a system menu and a
// close button, no task-bar button.
constexpr DWORD dialogstyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;
constexpr DWORD dialogexstyle = WS_EX_TOOLWINDOW;

// Toolkit colours hold red in the high byte, a COLORREF holds it in the low one: 0x0a246a becomes
// 0x6a240a.
COLORREF tocolorref(colorty color) {
  return RGB((color >> 16) & 0xff, (color >> 8) & 0xff, color & 0xff);
}

std::wstring towstring(const widetext& text) { return std::wstring(text.begin(), text.end()); }

// GDI's text calls take a count of int, and some drivers far less: a text
// goes to them in pieces of this length at most, none ending inside a
// surrogate pair.
size_t gdipiece(std::u16string_view text) {
  constexpr size_t longest = 4096;
  size_t n = std::min(text.size(), longest);
  // With the first half of a pair at index 4095 of a longer text, the piece is 4095 units long and
  // the whole pair opens the next one. Text that is not empty never yields an empty piece, so the
  // loops that cut it up always advance.
  if (n < text.size() && text[n - 1] >= 0xD800 && text[n - 1] < 0xDC00) --n;
  return n;
}

std::wstring programname() {
  const auto& args = commandline();
  std::string path = args.empty() ? std::string() : args[0];
  // Either kind of slash ends the directory part: C:/tools/app.exe gives app.exe, with the
  // extension kept.
  const size_t slash = path.find_last_of("\\/");
  if (slash != std::string::npos) path.erase(0, slash + 1);
  if (path.empty()) path = "fenwright";
  return towstring(systowide(path));
}

// A positive height asks for the cell height, the measure that fontheight() reads back; a negative
// one would mean the character height without internal leading.
HFONT createfont(const std::wstring& face, int height) {
  return CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                     DEFAULT_PITCH | FF_SWISS, face.c_str());
}

int fontheight(HFONT font) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  // The font must be out of the device context before the caller may delete it.
  SelectObject(dc, old);
  DeleteDC(dc);
  return int(tm.tmHeight);
}

// The default font: the alias's face and glyph height, else Tahoma with the
// height the form was laid out for; the largest cell height whose glyphs do
// not exceed the wanted height.
std::unique_ptr<twin32font> opendefaultfont() {
  const fontaliasty* alias = findfontalias(defaultfontalias);
  const std::wstring face = alias && !alias->name.empty() ? towstring(systowide(alias->name)) : L"Tahoma";
  const int wanted = alias && alias->height > 0 ? alias->height : defaultglyphheight;
  // The font mapper may answer with a taller font than requested, so each candidate is measured.
  // With 14 wanted, requests go 14, 13, 12 and so on, and the first font whose cell is at most 14
  // is taken.
  for (int height = wanted; height >= 1; --height) {
    HFONT f = createfont(face, height);
    if (!f) continue;
    if (fontheight(f) <= wanted) return std::make_unique<twin32font>(f, wanted);
    DeleteObject(f);
  }
  HFONT f = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  if (!f) throw eguierror("Can not open font");
  // twin32font deletes the font it is given, so it gets a copy made from the stock font's
  // description and not the shared stock object. The 0 leaves the font's own descent as it is.
  LOGFONTW lf{};
  GetObjectW(f, sizeof lf, &lf);
  return std::make_unique<twin32font>(CreateFontIndirectW(&lf), 0);
}

// The toolkit's default application icon: a bevelled tile, 16 x 16.
HICON makedefaulticon() {
  constexpr int n = 16;
  BITMAPV5HEADER h{};
  h.bV5Size = sizeof h;
  h.bV5Width = n;
  // A negative height stores the top row first, so that y * n + x addresses the pixel as seen.
  // Rows of 32-bit pixels need no padding.
  h.bV5Height = -n;
  h.bV5Planes = 1;
  h.bV5BitCount = 32;
  h.bV5Compression = BI_BITFIELDS;
  h.bV5RedMask = 0x00ff0000;
  h.bV5GreenMask = 0x0000ff00;
  h.bV5BlueMask = 0x000000ff;
  h.bV5AlphaMask = 0xff000000;
  void* bits = nullptr;
  HDC dc = GetDC(nullptr);
  HBITMAP colour = CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(&h), DIB_RGB_COLORS, &bits, nullptr, 0);
  ReleaseDC(nullptr, dc);
  if (!colour || !bits) return nullptr;
  auto* p = static_cast<uint32_t*>(bits);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      uint32_t argb = 0xff3a6ea5;
      // Later tests win: the corner at x 15, y 0 is first set white and then dark. The centre is a
      // square of 6 x 6 pixels, from 5 to 10 each way.
      if (x == 0 || y == 0) argb = 0xffffffff;
      if (x == n - 1 || y == n - 1) argb = 0xff404040;
      if (x >= 5 && x <= 10 && y >= 5 && y <= 10) argb = 0xffefebe7;
      p[y * n + x] = argb;
    }
  HBITMAP mask = CreateBitmap(n, n, 1, 1, nullptr);
  ICONINFO info{TRUE, 0, 0, mask, colour};
  HICON icon = CreateIconIndirect(&info);
  // CreateIconIndirect copies both bitmaps, so these are still ours to delete.
  DeleteObject(mask);
  DeleteObject(colour);
  return icon;
}

// A canvas for one paint pass over area. Nothing appears in the window until the destructor copies
// the bitmap there, so the canvas must be destroyed to finish the painting.
class twin32canvas final : public tcanvas {
 public:
  twin32canvas(HWND window, const rectty& area, tfont* font)
      : tcanvas(font), fwindow(window), farea(area) {
    HDC windowdc = GetDC(window);
    fdc = CreateCompatibleDC(windowdc);
    // The bitmap is made for the window's context, because a new memory context is monochrome
    // until a bitmap is selected into it. An empty area still gets one pixel.
    fbitmap = CreateCompatibleBitmap(windowdc, std::max(1, area.cx), std::max(1, area.cy));
    ReleaseDC(window, windowdc);
    foldbitmap = SelectObject(fdc, fbitmap);
    SetBkMode(fdc, TRANSPARENT);
    SetTextAlign(fdc, TA_BASELINE | TA_LEFT | TA_NOUPDATECP);
    // Window coordinates are shifted so that the area's corner is the bitmap's 0, 0: with an area
    // at 100, 50 the window's pixel 110, 60 is drawn at 10, 10.
    setorigin({-area.x, -area.y});
    initclip({0, 0, area.cx, area.cy});
  }
  ~twin32canvas() override {
    SelectClipRgn(fdc, nullptr);
    HDC windowdc = GetDC(fwindow);
    BitBlt(windowdc, farea.x, farea.y, std::max(1, farea.cx), std::max(1, farea.cy), fdc, 0, 0, SRCCOPY);
    ReleaseDC(fwindow, windowdc);
    // GDI does not delete a bitmap that is selected in a context, so the first one goes back
    // before the deletion.
    SelectObject(fdc, foldbitmap);
    DeleteObject(fbitmap);
    DeleteDC(fdc);
    for (auto& [color, brush] : fbrushes) DeleteObject(brush);
    for (auto& [color, pen] : fpens) DeleteObject(pen);
  }

 protected:
  void devfillrect(const rectty& r, colorty color) override {
    // FillRect leaves out the right and bottom edges: x 2 with cx 4 fills columns 2 to 5.
    RECT rect{r.x, r.y, r.x + r.cx, r.y + r.cy};
    FillRect(fdc, &rect, brush(color));
  }
  // When both ends are the same point LineTo draws nothing, and the pixel set after it makes the
  // single dot.
  void devdrawline(pointty a, pointty b, colorty color) override {
    HGDIOBJ old = SelectObject(fdc, pen(color));
    MoveToEx(fdc, a.x, a.y, nullptr);
    LineTo(fdc, b.x, b.y);
    SetPixel(fdc, b.x, b.y, tocolorref(color));  // both ends belong to the line
    SelectObject(fdc, old);
  }
  void devdrawtext(std::u16string_view text, pointty baseline, colorty color, tfont& font) override {
    // Only this window system's fonts have a GDI handle; with another kind of font nothing is
    // drawn.
    auto* f = dynamic_cast<twin32font*>(&font);
    if (!f) return;
    HGDIOBJ old = SelectObject(fdc, f->handle());
    SetTextColor(fdc, tocolorref(color));
    int x = baseline.x;
    while (!text.empty()) {
      const size_t n = gdipiece(text);
      const auto* s = reinterpret_cast<const wchar_t*>(text.data());
      ExtTextOutW(fdc, x, baseline.y, 0, nullptr, s, UINT(n), nullptr);
      // The next piece starts where textwidth() says this one ends, so drawing agrees with what
      // was measured. After the last piece no measuring is needed.
      if (n < text.size()) x += f->textwidth(text.substr(0, n));
      text.remove_prefix(n);
    }
    SelectObject(fdc, old);
  }
  void devsetclip(const rectty& r) override {
    // A negative size becomes an empty region, which lets nothing through. SelectClipRgn works
    // with a copy, so the region is deleted at once.
    HRGN region = CreateRectRgn(r.x, r.y, r.x + std::max(0, r.cx), r.y + std::max(0, r.cy));
    SelectClipRgn(fdc, region);
    DeleteObject(region);
  }

 private:
  // Each colour's brush is made on first use and kept until the canvas is destroyed, which deletes
  // it; callers must not. pen() works the same way.
  HBRUSH brush(colorty color) {
    auto it = fbrushes.find(color);
    if (it != fbrushes.end()) return it->second;
    return fbrushes.emplace(color, CreateSolidBrush(tocolorref(color))).first->second;
  }
  HPEN pen(colorty color) {
    auto it = fpens.find(color);
    if (it != fpens.end()) return it->second;
    return fpens.emplace(color, CreatePen(PS_SOLID, 1, tocolorref(color))).first->second;
  }

  HWND fwindow;
  rectty farea;
  HDC fdc;
  HBITMAP fbitmap;
  HGDIOBJ foldbitmap;
  std::map<colorty, HBRUSH> fbrushes;
  std::map<colorty, HPEN> fpens;
};

// The way from the static window procedure to the object. It is set before the first window is
// created and cleared after the last one is destroyed.
twin32windowsystem* thesystem = nullptr;

}  // namespace

// ---- fonts -------------------------------------------------------------------------

twin32font::twin32font(HFONT font, int glyphheight) : ffont(font) {
  fdc = CreateCompatibleDC(nullptr);
  // The font stays selected for measuring until the destructor, which drops the context first
  // because a selected font can not be deleted.
  SelectObject(fdc, ffont);
  TEXTMETRICW tm{};
  GetTextMetricsW(fdc, &tm);
  fascent = int(tm.tmAscent);
  fdescent = int(tm.tmDescent);
  // Stretches the descent until ascent and descent add up to the wanted height: with an ascent of
  // 11 and a height of 14 the descent becomes 3. A height of 0 keeps the font's own value.
  if (glyphheight > 0 && glyphheight > fascent) fdescent = glyphheight - fascent;
}

twin32font::~twin32font() {
  DeleteDC(fdc);
  DeleteObject(ffont);
}

int twin32font::textwidth(std::u16string_view text) const {
  long width = 0;
  while (!text.empty()) {
    const size_t n = gdipiece(text);
    SIZE size{};
    GetTextExtentPoint32W(fdc, reinterpret_cast<const wchar_t*>(text.data()), int(n), &size);
    width += size.cx;
    text.remove_prefix(n);
  }
  // The cap of 2^30 leaves room in an int for a position to be added to the width.
  return int(std::min<long>(width, 1L << 30));
}

// ---- the window system ---------------------------------------------------------------

twin32windowsystem::twin32windowsystem() : finstance(GetModuleHandleW(nullptr)) {
  // These two cursors are shared system ones and are never destroyed here, unlike the icon, which
  // the destructor has to release.
  farrowcursor = LoadCursorW(nullptr, IDC_ARROW);
  fibeamcursor = LoadCursorW(nullptr, IDC_IBEAM);
  ficon = makedefaulticon();
  // Windows deletes a class's background brush when the class is unregistered, so the brush is not
  // kept or freed by this object.
  HBRUSH background = CreateSolidBrush(tocolorref(cl_background));
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = &windowproc;
  wc.hInstance = finstance;
  wc.hIcon = ficon;
  wc.hCursor = nullptr;  // each window's own, set on WM_SETCURSOR
  wc.hbrBackground = background;
  wc.lpszClassName = windowclass;
  if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
    throw eguierror("Can not register window class");
  wc.lpszClassName = applicationclass;
  wc.hbrBackground = nullptr;
  if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
    throw eguierror("Can not register window class");
  // Must come before the window is created, since CreateWindowExW already sends messages to
  // windowproc.
  thesystem = this;
  // The application window: never shown; a window of zero size at the
  // screen's origin that owns the program's windows, stands for the program
  // and takes what is posted to the application.
  fappwindow = CreateWindowExW(0, applicationclass, programname().c_str(), WS_POPUP, 0, 0, 0, 0, nullptr,
                               nullptr, finstance, nullptr);
  if (!fappwindow) {
    // The destructor does not run for an object whose constructor throws, so the pointer is
    // cleared by hand.
    thesystem = nullptr;
    throw eguierror("Can not create window");
  }
  if (ficon) {
    SendMessageW(fappwindow, WM_SETICON, ICON_BIG, LPARAM(ficon));
    SendMessageW(fappwindow, WM_SETICON, ICON_SMALL, LPARAM(ficon));
  }
  // The order matters: the clipboard needs the application window as its owner, and the menu
  // borrows the handle of the font opened here.
  ffont = opendefaultfont();
  fclipboard = std::make_unique<win32clipboard>(fappwindow);
  setclipboardbackend(fclipboard.get());
  fpopupmenu = std::make_unique<win32popupmenu>(finstance, ffont->handle());
  setpopupmenubackend(fpopupmenu.get());
}

twin32windowsystem::~twin32windowsystem() {
  // The toolkit lets go of both backends before they are destroyed, and the menu goes before the
  // font it borrows.
  setpopupmenubackend(nullptr);
  setclipboardbackend(nullptr);
  fpopupmenu.reset();
  fclipboard.reset();
  // DestroyWindow sends messages to handle() while the loop runs, so the loop walks a copy and the
  // entries stay findable until all windows are gone.
  const std::map<HWND, windowinfo> windows = fwindows;
  for (auto& [window, info] : windows) DestroyWindow(window);
  fwindows.clear();
  if (fappwindow) DestroyWindow(fappwindow);
  thesystem = nullptr;
  ffont.reset();
  // A class can only be unregistered once no window of it is left.
  UnregisterClassW(windowclass, finstance);
  UnregisterClassW(applicationclass, finstance);
  if (ficon) DestroyIcon(ficon);
}

rectty twin32windowsystem::clientrect(HWND window) const {
  RECT r{};
  GetClientRect(window, &r);
  // GetClientRect gives only the size, with its corner at 0, 0; the place on the screen comes from
  // converting that corner.
  POINT origin{0, 0};
  ClientToScreen(window, &origin);
  return {origin.x, origin.y, int(r.right - r.left), int(r.bottom - r.top)};
}

winidty twin32windowsystem::createwindow(const windowcreateinfo& info) {
  const rectty& c = info.clientrect;
  const DWORD style = info.dialog ? dialogstyle : mainstyle;
  const DWORD exstyle = info.dialog ? dialogexstyle : 0;
  // The caller gives the client area, and the frame is added around it. Sizes below 1 are raised
  // to 1.
  RECT outer{c.x, c.y, c.x + std::max(1, c.cx), c.y + std::max(1, c.cy)};
  AdjustWindowRectEx(&outer, style, FALSE, exstyle);
  // A window this one is transient for takes precedence, then the application window for members
  // of the group; the rest have no owner. Windows keeps an owned window above its owner and
  // destroys it along with the owner.
  HWND owner = info.transientfor ? tohwnd(info.transientfor) : info.groupmember ? fappwindow : nullptr;
  HWND w = CreateWindowExW(exstyle, windowclass, towstring(info.title).c_str(), style, outer.left,
                           outer.top, outer.right - outer.left, outer.bottom - outer.top, owner, nullptr,
                           finstance, nullptr);
  if (!w) return 0;
  // The entry is made only now, so the messages sent during creation caused no events. It has to
  // exist before setclientrect(), which ignores unknown windows.
  fwindows[w] = windowinfo{farrowcursor, false};
  if (ficon) SendMessageW(w, WM_SETICON, ICON_SMALL, LPARAM(ficon));
  setclientrect(toid(w), c);
  return toid(w);
}

void twin32windowsystem::destroywindow(winidty window) {
  HWND w = tohwnd(window);
  if (!fwindows.count(w)) return;
  // The entry is erased after the call, because WM_DESTROY arrives during it and must still find
  // the window to report the destroy event.
  DestroyWindow(w);
  fwindows.erase(w);
}

void twin32windowsystem::showwindow(winidty window, bool activate) {
  HWND w = tohwnd(window);
  if (!fwindows.count(w)) return;
  ShowWindow(w, activate ? SW_SHOW : SW_SHOWNOACTIVATE);
}

void twin32windowsystem::hidewindow(winidty window) {
  HWND w = tohwnd(window);
  if (!fwindows.count(w)) return;
  ShowWindow(w, SW_HIDE);
}

void twin32windowsystem::settitle(winidty window, const widetext& title) {
  SetWindowTextW(tohwnd(window), towstring(title).c_str());
}

void twin32windowsystem::setclientrect(winidty window, const rectty& rect) {
  HWND w = tohwnd(window);
  if (!fwindows.count(w)) return;
  // The styles are read from the window itself, so the same computation serves main windows and
  // dialogs.
  const auto style = DWORD(GetWindowLongPtrW(w, GWL_STYLE));
  const auto exstyle = DWORD(GetWindowLongPtrW(w, GWL_EXSTYLE));
  RECT outer{rect.x, rect.y, rect.x + std::max(1, rect.cx), rect.y + std::max(1, rect.cy)};
  AdjustWindowRectEx(&outer, style, FALSE, exstyle);
  constexpr UINT flags = SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER;
  SetWindowPos(w, nullptr, outer.left, outer.top, outer.right - outer.left, outer.bottom - outer.top, flags);
  // The frame the window system actually drew may differ from the computed
  // one (a title bar of another height): correct by what is left over.
  const rectty now = clientrect(w);
  // If the client area was wanted at y 100 and landed at 104, the window moves up by 4; if it came
  // out 296 wide instead of 300, the window grows by 4. The correction is made once and not
  // measured again.
  if (now.x != rect.x || now.y != rect.y || now.cx != std::max(1, rect.cx) || now.cy != std::max(1, rect.cy)) {
    RECT r{};
    GetWindowRect(w, &r);
    SetWindowPos(w, nullptr, r.left + rect.x - now.x, r.top + rect.y - now.y,
                 r.right - r.left + std::max(1, rect.cx) - now.cx, r.bottom - r.top + std::max(1, rect.cy) - now.cy,
                 flags);
  }
}

void twin32windowsystem::activatewindow(winidty window) {
  HWND w = tohwnd(window);
  if (!fwindows.count(w)) return;
  // Windows may refuse to bring a program to the foreground; the calls after it still make the
  // window active and focused within this thread.
  SetForegroundWindow(w);
  SetActiveWindow(w);
  SetFocus(w);
}

void twin32windowsystem::setcursor(winidty window, cursorshapety shape) {
  auto it = fwindows.find(tohwnd(window));
  if (it == fwindows.end()) return;
  it->second.cursor = shape == cursorshapety::ibeam ? fibeamcursor : farrowcursor;
  POINT p;
  // A changed shape shows at once only if the pointer is over this window; otherwise the next
  // WM_SETCURSOR applies it.
  if (GetCursorPos(&p) && WindowFromPoint(p) == it->first) SetCursor(it->second.cursor);
}

// Every press captures the mouse until the last button is up, as the window
// system does on X: moves and the release go to the pressed window.
void twin32windowsystem::capturemouse(winidty) {}
void twin32windowsystem::releasemouse() {}

rectty twin32windowsystem::screenrect() const {
  return {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

rectty twin32windowsystem::workarea() const {
  RECT r{};
  // The work area leaves out the task bar; if it can not be read, the whole screen stands in.
  if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &r, 0)) return screenrect();
  return {int(r.left), int(r.top), int(r.right - r.left), int(r.bottom - r.top)};
}

// ---- messages -------------------------------------------------------------------------

bool twin32windowsystem::pending() {
  MSG msg;
  return !fincoming.empty() || PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
}

// GDI collects drawing calls in batches, and this sends them out now.
void twin32windowsystem::flush() { GdiFlush(); }

void twin32windowsystem::fetchevents(std::deque<eventptr>& queue) {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    // This has to come before the dispatch: it posts the typed characters that handlekey() then
    // looks for while it handles the key press.
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  while (!fincoming.empty()) {
    queue.push_back(std::move(fincoming.front()));
    fincoming.pop_front();
  }
}

void twin32windowsystem::wait(int timeoutms, wakehandlety wake) {
  // Events already gathered are work to do, so there is no sleep then. Otherwise a negative
  // timeout waits without limit, and input or the wake handle ends the wait.
  if (!fincoming.empty()) return;
  HANDLE handles[1] = {reinterpret_cast<HANDLE>(wake)};
  const DWORD count = wake == nowake ? 0 : 1;
  // Returns at once when input is already in the queue, not only for what
  // arrives from now on.
  MsgWaitForMultipleObjectsEx(count, handles, timeoutms < 0 ? INFINITE : DWORD(timeoutms), QS_ALLINPUT,
                              MWMO_INPUTAVAILABLE);
}

LRESULT CALLBACK twin32windowsystem::windowproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (thesystem) return thesystem->handle(window, message, wparam, lparam);
  return DefWindowProcW(window, message, wparam, lparam);
}

bool twin32windowsystem::sessionquery() {
  // Only the first request asks the program; later ones get the stored answer, so with three
  // windows the program is asked once. Without an application the answer is no.
  if (!fsessionanswer) fsessionanswer = applicationexists() && application()->queryshutdown();
  return *fsessionanswer;
}

LRESULT twin32windowsystem::handle(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // The operating system's log-off and shut-down requests reach every
  // top-level window; the program answers the first and keeps its answer.
  if (message == WM_QUERYENDSESSION) return sessionquery() ? TRUE : FALSE;
  if (message == WM_ENDSESSION) {
    const bool ending = wparam && fsessionanswer.value_or(false);
    // Clearing the answer makes the shutdown run once: the next window to get this message finds
    // no answer and does nothing. It also lets a later log-off ask afresh.
    fsessionanswer.reset();
    // The process does not outlive this message: shutdown runs now.
    if (ending && applicationexists()) application()->endsession();
    return 0;
  }
  if (window == fappwindow) {
    if (message == WM_CLOSE) {
      push(std::make_unique<twindowevent>(eventkind::close, toid(window)));
      return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
  }
  auto it = fwindows.find(window);
  // This covers messages sent while a window is still being created.
  if (it == fwindows.end()) return DefWindowProcW(window, message, wparam, lparam);
  const winidty id = toid(window);
  switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP:
      if (handlekey(window, message, wparam, lparam)) return 0;
      break;
    case WM_CHAR:
    case WM_SYSCHAR:
      // Text without a key of its own (an input method, Alt and the keypad).
      if (wparam >= 0x20 && wparam != 0x7f) {
        shiftstatesty state = keyshiftstate();
        // Ctrl and Alt together are how AltGr appears, and here it produced text, so both are
        // dropped; either of them alone stays.
        if ((state & (ss_ctrl | ss_alt)) == (ss_ctrl | ss_alt)) state &= ~(ss_ctrl | ss_alt);
        push(std::make_unique<tkeyevent>(eventkind::keypress, id, key_none, widetext(1, char16_t(wparam)),
                                         state, uint32_t(GetMessageTime())));
      }
      return 0;
    case WM_SYSCOMMAND:
      // Alt alone or with a letter would look for a menu bar that the window
      // has not; Alt+Space still opens the system menu.
      if ((wparam & 0xFFF0) == SC_KEYMENU && lparam != ' ') return 0;
      break;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MOUSEWHEEL:
    case WM_MOUSELEAVE:
      handlemouse(window, message, wparam, lparam);
      return 0;
    case WM_SETCURSOR:
      // Only the client area has the window's own cursor; over the frame the default handling
      // shows the sizing arrows.
      if (LOWORD(lparam) == HTCLIENT) {
        SetCursor(it->second.cursor);
        return TRUE;
      }
      break;
    case WM_SETFOCUS:
      push(std::make_unique<twindowevent>(eventkind::focusin, id));
      return 0;
    case WM_KILLFOCUS:
      push(std::make_unique<twindowevent>(eventkind::focusout, id));
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // BeginPaint marks the region as painted, without which WM_PAINT would keep coming. Nothing
      // is drawn here: the area is passed on as an event.
      BeginPaint(window, &ps);
      const RECT& r = ps.rcPaint;
      if (r.right > r.left && r.bottom > r.top)
        push(std::make_unique<texposeevent>(id, rectty{r.left, r.top, r.right - r.left, r.bottom - r.top}));
      EndPaint(window, &ps);
      return 0;
    }
    case WM_WINDOWPOSCHANGED: {
      // Returning without the default handling means that WM_SIZE and WM_MOVE are not sent, so one
      // configure event reports both kinds of change. It is left out only if the flags say that
      // neither position nor size changed.
      const auto* pos = reinterpret_cast<const WINDOWPOS*>(lparam);
      if ((pos->flags & (SWP_NOMOVE | SWP_NOSIZE)) != (SWP_NOMOVE | SWP_NOSIZE))
        push(std::make_unique<tconfigureevent>(id, clientrect(window)));
      if (pos->flags & SWP_SHOWWINDOW) push(std::make_unique<twindowevent>(eventkind::show, id));
      if (pos->flags & SWP_HIDEWINDOW) push(std::make_unique<twindowevent>(eventkind::hide, id));
      return 0;
    }
    case WM_GETMINMAXINFO: {
      // The client area is what the form says, however small.
      auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
      info->ptMinTrackSize = POINT{1, 1};
      return 0;
    }
    case WM_CLOSE:
      // The default handling would destroy the window at once; with the event the program decides.
      push(std::make_unique<twindowevent>(eventkind::close, id));
      return 0;
    case WM_DESTROY:
      push(std::make_unique<twindowevent>(eventkind::destroy, id));
      break;
    default:
      break;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

// Makes one event of a key message and, for a press, of the text it typed, so that a widget gets
// key and characters together. Releases carry no text.
bool twin32windowsystem::handlekey(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  const bool press = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
  const mappedkey k = mapvirtualkey(unsigned(wparam), (lparam & (1 << 24)) != 0);
  shiftstatesty state = keyshiftstate();
  if (k.keypad) state |= ss_keypad;
  // The key message's previous-state bit: the key was down already.
  if (press && (lparam & (1 << 30))) state |= ss_repeat;
  widetext chars;
  if (press) {
    // The text the key types, posted behind it by TranslateMessage.
    MSG m;
    // Typed characters come in two message ranges, the second for keys pressed with Alt. All of
    // them are taken out, dead keys too, since one left behind would arrive later as WM_CHAR and
    // be reported a second time.
    while (PeekMessageW(&m, window, WM_CHAR, WM_DEADCHAR, PM_REMOVE) ||
           PeekMessageW(&m, window, WM_SYSCHAR, WM_SYSDEADCHAR, PM_REMOVE)) {
      if ((m.message == WM_CHAR || m.message == WM_SYSCHAR) && m.wParam >= 0x20 && m.wParam != 0x7f)
        chars.push_back(char16_t(m.wParam));
    }
    // What AltGr types is text, not a Ctrl+Alt shortcut.
    if (!chars.empty() && (state & (ss_ctrl | ss_alt)) == (ss_ctrl | ss_alt)) state &= ~(ss_ctrl | ss_alt);
    // What still has Ctrl or Alt here is a shortcut: Alt+F loses its "f", while an "@" typed with
    // AltGr has just had both flags removed and keeps its text.
    if (state & (ss_ctrl | ss_alt)) chars.clear();
  }
  push(std::make_unique<tkeyevent>(press ? eventkind::keypress : eventkind::keyrelease, toid(window), k.key,
                                   std::move(chars), state, uint32_t(GetMessageTime())));
  // The system keys still do what the window system makes of them (Alt+F4
  // closes, Alt+Space opens the system menu).
  return message == WM_KEYDOWN || message == WM_KEYUP;
}

void twin32windowsystem::handlemouse(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  const winidty id = toid(window);
  windowinfo& info = fwindows[window];
  const auto time = uint32_t(GetMessageTime());
  shiftstatesty state = 0;
  if (wparam & MK_SHIFT) state |= ss_shift;
  if (wparam & MK_CONTROL) state |= ss_ctrl;
  // The message's own flags cover Shift, Ctrl and the buttons but not Alt, so that comes from the
  // key state.
  if (GetKeyState(VK_MENU) & 0x8000) state |= ss_alt;
  if (wparam & MK_LBUTTON) state |= ss_left;
  if (wparam & MK_MBUTTON) state |= ss_middle;
  if (wparam & MK_RBUTTON) state |= ss_right;
  // The coordinates are signed: while the mouse is captured they can lie left of or above the
  // window.
  pointty pos{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
  if (message == WM_MOUSELEAVE) {
    // Tracking ends with this message, and clearing the flag lets the next mouse message start it
    // again. The message carries no position, so the pointer is asked for it.
    info.mouseinside = false;
    POINT p;
    GetCursorPos(&p);
    ScreenToClient(window, &p);
    push(std::make_unique<tmouseevent>(eventkind::mouseleave, id, pointty{p.x, p.y}, mb_none,
                                       keyshiftstate(), time));
    return;
  }
  if (message == WM_MOUSEWHEEL) {
    POINT p{pos.x, pos.y};  // the wheel reports screen coordinates
    ScreenToClient(window, &p);
    // Only the sign counts: a delta of 120 or of 240 makes one press of the wheel button, and no
    // release follows.
    const bool up = GET_WHEEL_DELTA_WPARAM(wparam) > 0;
    push(std::make_unique<tmouseevent>(eventkind::buttonpress, id, pointty{p.x, p.y},
                                       up ? mb_wheelup : mb_wheeldown, state, time));
    return;
  }
  // Windows has no message for entering, so the first mouse message inside makes the enter event,
  // ahead of its own event. It also orders the WM_MOUSELEAVE, which has to be requested anew each
  // time.
  if (!info.mouseinside) {
    info.mouseinside = true;
    TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, window, 0};
    TrackMouseEvent(&track);
    push(std::make_unique<tmouseevent>(eventkind::mouseenter, id, pos, mb_none, state, time));
  }
  mousebuttonty button = mb_none;
  shiftstatesty own = 0;
  bool press = false;
  switch (message) {
    // The press cases only note the press and share the button's values with the release below
    // them.
    case WM_LBUTTONDOWN: press = true; [[fallthrough]];
    case WM_LBUTTONUP: button = mb_left; own = ss_left; break;
    case WM_MBUTTONDOWN: press = true; [[fallthrough]];
    case WM_MBUTTONUP: button = mb_middle; own = ss_middle; break;
    case WM_RBUTTONDOWN: press = true; [[fallthrough]];
    case WM_RBUTTONUP: button = mb_right; own = ss_right; break;
    default:
      push(std::make_unique<tmouseevent>(eventkind::mousemove, id, pos, mb_none, state, time));
      return;
  }
  // A release still holds its own button, as the state before the event.
  state |= own;
  // The capture lasts until no button is down: with left and right held, letting go of the left
  // still shows MK_RBUTTON and keeps it. The test for the present holder avoids releasing a
  // capture that another window has taken.
  if (press) {
    if (GetCapture() != window) SetCapture(window);
  } else if (!(wparam & (MK_LBUTTON | MK_MBUTTON | MK_RBUTTON)) && GetCapture() == window) {
    ReleaseCapture();
  }
  push(std::make_unique<tmouseevent>(press ? eventkind::buttonpress : eventkind::buttonrelease, id, pos, button,
                                     state, time));
}

std::unique_ptr<tcanvas> twin32windowsystem::paintcanvas(winidty window, const rectty& area) {
  // The canvas borrows the default font, so it must be gone before the window system is.
  return std::make_unique<twin32canvas>(tohwnd(window), area, ffont.get());
}

// ---- the unit ---------------------------------------------------------------------------

void initwin32windowsystem() {
  // Only registers how to build the window system; no window or font is created until the factory
  // is called.
  setwindowsystemfactory([]() -> std::unique_ptr<twindowsystem> {
    return std::make_unique<twin32windowsystem>();
  });
}
