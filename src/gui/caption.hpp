#pragma once
// Captions mark their accelerator letter with "&"; "&&" stands for a plain "&".
#include "rtl/widestring.hpp"

// The caption as drawn, without the marks; underlined receives the index of the
// marked letter in the result, or -1 when there is none.
widetext plaincaption(const widetext& caption, int& underlined);

// The marked letter, or 0.
char16_t captionaccelerator(const widetext& caption);
