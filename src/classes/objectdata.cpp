/*
 * Registers stored definitions by class and finds them again, and cuts the component stream out of
 * a record.
 */
#include "classes/objectdata.hpp"

#include "classes/classregistry.hpp"
#include "rtl/widestring.hpp"

namespace {
std::unique_ptr<tobjectdatainfolist>& registry() {
  static std::unique_ptr<tobjectdatainfolist> list;
  return list;
}
}  // namespace

std::span<const uint8_t> objectdatastream(objectdataty record) {
  if (record.size() < 4) return {};
  uint32_t length = uint32_t{record[0]} | uint32_t{record[1]} << 8 | uint32_t{record[2]} << 16 |
                    uint32_t{record[3]} << 24;
  // With a length of 5 and only 3 bytes behind the prefix, those 3 are returned.
  return record.subspan(4, std::min<size_t>(length, record.size() - 4));
}

const objectdatainfoty* tobjectdatainfolist::find(const classinfo& cls,
                                                  std::string_view name) const {
  // The first match wins, so an earlier registration hides a later one of the same class and name.
  for (const objectdatainfoty& info : fitems)
    if (info.objclass == &cls && (name.empty() || sameiname(info.name, name))) return &info;
  return nullptr;
}

tobjectdatainfolist* objectdatalist() { return registry().get(); }

void registerobjectdata(objectdataty data, const classinfo& cls, std::string_view name) {
  auto& list = registry();
  if (!list) list = std::make_unique<tobjectdatainfolist>();
  list->add(objectdatainfoty{&cls, data, {}, asciiuppercase(name), 0});
  registerclass(cls);
}

void freeobjectdatalist() { registry().reset(); }
