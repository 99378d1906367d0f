// The job modes whose jobs the printer holds (secure, sample, box and
// delayed print): what the boxes of each mode's settings dialog take, and
// what a held job cannot go out without. One table, read by the dialogs'
// boxes, the sheet before it keeps a job mode, the document's start, the
// job header's builder and the tools that set the same settings.
//
// The model's job header names them: a secure job carries its user and PIN,
// a sample job its user, a box job its box, its code (when it has one) and
// its name, a delayed job its start. Without them the printer would hold a
// job that anyone can release, or one that no box or time can be found for.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pclcommon/base/resource_ids.h"
#include "pclcommon/model/model_features.h"
#include "pclcommon/settings/settings_view.h"
#include "vorldata/setting_ids.h"
#include "vplat/windows.h"

struct ModelContext;

// The values of setting JobType.
namespace job_mode {
inline constexpr std::int32_t kNormal = 0;
inline constexpr std::int32_t kSecure = 1;   // held until its user gives the PIN at the printer
inline constexpr std::int32_t kSample = 2;   // one set printed, the rest held for its user
inline constexpr std::int32_t kBox = 3;      // kept in a box of the printer's hard disk
inline constexpr std::int32_t kDelayed = 4;  // held until its start time
inline constexpr std::int32_t kCount = 5;
[[nodiscard]] constexpr std::uint8_t Bit(std::int32_t mode) { return static_cast<std::uint8_t>(1u << mode); }
}  // namespace job_mode

// The characters a box takes: zero-ended lists of the resource file's
// strings of allowed single-byte and double-byte ranges (LoadHexByteList).
struct HeldJobCharacters {
  std::array<UINT, 4> single_ranges;
  std::array<UINT, 2> double_ranges;
};

// A message id of HeldJobForm: the box has no message of its own.
inline constexpr std::int32_t kHeldJobNoMessage = -1;

// One form of a box: the setting it writes, the most characters it takes
// (and bytes of their ANSI form), its characters, the resource string of its
// refusal, and whether the setting keeps the text in the printer's
// reversible encoding.
struct HeldJobForm {
  vorl::DDMID id;
  std::uint8_t length;
  const HeldJobCharacters* characters;
  std::int32_t message;
  bool scrambled;
};

// Rules of an entry beyond its form.
inline constexpr std::uint16_t kHeldJobBlanksRefused = 0x1;  // a text of blanks only is refused
inline constexpr std::uint16_t kHeldJobWholeLength = 0x2;    // a text shorter than its length is refused
inline constexpr std::uint16_t kHeldJobNumber = 0x4;         // digits, a number from low to high
inline constexpr std::uint16_t kHeldJobTimeOfDay = 0x8;      // a stored number from low to high

// One box of the dialogs: the job modes whose dialog has it, those that go
// out only with it, and its short and long form (the long one on models
// with the feature `long_form_when`).
struct HeldJobEntry {
  std::uint8_t modes;
  std::uint8_t needed_by;
  ModelFeature long_form_when;
  HeldJobForm short_form;
  HeldJobForm long_form;
  std::uint16_t rules;
  std::int32_t low;
  std::int32_t high;
};

namespace held_job_table {

using vorlres::StringId;

// Names take digits, letters, a blank, '-', '.' and '_'; long names
// double-byte characters too. Codes and numbers take digits.
inline constexpr HeldJobCharacters kShortNames{{vorlres::id(StringId::kIdDigitRange), vorlres::id(StringId::kLetterRanges),
                                                vorlres::id(StringId::kNameSymbolRanges), 0},
                                               {vorlres::id(StringId::kNoDoubleByteRanges), 0}};
inline constexpr HeldJobCharacters kLongNames{{vorlres::id(StringId::kIdDigitRange), vorlres::id(StringId::kLetterRanges),
                                               vorlres::id(StringId::kNameSymbolRanges), 0},
                                              {vorlres::id(StringId::kDoubleByteRanges), 0}};
inline constexpr HeldJobCharacters kDigits{{vorlres::id(StringId::kDigitRange), 0, 0, 0},
                                           {vorlres::id(StringId::kNoDoubleByteRanges), 0}};

constexpr std::int32_t Message(StringId s) { return vorlres::label(s); }
inline constexpr std::uint8_t kHeldForUser = job_mode::Bit(job_mode::kSecure) | job_mode::Bit(job_mode::kSample);

// An entry with a short and a long form.
constexpr HeldJobEntry Forms(std::uint8_t modes, std::uint8_t needed_by, ModelFeature long_when, HeldJobForm short_form,
                             HeldJobForm long_form, std::uint16_t rules = 0) {
  return {modes, needed_by, long_when, short_form, long_form, rules, 0, 0};
}
// An entry of one form on every model.
constexpr HeldJobEntry OneForm(std::uint8_t modes, std::uint8_t needed_by, HeldJobForm form, std::uint16_t rules = 0,
                               std::int32_t low = 0, std::int32_t high = 0) {
  return {modes, needed_by, ModelFeature::kJobNameDoubleByte, form, form, rules, low, high};
}

}  // namespace held_job_table

// The boxes of the job modes' dialogs, as the model's job header needs them.
inline constexpr std::array<HeldJobEntry, 8> kHeldJobEntries = [] {
  using namespace held_job_table;
  using namespace job_mode;
  using vorl::DDMID;
  return std::array<HeldJobEntry, 8>{{
      // The user a secure or sample job is held for.
      Forms(kHeldForUser, kHeldForUser, ModelFeature::kJobNameDoubleByte,
            {DDMID::SecureUserId, 8, &kShortNames, Message(StringId::kValueRangeMessage), false},
            {DDMID::SecureUserId, 24, &kLongNames, Message(StringId::kLengthRangeMessage), false},
            kHeldJobBlanksRefused),
      // The PIN that releases a secure job; the long one kept scrambled.
      Forms(Bit(kSecure), Bit(kSecure), ModelFeature::kFaxEncodedTexts,
            {DDMID::SecureCode, 4, &kDigits, kHeldJobNoMessage, false},
            {DDMID::SecureCodeEncoded, 12, &kDigits, kHeldJobNoMessage, true}),
      // The box a box job is kept in.
      OneForm(Bit(kBox), Bit(kBox), {DDMID::AccountCode, 3, &kDigits, Message(StringId::kBoxNumberCharacters), false},
              kHeldJobNumber, 1, 500),
      // The box's code, when it has one: all its digits; the long one kept
      // scrambled.
      Forms(Bit(kBox), 0, ModelFeature::kFaxEncodedTexts,
            {DDMID::LongCode, 4, &kDigits, Message(StringId::kMaximumLengthMessage), false},
            {DDMID::LongCodeEncoded, 20, &kDigits, Message(StringId::kMaximumLengthMessage), true},
            kHeldJobWholeLength),
      // A box job's name, by which it is found in its box.
      OneForm(Bit(kBox), Bit(kBox), {DDMID::JobName, 24, &kLongNames, Message(StringId::kBoxJobNameMessage), false},
              kHeldJobBlanksRefused),
      // The other held jobs' names, which may be left empty.
      Forms(Bit(kSecure) | Bit(kSample) | Bit(kDelayed), 0, ModelFeature::kJobNameDoubleByte,
            {DDMID::JobName, 12, &kShortNames, Message(StringId::kValueRangeMessage), false},
            {DDMID::JobName, 24, &kLongNames, Message(StringId::kLengthRangeMessage), false}),
      // A delayed job's start: a time of day.
      OneForm(Bit(kDelayed), Bit(kDelayed), {DDMID::DelayHour, 2, nullptr, kHeldJobNoMessage, false},
              kHeldJobTimeOfDay, 0, 23),
      OneForm(Bit(kDelayed), Bit(kDelayed), {DDMID::DelayMinute, 2, nullptr, kHeldJobNoMessage, false},
              kHeldJobTimeOfDay, 0, 59),
  }};
}();
static_assert(kHeldJobEntries.size() == 8);

// The entry of the dialog of `mode` whose box writes `id` (in either form);
// null when that dialog has none.
[[nodiscard]] constexpr const HeldJobEntry* FindHeldJobEntry(vorl::DDMID id, std::int32_t mode) {
  if (mode < 0 || mode >= job_mode::kCount) return nullptr;
  for (const HeldJobEntry& e : kHeldJobEntries)
    if ((e.modes & job_mode::Bit(mode)) && (e.short_form.id == id || e.long_form.id == id)) return &e;
  return nullptr;
}

// The form of the entry the model uses.
[[nodiscard]] const HeldJobForm& HeldJobFormOf(const HeldJobEntry& entry, const ModelFeatureBits& features);

// What a check of a typed text found.
enum class HeldJobText : std::uint8_t {
  kTaken,
  kTooLong,     // more characters, or ANSI bytes, than the form takes
  kTooShort,    // shorter than its whole length
  kCharacters,  // a character the form's tables do not take
  kCodePage,    // a character the ANSI code page lacks, which the printer could not be sent
  kBlanks,      // blanks only
  kRange,       // a number outside its range
  kFailed,      // the conversion itself failed (its error is the last error)
};

// Checks a text typed for the entry's box in `form`, as the box checks it;
// an empty text is taken (whether the job may go without it is
// MissingHeldJobEntries' question). The text is converted to the ANSI code
// page as the job header converts it, exactly (WideToAnsiExact): a
// character the code page lacks is refused, never sent as another. Reads
// the character tables from the module's resource file. For kCharacters and
// kCodePage, `character` (when given) receives the first character refused
// (a surrogate pair whole); it is left empty otherwise.
[[nodiscard]] HeldJobText CheckHeldJobText(const HeldJobEntry& entry, const HeldJobForm& form,
                                           std::u16string_view text, std::u16string* character = nullptr);

// A form whose refusals name their rule and never a character typed: the
// codes (a PIN, a box's code) and the box number, digits alone.
[[nodiscard]] constexpr bool HeldJobFormTakesDigits(const HeldJobForm& form) {
  return form.characters == &held_job_table::kDigits;
}

// The entries the job's mode cannot go out without that the settings lack:
// an empty text or blanks only, a number outside its range, a setting that
// cannot be read. Empty for a job that is not held or that has them all. A
// box job named after its document (JobNameSource 1) needs a document name
// that makes a job name: `document_name` is the job's, or null while it is
// not known.
[[nodiscard]] std::vector<const HeldJobEntry*> MissingHeldJobEntries(const SettingsView& settings,
                                                                     const ModelFeatureBits& features,
                                                                     const WCHAR* document_name);

// The words the driver says of a job mode its settings lack entries for:
// string 701 with the job mode's name and value and one line (string 706) per
// entry, its name and its text (string 306 for an empty one; a scrambled
// text is never shown). Empty when a name or string cannot be read.
[[nodiscard]] std::u16string HeldJobMissingText(ModelContext* model, const SettingsView& settings,
                                                const ModelFeatureBits& features,
                                                std::span<const HeldJobEntry* const> missing);
