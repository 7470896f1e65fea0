/*
 * Matches key events against shortcuts and builds the texts that name them. System shortcuts come
 * from a fixed table with up to two keys each, and both keys go through the same comparison as any
 * other shortcut.
 */
#include "gui/shortcuts.hpp"

#include <array>

namespace {

constexpr shortcutty sc(keyty key, shiftstatesty shiftstate = 0) { return {key, shiftstate}; }

// Indexed by the value of sysshortcut, so the rows must stay in the order of that enum and the
// array size must grow with it.
const std::array<sysshortcutentry, 11> systable = {{
    {sc(key_c, ss_ctrl), {}},                            // copy
    {sc(key_v, ss_ctrl), sc(key_insert, ss_shift)},      // paste
    {sc(key_x, ss_ctrl), sc(key_delete, ss_shift)},      // cut
    {sc(key_a, ss_ctrl), {}},                            // select all
    {sc(key_insert, ss_ctrl), {}},                       // row insert
    {sc(key_insert, ss_shift | ss_ctrl), {}},            // row append
    {sc(key_delete, ss_ctrl), {}},                       // row delete
    {sc(key_c, ss_shift | ss_ctrl), {}},                 // copy cells
    {sc(key_v, ss_shift | ss_ctrl), {}},                 // paste cells
    {sc(key_z, ss_ctrl), {}},                            // undo
    {sc(key_z, ss_shift | ss_ctrl), {}},                 // redo
}};

}  // namespace

const sysshortcutentry& sysshortcutkeys(sysshortcut id) {
  return systable[static_cast<size_t>(id)];
}

bool matchesshortcut(keyty key, shiftstatesty shiftstate, const shortcutty& shortcut) {
  // The test for key_none keeps an empty second key from matching an event without a key. Only the
  // event's marks are masked, so a shortcut holding a mark outside the mask would never match.
  return shortcut.key != key_none && key == shortcut.key &&
         (shiftstate & shortcutshiftmask) == shortcut.shiftstate;
}

bool issysshortcut(sysshortcut id, const keyeventinfo& info) {
  const sysshortcutentry& e = sysshortcutkeys(id);
  return matchesshortcut(info.key, info.shiftstate, e.key) ||
         matchesshortcut(info.key, info.shiftstate, e.key2);
}

widetext keyname(keyty key) {
  switch (key) {
    case key_space: return u"Space";
    case key_escape: return u"Esc";
    case key_tab: return u"Tab";
    case key_backtab: return u"Backtab";
    case key_backspace: return u"Back";
    case key_return: return u"Ret";
    case key_enter: return u"Enter";
    case key_insert: return u"Ins";
    case key_delete: return u"Del";
    case key_pause: return u"Pause";
    case key_print: return u"Print";
    case key_sysreq: return u"SysReq";
    case key_home: return u"Home";
    case key_end: return u"End";
    case key_left: return u"Left";
    case key_up: return u"Up";
    case key_right: return u"Right";
    case key_down: return u"Down";
    case key_pageup: return u"PgUp";
    case key_pagedown: return u"PgDown";
    default: break;
  }
  if (key >= key_f1 && key <= key_f12) {
    // Relies on the function keys having consecutive codes: key_f1 + 4 gives 4 + 1, so "F5".
    return u"F" + utf8towide(std::to_string(key - key_f1 + 1));
  }
  // Printable keys of the main keyboard carry their character's code.
  if (key > key_space && key < 0x7f) return widetext(1, static_cast<char16_t>(key));
  // For a key without a name, shortcutname returns just the marks, such as "Ctrl+".
  return {};
}

widetext shortcutname(const shortcutty& shortcut) {
  widetext name;
  if (shortcut.shiftstate & ss_shift) name += u"Shift+";
  if (shortcut.shiftstate & ss_alt) name += u"Alt+";
  if (shortcut.shiftstate & ss_ctrl) name += u"Ctrl+";
  if (shortcut.shiftstate & ss_keypad) name += u"Pad+";
  return name + keyname(shortcut.key);
}
