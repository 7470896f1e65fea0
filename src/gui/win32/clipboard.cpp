/*
 * Moves Unicode text to and from the Windows clipboard, opening it for one transfer and closing it
 * again on every path out, also when a step in between fails.
 */
#include "gui/win32/clipboard.hpp"

#include <cstring>

#include "rtl/finally.hpp"

bool win32clipboard::open() {
  // Fifty tries 10 ms apart wait about half a second in all before giving up.
  for (int tries = 0; tries < 50; ++tries) {
    if (OpenClipboard(fowner)) return true;
    Sleep(10);
  }
  return false;
}

void win32clipboard::settext(const widetext& text) {
  if (!open()) return;
  finally close{[] { CloseClipboard(); }};
  EmptyClipboard();
  // The format needs its terminating zero in the block: "ab" takes 3 units, 6 bytes.
  const size_t bytes = (text.size() + 1) * sizeof(char16_t);
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
  if (!memory) return;
  void* p = GlobalLock(memory);
  if (!p) {
    GlobalFree(memory);
    return;
  }
  std::memcpy(p, text.c_str(), bytes);
  GlobalUnlock(memory);
  // The clipboard owns the memory once it took it.
  if (!SetClipboardData(CF_UNICODETEXT, memory)) GlobalFree(memory);
}

bool win32clipboard::gettext(widetext& text) {
  if (!IsClipboardFormatAvailable(CF_UNICODETEXT) || !open()) return false;
  finally close{[] { CloseClipboard(); }};
  HANDLE data = GetClipboardData(CF_UNICODETEXT);
  if (!data) return false;
  const auto* p = static_cast<const char16_t*>(GlobalLock(data));
  if (!p) return false;
  // Up to the first zero, and never past the block.
  const size_t units = GlobalSize(data) / sizeof(char16_t);
  size_t n = 0;
  while (n < units && p[n]) ++n;
  // The text is copied out while the block is still locked; the block stays the clipboard's and is
  // not freed here.
  text.assign(p, n);
  GlobalUnlock(data);
  return true;
}

bool win32clipboard::hastext() { return IsClipboardFormatAvailable(CF_UNICODETEXT); }
