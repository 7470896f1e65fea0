#pragma once
// The buffered data set: it reads the rows of its cursor into memory (all of
// them when it opens, with packetrecords -1) and serves every later read from
// there. A descendant supplies the cursor: its open and close, and the fetch
// and load of one row.
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "db/blobcache.hpp"
#include "db/bufdatasetrecords.hpp"
#include "db/dataset.hpp"

class TField;

class tmsebufdataset : public tmdbdataset {
 public:
  static const classinfo classinfo_;
  const classinfo& classtype() const override { return classinfo_; }

  explicit tmsebufdataset(tcomponent* owner);
  // Closes with this class's hooks; a descendant closes in its own
  // destructor first so that its cursor is released through its hooks.
  ~tmsebufdataset() noexcept(false) override;

  // Rows read per trip to the cursor; -1 reads all of them when the data set opens.
  int32_t packetrecords() const { return fpacketrecords; }
  void setpacketrecords(int32_t value) { fpacketrecords = value == 0 ? 1 : value; }

  // Rows read so far.
  int64_t recordcount() const override { return fstore.count(); }
  bool allrowsfetched() const { return fallfetched; }
  const trecordlayout& recordlayout() const { return flayout; }
  const tblobcache& blobcache() const { return fblobs; }
  std::string_view blobdata(int64_t key) const override { return fblobs.value(key); }

 protected:
  // The cursor's open: prepare, run, field definitions, fields. From its
  // return on the open counts as complete once the rows are laid out.
  virtual void internalopencursor() {}
  // Releases the cursor; also runs after internalopencursor failed part-way.
  virtual void internalclosecursor() {}
  // Advances the cursor to its next row; false at the end of the data.
  virtual bool fetch() { return false; }
  // Loads the field's value of the cursor's current row into the record
  // (at field.recordindex()).
  virtual void loadfield(TField& field, trecordbuilder& record);
  // Fetches up to count rows (all for a negative count) and loads each into
  // the record and commits it, as fetch and loadfield do; false once the
  // cursor has no more rows. A kind that reads rows at less cost than one
  // call per field does so.
  virtual bool loadrows(int64_t count, const std::vector<TField*>& fields, trecordbuilder& record);

  const classinfo& fieldclass(TFieldType type) const override;

  void internalopen() final;
  void internalclose() final;
  void openrecordwindow() override;
  void internalfirst() override { fcursor = -1; }
  TGetResult getrecord(trecordbuffer& buffer, TGetMode mode) override;

 private:
  bool hasfielddef(const TField& field) const;
  // Reads up to count rows (all for a negative count).
  void fetchrows(int64_t count);

  int32_t fpacketrecords = -1;
  trecordlayout flayout;
  tblobcache fblobs;
  trecordstore fstore;
  std::unique_ptr<trecordbuilder> frecord;  // the working record of a fetch
  std::vector<TField*> fdatafields;         // the fields a fetch loads
  int64_t fcursor = -1;
  bool fallfetched = false;
};
