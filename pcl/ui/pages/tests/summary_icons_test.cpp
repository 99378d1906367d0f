// The summary icons' tips: each names its settings with the model's names
// and value texts.
#include <gtest/gtest.h>

#include "pages/shared/summary_icons.h"
#include "pclcommon/model/model_context.h"
#include "resource_host.h"

namespace vorlui {
namespace {

class SummaryTexts : public vorlui_test::ModelHostTest {};

std::vector<std::u16string> Texts(const vorlui::SummaryTexts& texts) {
  std::vector<std::u16string> out;
  for (const SummaryEntry& e : texts) out.push_back(e.shown ? e.text : u"-");
  return out;
}

TEST_F(SummaryTexts, EachIconNamesItsSettingsAndValues) {
  struct Case {
    const char* what;
    FinishingPictureState state;
    std::u16string watermark;
    bool kind2;
    std::vector<std::u16string> texts;
  };
  FinishingPictureState portrait;
  FinishingPictureState landscape_collated = portrait;
  landscape_collated.orientation = 2, landscape_collated.collate = 1;
  FinishingPictureState overlays = portrait;
  overlays.annotation = 1;
  FinishingPictureState stapled = portrait;
  stapled.staple = 3;  // stapling other than 9 or 10 is not an icon's
  const Case cases[] = {
      {"the defaults", portrait, u"", false, {u"Orientation: Portrait", u"Collate: Off", u"-", u"-", u"-", u"-"}},
      {"landscape, collated", landscape_collated, u"", false,
       {u"Orientation: Landscape", u"Collate: On", u"-", u"-", u"-", u"-"}},
      {"watermark and annotation", overlays, u"Confidential", false,
       {u"Orientation: Portrait", u"Collate: Off", u"-", u"Watermark: Confidential, Annotation: On", u"-", u"-"}},
      {"a direct-fax model has no collation", portrait, u"", true,
       {u"Orientation: Portrait", u"-", u"-", u"-", u"-", u"-"}},
      {"stapled at two on the left", stapled, u"", false,
       {u"Orientation: Portrait", u"Collate: Off", u"-", u"-", u"-", u"-"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    vorlui::SummaryTexts texts;
    ASSERT_EQ(BuildSummaryTexts(model_, c.state, c.watermark, c.kind2, texts), 1);
    EXPECT_EQ(Texts(texts), c.texts);
  }
  // A value the model has no option for ends the filling: its icon is
  // cleared and the icons after it are left as they were.
  FinishingPictureState turned = portrait;
  turned.orientation = 3;
  vorlui::SummaryTexts texts;
  texts[1] = {true, u"old"};
  EXPECT_EQ(BuildSummaryTexts(model_, turned, u"", false, texts), 0);
  EXPECT_FALSE(texts[0].shown);
  EXPECT_EQ(texts[1].text, u"old");
}

TEST(SummaryIconPlaces, TwoColumnsOfFourIcons) {
  EXPECT_EQ(SummaryIconRect(0, {100, 50}).left, 102);
  EXPECT_EQ(SummaryIconRect(3, {100, 50}).top, 146);
  EXPECT_EQ(SummaryIconRect(4, {100, 50}).left, 136);
  EXPECT_EQ(SummaryIconRect(5, {100, 50}).top, 82);
  EXPECT_EQ(SummaryIconRect(5, {100, 50}).right, 168);
}

}  // namespace
}  // namespace vorlui
