// Which keywords a printer's document sheet has items for, which options of
// them it hides, and which items it shows greyed or hidden while other
// values hold. The UI plug-in's feature model builds its sheet by these
// rules; whatever else sets a job's keywords (the print runner) takes only
// what they let the sheet make.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pscommon/rules/rules.h"
#include "vplat/windows.h"

namespace pscommon::sheet {

// What a printer offers items by: its capability bits (any of `bits` in its
// "OEMSupportCapability"), whether it prints colour, and whether the
// document monitor is installed (asked only for its own item).
struct PrinterOffers {
  std::function<bool(DWORD bits)> capability;
  bool colour = false;
  std::function<bool()> document_monitor;
};

// A feature of the host's, in the host's order: its keyword as the plug-ins
// name it ("KVStaple" for the PPD's "ORStaple") and whether the PPD opens
// it among the installable options.
struct HostFeatureFact {
  std::string keyword;
  bool installable = false;
};

// The keywords of a sheet's items, in order: the host's features it shows,
// the colour items of a colour device, then the plug-in's candidates the
// printer offers. `add` appends one; `listed` says whether one is in the
// list already (the caller's list may refuse what it has no room for).
struct FeatureListSink {
  std::function<void(const char* keyword)> add;
  std::function<bool(const char* keyword)> listed;
};
void BuildFeatureList(std::span<const HostFeatureFact> host, const PrinterOffers& offers, const FeatureListSink& list);

// Whether a candidate keyword gets an item, with the list so far.
bool IsItemAvailable(std::string_view keyword, const std::function<bool(const char*)>& listed,
                     const PrinterOffers& offers);

// What the sheet hides an option by.
struct HiddenOptionFacts {
  bool own_booklet = false;      // the printer makes booklets itself ("KVSignature" has an item)
  bool booklet_offered = false;  // the host offers "Booklet" among the pages per sheet
  bool duplex_unit_off = false;  // the installable "Option3" reads "False"
};

// The options of `keyword` the sheet never shows while `values` hold, each
// with the words that say why.
struct HiddenOption {
  std::string option;
  std::string why;
};
std::vector<HiddenOption> HiddenOptions(std::string_view keyword, const rules::Values& values,
                                        const HiddenOptionFacts& facts);

// An item's display state.
inline constexpr int kItemShown = 0;
inline constexpr int kItemDisabled = 1;
inline constexpr int kItemHidden = 2;

// The display state of the item of `keyword` while `values` hold (a keyword
// the values cannot read leaves the state as it is), with the condition
// that decided it in `reason` when it is not shown.
int ItemDisplayState(std::string_view keyword, const rules::Values& values, rules::Reason* reason = nullptr);

}  // namespace pscommon::sheet
