// Stored strings of the model database: bit-inverted ANSI texts, and
// references to string resources of the resource modules that header item 35
// names.
#include <cstring>
#include <new>

#include "model/model_hooks.h"
#include "model/model_internal.h"
#include "model/model_system.h"
#include "pclcommon/base/utilities.h"

using namespace model_detail;

namespace {

// The longest text a stored length can describe: (characters + 1) x 2 bytes
// must fit a u16.
constexpr std::size_t kMaxTextChars = 0xFFFF / 2 - 1;
// LoadStringW's limit for a referenced text: 511 characters and the terminator.
constexpr int kResourceTextChars = 512;

struct ScratchGuard {
  ModelSharedBlock* shared;
  std::uint8_t* buffer;
  ~ScratchGuard() { ReleaseScratch(shared, buffer); }
};

// The path of resource module `name`: the module directory joined with a
// plain file name, shorter than 260 characters.
bool ModulePath(const ModelText& name, std::u16string& path) {
  if (!name.present() || !IsPlainFileName(name.view())) {
    if (name.present() && !name.view().empty()) ModelTrace("model database: refused resource module name");
    return false;
  }
  const ModelHooks& hooks = GetModelHooks();
  if (!hooks.module_directory || !hooks.module_directory(path)) return false;
  path += name.view();
  return path.size() < kModelPathChars;
}


// Reads string `id` of resource module `module_number`. False when the module
// cannot be had: the caller then reads the bytes as inverted text.
bool ReadReference(ModelFile* file, std::uint16_t module_number, std::uint16_t id, ModelText& out,
                   PclStatus& status) {
  ModelSharedBlock* shared = file->shared;
  HMODULE module = nullptr;
  bool temporary = false;
  if (module_number == 1) {
    if (!shared->module1) {
      shared->module1 = model_detail::LoadNamedModule(ModelOf(file), 0);
      if (!shared->module1) {
        // Without module 1 no reference of this database is tried again.
        shared->references_enabled = 0;
        return false;
      }
    }
    module = shared->module1;
  } else {
    module = model_detail::LoadNamedModule(file, static_cast<std::uint16_t>(module_number - 1));
    if (!module) return false;
    temporary = true;
  }
  WCHAR text[kResourceTextChars];
  int chars = model_system::LoadModuleString(module, id, text, kResourceTextChars);
  if (chars < 0) chars = 0;
  if (chars >= kResourceTextChars) chars = kResourceTextChars - 1;
  status = MakeText(std::u16string_view(text, static_cast<std::size_t>(chars)), out);
  if (temporary) model_system::FreeResourceModule(module);
  return true;
}

}  // namespace

namespace model_detail {

HMODULE LoadNamedModule(ModelFile* file, std::uint16_t element) {
  ModelText name;
  if (ReadItemText(file, model_item::kResourceModules, element, name, /*allow_references=*/false) != kPclOk)
    return nullptr;
  std::u16string path;
  if (!ModulePath(name, path)) return nullptr;
  return model_system::LoadResourceModule(path.c_str());
}

PclStatus MakeText(std::u16string_view s, ModelText& out) {
  out = ModelText{};
  if (s.size() > kMaxTextChars) return kPclBadArgument;
  out.chars.reset(new (std::nothrow) WCHAR[s.size() + 1]);
  if (!out.chars) return kPclOutOfMemory;
  if (!s.empty()) std::memcpy(out.chars.get(), s.data(), s.size() * sizeof(WCHAR));
  out.chars[s.size()] = 0;
  out.size = static_cast<std::uint16_t>((s.size() + 1) * 2);
  return kPclOk;
}

PclStatus AnsiToText(const std::uint8_t* ansi, std::size_t n, ModelText& out) {
  std::size_t len = 0;
  while (len < n && ansi[len]) ++len;
  std::u16string wide;
  try {
    if (!model_system::AnsiToWide(ansi, len, wide)) return kPclOutOfMemory;
  } catch (const std::bad_alloc&) {
    return kPclOutOfMemory;
  }
  return MakeText(wide, out);
}

PclStatus ReadStoredStringAt(ModelFile* file, vbytes::ByteReader& r, std::uint16_t n, ModelText& out,
                             bool allow_references) {
  out = ModelText{};
  if (!IsLoaded(file) || !file->shared) return kPclBadArgument;
  std::span<const std::uint8_t> stored;
  if (!r.bytes(n, stored)) return kPclBadArgument;
  if (n == 0) return kPclOk;  // no text
  ModelSharedBlock* shared = file->shared;
  std::uint8_t* scratch = TakeScratch(shared, n);
  if (!scratch) return kPclOutOfMemory;
  ScratchGuard guard{shared, scratch};
  std::memcpy(scratch, stored.data(), n);

  if (allow_references && shared->references_off == 0 && shared->references_enabled && n > 5 &&
      scratch[n - 1] == 0) {
    const std::uint16_t module_number = vbytes::load_u16(scratch + n - 5);
    const std::uint16_t id = vbytes::load_u16(scratch + n - 3);
    if (module_number != 0 && id != 0) {
      PclStatus status = kPclOk;
      if (ReadReference(file, module_number, id, out, status)) return status;
    }
  }
  for (std::size_t i = 0; i < n; ++i) scratch[i] = static_cast<std::uint8_t>(~scratch[i]);
  return AnsiToText(scratch, n, out);
}

PclStatus ReadName(ModelFile* file, vbytes::ByteReader& r, ModelText& out) {
  std::uint16_t n = 0;
  if (!r.u16(n)) return kPclBadArgument;
  return ReadStoredStringAt(file, r, n, out);
}

bool SkipName(vbytes::ByteReader& r) {
  std::uint16_t n = 0;
  return r.u16(n) && r.skip(n);
}

}  // namespace model_detail

PclStatus ReadStoredString(ModelFile* file, std::uint16_t& length, ModelText& out) {
  out = ModelText{};
  if (!IsLoaded(file)) return kPclBadArgument;
  vbytes::ByteReader r = ReaderAt(file, file->pos);
  const PclStatus s = ReadStoredStringAt(file, r, length, out);
  if (s != kPclOk) return s;
  file->pos = static_cast<std::uint32_t>(r.pos());
  length = out.size;
  return kPclOk;
}
