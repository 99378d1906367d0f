// A change resolved to its end on copies of the caller's settings: the value
// is written, the rules that fire write their values, and every setting those
// change is judged in turn. A rule loop in the model database (rules that keep
// writing each other's settings) ends at the round limit with an error, and
// the caller's settings are only replaced when everything succeeded.
#include <cstring>
#include <vector>

#include "base/global_text.h"
#include "constraints/constraint_internal.h"
#include "drivershared/handles.h"
#include "pclcommon/settings/settings_records.h"

using vorl::DDMID;

namespace {

// Whether setting `id` reads the same in two views.
bool SameValue(DDMID id, const SettingsView& a, const SettingsView& b) {
  const SettingResult<SettingValue> va = a.Read(id);
  const SettingResult<SettingValue> vb = b.Read(id);
  if (!va || !vb || va->type != vb->type) return false;
  if (va->type == kValueText) return va->Text() == vb->Text();  // within their fields
  if (va->type == kValueLogFont) {
    return va->size == vb->size &&
           std::memcmp(va->Address(), vb->Address(), static_cast<std::size_t>(va->size)) == 0;
  }
  return std::memcmp(va->slot, vb->slot, sizeof va->slot) == 0;
}

// A setting waiting to be judged: its value before and after the write, for
// numbers; a text is judged as written.
struct Pending {
  DDMID id = DDMID::None;
  bool number = false;
  SettingValue before;
  SettingValue after;
};

// Reads a number setting; false for texts and failures.
bool ReadNumber(const SettingsView& view, DDMID id, SettingValue& out) {
  const SettingResult<SettingValue> v = view.Read(id);
  if (!v) return false;
  out = *v;
  return out.IsNumber();
}

// Writes a number in the width of its type.
bool WriteNumber(const SettingsView& view, DDMID id, const SettingValue& value) {
  return view.SetTyped(id, value.type, value.Unsigned()) == SettingStatus::Ok;
}

// Judges one setting's new value against the settings as they were before it
// was written (so that second-pass rules see the move), with and without its
// option's rules; then leaves the new value written and writes the value items
// of the rules that fired.
PclStatus JudgeAndApply(HANDLE printer, const SettingsContext& work, const Pending& pending, ChangeResult* judged,
                        IdList& written) {
  ResultPtr found[2] = {ResultPtr(AllocChangeResult()), ResultPtr(AllocChangeResult())};
  if (!found[0] || !found[1]) return kResolveNoMemory;
  if (pending.number && !WriteNumber(work.settings, pending.id, pending.before)) return kResolveFailed;
  for (int plain = 0; plain < 2; ++plain) {
    const PclStatus s = ApplySettingChange(kResolveNormal, printer, work.model, work.settings.devmode_data(),
                                           work.settings.record_data(), nullptr, pending.id, pending.after.type,
                                           pending.number ? pending.after.slot : nullptr, found[plain].get(), nullptr,
                                           plain);
    if (s != kResolveOk) return s;
  }
  if (pending.number && !WriteNumber(work.settings, pending.id, pending.after)) return kResolveFailed;
  if (judged) {
    if (CopyChangeResult(judged, found[0].get()) != kResolveOk) return kResolveNoMemory;
    const ChangeResult& more = *found[1];
    judged->conflict_kind = MergeConflictKind(judged->conflict_kind, more.conflict_kind);
    judged->conflict_bits |= more.conflict_bits;
    for (std::uint16_t i = 0; i < more.first_count; ++i)
      if (AddFiredRuleId(0, judged, more.first[i]) != kResolveOk) return kResolveNoMemory;
    for (std::uint16_t i = 0; i < more.second_count; ++i)
      if (AddFiredRuleId(1, judged, more.second[i]) != kResolveOk) return kResolveNoMemory;
  }
  for (const ResultPtr& r : found) {
    for (int pass = 0; pass < 2; ++pass) {
      const std::uint16_t n = pass == 0 ? r->first_count : r->second_count;
      const std::uint16_t* keys = pass == 0 ? r->first : r->second;
      if (n > 0 && ApplyRuleSetsByIds(pass == 0, &work, &written.ids, &written.count, n, keys) == kResolveFailed)
        return kResolveFailed;
    }
  }
  return kResolveOk;
}

}  // namespace
PclStatus ResolveChangeOnCopy(HANDLE printer, ModelContext* model, void* settings_block, void* record,
                              DDMID id, std::uint16_t type, const void* value, ChangeResult* result,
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
  const SettingsView caller = SettingsView::OfBlock(settings_block, record);
  const SettingsView current = SettingsView::OfBlock(block.get(), rec.get());
  const SettingsView before = SettingsView::OfBlock(before_block.get(), before_rec.get());
  const SettingsContext work{model, current};

  Pending start;
  start.id = id;
  if (value && NumberWidth(type) != 0 && ReadNumber(current, id, start.before)) {
    start.number = true;
    start.after.type = type;
    start.after.size = NumberWidth(type);
    std::memcpy(start.after.slot, value, static_cast<std::size_t>(NumberWidth(type)));
  } else if (value) {
    const ChangeItem change{id, type, const_cast<void*>(value)};
    if (SetValueFromChange(&work, &change) != kResolveOk) return kResolveFailed;
  }

  ResultPtr judged(AllocChangeResult());
  if (!judged) return kResolveNoMemory;
  std::vector<DDMID> all_changed{id};
  std::vector<Pending> queue{start};
  std::uint32_t rounds = 0;
  bool first = true;
  while (!queue.empty()) {
    if (rounds++ >= max_rounds) return kResolveRuleLoop;
    const Pending next = queue.front();
    queue.erase(queue.begin());
    std::memcpy(before_block.get(), block.get(), kSettingsBlockBytes);
    std::memcpy(before_rec.get(), rec.get(), kPrinterDataRecordBytes);
    // The copy holds every setting, so the write cannot miss.
    if (next.number) (void)WriteNumber(before, next.id, next.after);
    IdList written;
    const PclStatus s = JudgeAndApply(printer, work, next, first ? judged.get() : nullptr, written);
    if (s != kResolveOk) return s;
    first = false;
    // Only a setting whose value really changed is judged again, so rules
    // that write the value a setting already has end the walk.
    for (std::uint16_t i = 0; i < written.count; ++i) {
      const DDMID w = vorl::to_ddmid(written.ids[i]);
      if (SameValue(w, current, before)) continue;
      Pending p;
      p.id = w;
      p.number = ReadNumber(before, w, p.before) && ReadNumber(current, w, p.after);
      queue.push_back(p);
      bool known = false;
      for (DDMID c : all_changed) known = known || c == w;
      if (!known) all_changed.push_back(w);
    }
  }

  // Settings that a rule wrote back to their first value are no change.
  std::erase_if(all_changed, [&](DDMID c) { return SameValue(c, current, caller); });
  GlobalPtr<std::uint16_t> list;
  if (changed && !all_changed.empty()) {
    list.reset(static_cast<std::uint16_t*>(GlobalAlloc(GPTR, (all_changed.size() + 1) * sizeof(std::uint16_t))));
    if (!list) return kResolveNoMemory;
    for (std::size_t i = 0; i < all_changed.size(); ++i) list.get()[i] = vorl::to_u16(all_changed[i]);
  }
  if (CopyChangeResult(result, judged.get()) != kResolveOk) return kResolveNoMemory;
  std::memcpy(settings_block, block.get(), kSettingsBlockBytes);
  std::memcpy(record, rec.get(), kPrinterDataRecordBytes);
  if (changed) *changed = list.release();
  return kResolveOk;
}
