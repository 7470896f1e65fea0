#pragma once
// Windows' virtual keys to the toolkit's keys. The distinctions the widgets
// rely on hold: the main keyboard's period is key_period, the keypad's
// decimal key is key_decimal and its Delete key_delete (both with the keypad
// mark), and Return and the keypad's Enter are both key_return. Letters and
// digits go by the virtual key, which names the Latin letter of the physical
// key under every layout, so that shortcuts match by key.
#include "gui/guievents.hpp"

struct mappedkey {
  keyty key = key_none;
  bool keypad = false;
};

// vk and the key message's extended-key flag (bit 24 of its lParam).
mappedkey mapvirtualkey(unsigned vk, bool extended);

// Shift, Ctrl, Alt and the mouse buttons as the thread's key state has them
// for the message being handled.
shiftstatesty keyshiftstate();
