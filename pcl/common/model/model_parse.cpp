// Parsing record bodies of kinds 3 to 23 into their in-memory records.
#include <algorithm>
#include <cstring>
#include <new>

#include "model/model_internal.h"

using namespace model_detail;

namespace {

// Reads the fields of one body in order; the first failure is kept and every
// later read does nothing.
class BodyParser {
 public:
  // Parsing starts at the body file's read position but goes on with a reader of its own, so the
  // position may be moved by other lookups meanwhile. A start past the end is recorded as a
  // failure at once.
  BodyParser(bool bulk, ModelFile* body, ModelFile* model, ModelFile* base)
      : bulk_(bulk), body_(body), model_(model), base_(base), r_(ReaderAt(body, body->pos)) {
    if (body->pos > body->length) status_ = kPclBadArgument;
  }

  bool ok() const { return status_ == kPclOk; }
  PclStatus status() const { return status_; }
  bool bulk() const { return bulk_; }
  // The layout follows the revision of the file the body lies in, which may be the base file and
  // not the model file.
  std::uint32_t revision() const { return body_->revision; }
  std::size_t pos() const { return r_.pos(); }
  // Later failures do not replace the first one, so the status tells the original cause.
  void fail(PclStatus s) {
    if (status_ == kPclOk) status_ = s;
  }
  void check(PclStatus s) {
    if (s != kPclOk) fail(s);
  }

  // Reads as many bytes as the field's type has, so the width of a record's field is also its
  // width in the file: changing the type changes the layout. Types that are not 1 or 2 bytes wide
  // are read as 4 bytes.
  template <typename T>
  void num(T& v) {
    if (!ok()) return;
    bool done = false;
    if constexpr (sizeof(T) == 1) {
      std::uint8_t x = 0;
      done = r_.u8(x);
      v = static_cast<T>(x);
    } else if constexpr (sizeof(T) == 2) {
      std::uint16_t x = 0;
      done = r_.u16(x);
      v = static_cast<T>(x);
    } else {
      std::uint32_t x = 0;
      done = r_.u32(x);
      v = static_cast<T>(x);
    }
    if (!done) fail(kPclBadArgument);
  }
  void skip(std::size_t n) {
    if (ok() && !r_.skip(n)) fail(kPclBadArgument);
  }
  void name(ModelText& out) {
    if (ok()) check(ReadName(body_, r_, out));
  }
  void text(std::uint16_t n, ModelText& out) {
    if (ok()) check(ReadStoredStringAt(body_, r_, n, out));
  }
  void typed(ModelTypedValue& out) {
    if (ok()) check(ReadTypedValue(body_, r_, out));
  }
  void slot(ModelSlotValue& out) {
    if (ok()) check(ReadSlotValue(body_, r_, out));
  }
  // u16 length (or u32 with `wide`), then the bytes: copied, or skipped.
  void block(bool wide, bool copy, std::vector<std::uint8_t>* out) {
    std::uint32_t n = 0;
    if (wide) {
      num(n);
    } else {
      std::uint16_t n16 = 0;
      num(n16);
      n = n16;
    }
    if (!ok()) return;
    std::span<const std::uint8_t> b;
    if (!r_.bytes(n, b)) return fail(kPclBadArgument);
    // The reader has passed the bytes by now in either case; without `copy` the block is merely
    // skipped and the fields after it still line up.
    if (copy && out) out->assign(b.begin(), b.end());
  }
  // The span points into the file's copy and is empty after a failure. Whoever keeps it depends on
  // the file staying loaded.
  std::span<const std::uint8_t> view(std::size_t n) {
    std::span<const std::uint8_t> b;
    if (ok() && !r_.bytes(n, b)) fail(kPclBadArgument);
    return b;
  }

  // Counted array: u32 byte length, u16 count, elements. `min_size` bounds
  // the room reserved for a count that the rest of the file cannot hold.
  template <typename T, typename ReadOne>
  void counted(std::vector<T>& out, std::size_t min_size, ReadOne read_one) {
    // The byte length is read to get past it but is not compared with the elements; only
    // skip_counted makes use of it.
    std::uint32_t byte_length = 0;
    std::uint16_t count = 0;
    num(byte_length);
    num(count);
    if (!ok()) return;
    out.clear();
    // A damaged count must not cause a large allocation: with a count of 65535, 900 bytes left and
    // a `min_size` of 9, room for 101 elements is reserved. `min_size` is a divisor and must not
    // be 0.
    out.reserve(std::min<std::size_t>(count, r_.remaining() / min_size + 1));
    for (std::uint16_t i = 0; i < count && ok(); ++i) {
      out.emplace_back();
      read_one(out.back());
    }
    // An array that broke off is emptied, so no half-read element is left in it.
    if (!ok()) out.clear();
  }
  void keys(std::vector<std::uint16_t>& out) {
    counted(out, 2, [&](std::uint16_t& k) { num(k); });
  }
  // Skips a counted array by its byte length.
  void skip_counted() {
    // The skip begins at the u16 count, so the stored byte length has to cover the count as well
    // as the elements.
    std::uint32_t byte_length = 0;
    num(byte_length);
    skip(byte_length);
  }
  void value_item(ModelValueItem& item) {
    num(item.kept);
    num(item.op);
    num(item.setting);
    typed(item.operand);
  }
  void conditions(std::vector<ModelValueItem>& out) {
    // A condition is a value item with a connector after it, hence a smallest size of 9 where a
    // plain value item has 8.
    counted(out, 9, [&](ModelValueItem& item) {
      value_item(item);
      num(item.connector);
    });
  }
  void value_items(std::vector<ModelValueItem>& out) {
    counted(out, 8, [&](ModelValueItem& item) { value_item(item); });
  }
  // The two size pairs of the kind-17 record with `key`.
  void pair(std::uint16_t key, ModelSizePair& out) {
    // This parses another record while the current one is still open, and that moves the read
    // position of the file it lies in. The current parser is not disturbed because it reads
    // through `r_`. A missing pair fails the whole record with the lookup's status.
    if (!ok()) return;
    ModelRecordPtr rec;
    const PclStatus s = FindModelRecord(false, model_, base_, ModelRecordKind::kSizePair, key, 0, rec);
    if (s != kPclOk) return fail(s);
    out = static_cast<ModelSizePairRecord*>(rec.get())->pair;
  }

  // Sets the read position just past what was read, undoing any move made by pair(). After a
  // failure the position is not set here.
  void finish() {
    if (ok()) body_->pos = static_cast<std::uint32_t>(r_.pos());
  }

 private:
  bool bulk_;
  ModelFile* body_;
  ModelFile* model_;
  ModelFile* base_;
  vbytes::ByteReader r_;
  PclStatus status_ = kPclOk;
};

// The fields up to the option list are also walked by OptionKey without this parser, so their
// order and widths must agree in both places.
void ParseFeature(BodyParser& p, ModelFeatureRecord& r) {
  p.name(r.name);
  p.num(r.list_kind);
  p.num(r.default_option);
  p.num(r.size_pair_key);
  p.keys(r.options);
  p.keys(r.first_rules);
  p.keys(r.second_rules);
  p.num(r.blob_key);
  // Fields added by later revisions are read only from files that have them; reading one from an
  // older file would run into the bytes after the record.
  if (p.revision() >= model_revision::kSecondNames) p.name(r.name2);
}

void ParseTray(BodyParser& p, ModelTrayRecord& r) {
  std::uint16_t pair = 0;
  p.name(r.name);
  p.num(pair);
  p.num(r.code);
  p.keys(r.papers);
  p.keys(r.feeds);
  if (p.revision() >= model_revision::kTrayFlags) p.num(r.flag);
  if (p.revision() >= model_revision::kSecondNames) p.name(r.name2);
  // The key is stored near the front, but the pair is looked up only after the tray's own fields
  // have been read.
  p.pair(pair, r.area);
}

void ParseRule(BodyParser& p, ModelRuleRecord& r) {
  p.value_item(r.trigger);
  p.num(r.flags);
  p.name(r.name);
  p.conditions(r.conditions);
  p.value_items(r.actions);
}

void ParsePaper(BodyParser& p, ModelPaperRecord& r) {
  std::uint16_t size = 0, printable = 0, margins = 0, range = 0;
  p.name(r.name);
  p.num(r.kept);
  p.num(size);
  p.num(printable);
  p.num(margins);
  p.num(r.media);
  p.num(r.kept2);
  if (p.revision() >= model_revision::kTrayFlags) {
    p.num(r.check_mode);
    p.num(range);
  }
  if (p.revision() >= model_revision::kExtraFields) p.num(r.extra);
  p.pair(size, r.size);
  p.pair(printable, r.printable);
  p.pair(margins, r.margins);
  // Range key 0 means no range, and files older than kTrayFlags leave it 0. The three pairs above
  // have no such exception: if one is missing, the paper is refused.
  if (range != 0) p.pair(range, r.range);
}

// u16 count, count u16 lengths, then the texts of those lengths.
void TextList(BodyParser& p, std::vector<ModelText>& out) {
  // All lengths stand in front of all texts, so they are collected first. With a count of 2 and
  // lengths 6 and 10, the texts take the 16 bytes after the second length.
  std::uint16_t count = 0;
  p.num(count);
  std::vector<std::uint16_t> lengths;
  for (std::uint16_t i = 0; i < count && p.ok(); ++i) {
    std::uint16_t n = 0;
    p.num(n);
    lengths.push_back(n);
  }
  out.reserve(lengths.size());
  for (std::uint16_t n : lengths) {
    if (!p.ok()) break;
    out.emplace_back();
    p.text(n, out.back());
  }
}

void ParseTable(BodyParser& p, ModelTableRecord& r) {
  p.name(r.name);
  p.name(r.name2);
  TextList(p, r.texts1);
  TextList(p, r.texts2);
  p.block(false, false, nullptr);
  // Outside bulk mode the data is skipped and stays empty, yet the fields behind it are still
  // read.
  p.block(true, p.bulk(), &r.data);
  p.num(r.extra);
  if (p.revision() >= model_revision::kSecondNames) {
    std::uint16_t count = 0;
    p.num(count);
    for (std::uint16_t i = 0; i < count && p.ok(); ++i) {
      r.entries.emplace_back();
      p.slot(r.entries.back());
    }
  }
}

void ParsePicture(BodyParser& p, ModelPictureRecord& r) {
  p.num(r.format);
  p.num(r.value1);
  p.num(r.value2);
  p.block(false, false, nullptr);
  // Without bulk the record ends here with its format and two values: the format is not checked
  // and the picture stays empty.
  if (!p.bulk() || !p.ok()) return;
  if (r.format != 1 && r.format != 2) return p.fail(kPclBadArgument);
  std::uint32_t total = 0;
  p.num(total);
  constexpr std::uint32_t kBitmapFileHeader = 14;
  // The stored size includes the 14-byte bitmap file header, which is dropped: a size of 1014
  // gives 1000 bytes. Without this check a smaller size would put the start of the copy past its
  // end. Exactly 14 gives an empty picture, for which GetModelImage answers false.
  if (p.ok() && total < kBitmapFileHeader) return p.fail(kPclBadArgument);
  const auto bytes = p.view(total);
  if (p.ok()) r.picture.assign(bytes.begin() + kBitmapFileHeader, bytes.end());
}

void ParseOption(BodyParser& p, ModelOptionRecord& r) {
  p.name(r.name);
  p.num(r.linked_kind);
  p.num(r.linked_key);
  if (p.bulk()) {
    p.num(r.size_pair_key);
    p.keys(r.first_rules);
    p.keys(r.second_rules);
  } else {
    // Stands for the size pair key and the two rule lists of the bulk branch. Both branches must
    // end at the same byte, because the option's value is read next.
    p.skip(2);
    p.skip_counted();
    p.skip_counted();
  }
  p.typed(r.value);
  p.num(r.blob_key);
}

void ParsePjlItem(BodyParser& p, ModelPjlItemRecord& r) {
  p.num(r.setting);
  p.conditions(r.conditions);
  p.name(r.name);
  p.name(r.text);
  if (p.revision() >= model_revision::kExtraFields) p.num(r.extra);
}

void ParseValueArray(BodyParser& p, ModelValueArrayRecord& r) {
  p.num(r.kept);
  p.num(r.element_type);
  p.num(r.element_size);
  p.num(r.skipped);
  p.num(r.count);
  // Five elements of 4 bytes need 20 bytes in the file. They are not copied: `elements` points
  // into the file's copy and the record does not own them.
  const auto bytes = p.view(static_cast<std::size_t>(r.count) * r.element_size);
  if (p.ok()) r.elements = bytes.data();
}

void ParsePreset(BodyParser& p, ModelPresetRecord& r) {
  p.name(r.name);
  p.num(r.skipped);
  std::uint16_t count = 0;
  p.num(count);
  for (std::uint16_t i = 0; i < count && p.ok(); ++i) {
    r.entries.emplace_back();
    p.num(r.entries.back().setting);
    p.slot(r.entries.back().value);
  }
}

void ParseStringTable(BodyParser& p, ModelStringTableRecord& r) {
  p.num(r.kept1);
  p.num(r.kept2);
  p.num(r.value_type);
  p.num(r.value_size);
  // Flags are widened to 4 bytes when their values are read below, so the stored size would no
  // longer fit them.
  if (r.value_type == model_type::kFlag) r.value_size = 4;
  p.num(r.kept3);
  p.num(r.extra);
  p.num(r.kept4);
  // The smallest sizes are those of empty elements: a name is at least its u16 length, a value at
  // least its type byte and u16 length.
  p.counted(r.strings, 2, [&](ModelText& t) { p.name(t); });
  p.counted(r.values, 3, [&](ModelSlotValue& v) { p.slot(v); });
}

// A failed allocation gives null here and no exception. The vectors inside a record can still
// throw, which ParseModelRecord catches.
template <typename T>
std::unique_ptr<T> NewRecord() {
  return std::unique_ptr<T>(new (std::nothrow) T);
}

// Allocates the record of a kind and parses its fields.
ModelRecordPtr ParseKind(BodyParser& p, ModelRecordKind kind) {
  using K = ModelRecordKind;
  // A null result has two meanings, told apart by the parser's status: still ok means that memory
  // ran out, a failure means that the kind was refused.
  switch (kind) {
    case K::kOptionFeature:
    case K::kSettingFeature: {
      auto r = NewRecord<ModelFeatureRecord>();
      if (r) ParseFeature(p, *r);
      return r;
    }
    case K::kInputTray:
    case K::kOutputTray: {
      auto r = NewRecord<ModelTrayRecord>();
      if (r) ParseTray(p, *r);
      return r;
    }
    case K::kFirstPassRule:
    case K::kSecondPassRule: {
      auto r = NewRecord<ModelRuleRecord>();
      if (r) ParseRule(p, *r);
      return r;
    }
    case K::kPlacedPicture: {
      auto r = NewRecord<ModelPlacedPictureRecord>();
      if (!r) return r;
      p.conditions(r->conditions);
      p.num(r->placement.x);
      p.num(r->placement.y);
      p.num(r->placement.key);
      return r;
    }
    case K::kPaper: {
      auto r = NewRecord<ModelPaperRecord>();
      if (r) ParsePaper(p, *r);
      return r;
    }
    case K::kTable: {
      auto r = NewRecord<ModelTableRecord>();
      if (r) ParseTable(p, *r);
      return r;
    }
    case K::kPicture: {
      auto r = NewRecord<ModelPictureRecord>();
      if (r) ParsePicture(p, *r);
      return r;
    }
    case K::kOptionFeatureOption:
    case K::kSettingFeatureOption: {
      auto r = NewRecord<ModelOptionRecord>();
      if (r) ParseOption(p, *r);
      return r;
    }
    case K::kPjlItem: {
      auto r = NewRecord<ModelPjlItemRecord>();
      if (r) ParsePjlItem(p, *r);
      return r;
    }
    case K::kConditionalData: {
      auto r = NewRecord<ModelConditionalDataRecord>();
      if (!r) return r;
      p.conditions(r->conditions);
      p.num(r->byte1);
      p.num(r->byte2);
      p.block(false, true, &r->data);
      return r;
    }
    case K::kSizePair: {
      auto r = NewRecord<ModelSizePairRecord>();
      if (!r) return r;
      p.num(r->pair.first.width);
      p.num(r->pair.first.height);
      p.num(r->pair.second.width);
      p.num(r->pair.second.height);
      return r;
    }
    case K::kDataBlob: {
      auto r = NewRecord<ModelBlobRecord>();
      if (!r) return r;
      r->blob = NewRecord<ModelBlobCopy>();
      if (!r->blob) return nullptr;
      r->blob->kind = KindNumber(K::kBlobCopy);
      p.block(false, true, &r->blob->data);
      return r;
    }
    case K::kByteSetting: {
      // This kind exists only from revision kTrayFlags on; in an older file it is treated as
      // damage.
      if (p.revision() < model_revision::kTrayFlags) {
        p.fail(kPclBadArgument);
        return nullptr;
      }
      auto r = NewRecord<ModelByteSettingRecord>();
      if (!r) return r;
      p.name(r->name);
      p.num(r->value);
      if (p.revision() >= model_revision::kSecondNames) p.name(r->name2);
      return r;
    }
    case K::kValueArray: {
      auto r = NewRecord<ModelValueArrayRecord>();
      if (r) ParseValueArray(p, *r);
      return r;
    }
    case K::kPreset: {
      auto r = NewRecord<ModelPresetRecord>();
      if (r) ParsePreset(p, *r);
      return r;
    }
    case K::kStringTable: {
      auto r = NewRecord<ModelStringTableRecord>();
      if (r) ParseStringTable(p, *r);
      return r;
    }
    case K::kValueMap: {
      auto r = NewRecord<ModelValueMapRecord>();
      if (!r) return r;
      p.conditions(r->conditions);
      p.counted(r->map, 6, [&](ModelThreeKey& k) {
        p.num(k.kept);
        p.num(k.tray);
        p.num(k.value);
      });
      return r;
    }
    case K::kFileHeader:
    case K::kUnused:
    case K::kValueItem:
    case K::kSizePairCopy:
    case K::kBlobCopy:
    case K::kOptionValueCopy:
      break;
  }
  // Without this failure the null result would be reported as lack of memory.
  p.fail(kPclBadArgument);
  return nullptr;
}

}  // namespace

namespace model_detail {

// The value ends up in one of two places: numbers and texts in memory that `out` owns, everything
// else as a pointer into the file's copy with `owned` left false. Such a borrowed value lasts only
// as long as the file is loaded.
PclStatus ReadTypedValue(ModelFile* file, vbytes::ByteReader& r, ModelTypedValue& out) {
  out = ModelTypedValue{};
  std::uint8_t type = 0;
  std::uint16_t length = 0;
  if (!r.u8(type) || !r.u16(length)) return kPclBadArgument;
  out.type = type;
  out.length = length;
  // Length 0 is valid and means no value, for flags and longs too: nothing more is read and the
  // count keeps its default.
  if (length == 0) return kPclOk;  // no value
  switch (type) {
    case model_type::kFlag:
    case model_type::kLong: {
      // One byte, or four, whatever the length says.
      std::uint32_t v = 0;
      // A long stored with length 2 still takes four bytes from the reader, and a flag takes one.
      // Each non-zero flag becomes 1, and both types are reported with length 4.
      if (type == model_type::kFlag) {
        std::uint8_t b = 0;
        if (!r.u8(b)) return kPclBadArgument;
        v = b != 0 ? 1 : 0;
      } else if (!r.u32(v)) {
        return kPclBadArgument;
      }
      out.bytes.reset(new (std::nothrow) std::uint8_t[4]);
      if (!out.bytes) return kPclOutOfMemory;
      vbytes::store_u32(out.bytes.get(), v);
      out.value = out.bytes.get();
      out.length = 4;
      out.owned = true;
      break;
    }
    case model_type::kText: {
      ModelText t;
      const PclStatus s = ReadStoredStringAt(file, r, length, t);
      if (s != kPclOk) return s;
      // The length from here on is that of the decoded text and no longer the stored byte count.
      out.length = t.size;
      out.text = std::move(t.chars);
      out.value = out.text.get();
      out.owned = true;
      break;
    }
    default: {
      std::span<const std::uint8_t> b;
      if (!r.bytes(length, b)) return kPclBadArgument;
      out.value = b.data();
      break;
    }
  }
  out.count = out.value ? 1 : 0;
  return kPclOk;
}

// Reads through ReadTypedValue and then takes the value over, so that an entry does not point into
// the file's copy. An item without a value succeeds with `has_value` false.
PclStatus ReadSlotValue(ModelFile* file, vbytes::ByteReader& r, ModelSlotValue& out) {
  out = ModelSlotValue{};
  ModelTypedValue v;
  const PclStatus s = ReadTypedValue(file, r, v);
  if (s != kPclOk) return s;
  out.type = v.type;
  out.length = v.length;
  out.has_value = v.has_value();
  if (!out.has_value) return kPclOk;
  if (v.type == model_type::kText) {
    out.text.size = v.length;
    out.text.chars = std::move(v.text);
    const WCHAR* p = out.text.get();
    // For a text the slot holds the address of the characters, not the characters. They must
    // already have been moved into `out.text`, which owns them, and the slot is usable only while
    // it keeps them.
    std::memcpy(out.slot, &p, sizeof(p));
    return kPclOk;
  }
  // A value that does not fit its 8-byte slot cannot be handed out: the
  // record is refused rather than cut.
  if (v.length > sizeof(out.slot)) return kPclBadArgument;
  std::memcpy(out.slot, v.value, v.length);
  return kPclOk;
}

}  // namespace model_detail

// The record begins at the body file's read position. `out` is assigned as the last step, so it is
// null after every failure.
PclStatus ParseModelRecord(bool bulk, ModelFile* body_file, ModelFile* model, ModelFile* base, ModelRecordKind kind,
                           ModelRecordPtr& out) {
  out.reset();
  if (!IsLoaded(body_file)) return kPclBadArgument;
  const std::uint16_t k = KindNumber(kind);
  if (k < 3 || k > 23) return kPclBadArgument;
  try {
    BodyParser p(bulk, body_file, model, base);
    std::uint32_t skipped = 0;
    std::uint16_t key = 0;
    // Each body starts with a u32 that is not kept and its u16 key, the 6 bytes OptionKey skips.
    p.num(skipped);
    p.num(key);
    ModelRecordPtr record = ParseKind(p, kind);
    if (!record && p.ok()) return kPclOutOfMemory;
    // A body whose fields run past its file, or hold what no field can, is
    // damaged; a text that could not be converted keeps its own cause.
    if (p.status() == kPclBadArgument) return ReportDamage("model database: a record is damaged");
    // Other causes, such as a size pair that was not found, are passed on without a damage report.
    // Past this line the record is not null, since a null with an ok status was answered above.
    if (!p.ok()) return p.status();
    record->key = key;
    record->kind = k;
    record->source = body_file->source;
    record->file = body_file;
    p.finish();
    out = std::move(record);
    // bad_alloc from a growing vector is turned into a status below, so lack of memory reaches the
    // caller in the same form as a failed NewRecord.
    return kPclOk;
  } catch (const std::bad_alloc&) {
    return kPclOutOfMemory;
  }
}
