// The finishing dialog for documents of two paper sizes: while it is open
// its staple, punch and paper lists show only what mixed sizes allow; the
// size of the mixed pages follows the first page's size.
#include <array>
#include <span>
#include <string_view>

#include "features/feature_model.h"
#include "features/mixed_sizes.h"
#include "pages/controls.h"
#include "pages/tab_dialogs.h"
#include "pscommon/text/string_list.h"

namespace tamsui {
namespace {

constexpr int kPartnerSize = 11217;

bool Is(const char* a, const char* b) { return a && b && std::string_view(a) == b; }

bool Listed(std::span<const char* const> list, const char* option) {
  for (const char* kept : list)
    if (Is(kept, option)) return true;
  return false;
}

constexpr const char* kMixedStaples[] = {"None", "MixStapleSingle", "MixStapleDouble"};
constexpr const char* kMixedPunches[] = {"None", "MixPunch"};
// Both sizes of every pair the first page may take.
constexpr auto kMixedPaperSizes = [] {
  std::array<const char*, 2 * std::size(kMixedSizePairs)> sizes{};
  std::size_t at = 0;
  for (const MixedSizePair& pair : kMixedSizePairs) {
    sizes[at++] = pair.larger;
    sizes[at++] = pair.smaller;
  }
  return sizes;
}();

}  // namespace

const char* ZFoldOptionFor(const char* page_size, const char* orientation) {
  struct Row {
    int paper_class;
    const char* orientation;
    const char* fold;
  };
  static constexpr Row kZFoldTable[] = {
      {kMixedLargerClass, "Portrait", "ZFoldRight"},
      {kMixedLargerClass, "Landscape", "ZFoldLeft"},
      {kMixedSmallerClass, "Portrait", "ZFoldRight"},
      {kMixedSmallerClass, "Landscape", "ZFoldRight"},
  };
  const int paper_class = MixedPaperClass(page_size);
  for (const Row& row : kZFoldTable)
    if (row.paper_class == paper_class && Is(row.orientation, orientation)) return row.fold;
  return nullptr;
}

namespace {

// A combo that hides, while it lives, the options mixed sizes do not allow,
// and shows them again when it goes.
class MixedFinishingCombo : public ComboControl {
 public:
  MixedFinishingCombo(const ControlDescriptor& descriptor, HWND dialog, DWORD help_topic,
                      std::span<const char* const> kept)
      : ComboControl(descriptor, dialog, help_topic), kept_(kept) {}
  ~MixedFinishingCombo() override {
    if (!model_) return;
    for (const char* option = hidden_.First(); option; option = hidden_.Next())
      model_->SetOptionMark(keyword_, option, option_mark::kHidden, false);
  }

  INT_PTR Refresh() override {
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
    for (const char* option = options.First(); option; option = options.Next()) {
      if (Listed(kept_, option) || model_->GetOptionMark(keyword_, option) == option_mark::kHidden) continue;
      if (model_->SetOptionMark(keyword_, option, option_mark::kHidden, true) && !hidden_.Contains(option))
        (void)hidden_.Append(option);
    }
  }

  std::span<const char* const> kept_;
  pscommon::StringList hidden_;
};

// The first page's size; 11217 names the size of the pages mixed with it.
class MixedPageSizeCombo : public MixedFinishingCombo {
 public:
  using MixedFinishingCombo::MixedFinishingCombo;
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
    if (!info || (!info->options.Contains("ZFoldLeft") && !info->options.Contains("ZFoldRight"))) {
      SetWindowState(control_, feature_state::kHidden);
      return 1;
    }
    const char* fold = binding_->GetSelectedOption();
    SendMessageW(control_, BM_SETCHECK, fold && !Is(fold, "None") ? BST_CHECKED : BST_UNCHECKED, 0);
    RefreshState();
    return 1;
  }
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

constexpr HelpPair kHelpPairs[] = {{11210, 11306}, {11215, 11309}, {11216, 11310}, {11217, 11310}, {0, 0}};

class MixedSizeDialog : public SubDialog {
 public:
  using SubDialog::SubDialog;
  bool CreateControls() override {
    AddControl(new MixedFinishingCombo({"$UIStaple", 11204, 11203, 0}, window_, 11301, kMixedStaples));
    AddControl(new MixedFinishingCombo({"$UIPunch", 11206, 11205, 0}, window_, 11302, kMixedPunches));
    AddControl(new ComboControl({"KVNumPunchHoles", 11208, 11207, 0}, window_, 11303));
    AddControl(new ZFoldCheckBox({"KVFold", 11209, 0, 0}, window_, 11304));
    AddControl(new ComboControl({"$ImageRotation", 11202, 11201, 0}, window_, 11305));
    AddControl(new MixedPageSizeCombo({"PageSize", 11212, 11211, 0}, window_, 11307, kMixedPaperSizes));
    AddControl(new ComboControl({"%Orientation", 11214, 11213, 0}, window_, 11308));
    AddControl(new ComboControl({"$MixSizedOrientation", 11219, 11218, 0}, window_, 0));
    AddControl(new PictureControl({"$FeatureNone", 11221, 0, 0}, window_, 0, 11223));
    SetHelpPairs(kHelpPairs);
    return true;
  }
};

}  // namespace

SubDialog* NewMixedSizeDialog(OEMUIPSPARAM* param, DWORD help_topic) { return new MixedSizeDialog(param, help_topic); }

}  // namespace tamsui
