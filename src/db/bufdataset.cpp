/*
 * Reads a cursor's rows into memory and answers navigation from there. internalopen opens the
 * cursor, gives the data fields their slots and empties the store. Rows then arrive through
 * fetchrows, which passes the working record to loadrows: all at once in openrecordwindow, or in
 * packets when getrecord steps past the last stored row. fcursor is the current row number, -1
 * before the first, and fallfetched stops getrecord from asking the cursor again.
 */
#include "db/bufdataset.hpp"

#include <exception>

#include "db/dberrors.hpp"
#include "db/fields.hpp"

namespace {
const propinfo bufdatasetprops[] = {
    ordprop<&tmsebufdataset::packetrecords, &tmsebufdataset::setpacketrecords>("packetrecords"),
};
}  // namespace

const classinfo tmsebufdataset::classinfo_{"tmsebufdataset", &tmdbdataset::classinfo_,
                                           bufdatasetprops};

tmsebufdataset::tmsebufdataset(tcomponent* owner) : tmdbdataset(owner) {}

tmsebufdataset::~tmsebufdataset() noexcept(false) {
  includestate(cs_destroying);
  close();
}

const classinfo& tmsebufdataset::fieldclass(TFieldType type) const { return toolkitfieldclass(type); }

void tmsebufdataset::loadfield(TField& field, trecordbuilder& record) {
  record.setnull(field.recordindex());
}

// fieldno counts from 1, so field 3 is tried at index 2; a number out of range or another name
// there falls back to the search by name.
bool tmsebufdataset::hasfielddef(const TField& field) const {
  // A default field sits at its definition's place; look there first.
  const int at = field.fieldno() - 1;
  const TFieldDefs& defs = fielddefs();
  if (at >= 0 && at < defs.count() && sameiname(defs.items(at).Name, field.fieldname()))
    return true;
  return defs.find(field.fieldname()) != nullptr;
}

void tmsebufdataset::internalopen() {
  internalopencursor();
  fdatafields.clear();
  fdatafields.reserve(static_cast<size_t>(fields().count()));
  std::vector<tslotkind> kinds;
  kinds.reserve(static_cast<size_t>(fields().count()));
  for (TField* f : fields()) {
    if (f->fieldkind() != fkData) continue;
    if (!hasfielddef(*f))
      DatabaseErrorFmt("Field not found : \"%s\"", {f->fieldname()}, this);
    fdatafields.push_back(f);
    kinds.push_back(f->slotkind());
  }
  // Slots follow fdatafields, not fields(): with a data, a non-data and a data field, the data
  // fields get slots 0 and 1.
  flayout.build(kinds);
  for (size_t i = 0; i < fdatafields.size(); ++i)
    fdatafields[i]->bind(static_cast<int>(i), flayout.slot(static_cast<int>(i)));
  fstore.reset(flayout.recordsize());
  frecord = std::make_unique<trecordbuilder>(flayout, fstore, fblobs);
  fcursor = -1;
  fallfetched = false;
}

void tmsebufdataset::internalclose() {
  // The working record goes before the cache whose entries it may hold.
  frecord.reset();
  fstore.clear();
  fblobs.clear();
  for (TField* f : fdatafields) f->unbind();
  fdatafields.clear();
  flayout.clear();
  fcursor = -1;
  fallfetched = false;
  internalclosecursor();
}

bool tmsebufdataset::loadrows(int64_t count, const std::vector<TField*>& fields,
                              trecordbuilder& record) {
  // A negative count never reaches zero here, so only the end of the data stops it.
  for (; count != 0; --count) {
    if (!fetch()) return false;
    record.reset();
    for (TField* f : fields) loadfield(*f, record);
    record.commit();
  }
  return true;
}

void tmsebufdataset::fetchrows(int64_t count) {
  try {
    if (!loadrows(count, fdatafields, *frecord)) fallfetched = true;
  } catch (...) {
    // A cursor that failed is not asked again; the rows read so far stay.
    fallfetched = true;
    throw;
  }
}

void tmsebufdataset::openrecordwindow() {
  std::exception_ptr failure;
  if (fpacketrecords < 0) {
    try {
      fetchrows(-1);
    } catch (...) {
      failure = std::current_exception();
    }
  }
  // The window opens over the rows read before a failure; only then is the failure raised.
  TDataSet::openrecordwindow();
  if (failure) std::rethrow_exception(failure);
}

TGetResult tmsebufdataset::getrecord(trecordbuffer& buffer, TGetMode mode) {
  switch (mode) {
    case gmNext:
      if (fcursor + 1 >= recordcount() && !fallfetched) fetchrows(fpacketrecords);
      // Tested again because the fetch may have added no row; fcursor then stays on the last one.
      if (fcursor + 1 >= recordcount()) return grEOF;
      ++fcursor;
      break;
    case gmPrior:
      if (fcursor <= 0) return grBOF;
      --fcursor;
      break;
    case gmCurrent:
      if (fcursor < 0 || fcursor >= recordcount()) return grError;
      break;
  }
  buffer = {fstore.record(fcursor), fcursor};
  return grOK;
}
