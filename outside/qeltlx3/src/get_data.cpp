// The get-data object: reads single objects and table columns of one device.
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <optional>

#include "agent_session.h"
#include "cells.h"
#include "transport_internal.h"

namespace tlx {
namespace {

constexpr std::size_t kMaxObjects = 64;
constexpr std::size_t kMaxCommunity = 255;

class GetData final : public ITlxGetData {
 public:
  void release() override { delete this; }

  // The operations: no exception leaves the library.
  NTlxResult::ECode set_community(const char* community) override {
    return guarded([&] { return do_set_community(community); });
  }
  NTlxResult::ECode add_oid_string(const char* oid, std::int32_t flag) override {
    return guarded([&] { return do_add_oid_string(oid, flag); });
  }
  NTlxResult::ECode get_data(ITlxRowSet* rows, const char* first_column) override {
    return guarded([&] { return do_get_data(rows, first_column); });
  }
  NTlxResult::ECode get_data_string(char (&text)[256]) override {
    return guarded([&] { return do_get_data_string(text); });
  }
  NTlxResult::ECode get_data_values(std::int32_t count, ITlxRowSet* rows) override {
    return guarded([&] { return do_get_data_values(count, rows); });
  }
  NTlxResult::ECode get_data_integer(std::int32_t* value) override {
    return guarded([&] { return do_get_data_integer(value); });
  }

  NTlxResult::ECode do_set_community(const char* community) {
    if (NTlxResult::ECode f = injected("ITlxGetData::set_community")) return f;
    if (!community || std::strlen(community) > kMaxCommunity) return NTlxResult::eInvalidArgument;
    community_ = community;
    if (session_) session_.emplace(target_, community_);
    walked_.reset();
    return NTlxResult::eSuccess;
  }

  NTlxResult::ECode init(const char* address, ITlxNetworkAddress::EProtocol protocol, std::uint16_t port,
                         std::uint32_t parameter1, std::uint32_t parameter2, std::uint32_t) override {
    if (NTlxResult::ECode f = injected("ITlxGetData::init")) return f;
    const NTlxResult::ECode rc = make_target(address, protocol, port, parameter1, parameter2, target_);
    if (rc != NTlxResult::eSuccess) return rc;
    session_.emplace(target_, community_);
    walked_.reset();
    return NTlxResult::eSuccess;
  }

  NTlxResult::ECode do_add_oid_string(const char* oid, std::int32_t flag) {
    if (NTlxResult::ECode f = injected("ITlxGetData::add_oid_string")) return f;
    if (!oid || (flag != eColumn && flag != eSingle)) return NTlxResult::eInvalidArgument;
    Object o;
    if (!parse_oid(oid, o.name)) return NTlxResult::eInvalidArgument;
    if (objects_.size() == kMaxObjects) return NTlxResult::eOutOfRange;
    o.single = flag == eSingle;
    objects_.push_back(std::move(o));
    walked_.reset();
    return NTlxResult::eSuccess;
  }

  NTlxResult::ECode do_get_data(ITlxRowSet* rows, const char* first_column) {
    if (NTlxResult::ECode f = injected("ITlxGetData::get_data")) return f;
    RowSet* set = as_row_set(rows);
    Oid first;
    if (!set || !first_column || !parse_oid(first_column, first)) return NTlxResult::eInvalidArgument;
    if (!session_) return NTlxResult::eNotInitialized;
    if (objects_.empty()) return NTlxResult::eInvalidArgument;
    std::optional<std::size_t> lead;
    for (std::size_t i = 0; i < objects_.size(); ++i) {
      if (objects_[i].single) return NTlxResult::eInvalidArgument;
      if (!lead && compare_oid(objects_[i].name, first) == 0) lead = i;
    }
    if (!lead) return NTlxResult::eInvalidArgument;

    // Every added column is walked side by side in one series, each until it
    // leaves its own subtree, so columns of several tables cost the requests
    // of the longest one. A later walk with another first column answers from
    // that series; a first column already answered asks the device again, so
    // a caller that walks one table twice sees the device as it is now.
    if (walked_ && answered_[*lead]) walked_.reset();
    if (!walked_) {
      std::vector<Oid> names;
      for (const Object& o : objects_) names.push_back(o.name);
      std::vector<std::vector<VarBind>> walked;
      const NTlxResult::ECode rc = session_->walk_many(names, walked);
      if (rc != NTlxResult::eSuccess) return rc;
      walked_ = std::move(walked);
      answered_.assign(objects_.size(), false);
    }
    answered_[*lead] = true;

    // The rows are the leading column's; the other columns are joined to them
    // by instance, so a column that lacks an instance gives a null cell.
    std::vector<std::map<Oid, const VarBind*>> columns(objects_.size());
    for (std::size_t i = 0; i < objects_.size(); ++i) {
      for (const VarBind& vb : (*walked_)[i]) {
        Oid instance(vb.name.begin() + static_cast<std::ptrdiff_t>(objects_[i].name.size()), vb.name.end());
        columns[i].emplace(std::move(instance), &vb);
      }
    }
    const std::vector<VarBind>& lead_rows = (*walked_)[*lead];
    std::vector<Row> out;
    out.reserve(lead_rows.size());
    const std::size_t lead_len = objects_[*lead].name.size();
    for (const VarBind& lr : lead_rows) {
      const Oid instance(lr.name.begin() + static_cast<std::ptrdiff_t>(lead_len), lr.name.end());
      Row row;
      for (std::size_t i = 0; i < objects_.size(); ++i) {
        auto it = columns[i].find(instance);
        if (it == columns[i].end())
          row.cells().emplace_back();
        else
          row.cells().emplace_back(it->second->name, it->second->value);
      }
      out.push_back(std::move(row));
    }
    set->clear();
    set->rows() = std::move(out);
    return NTlxResult::eSuccess;
  }

  NTlxResult::ECode do_get_data_string(char (&text)[256]) {
    if (NTlxResult::ECode f = injected("ITlxGetData::get_data")) return f;
    if (objects_.size() != 1) return NTlxResult::eInvalidArgument;
    VarBind vb;
    NTlxResult::ECode rc = read(objects_.front(), vb);
    if (rc != NTlxResult::eSuccess) return rc;
    const Cell cell(vb.name, vb.value);
    const char* s = nullptr;
    std::size_t len = 0;
    rc = cell.get_text(&s, &len);
    if (rc != NTlxResult::eSuccess) return rc;
    len = std::min<std::size_t>(len, sizeof text - 1);
    std::memcpy(text, s, len);
    text[len] = '\0';
    return NTlxResult::eSuccess;
  }

  NTlxResult::ECode do_get_data_values(std::int32_t count, ITlxRowSet* rows) {
    if (NTlxResult::ECode f = injected("ITlxGetData::get_data")) return f;
    RowSet* set = nullptr;
    if (rows && !(set = as_row_set(rows))) return NTlxResult::eInvalidArgument;
    if (count <= 0 || static_cast<std::size_t>(count) != objects_.size()) return NTlxResult::eInvalidArgument;
    if (!session_) return NTlxResult::eNotInitialized;
    // All objects in one request; a column object the agent has no object of
    // by that name is answered by the first object below it.
    std::vector<Oid> names;
    std::vector<bool> below_too;
    for (const Object& o : objects_) {
      names.push_back(o.name);
      if (o.single) names.back().push_back(0);
      below_too.push_back(!o.single);
    }
    std::vector<Lookup> found;
    const NTlxResult::ECode rc = session_->get_many_or_first_below(names, below_too, found);
    if (rc != NTlxResult::eSuccess) return rc;
    Row row;
    for (const Lookup& l : found) {
      if (l.rc != NTlxResult::eSuccess) return l.rc;
      row.cells().emplace_back(l.binding.name, l.binding.value);
    }
    if (set) {
      set->clear();
      set->rows().push_back(std::move(row));
    }
    return NTlxResult::eSuccess;
  }

  NTlxResult::ECode do_get_data_integer(std::int32_t* value) {
    if (NTlxResult::ECode f = injected("ITlxGetData::get_data")) return f;
    if (!value || objects_.size() != 1) return NTlxResult::eInvalidArgument;
    VarBind vb;
    const NTlxResult::ECode rc = read(objects_.front(), vb);
    if (rc != NTlxResult::eSuccess) return rc;
    return Cell(vb.name, vb.value).get_integer(value);
  }

 private:
  struct Object {
    Oid name;
    bool single = false;
  };

  NTlxResult::ECode read(const Object& o, VarBind& vb) {
    if (!session_) return NTlxResult::eNotInitialized;
    if (o.single) {
      Oid instance = o.name;
      instance.push_back(0);
      return session_->get(instance, vb);
    }
    return session_->get_exact_or_first_below(o.name, vb);
  }

  std::string community_ = "public";
  Target target_;
  std::optional<AgentSession> session_;
  std::vector<Object> objects_;
  // The columns of the last walk, one list a column in the order added;
  // dropped when the device, the community or the objects change.
  std::optional<std::vector<std::vector<VarBind>>> walked_;
  // Which first columns were answered from walked_.
  std::vector<bool> answered_;
};

}  // namespace

ITlxGetData* create_get_data() { return new (std::nothrow) GetData(); }

}  // namespace tlx
