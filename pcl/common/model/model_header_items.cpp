// Header items 0-39 of a model file: finding an item by walking over the
// items before it, reading its elements and texts, and the model facts read
// from them (option mask, feature bits, model kind, the model's picture).
#include <cstring>

#include "model/model_internal.h"
#include "pclcommon/model/model_query.h"

using vorl::DDMID;

using namespace model_detail;

namespace model_detail {

// Items carry no index, so the offset is found by stepping over each item that stands before `id`
// in the shape table. A counted item with elements of 4 bytes and a stored count of 3 takes 2 + 12
// = 14 bytes. On failure `shape` is null and `offset` is left as it was.
PclStatus FindItem(const ModelFile* f, std::uint8_t id, std::size_t& offset, const ModelItemShape*& shape) {
  shape = nullptr;
  if (!IsLoaded(f)) return kPclBadArgument;
  if (id >= kModelItemCount) return kPclNotFound;
  vbytes::ByteReader r(f->bytes, f->length);
  if (!r.seek(kModelItemsOffset)) return kPclBadArgument;
  for (const ModelItemShape& s : kModelItemShapes) {
    if (s.id == id) {
      offset = r.pos();
      shape = &s;
      return kPclOk;
    }
    // An item without a stored count has exactly one element, so the 1 stands when no count is
    // read.
    std::uint16_t count = 1;
    if (s.counted && !r.u16(count)) return kPclBadArgument;
    // Size 0 marks a text item: its elements differ in length, so they cannot be passed in one
    // multiplication and are skipped one by one below.
    if (s.size != 0) {
      if (!r.skip(static_cast<std::size_t>(count) * s.size)) return kPclBadArgument;
      continue;
    }
    for (std::uint16_t i = 0; i < count; ++i)
      if (!SkipName(r)) return kPclBadArgument;
  }
  return kPclNotFound;
}

// A reader at an item's first element, the element count and the shape.
PclStatus ItemStart(const ModelFile* f, std::uint8_t id, vbytes::ByteReader& r, std::uint16_t& count,
                    const ModelItemShape*& shape) {
  // The count is to be used only with kPclOk: it is already set to 1 when the read of a stored
  // count can still fail.
  count = 0;
  std::size_t offset = 0;
  const PclStatus s = FindItem(f, id, offset, shape);
  if (s != kPclOk) return s;
  // The offset lies in front of the stored count, so reading the count is what brings the reader
  // to the first element.
  r = ReaderAt(f, offset);
  count = 1;
  if (shape->counted && !r.u16(count)) return kPclBadArgument;
  return kPclOk;
}

PclStatus ItemCount(const ModelFile* f, std::uint8_t id, std::uint16_t& count) {
  vbytes::ByteReader r;
  const ModelItemShape* shape = nullptr;
  return ItemStart(f, id, r, count, shape);
}

// Texts have no fixed stride, so element `index` is reached by skipping the ones before it. A
// lookup that fails, even with kPclNotFound, is answered with kPclBadArgument; only the status of
// the decoding itself is passed on unchanged.
PclStatus ReadItemText(ModelFile* f, std::uint8_t id, std::uint16_t index, ModelText& out, bool allow_references) {
  out = ModelText{};
  vbytes::ByteReader r;
  std::uint16_t count = 0;
  const ModelItemShape* shape = nullptr;
  if (ItemStart(f, id, r, count, shape) != kPclOk) return kPclBadArgument;
  if (shape->size != 0) return kPclBadArgument;  // not a text item
  if (index >= count) return kPclBadArgument;
  for (std::uint16_t i = 0; i < index; ++i)
    if (!SkipName(r)) return kPclBadArgument;
  std::uint16_t n = 0;
  if (!r.u16(n)) return kPclBadArgument;
  return ReadStoredStringAt(f, r, n, out, allow_references);
}

}  // namespace model_detail

// Unlike FindItem this moves the file's read position, to the item's stored count if it has one,
// else to its first element. On failure the position stays.
const ModelItemShape* FindHeaderItem(ModelFile* file, std::uint8_t id) {
  std::size_t offset = 0;
  const ModelItemShape* shape = nullptr;
  if (FindItem(file, id, offset, shape) != kPclOk) return nullptr;
  file->pos = static_cast<std::uint32_t>(offset);
  return shape;
}

// Answers 0 both for an item that cannot be read and for one whose stored count is 0.
std::uint16_t GetHeaderItemCount(ModelFile* file, std::uint8_t id) {
  std::uint16_t count = 0;
  return ItemCount(file, id, count) == kPclOk ? count : 0;
}

// The stride is the caller's `element_size`, which is not compared with the shape's size, so it
// must be the item's own: index 2 with size 4 skips 8 bytes. After success the read position is
// just past the element; after a failure it has not moved.
PclStatus ReadModelHeaderItem(ModelFile* file, std::uint8_t id, std::uint8_t element_size, std::uint16_t index,
                              void* out) {
  if (!out || element_size == 0) return kPclBadArgument;
  vbytes::ByteReader r;
  std::uint16_t count = 0;
  const ModelItemShape* shape = nullptr;
  if (ItemStart(file, id, r, count, shape) != kPclOk || index >= count) return kPclBadArgument;
  if (!r.skip(static_cast<std::size_t>(index) * element_size) || !r.copy(out, element_size)) return kPclBadArgument;
  file->pos = static_cast<std::uint32_t>(r.pos());
  return kPclOk;
}

// The bytes past `element_size` stay zero when a shorter element is loaded as 32 bits. A stored 0
// and a failed read give the same answer; ReadModelHeaderItem tells them apart by its status.
std::uint32_t ReadModelHeaderValue(ModelFile* file, std::uint8_t id, std::uint8_t element_size, std::uint16_t index) {
  if (element_size != 1 && element_size != 2 && element_size != 4) return 0;
  std::uint8_t b[4] = {0, 0, 0, 0};
  if (ReadModelHeaderItem(file, id, element_size, index, b) != kPclOk) return 0;
  return vbytes::load_u32(b);
}

// Copies all elements as raw bytes, `count` times `element_size` of them, without moving the read
// position. The count is set last, so it is 0 after every failure.
PclStatus ReadModelHeaderArray(ModelFile* file, std::uint8_t id, std::uint8_t element_size, std::uint16_t& count,
                               std::vector<std::uint8_t>& out) {
  count = 0;
  out.clear();
  if (element_size == 0) return kPclBadArgument;
  vbytes::ByteReader r;
  std::uint16_t n = 0;
  const ModelItemShape* shape = nullptr;
  if (ItemStart(file, id, r, n, shape) != kPclOk) return kPclBadArgument;
  std::span<const std::uint8_t> bytes;
  if (!r.bytes(static_cast<std::size_t>(n) * element_size, bytes)) return kPclBadArgument;
  try {
    out.assign(bytes.begin(), bytes.end());
  } catch (const std::bad_alloc&) {
    return kPclOutOfMemory;
  }
  count = n;
  return kPclOk;
}

PclStatus ReadModelString(ModelFile* file, std::uint8_t id, std::uint16_t index, ModelText& out) {
  return ReadItemText(file, id, index, out);
}

ModelText GetModelString(ModelFile* file, std::uint8_t id, std::uint16_t index) {
  ModelText t;
  if (ReadModelString(file, id, index, t) != kPclOk) return ModelText{};
  return t;
}

// Selectors 0 to 5 name six consecutive items, element 0 of each; 6 to 13 name elements 0 to 7 of
// one item. Selector 8 is thus element 2 of kDeviceFiles.
PclStatus ReadModelStringBySelector(ModelFile* file, int selector, ModelText& out) {
  out = ModelText{};
  if (selector >= 0 && selector <= 5)
    return ReadModelString(file, static_cast<std::uint8_t>(model_item::kModelText0 + selector), 0, out);
  if (selector >= 6 && selector <= 13)
    return ReadModelString(file, model_item::kDeviceFiles, static_cast<std::uint16_t>(selector - 6), out);
  return kPclBadArgument;
}

PclStatus ReadModelRegistryPath(ModelFile* file, int which, ModelText& out) {
  out = ModelText{};
  if (which == 0) return ReadModelString(file, model_item::kMachineRegistryPath, 0, out);
  if (which == 1) return ReadModelString(file, model_item::kUserRegistryPath, 0, out);
  return kPclBadArgument;
}

// A set bit answers 0. A setting outside the flag range, or a mask that cannot be read, counts as
// clear and answers 1.
int IsOptionMaskClear(ModelFile* model, ModelFile* /*base*/, DDMID setting) {
  const std::uint16_t id = vorl::to_u16(setting);
  if (id < vorl::kRecordFlagFirst || id > vorl::kRecordFlagLast) return 1;
  std::uint8_t b[4];
  if (ReadModelHeaderItem(model, model_item::kOptionMask, 4, 0, b) != kPclOk) return 1;
  const std::uint32_t mask = vbytes::load_u32(b);
  // The setting's distance from the first flag is its bit number: the fourth setting of the range
  // tests 1 << 3 = 8. The shift needs that distance to stay below 32.
  return (mask & (1u << (id - vorl::kRecordFlagFirst))) ? 0 : 1;
}

// The header item gives the key of a picture record; an item that cannot be read gives key 0,
// which is looked up like any other. The outputs stay empty and zero unless a picture with bytes
// is found.
bool GetModelImage(ModelFile* model, ModelFile* base, std::vector<std::uint8_t>& out, std::uint16_t& value1,
                   std::uint16_t& value2) {
  out.clear();
  value1 = value2 = 0;
  const auto key = static_cast<std::uint16_t>(ReadModelHeaderValue(model, model_item::kPicture, 2, 0));
  ModelRecordPtr rec;
  // Bulk must be true here: without it ParsePicture stops before the picture's bytes and the
  // picture would be empty.
  if (FindModelRecord(true, model, base, ModelRecordKind::kPicture, key, 0, rec) != kPclOk) return false;
  auto& picture = static_cast<ModelPictureRecord&>(*rec);
  if (picture.picture.empty()) return false;
  out = std::move(picture.picture);
  value1 = picture.value1;
  value2 = picture.value2;
  return true;
}

bool ReadModelFeatureBits(ModelFile* model, ModelFeatureBits& bits) {
  bits = ModelFeatureBits{};
  if (!IsLoaded(model)) return false;
  bits.word[0] = ReadModelHeaderValue(model, model_item::kFeatureWord1, 4, 0);
  // The comparison is strict: a file of exactly revision kFeatureWord2 has its second word left at
  // the default. A word that cannot be read becomes 0 and the result is still true.
  if (model->revision > model_revision::kFeatureWord2)
    bits.word[1] = ReadModelHeaderValue(model, model_item::kFeatureWord2, 4, 0);
  return true;
}

// A feature is coded in one of two ways. From 0xFFFF0000 up, the low 16 bits are a bit number
// across both words: 0xFFFF0021 is bit 33, so bit 1 of word 1. Below that, the value is itself a
// mask for word 0, and one matching bit is enough.
bool TestFeatureBit(const ModelFeatureBits& bits, ModelFeature feature) {
  const auto which = static_cast<std::uint32_t>(feature);
  if (which >= 0xFFFF0000u) {
    const std::uint32_t bit = which & 0xFFFF;
    if (bit < 32) return (bits.word[0] >> bit) & 1;
    if (bit < 64) return (bits.word[1] >> (bit - 32)) & 1;
    return false;
  }
  return (bits.word[0] & which) != 0;
}

// Uses the same coding as TestFeatureBit, so the two must change together. For 0xFFFF0021 the word
// is 33 / 32 = 1 and the mask 1 << (33 % 32) = 2. Bit numbers from 64 up change nothing.
void SetFeatureBit(ModelFeatureBits& bits, ModelFeature feature, bool on) {
  const auto which = static_cast<std::uint32_t>(feature);
  std::uint32_t* word = &bits.word[0];
  std::uint32_t mask = which;
  if (which >= 0xFFFF0000u) {
    const std::uint32_t bit = which & 0xFFFF;
    if (bit >= 64) return;
    word = &bits.word[bit / 32];
    mask = 1u << (bit % 32);
  }
  *word = on ? (*word | mask) : (*word & ~mask);
}

bool HasModelFeature(ModelFile* model, ModelFeature feature) {
  ModelFeatureBits bits;
  return ReadModelFeatureBits(model, bits) && TestFeatureBit(bits, feature);
}

// The stored byte is mapped, not returned: 0 gives 1, 1 gives 2, and other values give 0. An item
// that cannot be read counts as a stored 0.
int GetModelKind(ModelFile* model) {
  std::uint8_t kind = 0;
  if (ReadModelHeaderItem(model, model_item::kModelKind, 1, 0, &kind) != kPclOk) return 1;
  if (kind == 0) return 1;
  if (kind == 1) return 2;
  return 0;
}
