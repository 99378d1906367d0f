// The rows of the UI plug-in's option tree: one row per item its feature
// model can make, in tree order, each with its keyword, its kind of item,
// its level, its name, help topic and options; the visible tree is rows 0
// to 56, the rest back the plug-in's own pages. Also the lists that decide
// which keywords are features. The sheet builds its items from them, and
// whatever else sets a job's keywords (the print runner) reads from them
// what the sheet offers.
#pragma once

#include <cstddef>
#include <span>

#include "vplat/windows.h"

namespace pscommon::sheet {

// The compstui item kind of a row.
enum class RowType : BYTE {
  Number = 2,      // TVOT_UDARROW
  List = 5,        // TVOT_LISTBOX
  Text = 7,        // TVOT_EDITBOX
  PushButton = 8,  // TVOT_PUSHBUTTON
  Group = 10,      // a heading (the TVOT_NSTATES_EX slot)
};

// An option of a row's own table: its keyword, name and icon. A number
// row's entry 0 is {"", unit text, icon} and entry 1 {"", minimum, maximum};
// a text row's entry 1 is {"", 0, the most characters}.
struct RowOption {
  const char* keyword;
  DWORD text_id;
  DWORD icon;
};

// The push-button data of a button row.
struct RowPushButton {
  BYTE type_flags;  // OPTTYPE.Flags
  BYTE style;       // OPTPARAM.Style
  DWORD icon;
  DWORD text_id;  // the text the shared button shows for it
};

// An extended check box or push button beside a row's item.
struct RowExtension {
  DWORD flags;
  DWORD title_id;
  DWORD icon;
};

enum class RowExtensionKind : DWORD { None = 0, PushButtonData = 1, CheckBox = 2, PushButton = 3 };

struct OptionRow {
  const char* keyword;  // "" for a group row that is only a heading
  RowType type;
  BYTE level;
  DWORD name_id;  // 0: the host's "DisplayName" of the feature
  DWORD help_index;
  DWORD icon;   // a group row's icon
  bool shown;   // in the visible tree (else only for the pages)
  std::span<const RowOption> options;
  RowExtensionKind extension_kind;
  const RowPushButton* push_button;
  const RowExtension* extension;
};

inline constexpr std::size_t kOptionRowCount = 137;
std::span<const OptionRow> OptionRowTable();
// The first row of `keyword`; null when none.
const OptionRow* FindOptionRow(const char* keyword);

// The keywords the model offers besides the host's features, in order.
std::span<const char* const> CandidateKeywordList();
// The host's PPD features that never get an item.
std::span<const char* const> ExcludedFeatureList();

// The group heading under which the host's features without a row of their
// own are placed.
inline constexpr DWORD kDetailsGroupName = 21000;

}  // namespace pscommon::sheet
