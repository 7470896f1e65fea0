/*
 * Encodes the main form's description at compile time; a description that changes size needs a new
 * mainformstreamsize, or the build stops.
 */
#include "app/main_mfm.hpp"

#include "app/main.hpp"

namespace {
constexpr auto mainformstream = encodestream<[](auto& s) { describemainform(s); }>();
static_assert(mainformstream.size() == mainformstreamsize);
}  // namespace

constinit const std::array<uint8_t, mainformstreamsize + 4> objdata =
    objectdatarecord(mainformstream);

void main_mfm_initialization() { registerobjectdata(objdata, tmainfo::classinfo_, ""); }
