/*
 * Looks captions up in a fixed table indexed by the enum value, so the table must keep the enum's
 * order.
 */
#include "gui/stocktexts.hpp"

#include <array>

namespace {

const std::array<widetext, 9> english = {
    u"&Insert Row", u"&Append Row", u"&Delete Row", u"Copy Cells", u"Paste Cells",
    u"&Undo",       u"&Copy",       u"Cu&t",        u"&Paste",
};

}  // namespace

const widetext& stocktext(stockcaption id) { return english[static_cast<size_t>(id)]; }
