#pragma once
// Popup menus on X: an override-redirect window that grabs pointer and
// keyboard while it is open and runs its own small loop until an entry is
// chosen or the menu is dismissed. Events for other windows that arrive
// meanwhile are handed back to the application's queue afterwards, in order,
// except those that other clients wait for, which are answered at once.
#include <X11/Xlib.h>

#include <functional>

#include "gui/openmenu.hpp"
#include "gui/popupmenu.hpp"

struct _XftFont;

class x11popupmenu final : public popupmenubackend {
 public:
  // Takes an event that must not wait for the menu to close (a selection
  // request of another client); false when it is not such an event.
  using urgenthandler = std::function<bool(const XEvent&)>;

  // font: the toolkit's default font, owned by the caller; null opens the
  // platform's sans-serif font for the menus.
  x11popupmenu(Display* display, _XftFont* font = nullptr, urgenthandler urgent = {});
  ~x11popupmenu() override;
  x11popupmenu(const x11popupmenu&) = delete;
  x11popupmenu& operator=(const x11popupmenu&) = delete;

  int show(const std::vector<menuentry>& entries, int screenx, int screeny) override;

  // Geometry of a menu for these entries (for placement and tests).
  int rowheight() const;
  int menuwidth(const std::vector<menuentry>& entries) const;
  int menuheight(const std::vector<menuentry>& entries) const;

 private:
  struct session;
  int textwidth(const widetext& text) const;
  openmenu layout(const std::vector<menuentry>& entries) const;

  Display* fdisplay;
  _XftFont* ffont;
  urgenthandler furgent;
  bool fownfont = false;
};
