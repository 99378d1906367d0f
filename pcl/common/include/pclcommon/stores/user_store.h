// The printer's per-user registry key and the primitives every per-user value
// goes through: opening and deleting subkeys, writing and reading values and
// size-prefixed blobs, and copying registry trees (the machine-wide defaults
// that seed a user's stamps and paper margins).
//
// Writers make the printer's identity first when it has none; readers treat
// a printer without identity as an empty store.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "chunked_printer_data.h"
#include "vplat/windows.h"

// The largest size-prefixed blob: what printer data can hold, so that a blob
// (a settings snapshot's part) reads back alike from either store.
inline constexpr DWORD kUserRegistryMaxBlobBytes = kPrinterDataMaxBlobBytes;

// Results of BuildPrinterUserKeyPath, shared with ReadPrinterUserValue.
inline constexpr int kUserStoreOk = 0;
// The printer has no identity (and none was made), or a value or key is missing.
inline constexpr int kUserStoreMissing = 1;
// The model database cannot be opened or its per-user path (item 33) read.
inline constexpr int kUserStoreNoModel = -1;

// The full per-user path of the printer (with "\subkey" when `subkey` is
// given). With `make_identity` a missing identity is made and stored first
// (its failure answers kUserStoreMissing); without it a missing identity
// answers kUserStoreMissing.
[[nodiscard]] int BuildPrinterUserKeyPath(HANDLE printer, const WCHAR* subkey, bool make_identity, std::u16string& out);

// Opens the subkey of the per-user key (null: the key itself), creating it
// when missing: 1 with an open key the caller closes, else 0.
[[nodiscard]] int OpenPrinterUserKey(HANDLE printer, const WCHAR* subkey, HKEY* key);

// Opens `path` under HKEY_CURRENT_USER with all access, creating it when
// missing; null on failure.
[[nodiscard]] HKEY CreateUserRegistryKey(const std::u16string& path);

// RegDeleteKeyW of the subkey (a key without subkeys): 1 on success.
[[nodiscard]] int DeletePrinterUserKey(HANDLE printer, const WCHAR* subkey);

// Opens or creates the key and sets the value: 1 on success, else 0.
[[nodiscard]] int WritePrinterUserValue(HANDLE printer, const void* data, DWORD size, DWORD type, const WCHAR* subkey,
                                        const WCHAR* value_name);

// Reads a value into the caller's buffer of `capacity` bytes: 0 on success;
// 1 when the printer has no identity (none is made here), the key or the
// value is missing, or the value is larger than `capacity`; -1 when the model
// database cannot be opened or its per-user path read.
[[nodiscard]] int ReadPrinterUserValue(HANDLE printer, void* buffer, DWORD capacity, const WCHAR* subkey,
                                       const WCHAR* value_name);
// The same, also giving the value's size and type (either may be null).
[[nodiscard]] int ReadPrinterUserValueEx(HANDLE printer, void* buffer, DWORD capacity, const WCHAR* subkey,
                                         const WCHAR* value_name, DWORD* size, DWORD* type);

// 1 when the printer has an identity and its per-user key holds a
// "UserSettingInfo" value; else 0. The identity is not made.
[[nodiscard]] int HasStoredUserSettingInfo(HANDLE printer);

// Writes a blob as the REG_DWORD `size_value` and one REG_BINARY value of
// its bytes under the per-user key: 1 on success; 0 for a blob larger than
// kUserRegistryMaxBlobBytes.
[[nodiscard]] int WriteUserRegistryBlob(HANDLE printer, const void* data, DWORD size, const WCHAR* value_name,
                                        const WCHAR* size_value);

// Reads such a blob into a new buffer (*out, freed with GlobalFree) and its
// size: 1 on success. The value must hold exactly the bytes its size value
// gives, at most kUserRegistryMaxBlobBytes; both are checked before anything
// is allocated. A blob of size 0 gives 1 with a null buffer.
[[nodiscard]] int ReadUserRegistryBlob(HANDLE printer, void** out, DWORD* size, const WCHAR* value_name,
                                       const WCHAR* size_value);

// Copies every value of `source` (names of at most 259 characters, any type
// and size) into `destination`, then every subkey recursively, creating the
// destination subkeys. 1 when everything was copied; 0 at the first value
// that cannot be read or set, subkey that cannot be opened or created, or
// when memory runs out; what was copied before stays (the caller removes a
// partial copy with DeleteRegistryTree).
[[nodiscard]] int CopyRegistryTree(HKEY destination, HKEY source);

// Deletes `subkey` of `parent` with all its subkeys and values: 1 on success
// or when it does not exist.
[[nodiscard]] int DeleteRegistryTree(HKEY parent, const WCHAR* subkey);

// Deletes every subkey (with its tree) and every value of an open key, which
// itself stays: 1 on success.
[[nodiscard]] int ClearRegistryKey(HKEY key);

// How MakeWholeUserKey ended.
enum class WholeKey {
  kOpened,      // *key is open: the one made here, or one another process moved in first
  kKeyFailed,   // a key could not be made, moved or opened
  kFillFailed,  // `fill` answered false
};

// Makes the key `path` under HKEY_CURRENT_USER whole before any other
// process can see it: `fill` writes into a key of this maker's own name
// beside it (the last name of `path`, the process id and a count), which then
// takes the final name in one step. When another maker moved its own in
// first, ours is dropped and theirs is opened as it is. A reader thus never
// sees a half-made key and never waits for one; what a maker that died
// half-way left under its own name is never read (the next maker makes the
// key whole as if it were not there). On kOpened *key is open with all
// access (the caller closes it); nothing made here is left on failure.
[[nodiscard]] WholeKey MakeWholeUserKey(const std::u16string& path, const std::function<bool(HKEY)>& fill,
                                        HKEY* key);
