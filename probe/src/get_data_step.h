// One read of a device through the transport: a get-data object made, bound
// and given its objects, one read or walk, and the object released on every
// path. Each failing step is written to the transport's log with the source
// "DSQ" and its code is the read's result.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "qeltlx3/qeltlx3.h"
#include "vplat/types.h"

namespace dsq {

// The device a read goes to.
struct DeviceConnection {
  LONG protocol = 0;
  const char* address = "";
  USHORT port = 0;
  ULONG parameter1 = 0;
  ULONG parameter2 = 0;
  ULONG parameter3 = 0;
  const char* community = nullptr;  // null: the transport's default
};

// Writes one failed step to the transport's log (source "DSQ", level 1).
void log_failure(const char* step, NTlxResult::ECode code);

class GetDataStep {
 public:
  // `log_failures` false: the transport's failures are only answered, not
  // logged (a read that a step makes again on its own when it fails).
  explicit GetDataStep(const DeviceConnection& device, bool log_failures = true)
      : device_(device), log_failures_(log_failures) {}
  ~GetDataStep();
  GetDataStep(const GetDataStep&) = delete;
  GetDataStep& operator=(const GetDataStep&) = delete;

  // Makes the get-data object, sets the community, binds the device and adds
  // the objects with `flag` (ITlxGetData::EFlag).
  NTlxResult::ECode open(const std::vector<std::string>& oids, std::int32_t flag);
  // The same with a flag for each object.
  NTlxResult::ECode open(const std::vector<std::pair<std::string, std::int32_t>>& objects);

  NTlxResult::ECode read_text(char (&text)[256]);
  NTlxResult::ECode read_integer(LONG* value);
  NTlxResult::ECode read_values(std::int32_t count);
  // Reads the `count` added objects together; `on_row` sees their one row
  // (it is not called when the read fails).
  NTlxResult::ECode read_values(std::int32_t count, const std::function<void(const ITlxRow&)>& on_row);
  // Walks the table of the first added column; `on_row` sees each row in
  // order, and a non-zero result of it ends the walk with that code (always
  // logged: it is the caller's failure, not the transport's).
  NTlxResult::ECode walk(const std::function<NTlxResult::ECode(const ITlxRow&)>& on_row);
  // The same for the table of another added column. The transport walks all
  // added columns in its first walk; later walks answer from it.
  NTlxResult::ECode walk(const std::string& first_column,
                         const std::function<NTlxResult::ECode(const ITlxRow&)>& on_row);
  // Whether the last failure came from a row handler rather than the transport.
  bool row_failed() const { return row_failed_; }

 private:
  struct RowSetRelease {
    void operator()(ITlxRowSet* p) const {
      if (p) p->release();
    }
  };
  using RowSetPtr = std::unique_ptr<ITlxRowSet, RowSetRelease>;
  // A new row set; a failure is logged and left in `rc`.
  RowSetPtr make_row_set(NTlxResult::ECode& rc) const;
  void failed(const char* step, NTlxResult::ECode code) const {
    if (log_failures_) log_failure(step, code);
  }

  DeviceConnection device_;
  bool log_failures_ = true;
  bool row_failed_ = false;
  ITlxGetData* get_data_ = nullptr;
  std::string first_column_;
};

// One object read as one text, through a get-data object of its own (`flag`
// as for GetDataStep::open).
NTlxResult::ECode read_text_object(const DeviceConnection& device, const std::string& oid, std::int32_t flag,
                                   char (&text)[256]);

// Cell readers for rows of a walk. A missing cell reads as 0 or an empty
// text; a value of another type is eWrongType.
NTlxResult::ECode cell_long(const ITlxRow& row, int column, LONG& out);
NTlxResult::ECode cell_ulong(const ITlxRow& row, int column, ULONG& out);
// Into a fixed-width field, cut to width - 1 bytes and terminated.
NTlxResult::ECode cell_text(const ITlxRow& row, int column, char* field, std::size_t width);
// The raw bytes of a text cell (empty for a missing one).
NTlxResult::ECode cell_bytes(const ITlxRow& row, int column, const char*& bytes, std::size_t& length);
// The row instance of a cell: the number after `column_oid` in the cell's own
// object id. False when the cell's id does not continue that column.
bool cell_instance(const ITlxRow& row, int column, const std::string& column_oid, LONG& instance);

}  // namespace dsq
