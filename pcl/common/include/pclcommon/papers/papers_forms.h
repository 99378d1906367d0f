// Papers in three worlds at once: a DEVMODE names its paper by index
// (dmPaperSize), by size (dmPaperWidth, dmPaperLength) and by form name
// (dmFormName); the spooler keeps its list of forms in micrometres, in which
// the 1-based position of a built-in form is its DMPAPER value; the model
// database keeps its papers as the options of PaperSize, each linked to a
// paper record with its size in tenths of a millimetre. This is where they
// are matched against each other, and where the supported public DEVMODE
// fields are decided.
//
// Form functions answer small codes: 1 success, 2 an index beyond the form
// count or no matching paper, 3 no forms or a failed enumeration, 10 a bad
// argument or no memory. Model paper functions answer 1 or 0 and write the
// user interface's error code (model_context.h: 1 other, 2 not found, 3 out
// of memory). Every name handed out is a new global buffer.
#pragma once

#include <array>
#include <cstdint>

#include "vorldata/setting_ids.h"
#include "vplat/windows.h"

struct ModelContext;
struct ModelSize;

// Paper ids and form indexes are one numbering for built-in forms; 256
// (DMPAPER_USER) is a user-defined size with no form.
inline constexpr std::uint16_t kPaperUserDefined = 256;

// A paper as it travels between the steps: an index (form index or model
// paper id), its size in tenths of a millimetre and a name. Where an
// operation hands an entry out, its name is a new buffer that the caller
// frees with FreePaperFormEntryName.
struct PaperFormEntry {
  std::uint16_t index = 0;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  WCHAR* name = nullptr;
};

// Spooler sizes (micrometres) to tenths of a millimetre, rounded; a size
// that is negative or beyond 16 bits (any form may be added) is held at the
// range's end.
[[nodiscard]] constexpr std::uint16_t MicrometresToTenthsMm(LONG micrometres) {
  const std::int64_t tenths = (std::int64_t{micrometres} + 50) / 100;
  return static_cast<std::uint16_t>(tenths < 0 ? 0 : tenths > 0xFFFF ? 0xFFFF : tenths);
}

// Frees the entry's name and clears it.
void FreePaperFormEntryName(PaperFormEntry* entry);

// ---------------------------------------------------------------- model papers

// TRUE when the sizes agree within 10 tenths of a millimetre per side: side by
// side when both are portrait or both landscape, otherwise (orientations
// differ, or either is square) the first turned against the second.
[[nodiscard]] BOOL PaperSizesMatch(std::uint16_t width1, std::uint16_t height1, std::uint16_t width2,
                                   std::uint16_t height2);

// The size and the largest user size of the paper record that the option
// with `value` (in the setting's value width) links to: 1, or 0 with error 1.
[[nodiscard]] int GetPaperSizesForValue(ModelContext* context, vorl::DDMID setting, const void* value,
                                        std::uint16_t* width, std::uint16_t* height, std::uint16_t* max_width,
                                        std::uint16_t* max_height, std::uint16_t* error);
// The sizes the model takes for a user-defined paper: the smallest and
// largest size of its last paper record whose sizes differ in both sides: 1;
// 0 when the model has none.
int GetCustomPaperRange(ModelContext* context, ModelSize* smallest, ModelSize* largest);
// 1 when a user-defined size lies within that range, upright or turned (both
// ends included); 0 when not, or when the model takes no user-defined size.
[[nodiscard]] int FitsCustomPaperRange(ModelContext* context, std::uint16_t width, std::uint16_t height);
// The size a DEVMODE asks for as its own (PaperSize DMPAPER_USER, with
// DM_PAPERWIDTH and DM_PAPERLENGTH) when the model's user-defined range
// takes it: 1 with the size (tenths of a millimetre); 0 otherwise.
[[nodiscard]] int GetUserDefinedSize(ModelContext* context, void* devmode, void* record, std::uint16_t* width,
                                     std::uint16_t* height);
// The size of the paper of the setting's model default.
[[nodiscard]] int GetDefaultPaperSize(ModelContext* context, vorl::DDMID setting, std::uint16_t* width,
                                      std::uint16_t* height, std::uint16_t* error);
// A new copy of the display name of the paper of the setting's model default;
// null on failure (error 3 when out of memory).
[[nodiscard]] WCHAR* GetDefaultPaperName(ModelContext* context, vorl::DDMID setting, std::uint16_t* error);

// How FindModelPaper compares.
inline constexpr int kMatchPaperKey = 1;   // the paper id against the entry's index
inline constexpr int kMatchPaperSize = 2;  // PaperSizesMatch
inline constexpr int kMatchPaperName = 3;  // the display name against the entry's name, exactly

// Walks the papers of the setting's options in list order; the first match
// fills `out` {paper id, size, new copy of the name}: 1 with error 0; none
// gives 0 with error 2; type 3 without a name fails at once with error 1.
[[nodiscard]] int FindModelPaper(ModelContext* context, vorl::DDMID setting, int match, const PaperFormEntry* in,
                                 PaperFormEntry* out, std::uint16_t* error);

// ---------------------------------------------------------------- spooler forms

// EnumFormsW level 1 into a new global buffer (the caller frees it): 1; 3
// when the enumeration fails (also when it needs no buffer); 10 when memory
// is short or an argument is missing.
[[nodiscard]] int EnumFormsAlloc(HANDLE printer, FORM_INFO_1W** forms, DWORD* needed, DWORD* count);
// 1 when form `index` (1-based) exists and is built in; 0 otherwise.
[[nodiscard]] int IsBuiltinForm(HANDLE printer, DWORD index);
// The form index of a model paper id: the same number.
[[nodiscard]] constexpr DWORD PaperIdToFormIndex(std::uint16_t paper_id) { return paper_id; }
// 1 with a new copy of form `index`'s name; 2 beyond the last form; 3 no
// forms or a failed enumeration; 10 for index 0, a null argument or no memory.
[[nodiscard]] int ReadFormName(HANDLE printer, DWORD index, WCHAR** name);
// The name of ReadFormName, or null.
[[nodiscard]] WCHAR* GetFormNameByIndex(HANDLE printer, DWORD index);
// TRUE when an option of the printer's model paper setting has the value
// (compared in its first 16 bits). Opens and closes the model database.
[[nodiscard]] BOOL IsModelPaperId(HANDLE printer, std::uint16_t value);
// The same in an open model database (FALSE when `model` is null).
[[nodiscard]] BOOL IsModelPaperId(ModelContext* model, std::uint16_t value);
// The model paper id of a form: the form index itself for a built-in form the
// model lists, else the value of the model paper whose display name is the
// form's name: 1; 2 when no paper has that name; 10 when the form's name or
// the model database is not available.
[[nodiscard]] int FormIndexToPaperId(HANDLE printer, DWORD index, std::uint16_t* paper_id);
// The same in an open model database, for callers that keep one for a job
// (10 when `model` is null).
[[nodiscard]] int FormIndexToPaperId(ModelContext* model, HANDLE printer, DWORD index, std::uint16_t* paper_id);

// ---------------------------------------------------------------- DEVMODE fields

// Usage bits of the supported-fields table.
inline constexpr std::uint16_t kDmUsageDefaults = 1;  // default descriptors
inline constexpr std::uint16_t kDmUsageMerge = 2;     // DEVMODE merge and the fields capability
inline constexpr std::uint16_t kDmUsageConditional = 4;

// One row: a field bit, its setting and a usage word for each system column
// (Windows 95, Windows 98/Me, NT 4, Windows 2000 and later).
struct DmFieldsRow {
  DWORD field;
  vorl::DDMID setting;
  std::array<std::uint16_t, 4> usage;
};
extern const std::array<DmFieldsRow, 17> kDmFieldsTable;  // 16 rows and the end row (field 0)

// The DEVMODE field bits the driver supports on this system for `usage`: 1
// with *mask; 0 with mask 0 when the system is none of the four columns or
// its version cannot be read. Conditional fields need header item 7 of the
// model (neither 0 nor unreadable) and Windows 98/Me or 2000 and later.
[[nodiscard]] int GetSupportedDmFields(ModelContext* context, DWORD* mask, std::uint16_t usage);

// ---------------------------------------------------------------- DEVMODE paper to form

// 1 when one of the 20 user-defined paper slot names (settings 5929-5948 of
// the printer's record) is a prefix of `text` (an empty slot name is a prefix
// of every text); 0 otherwise and on a read failure.
[[nodiscard]] int IsCustomPaperSlotName(void* devmode, void* record, const WCHAR* text);

// Matches a DEVMODE's paper to a spooler form. `flags` are the DEVMODE's
// dmFields bits DM_PAPERSIZE, DM_PAPERLENGTH, DM_PAPERWIDTH and DM_FORMNAME
// (none of them: 0). A user-defined size {256, width, height} is matched by
// size only. The size is tried when asked for (both sides non-zero) and its
// answer is final; otherwise the index, then the name. 1 with `out` handed
// out (a user-defined answer has index 256 and no name); 0 when no form
// matches (no name handed out); -1 when the printer's forms cannot be read
// or memory is short, which is no answer of a match.
[[nodiscard]] int MatchPaperForm(ModelContext* context, void* devmode, void* record, HANDLE printer,
                                 const PaperFormEntry* in, PaperFormEntry* out, DWORD flags);

// Whether the entry's form can stay: a built-in form, or a form named like a
// model paper, stands as it is; a form of the size of a model paper takes
// that paper's name and the form of that name. 1 when the entry stands
// (possibly changed, its name then a new buffer), else 0; -1 when the
// printer's forms cannot be read.
[[nodiscard]] int ResolvePaperForm(ModelContext* context, void* devmode, void* record, HANDLE printer,
                                   PaperFormEntry* entry);

// Search kinds of FindSystemFormPaper.
inline constexpr std::uint16_t kFormSearchByName = 1;
inline constexpr std::uint16_t kFormSearchByNumber = 4;

// Finds one of the printer's forms by name (exactly) or by number (its
// 1-based position = the entry's index), and resolves it: `out` is the
// resolved entry, or {256, size, no name} when it does not stand. 1 when a
// form was found; 0 when none was or the kind is another; -1 when the list
// cannot be read or memory is short.
[[nodiscard]] int FindSystemFormPaper(ModelContext* context, void* devmode, void* record, HANDLE printer,
                                      std::uint16_t kind, const PaperFormEntry* in, PaperFormEntry* out);
