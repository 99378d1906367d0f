/*
 * Fills in-memory tables about one printer over SNMP and hands out their rows by index. Init and
 * SetCommunityStr store how to reach the device, and connection() turns that into the settings of
 * a new GetDataStep for each read. A count query goes through count_rows, which clears the table's
 * vector and runs its read method; that method opens a list of columns, walks the rows and fills
 * one struct per row through Cells. The row getters copy from the vector, so the count query has
 * to come first. Job texts also need the private character set, fetched before the jobs are read.
 */
#include "status_tables.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "address.h"
#include "fixed_text.h"
#include "get_data_step.h"
#include "probe_oids.h"
#include "vplat/bytes.h"

using NTlxResult::ECode;

namespace dsq {
namespace {

// Value of the supplies type column that read_toner keeps; rows of another type are dropped.
constexpr LONG kSupplyToner = 3;
// The job state read_jobs splits on: kind 2 keeps the jobs in it, kind 1 the others.
constexpr LONG kJobCompleted = 17;

// No dot is put between the parts, so the prefix has to bring its own: "1." and 18 give "1.18".
std::string column(const char* prefix, const char* tail) { return std::string(prefix) + tail; }
std::string column(const char* prefix, int number) { return std::string(prefix) + std::to_string(number); }

// With three rows the indexes 0 to 2 answer a row, while -1 and 3 give eOutOfRange and leave *out
// as it was.
template <typename Row>
ECode copy_row(const std::vector<Row>& rows, LONG index, Row* out) {
  if (!out) return NTlxResult::eInvalidArgument;
  if (index < 0 || static_cast<std::size_t>(index) >= rows.size()) return NTlxResult::eOutOfRange;
  *out = rows[static_cast<std::size_t>(index)];
  return NTlxResult::eSuccess;
}

// Empties the rows, reads them again and answers their count; on a failed
// read the rows stay empty.
template <typename Row, typename Read>
ECode count_rows(std::vector<Row>& rows, LONG* count, Read read) {
  // Refused before the clear, so a null count costs neither the rows already held nor a read.
  if (!count) return NTlxResult::eInvalidArgument;
  rows.clear();
  const ECode rc = read();
  if (rc != NTlxResult::eSuccess) {
    // The read may have added rows before the one that failed, and the getters must not serve a
    // partial table. *count is left as it was.
    rows.clear();
    return rc;
  }
  *count = static_cast<LONG>(rows.size());
  return NTlxResult::eSuccess;
}

// Reads a row's cells in order: numbers into LONG fields, texts into fields.
struct Cells {
  const ITlxRow& row;
  // Moves on by one with each call, whether or not the cell was read, so the calls must follow the
  // order of the columns given to open.
  int next = 0;
  // The first failure sticks: later calls in the chain skip their read and keep this code, so the
  // caller tests rc once at the end. If cell 1 of four fails, cells 2 and 3 are not read.
  ECode rc = NTlxResult::eSuccess;

  Cells& number(LONG& out) {
    if (rc == NTlxResult::eSuccess) rc = cell_long(row, next, out);
    ++next;
    return *this;
  }
  Cells& unsigned_number(DWORD& out) {
    // cell_ulong fills a ULONG, hence the local; out becomes 0 when an earlier cell has failed.
    ULONG v = 0;
    if (rc == NTlxResult::eSuccess) rc = cell_ulong(row, next, v);
    out = v;
    ++next;
    return *this;
  }
  // N is deduced from the array, so cell_text gets the field's real size; a bare char pointer does
  // not compile here.
  template <std::size_t N>
  Cells& text(char (&out)[N]) {
    if (rc == NTlxResult::eSuccess) rc = cell_text(row, next, out, N);
    ++next;
    return *this;
  }
  // Pointer and length instead of a text, as the value is binary and may hold zero bytes.
  Cells& bytes(const char*& p, std::size_t& n) {
    if (rc == NTlxResult::eSuccess) rc = cell_bytes(row, next, p, n);
    ++next;
    return *this;
  }
};

}  // namespace

CDSQStatusTables::~CDSQStatusTables() = default;

// Both checks come before the first write, so a refused call leaves the earlier device data whole.
// A community set before stays in place, which lets Init and SetCommunityStr be called in either
// order.
ECode CDSQStatusTables::Init(LONG protocol, const char* address, ULONG parameter1, ULONG parameter2,
                             ULONG parameter3) {
  if (!fits(address, sizeof device_.address)) return NTlxResult::eInvalidArgument;
  if (protocol != ITlxNetworkAddress::eIP && protocol != ITlxNetworkAddress::eIPX) return NTlxResult::eInvalidArgument;
  copy_text(device_.address, address);
  device_.protocol = protocol;
  // The check above lets only eIP and eIPX through, which makes the cast valid; the ports are 161
  // and 36879.
  device_.port = agent_port(static_cast<ITlxNetworkAddress::EProtocol>(protocol));
  device_.parameter1 = parameter1;
  device_.parameter2 = parameter2;
  device_.parameter3 = parameter3;
  return NTlxResult::eSuccess;
}

ECode CDSQStatusTables::SetCommunityStr(const char* community) {
  if (!fits(community, sizeof device_.community)) return NTlxResult::eInvalidArgument;
  copy_text(device_.community, community);
  device_.community_set = 1;
  return NTlxResult::eSuccess;
}

// Called anew for each GetDataStep, so a community set between two queries is used from the next
// read on.
DeviceConnection CDSQStatusTables::connection() const {
  DeviceConnection c;
  c.protocol = device_.protocol;
  c.address = device_.address;
  c.port = device_.port;
  c.parameter1 = device_.parameter1;
  c.parameter2 = device_.parameter2;
  c.parameter3 = device_.parameter3;
  // Passes null until SetCommunityStr has succeeded once.
  c.community = device_.community_set ? device_.community : nullptr;
  return c;
}

ECode CDSQStatusTables::read_storage() {
  GetDataStep step(connection());
  ECode rc = step.open({oid::kHrStorageType, oid::kHrStorageAllocationUnits, oid::kHrStorageSize,
                        oid::kHrStorageDescr},
                       ITlxGetData::eColumn);
  if (rc != NTlxResult::eSuccess) return rc;
  return step.walk([this](const ITlxRow& row) {
    DSQStorageInfo r{};
    char type[256];
    Cells c{row};
    c.text(type).number(r.allocation_units).number(r.size).text(r.description);
    if (c.rc != NTlxResult::eSuccess) return c.rc;
    // An id outside the table gives code 0, but the row is kept, so the count covers unknown types
    // too.
    r.type = storage_type_code(type);
    storage_.push_back(r);
    return NTlxResult::eSuccess;
  });
}

ECode CDSQStatusTables::read_devices() {
  GetDataStep step(connection());
  ECode rc = step.open({oid::kHrDeviceType, oid::kHrDeviceStatus, oid::kHrDeviceDescr}, ITlxGetData::eColumn);
  if (rc != NTlxResult::eSuccess) return rc;
  return step.walk([this](const ITlxRow& row) {
    DSQDeviceInfo r{};
    char type[256];
    Cells c{row};
    c.text(type).number(r.status).text(r.description);
    if (c.rc != NTlxResult::eSuccess) return c.rc;
    r.type = device_type_code(type);
    devices_.push_back(r);
    return NTlxResult::eSuccess;
  });
}

// Both outputs are written together and only after the whole row was read. If the device has
// several printer rows, the last one walked wins.
ECode CDSQStatusTables::read_printer_status(LONG& status, LONG& error_state) {
  GetDataStep step(connection());
  ECode rc = step.open({oid::kHrPrinterStatus, oid::kHrPrinterDetectedErrorState}, ITlxGetData::eColumn);
  if (rc != NTlxResult::eSuccess) return rc;
  return step.walk([&](const ITlxRow& row) {
    LONG s = 0;
    const char* bits = nullptr;
    std::size_t n = 0;
    Cells c{row};
    c.number(s).bytes(bits, n);
    if (c.rc != NTlxResult::eSuccess) return c.rc;
    // The state is a bit string of one or more bytes: at most four are
    // taken, missing ones count as zero.
    vbytes::ByteReader r(bits, n);
    std::uint32_t v = 0;
    std::uint8_t b = 0;
    // The first byte lands in the lowest eight bits: the bytes 0x40 0x01 give 0x40 + (0x01 << 8) =
    // 0x140, or 320. Testing i before r.u8 leaves a fifth byte unread. Each byte is widened to 32
    // unsigned bits before the shift, since 0x80 << 24 would not fit an int.
    for (unsigned i = 0; i < 4 && r.u8(b); ++i) v |= std::uint32_t{b} << (8 * i);
    status = s;
    error_state = static_cast<LONG>(v);
    return NTlxResult::eSuccess;
  });
}

ECode CDSQStatusTables::read_input_trays() {
  // The order is tied to the chain of cells below: ten numbers, from column 2 for type to 11 for
  // status, then five texts, from 12 for media_name to 22 for media_colour. A column added here
  // needs its cell at the same place.
  static constexpr int kColumns[] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 18, 21, 22};
  std::vector<std::string> oids;
  for (int n : kColumns) oids.push_back(column(oid::kPrtInputColumns, n));
  GetDataStep step(connection());
  ECode rc = step.open(oids, ITlxGetData::eColumn);
  if (rc != NTlxResult::eSuccess) return rc;
  return step.walk([this](const ITlxRow& row) {
    DSQInputTrayInfo r{};
    Cells c{row};
    c.number(r.type)
        .number(r.dimension_unit)
        .number(r.feed_dimension_declared)
        .number(r.cross_dimension_declared)
        .number(r.feed_dimension_chosen)
        .number(r.cross_dimension_chosen)
        .number(r.capacity_unit)
        .number(r.max_capacity)
        .number(r.current_level)
        .number(r.status)
        .text(r.media_name)
        .text(r.name)
        .text(r.description)
        .text(r.media_type)
        .text(r.media_colour);
    if (c.rc != NTlxResult::eSuccess) return c.rc;
    input_trays_.push_back(r);
    return NTlxResult::eSuccess;
  });
}

ECode CDSQStatusTables::read_output_trays() {
  GetDataStep step(connection());
  ECode rc = step.open({oid::kPrtOutputType, oid::kPrtOutputStatus, oid::kPrtOutputName, oid::kPrtOutputDescription},
                       ITlxGetData::eColumn);
  if (rc != NTlxResult::eSuccess) return rc;
  return step.walk([this](const ITlxRow& row) {
    DSQOutputTrayInfo r{};
    Cells c{row};
    c.number(r.type).number(r.status).text(r.name).text(r.description);
    if (c.rc != NTlxResult::eSuccess) return c.rc;
    output_trays_.push_back(r);
    return NTlxResult::eSuccess;
  });
}

ECode CDSQStatusTables::read_toner() {
  GetDataStep step(connection());
  ECode rc = step.open({oid::kPrtMarkerSuppliesType, oid::kPrtMarkerSuppliesSupplyUnit,
                        oid::kPrtMarkerSuppliesMaxCapacity, oid::kPrtMarkerSuppliesLevel,
                        oid::kPrtMarkerSuppliesDescription},
                       ITlxGetData::eColumn);
  if (rc != NTlxResult::eSuccess) return rc;
  return step.walk([this](const ITlxRow& row) {
    DSQTonerInfo r{};
    LONG type = 0;
    Cells c{row};
    c.number(type).number(r.supply_unit).number(r.max_capacity).number(r.level).text(r.description);
    if (c.rc != NTlxResult::eSuccess) return c.rc;
    // Filtering happens here, so an index counts toner rows, not supplies of the device: with the
    // types 3, 4, 3 the count is 2 and index 1 is the third supply.
    if (type == kSupplyToner) toner_.push_back(r);
    return NTlxResult::eSuccess;
  });
}

ECode CDSQStatusTables::read_alerts() {
  std::vector<std::string> oids;
  // Column 3 is left out, so 4 fills group and 8 fills description.
  for (int n : {2, 4, 5, 6, 7, 8}) oids.push_back(column(oid::kPrtAlertColumns, n));
  GetDataStep step(connection());
  ECode rc = step.open(oids, ITlxGetData::eColumn);
  if (rc != NTlxResult::eSuccess) return rc;
  return step.walk([this](const ITlxRow& row) {
    DSQAlertInfo r{};
    Cells c{row};
    c.number(r.severity).number(r.group).number(r.group_index).number(r.location).number(r.code).text(r.description);
    if (c.rc != NTlxResult::eSuccess) return c.rc;
    alerts_.push_back(r);
    return NTlxResult::eSuccess;
  });
}

// The object name ends in row, selector and private character set: row 3, selector 7 and set 4
// give the suffix ".3.7.4". char_set_[1] must therefore be known before this runs, which
// get_number_of_job_info sees to.
ECode CDSQStatusTables::read_localized_text(LONG row, LONG selector, char (&text)[256]) {
  char name[256];
  std::snprintf(name, sizeof name, "%s.%ld.%ld.%ld", oid::kPrivateLocalizedText, static_cast<long>(row),
                static_cast<long>(selector), static_cast<long>(char_set_[1]));
  return read_text_object(connection(), name, ITlxGetData::eColumn, text);
}

ECode CDSQStatusTables::read_jobs(LONG kind) {
  // Positions matter twice: the cells below are read in this order, and positions 4 to 6, the text
  // selectors, are looked up again by 4 + i to find each text's row.
  static constexpr const char* kColumns[] = {"6.1.1.4",  "6.1.1.9", "16.1.1.5", "16.1.1.6",  "6.1.1.5",
                                             "6.1.1.6",  "10.1.1.7", "10.1.1.10", "16.1.1.4", "16.1.1.7"};
  std::vector<std::string> oids;
  for (const char* tail : kColumns) oids.push_back(column(oid::kJobColumns, tail));
  GetDataStep step(connection());
  ECode rc = step.open(oids, ITlxGetData::eColumn);
  if (rc != NTlxResult::eSuccess) return rc;
  return step.walk([&](const ITlxRow& row) {
    // Zeroed, so a text that is skipped below stays an empty string.
    DSQJobInfo r{};
    char type[256];
    LONG selectors[3] = {};
    const char* dates[3] = {};
    std::size_t date_lengths[3] = {};
    Cells c{row};
    c.text(type)
        .number(r.state)
        .unsigned_number(r.counter1)
        .unsigned_number(r.counter2)
        .number(selectors[0])
        .number(selectors[1])
        .number(selectors[2])
        .bytes(dates[0], date_lengths[0])
        .bytes(dates[1], date_lengths[1])
        .bytes(dates[2], date_lengths[2]);
    if (c.rc != NTlxResult::eSuccess) return c.rc;
    r.type = job_type_code(type);
    char* texts[3] = {r.text1, r.text2, r.text3};
    for (int i = 0; i < 3; ++i) {
      LONG instance = 0;
      // Without the cell there is no row to name the text by.
      if (!cell_instance(row, 4 + i, oids[static_cast<std::size_t>(4 + i)], instance)) continue;
      char text[256] = {};
      const ECode t = read_localized_text(instance, selectors[i], text);
      // One text that cannot be read fails the whole job query, and count_rows then drops the jobs
      // gathered so far.
      if (t != NTlxResult::eSuccess) return t;
      // texts[i] is a plain pointer and carries no size, so the capacity of 256 is given by hand.
      copy_text(texts[i], 256, text);
    }
    r.time1 = date_and_time(dates[0], date_lengths[0]);
    r.time2 = date_and_time(dates[1], date_lengths[1]);
    r.time3 = date_and_time(dates[2], date_lengths[2]);
    const bool completed = r.state == kJobCompleted;
    // The kind is applied after the texts are read, so a job that is filtered out still costs its
    // text reads.
    if (kind == 0 || (kind == 1 && !completed) || (kind == 2 && completed)) jobs_.push_back(r);
    return NTlxResult::eSuccess;
  });
}

// Works in two stages: the current localization row gives a localization number, and its instance
// plus that number name the character set object. Instance 1 with localization 2 reads the charset
// column at ".1.2".
ECode CDSQStatusTables::get_char_set(LONG which, LONG* code) {
  if (!code) return NTlxResult::eInvalidArgument;
  if (which != 0 && which != 1) return NTlxResult::eInvalidArgument;
  const char* current = which == 0 ? oid::kPrtGeneralCurrentLocalization : oid::kPrivateCurrentLocalization;
  const char* charset = which == 0 ? oid::kPrtLocalizationCharacterSet : oid::kPrivateLocalizationCharacterSet;
  GetDataStep step(connection());
  ECode rc = step.open({current}, ITlxGetData::eColumn);
  if (rc != NTlxResult::eSuccess) return rc;
  LONG result = 0;
  rc = step.walk([&](const ITlxRow& row) {
    LONG localization = 0, instance = 0;
    ECode c = cell_long(row, 0, localization);
    if (c != NTlxResult::eSuccess) return c;
    // A cell without an instance cannot name a character set, so the row is passed over and is no
    // error.
    if (!cell_instance(row, 0, current, instance)) return NTlxResult::eSuccess;
    char name[256];
    std::snprintf(name, sizeof name, "%s.%ld.%ld", charset, static_cast<long>(instance),
                  static_cast<long>(localization));
    // A second step of its own, because the outer one is still walking its rows.
    GetDataStep read(connection());
    c = read.open({name}, ITlxGetData::eColumn);
    if (c == NTlxResult::eSuccess) c = read.read_integer(&result);
    return c;
  });
  if (rc != NTlxResult::eSuccess) return rc;
  // Stored only after both stages succeeded; a failure leaves the kept code and *code unchanged.
  char_set_[which] = result;
  *code = result;
  return NTlxResult::eSuccess;
}

ECode CDSQStatusTables::get_number_of_storage_info(LONG* count) {
  return count_rows(storage_, count, [this] { return read_storage(); });
}
ECode CDSQStatusTables::get_number_of_device_info(LONG* count) {
  return count_rows(devices_, count, [this] { return read_devices(); });
}
ECode CDSQStatusTables::get_number_of_input_tray_info(LONG* count) {
  return count_rows(input_trays_, count, [this] { return read_input_trays(); });
}
ECode CDSQStatusTables::get_number_of_output_tray_info(LONG* count) {
  return count_rows(output_trays_, count, [this] { return read_output_trays(); });
}
ECode CDSQStatusTables::get_number_of_toner_info(LONG* count) {
  return count_rows(toner_, count, [this] { return read_toner(); });
}
ECode CDSQStatusTables::get_number_of_alert_info(LONG* count) {
  return count_rows(alerts_, count, [this] { return read_alerts(); });
}

ECode CDSQStatusTables::get_number_of_job_info(LONG kind, LONG* count) {
  if (!count) return NTlxResult::eInvalidArgument;
  if (kind < 0 || kind > 2) return NTlxResult::eInvalidArgument;
  // 0 counts as not yet read. The set is fetched before the walk since it is part of each job
  // text's name; once it is nonzero, later job queries reuse it.
  if (char_set_[1] == 0) {
    LONG code = 0;
    const ECode rc = get_char_set(1, &code);
    if (rc != NTlxResult::eSuccess) return rc;
  }
  return count_rows(jobs_, count, [this, kind] { return read_jobs(kind); });
}

// The row getters send nothing to the device; before a table's first count query its vector is
// empty and even index 0 answers eOutOfRange.
ECode CDSQStatusTables::get_storage_info(LONG index, DSQStorageInfo* row) const {
  return copy_row(storage_, index, row);
}
ECode CDSQStatusTables::get_device_info(LONG index, DSQDeviceInfo* row) const { return copy_row(devices_, index, row); }
ECode CDSQStatusTables::get_input_tray_info(LONG index, DSQInputTrayInfo* row) const {
  return copy_row(input_trays_, index, row);
}
ECode CDSQStatusTables::get_output_tray_info(LONG index, DSQOutputTrayInfo* row) const {
  return copy_row(output_trays_, index, row);
}
ECode CDSQStatusTables::get_toner_info(LONG index, DSQTonerInfo* row) const { return copy_row(toner_, index, row); }
ECode CDSQStatusTables::get_alert_info(LONG index, DSQAlertInfo* row) const { return copy_row(alerts_, index, row); }
ECode CDSQStatusTables::get_job_info(LONG index, DSQJobInfo* row) const { return copy_row(jobs_, index, row); }

ECode CDSQStatusTables::get_printer_info(DSQPrinterInfo* info) {
  if (!info) return NTlxResult::eInvalidArgument;
  // Cleared before the read, so after a failure the members do not show the state of an earlier
  // call; *info is written on success only.
  printer_status_ = 0;
  error_state_ = 0;
  LONG status = 0, error_state = 0;
  const ECode rc = read_printer_status(status, error_state);
  if (rc != NTlxResult::eSuccess) return rc;
  printer_status_ = status;
  error_state_ = error_state;
  info->status = status;
  info->error_state = error_state;
  return NTlxResult::eSuccess;
}

}  // namespace dsq
