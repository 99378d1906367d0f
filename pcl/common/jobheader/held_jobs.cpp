// The held job modes' entries: the table, the check of a typed text, what a
// held job lacks, and the words for it.
#include "pclcommon/jobheader/held_jobs.h"

#include <algorithm>
#include <cctype>

#include "drivershared/scrambler.h"
#include "jobheader/pjl_builder.h"
#include "pclcommon/base/resource_ids.h"
#include "pclcommon/base/text_services.h"
#include "pclcommon/model/model_context.h"
#include "pclcommon/model/model_query.h"
#include "pclcommon/pjl/typed_text.h"

using vorl::DDMID;

namespace {

using vorlres::StringId;
using vorlres::id;
using job_mode::Bit;

// Blanks only, as a held job's name or user cannot be: white space and the
// ideographic blank.
bool Blank(std::u16string_view text) {
  // An empty text counts as blank, because all_of is true for an empty range. The test c < 0x80
  // keeps isspace within the values it accepts; above that, only U+3000 counts.
  return std::all_of(text.begin(), text.end(), [](char16_t c) {
    return (c < 0x80 && std::isspace(static_cast<unsigned char>(c))) || c == u'\x3000';
  });
}

// Plain digits as a number; false for anything else or more than 9 digits.
bool DigitsValue(std::u16string_view text, std::int32_t& value) {
  // Nine digits at most keep the sum within 32 bits: 999999999 fits, while ten digits could exceed
  // 2147483647. Leading zeros count towards the nine.
  if (text.empty() || text.size() > 9) return false;
  value = 0;
  for (const char16_t c : text) {
    if (c < u'0' || c > u'9') return false;
    // For "407" the value runs 4, 40, 407. A later non-digit leaves the partial number behind, so
    // it may be used only after true.
    value = value * 10 + (c - u'0');
  }
  return true;
}

// Whether the settings give the entry: a text not blank (a number in its
// range), a stored number in its range.
bool Given(const HeldJobEntry& entry, const HeldJobForm& form, const SettingsView& settings) {
  if (entry.rules & kHeldJobTimeOfDay) {
    const SettingResult<std::int32_t> v = settings.Int(form.id);
    return v && *v >= entry.low && *v <= entry.high;
  }
  const SettingResult<std::u16string_view> text = settings.Text(form.id);
  if (!text || Blank(*text)) return false;
  std::int32_t number = 0;
  // Without kHeldJobNumber a text that is not blank is enough. With it, the range is tested only
  // once all digits have parsed.
  return !(entry.rules & kHeldJobNumber) || (DigitsValue(*text, number) && number >= entry.low && number <= entry.high);
}

// Answers an empty text when the format cannot be loaded or filled. The slots carry bare pointers,
// so the strings behind args must live until the call returns.
std::u16string Filled(UINT string_id, std::initializer_list<const WCHAR*> args) {
  const std::u16string format = LoadResourceText(string_id);
  if (format.empty()) return {};
  std::vector<ULONG_PTR> slots;
  for (const WCHAR* a : args) slots.push_back(reinterpret_cast<ULONG_PTR>(a));
  WCHAR text[1024] = {};
  return FormatPositional(text, 1024, format.c_str(), slots.data()) > 0 ? std::u16string(text) : std::u16string();
}

// A setting's name as the model gives it, on one line.
std::u16string SettingName(ModelContext* model, DDMID setting) {
  return FeatureDisplayName(model, setting, true);
}

}  // namespace

// The result refers into entry and is valid only as long as entry is.
const HeldJobForm& HeldJobFormOf(const HeldJobEntry& entry, const ModelFeatureBits& features) {
  return TestFeatureBit(features, entry.long_form_when) ? entry.long_form : entry.short_form;
}

// The first failed check gives the answer, in the order code page, length, refused characters,
// blanks, whole length, number. An empty text is taken at once; whether the job mode needs the
// entry is decided in MissingHeldJobEntries.
HeldJobText CheckHeldJobText(const HeldJobEntry& entry, const HeldJobForm& form, std::u16string_view text,
                             std::u16string* character) {
  if (character) character->clear();
  if (text.empty()) return HeldJobText::kTaken;
  // The ANSI form, as the header sends it; the text may be a secret, its
  // copies wiped.
  std::string ansi;
  std::u16string lost;
  const bool exact = WideToAnsiExact(text, ansi, &lost);
  // Declared after ansi and lost, so it is destroyed before them and wipes both on every return
  // below.
  const struct Wiped {
    std::string& bytes;
    std::u16string& lost;
    ~Wiped() {
      WipeSecret(bytes.data(), bytes.size());
      WipeString(lost);
    }
  } wipe{ansi, lost};
  if (!exact) {
    // An inexact conversion that names no lost character is reported as a failure of the
    // conversion, not of a character.
    if (lost.empty()) return HeldJobText::kFailed;
    if (character) *character = lost;
    return HeldJobText::kCodePage;
  }
  // Both counts must fit, as a double-byte character is one unit in text but two bytes in ansi.
  // With a length of 8, five such characters pass the first test and fail the second with 10
  // bytes.
  if (text.size() > form.length || ansi.size() > form.length) return HeldJobText::kTooLong;
  if (form.characters) {
    const std::vector<std::uint8_t> single = LoadHexByteList(form.characters->single_ranges.data());
    const std::vector<std::uint8_t> wide = LoadHexByteList(form.characters->double_ranges.data());
    const CharacterTables tables{single, wide, {}, {}};
    if (const std::size_t refused = FindRefusedCharacter(ansi, tables); refused != std::string::npos) {
      // The offset counts bytes of ansi, so it is mapped back to a character of text for the
      // caller.
      if (character) *character = CharacterAtAnsiOffset(text, refused);
      return HeldJobText::kCharacters;
    }
    if ((entry.rules & kHeldJobBlanksRefused) &&
        !ValidateAnsiText(ansi, tables, kTextEmptyAllowed | kTextRefuseBlanks, form.length))
      return HeldJobText::kBlanks;
  }
  // With the upper limit above, this demands exactly form.length bytes: for a length of 4, "123"
  // is too short and "12345" was already too long.
  if ((entry.rules & kHeldJobWholeLength) && ansi.size() < form.length) return HeldJobText::kTooShort;
  std::int32_t number = 0;
  if ((entry.rules & kHeldJobNumber) && (!DigitsValue(text, number) || number < entry.low || number > entry.high))
    return HeldJobText::kRange;
  return HeldJobText::kTaken;
}

std::vector<const HeldJobEntry*> MissingHeldJobEntries(const SettingsView& settings, const ModelFeatureBits& features,
                                                       const WCHAR* document_name) {
  std::vector<const HeldJobEntry*> missing;
  const SettingResult<std::int32_t> mode = settings.Int(DDMID::JobType);
  // An unreadable mode, the normal mode and values out of range need no entries, so Bit is only
  // asked for modes between kNormal and kCount.
  if (!mode || *mode <= job_mode::kNormal || *mode >= job_mode::kCount) return missing;
  for (const HeldJobEntry& e : kHeldJobEntries) {
    if (!(e.needed_by & Bit(*mode))) continue;
    const HeldJobForm& form = HeldJobFormOf(e, features);
    // A job named after its document needs a name the document makes.
    if (form.id == DDMID::JobName && settings.Int(DDMID::JobNameSource).value_or(0) == 1) {
      // Without a document name the job name cannot be judged, so the entry is not reported. A
      // document name that yields no job name, or an empty one, is.
      if (!document_name) continue;
      const auto name = PjlJobNameFromDocument(document_name, TestFeatureBit(features, ModelFeature::kJobNameDoubleByte));
      if (name && !name->empty()) continue;
    } else if (Given(e, form, settings)) {
      continue;
    }
    // The pointers refer into kHeldJobEntries and keep its order.
    missing.push_back(&e);
  }
  return missing;
}

std::u16string HeldJobMissingText(ModelContext* model, const SettingsView& settings, const ModelFeatureBits& features,
                                  std::span<const HeldJobEntry* const> missing) {
  const SettingResult<std::int32_t> mode = settings.Int(DDMID::JobType);
  if (!model || !mode || missing.empty()) return {};
  const std::u16string mode_name = SettingName(model, DDMID::JobType);
  const std::uint16_t mode_value = static_cast<std::uint16_t>(*mode);
  ModelText value;
  if (mode_name.empty() || GetModelRecordText(model->model, model->base, DDMID::JobType, &mode_value, value) != kPclOk ||
      !value.present())
    return {};
  const std::u16string none = LoadResourceText(id(StringId::kNoName));
  std::u16string lines;
  for (const HeldJobEntry* e : missing) {
    const HeldJobForm& form = HeldJobFormOf(*e, features);
    const std::u16string name = SettingName(model, form.id);
    std::u16string shown;
    // A stored number is shown even when it is out of range, as that can be why the entry is
    // listed; "?" stands for one that cannot be read.
    if (e->rules & kHeldJobTimeOfDay) {
      shown = std::u16string(u"?");
      if (const auto v = settings.Int(form.id)) {
        shown.clear();
        for (const char c : std::to_string(*v)) shown.push_back(static_cast<char16_t>(c));
      }
    } else if (const auto text = settings.Text(form.id); text && !Blank(*text) && !form.scrambled) {
      shown = std::u16string(*text);
    }
    const std::u16string line = Filled(id(StringId::kSettingLine), {name.c_str(), shown.empty() ? none.c_str() : shown.c_str()});
    // One setting without a name or line gives up the whole text rather than showing an incomplete
    // list.
    if (name.empty() || line.empty()) return {};
    lines += (lines.empty() ? u"" : u"\n") + line;
  }
  // Without a line break find gives npos, and substr then keeps the whole value.
  const std::u16string first_line(value.view().substr(0, value.view().find(u'\n')));
  return Filled(id(StringId::kDependentWarning), {mode_name.c_str(), first_line.c_str(), lines.c_str()});
}
