// The finishing dialog for documents of two paper sizes: while it is open
// its staple, punch and paper lists show only what mixed sizes allow; the
// size of the mixed pages follows the first page's size.
#include <array>
#include <span>
#include <string_view>

#include "features/feature_model.h"
#include "pages/controls.h"
#include "pages/tab_dialogs.h"
#include "pscommon/text/string_list.h"

namespace tamsui {
namespace {

// Builds the finishing dialog for mixed paper sizes and keeps its lists down to the options such
// documents can use. Fixed tables pair each first-page size with its partner, sort the sizes into
// two classes and give the Z-fold option for a class and orientation. The special combos mark
// other options as hidden in the shared feature model before they fill, and take those marks off
// when they are destroyed. The remaining rows use the plain controls, and the OK and Cancel steps
// come from SubDialog.
constexpr int kPartnerSize = 11217;

// Null on either side is no match; it must be caught before a string_view is made from it.
bool Is(const char* a, const char* b) { return a && b && std::string_view(a) == b; }

bool Listed(std::span<const char* const> list, const char* option) {
  for (const char* kept : list)
    if (Is(kept, option)) return true;
  return false;
}

constexpr const char* kMixedStaples[] = {"None", "MixStapleSingle", "MixStapleDouble"};
constexpr const char* kMixedPunches[] = {"None", "MixPunch"};
constexpr const char* kMixedPaperSizes[] = {"A3",      "B4",       "Tabloid",     "A4",          "B5",
                                            "Letter",  "KV8-KAI",  "KV16-KAI",    "KV8-KAI-GCO", "KV16-KAI-GCO"};

// First-page size and the size of the pages mixed with it.
struct SizePair {
  const char* first;
  const char* mixed;
};
// The pairs run both ways, and each size in kMixedPaperSizes has a row. A size added there needs a
// row here and a place in one of MixedPaperClass's lists, or it gets no partner and no fold.
constexpr SizePair MixedPageSizePairs[] = {
    {"A3", "A4"},           {"A4", "A3"},           {"B4", "B5"},           {"B5", "B4"},
    {"Tabloid", "Letter"},  {"Letter", "Tabloid"},  {"KV8-KAI", "KV16-KAI"}, {"KV16-KAI", "KV8-KAI"},
    {"KV8-KAI-GCO", "KV16-KAI-GCO"}, {"KV16-KAI-GCO", "KV8-KAI-GCO"},
};
static_assert(std::size(MixedPageSizePairs) == 10);

struct ZFoldRow {
  int paper_class;
  const char* orientation;
  const char* fold;
};
// Class 1 in landscape is the one case that folds left. "A3" with "Landscape" gives "ZFoldLeft",
// "A4" with "Landscape" gives "ZFoldRight"; a size of class 0 matches no row, and ZFoldOptionFor
// answers null.
constexpr ZFoldRow ZFoldTable[] = {
    {1, "Portrait", "ZFoldRight"},
    {1, "Landscape", "ZFoldLeft"},
    {2, "Portrait", "ZFoldRight"},
    {2, "Landscape", "ZFoldRight"},
};

}  // namespace

int MixedPaperClass(const char* page_size) {
  static constexpr const char* kClassOne[] = {"A3", "B4", "Tabloid", "KV16-KAI", "KV16-KAI-GCO"};
  static constexpr const char* kClassTwo[] = {"A4", "B5", "Letter", "KV8-KAI", "KV8-KAI-GCO"};
  if (Listed(kClassOne, page_size)) return 1;
  if (Listed(kClassTwo, page_size)) return 2;
  return 0;
}

const char* MixedPartnerSize(const char* page_size) {
  for (const SizePair& pair : MixedPageSizePairs)
    if (Is(pair.first, page_size)) return pair.mixed;
  return nullptr;
}

const char* ZFoldOptionFor(const char* page_size, const char* orientation) {
  const int paper_class = MixedPaperClass(page_size);
  for (const ZFoldRow& row : ZFoldTable)
    if (row.paper_class == paper_class && Is(row.orientation, orientation)) return row.fold;
  return nullptr;
}

namespace {

// The base of the dialog's combos: while it lives it hides the options
// mixed sizes do not allow, and shows them again when it goes.
class MixedFinishingCombo : public ComboControl {
 public:
  MixedFinishingCombo(const ControlDescriptor& descriptor, HWND dialog, DWORD help_topic,
                      std::span<const char* const> kept)
      : ComboControl(descriptor, dialog, help_topic), kept_(kept) {}
  // Takes off just the marks this combo set; options that something else had hidden stay hidden.
  // The model is used here, so it must outlive the dialog's controls.
  ~MixedFinishingCombo() override {
    if (!model_) return;
    for (const char* option = hidden_.First(); option; option = hidden_.Next())
      model_->SetOptionMark(keyword_, option, option_mark::kHidden, false);
  }

  INT_PTR Refresh() override {
    // The marks must be set before the base fills the list, as the fill leaves out options whose
    // state is hidden.
    HideOtherOptions();
    return ComboControl::Refresh();
  }

 private:
  void HideOtherOptions() {
    const KeywordInfo* info = model_ ? model_->FindKeywordInfo(keyword_) : nullptr;
    if (!info) return;
    // Every option hidden here is remembered, so that all of them show
    // again when the dialog goes.
    pscommon::StringList options(info->options);
    // First and Next keep their place in the list object, so a separate list is walked rather than
    // the one in the keyword's record.
    for (const char* option = options.First(); option; option = options.Next()) {
      // An option already hidden is passed over and not remembered, so that the destructor does
      // not show what this combo did not hide.
      if (Listed(kept_, option) || model_->GetOptionMark(keyword_, option) == option_mark::kHidden) continue;
      if (model_->SetOptionMark(keyword_, option, option_mark::kHidden, true) && !hidden_.Contains(option))
        (void)hidden_.Append(option);
    }
  }

  std::span<const char* const> kept_;
  pscommon::StringList hidden_;
};

// "$UIStaple" with only the mixed staples and none.
class MixedStapleCombo : public MixedFinishingCombo {
 public:
  MixedStapleCombo(const ControlDescriptor& descriptor, HWND dialog, DWORD help_topic)
      : MixedFinishingCombo(descriptor, dialog, help_topic, kMixedStaples) {}
};

// "$UIPunch" with only the mixed punch and none.
class MixedPunchCombo : public MixedFinishingCombo {
 public:
  MixedPunchCombo(const ControlDescriptor& descriptor, HWND dialog, DWORD help_topic)
      : MixedFinishingCombo(descriptor, dialog, help_topic, kMixedPunches) {}
};

// The first page's size; 11217 names the size of the pages mixed with it.
class MixedPageSizeCombo : public MixedFinishingCombo {
 public:
  MixedPageSizeCombo(const ControlDescriptor& descriptor, HWND dialog, DWORD help_topic)
      : MixedFinishingCombo(descriptor, dialog, help_topic, kMixedPaperSizes) {}
  // After the base has refreshed the list, writes the partner's display name into the dialog: with
  // "A4" selected, the name of "A3" appears. A size without a partner leaves the earlier text
  // standing.
  INT_PTR Refresh() override {
    const INT_PTR answer = MixedFinishingCombo::Refresh();
    const char* partner = MixedPartnerSize(binding_->GetSelectedOption());
    if (partner) {
      const int at = binding_->FindOption(partner);
      if (at < binding_->GetOptionCount())
        if (const WCHAR* name = binding_->GetOptionDisplayName(at)) SetDlgItemTextW(dialog_, kPartnerSize, name);
    }
    return answer;
  }
};

// Z-folding, the way the first page's size and orientation take it.
class ZFoldCheckBox : public CheckBoxControl {
 public:
  using CheckBoxControl::CheckBoxControl;
  INT_PTR Refresh() override {
    const KeywordInfo* info = model_ ? model_->FindKeywordInfo("KVFold") : nullptr;
    // A printer that offers neither fold direction gets no check box at all; one direction is
    // enough to show it.
    if (!info || (!info->options.Contains("ZFoldLeft") && !info->options.Contains("ZFoldRight"))) {
      SetWindowState(control_, feature_state::kHidden);
      return 1;
    }
    const char* fold = binding_->GetSelectedOption();
    SendMessageW(control_, BM_SETCHECK, fold && !Is(fold, "None") ? BST_CHECKED : BST_UNCHECKED, 0);
    RefreshState();
    return 1;
  }
  // Clearing the box selects "None". Ticking it reads the page size and orientation from the model
  // at that moment and takes the fold from the table: "Tabloid" in "Landscape" gives "ZFoldLeft".
  // If either cannot be read or the table has no row, the feature is left as it was and no change
  // is posted.
  INT_PTR OnCommand(MessageRecord& record) override {
    if (HIWORD(record.wParam) != BN_CLICKED) return 0;
    const char* option = "None";
    if (SendMessageW(control_, BM_GETCHECK, 0, 0) == BST_CHECKED) {
      char size[64] = {};
      char orientation[32] = {};
      const bool read = model_->GetSelectedOption("PageSize", size, sizeof size) &&
                        model_->GetSelectedOption("%Orientation", orientation, sizeof orientation);
      option = read ? ZFoldOptionFor(size, orientation) : nullptr;
      if (!option) return 0;
    }
    (void)binding_->SelectIndex(binding_->FindOption(option));
    PostChanged(record);
    return 1;
  }
};

// The zero row ends the table: ShowControlHelp walks it until a control of 0. The page keeps a
// pointer to it, so it must outlive the dialog.
constexpr HelpPair kHelpPairs[] = {{11210, 11306}, {11215, 11309}, {11216, 11310}, {11217, 11310}, {0, 0}};

class MixedSizeDialog : public SubDialog {
 public:
  using SubDialog::SubDialog;
  // Each object made here is handed to AddControl, which also takes note of one that could not be
  // allocated. The answer is therefore true in every case, and SubDialog::OnInitDialog asks Unmade
  // whether something is missing.
  bool CreateControls() override {
    AddControl(new MixedStapleCombo({"$UIStaple", 11204, 11203, 0}, window_, 11301));
    AddControl(new MixedPunchCombo({"$UIPunch", 11206, 11205, 0}, window_, 11302));
    AddControl(new ComboControl({"KVNumPunchHoles", 11208, 11207, 0}, window_, 11303));
    AddControl(new ZFoldCheckBox({"KVFold", 11209, 0, 0}, window_, 11304));
    AddControl(new ComboControl({"$ImageRotation", 11202, 11201, 0}, window_, 11305));
    AddControl(new MixedPageSizeCombo({"PageSize", 11212, 11211, 0}, window_, 11307));
    AddControl(new ComboControl({"%Orientation", 11214, 11213, 0}, window_, 11308));
    AddControl(new ComboControl({"$MixSizedOrientation", 11219, 11218, 0}, window_, 0));
    AddControl(new PictureControl({"$FeatureNone", 11221, 0, 0}, window_, 0, 11223));
    SetHelpPairs(kHelpPairs);
    return true;
  }
};

}  // namespace

// The caller gets the new dialog to own and must be ready for null, which a failed allocation
// gives.
SubDialog* NewMixedSizeDialog(OEMUIPSPARAM* param, DWORD help_topic) { return new MixedSizeDialog(param, help_topic); }

}  // namespace tamsui
