#pragma once
// Popup menus on Windows: a popup window of the toolkit's own, drawn like the
// X one, that takes the mouse while it is open and runs its own small loop
// until an entry is chosen or the menu is dismissed. Keys meant for the
// program's windows go to the menu meanwhile; everything else is dispatched
// as usual and reaches the application's queue afterwards.
#include <windows.h>

#include "gui/openmenu.hpp"
#include "gui/popupmenu.hpp"

class win32popupmenu final : public popupmenubackend {
 public:
  // font: the toolkit's default font, owned by the caller.
  win32popupmenu(HINSTANCE instance, HFONT font);
  ~win32popupmenu() override;
  win32popupmenu(const win32popupmenu&) = delete;
  win32popupmenu& operator=(const win32popupmenu&) = delete;

  int show(const std::vector<menuentry>& entries, int screenx, int screeny) override;

 private:
  struct session;
  int textwidth(const widetext& text) const;
  openmenu layout(const std::vector<menuentry>& entries) const;
  static LRESULT CALLBACK windowproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

  HINSTANCE finstance;
  HFONT ffont;
  HDC fdc;  // for measuring
  int fascent = 0;
  int fheight = 0;
};
