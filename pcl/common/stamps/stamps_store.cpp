// The user's stamps in the printer's per-user key.
#include "pclcommon/stamps/stamps_store.h"

#include <cstring>
#include <string>
#include <vector>

#include "drivershared/handles.h"
#include "pclcommon/stores/printer_identity.h"
#include "pclcommon/stores/user_store.h"
#include "stores/store_internal.h"

namespace {

// Value names read by the enumerations: at most 65 characters.
constexpr DWORD kStampValueNameChars = 65;

// Case counts here, unlike in registry value names: "Draft" and "DRAFT" are two names to this test
// but one value to the registry.
bool NamesEqual(const WCHAR* a, const WCHAR* b) { return wcscmp(a, b) == 0; }

// Calls visit(value name, record) for each REG_BINARY value in registry
// order, reading at most 308 bytes of each; visit answers false to stop.
// False when the enumeration ends with an error other than the end of the
// values.
template <typename F>
bool ForEachStamp(HKEY key, F&& visit) {
  // The index is only steady while the key's values stay as they are, so visit must not add or
  // delete any; DeleteStamp deletes after the walk has ended.
  for (DWORD i = 0;; ++i) {
    WCHAR name[kStampValueNameChars + 1];
    // RegEnumValueW overwrites the name length and the data size with what it returned, so both
    // are set afresh for each value.
    DWORD name_chars = kStampValueNameChars + 1;
    DWORD type = 0;
    std::uint8_t data[kStampRecordBytes] = {};
    DWORD size = sizeof data;
    const LSTATUS e = RegEnumValueW(key, i, name, &name_chars, nullptr, &type, data, &size);
    if (e == ERROR_NO_MORE_ITEMS) return true;
    // A name or value too large for these buffers gives ERROR_MORE_DATA, which ends the whole walk
    // as a failure instead of skipping that value.
    if (e != ERROR_SUCCESS) return false;
    if (type != REG_BINARY) continue;
    // Only the bytes actually read are decoded; the fields a short value lacks come out as zero or
    // empty.
    if (!visit(name, DecodeStampRecord(std::span<const std::uint8_t>(data, size)))) return true;
  }
}

// Finds the stored stamp whose record has the name: its value name.
// kStampOk, kStampMissing (none) or kStampEnumFailed.
int FindStored(HKEY key, const WCHAR* name, std::u16string* value_name, StampRecord* record) {
  bool found = false;
  const bool ok = ForEachStamp(key, [&](const WCHAR* value, const StampRecord& r) {
    if (!NamesEqual(r.name, name)) return true;
    found = true;
    if (value_name) value_name->assign(WideView(value));
    if (record) *record = r;
    return false;
  });
  // A walk stopped by visit also counts as successful, so ok covers only registry errors and found
  // tells a match from a full walk without one. The first match in registry order wins.
  if (!ok) return kStampEnumFailed;
  return found ? kStampOk : kStampMissing;
}

// Only REG_BINARY values are counted. After a failure count holds the number seen so far, so
// callers check the status first.
int CountIn(HKEY key, std::uint32_t& count) {
  count = 0;
  return ForEachStamp(key, [&](const WCHAR*, const StampRecord&) {
           ++count;
           return true;
         })
             ? kStampOk
             : kStampEnumFailed;
}

// Whether the key has a value of that name in any case (the registry's
// names ignore case, so writing it would replace that value).
bool HasValueNamed(HKEY key, const WCHAR* name) {
  // No type is asked for, so a value that ForEachStamp would skip also occupies its name. Any
  // error reads as a free name.
  return RegQueryValueExW(key, name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

bool WriteRecord(HKEY key, const WCHAR* value_name, const StampRecord& record) {
  std::uint8_t bytes[kStampRecordBytes];
  EncodeStampRecord(record, bytes);
  return RegSetValueExW(key, value_name, 0, REG_BINARY, bytes, sizeof bytes) == ERROR_SUCCESS;
}

// Every nonzero `which` selects the second subkey; MakeStampsSeedPath checks the range before it
// calls.
bool SeedPath(int which, ModelContext* model, std::u16string& out) {
  if (!ReadModelBasePath(model, 0, out)) return false;
  out += which == 0 ? kStampsSubkey : kStampsOthersSubkey;
  return true;
}

// The user's stamps key, or the answer of OpenStampsKey on failure.
struct OpenedStamps {
  UniqueRegKey key;
  int status = kStampMissing;
};
// OpenStampsKey nulls the handle before it does anything that can fail, so on failure the key
// holder is simply empty. Callers test status before they use the key.
OpenedStamps Open(HANDLE printer, ModelContext* model) {
  OpenedStamps o;
  HKEY raw = nullptr;
  o.status = OpenStampsKey(&raw, printer, model);
  o.key.reset(raw);
  return o;
}

// "Others" below "Stamps".
constexpr const WCHAR* kStampsOthersName = u"Others";

HKEY CreateSubkey(HKEY parent, const WCHAR* name) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(parent, name, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return nullptr;
  return key;
}

// Makes the user's stamps key at `path` whole for every other process
// (MakeWholeUserKey); `fill` answers kStampOk or its failure, `key_failed` is
// the answer when a key cannot be made or opened.
template <typename Fill>
int MakeStampsKey(const std::u16string& path, HKEY* key, int key_failed, Fill&& fill) {
  // The lambda can tell MakeWholeUserKey only true or false; filled keeps the exact code so that
  // kFillFailed can return it.
  int filled = kStampOk;
  switch (MakeWholeUserKey(path, [&](HKEY made) { return (filled = fill(made)) == kStampOk; }, key)) {
    case WholeKey::kOpened:
      return kStampOk;
    case WholeKey::kKeyFailed:
      return key_failed;
    case WholeKey::kFillFailed:
      return filled;
  }
  return key_failed;
}

}  // namespace

// On success the caller owns the zero-terminated copy; on failure *path is null.
int MakeStampsSeedPath(int which, ModelContext* model, WCHAR** path) {
  if (!path) return kStampMissing;
  *path = nullptr;
  std::u16string seed;
  if ((which != 0 && which != 1) || !SeedPath(which, model, seed)) return kStampMissing;
  GlobalPtr<WCHAR> copy = GlobalAllocZeroed<WCHAR>((seed.size() + 1) * sizeof(WCHAR));
  if (!copy) return kStampMissing;
  std::memcpy(copy.get(), seed.c_str(), (seed.size() + 1) * sizeof(WCHAR));
  *path = copy.release();
  return kStampOk;
}

int CreateDefaultStamps(HKEY* key, HANDLE printer) {
  if (!key) return kStampMissing;
  *key = nullptr;
  std::u16string stamps_path;
  if (!GetStampsKeyPath(printer, stamps_path, 0)) return kStampMissing;
  // The fill step creates the subkey, then the version value, then the stamps. Its first failure
  // becomes the answer of the whole call.
  return MakeStampsKey(stamps_path, key, kStampMissing, [](HKEY stamps) {
    UniqueRegKey others(CreateSubkey(stamps, kStampsOthersName));
    if (!others) return kStampMissing;
    // "0.01" as its four characters, without a terminator.
    static constexpr std::uint8_t kVersion[] = {0x30, 0x00, 0x2E, 0x00, 0x30, 0x00, 0x31, 0x00};
    bool ok =
        RegSetValueExW(others.get(), kStampVersionValue, 0, REG_SZ, kVersion, sizeof kVersion) == ERROR_SUCCESS;
    // Row 0 is not stored, just as FindBuiltinStampRow never reports it.
    for (int row = 1; ok && row <= kBuiltinStampCount; ++row) {
      StampRecord record{};
      // The loader for the store fails on a missing string, so no stamp is saved for good under
      // the "Undefined" fallback. The record's name doubles as the value name.
      ok = LoadBuiltinStampToStore(&record, row) && WriteRecord(stamps, record.name, record);
    }
    return ok ? kStampOk : kStampWriteFailed;
  });
}

// Opens the user's key and, when there is none yet, makes it first: from the machine-wide seed if
// that opens, otherwise from the built-in stamps. The caller owns the returned key.
int OpenStampsKey(HKEY* key, HANDLE printer, ModelContext* model) {
  if (!key) return kStampMissing;
  *key = nullptr;
  std::u16string path;
  if (!GetStampsKeyPath(printer, path, 0)) return kStampMissing;
  HKEY raw = nullptr;
  const LSTATUS opened = RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_ALL_ACCESS, &raw);
  if (opened == ERROR_SUCCESS) {
    *key = raw;
    return kStampOk;
  }
  // Only a key that does not exist may be seeded; with any other error, such as denied access, the
  // user may already have stamps there.
  if (opened != ERROR_FILE_NOT_FOUND) return kStampKeyFailed;

  std::u16string seed_path;
  if (!SeedPath(0, model, seed_path)) return kStampMissing;
  HKEY raw_seed = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, seed_path.c_str(), 0, KEY_READ, &raw_seed) != ERROR_SUCCESS)
    return CreateDefaultStamps(key, printer) == kStampOk ? kStampOk : kStampKeyFailed;
  UniqueRegKey seed(raw_seed);
  return MakeStampsKey(path, key, kStampKeyFailed, [&](HKEY made) {
    return CopyRegistryTree(made, seed.get()) ? kStampOk : kStampKeyFailed;
  });
}

int CountStamps(HANDLE printer, std::uint32_t* count, ModelContext* model) {
  if (!count) return kStampMissing;
  *count = 0;
  OpenedStamps o = Open(printer, model);
  if (o.status != kStampOk) return o.status;
  return CountIn(o.key.get(), *count);
}

// Without a name the default stamp is loaded. With builtin_only an unknown name also falls back to
// the default, whereas a lookup in the store never does.
int ReadStamp(HANDLE printer, const WCHAR* name, StampRecord* record, int builtin_only, ModelContext* model) {
  if (!record) return kStampMissing;
  if (!name) return LoadBuiltinStamp(record, kDefaultStampRow) ? kStampOk : kStampMissing;
  if (builtin_only) {
    const int row = FindBuiltinStampRow(name);
    return LoadBuiltinStamp(record, row ? row : kDefaultStampRow) ? kStampOk : kStampMissing;
  }
  OpenedStamps o = Open(printer, model);
  // A store that cannot be opened still leaves the built-in stamps readable by name; for other
  // names the exact status is replaced by kStampKeyFailed.
  if (o.status != kStampOk) {
    const int row = FindBuiltinStampRow(name);
    if (row) return LoadBuiltinStamp(record, row) ? kStampOk : kStampMissing;
    return kStampKeyFailed;
  }
  // Once the store is open it alone decides, even for built-in names: its version of such a stamp
  // is the one returned, and one absent from it is kStampMissing.
  return FindStored(o.key.get(), name, nullptr, record);
}

int ListBuiltinStampNames(WCHAR* buffer, std::uint32_t* count, std::uint32_t* size) {
  if (!size) return kStampMissing;
  std::u16string names;
  for (int row = 1; row <= kBuiltinStampCount; ++row) {
    StampRecord r{};
    // Every row of the loop is a built-in one: 0 is a name that cannot be read.
    if (!LoadBuiltinStamp(&r, row)) return kStampMissing;
    names.append(WideView(r.name));
    names.push_back(u'\0');
  }
  // A further zero ends the list: names "A" and "B" take 2 + 2 + 1 = 5 units, so needed is 10
  // bytes.
  names.push_back(u'\0');
  const auto needed = static_cast<std::uint32_t>(names.size() * sizeof(WCHAR));
  if (!buffer && !count) {
    *size = needed;
    return kStampOk;
  }
  // A caller that asks for the count alone must still pass a sufficient *size; only the query with
  // both pointers null writes to it.
  if (*size < needed) return kStampBufferSmall;
  if (buffer) std::memcpy(buffer, names.data(), needed);
  if (count) *count = static_cast<std::uint32_t>(kBuiltinStampCount);
  return kStampOk;
}

// Lists the stored names as zero-terminated strings with a closing zero, or the built-in names
// when the store cannot be opened. With the store open, a null buffer still gets size and count
// filled in, but the answer is kStampBufferSmall.
int ListStampNames(HANDLE printer, WCHAR* buffer, std::uint32_t* count, std::uint32_t* size, ModelContext* model) {
  if (!size) return kStampMissing;
  OpenedStamps o = Open(printer, model);
  if (o.status != kStampOk) return ListBuiltinStampNames(buffer, count, size);

  const std::uint32_t capacity = *size;
  std::uint32_t needed = 0;
  std::uint32_t names = 0;
  std::uint32_t written = 0;
  bool copying = buffer != nullptr;
  const bool ok = ForEachStamp(o.key.get(), [&](const WCHAR*, const StampRecord& r) {
    const std::size_t chars = wcslen(r.name) + 1;
    const auto bytes = static_cast<std::uint32_t>(chars * sizeof(WCHAR));
    // After the first name that does not fit nothing more is copied, so the buffer never skips a
    // name. With 10 bytes and the names "AB", "CDE" and "F", 6 bytes are written, "CDE" would need
    // 14, and "F" is left out although it would fit; needed still grows to 18, then 20 with the
    // closing zero.
    if (copying && written + bytes <= capacity) {
      std::memcpy(reinterpret_cast<std::uint8_t*>(buffer) + written, r.name, bytes);
      written += bytes;
    } else {
      copying = false;
    }
    needed += bytes;
    return ++names < kMaxStoredStamps;
  });
  needed += sizeof(WCHAR);
  *size = needed;
  if (count) *count = names;
  // The closing zero needs room as well. On this return the buffer may hold some names without
  // that zero, and an enumeration error goes unreported.
  if (!copying || written + sizeof(WCHAR) > capacity) return kStampBufferSmall;
  std::memset(reinterpret_cast<std::uint8_t*>(buffer) + written, 0, sizeof(WCHAR));
  return ok ? kStampOk : kStampEnumFailed;
}

// Built-in names are answered before the store is opened, so kStampBuiltinName does not depend on
// the registry.
int StampExists(HANDLE printer, const WCHAR* name, ModelContext* model) {
  if (!name) return kStampMissing;
  if (IsBuiltinStampName(name)) return kStampBuiltinName;
  OpenedStamps o = Open(printer, model);
  if (o.status != kStampOk) return o.status;
  return FindStored(o.key.get(), name, nullptr, nullptr);
}

int DeleteStamp(HANDLE printer, const WCHAR* name, ModelContext* model) {
  if (!name) return kStampMissing;
  if (IsBuiltinStampName(name)) return kStampBuiltinName;
  OpenedStamps o = Open(printer, model);
  if (o.status != kStampOk) return o.status;
  std::u16string value_name;
  const int found = FindStored(o.key.get(), name, &value_name, nullptr);
  if (found == kStampEnumFailed) return kStampDeleteFailed;
  if (found != kStampOk) return found;
  // The value name found is used, not the stamp's name, because the lookup goes by the name inside
  // the record and the two can differ.
  return RegDeleteValueW(o.key.get(), value_name.c_str()) == ERROR_SUCCESS ? kStampOk : kStampDeleteFailed;
}

// Tests in advance what WriteStamp would meet when adding, and more strictly: built-in names are
// refused here, but WriteStamp does not check for them.
int CanAddStamp(HANDLE printer, const WCHAR* name, ModelContext* model) {
  if (!name) return kStampOk;
  if (IsBuiltinStampName(name)) return kStampNameTaken;
  OpenedStamps o = Open(printer, model);
  if (o.status != kStampOk) return o.status;
  const int found = FindStored(o.key.get(), name, nullptr, nullptr);
  if (found == kStampEnumFailed) return found;
  // Both tests are needed: the first finds the exact name inside a record, the second a value name
  // that differs only in case, such as "Draft" when "DRAFT" is asked for.
  if (found == kStampOk || HasValueNamed(o.key.get(), name)) return kStampNameTaken;
  std::uint32_t count = 0;
  const int counted = CountIn(o.key.get(), count);
  if (counted != kStampOk) return counted;
  return count < kMaxStoredStamps ? kStampOk : kStampStoreFull;
}

// Replaces the stamp whose record has this name, or adds a new one. The limit and the value name
// are checked only when adding, so a full store still accepts changes to its stamps.
int WriteStamp(HANDLE printer, const StampRecord* record, ModelContext* model) {
  if (!record) return kStampMissing;
  OpenedStamps o = Open(printer, model);
  if (o.status != kStampOk) return o.status;
  StampRecord named = *record;
  // The lookup compares up to the terminator, so the copy's name is cut to kStampNameChars first.
  named.name[kStampNameChars] = 0;
  std::u16string value_name;
  const int found = FindStored(o.key.get(), named.name, &value_name, nullptr);
  if (found == kStampEnumFailed) return found;
  if (found != kStampOk) {
    std::uint32_t count = 0;
    const int counted = CountIn(o.key.get(), count);
    if (counted != kStampOk) return counted;
    if (count >= kMaxStoredStamps) return kStampStoreFull;
    // Value names ignore case: writing would replace another stamp.
    if (HasValueNamed(o.key.get(), named.name)) return kStampWriteFailed;
    value_name.assign(WideView(named.name));
  }
  // A replaced stamp goes back under the value name FindStored gave; a new one uses its own name.
  return WriteRecord(o.key.get(), value_name.c_str(), named) ? kStampOk : kStampWriteFailed;
}

// Looks the stamp up by name and compares its contents: kStampNotStored means no such name,
// kStampDiffers a stored stamp with other contents.
int CompareStoredStamp(HANDLE printer, const StampRecord* record, ModelContext* model) {
  if (!record) return kStampMissing;
  OpenedStamps o = Open(printer, model);
  if (o.status != kStampOk) return o.status;
  StampRecord given = *record;
  // The caller's strings are terminated here before they are compared; the stored ones were
  // terminated when decoded.
  given.name[kStampNameChars] = 0;
  given.text[kStampTextChars] = 0;
  given.font.lfFaceName[LF_FACESIZE - 1] = 0;
  StampRecord stored{};
  const int found = FindStored(o.key.get(), given.name, nullptr, &stored);
  if (found == kStampMissing) return kStampNotStored;
  if (found != kStampOk) return found;
  const LOGFONTW& a = given.font;
  const LOGFONTW& b = stored.font;
  // The record's reserved field and the font's lfQuality are not compared, so stamps that differ
  // only there count as equal.
  const bool equal =
      NamesEqual(given.text, stored.text) && given.colour == stored.colour &&
      given.colour_code == stored.colour_code && given.attribute204 == stored.attribute204 &&
      given.frame == stored.frame && given.alignment == stored.alignment &&
      given.attribute212 == stored.attribute212 && a.lfHeight == b.lfHeight && a.lfWidth == b.lfWidth &&
      a.lfEscapement == b.lfEscapement && a.lfOrientation == b.lfOrientation && a.lfWeight == b.lfWeight &&
      a.lfItalic == b.lfItalic && a.lfUnderline == b.lfUnderline && a.lfStrikeOut == b.lfStrikeOut &&
      a.lfCharSet == b.lfCharSet && a.lfOutPrecision == b.lfOutPrecision &&
      a.lfClipPrecision == b.lfClipPrecision && a.lfPitchAndFamily == b.lfPitchAndFamily &&
      NamesEqual(a.lfFaceName, b.lfFaceName);
  return equal ? kStampOk : kStampDiffers;
}
