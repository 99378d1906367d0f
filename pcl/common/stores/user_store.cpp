// The per-user registry key of a printer and the primitives on it.
#include "pclcommon/stores/user_store.h"

#include <atomic>
#include <vector>

#include "drivershared/handles.h"
#include "pclcommon/stores/printer_identity.h"
#include "stores/store_internal.h"
#include "vplat/bytes.h"

namespace {

// Names of values and subkeys that a tree copy handles, in characters
// without the terminator.
constexpr DWORD kTreeNameChars = 259;

}  // namespace

// Opens the key or creates it with any missing parents. The caller owns the handle and must close
// it; null means failure.
HKEY CreateUserRegistryKey(const std::u16string& path) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                      nullptr, &key, nullptr) != ERROR_SUCCESS)
    return nullptr;
  return key;
}

// Combines the model's base path, the printer's identity and the optional subkey. The path is set
// only with kUserStoreOk, and the other two answers keep a missing identity apart from a missing
// model.
int BuildPrinterUserKeyPath(HANDLE printer, const WCHAR* subkey, bool make_identity, std::u16string& out) {
  out.clear();
  if (!printer) return kUserStoreMissing;
  PrinterIdentity id{};
  // Paths for writing, opening and deleting go through EnsurePrinterId, while plain reads use
  // ReadPrinterId and settle for missing when there is no identity.
  if (!(make_identity ? EnsurePrinterId(printer, &id) : ReadPrinterId(printer, &id))) return kUserStoreMissing;
  UniqueModelContext model(OpenModelDatabase(printer));
  std::u16string base;
  if (!model || !ReadModelBasePath(model.get(), 1, base)) return kUserStoreNoModel;
  FormatPrinterKeyPath(base.c_str(), id, subkey, out);
  return kUserStoreOk;
}

// Creates the key when it does not exist, so it is meant for writing; readers open the path
// themselves. On 1 the caller owns the handle, and on 0 it is null.
int OpenPrinterUserKey(HANDLE printer, const WCHAR* subkey, HKEY* key) {
  if (!key) return 0;
  *key = nullptr;
  std::u16string path;
  if (BuildPrinterUserKeyPath(printer, subkey, true, path) != kUserStoreOk) return 0;
  *key = CreateUserRegistryKey(path);
  return *key ? 1 : 0;
}

// RegDeleteKeyW refuses a key that still has subkeys, so only a key without children goes. A key
// that does not exist also returns 0.
int DeletePrinterUserKey(HANDLE printer, const WCHAR* subkey) {
  std::u16string path;
  if (BuildPrinterUserKeyPath(printer, subkey, true, path) != kUserStoreOk) return 0;
  return RegDeleteKeyW(HKEY_CURRENT_USER, path.c_str()) == ERROR_SUCCESS ? 1 : 0;
}

int WritePrinterUserValue(HANDLE printer, const void* data, DWORD size, DWORD type, const WCHAR* subkey,
                          const WCHAR* value_name) {
  // A size of 0 may come with null data and stores an empty value.
  if (size && !data) return 0;
  HKEY raw = nullptr;
  if (!OpenPrinterUserKey(printer, subkey, &raw)) return 0;
  UniqueRegKey key(raw);
  return RegSetValueExW(key.get(), value_name, 0, type, static_cast<const BYTE*>(data), size) == ERROR_SUCCESS
             ? 1
             : 0;
}

// Reads a value without creating any key. Each way of finding no usable value, including one
// larger than the buffer, gives kUserStoreMissing, while path errors are passed on unchanged.
int ReadPrinterUserValueEx(HANDLE printer, void* buffer, DWORD capacity, const WCHAR* subkey,
                           const WCHAR* value_name, DWORD* size, DWORD* type) {
  // Cleared before anything can fail, so the caller never sees an old size. The type, in contrast,
  // is set only on success.
  if (size) *size = 0;
  std::u16string path;
  const int built = BuildPrinterUserKeyPath(printer, subkey, false, path);
  if (built != kUserStoreOk) return built;
  HKEY raw = nullptr;
  if (const LSTATUS opened = RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &raw);
      opened != ERROR_SUCCESS) {
    NoteStoreReadFailure(static_cast<DWORD>(opened));
    return kUserStoreMissing;
  }
  UniqueRegKey key(raw);
  // Goes in as the capacity and comes out as the value's size in bytes. With a null buffer the
  // query succeeds and reports only the size, which ReadUserRegistryBlob relies on.
  DWORD got = capacity;
  DWORD value_type = 0;
  if (const LSTATUS read = RegQueryValueExW(key.get(), value_name, nullptr, &value_type,
                                            static_cast<LPBYTE>(buffer), &got);
      read != ERROR_SUCCESS) {
    // A value larger than the caller's buffer is no value of this kind.
    if (read != ERROR_MORE_DATA) NoteStoreReadFailure(static_cast<DWORD>(read));
    return kUserStoreMissing;
  }
  if (size) *size = got;
  if (type) *type = value_type;
  return kUserStoreOk;
}

int ReadPrinterUserValue(HANDLE printer, void* buffer, DWORD capacity, const WCHAR* subkey,
                         const WCHAR* value_name) {
  // A null buffer would turn the call below into a size query that reports success without any
  // data.
  if (!buffer) return kUserStoreMissing;
  return ReadPrinterUserValueEx(printer, buffer, capacity, subkey, value_name, nullptr, nullptr);
}

// Asks only whether the value exists. Its type, size and contents are not looked at, so an old or
// empty value counts as stored.
int HasStoredUserSettingInfo(HANDLE printer) {
  std::u16string path;
  if (BuildPrinterUserKeyPath(printer, nullptr, false, path) != kUserStoreOk) return 0;
  HKEY raw = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &raw) != ERROR_SUCCESS) return 0;
  UniqueRegKey key(raw);
  return RegQueryValueExW(key.get(), u"UserSettingInfo", nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS ? 1
                                                                                                             : 0;
}

// Stores a blob as two values, its size and its bytes, which ReadUserRegistryBlob checks against
// each other.
int WriteUserRegistryBlob(HANDLE printer, const void* data, DWORD size, const WCHAR* value_name,
                          const WCHAR* size_value) {
  if (!value_name || !size_value || (size && !data) || size > kUserRegistryMaxBlobBytes) return 0;
  std::uint8_t size_bytes[4];
  vbytes::store_u32(size_bytes, size);
  // The size goes first. If the data write then fails, the new size stands beside the old data,
  // and the reader refuses the pair when their lengths differ.
  if (!WritePrinterUserValue(printer, size_bytes, sizeof size_bytes, REG_DWORD, nullptr, size_value)) return 0;
  return WritePrinterUserValue(printer, data, size, REG_BINARY, nullptr, value_name);
}

// On 1 the caller takes over the allocated block. On 0 the pointer is null and the size is 0.
int ReadUserRegistryBlob(HANDLE printer, void** out, DWORD* size, const WCHAR* value_name,
                         const WCHAR* size_value) {
  if (out) *out = nullptr;
  if (size) *size = 0;
  if (!out || !size || !value_name || !size_value) return 0;
  std::uint8_t size_bytes[4] = {};
  DWORD got = 0;
  DWORD type = 0;
  if (ReadPrinterUserValueEx(printer, size_bytes, sizeof size_bytes, nullptr, size_value, &got, &type) !=
          kUserStoreOk ||
      got != sizeof size_bytes || type != REG_DWORD)
    return 0;
  const DWORD stored = vbytes::load_u32(size_bytes);
  // An empty blob is a success with a null pointer, so callers must test the size or the pointer
  // before using the data.
  if (stored == 0) return 1;
  // The stored size is only a claim: it is checked against the value's own
  // size (a shorter value would leave the rest of the blob unread) and the
  // largest blob before the buffer is allocated.
  DWORD actual = 0;
  if (stored > kUserRegistryMaxBlobBytes ||
      ReadPrinterUserValueEx(printer, nullptr, 0, nullptr, value_name, &actual, nullptr) != kUserStoreOk ||
      actual != stored)
    return 0;
  GlobalPtr<std::uint8_t> buffer = GlobalAllocZeroed<std::uint8_t>(stored);
  if (!buffer) return 0;
  // The value may have changed since its size was queried. A longer one no longer fits and a
  // shorter one fails the size comparison, so a partial blob is never handed out.
  if (ReadPrinterUserValueEx(printer, buffer.get(), stored, nullptr, value_name, &got, nullptr) != kUserStoreOk ||
      got != stored)
    return 0;
  *out = buffer.release();
  *size = stored;
  return 1;
}

// Copies all values of the key, then each subkey by recursion. Entries that exist only in the
// destination stay, and a failure returns 0 with whatever was copied so far left in place.
int CopyRegistryTree(HKEY destination, HKEY source) {
  if (!destination || !source) return 0;
  DWORD max_data = 0;
  // Asks for the size of the largest value, so that one buffer serves every value of this key.
  if (RegQueryInfoKeyW(source, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &max_data,
                       nullptr, nullptr) != ERROR_SUCCESS)
    return 0;
  std::vector<BYTE> data;
  try {
    // At least one byte, so that data() is a real pointer even when all values are empty.
    data.resize(max_data ? max_data : 1);
  } catch (...) {
    return 0;
  }
  WCHAR name[kTreeNameChars + 1];
  for (DWORD i = 0;; ++i) {
    // Both sizes are set again in each round, because the call replaces them with the lengths of
    // the entry it returned.
    DWORD name_chars = kTreeNameChars + 1;
    DWORD type = 0;
    DWORD data_size = static_cast<DWORD>(data.size());
    const LSTATUS e = RegEnumValueW(source, i, name, &name_chars, nullptr, &type, data.data(), &data_size);
    if (e == ERROR_NO_MORE_ITEMS) break;
    // This includes a value that has grown beyond the buffer since the size was asked: the copy
    // fails rather than leaving it out.
    if (e != ERROR_SUCCESS) return 0;
    if (RegSetValueExW(destination, name, 0, type, data.data(), data_size) != ERROR_SUCCESS) return 0;
  }
  for (DWORD i = 0;; ++i) {
    DWORD name_chars = kTreeNameChars + 1;
    const LSTATUS e = RegEnumKeyExW(source, i, name, &name_chars, nullptr, nullptr, nullptr, nullptr);
    if (e == ERROR_NO_MORE_ITEMS) break;
    if (e != ERROR_SUCCESS) return 0;
    HKEY raw_to = nullptr;
    if (RegCreateKeyExW(destination, name, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &raw_to,
                        nullptr) != ERROR_SUCCESS)
      return 0;
    // Both handles belong to this round of the loop and close before the next subkey, so only one
    // pair per level is open during the recursion.
    UniqueRegKey to(raw_to);
    HKEY raw_from = nullptr;
    if (RegOpenKeyExW(source, name, 0, KEY_READ, &raw_from) != ERROR_SUCCESS) return 0;
    UniqueRegKey from(raw_from);
    if (!CopyRegistryTree(to.get(), from.get())) return 0;
  }
  return 1;
}

// Deletes from the leaves upwards, since RegDeleteKeyW does not remove a key that has subkeys. A
// key that is already gone counts as success, so the call can be repeated.
int DeleteRegistryTree(HKEY parent, const WCHAR* subkey) {
  if (!parent || !subkey) return 0;
  HKEY raw = nullptr;
  const LSTATUS opened = RegOpenKeyExW(parent, subkey, 0, KEY_ALL_ACCESS, &raw);
  if (opened == ERROR_FILE_NOT_FOUND) return 1;
  if (opened != ERROR_SUCCESS) return 0;
  {
    // The inner block closes this handle before the key itself is deleted; a deleted key lingers
    // until its last handle is closed.
    UniqueRegKey key(raw);
    WCHAR name[kTreeNameChars + 1];
    // Deleting changes the indexes, so the first subkey is taken each time.
    for (;;) {
      DWORD name_chars = kTreeNameChars + 1;
      const LSTATUS e = RegEnumKeyExW(key.get(), 0, name, &name_chars, nullptr, nullptr, nullptr, nullptr);
      if (e == ERROR_NO_MORE_ITEMS) break;
      // A failed deletion must end the loop, because the same subkey would come back at index 0
      // for ever.
      if (e != ERROR_SUCCESS || !DeleteRegistryTree(key.get(), name)) return 0;
    }
  }
  return RegDeleteKeyW(parent, subkey) == ERROR_SUCCESS ? 1 : 0;
}

// Empties the key, subkeys first and then values, but keeps the key itself, so the caller's handle
// stays valid. A failure leaves it partly emptied.
int ClearRegistryKey(HKEY key) {
  if (!key) return 0;
  WCHAR name[kTreeNameChars + 1];
  // Deleting changes the indexes, so the first one is taken each time.
  for (;;) {
    DWORD name_chars = kTreeNameChars + 1;
    const LSTATUS e = RegEnumKeyExW(key, 0, name, &name_chars, nullptr, nullptr, nullptr, nullptr);
    if (e == ERROR_NO_MORE_ITEMS) break;
    if (e != ERROR_SUCCESS || !DeleteRegistryTree(key, name)) return 0;
  }
  for (;;) {
    DWORD name_chars = kTreeNameChars + 1;
    const LSTATUS e = RegEnumValueW(key, 0, name, &name_chars, nullptr, nullptr, nullptr, nullptr);
    if (e == ERROR_NO_MORE_ITEMS) break;
    if (e != ERROR_SUCCESS || RegDeleteValueW(key, name) != ERROR_SUCCESS) return 0;
  }
  return 1;
}

namespace {

// A name beside the key `leaf` that no other maker uses at the same time:
// the process and a count within it.
std::u16string OwnMakingName(std::u16string_view leaf) {
  static std::atomic<std::uint32_t> next{0};
  // Process 0x1A2C making its first key for the leaf "Data" gets "Data.00001A2C.00000001". The
  // count is atomic, so threads of one process get different names.
  const std::uint32_t parts[] = {static_cast<std::uint32_t>(GetCurrentProcessId()), ++next};
  std::u16string name(leaf);
  for (std::uint32_t part : parts) {
    name += u'.';
    for (int shift = 28; shift >= 0; shift -= 4) name += u"0123456789ABCDEF"[(part >> shift) & 0xF];
  }
  return name;
}

}  // namespace

// Fills a key under a temporary name and renames it into place, so other readers never find a
// half-filled key at the path. On kOpened the caller owns the handle; otherwise it is null.
WholeKey MakeWholeUserKey(const std::u16string& path, const std::function<bool(HKEY)>& fill, HKEY* key) {
  if (!key) return WholeKey::kKeyFailed;
  *key = nullptr;
  // The path needs a parent, because the temporary key is made beside the final one. For "A\B\C"
  // the leaf is "C" and the temporary key lies under "A\B".
  const std::size_t cut = path.rfind(u'\\');
  if (cut == std::u16string::npos || !fill) return WholeKey::kKeyFailed;
  const std::u16string leaf = path.substr(cut + 1);
  const std::u16string own_path = path.substr(0, cut + 1) + OwnMakingName(leaf);
  // A key of our name left by a maker that died (its process id reused).
  if (!DeleteRegistryTree(HKEY_CURRENT_USER, own_path.c_str())) return WholeKey::kKeyFailed;
  UniqueRegKey made(CreateUserRegistryKey(own_path));
  if (!made) return WholeKey::kKeyFailed;
  const bool filled = fill(made.get());
  // Closes our handle before the key is renamed or deleted.
  made.reset();
  const bool moved = filled && RegRenameKey(HKEY_CURRENT_USER, own_path.c_str(), leaf.c_str()) == ERROR_SUCCESS;
  if (!moved) (void)DeleteRegistryTree(HKEY_CURRENT_USER, own_path.c_str());  // nothing to keep either way
  // Reported only after the temporary key was removed, and before the path is opened, so a failed
  // fill is never hidden by a key that already exists there.
  if (!filled) return WholeKey::kFillFailed;
  // Ours, or the one another maker moved in before us.
  HKEY raw = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_ALL_ACCESS, &raw) != ERROR_SUCCESS)
    return WholeKey::kKeyFailed;
  *key = raw;
  return WholeKey::kOpened;
}
