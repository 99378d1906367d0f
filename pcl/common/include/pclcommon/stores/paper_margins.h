// The paper margins store: users can set their own unprintable margins per
// paper. A paper's margins are looked up in the user's "Paper Margin" key
// (when the caller asks for the user's margins), then in the printer's
// margin array (chunked printer data "PaperMarginArray"), then the built-in
// default of 46 on each edge.
//
// Margins are four i32 values in tenths of a millimetre. Their order in
// storage differs from the order the pages use (the caller's order: top,
// bottom, right, left); every stored value passes through one transform.
//
// A user value: REG_BINARY "%u" (the paper id) of 20 bytes {u16 paper id,
// u16 reserved 0, four i32 margins in stored order}. An array entry: the
// same 20 bytes.
#pragma once

#include <cstdint>

#include "vplat/windows.h"

// Results of the margin operations (16-bit codes).
inline constexpr std::int16_t kMarginOk = 1;
inline constexpr std::int16_t kMarginNotFound = -100;  // not found, or a failure
inline constexpr std::int16_t kMarginBadKind = -5;     // bad order kind or direction; an empty array to save
inline constexpr std::int16_t kMarginNoMemory = -4;
inline constexpr std::int16_t kMarginWriteFailed = -3;
inline constexpr std::int16_t kMarginReadFailed = -2;
inline constexpr std::int16_t kMarginCannotCreate = -1;

inline constexpr std::int32_t kDefaultPaperMargin = 46;
inline constexpr std::size_t kPaperMarginEntryBytes = 20;
inline constexpr const WCHAR* kPaperMarginName = u"Paper Margin";

// Directions of TransformMarginOrder.
inline constexpr int kMarginToStored = 1;
inline constexpr int kMarginToCaller = 2;

// The printer's margin array as loaded: its 20-byte entries (a GlobalAlloc
// block), their byte size and their count.
struct PaperMarginArray {
  std::uint8_t* entries = nullptr;
  std::uint32_t size = 0;
  std::uint32_t count = 0;
};

// Direction 1 fills `stored` from `caller`, direction 2 `caller` from
// `stored`. Kind 1 exchanges the last two values, kind 2 the two pairs; both
// are their own inverse. -5 for another kind or direction.
[[nodiscard]] std::int16_t TransformMarginOrder(int direction, int kind, std::int32_t* stored, std::int32_t* caller);

// TransformMarginOrder from the caller's order, leaving `caller` as it is.
[[nodiscard]] std::int16_t MarginsToStored(int kind, const std::int32_t* caller, std::int32_t* stored);

// The default margins in stored order: 1.
std::int16_t GetDefaultMarginsRaw(std::int32_t* out);
// The default margins in the caller's order: the transform's result.
[[nodiscard]] std::int16_t GetDefaultPaperMargins(std::int32_t* out, int kind);

// A new array holding the entries of "PaperMarginArray"; empty when the
// printer data cannot be read; null only when memory runs out. A stored size
// that is no multiple of 20 holds the whole entries it begins with.
[[nodiscard]] PaperMarginArray* LoadPaperMarginArray(HANDLE printer);
// Writes the entries back: -5 for an array without entries, -3 when the
// write fails, else 1.
[[nodiscard]] std::int16_t SavePaperMarginArray(HANDLE printer, const PaperMarginArray* array);
// Frees entries and record: 1, or -100 for null.
std::int16_t FreePaperMarginArray(PaperMarginArray* array);

// The stored-order margins of the first entry of the paper: 1, or -100 when
// there is none.
[[nodiscard]] std::int16_t FindPaperMarginInArray(HANDLE printer, const PaperMarginArray* array, std::uint16_t paper,
                                                  std::int32_t* stored);
// Replaces the margins of the paper's first entry, or appends a new entry:
// 1; -100 when memory runs out.
[[nodiscard]] std::int16_t StorePaperMarginInArray(HANDLE printer, PaperMarginArray* array, std::uint16_t paper,
                                                   const std::int32_t* stored);
// FindPaperMarginInArray, then the transform to the caller's order.
[[nodiscard]] std::int16_t GetArrayPaperMargins(HANDLE printer, std::uint16_t paper, std::int32_t* caller,
                                                const PaperMarginArray* array, int kind);
// The transform to stored order, then StorePaperMarginInArray (the array is
// written back only by SavePaperMarginArray).
[[nodiscard]] std::int16_t SetPaperMarginInArray(HANDLE printer, std::uint16_t paper, const std::int32_t* caller,
                                                 PaperMarginArray* array, int kind);

// Opens the user's "Paper Margin" key; when it does not exist it is made
// whole (MakeWholeUserKey) with a copy of the machine-wide defaults
// (HKEY_LOCAL_MACHINE, machine_base_path followed directly by "Paper Margin")
// when they exist, so that another process finds no key or all of it. A copy
// that fails leaves nothing. With `path`, a new copy of the key's path
// (GlobalFree). 1; -100 when a path cannot be formed; -1 when the key cannot
// be created or seeded; -4 when the path copy cannot be made.
[[nodiscard]] std::int16_t OpenUserPaperMarginKey(HANDLE printer, const WCHAR* machine_base_path, HKEY* key,
                                                  WCHAR** path);

// The paper's user value in stored order: 1; -2 when it is missing or not 20
// bytes; the open result when the key cannot be opened.
[[nodiscard]] std::int16_t ReadPaperMarginHkcu(HANDLE printer, const WCHAR* machine_base_path, std::uint16_t paper,
                                               std::int32_t* stored);
// Writes the paper's 20-byte user value: 1; -3 when the write fails (its cause
// the last error).
[[nodiscard]] std::int16_t WritePaperMarginHkcuRaw(HANDLE printer, const WCHAR* machine_base_path, std::uint16_t paper,
                                                   const std::int32_t* stored);
// ReadPaperMarginHkcu, then the transform to the caller's order.
[[nodiscard]] std::int16_t ReadUserPaperMargins(HANDLE printer, std::uint16_t paper, std::int32_t* caller,
                                                const WCHAR* machine_base_path, int kind);
// The transform to stored order, then WritePaperMarginHkcuRaw.
[[nodiscard]] std::int16_t WritePaperMarginHkcu(HANDLE printer, std::uint16_t paper, const std::int32_t* caller,
                                                const WCHAR* machine_base_path, int kind);

// With `user` non-zero: opens the user's key (seeding it when missing) and
// deletes its values and subkeys, answering the open result (-1 when a
// deletion fails); the key itself stays, so that it is never seeded again. With `user` 0: deletes "PaperMarginArray":
// 1, or -100.
[[nodiscard]] std::int16_t ResetPaperMargins(HANDLE printer, int user, const WCHAR* machine_base_path);

// The paper's margins in the caller's order: the user's value when the low
// byte of `use_user_margins` is non-zero and it can be read; else the
// array's entry; else the defaults. 1, or -5 for a bad kind.
[[nodiscard]] std::int16_t LookupPaperMargins(HANDLE printer, std::uint16_t paper, std::int32_t* caller,
                                              const WCHAR* machine_base_path, const PaperMarginArray* array,
                                              std::uint32_t use_user_margins, int kind);

// A new string of `base` followed by "Paper Margin" (GlobalFree): 1; -4 when
// memory runs out (or for a null argument).
[[nodiscard]] std::int16_t MakePaperMarginBasePath(const WCHAR* base, WCHAR** path);
