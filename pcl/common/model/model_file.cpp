// Loading and unloading the files of a model database, the file header with
// its version text, and the shared block with its scratch buffers.
#include <cstring>
#include <new>

#include "model/model_hooks.h"
#include "model/model_internal.h"
#include "model/model_system.h"
#include "pclcommon/base/utilities.h"

using namespace model_detail;

namespace {

// The version text: any characters up to and including the first ':', the
// major number, one separator, the minor number, one separator and the build
// number, which ends at the first non-digit or the end of the field.
bool ParseVersionText(const std::uint8_t* text, std::size_t n, std::uint16_t& major, std::uint16_t& minor,
                      std::uint16_t& build) {
  std::size_t i = 0;
  while (i < n && text[i] != ':') ++i;
  if (i == n) return false;
  ++i;
  auto number = [&](std::uint32_t limit, std::uint32_t& out) {
    const std::size_t start = i;
    std::uint32_t v = 0;
    while (i < n && text[i] >= '0' && text[i] <= '9') {
      v = v * 10 + static_cast<std::uint32_t>(text[i] - '0');
      if (v > limit) return false;
      ++i;
    }
    out = v;
    return i > start;
  };
  std::uint32_t a = 0, b = 0, c = 0;
  if (!number(255, a)) return false;
  if (i >= n) return false;
  ++i;  // the separator
  if (!number(255, b)) return false;
  if (i >= n) return false;
  ++i;
  if (!number(65535, c)) return false;
  major = static_cast<std::uint16_t>(a);
  minor = static_cast<std::uint16_t>(b);
  build = static_cast<std::uint16_t>(c);
  return true;
}

PclStatus ReadHeaderText(const ModelFile* f, std::size_t offset, std::size_t n, ModelText& out) {
  if (!vbytes::in_bounds(f->length, offset, n)) return kPclBadArgument;
  return AnsiToText(f->bytes + offset, n, out);
}

void FreeSharedBlock(ModelSharedBlock* shared) {
  if (!shared) return;
  if (shared->module1) model_system::FreeResourceModule(shared->module1);
  delete shared;
}

// Takes over a copy of a file's bytes; a file without owner gets a new shared
// block.
PclStatus AttachCopy(ModelFile* f, std::unique_ptr<std::uint8_t[]> bytes, std::uint32_t length, ModelFile* owner,
                     std::uint16_t source) {
  std::memset(f, 0, sizeof(*f));
  if (owner) {
    f->shared = owner->shared;
  } else {
    f->shared = new (std::nothrow) ModelSharedBlock;
    if (!f->shared) return kPclOutOfMemory;
  }
  f->bytes = bytes.release();
  f->length = length;
  f->loaded = f->bytes;
  f->owner = owner;
  f->source = source;
  return kPclOk;
}

PclStatus CopyBytes(std::span<const std::uint8_t> in, std::unique_ptr<std::uint8_t[]>& out) {
  if (in.size() > 0xFFFFFFFFu) return kPclBadArgument;
  out.reset(new (std::nothrow) std::uint8_t[in.empty() ? 1 : in.size()]);
  if (!out) return kPclOutOfMemory;
  if (!in.empty()) std::memcpy(out.get(), in.data(), in.size());
  return kPclOk;
}

// Parses the header and keeps the version and the revision in the file.
PclStatus CheckVersion(ModelFile* f) {
  std::unique_ptr<ModelFileHeader> header;
  const PclStatus s = ReadModelFileHeader(f, header);
  // A header cut short or a version text that does not parse: texts that
  // could not be converted keep their own cause.
  if (s == kPclBadArgument) return ReportDamage("model database: the file header is damaged");
  if (s != kPclOk) return s;
  f->version = PackModelVersion(header->major, header->minor, header->build);
  f->revision = header->revision;
  return kPclOk;
}

PclStatus UnloadFile(ModelFile* f) {
  if (!f) return kPclBadArgument;
  const PclStatus result = IsLoaded(f) ? kPclOk : kPclBadArgument;
  delete[] f->bytes;
  if (!f->owner) FreeSharedBlock(f->shared);
  std::memset(f, 0, sizeof(*f));
  return result;
}

}  // namespace

namespace model_detail {

std::uint8_t* TakeScratch(ModelSharedBlock* shared, std::size_t n) {
  if (!shared) return nullptr;
  const std::size_t want = n < 1024 ? 1024 : n;
  for (ModelScratchSlot& slot : shared->slots) {
    if (slot.in_use) continue;
    if (slot.capacity < want) {
      slot.buffer.reset(new (std::nothrow) std::uint8_t[want]);
      slot.capacity = slot.buffer ? static_cast<std::uint32_t>(want) : 0;
      if (!slot.buffer) return nullptr;
    }
    slot.in_use = true;
    return slot.buffer.get();
  }
  return nullptr;
}

void ReleaseScratch(ModelSharedBlock* shared, const std::uint8_t* buffer) {
  if (!shared || !buffer) return;
  for (ModelScratchSlot& slot : shared->slots)
    if (slot.buffer.get() == buffer) slot.in_use = false;
}

}  // namespace model_detail

std::uint32_t PackModelVersion(std::uint32_t major, std::uint32_t minor, std::uint32_t build) {
  return (major << 24) + (minor << 16) + build;
}

std::uint32_t ModelDatabaseRevision(const ModelFile* file) {
  if (!file) return 0;
  const ModelFile* model = file->owner ? file->owner : file;
  return model->revision;
}

PclStatus ReadModelFileHeader(ModelFile* file, std::unique_ptr<ModelFileHeader>& out) {
  out.reset();
  if (!IsLoaded(file)) return kPclBadArgument;
  if (file->length < kModelHeaderSize) return kPclBadArgument;
  auto header = std::unique_ptr<ModelFileHeader>(new (std::nothrow) ModelFileHeader);
  if (!header) return kPclOutOfMemory;
  header->kind = KindNumber(ModelRecordKind::kFileHeader);
  header->file = file;
  header->source = file->source;
  file->pos = 0;
  PclStatus s = ReadHeaderText(file, 0, kModelNameField, header->database_name);
  if (s != kPclOk) return s;
  if (!ParseVersionText(file->bytes + kModelVersionOffset, kModelVersionField, header->major, header->minor,
                        header->build))
    return kPclBadArgument;
  // The revision is the one big-endian number of the format; its bytes are
  // taken as unsigned.
  vbytes::ByteReader r(file->bytes, file->length);
  if (!r.seek(kModelRevisionOffset) || !r.u32be(header->revision)) return kPclBadArgument;
  s = ReadHeaderText(file, kModelNameOffset, kModelNameField, header->model_name);
  if (s != kPclOk) return s;
  s = ReadHeaderText(file, kModelBaseNameOffset, kModelNameField, header->base_name);
  if (s != kPclOk) return s;
  file->pos = static_cast<std::uint32_t>(kModelHeaderSize);
  out = std::move(header);
  return kPclOk;
}

namespace model_detail {

// Loads the model file from its bytes and checks it; then the base file it
// names, whose bytes `read_base` supplies for the name. A file found
// damaged is named in `damage` (the base file by its name; the model file's
// name is the caller's).
template <typename ReadBase>
PclStatus LoadDatabase(std::unique_ptr<std::uint8_t[]> model_bytes, std::uint32_t model_length, ModelFile* model,
                       ModelFile* base, ModelDamage* damage, ReadBase read_base) {
  std::memset(base, 0, sizeof(*base));
  ModelText name;
  // Unloads both; `in` is the source of the file found damaged, 0 when the
  // failure is no damage.
  auto fail = [&](PclStatus s, std::uint16_t in) {
    if (IsLoaded(base)) UnloadFile(base);
    std::memset(base, 0, sizeof(*base));
    UnloadFile(model);
    if (damage && in != 0) {
      damage->source = in;
      damage->file = in == kSourceBaseFile ? std::u16string(name.view()) : std::u16string();
    }
    return s;
  };
  // A header that does not read is damage; running out of memory is not.
  auto damaged_if_bad = [](PclStatus s, std::uint16_t in) { return s == kPclBadArgument ? in : std::uint16_t{0}; };
  PclStatus s = AttachCopy(model, std::move(model_bytes), model_length, nullptr, kSourceModelFile);
  if (s != kPclOk) return fail(s, 0);
  s = CheckVersion(model);
  if (s != kPclOk) return fail(s, damaged_if_bad(s, kSourceModelFile));
  s = ReadHeaderText(model, kModelBaseNameOffset, kModelNameField, name);
  base->source = kSourceBaseFile;
  if (s == kPclOk && name.size > 2) {
    // The model file's header names the base file.
    if (!IsPlainFileName(name.view()))
      return fail(ReportDamage("model database: refused base file name with a directory part"), kSourceModelFile);
    std::unique_ptr<std::uint8_t[]> bytes;
    std::uint32_t length = 0;
    s = read_base(name.view(), bytes, length);
    // A base file that is there but empty is a damaged one.
    if (s != kPclOk) return fail(s, GetLastError() == ERROR_FILE_CORRUPT ? kSourceBaseFile : 0);
    s = AttachCopy(base, std::move(bytes), length, model, kSourceBaseFile);
    if (s != kPclOk) return fail(s, 0);
    s = CheckVersion(base);
    if (s != kPclOk) return fail(s, damaged_if_bad(s, kSourceBaseFile));
  }
  std::uint16_t damaged = 0;
  if (s == kPclOk) s = CheckDatabaseFrame(model, base, damaged);
  if (s != kPclOk) return fail(s, damaged);
  return kPclOk;
}

}  // namespace model_detail

PclStatus LoadModelDatabaseFromBytes(std::span<const std::uint8_t> model_bytes,
                                     std::span<const std::uint8_t> base_bytes, ModelFile* model, ModelFile* base,
                                     ModelDamage* damage) {
  if (!model || !base || model == base || model->loaded || base->loaded) return kPclBadArgument;
  std::unique_ptr<std::uint8_t[]> copy;
  const PclStatus s = CopyBytes(model_bytes, copy);
  if (s != kPclOk) return s;
  return LoadDatabase(std::move(copy), static_cast<std::uint32_t>(model_bytes.size()), model, base, damage,
                      [&](std::u16string_view, std::unique_ptr<std::uint8_t[]>& bytes, std::uint32_t& length) {
                        // Not given: missing, as a file would be.
                        if (base_bytes.empty()) {
                          SetLastError(ERROR_FILE_NOT_FOUND);
                          return kPclBadArgument;
                        }
                        length = static_cast<std::uint32_t>(base_bytes.size());
                        return CopyBytes(base_bytes, bytes);
                      });
}

PclStatus LoadModelDatabaseFiles(const WCHAR* path, ModelFile* model, ModelFile* base, ModelDamage* damage) {
  // Files already loaded are refused rather than overwritten (and leaked).
  if (!path || !model || !base || model == base || model->loaded || base->loaded) return kPclBadArgument;
  const std::u16string_view p(path);
  const auto dot = p.rfind(u'.');
  if (dot == std::u16string_view::npos) return kPclBadArgument;
  const std::u16string_view ext = p.substr(dot + 1);
  auto upper = [](char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; };
  if (ext.size() != 3 || upper(ext[0]) != u'D' || upper(ext[1]) != u'D' || upper(ext[2]) != u'D')
    return kPclBadArgument;
  if (p.size() >= kModelPathChars) return kPclBadArgument;

  std::unique_ptr<std::uint8_t[]> bytes;
  std::uint32_t length = 0;
  const auto slash = p.find_last_of(u"\\/");
  const std::u16string_view directory = slash == std::u16string_view::npos ? std::u16string_view() : p.substr(0, slash + 1);
  PclStatus s = model_system::ReadWholeFile(path, bytes, length);
  if (s != kPclOk) {
    std::memset(model, 0, sizeof(*model));
    std::memset(base, 0, sizeof(*base));
    // An empty model file is a damaged one.
    if (damage && GetLastError() == ERROR_FILE_CORRUPT)
      *damage = {kSourceModelFile, std::u16string(p.substr(directory.size()))};
    return s == kPclOutOfMemory ? kPclOutOfMemory : kPclBadArgument;
  }
  s = LoadDatabase(std::move(bytes), length, model, base, damage,
                      [&](std::u16string_view name, std::unique_ptr<std::uint8_t[]>& out, std::uint32_t& out_length) {
                        std::u16string joined(directory);
                        joined += name;
                        if (joined.size() >= kModelPathChars) {
                          ModelTrace("model database: base file path too long");
                          return kPclBadArgument;
                        }
                        return model_system::ReadWholeFile(joined.c_str(), out, out_length);
                      });
  if (damage && damage->source == kSourceModelFile) damage->file = p.substr(directory.size());
  return s;
}

PclStatus UnloadModelDatabaseFiles(ModelFile* model, ModelFile* base) {
  const PclStatus b = UnloadFile(base);
  const PclStatus m = UnloadFile(model);
  return static_cast<PclStatus>(b | m);
}
