// The driver's built-in stamps on a portrait page of every paper the sample
// printer offers, laid out as the page-end overlay lays them out: each lies
// whole, text and frame, inside the paper's printable area.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "core/overlays/page_overlays.h"
#include "pclcommon/model/model_query.h"
#include "pclcommon/papers/paper_slots.h"
#include "pclcommon/stamps/stamp_record.h"
#include "resource_host.h"

namespace vorlui_test {
namespace {

using vorl::DDMID;
using vorlui::FrameKind;

// The printable area of a paper at the resolution the stamps are laid out
// for.
struct Paper {
  std::string name;
  StampSize area;
};

constexpr int kDpi = 600;

class StampFitTest : public ModelHostTest {
 protected:
  // The model's papers (a user-defined paper takes the sizes its user gives).
  std::vector<Paper> Papers() const {
    std::uint8_t kind = 0;
    std::uint16_t count = 0;
    const WCHAR* name = nullptr;
    ModelRecordPtr feature;
    std::vector<Paper> out;
    EXPECT_EQ(GetFeatureInfo(model_, DDMID::PaperSize, kind, count, name, feature, nullptr), 1);
    for (std::uint16_t i = 1; i <= count; ++i) {
      std::unique_ptr<ModelOptionValueCopy> copy;
      const void* value = nullptr;
      const WCHAR* text = nullptr;
      std::uint16_t type = 0;
      const ModelBlobCopy* blob = nullptr;
      if (GetFeatureOption(model_, DDMID::PaperSize, i, copy, nullptr) != 1 ||
          GetFeatureOptionFields(copy.get(), value, text, type, blob) != 1) {
        ADD_FAILURE() << "paper option " << i;
        continue;
      }
      if (IsCustomPaperId(static_cast<std::uint16_t>(*static_cast<const std::int16_t*>(value)))) continue;
      ModelRecordKind linked{};
      ModelRecordPtr paper = GetLinkedRecordForValue(model_, DDMID::PaperSize, value, linked, nullptr);
      ModelSize printable{};
      if (!paper || GetPaperRecordImageableSize(paper.get(), printable) != kPclOk) {
        ADD_FAILURE() << vplat::to_utf8(text);
        continue;
      }
      out.push_back({vplat::to_utf8(text), {printable.width * kDpi / 254.0f, printable.height * kDpi / 254.0f}});
    }
    return out;
  }
};

TEST_F(StampFitTest, EveryBuiltinStampLiesWholeOnAPortraitPageOfEveryPaper) {
  const std::vector<Paper> papers = Papers();
  // A5, A6, the postcard and the envelopes among them.
  ASSERT_GT(papers.size(), 15u);
  HDC dc = CreateCompatibleDC(nullptr);
  ASSERT_NE(dc, nullptr);
  for (int row = kDefaultStampRow; row <= kBuiltinStampCount; ++row) {
    StampRecord stamp{};
    ASSERT_EQ(LoadBuiltinStamp(&stamp, row), 1);
    SCOPED_TRACE(vplat::to_utf8(stamp.name));
    // As the sheet hands a chosen stamp to the job, aligned on the page.
    vorlui::OverlayText overlay;
    overlay.text = stamp.text;
    overlay.font = stamp.font;
    overlay.resolution = kDpi;
    overlay.placement = stamp.alignment;
    overlay.frame = static_cast<FrameKind>(stamp.frame);
    overlay.area_a = true;
    ASSERT_NE(overlay.placement, 0);
    const LOGFONTW device_font = vorlui::OverlayDeviceFont(overlay);
    HFONT font = CreateFontIndirectW(&device_font);
    ASSERT_NE(font, nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    for (const Paper& paper : papers) {
      SCOPED_TRACE(paper.name);
      vorlui::OverlayLayout layout;
      ASSERT_EQ(vorlui::LayOutOverlayText(dc, overlay, paper.area, layout), 1);
      // What the stamp covers: the turned box of the text and its frame (the
      // frame's pen drawn inside the box), or the circle's square.
      const FrameKind shape = overlay.frame == FrameKind::Circle ? FrameKind::Circle : FrameKind::Rectangle;
      std::array<POINT, 4> c{};
      ASSERT_EQ(vorlui::ComputeFrameCorners(layout.placement, shape, layout.box, 0, 0, c), 1);
      const int corners = shape == FrameKind::Circle ? 2 : 4;
      float left = 1e9f, top = 1e9f, right = -1e9f, bottom = -1e9f;
      for (int i = 0; i < corners; ++i) {
        left = std::min(left, static_cast<float>(c[i].x));
        top = std::min(top, static_cast<float>(c[i].y));
        right = std::max(right, static_cast<float>(c[i].x));
        bottom = std::max(bottom, static_cast<float>(c[i].y));
      }
      EXPECT_GE(left, 0);
      EXPECT_GE(top, 0);
      EXPECT_LE(right, paper.area.width);
      EXPECT_LE(bottom, paper.area.height);
    }
    SelectObject(dc, old);
    DeleteObject(font);
  }
  DeleteDC(dc);
}

}  // namespace
}  // namespace vorlui_test
