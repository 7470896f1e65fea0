#pragma once
// X keysyms to the toolkit's keys. The distinctions the widgets rely on hold:
// the main keyboard's period is key_period, the keypad's decimal key is
// key_decimal and its Delete key_delete (both with the keypad mark), and
// Return and the keypad's Enter are both key_return.
#include <X11/Xlib.h>

#include <array>
#include <span>
#include <string_view>

#include "gui/guievents.hpp"

struct mappedkey {
  keyty key = key_none;
  bool keypad = false;
};

mappedkey mapkeysym(KeySym sym);

// Shift, Ctrl, Alt and the mouse buttons of an X state mask.
shiftstatesty mapstate(unsigned int state);

// The key a shortcut matches where the active layout gives a key no key of
// ours (a Cyrillic or Greek letter): the Latin keysym of the first group that
// has one (groupsyms: the key's unshifted keysym in each group), else the key
// the US layout has at the key's place on the keyboard (its XKB name, "AC01").
keyty latinkey(std::span<const KeySym> groupsyms, std::string_view keyname);

// The Latin keys of the keyboard map as the server holds it when made.
class latinkeymap {
 public:
  explicit latinkeymap(Display* display);
  // The key code's Latin key; none while AltGr or the group shift is held,
  // since the key then types a character of its layout.
  keyty key(unsigned int keycode, unsigned int state) const;

 private:
  std::array<keyty, 256> fkeys{};
  unsigned int flevelshifts = 0;
};

// The text a keysym types, or empty (Latin-1 keysyms and the Unicode range);
// used only where no input method can be opened.
widetext keysymtext(KeySym sym);
