// The pictures beside the choices of the first page's lists, as a user sees
// them in "Printing Preferences": each closed list shows the picture of its
// choice, drawn for the page's orientation.
#include <algorithm>
#include <string>
#include <vector>

#include "sheet_fixture.h"
#include "sheet_steps.h"
#include "vplat/driver_ui.h"
#include "vplat/gdi_services.h"
#include "vplat/user.h"
#include "vplat/user/driver.h"

namespace vorlui_test {
namespace {

namespace ui = vplat::ui;
using vplat::testing::click_button;
using vplat::testing::current_page;
using vplat::testing::SheetSteps;

constexpr int kPortrait = 3836;
constexpr int kLandscape = 3837;
constexpr int kPagesPerSheet = 1351;
constexpr int kPageOrder = 1007;
constexpr int kDuplex = 1012;

// The colours the pictures are drawn in.
constexpr COLORREF kMark = RGB(0, 64, 200);       // a binding edge, a path
constexpr COLORREF kPage = RGB(150, 150, 150);    // the pages on a side
constexpr COLORREF kOnePage = RGB(200, 215, 240);  // one page, or the order's pages
constexpr COLORREF kLast = RGB(210, 40, 40);      // where the order ends

// Where a colour lies in a picture.
struct ColourBox {
  int count = 0;
  int left = 0, top = 0, right = 0, bottom = 0;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
};

ColourBox Find(const vplat::DibPicture& picture, COLORREF colour) {
  ColourBox box{0, picture.width(), picture.height(), 0, 0};
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) {
      const std::uint8_t* p = &picture.bits[(static_cast<std::size_t>(y) * picture.width() + x) * 4];
      if (RGB(p[2], p[1], p[0]) != colour) continue;
      ++box.count;
      box.left = std::min(box.left, x);
      box.top = std::min(box.top, y);
      box.right = std::max(box.right, x + 1);
      box.bottom = std::max(box.bottom, y + 1);
    }
  return box;
}

class OptionPicturesTest : public SheetFixture {
 protected:
  // The list as it shows its choice, saved and read back.
  static vplat::DibPicture ListPicture(HWND page, int id, const std::string& name) {
    vplat::DibPicture picture;
    const auto file = Picture(name);
    EXPECT_TRUE(ui::save_png(GetDlgItem(page, id), file));
    EXPECT_TRUE(vplat::read_png(file, picture));
    return picture;
  }
};

TEST_F(OptionPicturesTest, EachListShowsThePictureOfItsChoiceInThePagesOrientation) {
  struct Step {
    const char* file;
    int orientation_button;
    int list;
    const char16_t* choice;
    COLORREF present;
    COLORREF absent;
  } steps_table[] = {
      {"option_picture_nup_4.png", kPortrait, kPagesPerSheet, u"4", kPage, kOnePage},
      {"option_picture_nup_1.png", kPortrait, kPagesPerSheet, u"1", kOnePage, kPage},
      {"option_picture_order.png", kPortrait, kPageOrder, u"Right, then Down", kLast, kPage},
      {"option_picture_duplex_off.png", kPortrait, kDuplex, u"Off", kPage, kMark},
      {"option_picture_duplex_portrait.png", kPortrait, kDuplex, u"Long Edge", kMark, kOnePage},
      {"option_picture_duplex_landscape.png", kLandscape, kDuplex, u"Long Edge", kMark, kOnePage},
  };
  std::vector<ColourBox> marks;
  SheetSteps steps({
      [&](HWND frame) {
        HWND page = current_page(frame);
        for (const Step& s : steps_table) {
          SCOPED_TRACE(s.file);
          EXPECT_TRUE(ui::click(GetDlgItem(page, s.orientation_button)));
          EXPECT_TRUE(ui::choose(GetDlgItem(page, s.list), s.choice));
          const vplat::DibPicture picture = ListPicture(page, s.list, s.file);
          const ColourBox present = Find(picture, s.present);
          EXPECT_GT(present.count, 3);
          EXPECT_EQ(Find(picture, s.absent).count, 0);
          marks.push_back(Find(picture, kMark));
        }
        SavePicture(frame, "option_pictures_page.png");
      },
      click_button(u"Cancel"),
  });
  (void)vplat::open_printing_preferences(nullptr, printer_);
  EXPECT_EQ(steps.done(), 2u);
  ASSERT_EQ(marks.size(), std::size(steps_table));
  // The order's path runs across and down its pages.
  EXPECT_GT(marks[2].count, 3);
  // The long edge is bound: down the side of an upright sheet, along the
  // top of a turned one.
  EXPECT_GT(marks[4].height(), marks[4].width());
  EXPECT_GT(marks[5].width(), marks[5].height());
}

}  // namespace
}  // namespace vorlui_test
