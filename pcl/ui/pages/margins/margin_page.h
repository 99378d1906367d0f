// The paper margins page of the paper sheet opened from the first document
// page: the unprintable margins of each paper of the model, edited in four
// boxes while the margins per paper are switched on, kept in the sheet until
// the page is applied and then stored in the user's store or in printer data.
//
// Margins are tenths of a millimetre, held here in page order: left, top,
// right, bottom.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "controls/engine_records.h"
#include "pclcommon/constraints/constraint_resolver.h"

namespace vorlui {

inline constexpr PageIndex kMarginPageIndex = 28;

extern FeatureSlot kMarginPageSlot;

// One paper's margins: its id and the four margins in page order.
struct PaperMarginItem {
  std::uint16_t paper = 0;
  std::array<std::int32_t, 4> margins{};
};

// What the page edits, from its WM_INITDIALOG to its PSN_APPLY or PSN_RESET.
struct MarginEditState {
  std::int32_t reset = 0;  // the defaults button was pressed: the stored margins go first
  std::array<std::int32_t, 4> lower{};
  std::array<std::int32_t, 4> upper{};
  std::array<std::int32_t, 4> defaults{};
  std::vector<PaperMarginItem> model;   // the model's own margins of the papers
  std::vector<PaperMarginItem> edited;  // one per paper of the edited list, in list order
  std::u16string registry_path;
};

// The edge of a margin setting in page order, -1 for another setting.
int MarginEdge(vorl::DDMID id);

// Whether the sheet of the event keeps paper margins in the user's store: a
// sheet of a known host does; one the host cannot be told of (the printers
// folder's defaults) keeps them in printer data.
[[nodiscard]] bool MarginsGoToUserStore(const ControlEvent* event, const SheetState* sheet);

// Four margins from elsewhere (page order) held to what the page takes from
// a user: each within the range of the left margin's list, and together
// leaving room on the paper, which the model must know. kMarginsFit,
// kMarginsDoNotFit, or kMarginCheckFailed when the range or the paper's
// size cannot be had.
[[nodiscard]] int CheckMarginsAsTyped(HANDLE printer, const SettingsContext& context, std::uint16_t paper,
                                      const std::array<std::int32_t, 4>& margins);

INT_PTR CALLBACK MarginPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace vorlui
