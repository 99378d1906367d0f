// The user's stamps: at most 32 stamps per printer, kept as 308-byte
// REG_BINARY values of the key "Stamps" of the printer's per-user key, each
// named by its stamp's name; "Stamps\Others" holds "Stamp Version" = "0.01".
// Only REG_BINARY values count as stamps.
//
// The key is made on first use: copied whole from the machine-wide key
// (HKEY_LOCAL_MACHINE, model header item 30 followed directly by "Stamps"),
// or, without one, filled with the six built-in stamps. It is filled under
// a name of its own beside "Stamps" and renamed into place in one step, so
// other processes see it whole or not at all; when another process moved its
// own in first, that one is used.
//
// `model` is the printer's open model database, used for the machine-wide
// path. Names compare exactly (case-sensitive), by the name inside the
// record.
#pragma once

#include <cstdint>

#include "pclcommon/stamps/stamp_record.h"
#include "vplat/windows.h"

struct ModelContext;

// Results of the stamp operations.
inline constexpr int kStampOk = 1;
inline constexpr int kStampNameTaken = 2;      // the name exists or is a built-in name (adding)
inline constexpr int kStampBuiltinName = 3;    // a built-in name (test or delete)
inline constexpr int kStampStoreFull = 4;      // 32 stamps are stored
inline constexpr int kStampNotStored = 6;      // no stored stamp of that name (compare)
inline constexpr int kStampDiffers = 7;        // the stored stamp differs (compare)
inline constexpr int kStampKeyFailed = 8;      // the stamps key cannot be opened or made
inline constexpr int kStampEnumFailed = 9;     // the registry enumeration failed
inline constexpr int kStampWriteFailed = 10;   // writing a stamp (or making the defaults) failed
inline constexpr int kStampDeleteFailed = 11;  // deleting failed
inline constexpr int kStampBufferSmall = 12;   // the caller's buffer is too small
inline constexpr int kStampMissing = 99;       // missing argument, name not found, or no memory

inline constexpr std::uint32_t kMaxStoredStamps = 32;
inline constexpr const WCHAR* kStampVersionValue = u"Stamp Version";
inline constexpr const WCHAR* kStampVersionText = u"0.01";

// Opens the user's "Stamps" key, making it when missing: 1 with an open key
// that the caller closes; 99 when the path cannot be formed; 8 when the key
// cannot be opened, copied or made.
[[nodiscard]] int OpenStampsKey(HKEY* key, HANDLE printer, ModelContext* model);

// Makes "Stamps" and "Stamps\Others" with "Stamp Version" and the six
// built-in stamps in row order: 1 with the open "Stamps" key (an existing
// one is opened as it is). 99 when a key cannot be created; 10 when a value
// cannot be written (nothing made is left either way).
[[nodiscard]] int CreateDefaultStamps(HKEY* key, HANDLE printer);

// The number of stamps: 1; 9 when the enumeration fails; 99 for a null
// output.
[[nodiscard]] int CountStamps(HANDLE printer, std::uint32_t* count, ModelContext* model);

// Without a name: the default row's stamp. With `builtin_only`: the built-in
// stamp of that name, else the default row's stamp. Otherwise the stored
// stamp of that name (99 when none; when the key cannot be opened, a
// built-in name still gives the built-in stamp and any other name 8).
[[nodiscard]] int ReadStamp(HANDLE printer, const WCHAR* name, StampRecord* record, int builtin_only,
                            ModelContext* model);

// The names of the stored stamps (of the first 32 stamps), each with its
// terminator, followed by one more terminator. *size (in bytes) holds the
// buffer's capacity and receives the bytes needed, *count the number of
// names, in every case. Names are copied while they fit. 12 without a buffer
// or when the final terminator does not fit; 9 when the enumeration fails;
// else 1. When the key cannot be opened: ListBuiltinStampNames.
[[nodiscard]] int ListStampNames(HANDLE printer, WCHAR* buffer, std::uint32_t* count, std::uint32_t* size,
                                 ModelContext* model);

// The six built-in names in the same form. With neither buffer nor count,
// *size receives the bytes needed and the result is 1. Otherwise *size is not
// changed: when it holds the bytes needed, the names are copied (when a
// buffer is given), *count is 6 (when given) and the result is 1; else
// nothing is written and the result is 12.
[[nodiscard]] int ListBuiltinStampNames(WCHAR* buffer, std::uint32_t* count, std::uint32_t* size);

// 3 for a built-in name; 1 when a stored stamp has the name; 99 when none;
// 8, 9 for key and enumeration failures.
[[nodiscard]] int StampExists(HANDLE printer, const WCHAR* name, ModelContext* model);

// Deletes the stored stamp of that name: 1; 3 for a built-in name (nothing is
// removed); 11 when deleting or the enumeration fails; 99 when not found.
[[nodiscard]] int DeleteStamp(HANDLE printer, const WCHAR* name, ModelContext* model);

// Whether a stamp of that name may be added: 1 (also for a null name); 2 for
// a built-in name or a name that a stored stamp has, or whose value name
// another stamp holds (value names ignore case); 4 when 32 are stored.
[[nodiscard]] int CanAddStamp(HANDLE printer, const WCHAR* name, ModelContext* model);

// Writes the record under its name when a stamp of that name exists
// (replacement) or fewer than 32 exist: 1; 4 when full; 10 when the write
// fails or another stamp holds the value name in another case.
[[nodiscard]] int WriteStamp(HANDLE printer, const StampRecord* record, ModelContext* model);

// Compares the record with the stored stamp of its name: text, the fields at
// offsets 196 to 212, every LOGFONTW member except lfQuality, and the face
// name. 1 when equal; 7 when not; 6 when none is stored.
[[nodiscard]] int CompareStoredStamp(HANDLE printer, const StampRecord* record, ModelContext* model);

// Header item 30 followed by "Stamps" (which 0) or "Stamps\Others" (which 1)
// as a new string (GlobalFree): 1; 99 on failure.
[[nodiscard]] int MakeStampsSeedPath(int which, ModelContext* model, WCHAR** path);
