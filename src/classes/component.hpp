#pragma once
// Components: persistent objects with an owner, a name and the components they
// own. The owner destroys what it owns, the last inserted first; a component
// removes itself from its owner when it is destroyed.
//
// A destruction that fails ends there: the failure leaves the owner's
// destruction, and the owned components not yet destroyed are abandoned (no
// longer owned, never destroyed, kept until the process ends), so that
// nothing of theirs runs, or fails once more, while the failure unwinds.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "classes/persistent.hpp"

class treader;

enum componentstate : uint32_t {
  cs_loading = 1u << 0,
  cs_reading = 1u << 1,
  cs_inline = 1u << 2,
  cs_designing = 1u << 3,
  cs_destroying = 1u << 4,
};

enum class operation { insert, remove };

class tcomponent : public tpersistent {
 public:
  static const classinfo classinfo_;
  const classinfo& classtype() const override { return classinfo_; }

  // The new component is inserted into owner's list; owner may be null.
  explicit tcomponent(tcomponent* owner);
  ~tcomponent() noexcept(false) override;

  tcomponent* owner() const { return fowner; }
  const std::string& name() const { return fname; }
  // Checks and sets the name and binds the owner's field of that name.
  virtual void setname(std::string_view newname);

  std::span<tcomponent* const> components() const { return fcomponents; }
  int componentcount() const { return static_cast<int>(fcomponents.size()); }
  // The first owned component of that name, ASCII case ignored.
  tcomponent* findcomponent(std::string_view componentname) const;
  // Destroys the owned components, the last inserted first. When one's
  // destruction fails, the rest are abandoned and the failure goes on.
  void destroycomponents();

  uint32_t componentstate() const { return fstate; }
  bool hasstate(uint32_t states) const { return (fstate & states) != 0; }
  void includestate(uint32_t states) { fstate |= states; }
  void excludestate(uint32_t states) { fstate &= ~states; }

  // Style: created by its owner's constructor and streamed as part of it.
  bool issubcomponent() const { return fsubcomponent; }
  void setsubcomponent(bool value) { fsubcomponent = value; }

  // States that the next component constructed starts with, before any of its
  // constructors run (the reader's inline children); consumed by it.
  static void setconstructionstates(uint32_t states) { fconstructionstates = states; }

  // Design-time position: left in the low 16 bits, top in the high 16 bits.
  uint32_t designinfo() const { return fdesigninfo; }
  void setdesigninfo(uint32_t value) { fdesigninfo = value; }

  // Streaming operations, overridden along the hierarchy.
  virtual void readstate(treader& reader);
  virtual void loaded();
  virtual tcomponent* getchildowner();
  virtual tcomponent* getchildparent();
  virtual void setparentcomponent(tcomponent* parent);
  virtual tcomponent* getparentcomponent();
  virtual void setchildorder(tcomponent* child, int order);
  void defineproperties(tfiler& filer) override;

  // Removal notices: owned components hear of every removal that their owner
  // hears of, and components registered with freenotification hear of this
  // component's destruction.
  virtual void notification(tcomponent* component, operation op);
  void freenotification(tcomponent* other);
  void removefreenotification(tcomponent* other);

  void insertcomponent(tcomponent* component);
  void removecomponent(tcomponent* component);
  // Room for count more owned components, for an owner about to make many.
  void reservecomponents(size_t count) { fcomponents.reserve(fcomponents.size() + count); }

 private:
  void bindownerfield(tcomponent* value);
  void tellfreenotifies();
  void abandoncomponents();

  static inline uint32_t fconstructionstates = 0;

  // Failures in flight when the component was made: more at its destruction
  // means that one unwinds through it.
  const int funcaughtatconstruction;
  tcomponent* fowner = nullptr;
  std::string fname;
  std::vector<tcomponent*> fcomponents;
  std::vector<tcomponent*> ffreenotifies;
  uint32_t fstate = 0;
  uint32_t fdesigninfo = 0;
  bool fsubcomponent = false;
};

// The components abandoned by failed destructions, in the order abandoned.
std::span<tcomponent* const> abandonedcomponents();
// Frees the abandoned components, the first abandoned first, for a process
// that outlives many failed constructions (a fuzzer's). A destruction that
// fails again abandons what it owned in turn, and that is freed as well; the
// first such failure goes on once the list is empty.
void freeabandonedcomponents();

// Whether text is a valid component name: a letter or "_", then letters,
// digits and "_".
bool isvalidident(std::string_view text);
