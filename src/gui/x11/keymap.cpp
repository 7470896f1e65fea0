/*
 * Turns X key codes, keysyms and state masks into the toolkit's keys, shift states and text.
 * mapkeysym names a key by table and range. For keys it cannot name there is latinkeymap, whose
 * constructor passes the unshifted keysyms of each key code through latinkey, which goes back to
 * mapkeysym for the name. keysymtext stands apart and gives a keysym's UTF-16 text. The only state
 * is in a latinkeymap, a snapshot that has to be made again after the keyboard map changes.
 */
#include "gui/x11/keymap.hpp"

#include <X11/XKBlib.h>
#include <X11/keysym.h>

#include <cstring>
#include <vector>

namespace {

struct keypair {
  KeySym sym;
  keyty key;
};

// Shift+Tab commonly arrives as XK_ISO_Left_Tab; it is still key_tab, and the Shift shows only in
// the state mask. The first match wins, so a keysym belongs in one table only.
constexpr keypair mainkeys[] = {
    {XK_Escape, key_escape},     {XK_Tab, key_tab},           {XK_ISO_Left_Tab, key_tab},
    {XK_BackSpace, key_backspace}, {XK_Return, key_return},   {XK_Insert, key_insert},
    {XK_Delete, key_delete},     {XK_Pause, key_pause},       {XK_Print, key_print},
    {XK_Sys_Req, key_sysreq},    {XK_Home, key_home},         {XK_End, key_end},
    {XK_Left, key_left},         {XK_Up, key_up},             {XK_Right, key_right},
    {XK_Down, key_down},         {XK_Prior, key_pageup},      {XK_Next, key_pagedown},
    {XK_Shift_L, key_shift},     {XK_Shift_R, key_shift},     {XK_Control_L, key_control},
    {XK_Control_R, key_control}, {XK_Alt_L, key_alt},         {XK_Alt_R, key_alt},
    {XK_Meta_L, key_alt},        {XK_Meta_R, key_alt},        {XK_Caps_Lock, key_capslock},
    {XK_Num_Lock, key_numlock},  {XK_Scroll_Lock, key_scrolllock}, {XK_Menu, key_menu},
};

// A match here sets the keypad mark, which is what tells the keypad's Home from the main block's.
// The digits are missing because mapkeysym takes them as a range.
constexpr keypair keypadkeys[] = {
    {XK_KP_Enter, key_return},   {XK_KP_Decimal, key_decimal}, {XK_KP_Separator, key_decimal},
    {XK_KP_Delete, key_delete},  {XK_KP_Insert, key_insert},  {XK_KP_Home, key_home},
    {XK_KP_End, key_end},        {XK_KP_Left, key_left},      {XK_KP_Up, key_up},
    {XK_KP_Right, key_right},    {XK_KP_Down, key_down},      {XK_KP_Prior, key_pageup},
    {XK_KP_Next, key_pagedown},  {XK_KP_Tab, key_tab},        {XK_KP_Space, key_space},
    {XK_KP_Add, keyty('+')},     {XK_KP_Subtract, keyty('-')}, {XK_KP_Multiply, keyty('*')},
    {XK_KP_Divide, keyty('/')},  {XK_KP_Equal, keyty('=')},
};

// The keys of the main block by their place, as the US layout labels them:
// the fallback of a keyboard map in which no group is Latin.
struct placedkey {
  std::string_view name;
  char key;
};

// Letters stand in upper case because latinkey casts them straight to keyty, and mapkeysym names
// letters 'A' to 'Z' as well.
constexpr placedkey usplaces[] = {
    {"TLDE", '`'}, {"AE01", '1'}, {"AE02", '2'}, {"AE03", '3'}, {"AE04", '4'}, {"AE05", '5'},
    {"AE06", '6'}, {"AE07", '7'}, {"AE08", '8'}, {"AE09", '9'}, {"AE10", '0'}, {"AE11", '-'},
    {"AE12", '='}, {"AD01", 'Q'}, {"AD02", 'W'}, {"AD03", 'E'}, {"AD04", 'R'}, {"AD05", 'T'},
    {"AD06", 'Y'}, {"AD07", 'U'}, {"AD08", 'I'}, {"AD09", 'O'}, {"AD10", 'P'}, {"AD11", '['},
    {"AD12", ']'}, {"AC01", 'A'}, {"AC02", 'S'}, {"AC03", 'D'}, {"AC04", 'F'}, {"AC05", 'G'},
    {"AC06", 'H'}, {"AC07", 'J'}, {"AC08", 'K'}, {"AC09", 'L'}, {"AC10", ';'}, {"AC11", '\''},
    {"BKSL", '\\'}, {"AB01", 'Z'}, {"AB02", 'X'}, {"AB03", 'C'}, {"AB04", 'V'}, {"AB05", 'B'},
    {"AB06", 'N'}, {"AB07", 'M'}, {"AB08", ','}, {"AB09", '.'}, {"AB10", '/'},
};

// Letters, digits and punctuation: the keysyms that name a printable key.
bool latin(KeySym sym) { return sym > 0x20 && sym <= 0x7e; }

}  // namespace

mappedkey mapkeysym(KeySym sym) {
  for (const keypair& p : mainkeys)
    if (p.sym == sym) return {p.key, false};
  for (const keypair& p : keypadkeys)
    if (p.sym == sym) return {p.key, true};
  // This and the next line need key_0 to key_9 and key_f1 to key_f12 to be consecutive: XK_KP_7
  // becomes key_0 + 7.
  if (sym >= XK_KP_0 && sym <= XK_KP_9) return {keyty(key_0 + (sym - XK_KP_0)), true};
  if (sym >= XK_F1 && sym <= XK_F12) return {keyty(key_f1 + (sym - XK_F1)), false};
  // Both cases of a letter are one key: XK_c becomes 'C'. This must precede the printable range
  // below, which contains the lower-case letters and would return them unchanged.
  if (sym >= XK_a && sym <= XK_z) return {keyty(sym - XK_a + 'A'), false};
  if (sym >= 0x20 && sym <= 0x7e) return {keyty(sym), false};
  return {};
}

// Bits without a counterpart here, such as Caps Lock's, are dropped.
shiftstatesty mapstate(unsigned int state) {
  shiftstatesty s = 0;
  if (state & ShiftMask) s |= ss_shift;
  if (state & ControlMask) s |= ss_ctrl;
  if (state & Mod1Mask) s |= ss_alt;
  if (state & Button1Mask) s |= ss_left;
  if (state & Button2Mask) s |= ss_middle;
  if (state & Button3Mask) s |= ss_right;
  return s;
}

keyty latinkey(std::span<const KeySym> groupsyms, std::string_view keyname) {
  // With the groups {XK_Cyrillic_ef, XK_a} the second keysym decides and gives 'A'; with
  // XK_Cyrillic_ef alone, the name "AC01" leads to 'A' through the table.
  for (KeySym sym : groupsyms)
    if (latin(sym)) return mapkeysym(sym).key;
  for (const placedkey& p : usplaces)
    if (p.name == keyname) return keyty(p.key);
  return key_none;
}

latinkeymap::latinkeymap(Display* display)
    : flevelshifts(XkbKeysymToModifiers(display, XK_ISO_Level3_Shift) |
                   XkbKeysymToModifiers(display, XK_Mode_switch)) {
  // Filled before the map is requested, so that a failed request leaves every key code at
  // key_none.
  fkeys.fill(key_none);
  XkbDescPtr desc = XkbGetMap(display, XkbKeySymsMask, XkbUseCoreKbd);
  if (!desc) return;
  const bool named =
      XkbGetNames(display, XkbKeyNamesMask, desc) == Success && desc->names && desc->names->keys;
  std::vector<KeySym> syms;
  // code is wider than the 8-bit max_key_code, so the loop also ends when that is 255.
  for (unsigned int code = desc->min_key_code; code <= desc->max_key_code && code < fkeys.size(); ++code) {
    syms.clear();
    // A key without symbols has no groups; syms then stays empty and the key's place alone
    // decides.
    for (int group = 0; group < XkbKeyNumGroups(desc, code); ++group)
      syms.push_back(XkbKeySymEntry(desc, code, 0, group));
    std::string_view name;
    if (named) {
      // A name that uses all four bytes, as AC01 does, has no terminating zero, hence the bounded
      // length.
      const char* n = desc->names->keys[code].name;
      name = std::string_view(n, strnlen(n, XkbKeyNameLength));
    }
    fkeys[code] = latinkey(syms, name);
  }
  XkbFreeKeyboard(desc, 0, True);
}

keyty latinkeymap::key(unsigned int keycode, unsigned int state) const {
  if (state & flevelshifts) return key_none;
  return keycode < fkeys.size() ? fkeys[keycode] : key_none;
}

widetext keysymtext(KeySym sym) {
  char32_t c = 0;
  // Latin-1 keysyms equal their characters. The control codes 0x7f to 0x9f lie in the gap and give
  // no text.
  if ((sym >= 0x20 && sym <= 0x7e) || (sym >= 0xa0 && sym <= 0xff))
    c = static_cast<char32_t>(sym);
  else if (sym >= 0x01000100 && sym <= 0x0110ffff)
    c = static_cast<char32_t>(sym - 0x01000000);
  else if (sym >= XK_KP_0 && sym <= XK_KP_9)
    c = static_cast<char32_t>('0' + (sym - XK_KP_0));
  else if (sym == XK_KP_Decimal)
    c = '.';
  else if (sym == XK_KP_Add)
    c = '+';
  else if (sym == XK_KP_Subtract)
    c = '-';
  else if (sym == XK_KP_Multiply)
    c = '*';
  else if (sym == XK_KP_Divide)
    c = '/';
  else if (sym == XK_KP_Space)
    c = ' ';
  if (c == 0) return {};
  widetext out;
  // Beyond 16 bits a surrogate pair is needed: 0x1f600 less 0x10000 is 0xf600, whose upper bits
  // 0x3d give 0xd83d and whose lower ten bits 0x200 give 0xde00.
  if (c >= 0x10000) {
    c -= 0x10000;
    out.push_back(static_cast<char16_t>(0xd800 + (c >> 10)));
    out.push_back(static_cast<char16_t>(0xdc00 + (c & 0x3ff)));
  } else {
    out.push_back(static_cast<char16_t>(c));
  }
  return out;
}
