#pragma once
// Class information as data: one constant table per class, declared next to the
// class, naming its streamable properties, the fields it declares for its
// children, the classes of those fields and its published methods. The reader
// and the event binding work only through these tables, searching by name
// without regard to ASCII case from the most derived class up.
//
// Tables are built from function pointers and constants only, so they are
// constant-initialised and usable from any start-up step.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "rtl/widestring.hpp"

class tobject;
class tcomponent;
struct classinfo;

// An event handler bound to an object: the toolkit's notify event.
struct tmethod {
  void (*code)(tobject* self, tobject* sender) = nullptr;
  tobject* data = nullptr;
  explicit operator bool() const { return code != nullptr; }
  void operator()(tobject* sender) const { code(data, sender); }
  bool operator==(const tmethod&) const = default;
};

enum class propkind {
  integer,      // 32 bits or narrower
  int64,
  enumeration,
  boolean,
  floating,
  set,          // 32-bit mask over an enumeration
  method,
  string8,      // 8-bit text
  wstring,      // wide text
  char8,
  wchar,
  object,       // sub-object, collection or component reference
};

// The members of an enumeration, by ordinal.
struct enuminfo {
  std::string_view name;
  std::span<const std::string_view> members;
};

// One streamable property. Getters and setters take the object as tobject*;
// the builders below generate them from member pointers. A null setter makes
// the property read-only.
struct propinfo {
  std::string_view name;
  propkind kind;
  const enuminfo* enumtype = nullptr;     // enumeration, set
  const classinfo* objclass = nullptr;    // object: the class the value must have

  int64_t (*getord)(tobject*) = nullptr;  // integer, int64, enumeration, boolean, set, chars
  void (*setord)(tobject*, int64_t) = nullptr;
  double (*getfloat)(tobject*) = nullptr;
  void (*setfloat)(tobject*, double) = nullptr;
  std::string (*getstr8)(tobject*) = nullptr;
  void (*setstr8)(tobject*, std::string_view) = nullptr;
  widetext (*getwstr)(tobject*) = nullptr;
  void (*setwstr)(tobject*, std::u16string_view) = nullptr;
  tobject* (*getobj)(tobject*) = nullptr;
  void (*setobj)(tobject*, tobject*) = nullptr;  // references; the value's class is checked first
  tmethod (*getmethod)(tobject*) = nullptr;
  void (*setmethod)(tobject*, tmethod) = nullptr;

  bool readonly() const {
    return !setord && !setfloat && !setstr8 && !setwstr && !setobj && !setmethod;
  }
};

// A field that a class declares for one of its children; the loader stores the
// child there when the child gets the field's name.
struct fieldinfo {
  std::string_view name;
  int classindex;  // 1-based position in the class's field-class table
  void (*set)(tobject* owner, tobject* value);
};

struct methodinfo {
  std::string_view name;
  void (*code)(tobject* self, tobject* sender);
};

struct classinfo {
  std::string_view name;
  const classinfo* parent = nullptr;
  std::span<const propinfo> props{};
  std::span<const fieldinfo> fields{};
  std::span<const classinfo* const> fieldclasses{};
  std::span<const methodinfo> methods{};
  // Creates an instance owned by owner; null for classes that are not
  // instantiated by name.
  tcomponent* (*construct)(tcomponent* owner) = nullptr;
  // Set on a class whose descendants require a stored definition.
  bool descendantsneedresource = false;

  bool inheritsfrom(const classinfo& ancestor) const;
  const propinfo* findprop(std::string_view name) const;
  const fieldinfo* findfield(std::string_view name, const classinfo** declaring = nullptr) const;
  const methodinfo* findmethod(std::string_view name) const;
  bool iscomponentclass() const;
  // Whether this class requires a stored definition of its own.
  bool hasresource() const;
};

// ---- builders ---------------------------------------------------------------
namespace classinfo_detail {

template <class M> struct memberptr;
template <class C, class T> struct memberptr<T C::*> {
  using cls = C;
  using value = T;
};
template <class C, class T> struct memberptr<T (C::*)() const> {
  using cls = C;
  using value = std::remove_cvref_t<T>;
};
template <class C, class T> struct memberptr<T (C::*)() const noexcept> {
  using cls = C;
  using value = std::remove_cvref_t<T>;
};
template <class C, class R, class T> struct memberptr<R (C::*)(T)> {
  using cls = C;
  using value = std::remove_cvref_t<T>;
};
template <class C, class R, class T> struct memberptr<R (C::*)(T) noexcept> {
  using cls = C;
  using value = std::remove_cvref_t<T>;
};

template <class T> constexpr propkind ordkind() {
  if constexpr (std::is_same_v<T, bool>) return propkind::boolean;
  else if constexpr (std::is_enum_v<T>) return propkind::enumeration;
  else if constexpr (sizeof(T) > 4) return propkind::int64;
  else return propkind::integer;
}

template <auto G> int64_t getord(tobject* o) {
  using cls = typename memberptr<decltype(G)>::cls;
  if constexpr (std::is_member_object_pointer_v<decltype(G)>)
    return static_cast<int64_t>(static_cast<cls*>(o)->*G);
  else
    return static_cast<int64_t>((static_cast<cls*>(o)->*G)());
}
template <auto S> void setord(tobject* o, int64_t v) {
  using cls = typename memberptr<decltype(S)>::cls;
  using val = typename memberptr<decltype(S)>::value;
  if constexpr (std::is_member_object_pointer_v<decltype(S)>)
    static_cast<cls*>(o)->*S = static_cast<val>(v);
  else
    (static_cast<cls*>(o)->*S)(static_cast<val>(v));
}
template <auto G> double getfloat(tobject* o) {
  using cls = typename memberptr<decltype(G)>::cls;
  if constexpr (std::is_member_object_pointer_v<decltype(G)>) return static_cast<cls*>(o)->*G;
  else return (static_cast<cls*>(o)->*G)();
}
template <auto S> void setfloat(tobject* o, double v) {
  using cls = typename memberptr<decltype(S)>::cls;
  using val = typename memberptr<decltype(S)>::value;
  if constexpr (std::is_member_object_pointer_v<decltype(S)>)
    static_cast<cls*>(o)->*S = static_cast<val>(v);
  else
    (static_cast<cls*>(o)->*S)(static_cast<val>(v));
}
template <auto G, class R> R getvalue(tobject* o) {
  using cls = typename memberptr<decltype(G)>::cls;
  if constexpr (std::is_member_object_pointer_v<decltype(G)>) return R(static_cast<cls*>(o)->*G);
  else return R((static_cast<cls*>(o)->*G)());
}
template <auto S, class A> void setvalue(tobject* o, A v) {
  using cls = typename memberptr<decltype(S)>::cls;
  using val = typename memberptr<decltype(S)>::value;
  if constexpr (std::is_member_object_pointer_v<decltype(S)>)
    static_cast<cls*>(o)->*S = val(v);
  else
    (static_cast<cls*>(o)->*S)(val(v));
}
template <auto G> tobject* getobj(tobject* o) {
  return getvalue<G, tobject*>(o);
}
// The value's class was checked against the property's class by the caller.
template <auto S> void setobj(tobject* o, tobject* v) {
  using cls = typename memberptr<decltype(S)>::cls;
  using val = typename memberptr<decltype(S)>::value;  // a pointer type
  if constexpr (std::is_member_object_pointer_v<decltype(S)>)
    static_cast<cls*>(o)->*S = static_cast<val>(v);
  else
    (static_cast<cls*>(o)->*S)(static_cast<val>(v));
}

}  // namespace classinfo_detail

// Ordinal property (integer, 64-bit integer, enumeration or boolean) through a
// getter and a setter (member functions) or a data member used for both.
// Pass nullptr as the setter for a read-only property.
template <auto G, auto S = G>
constexpr propinfo ordprop(std::string_view name, const enuminfo* enumtype = nullptr) {
  using val = typename classinfo_detail::memberptr<decltype(G)>::value;
  propinfo p{name, classinfo_detail::ordkind<val>(), enumtype};
  p.getord = &classinfo_detail::getord<G>;
  if constexpr (!std::is_null_pointer_v<decltype(S)>) p.setord = &classinfo_detail::setord<S>;
  return p;
}

// Set property: a uint32_t mask, bit n standing for member n of enumtype.
template <auto G, auto S = G>
constexpr propinfo setprop(std::string_view name, const enuminfo& enumtype) {
  propinfo p{name, propkind::set, &enumtype};
  p.getord = &classinfo_detail::getord<G>;
  if constexpr (!std::is_null_pointer_v<decltype(S)>) p.setord = &classinfo_detail::setord<S>;
  return p;
}

template <auto G, auto S = G>
constexpr propinfo floatprop(std::string_view name) {
  propinfo p{name, propkind::floating};
  p.getfloat = &classinfo_detail::getfloat<G>;
  if constexpr (!std::is_null_pointer_v<decltype(S)>) p.setfloat = &classinfo_detail::setfloat<S>;
  return p;
}

template <auto G, auto S = G>
constexpr propinfo string8prop(std::string_view name) {
  propinfo p{name, propkind::string8};
  p.getstr8 = &classinfo_detail::getvalue<G, std::string>;
  if constexpr (!std::is_null_pointer_v<decltype(S)>)
    p.setstr8 = &classinfo_detail::setvalue<S, std::string_view>;
  return p;
}

template <auto G, auto S = G>
constexpr propinfo wstringprop(std::string_view name) {
  propinfo p{name, propkind::wstring};
  p.getwstr = &classinfo_detail::getvalue<G, widetext>;
  if constexpr (!std::is_null_pointer_v<decltype(S)>)
    p.setwstr = &classinfo_detail::setvalue<S, std::u16string_view>;
  return p;
}

template <auto G, auto S = G>
constexpr propinfo methodprop(std::string_view name) {
  propinfo p{name, propkind::method};
  p.getmethod = &classinfo_detail::getvalue<G, tmethod>;
  if constexpr (!std::is_null_pointer_v<decltype(S)>)
    p.setmethod = &classinfo_detail::setvalue<S, tmethod>;
  return p;
}

// Object property: a sub-object or collection (getter only) or a component
// reference (getter and setter). objclass is the class a value must have.
template <auto G, auto S = nullptr>
constexpr propinfo objprop(std::string_view name, const classinfo& objclass) {
  propinfo p{name, propkind::object, nullptr, &objclass};
  p.getobj = &classinfo_detail::getobj<G>;
  if constexpr (!std::is_null_pointer_v<decltype(S)>) p.setobj = &classinfo_detail::setobj<S>;
  return p;
}

// A field of class C that holds a child of class T.
template <auto F>
constexpr fieldinfo field(std::string_view name, int classindex) {
  return fieldinfo{name, classindex, [](tobject* owner, tobject* value) {
                     using cls = typename classinfo_detail::memberptr<decltype(F)>::cls;
                     using val = typename classinfo_detail::memberptr<decltype(F)>::value;
                     static_cast<cls*>(owner)->*F = dynamic_cast<val>(value);
                   }};
}

// A published method: the notify-event handler M of class C.
template <auto M>
constexpr methodinfo method(std::string_view name) {
  return methodinfo{name, [](tobject* self, tobject* sender) {
                      using cls = typename classinfo_detail::memberptr<decltype(M)>::cls;
                      (static_cast<cls*>(self)->*M)(sender);
                    }};
}

// Factory for classinfo::construct.
template <class T>
tcomponent* constructcomponent(tcomponent* owner) {
  return new T(owner);  // the owner takes it over in tcomponent's constructor
}
