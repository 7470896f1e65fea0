#include "gui/win32/keymap.hpp"

#include <windows.h>

namespace {

struct keypair {
  unsigned vk;
  keyty key;
};

constexpr keypair fixedkeys[] = {
    {VK_ESCAPE, key_escape},   {VK_TAB, key_tab},         {VK_BACK, key_backspace},
    {VK_PAUSE, key_pause},     {VK_SNAPSHOT, key_print},  {VK_SHIFT, key_shift},
    {VK_LSHIFT, key_shift},    {VK_RSHIFT, key_shift},    {VK_CONTROL, key_control},
    {VK_LCONTROL, key_control}, {VK_RCONTROL, key_control}, {VK_MENU, key_alt},
    {VK_LMENU, key_alt},       {VK_RMENU, key_alt},       {VK_CAPITAL, key_capslock},
    {VK_NUMLOCK, key_numlock}, {VK_SCROLL, key_scrolllock}, {VK_APPS, key_menu},
    {VK_SPACE, key_space},     {VK_DECIMAL, key_decimal}, {VK_SEPARATOR, key_decimal},
};

// The keys that exist twice: on the main block they come with the extended
// flag, on the keypad (with Num Lock off) without it. Return is the other way
// round: the keypad's Enter is the extended one.
constexpr keypair doublekeys[] = {
    {VK_INSERT, key_insert}, {VK_DELETE, key_delete}, {VK_HOME, key_home},   {VK_END, key_end},
    {VK_LEFT, key_left},     {VK_UP, key_up},         {VK_RIGHT, key_right}, {VK_DOWN, key_down},
    {VK_PRIOR, key_pageup},  {VK_NEXT, key_pagedown},
};

}  // namespace

mappedkey mapvirtualkey(unsigned vk, bool extended) {
  if (vk == VK_RETURN) return {key_return, extended};
  for (const keypair& p : doublekeys)
    if (p.vk == vk) return {p.key, !extended};
  for (const keypair& p : fixedkeys)
    if (p.vk == vk) return {p.key, vk == VK_DECIMAL || vk == VK_SEPARATOR};
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return {keyty(key_0 + (vk - VK_NUMPAD0)), true};
  switch (vk) {
    case VK_ADD: return {keyty('+'), true};
    case VK_SUBTRACT: return {keyty('-'), true};
    case VK_MULTIPLY: return {keyty('*'), true};
    case VK_DIVIDE: return {keyty('/'), true};
    case VK_CLEAR: return {key_none, true};
    default: break;
  }
  if (vk >= VK_F1 && vk <= VK_F12) return {keyty(key_f1 + (vk - VK_F1)), false};
  if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) return {keyty(vk), false};
  // The punctuation keys: the character the layout puts on the key unshifted.
  const UINT c = MapVirtualKeyW(vk, MAPVK_VK_TO_CHAR) & 0x7FFFFFFFu;
  if (c >= 'a' && c <= 'z') return {keyty(c - 'a' + 'A'), false};
  if (c >= 0x20 && c <= 0x7e) return {keyty(c), false};
  return {};
}

shiftstatesty keyshiftstate() {
  shiftstatesty s = 0;
  auto down = [](int vk) { return (GetKeyState(vk) & 0x8000) != 0; };
  if (down(VK_SHIFT)) s |= ss_shift;
  if (down(VK_CONTROL)) s |= ss_ctrl;
  if (down(VK_MENU)) s |= ss_alt;
  if (down(VK_LBUTTON)) s |= ss_left;
  if (down(VK_MBUTTON)) s |= ss_middle;
  if (down(VK_RBUTTON)) s |= ss_right;
  return s;
}
