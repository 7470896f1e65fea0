#pragma once
// Popup menus: a widget fills a fresh menu each time one is asked for; an
// empty menu is not shown; the chosen entry's action runs after the menu has
// gone. The window system backend shows menus; without one (tests without a
// display) a menu cannot be shown and choosing is left to the caller.
#include <functional>
#include <vector>

#include "rtl/widestring.hpp"

struct menuentry {
  // "caption", TAB, then the shortcut part, e.g. "&Copy\t(Ctrl+C)".
  widetext text;
  bool enabled = true;
  std::function<void()> action;

  // The caption before the TAB, with "&" marking the accelerator letter.
  widetext caption() const;
  // The part after the TAB.
  widetext shortcuttext() const;
  // The accelerator letter, or 0.
  char16_t accelerator() const;
};

// The text of an entry: caption, TAB, "(", shortcut name, ")".
widetext menuentrytext(const widetext& caption, const widetext& shortcutname);

class tpopupmenu {
 public:
  void add(widetext text, bool enabled, std::function<void()> action);
  const std::vector<menuentry>& entries() const { return fentries; }
  bool empty() const { return fentries.empty(); }
  // Runs the entry's action if it exists and is enabled.
  void choose(int index) const;

 private:
  std::vector<menuentry> fentries;
};

class popupmenubackend {
 public:
  virtual ~popupmenubackend() = default;
  // Shows the entries with their top-left corner at the screen position and
  // returns the chosen enabled entry, or -1 when the menu was dismissed.
  virtual int show(const std::vector<menuentry>& entries, int screenx, int screeny) = 0;
};

// The caller keeps ownership and clears it before destroying the backend.
void setpopupmenubackend(popupmenubackend* backend);
popupmenubackend* popupmenushower();

// Shows the menu if it has entries and runs the chosen entry's action; false
// when nothing was shown.
bool showpopupmenu(const tpopupmenu& menu, int screenx, int screeny);
