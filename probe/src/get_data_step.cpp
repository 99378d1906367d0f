/*
 * Carries one SNMP-style read from connection to decoded value. A GetDataStep must be opened
 * before it is read: open creates the transport object held in get_data_, binds the device and
 * adds the object ids, and the destructor releases it. Single reads pass the transport's answer
 * straight through, while a walk fills a temporary row set and hands its rows to a callback.
 * Callbacks decode cells with the free cell functions, which treat an absent or null cell as an
 * empty value rather than an error.
 */
#include "get_data_step.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "fixed_text.h"

namespace dsq {
namespace {

constexpr char kSource[] = "DSQ";
constexpr std::int32_t kLevel = 1;

}  // namespace

// A null row set reported with a success code becomes eOutOfMemory, because callers return rc when
// they get null and would otherwise report success without data.
GetDataStep::RowSetPtr GetDataStep::make_row_set(NTlxResult::ECode& rc) const {
  RowSetPtr rows(qeltlx3_ordinal_8(&rc));
  if (rc != NTlxResult::eSuccess || !rows) {
    if (rc == NTlxResult::eSuccess) rc = NTlxResult::eOutOfMemory;
    failed("tlx_create_row_set()", rc);
    return nullptr;
  }
  return rows;
}

void log_failure(const char* step, NTlxResult::ECode code) { tlx_log_write(kSource, kLevel, step, code); }

GetDataStep::~GetDataStep() {
  if (get_data_) get_data_->release();
}

// Pairs each id with the same flag and leaves the work to the other overload.
NTlxResult::ECode GetDataStep::open(const std::vector<std::string>& oids, std::int32_t flag) {
  std::vector<std::pair<std::string, std::int32_t>> objects;
  objects.reserve(oids.size());
  for (const std::string& oid : oids) objects.emplace_back(oid, flag);
  return open(objects);
}

// When a step after creation fails, the object stays in get_data_ and the destructor releases it.
// The device's address and community are held as pointers, so their texts must still exist when
// this runs.
NTlxResult::ECode GetDataStep::open(const std::vector<std::pair<std::string, std::int32_t>>& objects) {
  NTlxResult::ECode rc = NTlxResult::eFailure;
  get_data_ = tlx_create_get_data(&rc);
  if (rc != NTlxResult::eSuccess || !get_data_) {
    if (rc == NTlxResult::eSuccess) rc = NTlxResult::eOutOfMemory;
    failed("tlx_create_get_data()", rc);
    return rc;
  }
  if (device_.community) {
    rc = get_data_->set_community(device_.community);
    if (rc != NTlxResult::eSuccess) {
      failed("pGetData->set_community()", rc);
      return rc;
    }
  }
  rc = get_data_->init(device_.address, static_cast<ITlxNetworkAddress::EProtocol>(device_.protocol), device_.port,
                       device_.parameter1, device_.parameter2, device_.parameter3);
  if (rc != NTlxResult::eSuccess) {
    failed("pGetData->init()", rc);
    return rc;
  }
  for (const auto& [oid, flag] : objects) {
    rc = get_data_->add_oid_string(oid.c_str(), flag);
    if (rc != NTlxResult::eSuccess) {
      failed("pGetData->add_oid_string()", rc);
      return rc;
    }
  }
  // Set only once all objects are added; walk without a column name starts from it.
  if (!objects.empty()) first_column_ = objects.front().first;
  return NTlxResult::eSuccess;
}

NTlxResult::ECode GetDataStep::read_text(char (&text)[256]) {
  if (!get_data_) return NTlxResult::eNotInitialized;
  const NTlxResult::ECode rc = get_data_->get_data_string(text);
  if (rc != NTlxResult::eSuccess) failed("pGetData->get_data()", rc);
  return rc;
}

// Before open the answer is eNotInitialized, which is returned without a log entry, as in the
// other reads.
NTlxResult::ECode GetDataStep::read_integer(LONG* value) {
  if (!get_data_) return NTlxResult::eNotInitialized;
  const NTlxResult::ECode rc = get_data_->get_data_integer(value);
  if (rc != NTlxResult::eSuccess) failed("pGetData->get_data()", rc);
  return rc;
}

// Passes no row set, so the caller learns only the result code.
NTlxResult::ECode GetDataStep::read_values(std::int32_t count) {
  if (!get_data_) return NTlxResult::eNotInitialized;
  const NTlxResult::ECode rc = get_data_->get_data_values(count, nullptr);
  if (rc != NTlxResult::eSuccess) failed("pGetData->get_data()", rc);
  return rc;
}

NTlxResult::ECode GetDataStep::read_values(std::int32_t count, const std::function<void(const ITlxRow&)>& on_row) {
  if (!get_data_) return NTlxResult::eNotInitialized;
  NTlxResult::ECode rc = NTlxResult::eFailure;
  const RowSetPtr rows = make_row_set(rc);
  if (!rows) return rc;
  // The objects are read as one row, so only the first position is looked at below; a success
  // without a row is answered as eBadReply.
  rc = get_data_->get_data_values(count, rows.get());
  if (rc != NTlxResult::eSuccess) {
    failed("pGetData->get_data()", rc);
    return rc;
  }
  const ITlxRow* row = rows->get_row(rows->get_first_position());
  if (!row) return NTlxResult::eBadReply;
  on_row(*row);
  return NTlxResult::eSuccess;
}

NTlxResult::ECode GetDataStep::walk(const std::function<NTlxResult::ECode(const ITlxRow&)>& on_row) {
  return walk(first_column_, on_row);
}

// An empty table is a success with no callback. The row set is released on return, so a handler
// should copy what it wants to keep.
NTlxResult::ECode GetDataStep::walk(const std::string& first_column,
                                    const std::function<NTlxResult::ECode(const ITlxRow&)>& on_row) {
  // Cleared before the first early return, so that row_failed() never reports a handler failure
  // from an earlier walk.
  row_failed_ = false;
  if (!get_data_) return NTlxResult::eNotInitialized;
  NTlxResult::ECode rc = NTlxResult::eFailure;
  const RowSetPtr rows = make_row_set(rc);
  if (!rows) return rc;
  rc = get_data_->get_data(rows.get(), first_column.c_str());
  if (rc != NTlxResult::eSuccess) {
    failed("pGetData->get_data()", rc);
    return rc;
  }
  for (TlxPosition p = rows->get_first_position(); const ITlxRow* row = rows->get_row(p); rows->advance(&p)) {
    rc = on_row(*row);
    if (rc != NTlxResult::eSuccess) {
      row_failed_ = true;
      // Calls log_failure directly instead of failed(), so a handler's error is logged even when
      // log_failures_ is false.
      log_failure("pGetData->get_data()", rc);
      return rc;
    }
  }
  return NTlxResult::eSuccess;
}

// The text lands in the caller's array, so it outlives the local step, which releases its
// transport object on return.
NTlxResult::ECode read_text_object(const DeviceConnection& device, const std::string& oid, std::int32_t flag,
                                   char (&text)[256]) {
  GetDataStep step(device);
  const NTlxResult::ECode rc = step.open({oid}, flag);
  return rc == NTlxResult::eSuccess ? step.read_text(text) : rc;
}

NTlxResult::ECode cell_long(const ITlxRow& row, int column, LONG& out) {
  const ITlxCell* cell = row.get_cell(column);
  // Zeroed before any return, so a failed conversion also leaves 0 and only the result code tells
  // it from a real 0.
  out = 0;
  if (!cell || cell->get_type() == ITlxCell::eNull) return NTlxResult::eSuccess;
  std::int32_t v = 0;
  const NTlxResult::ECode rc = cell->get_integer(&v);
  if (rc == NTlxResult::eSuccess) out = v;
  return rc;
}

NTlxResult::ECode cell_ulong(const ITlxRow& row, int column, ULONG& out) {
  const ITlxCell* cell = row.get_cell(column);
  out = 0;
  if (!cell || cell->get_type() == ITlxCell::eNull) return NTlxResult::eSuccess;
  std::uint32_t v = 0;
  const NTlxResult::ECode rc = cell->get_unsigned(&v);
  if (rc == NTlxResult::eSuccess) out = v;
  return rc;
}

// The outputs are replaced only after get_text succeeds; a missing, null or failing cell leaves ""
// with length 0.
NTlxResult::ECode cell_bytes(const ITlxRow& row, int column, const char*& bytes, std::size_t& length) {
  const ITlxCell* cell = row.get_cell(column);
  bytes = "";
  length = 0;
  if (!cell || cell->get_type() == ITlxCell::eNull) return NTlxResult::eSuccess;
  const char* p = nullptr;
  std::size_t n = 0;
  const NTlxResult::ECode rc = cell->get_text(&p, &n);
  if (rc != NTlxResult::eSuccess) return rc;
  bytes = p;
  length = n;
  return NTlxResult::eSuccess;
}

NTlxResult::ECode cell_text(const ITlxRow& row, int column, char* field, std::size_t width) {
  const char* p = nullptr;
  std::size_t n = 0;
  const NTlxResult::ECode rc = cell_bytes(row, column, p, n);
  // On failure the null source makes copy_text empty the field, so no old text remains in it.
  copy_text(field, width, rc == NTlxResult::eSuccess ? p : nullptr, n);
  return rc;
}

// For column 1.3.6.1.2.1.43.8.2.1.2, a cell id ending in .2.1.2.1.3 gives instance 1: parsing
// stops at the next dot. An id ending in .2.1.20.1 is refused, since '0' and not a dot follows the
// column. `instance` is written only on success.
bool cell_instance(const ITlxRow& row, int column, const std::string& column_oid, LONG& instance) {
  const ITlxCell* cell = row.get_cell(column);
  if (!cell || cell->get_type() == ITlxCell::eNull) return false;
  const char* oid = cell->get_oid_string();
  if (!oid || std::strncmp(oid, column_oid.c_str(), column_oid.size()) != 0 || oid[column_oid.size()] != '.')
    return false;
  const char* digits = oid + column_oid.size() + 1;
  // strtoul would also accept leading blanks or a sign, so the first character must be a digit.
  if (*digits < '0' || *digits > '9') return false;
  // strtoul reports overflow through errno and does not clear it on success, so an old error would
  // be mistaken for a new one.
  errno = 0;
  char* end = nullptr;
  const unsigned long v = std::strtoul(digits, &end, 10);
  if (errno != 0 || v > 0x7FFFFFFFul || (*end != '\0' && *end != '.')) return false;
  instance = static_cast<LONG>(v);
  return true;
}

}  // namespace dsq
