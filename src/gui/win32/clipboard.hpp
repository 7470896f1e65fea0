#pragma once
// The Windows clipboard, as CF_UNICODETEXT. The clipboard is opened for each
// transfer only, with the application window as its owner.
#include <windows.h>

#include "gui/clipboard.hpp"

class win32clipboard final : public clipboardbackend {
 public:
  explicit win32clipboard(HWND owner) : fowner(owner) {}
  void settext(const widetext& text) override;
  bool gettext(widetext& text) override;
  bool hastext() override;

 private:
  // Another program may hold the clipboard open for a moment.
  bool open();
  HWND fowner;
};
