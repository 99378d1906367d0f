// The user-defined paper slots.
#include "pclcommon/papers/paper_slots.h"

#include <algorithm>
#include <vector>

#include "pclcommon/base/text_services.h"
#include "pclcommon/papers/papers_forms.h"
#include "pclcommon/settings/settings_records.h"
#include "pclcommon/settings/settings_view.h"
#include "vplat/spooler.h"

using vorl::DDMID;

// The ids lie in two runs, 5 and 15 long; 267 to 286 between them are not custom papers.
bool IsCustomPaperId(std::uint16_t paper_id) {
  return (paper_id >= 262 && paper_id <= 266) || (paper_id >= 287 && paper_id <= 301);
}

// Compares ids as one numeric range, so it depends on the slot settings being numbered together,
// from the first width to the last height.
bool IsCustomPaperSizeSetting(DDMID id) {
  return id >= vorl::custom_paper_width(0) && id <= vorl::custom_paper_height(kCustomPaperSlots - 1);
}

// Closes the gap between the two runs: 266 gives slot 4, 287 gives 5 and 301 gives 19.
std::uint16_t CustomPaperIdToIndex(std::uint16_t paper_id) {
  if (paper_id >= 262 && paper_id <= 266) return static_cast<std::uint16_t>(paper_id - 262);
  if (paper_id >= 287 && paper_id <= 301) return static_cast<std::uint16_t>(paper_id - 282);
  return kNoCustomPaperSlot;
}

// The inverse of CustomPaperIdToIndex; both must change together if the ids do.
std::uint16_t CustomPaperSlotToId(std::uint16_t slot) {
  if (slot < 5) return static_cast<std::uint16_t>(262 + slot);
  if (slot < kCustomPaperSlots) return static_cast<std::uint16_t>(282 + slot);
  return kNoCustomPaperSlot;
}

// Returns -1 for a null output or a slot without a name, 0 when the form cannot be read, with the
// fallback size filled in, and 1 with the form's own size.
int ReadCustomSlotFormSize(HANDLE printer, std::uint16_t slot, std::uint16_t* width, std::uint16_t* length) {
  WCHAR name[kCustomPaperNameChars] = {};
  if (!width || !length || !MakeUserDefinedPaperName(slot, name, kCustomPaperNameChars)) return -1;
  *width = kMissingSlotFormWidth;
  *length = kMissingSlotFormLength;
  // The size the spooler asks for is only trusted as far as the buffer it
  // was given: an answer shorter than a FORM_INFO_1W is no form.
  DWORD needed = 0;
  // The call without a buffer has to fail for lack of room; any other outcome means no usable
  // form.
  if (GetFormW(printer, name, 1, nullptr, 0, &needed) || GetLastError() != ERROR_INSUFFICIENT_BUFFER ||
      needed < sizeof(FORM_INFO_1W))
    return 0;
  // Elements of 8 bytes align the record and its pointers; 100 bytes round up to 13 elements, so
  // given is 104.
  std::vector<std::uint64_t> buffer((needed + 7) / 8);
  const DWORD given = static_cast<DWORD>(buffer.size() * sizeof(std::uint64_t));
  DWORD answered = 0;
  if (!GetFormW(printer, name, 1, reinterpret_cast<LPBYTE>(buffer.data()), given, &answered) ||
      answered < sizeof(FORM_INFO_1W) || answered > given)
    return 0;
  const auto* form = reinterpret_cast<const FORM_INFO_1W*>(buffer.data());
  *width = MicrometresToTenthsMm(form->Size.cx);
  *length = MicrometresToTenthsMm(form->Size.cy);
  return 1;
}

// Only -1 stops the store. A slot without a form still gets the fallback size written to its
// settings.
bool StoreCustomSlotSize(HANDLE printer, std::uint16_t slot, const SettingsView& settings) {
  std::uint16_t width = 0, length = 0;
  if (ReadCustomSlotFormSize(printer, slot, &width, &length) < 0) return false;
  return settings.SetNumber(vorl::custom_paper_width(slot), width) == SettingStatus::Ok &&
         settings.SetNumber(vorl::custom_paper_height(slot), length) == SettingStatus::Ok;
}

int FindCustomPaperSlot(const void* value, std::uint16_t type, DDMID* width_id, DDMID* height_id,
                        DDMID* name_id, WCHAR* name, int name_chars) {
  if (!value) return 0;
  // Any type that is no number reads as 0, which is no slot's paper id.
  const std::int64_t wanted = TypedValueToInt(type, value);
  // Compares through CustomPaperSlotToId, so the id ranges stay in one place: 290 is found at slot
  // 8. The wanted value is not narrowed to 16 bits, so 65798 does not pass for 262.
  for (std::uint16_t slot = 0; slot < kCustomPaperSlots; ++slot) {
    if (CustomPaperSlotToId(slot) != wanted) continue;
    if (width_id) *width_id = vorl::custom_paper_width(slot);
    if (height_id) *height_id = vorl::custom_paper_height(slot);
    if (name_id) *name_id = vorl::custom_paper_name(slot);
    // A name that does not fit is left empty; the ids are the answer.
    if (name && name_chars > 0) (void)MakeUserDefinedPaperName(slot, name, name_chars);
    return 1;
  }
  return 0;
}

// Finds the slot by its paper id, then takes size and name from the settings block, not from the
// spooler's form as ReadCustomSlotFormSize does. Nothing is written to entry or name until all
// three settings have been read.
int ReadCustomPaperSlot(void* devmode, void* record, const void* value, std::uint16_t type, PaperFormEntry* entry,
                        WCHAR* name, int name_chars) {
  DDMID width_id = DDMID::None, height_id = DDMID::None, name_id = DDMID::None;
  if (!entry || !name || name_chars <= 0) return 0;
  if (!FindCustomPaperSlot(value, type, &width_id, &height_id, &name_id, nullptr, 0)) return 0;
  const SettingsView settings = SettingsView::OfBlock(devmode, record);
  const SettingResult<std::int32_t> width = settings.Int(width_id);
  const SettingResult<std::int32_t> height = settings.Int(height_id);
  const SettingResult<std::u16string_view> slot_name = settings.Text(name_id);
  if (!width || !height || !slot_name) return 0;
  // Keeps one character for the terminator, so a longer name is cut: room for 32 takes 31. The
  // earlier check that name_chars is positive keeps the subtraction from going below 0.
  const std::size_t n = std::min<std::size_t>(slot_name->size(), static_cast<std::size_t>(name_chars - 1));
  std::copy_n(slot_name->begin(), n, name);
  name[n] = 0;
  // The cast loses nothing, because the value has already matched a slot's 16-bit id.
  entry->index = static_cast<std::uint16_t>(TypedValueToInt(type, value));
  entry->width = static_cast<std::uint16_t>(*width);
  entry->height = static_cast<std::uint16_t>(*height);
  entry->name = name;
  return 1;
}
