#pragma once
// Stored definitions and the registry that finds them by form class.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "classes/classinfo.hpp"

// A stored definition record: a 32-bit little-endian length, then that many
// bytes of component stream.
using objectdataty = std::span<const uint8_t>;

// The stream that a record holds; a length beyond the record's own bytes is
// cut to them, so that a damaged record can only end early.
std::span<const uint8_t> objectdatastream(objectdataty record);

struct objectdatainfoty {
  const classinfo* objclass;   // compared by identity
  objectdataty data;
  objectdataty alternatedata;  // read instead of data when set
  std::string name;            // upper-cased
  uint32_t spare = 0;
};

class tobjectdatainfolist {
 public:
  void add(objectdatainfoty info) { fitems.push_back(std::move(info)); }
  // The first record of exactly that class whose name equals name, ASCII
  // case ignored; an empty name takes any record of the class.
  const objectdatainfoty* find(const classinfo& cls, std::string_view name) const;
  std::span<const objectdatainfoty> items() const { return fitems; }

 private:
  std::vector<objectdatainfoty> fitems;
};

// The registry; null until the first registration.
tobjectdatainfolist* objectdatalist();
void registerobjectdata(objectdataty data, const classinfo& cls, std::string_view name);
// For tests: drops the registry.
void freeobjectdatalist();
