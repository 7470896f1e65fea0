// Tells what the window system knows of the program's top-level windows, for
// the tests that drive the Windows build under Wine from outside:
//   windowprobe TITLE    one line per visible top-level window of the
//                        toolkit's class with that exact title: its client
//                        area on the screen "x y width height", then 1 when
//                        it is the foreground window, else 0
// The title "-" stands for an empty title. Exit code 1 when there is none.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

struct search {
  std::wstring title;
  int found = 0;
};

BOOL CALLBACK visit(HWND window, LPARAM parameter) {
  auto& s = *reinterpret_cast<search*>(parameter);
  wchar_t classname[64] = {};
  GetClassNameW(window, classname, 64);
  if (std::wcscmp(classname, L"fenwrightwindow") != 0 || !IsWindowVisible(window)) return TRUE;
  wchar_t title[256] = {};
  GetWindowTextW(window, title, 256);
  if (s.title != title) return TRUE;
  RECT r{};
  GetClientRect(window, &r);
  POINT origin{0, 0};
  ClientToScreen(window, &origin);
  std::printf("%ld %ld %ld %ld %d\n", origin.x, origin.y, r.right - r.left, r.bottom - r.top,
              GetForegroundWindow() == window ? 1 : 0);
  ++s.found;
  return TRUE;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) return 2;
  search s;
  s.title = std::wcscmp(argv[1], L"-") == 0 ? L"" : argv[1];
  EnumWindows(&visit, reinterpret_cast<LPARAM>(&s));
  std::fflush(stdout);
  return s.found ? 0 : 1;
}
