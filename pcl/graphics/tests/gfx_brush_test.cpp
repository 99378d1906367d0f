// Brushes on a printer DC: hatches and patterns as raster patterns of the
// stream, patterns that are really one colour as that colour, transparent
// backgrounds, and the mixes of pens.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gfx_fixture.h"

namespace vorlgfx::testing {
namespace {

using vorl::DDMID;
using vtest::xl::Operation;

class BrushTest : public GfxDcTest {
 protected:
  // The operators of a page on which `brush` fills a rectangle without a
  // pen (the DC's other state set by `setup`).
  std::vector<Operation> Fill(HBRUSH brush, const std::function<void(HDC)>& setup = nullptr,
                              const std::function<void(const SettingsView&)>& edit = nullptr) {
    EXPECT_GT(Start(), 0);
    if (edit) EditSettings(edit);
    EXPECT_TRUE(Page([&](HDC dc) {
      if (setup) setup(dc);
      SelectObject(dc, GetStockObject(NULL_PEN));
      HGDIOBJ old = SelectObject(dc, brush);
      Rectangle(dc, 100, 100, 500, 400);
      SelectObject(dc, old);
    }));
    DeleteObject(brush);
    stream_ = Finish();
    const auto decoded = vtest::xl::DecodeJob(stream_);
    EXPECT_TRUE(decoded.ok) << decoded.error;
    DeleteDC(dc_);
    dc_ = nullptr;
    return decoded.job.ops;
  }

  static const Operation* Last(const std::vector<Operation>& ops, XLOperator op) {
    auto it = std::find_if(ops.rbegin(), ops.rend(), [&](const Operation& o) { return o.op() == op; });
    return it == ops.rend() ? nullptr : &*it;
  }

  vtest::Bytes stream_;
};

// The colour settings a solid colour is converted with are read again once
// the user interface hands over new settings between two pages: a gray fill
// goes out as red, green and blue, then as a gray level.
TEST_F(BrushTest, SettingsHandedOverBetweenPagesReachTheNextPagesColours) {
  auto gray_fill = [](HDC dc) {
    SelectObject(dc, GetStockObject(NULL_PEN));
    HBRUSH brush = CreateSolidBrush(RGB(0x80, 0x80, 0x80));
    HGDIOBJ old = SelectObject(dc, brush);
    Rectangle(dc, 100, 100, 500, 400);
    SelectObject(dc, old);
    DeleteObject(brush);
  };
  ASSERT_GT(Start(), 0);
  EditSettings([](const SettingsView& s) {
    ASSERT_EQ(s.SetNumber(DDMID::GrayGraphicsAsGrayLevel, 0), SettingStatus::Ok);
  });
  ASSERT_TRUE(Page(gray_fill));
  EditSettings([](const SettingsView& s) {
    ASSERT_EQ(s.SetNumber(DDMID::GrayGraphicsAsGrayLevel, 1), SettingStatus::Ok);
  });
  ASSERT_TRUE(Page(gray_fill));
  stream_ = Finish();
  const auto decoded = vtest::xl::DecodeJob(stream_);
  ASSERT_TRUE(decoded.ok) << decoded.error;
  std::vector<std::string> brushes;
  for (const Operation& op : decoded.job.ops)
    if (op.op() == XLOperator::SetBrushSource)
      brushes.push_back(op.has(XLAttribute::GrayLevel) ? "gray" : op.has(XLAttribute::RGBColor) ? "rgb" : "other");
  EXPECT_EQ(brushes, (std::vector<std::string>{"rgb", "gray"}));
}

// Whether pixel (r, c) of a 16 x 16 hatch lies on one of its lines, worked
// out from how each hatch is drawn.
bool OnLine(int style, int r, int c) {
  const bool forward = c == r || c == (r + 1) % 16;
  const bool backward = c == 15 - r || c == (16 - r) % 16;
  switch (style) {
    case HS_HORIZONTAL: return r == 7 || r == 8;
    case HS_VERTICAL: return c == 7 || c == 8;
    case HS_FDIAGONAL: return forward;
    case HS_BDIAGONAL: return backward;
    case HS_CROSS: return r == 7 || r == 8 || c == 7 || c == 8;
    default: return forward || backward;
  }
}

TEST_F(BrushTest, EachHatchIsSentAsItsSixteenBySixteenBitmap) {
  for (int style = HS_HORIZONTAL; style <= HS_DIAGCROSS; ++style) {
    SCOPED_TRACE(style);
    const auto ops = Fill(CreateHatchBrush(style, RGB(200, 0, 0)));
    const Operation* read = Last(ops, XLOperator::ReadRastPattern);
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->data.size(), 64u);  // 16 rows of 4 bytes
    for (int r = 0; r < 16; ++r)
      for (int c = 0; c < 16; ++c) {
        const bool bit = (read->data[4 * r + c / 8] >> (7 - c % 8)) & 1;
        EXPECT_EQ(bit, !OnLine(style, r, c)) << "row " << r << " column " << c;
      }
  }
}

TEST_F(BrushTest, AHatchAtTheDeviceResolutionCoversSixteenDots) {
  const auto ops = Fill(CreateHatchBrush(HS_CROSS, RGB(0, 0, 200)), nullptr, [](const SettingsView& s) {
    ASSERT_EQ(s.SetNumber(DDMID::PatternAtDeviceResolution, 1), SettingStatus::Ok);
  });
  const Operation* begin = Last(ops, XLOperator::BeginRastPattern);
  ASSERT_NE(begin, nullptr);
  EXPECT_EQ(begin->get(XLAttribute::DestinationSize)->ints, (std::vector<std::int64_t>{16, 16}));
  // The lines in the brush's colour, the background in the DC's (white).
  const Operation* space = Last(ops, XLOperator::SetColorSpace);
  ASSERT_NE(space, nullptr);
  EXPECT_EQ(space->get(XLAttribute::PaletteData)->ints, (std::vector<std::int64_t>{0, 0, 200, 255, 255, 255}));
  EXPECT_RENDERS(stream_, 1, "hatch");
}

TEST_F(BrushTest, AWhiteHatchOverATransparentBackgroundStaysJustOffWhite) {
  const auto ops = Fill(CreateHatchBrush(HS_DIAGCROSS, RGB(255, 255, 255)), [](HDC dc) { SetBkMode(dc, TRANSPARENT); });
  const Operation* space = Last(ops, XLOperator::SetColorSpace);
  ASSERT_NE(space, nullptr);
  EXPECT_EQ(space->get(XLAttribute::PaletteData)->ints, (std::vector<std::int64_t>{254, 254, 254, 255, 255, 255}));
  const Operation* paint = Last(ops, XLOperator::SetPaintTxMode);
  ASSERT_NE(paint, nullptr);
  EXPECT_EQ(paint->get(XLAttribute::TxMode)->i(), 1);
}

TEST_F(BrushTest, PatternsOfOneColourAreThatColour) {
  // A one-bit pattern all of its background, over a transparent background:
  // nothing is drawn.
  const std::uint8_t ones[16] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  HBITMAP mono = CreateBitmap(8, 8, 1, 1, ones);
  auto ops = Fill(CreatePatternBrush(mono), [](HDC dc) { SetBkMode(dc, TRANSPARENT); });
  DeleteObject(mono);

  const Operation* brush = Last(ops, XLOperator::SetBrushSource);
  ASSERT_NE(brush, nullptr);
  EXPECT_TRUE(brush->has(XLAttribute::NullBrush));
  EXPECT_EQ(Last(ops, XLOperator::BeginRastPattern), nullptr);

  // An 8 x 8 colour pattern of one colour.
  std::vector<std::uint32_t> plain(64, 0x00336699);
  HBITMAP color = CreateBitmap(8, 8, 1, 32, plain.data());
  ops = Fill(CreatePatternBrush(color));
  DeleteObject(color);
  brush = Last(ops, XLOperator::SetBrushSource);
  ASSERT_NE(brush, nullptr);
  ASSERT_TRUE(brush->has(XLAttribute::RGBColor));
  EXPECT_EQ(brush->get(XLAttribute::RGBColor)->ints, (std::vector<std::int64_t>{0x33, 0x66, 0x99}));
  EXPECT_EQ(Last(ops, XLOperator::BeginRastPattern), nullptr);
}

TEST_F(BrushTest, ATrueColourPatternGoesOutWithoutItsRowFill) {
  // 3 x 3 pixels: rows of 9 bytes, kept as 12, sent as 9.
  std::vector<std::uint32_t> pixels(9);
  for (std::uint32_t i = 0; i < 9; ++i) pixels[i] = 0x00101010 * (i + 1);
  HBITMAP bitmap = CreateBitmap(3, 3, 1, 32, pixels.data());
  const auto ops = Fill(CreatePatternBrush(bitmap));
  DeleteObject(bitmap);
  const Operation* read = Last(ops, XLOperator::ReadRastPattern);
  ASSERT_NE(read, nullptr);
  ASSERT_EQ(read->data.size(), 27u);
  EXPECT_EQ(read->get(XLAttribute::PadBytesMultiple)->i(), 1);
  EXPECT_EQ(std::vector<std::uint8_t>(read->data.begin(), read->data.begin() + 6),
            (std::vector<std::uint8_t>{0x10, 0x10, 0x10, 0x20, 0x20, 0x20}));
  EXPECT_RENDERS(stream_, 1, "true_colour_pattern");
}

TEST_F(BrushTest, APenTakesOnlyTheMixesOfAPen) {
  EXPECT_GT(Start(), 0);
  ASSERT_TRUE(Page([](HDC dc) {
    SetROP2(dc, R2_NOT);  // 0x55: a pen draws it plainly (0xF0), a brush as it is
    MoveToEx(dc, 100, 100, nullptr);
    LineTo(dc, 400, 100);
    SelectObject(dc, GetStockObject(NULL_PEN));
    Rectangle(dc, 100, 200, 400, 300);
  }));
  const auto decoded = vtest::xl::DecodeJob(Finish());
  ASSERT_TRUE(decoded.ok) << decoded.error;
  std::vector<std::int64_t> rops;
  for (const Operation& op : decoded.job.ops)
    if (op.op() == XLOperator::SetROP) rops.push_back(op.get(XLAttribute::ROP3)->i());
  EXPECT_EQ(rops, (std::vector<std::int64_t>{0xF0, 0x55}));
}

// The pattern under a blt starts at the DC's brush origin, whether the blt
// is stretched or not.
TEST_F(BrushTest, ABltThroughTheBrushKeepsTheBrushOriginStretchedOrNot) {
  BITMAPINFO bmi{};
  bmi.bmiHeader.biSize = sizeof bmi.bmiHeader;
  bmi.bmiHeader.biWidth = 8;
  bmi.bmiHeader.biHeight = -8;
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 24;
  const std::vector<std::uint8_t> pixels(8 * 8 * 3, 0x80);
  constexpr DWORD kSourceAndPattern = 0x00C000CA;  // MERGECOPY
  for (const int size : {8, 32}) {
    SCOPED_TRACE(size == 8 ? "as it is" : "stretched");
    EXPECT_GT(Start(), 0);
    ASSERT_TRUE(Page([&](HDC dc) {
      SetBrushOrgEx(dc, 3, 5, nullptr);
      HBRUSH hatch = CreateHatchBrush(HS_CROSS, RGB(0, 0, 200));
      HGDIOBJ old = SelectObject(dc, hatch);
      StretchDIBits(dc, 100, 100, size, size, 0, 0, 8, 8, pixels.data(), &bmi, DIB_RGB_COLORS, kSourceAndPattern);
      SelectObject(dc, old);
      DeleteObject(hatch);
    }));
    const auto decoded = vtest::xl::DecodeJob(Finish());
    ASSERT_TRUE(decoded.ok) << decoded.error;
    std::vector<std::pair<std::int64_t, std::int64_t>> origins;
    for (const Operation& op : decoded.job.ops)
      if (const auto* at = op.get(XLAttribute::PatternOrigin)) origins.emplace_back(at->i(0), at->i(1));
    EXPECT_EQ(origins, (std::vector<std::pair<std::int64_t, std::int64_t>>{{3, 5}}));
    DeleteDC(dc_);
    dc_ = nullptr;
  }
}

// A lightened watermark paints once, in its colour half way to white, the
// brush's own colour given way: red becomes pink, the hue kept.
TEST_F(BrushTest, ALightenedWatermarkPaintsOnceInItsLightenedColour) {
  EXPECT_GT(Start(), 0);
  EditSettings([](const SettingsView& s) {
    ASSERT_EQ(s.SetText(DDMID::WatermarkName, u"Draft"), SettingStatus::Ok);
    ASSERT_EQ(s.SetText(DDMID::WatermarkText, u"DRAFT"), SettingStatus::Ok);
    ASSERT_EQ(s.SetNumber(DDMID::WatermarkLightColor, 1), SettingStatus::Ok);
    ASSERT_EQ(s.SetNumber(DDMID::WatermarkColor, RGB(255, 51, 0)), SettingStatus::Ok);
  });
  ASSERT_TRUE(Page([&](HDC dc) {
    SelectObject(dc, GetStockObject(NULL_PEN));
    Rectangle(dc, 100, 100, 200, 200);  // opens the page
    std::uint8_t in[4] = {1, 0, 0, 0}, out[4];
    ASSERT_EQ(Escape(PrivateEscapeCode::WatermarkPass, in, 4, out, 4), 1);
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    HGDIOBJ old = SelectObject(dc, blue);
    Rectangle(dc, 300, 300, 600, 500);
    SelectObject(dc, old);
    DeleteObject(blue);
    in[0] = 0;
    ASSERT_EQ(Escape(PrivateEscapeCode::WatermarkPass, in, 4, out, 4), 1);
  }));
  stream_ = Finish();
  const auto decoded = vtest::xl::DecodeJob(stream_);
  ASSERT_TRUE(decoded.ok) << decoded.error;
  const auto& ops = decoded.job.ops;
  EXPECT_EQ(std::count_if(ops.begin(), ops.end(), [](const Operation& o) { return o.op() == XLOperator::Rectangle; }), 2);
  EXPECT_EQ(Last(ops, XLOperator::ReadRastPattern), nullptr);
  const Operation* brush = Last(ops, XLOperator::SetBrushSource);
  ASSERT_NE(brush, nullptr);
  ASSERT_TRUE(brush->has(XLAttribute::RGBColor));
  EXPECT_EQ(brush->get(XLAttribute::RGBColor)->ints, (std::vector<std::int64_t>{255, 153, 128}));
  EXPECT_RENDERS(stream_, 1, "watermark_pass");
}

}  // namespace
}  // namespace vorlgfx::testing
