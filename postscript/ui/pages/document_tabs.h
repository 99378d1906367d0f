// The document sheet's three tabs: paper and output, image quality and
// layout. Each builds its controls from a table of rows; the rows name the
// control class, and the tab-only classes (combos that open a dialog after
// some choices, the dialog buttons, pictures of the feature state) are
// private to the tabs.
#pragma once

#include "pages/page.h"

namespace tamsui {

class OutputTabPage : public DocumentTabPage {
 public:
  static constexpr DWORD kHelpTopic = 11200;
  using DocumentTabPage::DocumentTabPage;
  INT_PTR OnInitDialog(MessageRecord& record) override;
  bool CreateControls() override;
};

class ImageQualityTabPage : public DocumentTabPage {
 public:
  static constexpr DWORD kHelpTopic = 11400;
  using DocumentTabPage::DocumentTabPage;
  bool CreateControls() override;
};

class OptionsTabPage : public DocumentTabPage {
 public:
  static constexpr DWORD kHelpTopic = 10800;
  using DocumentTabPage::DocumentTabPage;
  bool CreateControls() override;
};

}  // namespace tamsui
