// One read of a device through the transport: a get-data object made, bound
// and given its objects, one read or walk, and the object released on every
// path. Each failing step is written to the transport's log with the source
// "DSQ" and its code is the read's result.
#pragma once

#include <functional>
#include <string>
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
  explicit GetDataStep(const DeviceConnection& device) : device_(device) {}
  ~GetDataStep();
  GetDataStep(const GetDataStep&) = delete;
  GetDataStep& operator=(const GetDataStep&) = delete;

  // Makes the get-data object, sets the community, binds the device and adds
  // the objects with `flag` (ITlxGetData::EFlag).
  NTlxResult::ECode open(const std::vector<std::string>& oids, std::int32_t flag);

  NTlxResult::ECode read_text(char (&text)[256]);
  NTlxResult::ECode read_integer(LONG* value);
  NTlxResult::ECode read_values(std::int32_t count);
  // Walks the table of the first added column; `on_row` sees each row in
  // order, and a non-zero result of it ends the walk with that code.
  NTlxResult::ECode walk(const std::function<NTlxResult::ECode(const ITlxRow&)>& on_row);

 private:
  DeviceConnection device_;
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
