#pragma once
// X keysyms to the toolkit's keys. The distinctions the widgets rely on hold:
// the main keyboard's period is key_period, the keypad's decimal key is
// key_decimal and its Delete key_delete (both with the keypad mark), and
// Return and the keypad's Enter are both key_return.
#include <X11/X.h>

#include "gui/guievents.hpp"

struct mappedkey {
  keyty key = key_none;
  bool keypad = false;
};

mappedkey mapkeysym(KeySym sym);

// Shift, Ctrl, Alt and the mouse buttons of an X state mask.
shiftstatesty mapstate(unsigned int state);

// The text a keysym types, or empty (Latin-1 keysyms and the Unicode range).
widetext keysymtext(KeySym sym);
