// CDSQDevCommOption: binding a device and reading its installed options.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "address.h"
#include "fixed_text.h"
#include "get_data_step.h"
#include "guarded.h"
#include "media_size.h"
#include "probe_oids.h"
#include "qelprobe3/dsq_option.h"

using NTlxResult::ECode;

namespace {

// This and the next constant are both 2 but belong to different columns: this one is compared with
// the device index, the next with the device status.
constexpr LONG kHrDeviceRomVersion = 2;  // the device whose description is the ROM version
constexpr LONG kHrDeviceRunning = 2;
constexpr LONG kInputTypeManualFeed = 5;
constexpr LONG kUnitMicrometres = 4;
constexpr LONG kUnitSheets = 8;
constexpr LONG kOffsetStackingOn = 3;
constexpr LONG kMediaPathDuplexLongEdge = 3;
constexpr LONG kMediaPathDuplexShortEdge = 4;

// The number is appended as it is, so the prefix has to end with whatever separator the OID needs
// before its last part.
std::string column(const char* prefix, int number) { return std::string(prefix) + std::to_string(number); }

// Reads a %d as sscanf does (blanks, a sign, digits); false on overflow.
bool read_number(const char*& p, LONG& out) {
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  if (*p < '0' || *p > '9') return false;
  long long v = 0;
  while (*p >= '0' && *p <= '9') {
    v = v * 10 + (*p++ - '0');
    // Checking after each digit keeps v far below the limit of long long however many digits
    // follow. 0x80000000 itself must pass here because "-2147483648" is in range; without the
    // minus, the check below refuses it.
    if (v > 0x80000000LL) return false;
  }
  if (negative) v = -v;
  if (v > 0x7FFFFFFFLL) return false;
  out = static_cast<LONG>(v);
  return true;
}

}  // namespace

namespace dsq {

// Reads of one refresh that go to the device together and are handed to the
// steps in their turn, so that a step still stores only what it reads. A
// joint read that fails is dropped without a log line and each step reads on
// its own, as it would alone; only a device that does not answer at all ends
// the step that needed the joint read.
struct OptionReads {
  // Set before the joint request goes out, so a failed request is not tried again within the same
  // refresh.
  bool values_tried = false;
  // The single objects, as a read of each alone gives them.
  std::optional<std::string> sys_name;
  // Stays empty after a failed open, a failed read or an unreadable cell, and the step then asks
  // for the object itself.
  std::optional<LONG> memory_kbytes;
  std::optional<std::string> netware_name;
  // The output tray, storage and media path columns, walked as one series.
  std::unique_ptr<GetDataStep> tables;
};

}  // namespace dsq

namespace {

// The columns of the joint table walk, each table's own in its order.
constexpr const char* kOutputTrayColumns[] = {dsq::oid::kPrtOutputType, dsq::oid::kPrtOutputName,
                                              dsq::oid::kPrtOutputOffsetStacking};
constexpr const char* kStorageColumns[] = {dsq::oid::kHrStorageIndex, dsq::oid::kHrStorageType};
constexpr const char* kMediaPathColumns[] = {dsq::oid::kPrtMediaPathType};
// The bases give each table's first column within a joint row. With three output tray columns and
// two storage columns they are 0, 3 and 5. They hold only as long as refresh_output_trays()
// appends the OID arrays in this same order.
constexpr int kJointOutputTrayBase = 0;
constexpr int kJointStorageBase = kJointOutputTrayBase + static_cast<int>(std::size(kOutputTrayColumns));
constexpr int kJointMediaPathBase = kJointStorageBase + static_cast<int>(std::size(kStorageColumns));

// A text cell as a read of its object alone answers it: cut to 255 bytes.
std::optional<std::string> text_of(const ITlxCell* cell) {
  const char* p = nullptr;
  std::size_t n = 0;
  if (!cell || cell->get_text(&p, &n) != NTlxResult::eSuccess) return std::nullopt;
  return std::string(p, std::min<std::size_t>(n, 255));
}

// A missing or unreadable cell gives nullopt rather than 0, so that a device that really reports 0
// is not asked a second time.
std::optional<LONG> integer_of(const ITlxCell* cell) {
  std::int32_t v = 0;
  if (!cell || cell->get_integer(&v) != NTlxResult::eSuccess) return std::nullopt;
  return static_cast<LONG>(v);
}

// A failure the step would have met reading alone: the device did not answer.
bool device_silent(NTlxResult::ECode rc) { return rc == NTlxResult::eTimeout; }

}  // namespace

CDSQDevCommOption::CDSQDevCommOption() = default;
CDSQDevCommOption::CDSQDevCommOption(const CDSQDevCommOption&) = default;
CDSQDevCommOption& CDSQDevCommOption::operator=(const CDSQDevCommOption&) = default;
CDSQDevCommOption::~CDSQDevCommOption() = default;

// The object must have been made with plain new and must not be touched after this call.
void CDSQDevCommOption::destroy() { delete this; }

// A text that doesn't fit is refused, and the community set earlier stays in force. Without
// community_set_, fill_connection() would hand on null instead of the text.
ECode CDSQDevCommOption::SetCommunityStr(const char* community) {
  if (!dsq::fits(community, sizeof community_)) return NTlxResult::eInvalidArgument;
  dsq::copy_text(community_, community);
  community_set_ = 1;
  return NTlxResult::eSuccess;
}

ECode CDSQDevCommOption::Init(LONG protocol, const char* address, ULONG parameter1, ULONG parameter2,
                              ULONG parameter3) {
  if (!dsq::fits(address, sizeof address_)) return NTlxResult::eInvalidArgument;
  dsq::copy_text(address_, address);
  protocol_ = protocol;
  // Tested before the cast to the enum, so agent_port() only meets a protocol it knows. The
  // address and protocol are already stored when this refuses, while the port and parameters keep
  // their former values.
  if (protocol != ITlxNetworkAddress::eIP && protocol != ITlxNetworkAddress::eIPX) return NTlxResult::eInvalidArgument;
  port_ = dsq::agent_port(static_cast<ITlxNetworkAddress::EProtocol>(protocol));
  parameter1_ = parameter1;
  parameter2_ = parameter2;
  parameter3_ = parameter3;
  return NTlxResult::eSuccess;
}

// Clears results only; the address, community and connection parameters stay, since the steps that
// follow need them. The row handlers only ever raise the option flags, so without this reset an
// option taken out of the device would still be reported after the next refresh.
void CDSQDevCommOption::initialize_data() {
  rom_version_[0] = sys_name_[0] = netware_name_[0] = '\0';
  duplex_module_ = in_tray_msi_ = offset_stacking_ = device105_running_ = device108_running_ = 0;
  hard_disk_ = ram_disk_ = 0;
  memory_kbytes_ = 0;
  version_[0] = version_[1] = version_[2] = 0;
  hr_device_count_ = input_tray_count_ = output_tray_count_ = 0;
  std::memset(hr_devices_, 0, sizeof hr_devices_);
  std::memset(input_trays_, 0, sizeof input_trays_);
  std::memset(output_trays_, 0, sizeof output_trays_);
}

// Runs the steps in order and stops at the first failure, keeping what the earlier steps stored.
// The order matters for the shared reads: the first step also fetches the memory size and NetWare
// name for steps five and eight, and the output tray step opens the table walk that the storage
// and media path steps go on using.
ECode CDSQDevCommOption::refresh_options() {
  initialize_data();
  using Step = ECode (CDSQDevCommOption::*)();
  static constexpr Step kSteps[] = {
      &CDSQDevCommOption::refresh_system_attributes, &CDSQDevCommOption::refresh_hr_devices,
      &CDSQDevCommOption::refresh_input_trays,       &CDSQDevCommOption::refresh_output_trays,
      &CDSQDevCommOption::refresh_memory_size,       &CDSQDevCommOption::refresh_storage,
      &CDSQDevCommOption::refresh_media_paths,       &CDSQDevCommOption::refresh_netware_name,
  };
  static_assert(std::size(kSteps) == 8);
  dsq::OptionReads reads;
  // The object lives in this stack frame, so the pointer has to be cleared again before returning.
  // A step that finds reads_ null does all its reading itself.
  reads_ = &reads;
  ECode rc = NTlxResult::eSuccess;
  for (Step step : kSteps) {
    rc = dsq::guarded([this, step] { return (this->*step)(); });
    if (rc != NTlxResult::eSuccess) break;
  }
  reads_ = nullptr;
  return rc;
}

void CDSQDevCommOption::fill_connection(dsq::DeviceConnection& c) const {
  c.protocol = protocol_;
  c.address = address_;
  c.port = port_;
  c.parameter1 = parameter1_;
  c.parameter2 = parameter2_;
  c.parameter3 = parameter3_;
  // Null stands for a community that was never set, so the connection can tell it from a stored
  // text.
  c.community = community_set_ ? community_ : nullptr;
}

// The first call in a refresh sends the joint request and keeps its answers for the later steps.
// When that request fails for a reason other than a timeout, or its name cell can't be read,
// sysName is read again alone, and the result of that second read decides the step.
ECode CDSQDevCommOption::refresh_system_attributes() {
  dsq::DeviceConnection device;
  fill_connection(device);
  if (reads_ && !reads_->values_tried) {
    // sysName, the memory size and the NetWare name in one request.
    reads_->values_tried = true;
    dsq::GetDataStep joint(device, false);
    ECode rc = joint.open({{dsq::oid::kSysName, ITlxGetData::eSingle},
                           {dsq::oid::kHrMemorySize, ITlxGetData::eSingle},
                           {dsq::oid::kNetWareSapUnitName, ITlxGetData::eColumn}});
    if (rc == NTlxResult::eSuccess) {
      // The cell numbers follow the order of the three OIDs given to open() above, so both have to
      // change together.
      rc = joint.read_values(3, [this](const ITlxRow& row) {
        reads_->sys_name = text_of(row.get_cell(0));
        reads_->memory_kbytes = integer_of(row.get_cell(1));
        reads_->netware_name = text_of(row.get_cell(2));
      });
      // A device that timed out would most likely cost a second timeout if asked again, so the
      // step ends here. Other failures fall through to the single read below.
      if (device_silent(rc)) {
        dsq::log_failure("pGetData->get_data()", rc);
        return rc;
      }
    }
  }
  if (reads_ && reads_->sys_name) {
    dsq::copy_text(sys_name_, reads_->sys_name->c_str());
    return NTlxResult::eSuccess;
  }
  char text[256] = {};
  const ECode rc = dsq::read_text_object(device, dsq::oid::kSysName, ITlxGetData::eSingle, text);
  if (rc == NTlxResult::eSuccess) dsq::copy_text(sys_name_, text);
  return rc;
}

// Each row is read into a local record first, and the chain of checks on c stops at the first bad
// cell, so nothing of a row is stored unless all three of its cells could be read.
ECode CDSQDevCommOption::refresh_hr_devices() {
  dsq::DeviceConnection device;
  fill_connection(device);
  dsq::GetDataStep step(device);
  ECode rc = step.open({dsq::oid::kHrDeviceIndex, dsq::oid::kHrDeviceDescr, dsq::oid::kHrDeviceStatus},
                       ITlxGetData::eColumn);
  if (rc != NTlxResult::eSuccess) return rc;
  return step.walk([this](const ITlxRow& row) {
    HrDeviceRow r{};
    ECode c = dsq::cell_long(row, 0, r.index);
    if (c == NTlxResult::eSuccess) c = dsq::cell_text(row, 1, r.description, sizeof r.description);
    if (c == NTlxResult::eSuccess) c = dsq::cell_long(row, 2, r.status);
    if (c != NTlxResult::eSuccess) return c;
    // The text kept here is what parse_version_value() takes apart, so that method needs this step
    // to have run first.
    if (r.index == kHrDeviceRomVersion) dsq::copy_text(rom_version_, r.description);
    if (r.status == kHrDeviceRunning && r.index == 105) device105_running_ = 1;
    if (r.status == kHrDeviceRunning && r.index == 108) device108_running_ = 1;
    // Rows beyond kMaxHrDevices are dropped without an error. The ROM version and the two running
    // flags are taken before this test, so they are found even in a row that no longer fits.
    if (hr_device_count_ < kMaxHrDevices) hr_devices_[hr_device_count_++] = r;
    return NTlxResult::eSuccess;
  });
}

ECode CDSQDevCommOption::refresh_input_trays() {
  // The row handler addresses cells by their position in this list, not by these numbers: position
  // 1 is column 3, the unit, and position 10 is column 21, the media type. Inserting a number in
  // the middle shifts the positions after it.
  static constexpr int kColumns[] = {2, 3, 6, 7, 8, 9, 10, 13, 15, 18, 21};
  std::vector<std::string> oids;
  for (int c : kColumns) oids.push_back(column(dsq::oid::kPrtInputColumns, c));
  dsq::DeviceConnection device;
  fill_connection(device);
  dsq::GetDataStep step(device);
  ECode rc = step.open(oids, ITlxGetData::eColumn);
  if (rc != NTlxResult::eSuccess) return rc;
  LONG walk_counter = 0;
  return step.walk([this, &walk_counter](const ITlxRow& row) {
    InputTrayRecord t{};
    LONG unit = 0, capacity_unit = 0, maximum = 0, level = 0;
    const struct {
      int column;
      LONG* out;
    } numbers[] = {{0, &t.type},  {1, &unit},    {2, &t.feed_dimension}, {3, &t.cross_dimension},
                   {4, &capacity_unit}, {5, &maximum}, {6, &level}};
    // An unreadable number or text returns its code before the tray is counted, so a stored record
    // has all eleven cells behind it.
    for (const auto& n : numbers) {
      const ECode c = dsq::cell_long(row, n.column, *n.out);
      if (c != NTlxResult::eSuccess) return c;
    }
    const struct {
      int column;
      char* field;
      std::size_t width;
    } texts[] = {{7, t.name, sizeof t.name},
                 {8, t.model, sizeof t.model},
                 {9, t.description, sizeof t.description},
                 {10, t.media_type, sizeof t.media_type}};
    for (const auto& x : texts) {
      const ECode c = dsq::cell_text(row, x.column, x.field, x.width);
      if (c != NTlxResult::eSuccess) return c;
    }
    // Trays are numbered from 1 in the order of the walk, not by an index the device gives.
    t.index = ++walk_counter;
    // These defaults must be in place before the call, because MediaDimensionToMediumSize() leaves
    // both outputs alone for a unit other than micrometres, a negative dimension or a size it
    // doesn't find.
    t.media_size = dsq::kUnknownMediaSize;
    t.media_direction = 1;
    MediaDimensionToMediumSize(unit, t.feed_dimension, t.cross_dimension, &t.media_size, &t.media_direction);
    // In the same way, -1 remains in both fields when the capacity is not counted in sheets.
    t.max_capacity = -1;
    t.level_percent = -1;
    ConvertMediumLevel(capacity_unit, maximum, level, &t.max_capacity, &t.level_percent);
    // Tested ahead of the limit, so a manual feed tray is noticed even when the array is already
    // full.
    if (t.type == kInputTypeManualFeed) in_tray_msi_ = 1;
    if (input_tray_count_ < kMaxTrays) input_trays_[input_tray_count_++] = t;
    return NTlxResult::eSuccess;
  });
}

ECode CDSQDevCommOption::refresh_output_trays() {
  LONG walk_counter = 0;
  // Used for the joint walk and for the step's own walk; base is the position of the table's first
  // column in the row it gets.
  auto on_row = [this, &walk_counter](const ITlxRow& row, int base) {
    OutputTrayRow r{};
    char name[64];  // read, not kept
    ECode c = dsq::cell_long(row, base, r.type);
    // The name is discarded, but an unreadable one still fails the row.
    if (c == NTlxResult::eSuccess) c = dsq::cell_text(row, base + 1, name, sizeof name);
    if (c == NTlxResult::eSuccess) c = dsq::cell_long(row, base + 2, r.offset_stacking);
    if (c != NTlxResult::eSuccess) return c;
    r.number = ++walk_counter;
    if (r.offset_stacking == kOffsetStackingOn) offset_stacking_ = 1;
    if (output_tray_count_ < kMaxTrays) output_trays_[output_tray_count_++] = r;
    return NTlxResult::eSuccess;
  };
  dsq::DeviceConnection device;
  fill_connection(device);
  if (reads_ && !reads_->tables) {
    // The output tray, storage and media path tables walked side by side.
    auto joint = std::make_unique<dsq::GetDataStep>(device, false);
    std::vector<std::string> oids(std::begin(kOutputTrayColumns), std::end(kOutputTrayColumns));
    oids.insert(oids.end(), std::begin(kStorageColumns), std::end(kStorageColumns));
    oids.insert(oids.end(), std::begin(kMediaPathColumns), std::end(kMediaPathColumns));
    ECode rc = joint->open(oids, ITlxGetData::eColumn);
    if (rc == NTlxResult::eSuccess) {
      rc = joint->walk(dsq::oid::kPrtOutputType,
                       [&on_row](const ITlxRow& row) { return on_row(row, kJointOutputTrayBase); });
      // Only a walk that succeeded is handed on. Otherwise tables stays null, and the storage and
      // media path steps each open a read of their own.
      if (rc == NTlxResult::eSuccess) reads_->tables = std::move(joint);
      // After the move above joint is null, so success has to be tested before row_failed() is
      // called through it. A failure raised by on_row() is the step's own result and is returned
      // instead of starting a second walk.
      if (rc == NTlxResult::eSuccess || joint->row_failed()) return rc;
      if (device_silent(rc)) {
        dsq::log_failure("pGetData->get_data()", rc);
        return rc;
      }
    }
  }
  dsq::GetDataStep step(device);
  ECode rc = step.open({std::begin(kOutputTrayColumns), std::end(kOutputTrayColumns)}, ITlxGetData::eColumn);
  if (rc != NTlxResult::eSuccess) return rc;
  return step.walk([&on_row](const ITlxRow& row) { return on_row(row, 0); });
}

// The optional is tested, not the number, so a joint answer of 0 is accepted as it is. In a read
// of its own the member is written only on success; after a failure it keeps the 0 from
// initialize_data().
ECode CDSQDevCommOption::refresh_memory_size() {
  if (reads_ && reads_->memory_kbytes) {
    memory_kbytes_ = *reads_->memory_kbytes;
    return NTlxResult::eSuccess;
  }
  dsq::DeviceConnection device;
  fill_connection(device);
  dsq::GetDataStep step(device);
  ECode rc = step.open({dsq::oid::kHrMemorySize}, ITlxGetData::eSingle);
  LONG kb = 0;
  if (rc == NTlxResult::eSuccess) rc = step.read_integer(&kb);
  if (rc == NTlxResult::eSuccess) memory_kbytes_ = kb;
  return rc;
}

ECode CDSQDevCommOption::refresh_storage() {
  auto on_row = [this](const ITlxRow& row, int base) {
    LONG index = 0;
    char type[256];
    ECode c = dsq::cell_long(row, base, index);
    if (c == NTlxResult::eSuccess) c = dsq::cell_text(row, base + 1, type, sizeof type);
    if (c != NTlxResult::eSuccess) return c;
    // The type comes as the text of an OID and has to match in full. Several disks of one kind
    // just set the flag again, so the flags tell presence and not a number.
    if (std::strcmp(type, dsq::oid::kHrStorageFixedDisk) == 0) hard_disk_ = 1;
    if (std::strcmp(type, dsq::oid::kHrStorageRamDisk) == 0) ram_disk_ = 1;
    return NTlxResult::eSuccess;
  };
  if (reads_ && reads_->tables) {
    const ECode rc = reads_->tables->walk(dsq::oid::kHrStorageIndex,
                                          [&on_row](const ITlxRow& row) { return on_row(row, kJointStorageBase); });
    // Any other failure of the joint walk leads to a walk of this table alone. Rows met twice do
    // no harm, since the handler only sets flags to 1.
    if (rc == NTlxResult::eSuccess || reads_->tables->row_failed()) return rc;
  }
  dsq::DeviceConnection device;
  fill_connection(device);
  dsq::GetDataStep step(device);
  ECode rc = step.open({std::begin(kStorageColumns), std::end(kStorageColumns)}, ITlxGetData::eColumn);
  if (rc != NTlxResult::eSuccess) return rc;
  return step.walk([&on_row](const ITlxRow& row) { return on_row(row, 0); });
}

ECode CDSQDevCommOption::refresh_media_paths() {
  auto on_row = [this](const ITlxRow& row, int base) {
    LONG type = 0;
    const ECode c = dsq::cell_long(row, base, type);
    if (c != NTlxResult::eSuccess) return c;
    // One path of either type is enough, and later paths of other types don't take the flag back.
    if (type == kMediaPathDuplexLongEdge || type == kMediaPathDuplexShortEdge) duplex_module_ = 1;
    return NTlxResult::eSuccess;
  };
  // Goes on with the walk opened by refresh_output_trays(), whose media path column is at position
  // 5 of the joint row.
  if (reads_ && reads_->tables) {
    const ECode rc = reads_->tables->walk(dsq::oid::kPrtMediaPathType,
                                          [&on_row](const ITlxRow& row) { return on_row(row, kJointMediaPathBase); });
    if (rc == NTlxResult::eSuccess || reads_->tables->row_failed()) return rc;
  }
  dsq::DeviceConnection device;
  fill_connection(device);
  dsq::GetDataStep step(device);
  ECode rc = step.open({std::begin(kMediaPathColumns), std::end(kMediaPathColumns)}, ITlxGetData::eColumn);
  if (rc != NTlxResult::eSuccess) return rc;
  return step.walk([&on_row](const ITlxRow& row) { return on_row(row, 0); });
}

ECode CDSQDevCommOption::refresh_netware_name() {
  // Filled by the joint request of refresh_system_attributes(); without it the name is asked for
  // here, and a failed read leaves netware_name_ empty after a refresh has cleared it.
  if (reads_ && reads_->netware_name) {
    dsq::copy_text(netware_name_, reads_->netware_name->c_str());
    return NTlxResult::eSuccess;
  }
  dsq::DeviceConnection device;
  fill_connection(device);
  char text[256] = {};
  const ECode rc = dsq::read_text_object(device, dsq::oid::kNetWareSapUnitName, ITlxGetData::eColumn, text);
  if (rc == NTlxResult::eSuccess) dsq::copy_text(netware_name_, text);
  return rc;
}

// This is not one of the steps of refresh_options(). No row handler is passed to read_values(), so
// nothing is stored in this object and the caller learns only whether the two columns could be
// read.
ECode CDSQDevCommOption::refresh_paper_size_group_setting() {
  dsq::DeviceConnection device;
  fill_connection(device);
  dsq::GetDataStep step(device);
  ECode rc = step.open({dsq::oid::kPaperSizeGroup1, dsq::oid::kPaperSizeGroup2}, ITlxGetData::eColumn);
  if (rc == NTlxResult::eSuccess) rc = step.read_values(2);
  return rc;
}

// Works on the text that refresh_hr_devices() left in rom_version_. "Printer Controller v3.12.0 -
// Processor" gives 3, 12 and 0. The numbers are collected in v and copied only when all three were
// read, so a bad text never leaves version_ half changed.
ECode CDSQDevCommOption::parse_version_value() {
  // The form "Printer Controller v%d.%d.%d - Processor"; what follows the
  // third number is not checked.
  static constexpr char kPrefix[] = "Printer Controller v";
  const char* p = rom_version_;
  LONG v[3] = {};
  // The array size includes the terminating zero, hence the minus one; 20 characters are compared
  // and then skipped.
  bool ok = std::strncmp(p, kPrefix, sizeof kPrefix - 1) == 0;
  if (ok) p += sizeof kPrefix - 1;
  for (int i = 0; ok && i < 3; ++i) {
    // If the text ends here, p moves past its terminating zero, but ok is then false and p is not
    // read again.
    if (i > 0) ok = *p++ == '.';
    // Because read_number() skips blanks and takes a sign, "v1. 2.-3" is accepted too and gives 1,
    // 2 and -3.
    if (ok) ok = read_number(p, v[i]);
  }
  if (!ok) {
    dsq::log_failure("invalid PrinterROMVersion format", NTlxResult::eFailure);
    return NTlxResult::eFailure;
  }
  version_[0] = v[0];
  version_[1] = v[1];
  version_[2] = v[2];
  return NTlxResult::eSuccess;
}

// Looks only at the rows that were stored, so a device dropped for lack of room in
// refresh_hr_devices() is not found.
bool CDSQDevCommOption::has_device_index(LONG index) const {
  for (LONG i = 0; i < hr_device_count_; ++i)
    if (hr_devices_[i].index == index) return true;
  return false;
}

// Both outputs are written together or not at all, so callers preset them. For a known size the
// direction is 3 when the feed side is at least as long as the other and 2 otherwise: a feed of
// 297000 with a cross feed of 210000 gives 3, the reverse gives 2, and a square gives 3.
void CDSQDevCommOption::MediaDimensionToMediumSize(LONG unit, LONG feed, LONG cross_feed, LONG* size,
                                                   LONG* direction) {
  if (unit != kUnitMicrometres || feed < 0 || cross_feed < 0 || !size || !direction) return;
  const dsq::MediaSizeRow* row = dsq::find_media_size(feed, cross_feed);
  if (!row) return;
  *size = row->code;
  *direction = feed >= cross_feed ? 3 : 2;
}

// Only a tray counted in sheets is converted; for other units both outputs keep the caller's
// preset. The maximum is passed on unchanged, and only the level becomes a percentage.
void CDSQDevCommOption::ConvertMediumLevel(LONG unit, LONG maximum, LONG level, LONG* out_maximum,
                                           LONG* out_percent) {
  if (unit != kUnitSheets || !out_maximum || !out_percent) return;
  *out_maximum = maximum;
  *out_percent = dsq::level_percent(level, maximum);
}
