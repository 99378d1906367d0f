// The paper margins store: the user's "Paper Margin" key, the printer's
// margin array and the defaults.
#include "pclcommon/stores/paper_margins.h"

#include <cstring>
#include <new>
#include <string>

#include "drivershared/handles.h"
#include "pclcommon/stores/chunked_printer_data.h"
#include "pclcommon/stores/printer_identity.h"
#include "pclcommon/stores/user_store.h"
#include "stores/store_internal.h"
#include "vplat/bytes.h"

namespace {

// Keeps four margin values per paper size in two places, fixed-size entries in one block of
// printer data and one registry value per paper under the user's key, with built-in defaults
// behind both. Margins are held in one stored order, and the functions that take a kind translate
// to or from the caller's order through TransformMarginOrder. An array is loaded, searched or
// changed in memory, saved back explicitly and then freed. User values are read and written
// directly, through a key that is created and seeded from the machine-wide margins on first use.
// LookupPaperMargins ties the sources together: user, then array, then defaults.
constexpr std::int32_t kMarginArrayKind = static_cast<std::int32_t>(PrinterDataBlob::kPaperMarginArray);

// Entry layout: paper number in bytes 0-1, zero in bytes 2-3, then four 32-bit margins from byte
// 4, so 20 bytes are written. The array and the user's registry values share this layout.
void EncodeEntry(std::uint8_t* out, std::uint16_t paper, const std::int32_t* stored) {
  vbytes::store_u16(out, paper);
  vbytes::store_u16(out + 2, 0);
  for (int i = 0; i < 4; ++i) vbytes::store_u32(out + 4 + 4 * i, static_cast<std::uint32_t>(stored[i]));
}

// Expects a pointer to the margins themselves, so callers pass the entry plus 4 to step over the
// paper number and the zero field.
void DecodeMargins(const std::uint8_t* margins, std::int32_t* stored) {
  for (int i = 0; i < 4; ++i) stored[i] = static_cast<std::int32_t>(vbytes::load_u32(margins + 4 * i));
}

std::u16string MachinePaperMarginPath(const WCHAR* machine_base_path) {
  return std::u16string(WideView(machine_base_path)) + kPaperMarginName;
}

}  // namespace

// Reorders four margins between the stored order and the caller's order for kind 1 or 2. For
// caller values 10, 20, 30, 40, kind 1 stores 10, 20, 40, 30 and kind 2 stores 30, 40, 10, 20. The
// direction says which of the two arrays is read and which is overwritten.
std::int16_t TransformMarginOrder(int direction, int kind, std::int32_t* stored, std::int32_t* caller) {
  if (!stored || !caller) return kMarginBadKind;
  if (direction != kMarginToStored && direction != kMarginToCaller) return kMarginBadKind;
  // Position i of the stored order holds caller value kOrder[kind][i].
  static constexpr int kOrder[2][4] = {{0, 1, 3, 2}, {2, 3, 0, 1}};
  // Must come before the table lookup, because kind - 1 indexes a table of two rows.
  if (kind != 1 && kind != 2) return kMarginBadKind;
  const int* order = kOrder[kind - 1];
  // The source is copied first, so the result stays right even when stored and caller are the same
  // array.
  std::int32_t from[4];
  if (direction == kMarginToStored) {
    std::memcpy(from, caller, sizeof from);
    for (int i = 0; i < 4; ++i) stored[i] = from[order[i]];
  } else {
    std::memcpy(from, stored, sizeof from);
    // The inverse of the loop above: the table now indexes the target, so a round trip with the
    // same kind gives back the original values.
    for (int i = 0; i < 4; ++i) caller[order[i]] = from[i];
  }
  return kMarginOk;
}

// TransformMarginOrder takes both arrays as writable, so the const input is copied into a local
// array instead of casting the const away.
std::int16_t MarginsToStored(int kind, const std::int32_t* caller, std::int32_t* stored) {
  if (!caller) return kMarginBadKind;
  std::int32_t from[4];
  std::memcpy(from, caller, sizeof from);
  return TransformMarginOrder(kMarginToStored, kind, stored, from);
}

std::int16_t GetDefaultMarginsRaw(std::int32_t* out) {
  if (!out) return kMarginNotFound;
  for (int i = 0; i < 4; ++i) out[i] = kDefaultPaperMargin;
  return kMarginOk;
}

// All four defaults are equal, so the reordering changes no number; the call still rejects a bad
// kind or a null out.
std::int16_t GetDefaultPaperMargins(std::int32_t* out, int kind) {
  std::int32_t stored[4];
  GetDefaultMarginsRaw(stored);
  return TransformMarginOrder(kMarginToCaller, kind, stored, out);
}

// Returns null only when the array object cannot be allocated. Failed printer data reads still
// yield an object, so a non-null result does not mean that margins were found. The caller releases
// it with FreePaperMarginArray.
PaperMarginArray* LoadPaperMarginArray(HANDLE printer) {
  auto* array = new (std::nothrow) PaperMarginArray;
  if (!array) return nullptr;
  std::int32_t size = 0;
  void* data = nullptr;
  if (ReadChunkedPrinterData(printer, &size, kMarginArrayKind, &data, 0)) {
    array->entries = static_cast<std::uint8_t*>(data);
    // Integer division drops a partial entry at the end: with 20-byte entries, 50 bytes give a
    // count of 2 and a size of 40. Size thus stays count times the entry size, which
    // StorePaperMarginInArray relies on when it appends at that offset.
    array->count = static_cast<std::uint32_t>(size) / kPaperMarginEntryBytes;
    array->size = array->count * static_cast<std::uint32_t>(kPaperMarginEntryBytes);
  }
  return array;
}

// An array without entries is refused, not written as empty data; removing the stored margins is
// the work of ResetPaperMargins.
std::int16_t SavePaperMarginArray(HANDLE printer, const PaperMarginArray* array) {
  if (!array || !array->entries || array->size == 0 || array->count == 0) return kMarginBadKind;
  return WriteChunkedPrinterData(printer, array->entries, static_cast<std::int32_t>(array->size),
                                 kMarginArrayKind)
             ? kMarginOk
             : kMarginWriteFailed;
}

std::int16_t FreePaperMarginArray(PaperMarginArray* array) {
  if (!array) return kMarginNotFound;
  // The entries are a global memory block while the object comes from new, so each needs its own
  // release call.
  if (array->entries) GlobalFree(array->entries);
  delete array;
  return kMarginOk;
}

// Searches linearly and the first entry for the paper wins. The result is in stored order and is
// left untouched when nothing matches.
std::int16_t FindPaperMarginInArray(HANDLE, const PaperMarginArray* array, std::uint16_t paper,
                                    std::int32_t* stored) {
  if (!array || !array->entries || !stored) return kMarginNotFound;
  for (std::uint32_t i = 0; i < array->count; ++i) {
    const std::uint8_t* entry = array->entries + i * kPaperMarginEntryBytes;
    if (vbytes::load_u16(entry) == paper) {
      DecodeMargins(entry + 4, stored);
      return kMarginOk;
    }
  }
  return kMarginNotFound;
}

// Overwrites the first entry for the paper, or appends one when there is none. Only memory
// changes; SavePaperMarginArray makes it lasting.
std::int16_t StorePaperMarginInArray(HANDLE, PaperMarginArray* array, std::uint16_t paper,
                                     const std::int32_t* stored) {
  if (!array || !stored) return kMarginNotFound;
  for (std::uint32_t i = 0; i < array->count; ++i) {
    std::uint8_t* entry = array->entries + i * kPaperMarginEntryBytes;
    if (vbytes::load_u16(entry) == paper) {
      EncodeEntry(entry, paper, stored);
      return kMarginOk;
    }
  }
  const std::uint32_t grown = array->size + static_cast<std::uint32_t>(kPaperMarginEntryBytes);
  // The larger block is complete before the old one is freed, so a failed allocation leaves the
  // array as it was. Pointer, size and count then change together.
  GlobalPtr<std::uint8_t> entries = GlobalAllocZeroed<std::uint8_t>(grown);
  if (!entries) return kMarginNotFound;
  if (array->entries) std::memcpy(entries.get(), array->entries, array->size);
  EncodeEntry(entries.get() + array->size, paper, stored);
  if (array->entries) GlobalFree(array->entries);
  array->entries = entries.release();
  array->size = grown;
  ++array->count;
  return kMarginOk;
}

std::int16_t GetArrayPaperMargins(HANDLE printer, std::uint16_t paper, std::int32_t* caller,
                                  const PaperMarginArray* array, int kind) {
  std::int32_t stored[4];
  const std::int16_t found = FindPaperMarginInArray(printer, array, paper, stored);
  if (found != kMarginOk) return found;
  return TransformMarginOrder(kMarginToCaller, kind, stored, caller);
}

// Converts before touching the array, so a bad kind changes nothing.
std::int16_t SetPaperMarginInArray(HANDLE printer, std::uint16_t paper, const std::int32_t* caller,
                                   PaperMarginArray* array, int kind) {
  std::int32_t stored[4];
  const std::int16_t t = MarginsToStored(kind, caller, stored);
  if (t != kMarginOk) return t;
  return StorePaperMarginInArray(printer, array, paper, stored);
}

// Opens the user's margin key, creating it when absent. On success the caller owns the key and, if
// asked for, the path in global memory; on failure both outputs are null.
std::int16_t OpenUserPaperMarginKey(HANDLE printer, const WCHAR* machine_base_path, HKEY* key, WCHAR** path) {
  if (key) *key = nullptr;
  if (path) *path = nullptr;
  if (!key) return kMarginNotFound;
  std::u16string user_path;
  if (!machine_base_path || !GetPaperMarginKeyPath(printer, user_path)) return kMarginNotFound;

  HKEY raw = nullptr;
  const LSTATUS opened = RegOpenKeyExW(HKEY_CURRENT_USER, user_path.c_str(), 0, KEY_ALL_ACCESS, &raw);
  // Only a missing key leads to creation. Other errors, such as denied access, are reported
  // through the last error.
  if (opened == ERROR_FILE_NOT_FOUND) {
    // Made whole, seeded with the machine-wide margins when there are any:
    // a job printing meanwhile finds either no key or all of them.
    const std::u16string seed_path = MachinePaperMarginPath(machine_base_path);
    const UniqueRegKey seed = OpenRegKey(HKEY_LOCAL_MACHINE, seed_path.c_str(), KEY_READ);
    // Without a machine-wide key the fill succeeds with nothing copied, so the user key is created
    // empty.
    const auto fill = [&](HKEY made) { return !seed || CopyRegistryTree(made, seed.get()); };
    if (MakeWholeUserKey(user_path, fill, &raw) != WholeKey::kOpened) return kMarginCannotCreate;
  } else if (opened != ERROR_SUCCESS) {
    SetLastError(static_cast<DWORD>(opened));
    return kMarginCannotCreate;
  }
  // Owns the key from here on, so it is closed if copying the path fails.
  UniqueRegKey opened_key(raw);
  if (path) {
    // One unit more than the text length leaves room for the terminator, which the copy below
    // includes.
    GlobalPtr<WCHAR> copy = GlobalAllocZeroed<WCHAR>((user_path.size() + 1) * sizeof(WCHAR));
    if (!copy) return kMarginNoMemory;
    std::memcpy(copy.get(), user_path.c_str(), (user_path.size() + 1) * sizeof(WCHAR));
    *path = copy.release();
  }
  *key = opened_key.release();
  return kMarginOk;
}

// Even a read can create and seed the user's key, since it goes through OpenUserPaperMarginKey.
// The margins come back in stored order.
std::int16_t ReadPaperMarginHkcu(HANDLE printer, const WCHAR* machine_base_path, std::uint16_t paper,
                                 std::int32_t* stored) {
  if (!stored) return kMarginNotFound;
  HKEY raw = nullptr;
  const std::int16_t opened = OpenUserPaperMarginKey(printer, machine_base_path, &raw, nullptr);
  if (opened != kMarginOk) return opened;
  UniqueRegKey key(raw);
  std::uint8_t value[kPaperMarginEntryBytes] = {};
  DWORD size = sizeof value;
  // The value name is the paper number in decimal, so paper 9 is read from the value "9".
  const std::u16string name = DecimalName(paper);
  // A value of another size is no margin record of this store.
  if (RegQueryValueExW(key.get(), name.c_str(), nullptr, nullptr, value, &size) != ERROR_SUCCESS ||
      size != sizeof value)
    return kMarginReadFailed;
  DecodeMargins(value + 4, stored);
  return kMarginOk;
}

// Takes margins already in stored order; WritePaperMarginHkcu is the entry for callers with their
// own order.
std::int16_t WritePaperMarginHkcuRaw(HANDLE printer, const WCHAR* machine_base_path, std::uint16_t paper,
                                     const std::int32_t* stored) {
  if (!stored) return kMarginNotFound;
  HKEY raw = nullptr;
  const std::int16_t opened = OpenUserPaperMarginKey(printer, machine_base_path, &raw, nullptr);
  if (opened != kMarginOk) return opened;
  UniqueRegKey key(raw);
  std::uint8_t value[kPaperMarginEntryBytes];
  EncodeEntry(value, paper, stored);
  const std::u16string name = DecimalName(paper);
  // A write that fails leaves its cause as the last error.
  const LSTATUS written = RegSetValueExW(key.get(), name.c_str(), 0, REG_BINARY, value, sizeof value);
  if (written == ERROR_SUCCESS) return kMarginOk;
  SetLastError(static_cast<DWORD>(written));
  return kMarginWriteFailed;
}

std::int16_t ReadUserPaperMargins(HANDLE printer, std::uint16_t paper, std::int32_t* caller,
                                  const WCHAR* machine_base_path, int kind) {
  std::int32_t stored[4];
  const std::int16_t read = ReadPaperMarginHkcu(printer, machine_base_path, paper, stored);
  if (read != kMarginOk) return read;
  return TransformMarginOrder(kMarginToCaller, kind, stored, caller);
}

std::int16_t WritePaperMarginHkcu(HANDLE printer, std::uint16_t paper, const std::int32_t* caller,
                                  const WCHAR* machine_base_path, int kind) {
  std::int32_t stored[4];
  // Converting first means that a bad kind returns before any key is opened or created.
  const std::int16_t t = MarginsToStored(kind, caller, stored);
  if (t != kMarginOk) return t;
  return WritePaperMarginHkcuRaw(printer, machine_base_path, paper, stored);
}

// With user zero the printer's whole margin array is deleted; otherwise the user's key is emptied
// but kept. A missing user key is first created and seeded by the open, then emptied, so the
// result is the same.
std::int16_t ResetPaperMargins(HANDLE printer, int user, const WCHAR* machine_base_path) {
  if (!user)
    return DeleteChunkedPrinterData(printer, kMarginArrayKind) ? kMarginOk : kMarginNotFound;
  HKEY raw = nullptr;
  const std::int16_t opened = OpenUserPaperMarginKey(printer, machine_base_path, &raw, nullptr);
  // Taking over the handle before the check is fine, because a failed open leaves it null.
  UniqueRegKey key(raw);
  if (opened != kMarginOk) return opened;
  // Emptied where it stands (seeded defaults may hold subkeys): a key that
  // went for a moment would be seeded again by a job printing meanwhile, and
  // an empty key is not seeded again.
  return ClearRegistryKey(key.get()) ? opened : kMarginCannotCreate;
}

// Tries the sources in order of precedence. Any failure in the user store, not just a missing
// value, falls through to the array, and a null array falls through to the defaults.
std::int16_t LookupPaperMargins(HANDLE printer, std::uint16_t paper, std::int32_t* caller,
                                const WCHAR* machine_base_path, const PaperMarginArray* array,
                                std::uint32_t use_user_margins, int kind) {
  // Checked up front so that a bad kind cannot open or seed the user's key.
  if (!caller || (kind != 1 && kind != 2)) return kMarginBadKind;
  std::int32_t stored[4];
  // Only the low byte of the flag counts: 0x101 turns the user margins on, 0x100 does not.
  if ((use_user_margins & 0xFF) != 0 && ReadPaperMarginHkcu(printer, machine_base_path, paper, stored) == kMarginOk)
    return TransformMarginOrder(kMarginToCaller, kind, stored, caller);
  if (FindPaperMarginInArray(printer, array, paper, stored) == kMarginOk)
    return TransformMarginOrder(kMarginToCaller, kind, stored, caller);
  return GetDefaultPaperMargins(caller, kind);
}

// Hands out a global memory copy of the base with the margin key name appended directly, which the
// caller must free. Null arguments give the same code as a failed allocation.
std::int16_t MakePaperMarginBasePath(const WCHAR* base, WCHAR** path) {
  if (!path) return kMarginNoMemory;
  *path = nullptr;
  if (!base) return kMarginNoMemory;
  const std::u16string joined = MachinePaperMarginPath(base);
  GlobalPtr<WCHAR> copy = GlobalAllocZeroed<WCHAR>((joined.size() + 1) * sizeof(WCHAR));
  if (!copy) return kMarginNoMemory;
  std::memcpy(copy.get(), joined.c_str(), (joined.size() + 1) * sizeof(WCHAR));
  *path = copy.release();
  return kMarginOk;
}
