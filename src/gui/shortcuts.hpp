#pragma once
// Shortcuts: a key with Shift, Ctrl, Alt and keypad marks; the toolkit's
// system shortcut table; matching key events against them; and the names
// menus show for them.
#include "gui/guievents.hpp"
#include "rtl/widestring.hpp"

// The marks a shortcut consists of besides its key.
constexpr shiftstatesty shortcutshiftmask = ss_shift | ss_ctrl | ss_alt | ss_keypad;

struct shortcutty {
  keyty key = key_none;
  shiftstatesty shiftstate = 0;  // within shortcutshiftmask
  bool operator==(const shortcutty&) const = default;
  explicit operator bool() const { return key != key_none; }
};

enum class sysshortcut {
  copy,
  paste,
  cut,
  selectall,
  rowinsert,
  rowappend,
  rowdelete,
  copycells,
  pastecells,
  undo,
  redo,
};

struct sysshortcutentry {
  shortcutty key;
  shortcutty key2;  // a second key for the same shortcut, or none
};

const sysshortcutentry& sysshortcutkeys(sysshortcut id);

// Whether the key event is the shortcut: equal key and equal Shift, Ctrl, Alt
// and keypad marks. The repeat mark does not count, so a held shortcut repeats.
bool matchesshortcut(keyty key, shiftstatesty shiftstate, const shortcutty& shortcut);
bool issysshortcut(sysshortcut id, const keyeventinfo& info);

// "Shift+", "Alt+", "Ctrl+", "Pad+" as the shortcut has them, then the key's
// name, e.g. "Shift+Ctrl+Ins".
widetext shortcutname(const shortcutty& shortcut);
widetext keyname(keyty key);
