#pragma once
// The toolkit's captions for its stock menu entries. English is the only
// language the toolkit carries, so every system language gets these texts.
#include "rtl/widestring.hpp"

enum class stockcaption {
  insertrow,
  appendrow,
  deleterow,
  copycells,
  pastecells,
  undo,
  copy,
  cut,
  paste,
};

const widetext& stocktext(stockcaption id);
