#pragma once
// Colours as 0xRRGGBB, and the toolkit's named colours.
#include <cstdint>

using colorty = uint32_t;

constexpr colorty cl_black = 0x000000;
constexpr colorty cl_white = 0xffffff;
// The client area of edits and grids.
constexpr colorty cl_foreground = 0xffffff;
// Windows and buttons.
constexpr colorty cl_background = 0xefebe7;
constexpr colorty cl_text = 0x000000;
constexpr colorty cl_disabledtext = 0x808080;
// The four shades of a bevelled frame, lightest first.
constexpr colorty cl_highlight = 0xffffff;
constexpr colorty cl_light = 0xe0e0e0;
constexpr colorty cl_shadow = 0x808080;
constexpr colorty cl_dkshadow = 0x404040;
constexpr colorty cl_selectedtext = 0xffffff;
constexpr colorty cl_selectedtextbackground = 0x3a6ea5;
// Paints nothing: the parent shows through.
constexpr colorty cl_transparent = 0xff000000;
