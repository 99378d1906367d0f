// The direct-fax destination list ("DFAX001"): a 1442-byte header with two
// sender texts and a count, followed by one 742-byte entry per destination.
// The same bytes travel in printer data, in the settings snapshot and in
// memory. This file holds its layout, the checked loading and lookups, and
// the fax-number job attribute ("@FANU=" or "@FAEN=") of one destination that
// the PJL job header carries.
//
// A loaded list always holds every entry its count names: a block shorter
// than that is refused, and every lookup is given the block's size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "pclcommon/settings/settings_view.h"
#include "pclcommon/stores/settings_snapshot.h"
#include "vplat/windows.h"

// ---------------------------------------------------------------- layout

// The header size, the entry size and the tag are the settings snapshot's
// (the list travels inside it): kFaxListHeaderBytes, kFaxListEntryBytes,
// kFaxListTag.

// Header fields.
inline constexpr std::size_t kFaxTagOffset = 0;
inline constexpr std::size_t kFaxTagBytes = 16;
inline constexpr std::size_t kFaxCountOffset = 16;
inline constexpr std::size_t kFaxSenderText1Offset = 18;
inline constexpr std::size_t kFaxSenderText1Bytes = 82;
inline constexpr std::size_t kFaxSenderText2Offset = 100;
inline constexpr std::size_t kFaxSenderText2Bytes = 1342;
static_assert(kFaxSenderText2Offset + kFaxSenderText2Bytes == kFaxListHeaderBytes);

// Entry fields.
inline constexpr std::size_t kFaxEntryKindOffset = 0;
inline constexpr std::size_t kFaxEntryNumberOffset = 2;
inline constexpr std::size_t kFaxEntryNumberBytes = 258;
inline constexpr std::size_t kFaxEntryPrefixOffset = 260;
inline constexpr std::size_t kFaxEntryRecipientOffset = 262;
inline constexpr std::size_t kFaxEntryRecipientBytes = 248;
inline constexpr std::size_t kFaxEntryModeOffset = 510;
inline constexpr std::size_t kFaxEntryOptionKindOffset = 512;
inline constexpr std::size_t kFaxEntryBlock4NumberOffset = 514;
inline constexpr std::size_t kFaxEntryBlock4TextOffset = 516;
inline constexpr std::size_t kFaxEntryBlock4TextBytes = 18;
inline constexpr std::size_t kFaxEntryBlock1NumberOffset = 534;
inline constexpr std::size_t kFaxEntryBlock1SwitchOffset = 536;
inline constexpr std::size_t kFaxEntryBlock1ListOffset = 538;
inline constexpr std::size_t kFaxEntryBlock1ListBytes = 120;
inline constexpr std::size_t kFaxEntryBlock5TextOffset = 658;
inline constexpr std::size_t kFaxEntryBlock5TextBytes = 42;
inline constexpr std::size_t kFaxEntryBlock6TextOffset = 700;
inline constexpr std::size_t kFaxEntryBlock6TextBytes = 42;
static_assert(kFaxEntryBlock6TextOffset + kFaxEntryBlock6TextBytes == kFaxListEntryBytes);

// Entry kind 1 sends the number unchanged between single quotes.
inline constexpr std::uint16_t kFaxEntryQuotedNumber = 1;
// Dial prefix choices.
inline constexpr std::uint16_t kFaxPrefixFirst = 2;
inline constexpr std::uint16_t kFaxPrefixSecond = 1;
// Option kinds.
inline constexpr std::uint16_t kFaxOptionBlock1 = 2;
inline constexpr std::uint16_t kFaxOptionBlock4 = 1;

// The decoded header. A text without its terminator inside its field is
// taken up to the field's end.
struct FaxListHeader {
  std::uint16_t count = 0;
  std::u16string sender_text1;
  std::u16string sender_text2;
};

// One decoded destination entry.
struct FaxDestination {
  std::uint16_t kind = 0;
  std::u16string number;
  std::uint16_t prefix_choice = 0;
  std::u16string recipient;
  std::uint16_t mode = 0;  // transmission mode 0, 1 or 2
  std::uint16_t option_kind = 0;
  std::uint16_t block4_number = 0;
  std::u16string block4_text;  // secret part
  std::uint16_t block1_number = 0;
  std::uint16_t block1_switch = 0;
  std::u16string block1_list;  // comma-separated numbers of one or two characters
  std::u16string block5_text;
  std::u16string block6_text;  // secret part
};

// The sender values of a fax job, read from the printer's settings record:
// the two dial prefixes (FaxPrefix1 and FaxPrefix2) and the values that go with
// each prefix choice (5142 with the first, 5144 with the second, 5145 with
// none).
struct FaxSenderInfo {
  std::u16string prefix1;
  std::uint16_t prefix1_value = 0;
  std::u16string prefix2;
  std::uint16_t prefix2_value = 0;
  std::uint16_t no_prefix_value = 0;
};

// Reads the sender values through the applicability rules; false when one
// cannot be read.
[[nodiscard]] bool ReadFaxSenderInfo(const SettingsView& settings, FaxSenderInfo& out);

// How a direct-fax job goes out, by its settings read through the
// applicability rules: the destinations it counts (FaxDestinationCount),
// whether only its cover page goes out, to no destination (FaxCoverOnly),
// and whether each destination gets a job with a header of its own, as it
// does unless one header names them all (FaxOneHeaderForAll) or there is
// only one. The user interface builds its headers and the graphics DLL its
// jobs by this one rule, so that neither leaves a destination out.
struct FaxJobRouting {
  std::uint16_t destinations = 0;
  bool cover_only = false;
  bool job_per_destination = false;
};
[[nodiscard]] FaxJobRouting ReadFaxJobRouting(const SettingsView& settings);

// ---------------------------------------------------------------- list

// A new copy of the list (GlobalAlloc; free with FreeIfSet): from `buffer`
// (`length` bytes) when given, else from the printer data "FaxSendList". The
// block is accepted only when it starts with the tag "DFAX001" exactly and
// holds the header and every entry its count names (bytes beyond them are
// dropped). *count and *bytes (either may be null) receive the count and the
// size of the copy. Null otherwise.
[[nodiscard]] void* LoadFaxDestinationList(HANDLE printer, int ignored, DWORD length, const void* buffer,
                                           std::uint16_t* count, DWORD* bytes);

// The chunked read of the printer data "FaxSendList" ("FaxSendListSize" and
// the chunks "FaxSendList1" ...) into a new block: 1 on success; 0 when the
// size is 0, needs 100 chunks or more, or a chunk is missing (nothing is then
// handed out).
[[nodiscard]] int ReadFaxSendListData(HANDLE printer, void** block, DWORD* size);

// Decodes the header of a list of `bytes` bytes: 1; 0 for a null list or one
// shorter than its header.
[[nodiscard]] int GetFaxListHeader(const void* list, DWORD bytes, FaxListHeader* out);

// Decodes entry `index` (0-based): 1; 0 for a null list, an index not below
// the header's count or an entry outside the block.
[[nodiscard]] int GetFaxDestination(const void* list, DWORD bytes, std::uint16_t index, FaxDestination* out);

// Frees a GlobalAlloc block when it is not null; always 1.
int FreeIfSet(void* block);

// A new ANSI (system code page) copy of a UTF-16 text and its length without
// the terminator; 0 on failure. Free with GlobalFree.
[[nodiscard]] int ConvertWideToAnsi(const WCHAR* text, char** out, int* length);
// A new UTF-16 copy of an ANSI text and its character count with the
// terminator; 0 on failure. Free with GlobalFree.
[[nodiscard]] int ConvertAnsiToWide(const char* text, WCHAR** out, int* count);

// ---------------------------------------------------------------- attribute

// Text kinds of BuildFaxAttributeText.
inline constexpr int kFaxTextPlain = 1;    // "@FANU=", every part as it stands
inline constexpr int kFaxTextEncoded = 2;  // "@FAEN=", secret parts scrambled and Base64-encoded

// Limits of the attribute's value, in counted characters.
inline constexpr int kFaxMainLimit = 128;
inline constexpr int kFaxExtraLimit = 46;
inline constexpr int kFaxGroupsLimit = 80;

// The fax-number job attribute of one destination, as one ANSI line ending in
// CR LF; in JOBATTR mode wrapped as "@PJL SET JOBATTR=" and a quoted value.
// Texts of the entry can never end the line or a quoted string: control
// characters become spaces, double quotes single quotes, and in a number sent
// between single quotes both quotes become spaces.
//
// `encoded_already`: the secret parts of the entry are stored encoded
// already and are written as they stand. Answers 1 with the line in `text`
// (`capacity` bytes with its terminator) and its length in *size; with a null
// `text`, 1 with the length counted against the limit of 128 in *size. 0 with
// *size -1 when a length limit is exceeded, 0 with *size 0 when `capacity` is
// too small, 0 on any other failure.
[[nodiscard]] int BuildFaxAttributeText(int text_kind, const FaxDestination& entry, const FaxSenderInfo& sender,
                                        int capacity, bool jobattr_mode, bool encoded_already, char* text, int* size);
