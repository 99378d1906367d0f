// Internals shared by the files of the model database reader: the shared
// block with its scratch buffers, the checked reading of a file's copy and the
// small readers that record parsing and the queries both use.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "pclcommon/model/model_file.h"
#include "vplat/bytes.h"

struct ModelScratchSlot {
  std::uint32_t capacity = 0;
  std::unique_ptr<std::uint8_t[]> buffer;
  bool in_use = false;
};

// One per model database: made with the model file, borrowed by the base file.
struct ModelSharedBlock {
  ModelScratchSlot slots[4];
  std::uint32_t references_off = 0;      // always 0: references are tried while enabled
  std::uint32_t references_enabled = 1;  // cleared for good when module 1 cannot be loaded
  HMODULE module1 = nullptr;             // resource module 1, loaded on first need
};

namespace model_detail {

[[nodiscard]] inline bool IsLoaded(const ModelFile* f) { return f && f->loaded && f->bytes; }

// The model file of the database a file belongs to.
[[nodiscard]] inline ModelFile* ModelOf(ModelFile* f) { return f && f->owner ? f->owner : f; }

// A checked reader over the file's copy, at the file's read position.
[[nodiscard]] inline vbytes::ByteReader ReaderAt(const ModelFile* f, std::size_t pos) {
  vbytes::ByteReader r(f->bytes, f->length);
  if (!r.seek(pos)) r = vbytes::ByteReader(f->bytes, 0);  // no bytes to read at an offset past the end
  return r;
}

// A scratch buffer of at least max(n, 1024) bytes from the shared block, or
// null when every slot is taken or memory runs out.
[[nodiscard]] std::uint8_t* TakeScratch(ModelSharedBlock* shared, std::size_t n);
void ReleaseScratch(ModelSharedBlock* shared, const std::uint8_t* buffer);

// A stored string of `n` bytes at the reader's position (the reader moves past
// it). `allow_references` false reads it as inverted text whatever its form
// (used for the names of the resource modules themselves).
[[nodiscard]] PclStatus ReadStoredStringAt(ModelFile* file, vbytes::ByteReader& r, std::uint16_t n, ModelText& out,
                                           bool allow_references = true);
// u16 length, then the stored string.
[[nodiscard]] PclStatus ReadName(ModelFile* file, vbytes::ByteReader& r, ModelText& out);
// Skips u16 length and the bytes of a stored string.
[[nodiscard]] bool SkipName(vbytes::ByteReader& r);

// byte type, u16 length, value.
[[nodiscard]] PclStatus ReadTypedValue(ModelFile* file, vbytes::ByteReader& r, ModelTypedValue& out);

// A value copied into an entry's slot (texts decoded; numbers of at most 8
// bytes, types 1 and 10 widened to 4).
[[nodiscard]] PclStatus ReadSlotValue(ModelFile* file, vbytes::ByteReader& r, ModelSlotValue& out);

// Header items. FindItem gives the offset of an item's data (in front of its
// stored count, if any) and its shape; ItemCount its element count; ReadItemText
// decodes text element `index` of a text item. None of them moves the file's
// read position.
[[nodiscard]] PclStatus FindItem(const ModelFile* f, std::uint8_t id, std::size_t& offset,
                                 const ModelItemShape*& shape);
[[nodiscard]] PclStatus ItemCount(const ModelFile* f, std::uint8_t id, std::uint16_t& count);
[[nodiscard]] PclStatus ReadItemText(ModelFile* f, std::uint8_t id, std::uint16_t index, ModelText& out,
                                     bool allow_references = true);

// A record entry of the model file's directory.
struct ModelEntry {
  std::uint8_t source = 0;
  std::uint16_t key = 0;
  std::uint32_t offset = 0;
};
// The kind table of `kind`: its entry count and the offset of its first entry.
[[nodiscard]] PclStatus FindKindTable(ModelFile* model, ModelRecordKind kind, std::uint16_t& count, std::size_t& first);
PclStatus EntryByIndex(ModelFile* model, ModelRecordKind kind, std::uint16_t index, ModelEntry& out);
[[nodiscard]] PclStatus EntryByKey(ModelFile* model, ModelRecordKind kind, std::uint16_t key, ModelEntry& out);
// The key of option `n` (1-based) of the kind-3 or kind-4 feature with
// `feature_key`, read from the feature's body without parsing it.
[[nodiscard]] PclStatus OptionKey(ModelFile* model, ModelFile* base, ModelRecordKind kind, std::uint16_t feature_key,
                                  std::uint16_t n, std::uint16_t& option_key);
// The file that holds the body of an entry: the model file for source 2,
// else the base file; null when that file is not loaded.
[[nodiscard]] ModelFile* BodyFile(ModelFile* model, ModelFile* base, std::uint8_t source);
// Parses the record an entry names.
[[nodiscard]] PclStatus ParseEntry(bool bulk, ModelFile* model, ModelFile* base, ModelRecordKind kind,
                                   const ModelEntry& e, ModelRecordPtr& out);

// Resource module `element` of the file's item 35, loaded for its resources
// from the module directory; null when it cannot be.
[[nodiscard]] HMODULE LoadNamedModule(ModelFile* file, std::uint16_t element);

// The database's frame: the header items of both files meet their
// directories, and every entry of the model file's kind tables names a body
// that begins with its key. Status 1 with ReportDamage when it does not,
// and in `damaged` the source of the file found damaged (ModelDamage).
[[nodiscard]] PclStatus CheckDatabaseFrame(ModelFile* model, ModelFile* base, std::uint16_t& damaged);
// A file found damaged where it is read: traces `what`, sets the last error
// to ERROR_FILE_CORRUPT and answers status 1.
PclStatus ReportDamage(const char* what);

// ANSI text up to its first zero (or the end) as UTF-16 with a terminator.
[[nodiscard]] PclStatus AnsiToText(const std::uint8_t* ansi, std::size_t n, ModelText& out);
// A UTF-16 text (without terminator) as a ModelText.
[[nodiscard]] PclStatus MakeText(std::u16string_view s, ModelText& out);

}  // namespace model_detail
