// Finding records through the model file's directory and kind tables, value
// arrays, and freeing records.
#include <new>

#include "model/model_internal.h"

using namespace model_detail;

namespace {

// FreeModelRecord compares kinds only for numbers accepted here. Besides the body kinds 1 to 23
// these are the kinds of records that exist in memory alone and have no body parser.
bool IsRecordKind(int kind) {
  return (kind >= 1 && kind <= 23) || kind == KindNumber(ModelRecordKind::kValueItem) ||
         kind == KindNumber(ModelRecordKind::kSizePairCopy) || kind == KindNumber(ModelRecordKind::kBlobCopy) ||
         kind == KindNumber(ModelRecordKind::kOptionValueCopy);
}

}  // namespace

namespace model_detail {

// Walks the start of a feature body in the order ParseModelRecord and ParseFeature read it, so a
// change of that layout must be made here too. `n` must be at least 1, since n - 1 is computed
// unsigned; FindModelRecord calls this only for a non-zero option index.
PclStatus OptionKey(ModelFile* model, ModelFile* base, ModelRecordKind kind, std::uint16_t feature_key,
                    std::uint16_t n, std::uint16_t& option_key) {
  ModelEntry e;
  PclStatus s = EntryByKey(model, kind, feature_key, e);
  if (s != kPclOk) return s;
  ModelFile* body = BodyFile(model, base, e.source);
  if (!body) return kPclBadArgument;
  if (e.offset > body->length) return kPclBadArgument;
  vbytes::ByteReader r = ReaderAt(body, e.offset);
  std::uint16_t default_option = 0, count = 0;
  std::uint8_t list_kind = 0;
  // The first 6 bytes are the record's u32 and its u16 key. The later 6 are the size pair key and
  // the u32 byte length of the option list, whose count follows.
  if (!r.skip(6) || !SkipName(r) || !r.u8(list_kind) || !r.u16(default_option) ||
      !r.skip(6) || !r.u16(count))
    return kPclBadArgument;
  if (count < n) return kPclNotFound;
  // Keys are 2 bytes each: for n = 3 the reader skips 4 bytes and reads the third key.
  if (!r.skip(2u * (n - 1u)) || !r.u16(option_key)) return kPclBadArgument;
  body->pos = static_cast<std::uint32_t>(r.pos());
  return kPclOk;
}

// Goes from the kind's place in the directory order to its directory entry, and from there to the
// table. Count and first entry are set only after the whole table has been checked against the
// file length, so they are 0 on failure and callers may step through the entries by plain
// arithmetic.
PclStatus FindKindTable(ModelFile* model, ModelRecordKind kind, std::uint16_t& count, std::size_t& first) {
  count = 0;
  first = 0;
  if (!IsLoaded(model)) return kPclBadArgument;
  std::size_t place = kModelDirectoryOrder.size();
  for (std::size_t i = 0; i < kModelDirectoryOrder.size(); ++i)
    if (kModelDirectoryOrder[i] == kind) place = i;
  if (place == kModelDirectoryOrder.size()) return kPclNotFound;
  const vbytes::ByteReader r(model->bytes, model->length);
  std::uint32_t items_length = 0;
  if (!r.peek_at(kModelItemsOffset, items_length)) return kPclBadArgument;
  // The directory follows the header items, whose u32 length stands in front of them: a length of
  // 100 puts the directory 104 bytes after kModelItemsOffset.
  const std::size_t directory = kModelItemsOffset + 4 + static_cast<std::size_t>(items_length);
  std::uint32_t table = 0;
  if (!r.peek_at(directory + kModelDirectoryHead + kModelDirectoryEntry * place + 3, table)) return kPclBadArgument;
  std::uint16_t n = 0;
  if (!r.peek_at(static_cast<std::size_t>(table) + 4, n)) return kPclBadArgument;
  // Every entry of the table must lie inside the file.
  if (!vbytes::in_bounds(model->length, static_cast<std::size_t>(table) + kModelKindTableHead,
                         kModelRecordEntry * static_cast<std::size_t>(n)))
    return kPclBadArgument;
  count = n;
  first = static_cast<std::size_t>(table) + kModelKindTableHead;
  return kPclOk;
}

// Indexes start at 1: index 3 is the entry two strides after the first. Index 0 is a bad argument,
// while one past the count is not found. An entry holds the source byte, the u16 key at 1 and the
// u32 body offset at 3.
PclStatus EntryByIndex(ModelFile* model, ModelRecordKind kind, std::uint16_t index, ModelEntry& out) {
  if (index == 0) return kPclBadArgument;
  std::uint16_t count = 0;
  std::size_t first = 0;
  const PclStatus s = FindKindTable(model, kind, count, first);
  if (s != kPclOk) return s;
  if (count < index) return kPclNotFound;
  const vbytes::ByteReader r(model->bytes, model->length);
  const std::size_t at = first + kModelRecordEntry * (index - 1u);
  if (!r.peek_at(at, out.source) || !r.peek_at(at + 1, out.key) || !r.peek_at(at + 3, out.offset))
    return kPclBadArgument;
  return kPclOk;
}

// A linear search, so the table need not be sorted; of entries with the same key the first one
// wins. `out` is not touched when no key matches.
PclStatus EntryByKey(ModelFile* model, ModelRecordKind kind, std::uint16_t key, ModelEntry& out) {
  std::uint16_t count = 0;
  std::size_t first = 0;
  const PclStatus s = FindKindTable(model, kind, count, first);
  if (s != kPclOk) return s;
  const vbytes::ByteReader r(model->bytes, model->length);
  for (std::uint16_t i = 0; i < count; ++i) {
    const std::size_t at = first + kModelRecordEntry * i;
    std::uint16_t k = 0;
    if (!r.peek_at(at + 1, k)) return kPclBadArgument;
    if (k != key) continue;
    if (!r.peek_at(at, out.source) || !r.peek_at(at + 3, out.offset)) return kPclBadArgument;
    out.key = k;
    return kPclOk;
  }
  return kPclNotFound;
}

ModelFile* BodyFile(ModelFile* model, ModelFile* base, std::uint8_t source) {
  ModelFile* f = source == kSourceModelFile ? model : base;
  return IsLoaded(f) ? f : nullptr;
}

PclStatus ParseEntry(bool bulk, ModelFile* model, ModelFile* base, ModelRecordKind kind, const ModelEntry& e,
                     ModelRecordPtr& out) {
  // Value arrays are read through the model file whatever the source says.
  ModelFile* body = kind == ModelRecordKind::kValueArray ? model : BodyFile(model, base, e.source);
  if (!body) return kPclBadArgument;
  if (e.offset > body->length) return kPclBadArgument;
  // ParseModelRecord takes no offset: it starts at the body file's read position, so this has to
  // be set before the call.
  body->pos = e.offset;
  const PclStatus s = ParseModelRecord(bulk, body, model, base, kind, out);
  // The parser has filled in the source of the file it read from. The entry's own source replaces
  // it, which matters for value arrays, where the two may differ.
  if (s == kPclOk) out->source = e.source;
  return s;
}

}  // namespace model_detail

std::uint16_t GetModelRecordCount(ModelFile* file, ModelRecordKind kind) {
  std::uint16_t count = 0;
  std::size_t first = 0;
  return FindKindTable(file, kind, count, first) == kPclOk ? count : 0;
}

PclStatus GetModelRecord(bool bulk, ModelFile* model, ModelFile* base, ModelRecordKind kind, std::uint16_t index,
                         ModelRecordPtr& out) {
  out.reset();
  if (!IsLoaded(model)) return kPclBadArgument;
  ModelEntry e;
  const PclStatus s = EntryByIndex(model, kind, index, e);
  if (s != kPclOk) return s;
  return ParseEntry(bulk, model, base, kind, e, out);
}

// With a non-zero `option_index`, `key` names a feature and the lookup takes two steps. For
// kOptionFeature, key 12 and index 2, the second key in the option list of feature 12 is read, and
// then the kOptionFeatureOption record with that key is found. Only the two feature kinds have
// options.
PclStatus FindModelRecord(bool bulk, ModelFile* model, ModelFile* base, ModelRecordKind kind, std::uint16_t key,
                          std::uint16_t option_index, ModelRecordPtr& out) {
  out.reset();
  if (!IsLoaded(model)) return kPclBadArgument;
  if (option_index != 0) {
    ModelRecordKind option_kind;
    if (kind == ModelRecordKind::kOptionFeature)
      option_kind = ModelRecordKind::kOptionFeatureOption;
    else if (kind == ModelRecordKind::kSettingFeature)
      option_kind = ModelRecordKind::kSettingFeatureOption;
    else
      return kPclBadArgument;
    std::uint16_t option_key = 0;
    const PclStatus s = OptionKey(model, base, kind, key, option_index, option_key);
    if (s != kPclOk) return s;
    kind = option_kind;
    key = option_key;
  }
  ModelEntry e;
  const PclStatus s = EntryByKey(model, kind, key, e);
  if (s != kPclOk) return s;
  return ParseEntry(bulk, model, base, kind, e, out);
}

// The kind is a cross-check by the caller: -1, or a number that is no record kind, frees the
// record without comparing.
PclStatus FreeModelRecord(ModelRecordPtr& record, int kind) {
  if (!record) return kPclBadArgument;
  // A record of a kind other than the one named stays with the caller, who
  // still owns it: freeing nothing and clearing the pointer would lose it.
  if (kind != -1 && IsRecordKind(kind) && kind != record->kind) return kPclBadArgument;
  record.reset();
  return kPclOk;
}

int FreeSizePairRecord(ModelRecordPtr& record) {
  if (!record) return 0;
  record.reset();
  return 1;
}

// Replaces a reference by the array it names, in place; values of other types are left alone and
// answer kPclOk. The reference is a u16 index, counted from 1, into the value array table.
PclStatus ResolveValueArray(ModelFile* model, ModelTypedValue& value) {
  if (value.type != model_type::kArrayRef) return kPclOk;
  if (!IsLoaded(model) || !value.value || value.length < 2) return kPclBadArgument;
  const std::uint16_t index = vbytes::load_u16(static_cast<const std::uint8_t*>(value.value));
  ModelEntry e;
  PclStatus s = EntryByIndex(model, ModelRecordKind::kValueArray, index, e);
  if (s != kPclOk) return s;
  ModelRecordPtr rec;
  // No base file is needed, because ParseEntry reads value arrays through the model file.
  s = ParseEntry(false, model, nullptr, ModelRecordKind::kValueArray, e, rec);
  if (s != kPclOk) return s;
  const auto& array = static_cast<const ModelValueArrayRecord&>(*rec);
  // Flags and longs are handed out as 4-byte numbers, the form ReadTypedValue gives single ones.
  // Three longs become a 12-byte buffer, whatever their stored stride.
  const bool widen = array.element_type == model_type::kFlag || array.element_type == model_type::kLong;
  std::unique_ptr<std::uint8_t[]> widened;
  if (widen && array.count > 0) {
    // A flag is its first byte, a long its first four bytes.
    const std::size_t need = array.element_type == model_type::kFlag ? 1 : 4;
    if (array.element_size < need) return kPclBadArgument;
    widened.reset(new (std::nothrow) std::uint8_t[4u * array.count]);
    if (!widened) return kPclOutOfMemory;
    for (std::uint16_t i = 0; i < array.count; ++i) {
      const std::uint8_t* el = array.elements + static_cast<std::size_t>(i) * array.element_size;
      const std::uint32_t v = array.element_type == model_type::kFlag ? (el[0] != 0 ? 1u : 0u) : vbytes::load_u32(el);
      vbytes::store_u32(widened.get() + 4u * i, v);
    }
  }
  // Nothing in `value` changes before this point, so a failure above leaves the reference intact.
  value.bytes.reset();
  value.text.reset();
  value.owned = false;
  value.type = array.element_type;
  value.length = widen ? 4 : array.element_size;
  value.count = array.count;
  if (array.count == 0) {
    value.value = nullptr;
  } else if (widen) {
    value.bytes = std::move(widened);
    value.value = value.bytes.get();
    value.owned = true;
  } else {
    // These elements are not copied: they lie in the model file's copy, not in `rec`, which is
    // freed on return. The value can be used only as long as the file stays loaded.
    value.value = array.elements;
  }
  return kPclOk;
}
