#pragma once
// The clipboard as the widgets see it: plain text in and out. The window
// system backend installs its implementation when it starts; until then (and
// in tests without a display) an in-process clipboard stands in, so copy and
// paste inside the program keep working.
#include "rtl/widestring.hpp"

class clipboardbackend {
 public:
  virtual ~clipboardbackend() = default;
  virtual void settext(const widetext& text) = 0;
  // False when the clipboard holds no text.
  virtual bool gettext(widetext& text) = 0;
  virtual bool hastext() = 0;
};

// The backend in use; null puts the in-process clipboard back. The caller
// keeps ownership and clears it before destroying the backend.
void setclipboardbackend(clipboardbackend* backend);

void copytoclipboard(const widetext& text);
bool pastefromclipboard(widetext& text);
bool clipboardhastext();
