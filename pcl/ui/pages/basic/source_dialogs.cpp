// The control tables of the paper source page's dialogs.
#include "pages/basic/source_dialogs.h"

#include <array>

#include "controls/control_types.h"
#include "controls/message_routing.h"
#include "controls/option_lists.h"
#include "pages/shared/output_size.h"
#include "pages/shared/picture_settings.h"
#include "pages/shared/summary_icons.h"
#include "pclcommon/base/resource_ids.h"

using vorl::DDMID;

namespace vorlui {
namespace {

using vorlres::label;
using vorlres::StringId;

// Builds three modal dialogs out of constant data: an item table, a list of control and help
// number pairs, and a slot that ties the two together. Each item row binds a control to the
// settings it edits, a control type, an optional hook and data for that type, so behaviour is
// changed by editing rows. The three dialog procedures add nothing of their own and pass their
// messages to the shared router under the page's index. Option arrays and descriptors are shared
// between rows by address, so a change to one reaches the rows that name it.
constexpr std::uint32_t kStaysEnabled = kItemStaysEnabled;
// Flags alone, without callbacks; kPaperSourceValues below is the same list with a draw callback
// added.
constexpr ListDescriptor kValueList{kListValues, 0, 0, kListStateIcons, nullptr, nullptr, nullptr};
constexpr StaticDescriptor kStateOnly{kStaticStateOnly, 0};
// The feed edge's picture, painted by the engine.
constexpr IconDescriptor kEnginePaints{1, 1, 0};

// The second field of an item row is the length of the option array named after it, so a second
// entry here would also need a 2 in the rows that use it.
constexpr ControlOption kSecondSourceOn[] = {{DDMID::SecondSourceOn, kEvalAlways}};
constexpr ControlOption kSecondSourceMode[] = {{DDMID::SecondSourceMode, kEvalAlways}};
constexpr ControlOption kSecondSourceTray[] = {{DDMID::SecondSourceTray, kEvalAlways}};
constexpr ControlOption kManualMedia[] = {{DDMID::ManualFeedMediaType, kEvalAlways}};
// Used by both the combo box 3462 and the picture 3465, which ties the picture to the edge chosen
// in the list.
constexpr ControlOption kFeedEdge[] = {{DDMID::FeedEdge, kEvalAlways}};
constexpr ControlOption kAutoMedia[] = {{DDMID::AutoSourceMediaType, kEvalAlways}};

// Rows 1212 and 3838 have no options and work through their hooks alone. SecondSourceOn has two
// rows, the check box 1211 and the description 1619. Only the address of kPaperSourceValues is
// needed here, so the table can be constexpr although that list is defined further down.
constexpr std::array<ControlItem, 8> kSourceOptionsItems = {{
    {1211, 1, kSecondSourceOn, kTypeCheckBox, nullptr, nullptr, 1211, label(StringId::kMnemonicSecondSourceOn),
     nullptr},
    {1213, 1, kSecondSourceMode, kTypeCombo, nullptr, &kValueList, 1214, label(StringId::kMnemonicSecondSourceMode),
     nullptr},
    {1210, 1, kSecondSourceTray, kTypeCombo, nullptr, &kPaperSourceValues, 1209, label(StringId::kMnemonicSecondSourceTray),
     nullptr},
    {1212, 0, nullptr, kTypeNone, &SummaryIconsHook, nullptr, kNone, kNone, &kStaysEnabled},
    kPictureSettingsItem,
    {2711, 1, kManualMedia, kTypeCombo, nullptr, &kValueList, 2710, label(StringId::kMnemonicSecondSourceMedia),
     nullptr},
    {1619, 1, kSecondSourceOn, kTypeDescription, nullptr, nullptr, kNone, kNone, &kStaysEnabled},
    {3838, 0, nullptr, kTypeNone, &OutputSizeSummaryHook, &kStateOnly, kNone, kNone, nullptr},
}};
static_assert(kSourceOptionsItems.size() == 8);

// Control number first, help number second, closed by the pair 0, 0. A control and its companion
// share a topic: 1209 and 1210 both lead to 1510.
constexpr std::uint32_t kSourceOptionsHelpPairs[] = {1212, 1560, 1211, 1500,  1209, 1510,  1210, 1510,
                                                     1092, 1520, 1091, 1530,  1090, 1540,  1341, 7777,
                                                     1213, 15010, 1214, 15010, 2711, 15020, 2710, 15020, 0, 0};

constexpr std::array<ControlItem, 3> kManualSourceItems = {{
    {3464, 1, kManualMedia, kTypeCombo, nullptr, &kValueList, 3463, label(StringId::kMnemonicManualMedia), nullptr},
    {3462, 1, kFeedEdge, kTypeCombo, nullptr, &kValueList, 3461, label(StringId::kMnemonicFeedEdge), nullptr},
    {3465, 1, kFeedEdge, kTypeIcon, nullptr, &kEnginePaints, kNone, kNone, &kStaysEnabled},
}};
static_assert(kManualSourceItems.size() == 3);

// Help needs no item row: 3466 and 3467 have a topic here but no entry in kManualSourceItems.
constexpr std::uint32_t kManualSourceHelpPairs[] = {3463, 96010, 3464, 96010, 3461, 96020, 3462, 96030,
                                                    3465, 96020, 3466, 96040, 3467, 96040, 1092, 1520,
                                                    1091, 1530,  1090, 1540,  1341, 7777,  0,    0};

constexpr std::array<ControlItem, 1> kAutoSourceItems = {{
    {3492, 1, kAutoMedia, kTypeCombo, nullptr, &kValueList, 3491, label(StringId::kMnemonicAutoMedia), nullptr},
}};
static_assert(kAutoSourceItems.size() == 1);

constexpr std::uint32_t kAutoSourceHelpPairs[] = {3491, 97010, 3492, 97010, 3493, 97020, 3494, 97020, 1092, 1520,
                                                  1091, 1530,  1090, 1540,  1341, 7777,  0,    0};

}  // namespace

// Const rather than constexpr because a reinterpret_cast can't appear in a constant expression.
// The cast also stops the compiler from comparing signatures, so a change to
// PaperSourceDrawCallback or ListCallback has to be checked by hand.
const ListDescriptor kPaperSourceValues{kListValues, 0, 0, kListStateIcons | kListDrawCallback, nullptr,
                                        reinterpret_cast<ListCallback>(&PaperSourceDrawCallback), nullptr};

// The slot keeps plain pointers, so the tables must have static storage. The row count comes from
// the array itself and follows a change of its size.
FeatureSlot kSourceOptionsDialogSlot{kSourceOptionsItems.data(), kSourceOptionsItems.size(), 1550,
                                     kSourceOptionsHelpPairs,     nullptr,                    0};
FeatureSlot kManualSourceDialogSlot{kManualSourceItems.data(), kManualSourceItems.size(), 96050,
                                    kManualSourceHelpPairs,    nullptr,                   0};
FeatureSlot kAutoSourceDialogSlot{kAutoSourceItems.data(), kAutoSourceItems.size(), 97030, kAutoSourceHelpPairs,
                                  nullptr, 0};

// A dialog procedure's signature has no room for a page index, so each dialog needs its own
// function with the index fixed as a template argument.
INT_PTR CALLBACK SourceOptionsDialogProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  return RoutePageMessage<kSourceOptionsDialogIndex, kModalDialog>(page, message, wParam, lParam);
}

// These two replace no row of the engine's table.
INT_PTR CALLBACK ManualSourceDialogProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  return RoutePageMessage<kManualSourceDialogIndex, kModalDialog>(page, message, wParam, lParam);
}
INT_PTR CALLBACK AutoSourceDialogProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  return RoutePageMessage<kAutoSourceDialogIndex, kModalDialog>(page, message, wParam, lParam);
}

}  // namespace vorlui
