// The values the transport hands out: cells (one value with its object id),
// rows of cells, and the row set of a walk.
#pragma once

#include <string>
#include <vector>

#include "qeltlx3/qeltlx3.h"
#include "snmp_message.h"

namespace tlx {

class Cell final : public ITlxCell {
 public:
  Cell() = default;  // a null cell
  Cell(const Oid& name, const SnmpValue& value);

  EType get_type() const override { return type_; }
  NTlxResult::ECode get_integer(std::int32_t* value) const override;
  NTlxResult::ECode get_unsigned(std::uint32_t* value) const override;
  NTlxResult::ECode get_text(const char** text, std::size_t* length) const override;
  const char* get_oid_string() const override { return oid_text_.c_str(); }

 private:
  EType type_ = eNull;
  bool has_number_ = false;
  bool is_signed_ = false;
  std::int64_t number_ = 0;  // INTEGER or the unsigned 32-bit types
  std::string text_;         // octets, or the dotted text of an id or address
  std::string oid_text_;
};

class Row final : public ITlxRow {
 public:
  int get_cell_count() const override { return static_cast<int>(cells_.size()); }
  const ITlxCell* get_cell(int column) const override;

  std::vector<Cell>& cells() { return cells_; }

 private:
  std::vector<Cell> cells_;
};

class RowSet final : public ITlxRowSet {
 public:
  TlxPosition get_first_position() const override { return 0; }
  const ITlxRow* get_row(TlxPosition position) const override;
  void advance(TlxPosition* position) const override;
  TlxPosition get_end_position() const override { return static_cast<TlxPosition>(rows_.size()); }
  void release() override { delete this; }

  void clear() { rows_.clear(); }
  std::vector<Row>& rows() { return rows_; }

 private:
  ~RowSet() = default;
  friend RowSet* make_row_set();
  RowSet() = default;
  std::vector<Row> rows_;
};

RowSet* make_row_set();

// The transport's own row sets are the only ones it fills.
RowSet* as_row_set(ITlxRowSet* rows);

}  // namespace tlx
