// Accessors of parsed records. Answers that appeared with a later format
// revision are given against the revision of the record's own database: each
// open model keeps its own, so two models open in one process do not answer
// by each other's revision.
#include "model/model_internal.h"
#include "pclcommon/model/model_query.h"

using vorl::DDMID;

using namespace model_detail;

namespace {

using K = ModelRecordKind;

// Checked downcast: the kind number stored in the record decides whether the static_cast is valid,
// so T must be the type that records of kind `a` are built as. A null record and a wrong kind both
// give null, which lets callers test once.
template <typename T>
const T* As(const ModelRecord* r, K a) {
  return r && r->kind == KindNumber(a) ? static_cast<const T*>(r) : nullptr;
}
// For two kinds that share one record type, such as input and output trays.
template <typename T>
const T* As(const ModelRecord* r, K a, K b) {
  return r && (r->kind == KindNumber(a) || r->kind == KindNumber(b)) ? static_cast<const T*>(r) : nullptr;
}

// Reads through `r`, so callers must have ruled out null first; their kind checks do that.
std::uint32_t RevisionOf(const ModelRecord* r) { return ModelDatabaseRevision(r->file); }

// Entries are numbered from 1. With three entries, n of 3 reads list[2], 4 is kPclNotFound and 0
// is kPclBadArgument, so a caller can count up until kPclNotFound. `out` is written only on
// success.
PclStatus Entry(const std::vector<std::uint16_t>& list, std::uint16_t n, std::uint16_t& out) {
  if (n == 0) return kPclBadArgument;
  if (n > list.size()) return kPclNotFound;
  out = list[n - 1u];
  return kPclOk;
}

}  // namespace

// Kinds are grouped by the record type they share, and each cast must match its group. The pointer
// refers to the record's own text, so it must not be used after the record is gone. Null is
// returned for a null record and for kinds without a case here.
const WCHAR* GetRecordName(const ModelRecord* record) {
  if (!record) return nullptr;
  switch (static_cast<K>(record->kind)) {
    case K::kOptionFeature:
    case K::kSettingFeature:
      return static_cast<const ModelFeatureRecord*>(record)->name.get();
    case K::kInputTray:
    case K::kOutputTray:
      return static_cast<const ModelTrayRecord*>(record)->name.get();
    case K::kPaper:
      return static_cast<const ModelPaperRecord*>(record)->name.get();
    case K::kTable:
      return static_cast<const ModelTableRecord*>(record)->name.get();
    case K::kOptionFeatureOption:
    case K::kSettingFeatureOption:
      return static_cast<const ModelOptionRecord*>(record)->name.get();
    default:
      return nullptr;
  }
}

// Serves input and output trays alike and returns the first of the tray's two stored sizes;
// GetRecordArea2 returns the second.
PclStatus GetRecordArea1(const ModelRecord* tray, ModelSize& out) {
  const auto* t = As<ModelTrayRecord>(tray, K::kInputTray, K::kOutputTray);
  if (!t) return kPclBadArgument;
  out = t->area.first;
  return kPclOk;
}

PclStatus GetRecordArea2(const ModelRecord* tray, ModelSize& out) {
  const auto* t = As<ModelTrayRecord>(tray, K::kInputTray, K::kOutputTray);
  if (!t) return kPclBadArgument;
  out = t->area.second;
  return kPclOk;
}

PclStatus GetAreaEntry(const ModelRecord* tray, std::uint16_t n, std::uint16_t& paper) {
  const auto* t = As<ModelTrayRecord>(tray, K::kInputTray, K::kOutputTray);
  if (!t) return kPclBadArgument;
  return Entry(t->papers, n, paper);
}

// Feeds are a list apart from the papers that GetAreaEntry reads, and n is checked against this
// list's own length.
PclStatus GetAreaEntryValue(const ModelRecord* tray, std::uint16_t n, std::uint16_t& feed) {
  const auto* t = As<ModelTrayRecord>(tray, K::kInputTray, K::kOutputTray);
  if (!t) return kPclBadArgument;
  return Entry(t->feeds, n, feed);
}

// The paper's size is stored as a pair: this returns the first half and GetPaperRecordMaxSize the
// second. `out` is left alone when the record is not a paper.
PclStatus GetPaperRecordSize(const ModelRecord* paper, ModelSize& out) {
  const auto* p = As<ModelPaperRecord>(paper, K::kPaper);
  if (!p) return kPclBadArgument;
  out = p->size.first;
  return kPclOk;
}

PclStatus GetPaperRecordMaxSize(const ModelRecord* paper, ModelSize& out) {
  const auto* p = As<ModelPaperRecord>(paper, K::kPaper);
  if (!p) return kPclBadArgument;
  out = p->size.second;
  return kPclOk;
}

// Both halves are set together or, for a record that is not a paper, not at all.
PclStatus GetPaperRecordMargins(const ModelRecord* paper, ModelSize& first, ModelSize& second) {
  const auto* p = As<ModelPaperRecord>(paper, K::kPaper);
  if (!p) return kPclBadArgument;
  first = p->margins.first;
  second = p->margins.second;
  return kPclOk;
}

// The printable area is a pair like the size; GetPaperRecordMaxImageableSize returns its second
// half.
PclStatus GetPaperRecordImageableSize(const ModelRecord* paper, ModelSize& out) {
  const auto* p = As<ModelPaperRecord>(paper, K::kPaper);
  if (!p) return kPclBadArgument;
  out = p->printable.first;
  return kPclOk;
}

PclStatus GetPaperRecordMaxImageableSize(const ModelRecord* paper, ModelSize& out) {
  const auto* p = As<ModelPaperRecord>(paper, K::kPaper);
  if (!p) return kPclBadArgument;
  out = p->printable.second;
  return kPclOk;
}

// Each kind that has this field gained it at a revision of its own, so the switch picks both the
// value and the revision it is valid from.
PclStatus GetRecordExtraField(const ModelRecord* record, std::uint16_t& out) {
  if (!record) return kPclBadArgument;
  std::uint32_t from = 0;
  std::uint16_t value = 0;
  switch (static_cast<K>(record->kind)) {
    case K::kPaper:
      from = model_revision::kExtraFields;
      value = static_cast<const ModelPaperRecord*>(record)->extra;
      break;
    case K::kTable:
      from = model_revision::kTableExtra;
      value = static_cast<const ModelTableRecord*>(record)->extra;
      break;
    case K::kPjlItem:
      from = model_revision::kExtraFields;
      value = static_cast<const ModelPjlItemRecord*>(record)->extra;
      break;
    case K::kStringTable:
      from = model_revision::kStringTableExtra;
      value = static_cast<const ModelStringTableRecord*>(record)->extra;
      break;
    default:
      return kPclBadArgument;
  }
  // A database older than the field gets the same answer as a kind without it, and `out` keeps its
  // value, so an unset field is not mistaken for a stored one.
  if (RevisionOf(record) < from) return kPclBadArgument;
  out = value;
  return kPclOk;
}

PclStatus GetPlacedPictureImage(ModelFile* model, ModelFile* base, const ModelRecord* record, std::uint16_t& x,
                                std::uint16_t& y, std::vector<std::uint8_t>& data) {
  // Cleared before the checks, so after a failure the caller holds no earlier picture. `x` and `y`
  // are set only on success.
  data.clear();
  const auto* r = As<ModelPlacedPictureRecord>(record, K::kPlacedPicture);
  if (!r) return kPclBadArgument;
  ModelRecordPtr picture;
  // The placement holds only a key and a position; the image is a separate kPicture record found
  // by that key. A failed search returns its own status unchanged.
  const PclStatus s = FindModelRecord(true, model, base, K::kPicture, r->placement.key, 0, picture);
  if (s != kPclOk) return s;
  x = r->placement.x;
  y = r->placement.y;
  // The cast relies on the search having asked for kPicture. The bytes are moved, not copied, so
  // `picture` has no image to read afterwards.
  data = std::move(static_cast<ModelPictureRecord&>(*picture).picture);
  return kPclOk;
}

// `text` is null after a failure and otherwise points into the record. Numbering starts at 1, and
// a number past the end is kPclNotFound.
PclStatus GetTableText(const ModelRecord* table, std::uint16_t n, const WCHAR*& text) {
  text = nullptr;
  const auto* t = As<ModelTableRecord>(table, K::kTable);
  if (!t || n == 0) return kPclBadArgument;
  if (n > t->texts1.size()) return kPclNotFound;
  text = t->texts1[n - 1u].get();
  return kPclOk;
}

// Null means that the record is not a table; a table without data gives a pointer to an empty
// vector. The vector belongs to the record.
const std::vector<std::uint8_t>* GetTableRecordData(const ModelRecord* table) {
  const auto* t = As<ModelTableRecord>(table, K::kTable);
  return t ? &t->data : nullptr;
}

// For a string table this counts `values`, the list GetTableEntry reads, and not the `strings`
// that GetStringTableText reads.
PclStatus GetTableEntryCount(const ModelRecord* record, std::uint16_t& count) {
  if (const auto* t = As<ModelTableRecord>(record, K::kTable)) {
    count = static_cast<std::uint16_t>(t->entries.size());
    return kPclOk;
  }
  if (const auto* s = As<ModelStringTableRecord>(record, K::kStringTable)) {
    count = static_cast<std::uint16_t>(s->values.size());
    return kPclOk;
  }
  return kPclBadArgument;
}

// Both kinds keep their entries in the same slot type, so after the list is chosen one path serves
// both. `value` refers to data of the record's entry and has to be read by the returned `length`
// and `type`.
PclStatus GetTableEntry(const ModelRecord* record, std::uint16_t n, std::uint16_t& length, std::uint16_t& type,
                        const void*& value) {
  const std::vector<ModelSlotValue>* list = nullptr;
  if (const auto* t = As<ModelTableRecord>(record, K::kTable))
    list = &t->entries;
  else if (const auto* s = As<ModelStringTableRecord>(record, K::kStringTable))
    list = &s->values;
  if (!list || n == 0) return kPclBadArgument;
  if (n > list->size()) return kPclNotFound;
  const ModelSlotValue& e = (*list)[n - 1u];
  length = e.length;
  type = e.type;
  value = e.value();
  return kPclOk;
}

// Null for a record that is not a PJL item; GetPjlItemText2 gives the item's second text under the
// same rule.
const WCHAR* GetPjlItemText(const ModelRecord* item) {
  const auto* p = As<ModelPjlItemRecord>(item, K::kPjlItem);
  return p ? p->name.get() : nullptr;
}

const WCHAR* GetPjlItemText2(const ModelRecord* item) {
  const auto* p = As<ModelPjlItemRecord>(item, K::kPjlItem);
  return p ? p->text.get() : nullptr;
}

PclStatus GetByteSettingRecordByte(const ModelRecord* record, std::uint8_t& out) {
  const auto* r = As<ModelByteSettingRecord>(record, K::kByteSetting);
  // The null test has to stand first, since RevisionOf reads the record. A database older than
  // kTrayFlags is answered like a wrong kind.
  if (!r || RevisionOf(record) < model_revision::kTrayFlags) return kPclBadArgument;
  out = r->value;
  return kPclOk;
}

PclStatus GetPresetCount(const ModelRecord* preset, std::uint16_t& count) {
  const auto* p = As<ModelPresetRecord>(preset, K::kPreset);
  // Presets count only from revision kPresets on; below it the call fails instead of giving a
  // count of 0.
  if (!p || RevisionOf(preset) < model_revision::kPresets) return kPclBadArgument;
  count = static_cast<std::uint16_t>(p->entries.size());
  return kPclOk;
}

PclStatus GetPresetEntry(const ModelRecord* preset, std::uint16_t n, DDMID& setting, std::uint16_t& length,
                         std::uint16_t& type, const void*& value) {
  const auto* p = As<ModelPresetRecord>(preset, K::kPreset);
  if (!p || n == 0) return kPclBadArgument;
  if (n > p->entries.size()) return kPclNotFound;
  const ModelPresetEntry& e = p->entries[n - 1u];
  setting = e.setting;
  length = e.value.length;
  type = e.value.type;
  // Points at the slot inside the record's entry and not at a copy, so it is valid only as long as
  // the record.
  value = e.value.slot;
  return kPclOk;
}

PclStatus GetStringTableText(const ModelRecord* record, std::uint16_t n, const WCHAR*& text) {
  text = nullptr;
  const auto* s = As<ModelStringTableRecord>(record, K::kStringTable);
  // A number past the end is kPclBadArgument here, while GetTableText answers kPclNotFound; a loop
  // that waits for kPclNotFound would not see it from this function.
  if (!s || n == 0 || n > s->strings.size()) return kPclBadArgument;
  text = s->strings[n - 1u].get();
  return kPclOk;
}
