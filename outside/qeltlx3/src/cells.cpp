/*
 * Holds SNMP values for callers as cells, rows and a row set. A cell converts its value once, on
 * construction, and the getters answer from the stored number or text, or with a code for a null
 * cell or an unsuitable type. Rows and row sets hand out pointers into their own vectors, so these
 * end with the row set or when its contents are replaced.
 */
#include "cells.h"

#include <netinet/in.h>

#include <cstring>
#include <limits>
#include <new>

#include "udp_endpoint.h"

namespace tlx {

Cell::Cell(const Oid& name, const SnmpValue& value) : oid_text_(format_oid(name)) {
  using K = SnmpValue::Kind;
  switch (value.kind) {
    case K::kInteger:
      type_ = eInteger;
      has_number_ = true;
      is_signed_ = true;
      number_ = value.integer;
      break;
    case K::kUnsigned:
      type_ = eUnsigned;
      has_number_ = true;
      // The wider signed type holds the full unsigned 32-bit range beside negative INTEGERs;
      // 4294967295 stays positive.
      number_ = static_cast<std::int64_t>(value.number);
      break;
    case K::kOctets:
      type_ = eText;
      text_ = value.bytes;
      break;
    case K::kObjectId:
      type_ = eObjectId;
      text_ = format_oid(value.oid);
      break;
    case K::kIpAddress: {
      type_ = eIpAddress;
      sockaddr_in a{};
      std::memcpy(&a.sin_addr, value.bytes.data(), 4);
      text_ = address_text(a);
      break;
    }
    // No number or text is kept for these, so the value getters answer eWrongType.
    case K::kCounter64:
    case K::kOpaque:
    case K::kOther:
      type_ = eOther;
      break;
    case K::kNull:
    case K::kNoSuchObject:
    case K::kNoSuchInstance:
    case K::kEndOfMibView:
      type_ = eNull;
      break;
  }
}

NTlxResult::ECode Cell::get_integer(std::int32_t* value) const {
  if (!value) return NTlxResult::eInvalidArgument;
  if (type_ == eNull) return NTlxResult::eNoSuchObject;
  // An unsigned 3000000000 is refused here but readable through get_unsigned; for -1 it is the
  // reverse.
  if (!has_number_ || number_ > std::numeric_limits<std::int32_t>::max()) return NTlxResult::eWrongType;
  *value = static_cast<std::int32_t>(number_);
  return NTlxResult::eSuccess;
}

NTlxResult::ECode Cell::get_unsigned(std::uint32_t* value) const {
  if (!value) return NTlxResult::eInvalidArgument;
  if (type_ == eNull) return NTlxResult::eNoSuchObject;
  if (!has_number_ || number_ < 0) return NTlxResult::eWrongType;
  *value = static_cast<std::uint32_t>(number_);
  return NTlxResult::eSuccess;
}

// The text stays owned by the cell. Octets may contain zero bytes, so callers need `length` to see
// all of them.
NTlxResult::ECode Cell::get_text(const char** text, std::size_t* length) const {
  if (!text) return NTlxResult::eInvalidArgument;
  if (type_ == eNull) return NTlxResult::eNoSuchObject;
  if (type_ != eText && type_ != eObjectId && type_ != eIpAddress) return NTlxResult::eWrongType;
  *text = text_.c_str();
  if (length) *length = text_.size();
  return NTlxResult::eSuccess;
}

const ITlxCell* Row::get_cell(int column) const {
  if (column < 0 || static_cast<std::size_t>(column) >= cells_.size()) return nullptr;
  return &cells_[static_cast<std::size_t>(column)];
}

const ITlxRow* RowSet::get_row(TlxPosition position) const {
  if (position < 0 || static_cast<std::size_t>(position) >= rows_.size()) return nullptr;
  return &rows_[static_cast<std::size_t>(position)];
}

// Stops at the end position, so repeated calls do not run past it.
void RowSet::advance(TlxPosition* position) const {
  if (position && *position < static_cast<TlxPosition>(rows_.size())) ++*position;
}

RowSet* make_row_set() { return new (std::nothrow) RowSet(); }

// Null for a null pointer or a row set of another class.
RowSet* as_row_set(ITlxRowSet* rows) { return dynamic_cast<RowSet*>(rows); }

}  // namespace tlx
