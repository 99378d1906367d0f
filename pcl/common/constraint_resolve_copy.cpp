// A change resolved to its end on copies of the caller's settings: the value
// is written, the rules that fire write their values, and every setting those
// change is judged in turn. A rule loop in the model database (rules that keep
// writing each other's settings) ends at the round limit with an error, and
// the caller's settings are only replaced when everything succeeded.
#include <cstring>
#include <vector>

#include "constraint_internal.h"
#include "settings_access.h"
#include "settings_records.h"
#include "win_handles.h"

namespace {

// Whether setting `id` reads the same in two pairs of blocks.
bool SameValue(std::uint16_t id, void* block_a, void* record_a, void* block_b, void* record_b) {
  alignas(8) std::uint8_t a[8] = {};
  alignas(8) std::uint8_t b[8] = {};
  std::uint16_t ta = 0;
  std::uint16_t tb = 0;
  std::int32_t sa = 0;
  std::int32_t sb = 0;
  if (GetSettingValue(id, block_a, record_a, &ta, &sa, a) != kPclOk) return false;
  if (GetSettingValue(id, block_b, record_b, &tb, &sb, b) != kPclOk) return false;
  if (ta != tb) return false;
  if (ta == kValueText) return CompareTypedValues(kValueText, a, b) == 0;
  if (ta == kValueLogFont) {
    const void* fa = nullptr;
    const void* fb = nullptr;
    std::memcpy(&fa, a, sizeof fa);
    std::memcpy(&fb, b, sizeof fb);
    return fa && fb && sa == sb && std::memcmp(fa, fb, static_cast<std::size_t>(sa)) == 0;
  }
  return std::memcmp(a, b, sizeof a) == 0;
}

// Judges one setting as stored (with and without its option's rules) and
// writes the value items of the rules that fired into the work blocks.
PclStatus JudgeAndApply(HANDLE printer, const SettingsContext& work, std::uint16_t id, ChangeResult* judged,
                        IdList& written) {
  ResultPtr scratch(AllocChangeResult());
  if (!scratch) return kResolveNoMemory;
  for (int plain = 0; plain < 2; ++plain) {
    ClearChangeResult(scratch.get());
    PclStatus s = ApplySettingChange(kResolveNormal, printer, work.model, work.devmode, work.record, nullptr, id, 0,
                                     nullptr, scratch.get(), nullptr, plain);
    if (s != kResolveOk) return s;
    if (judged && plain == 0) {
      s = CopyChangeResult(judged, scratch.get());
      if (s != kResolveOk) return s;
    } else if (judged) {
      judged->conflict_kind = MergeConflictKind(judged->conflict_kind, scratch->conflict_kind);
      judged->conflict_bits |= scratch->conflict_bits;
      for (std::uint16_t i = 0; i < scratch->first_count; ++i)
        if (AddFiredRuleId(0, judged, scratch->first[i]) != kResolveOk) return kResolveNoMemory;
      for (std::uint16_t i = 0; i < scratch->second_count; ++i)
        if (AddFiredRuleId(1, judged, scratch->second[i]) != kResolveOk) return kResolveNoMemory;
    }
    for (int pass = 0; pass < 2; ++pass) {
      const std::uint16_t n = pass == 0 ? scratch->first_count : scratch->second_count;
      const std::uint16_t* keys = pass == 0 ? scratch->first : scratch->second;
      if (n == 0) continue;
      s = ApplyRuleSetsByIds(pass == 0, &work, &written.ids, &written.count, n, keys);
      if (s == kResolveFailed) return s;
    }
  }
  return kResolveOk;
}

}  // namespace

PclStatus ResolveChangeOnCopy(HANDLE printer, ModelContext* model, void* settings_block, void* record,
                              std::uint16_t id, std::uint16_t type, const void* value, ChangeResult* result,
                              std::uint16_t** changed, std::uint16_t max_rounds) {
  if (changed) *changed = nullptr;
  if (!model || !settings_block || !record || !result || !printer) return kResolveFailed;
  GlobalPtr<std::uint8_t> block(static_cast<std::uint8_t*>(GlobalAlloc(GPTR, kSettingsBlockBytes)));
  GlobalPtr<std::uint8_t> rec(static_cast<std::uint8_t*>(GlobalAlloc(GPTR, kPrinterDataRecordBytes)));
  GlobalPtr<std::uint8_t> before_block(static_cast<std::uint8_t*>(GlobalAlloc(GPTR, kSettingsBlockBytes)));
  GlobalPtr<std::uint8_t> before_rec(static_cast<std::uint8_t*>(GlobalAlloc(GPTR, kPrinterDataRecordBytes)));
  if (!block || !rec || !before_block || !before_rec) return kResolveNoMemory;
  std::memcpy(block.get(), settings_block, kSettingsBlockBytes);
  std::memcpy(rec.get(), record, kPrinterDataRecordBytes);
  const SettingsContext work{model, block.get(), rec.get()};

  std::vector<std::uint16_t> all_changed;
  if (value) {
    const ChangeItem change{id, type, const_cast<void*>(value)};
    if (SetValueFromChange(&work, &change) != kResolveOk) return kResolveFailed;
  }
  if (!SameValue(id, block.get(), rec.get(), settings_block, record)) all_changed.push_back(id);

  ResultPtr judged(AllocChangeResult());
  if (!judged) return kResolveNoMemory;
  std::vector<std::uint16_t> queue{id};
  std::uint32_t rounds = 0;
  bool first = true;
  while (!queue.empty()) {
    if (rounds++ >= max_rounds) return kResolveRuleLoop;
    const std::uint16_t next = queue.front();
    queue.erase(queue.begin());
    std::memcpy(before_block.get(), block.get(), kSettingsBlockBytes);
    std::memcpy(before_rec.get(), rec.get(), kPrinterDataRecordBytes);
    IdList written;
    const PclStatus s = JudgeAndApply(printer, work, next, first ? judged.get() : nullptr, written);
    if (s != kResolveOk) return s;
    first = false;
    // Only a setting whose value really changed is judged again, so rules
    // that write the value a setting already has end the walk.
    for (std::uint16_t i = 0; i < written.count; ++i) {
      const std::uint16_t w = written.ids[i];
      if (SameValue(w, block.get(), rec.get(), before_block.get(), before_rec.get())) continue;
      queue.push_back(w);
      bool known = false;
      for (std::uint16_t c : all_changed) known = known || c == w;
      if (!known) all_changed.push_back(w);
    }
  }

  GlobalPtr<std::uint16_t> list;
  if (changed && !all_changed.empty()) {
    list.reset(static_cast<std::uint16_t*>(GlobalAlloc(GPTR, (all_changed.size() + 1) * sizeof(std::uint16_t))));
    if (!list) return kResolveNoMemory;
    std::memcpy(list.get(), all_changed.data(), all_changed.size() * sizeof(std::uint16_t));
  }
  if (CopyChangeResult(result, judged.get()) != kResolveOk) return kResolveNoMemory;
  std::memcpy(settings_block, block.get(), kSettingsBlockBytes);
  std::memcpy(record, rec.get(), kPrinterDataRecordBytes);
  if (changed) *changed = list.release();
  return kResolveOk;
}
