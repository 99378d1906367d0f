// The calls of the maker's job-attribute library (qelpk): each fills an ANSI
// buffer with one job attribute of the printer's job-control language, such as
// the job owner or the N-up layout, which the drivers put into the job header.
// The drivers load the library by the file name their model data gives and
// bind these entries by name; the library may be missing.
//
// Common rules of the text calls: `buffer` receives the terminated text;
// `size` holds the buffer's size in bytes on the way in and the text's length
// (without the terminator) on the way out; `result` (may be null) receives 0
// on success or a kPkResult* code. Non-zero answers success. The texts are
// copied by the caller at once.
#pragma once

#include "vplat/types.h"

// Codes written through `result`.
inline constexpr DWORD kPkResultOk = 0;
inline constexpr DWORD kPkResultBadArgument = 1;
inline constexpr DWORD kPkResultNoRoom = 2;
inline constexpr DWORD kPkResultNoData = 3;

// The N-up layout attribute of layout code `code`.
using PFN_PKGetVJCLStringOfNup = BOOL (*)(WORD code, LPSTR buffer, WORD* size, DWORD* result);
// The network address attribute of this computer.
using PFN_PKGetVJCLStringOfHostAddress = BOOL (*)(LPSTR buffer, WORD* size, DWORD* result);
// The job-owner attribute for an owner text given by the caller (ANSI or
// UTF-16), with the owner kind, the job type and the tray code.
using PFN_PKGetVJCLStringOfJobOwnerFromInputA = BOOL (*)(WORD kind, LPCSTR owner, WORD job_type, WORD tray,
                                                         LPSTR buffer, WORD* size, DWORD* result);
using PFN_PKGetVJCLStringOfJobOwnerFromInputW = BOOL (*)(WORD kind, LPCWSTR owner, WORD job_type, WORD tray,
                                                         LPSTR buffer, WORD* size, DWORD* result);
// The job-owner attribute made from the calling user's name and this
// computer's name.
using PFN_PKGetVJCLStringOfJobOwnerStringFromUserHostName = BOOL (*)(WORD kind, WORD job_type, WORD tray,
                                                                     LPSTR buffer, WORD* size, DWORD* result);
// The host-name attribute: `host` (null: this computer's name) cut to
// `max_chars` characters.
using PFN_PKGetVJCLStringOfHostNameEx = BOOL (*)(DWORD max_chars, LPSTR buffer, WORD* size, LPCSTR host,
                                                 DWORD* result);
// Whether `owner` can stand as a job owner: non-zero when it holds 1 to
// kPkOwnerMaxChars characters, each printable ASCII other than the double
// quote. `result` receives the length, or a kPkResult* code.
using PFN_PKIsValidJobOwnerStringCodeAndLengthW = BOOL (*)(LPCWSTR owner, DWORD* result);

inline constexpr DWORD kPkOwnerMaxChars = 32;

// Entry names, as the drivers bind them.
inline constexpr const char* kPkNupName = "PKGetVJCLStringOfNup";
inline constexpr const char* kPkHostAddressName = "PKGetVJCLStringOfHostAddress";
inline constexpr const char* kPkOwnerFromInputAName = "PKGetVJCLStringOfJobOwnerFromInputA";
inline constexpr const char* kPkOwnerFromInputWName = "PKGetVJCLStringOfJobOwnerFromInputW";
inline constexpr const char* kPkOwnerFromUserHostName = "PKGetVJCLStringOfJobOwnerStringFromUserHostName";
inline constexpr const char* kPkHostNameExName = "PKGetVJCLStringOfHostNameEx";
inline constexpr const char* kPkIsValidOwnerName = "PKIsValidJobOwnerStringCodeAndLengthW";
