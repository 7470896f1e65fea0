/*
 * Gives the streaming tests component classes whose class information (property, field and method
 * tables) describes what a stream may set on them. A test calls registerclasses and registerform,
 * then constructs a tform, whose constructor calls load to fill it from the registered record. On
 * the way the property setters, the defineproperties handlers and the loaded steps run. The link
 * setters and the loaded steps write to one shared log, and failingloaded can make a chosen loaded
 * step throw, so both have to be cleared between tests.
 */
#include "testcomponents.hpp"

#include "classes/classregistry.hpp"
#include "classes/modules.hpp"
#include "classes/reader.hpp"
#include "classes/stream.hpp"
#include "rtl/exceptions.hpp"

namespace testtree {

std::vector<std::string>& log() {
  static std::vector<std::string> l;
  return l;
}
std::string& failingloaded() {
  static std::string name;
  return name;
}

namespace {
constexpr std::string_view colours[] = {"cl_red", "cl_green", "cl_blue"};
constexpr std::string_view options[] = {
    "opt_0",  "opt_1",  "opt_2",  "opt_3",  "opt_4",  "opt_5",  "opt_6",  "opt_7",  "opt_8",
    "opt_9",  "opt_10", "opt_11", "opt_12", "opt_13", "opt_14", "opt_15", "opt_16", "opt_17",
    "opt_18", "opt_19", "opt_20", "opt_21", "opt_22", "opt_23", "opt_24", "opt_25", "opt_26"};

// Logs before it throws, so the failing component still appears in the log. An empty
// failingloaded() turns the failure off, also for components without a name.
void logloaded(tcomponent& c) {
  log().push_back("loaded " + c.name());
  if (!failingloaded().empty() && c.name() == failingloaded()) throw Exception("loaded failed");
}
}  // namespace

// The names are listed in the order of the enum's values: cl_red is 0 and colours[0] is "cl_red".
// Keep both in step.
const enuminfo colourinfo{"colourty", colours};
const enuminfo optioninfo{"optionty", options};

// ---- collection items ----------------------------------------------------
namespace {
const propinfo itemprops[] = {
    string8prop<&tsampleitem::itemname>("Name"),
    ordprop<&tsampleitem::colour>("colour", &colourinfo),
    ordprop<&tsampleitem::size>("Size"),
};
const propinfo colitemprops[] = {ordprop<&tcolitem::width>("width")};
const propinfo frameprops[] = {floatprop<&tframe::zoomwidthstep>("zoomwidthstep")};
}  // namespace

const classinfo tsampleitem::classinfo_{"tsampleitem", &tcollectionitem::classinfo_, itemprops};
const classinfo tsamplecollection::classinfo_{"tsamplecollection", &tcollection::classinfo_};
const classinfo tcolitem::classinfo_{"tcolitem", &tpersistent::classinfo_, colitemprops};
const classinfo tframe::classinfo_{"tframe", &tpersistent::classinfo_, frameprops};

// The integer is consumed though its value is dropped, because the reader has to stand behind it
// before the next property. Only the number of reads is kept.
void tframe::defineproperties(tfiler& filer) {
  filer.defineproperty("dummy", [this](treader& r) {
    r.readinteger();
    ++dummyreads;
  });
}

// ---- the child -------------------------------------------------------------
namespace {
// An ordinal property without a kind the reader knows.
int64_t getodd(tobject*) { return 0; }
void setodd(tobject*, int64_t) {}
constexpr propinfo oddprop() {
  propinfo p{"odd", static_cast<propkind>(99)};
  p.getord = &getodd;
  p.setord = &setodd;
  return p;
}

// The two character entries widen to int64_t on reading and narrow again on writing. "fixed" is
// given a null setter, so it has a getter only, while "explode" has a setter that throws.
const propinfo sampleprops[] = {
    ordprop<&tsample::count>("count"),
    ordprop<&tsample::narrow>("narrow"),
    ordprop<&tsample::big>("big"),
    ordprop<&tsample::colour>("colour", &colourinfo),
    ordprop<&tsample::flag>("flag"),
    floatprop<&tsample::ratio>("ratio"),
    setprop<&tsample::options>("options", optioninfo),
    methodprop<&tsample::onexecute>("onexecute"),
    string8prop<&tsample::user>("user"),
    wstringprop<&tsample::caption>("caption"),
    {"letter", propkind::char8, nullptr, nullptr,
     [](tobject* o) -> int64_t { return static_cast<tsample*>(o)->letter; },
     [](tobject* o, int64_t v) { static_cast<tsample*>(o)->letter = static_cast<char>(v); }},
    {"wletter", propkind::wchar, nullptr, nullptr,
     [](tobject* o) -> int64_t { return static_cast<tsample*>(o)->wletter; },
     [](tobject* o, int64_t v) { static_cast<tsample*>(o)->wletter = static_cast<char16_t>(v); }},
    ordprop<&tsample::fixed, nullptr>("fixed"),
    ordprop<&tsample::explode, &tsample::setexplode>("explode"),
    objprop<&tsample::link, &tsample::setlink>("link", tsample::classinfo_),
    objprop<&tsample::anylink, &tsample::setanylink>("anylink", tcomponent::classinfo_),
    objprop<&tsample::items>("items", tsamplecollection::classinfo_),
    objprop<&tsample::fixcols>("fixcols", tpersistentarrayprop::classinfo_),
    objprop<&tsample::sql>("SQL", twidestringlist::classinfo_),
    objprop<&tsample::frame>("frame", tframe::classinfo_),
    oddprop(),
};
}  // namespace

const classinfo tsample::classinfo_{"tsample", &tmsecomponent::classinfo_, sampleprops, {}, {},
                                    {}, &constructcomponent<tsample>};

tsample::tsample(tcomponent* owner) : tmsecomponent(owner) {}
tsample::~tsample() noexcept(false) = default;

// Throws whatever the value is, so a stream that sets explode shows how an exception from a setter
// travels through the reader.
void tsample::setexplode(int) { throw Exception("setter failed"); }

// The entry is written before the reference is stored. Linking a to b logs "set a.link=b", and a
// null reference logs "set a.link=nil".
void tsample::setlink(tsample* value) {
  log().push_back("set " + name() + ".link=" + (value ? value->name() : "nil"));
  flink = value;
}

void tsample::setanylink(tcomponent* value) {
  log().push_back("set " + name() + ".anylink=" + (value ? value->name() : "nil"));
  fanylink = value;
}

// Creates the frame only under cs_reading. At other times a missing frame stays null, so callers
// must allow for null, and hasframe() can ask without creating one.
tframe* tsample::frame() {
  if (!fframe && hasstate(cs_reading)) fframe = std::make_unique<tframe>();
  return fframe.get();
}

void tsample::defineproperties(tfiler& filer) {
  tmsecomponent::defineproperties(filer);
  filer.defineproperty("reffontheight", [this](treader& r) { reffontheight = r.readinteger(); });
  // Keeps the index of the variant's alternative as text, not its value, so a test can check which
  // kind was read.
  filer.defineproperty("variantish", [this](treader& r) {
    tvariant v = r.readvariant();
    variants.push_back(std::to_string(v.index()));
  });
  // The string is sized first because readbuffer writes straight into its storage. An empty stream
  // leaves blob empty and drops what it held before.
  filer.definebinaryproperty("blob", [this](tstream& s) {
    blob.resize(static_cast<size_t>(s.size()));
    s.readbuffer(blob.data(), blob.size());
  });
}

// The inherited step runs first, so a failure asked for through failingloaded comes after the base
// has done its part.
void tsample::loaded() {
  tmsecomponent::loaded();
  logloaded(*this);
}

// ---- client area and forms -------------------------------------------------
namespace {
const propinfo clientprops[] = {objprop<&tclientarea::frame>("frame", tframe::classinfo_)};
const propinfo formbaseprops[] = {
    ordprop<&tformbase::bounds_x>("bounds_x"),
    objprop<&tformbase::container>("container", tclientarea::classinfo_),
};
const fieldinfo formfields[] = {field<&tform::sample1>("sample1", 1),
                                field<&tform::sample2>("sample2", 1)};
const classinfo* const formfieldclasses[] = {&tsample::classinfo_};
const methodinfo formmethods[] = {method<&tform::btnexec>("btnexec")};

// Builds the information in a function because the flag is set by name after the leading members
// are initialised.
constexpr classinfo makeformbaseinfo() {
  classinfo c{"tformbase", &tmsecomponent::classinfo_, formbaseprops};
  c.descendantsneedresource = true;
  return c;
}
}  // namespace

const classinfo tclientarea::classinfo_{"tclientarea", &tmsecomponent::classinfo_, clientprops};
const classinfo tformbase::classinfo_ = makeformbaseinfo();
const classinfo tform::classinfo_{"tform",    &tformbase::classinfo_, {}, formfields,
                                  formfieldclasses, formmethods, &constructcomponent<tform>};
const classinfo tbareform::classinfo_{"tbareform", &tformbase::classinfo_};

// The name equals that of the form's "container" property, and the subcomponent mark sets it apart
// from children created from the stream.
tclientarea::tclientarea(tcomponent* owner) : tmsecomponent(owner) {
  setsubcomponent(true);
  setname("container");
}

void tclientarea::defineproperties(tfiler& filer) {
  tmsecomponent::defineproperties(filer);
  // The value is a list of exactly four integers in the order x, y, cx, cy: (1 2 30 40) gives x=1,
  // y=2, cx=30, cy=40. The list end must be read too, or the reader would stop inside the value.
  filer.defineproperty("bounds", [this](treader& r) {
    r.readlistbegin();
    x = r.readinteger();
    y = r.readinteger();
    cx = r.readinteger();
    cy = r.readinteger();
    r.readlistend();
  });
  // These names are accepted and their values skipped, whatever their type, so that reading goes
  // on with the next property.
  for (std::string_view ignored : {"bounds_x", "bounds_y", "bounds_cx", "bounds_cy",
                                   "bounds_cxmin", "bounds_cymax", "anchors"})
    filer.defineproperty(ignored, [](treader& r) { r.skipvalue(); });
}

void tclientarea::loaded() {
  tmsecomponent::loaded();
  logloaded(*this);
}

tformbase::tformbase(tcomponent* owner) : tmsecomponent(owner), fcontainer(new tclientarea(this)) {}

// The client area comes from the constructor, not from the stream, so it is entered in the loaded
// list here and marked as loading. The isloaded test keeps it from being entered twice if
// readstate runs again during the same load.
void tformbase::readstate(treader& reader) {
  if (!reader.isloaded(fcontainer)) {
    reader.loadedlist().push_back(fcontainer);
    fcontainer->includestate(cs_loading);
  }
  fcontainer->includestate(cs_reading);
  // A destructor clears cs_reading, so the flag also goes when the inherited readstate throws.
  struct clear {
    tclientarea* c;
    ~clear() { c->excludestate(cs_reading); }
  } clearreading{fcontainer};
  tmsecomponent::readstate(reader);
}

void tformbase::loaded() {
  tmsecomponent::loaded();
  logloaded(*this);
}

// The form is put on the register list before its module is read. tformbase is passed as the class
// at which the descendants' definitions begin.
void tformbase::load() {
  fmodulestoregister().push_back(this);
  loadmsemodule(*this, &tformbase::classinfo_);
}

// load runs here and not in tformbase's constructor because virtual calls such as classtype()
// reach tform only once the base is constructed. The member initialisers have run by then too, so
// they cannot overwrite pointers set by the stream.
tform::tform(tcomponent* owner) : tformbase(owner) { load(); }

void tform::btnexec(tobject* sender) {
  ++executed;
  lastsender = sender;
}

tbareform::tbareform(tcomponent* owner) : tformbase(owner) { load(); }

// tclientarea is not registered, since the form creates it directly.
void registerclasses() {
  registerclass(tform::classinfo_);
  registerclass(tsample::classinfo_);
  registerclass(tcollection::classinfo_);
}

// The static buffer keeps the bytes alive after the call, for the load that follows. Each call
// replaces them, so nothing may keep using an earlier record.
void registerform(std::vector<uint8_t> rec) {
  static std::vector<uint8_t> held;
  held = std::move(rec);
  freeobjectdatalist();
  registerobjectdata(held, tform::classinfo_, "");
}

// The length takes four bytes, lowest first: a stream of 300 bytes (0x12C) starts with 2C 01 00
// 00. It does not count these four bytes itself.
std::vector<uint8_t> record(const std::vector<uint8_t>& stream) {
  std::vector<uint8_t> out(4);
  uint32_t n = static_cast<uint32_t>(stream.size());
  for (int i = 0; i < 4; ++i) out[static_cast<size_t>(i)] = static_cast<uint8_t>(n >> (8 * i));
  out.insert(out.end(), stream.begin(), stream.end());
  return out;
}

}  // namespace testtree
