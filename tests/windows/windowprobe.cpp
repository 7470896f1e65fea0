// Tells what the window system knows of the program's top-level windows, for
// the tests that drive the Windows build under Wine from outside:
//   windowprobe TITLE    one line per visible top-level window of the
//                        toolkit's class with that exact title: its client
//                        area on the screen "x y width height", then 1 when
//                        it is the foreground window, else 0
//   windowprobe --box TITLE
//                        the text of every visible message box with that
//                        caption, as UTF-8, each followed by a line "--"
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

BOOL CALLBACK collecttext(HWND child, LPARAM) {
  wchar_t classname[64] = {};
  GetClassNameW(child, classname, 64);
  if (_wcsicmp(classname, L"Static") != 0) return TRUE;
  const int n = GetWindowTextLengthW(child);
  std::wstring text(size_t(n) + 1, L'\0');
  text.resize(size_t(GetWindowTextW(child, text.data(), n + 1)));
  if (text.empty()) return TRUE;
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
  std::string utf8(size_t(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), utf8.data(), bytes, nullptr, nullptr);
  std::fwrite(utf8.data(), 1, utf8.size(), stdout);
  std::printf("\n");
  return TRUE;
}

BOOL CALLBACK visitbox(HWND window, LPARAM parameter) {
  auto& s = *reinterpret_cast<search*>(parameter);
  wchar_t classname[64] = {};
  GetClassNameW(window, classname, 64);
  if (std::wcscmp(classname, L"#32770") != 0 || !IsWindowVisible(window)) return TRUE;
  wchar_t title[256] = {};
  GetWindowTextW(window, title, 256);
  if (s.title != title) return TRUE;
  EnumChildWindows(window, &collecttext, 0);
  std::printf("--\n");
  ++s.found;
  return TRUE;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const bool box = argc == 3 && std::wcscmp(argv[1], L"--box") == 0;
  if (argc != 2 && !box) return 2;
  search s;
  const wchar_t* title = argv[argc - 1];
  s.title = std::wcscmp(title, L"-") == 0 ? L"" : title;
  EnumWindows(box ? &visitbox : &visit, reinterpret_cast<LPARAM>(&s));
  std::fflush(stdout);
  return s.found ? 0 : 1;
}
