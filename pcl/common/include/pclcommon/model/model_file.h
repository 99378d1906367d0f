// Loading the two files of a model database and reading records from them.
//
// A model database is the model file (the printer driver's data file) and the
// base file it names in its header, which lies in the same directory. Both are
// copied into memory whole; every read is a bounds-checked read of that copy,
// so a truncated, corrupt or hostile file gives status 1 (or 8 for a version
// outside the packed range), never a read past its end. Only the model file's
// directory is consulted; the base file contributes record bodies and its
// header items.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "pclcommon/base/pcl_status.h"
#include "pclcommon/model/model_records.h"
#include "vplat/types.h"

struct ModelSharedBlock;

// One loaded DDD file. A zeroed ModelFile is unloaded; the loader fills it.
// It holds no C++ objects, so it may live in a zeroed block of memory.
struct ModelFile {
  const void* loaded;        // non-null while the file is loaded
  std::uint8_t* bytes;       // the copy of the whole file (owned)
  std::uint32_t length;      // of the copy, in bytes
  std::uint32_t pos;         // read position, an absolute offset into the copy
  std::uint16_t source;      // 2 for the model file, 1 for the base file
  std::uint32_t version;     // packed: major << 24 | minor << 16 | build
  std::uint32_t revision;    // format revision (header offset 92)
  ModelFile* owner;          // the model file, for the base file; null for the model file
  ModelSharedBlock* shared;  // owned by the model file, borrowed by the base file
};

// The longest path (in characters, with its terminator) that a file of the
// database may have.
inline constexpr std::size_t kModelPathChars = 260;

// The file of a database that a load found damaged (the last error is then
// ERROR_FILE_CORRUPT): the load checks each file's header, that its header
// items end where the model file's directory begins, and that every entry
// of the directory names a body, in the file the entry says, that begins
// with the entry's key. An entry that cannot be one (a source other than 1
// or 2, key 0, a body inside the header) is the model file's damage; an
// entry that is sound but finds another body there is the damage of the
// file holding the body.
struct ModelDamage {
  std::uint16_t source = 0;  // 2 the model file, 1 the base file; 0 none was found damaged
  std::u16string file;       // its file name, without a directory; empty for bytes without a name
};

// Loads the model file at `path` (its extension must be "DDD" in any case) and
// the base file it names. Both ModelFile objects are given zeroed (a loaded
// one is refused with status 1). On any
// failure both are left unloaded, and `damage` (when given) says which file
// was found damaged. The base file's name must be a plain file
// name: a name with a directory, a drive or "..", or a joined path of 260
// characters or more, is refused (status 1).
[[nodiscard]] PclStatus LoadModelDatabaseFiles(const WCHAR* path, ModelFile* model, ModelFile* base,
                                               ModelDamage* damage = nullptr);

// The same for files already in memory (the bytes are copied): the model file
// and, when its header names one, the base file (`base_bytes` empty: none).
// A base file named by the header but not given gives status 1.
[[nodiscard]] PclStatus LoadModelDatabaseFromBytes(std::span<const std::uint8_t> model_bytes,
                                                   std::span<const std::uint8_t> base_bytes, ModelFile* model,
                                                   ModelFile* base, ModelDamage* damage = nullptr);

// Unloads the base file, then the model file. The OR of both results: 0 when
// both had been loaded, 1 when either had not (also for a model without a base
// file).
PclStatus UnloadModelDatabaseFiles(ModelFile* model, ModelFile* base);

// The revision against which the revision-gated answers of a database are
// given: that of its model file (for a base file, of its owner).
[[nodiscard]] std::uint32_t ModelDatabaseRevision(const ModelFile* file);

// major << 24 | minor << 16 | build.
[[nodiscard]] std::uint32_t PackModelVersion(std::uint32_t major, std::uint32_t minor, std::uint32_t build);

// Parses the 224-byte file header into a new kind-1 record.
[[nodiscard]] PclStatus ReadModelFileHeader(ModelFile* file, std::unique_ptr<ModelFileHeader>& out);

// The number of records of a kind in the model file's directory; 0 when the
// kind has no table or the file is not loaded.
[[nodiscard]] std::uint16_t GetModelRecordCount(ModelFile* file, ModelRecordKind kind);

// The record at 1-based `index` of the kind's table (0 is a bad argument). The
// body is read from the file that the entry's source byte names. With `bulk`
// clear, table data, pictures and option details are skipped.
[[nodiscard]] PclStatus GetModelRecord(bool bulk, ModelFile* model, ModelFile* base, ModelRecordKind kind,
                                       std::uint16_t index, ModelRecordPtr& out);

// With option_index 0: the first record of the kind with that key. With
// option_index n > 0 and kind 3 or 4: the n-th option (kind 13 or 14) of that
// feature (n above the option count: status 2; any other kind: status 1).
[[nodiscard]] PclStatus FindModelRecord(bool bulk, ModelFile* model, ModelFile* base, ModelRecordKind kind,
                                        std::uint16_t key, std::uint16_t option_index, ModelRecordPtr& out);

// Parses the body at the read position of `body_file`.
[[nodiscard]] PclStatus ParseModelRecord(bool bulk, ModelFile* body_file, ModelFile* model, ModelFile* base,
                                         ModelRecordKind kind, ModelRecordPtr& out);

// Frees a record when `kind` is its kind or -1 (any); 0 when it was freed.
// A null record, or one of another kind, gives 1 and is left with the caller,
// who still owns it.
[[nodiscard]] PclStatus FreeModelRecord(ModelRecordPtr& record, int kind);

// 1 after freeing a size-pair record, 0 for a null one.
[[nodiscard]] int FreeSizePairRecord(ModelRecordPtr& record);

// Reads a stored string of `length` bytes at the read position: a string
// resource reference or a bit-inverted text. `length` becomes the byte length
// of the UTF-16 text with its terminator.
[[nodiscard]] PclStatus ReadStoredString(ModelFile* file, std::uint16_t& length, ModelText& out);

// Replaces a typed value of type 128 by the value array (kind 20) it names;
// other values stay as they are.
[[nodiscard]] PclStatus ResolveValueArray(ModelFile* model, ModelTypedValue& value);
