// The device vorlgfx describes to the engine for a DEVMODE, as the engine
// asks for it (DrvEnablePDEV): the paper the application draws on, chosen
// from the form, the paper size or an explicit size and turned for
// landscape; a page set-up record behind the DEVMODE; the whole paper when
// the job asks for it; and a model that does not say whether it prints in
// colour.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <utility>

#include "gfx_fixture.h"
#include "vorldata/setting_values.h"
#include "vplat/ddi.h"

namespace vorlgfx::testing {
namespace {

using vorl::DDMID;
using Bytes = std::vector<std::uint8_t>;

// The page set-up record behind a DEVMODE: the model's paper id and the
// margins in tenths of a millimetre.
struct Tail {
  std::uint16_t paper, left, right, top, bottom;
};
static_assert(sizeof(Tail) == 10);

// GDIINFO's rounding of dpi x tenths of a millimetre to pixels.
LONG Pixels(long tenths, long dpi = 600) {
  const long x = dpi * tenths;
  return static_cast<LONG>(x / 254 + (10 * (x % 254) / 254 > 4 ? 1 : 0));
}

class DeviceTest : public GfxDcTest {
 protected:
  void SetUp() override {
    GfxDcTest::SetUp();
    module_ = LoadLibraryW((std::u16string(vplat::kDriverDirectory) + u"\\vorlgfx.dll").c_str());
    ASSERT_NE(module_, nullptr);
    auto enable = reinterpret_cast<PFN_DrvEnableDriver>(GetProcAddress(module_, "DrvEnableDriver"));
    ASSERT_NE(enable, nullptr);
    DRVENABLEDATA ded{};
    ASSERT_TRUE(enable(0x20000, sizeof ded, &ded));
    enable_pdev_ = reinterpret_cast<PFN_DrvEnablePDEV>(ded.pdrvfn[0].pfn);
    disable_pdev_ = reinterpret_cast<PFN_DrvDisablePDEV>(ded.pdrvfn[3].pfn);
  }
  void TearDown() override {
    if (auto disable = reinterpret_cast<PFN_DrvDisableDriver>(GetProcAddress(module_, "DrvDisableDriver")))
      disable();
    FreeLibrary(module_);
    GfxDcTest::TearDown();
  }

  // The driver's DEVMODE of the fixture's settings, changed by `edit`, with
  // the page set-up record `tail` behind it when given.
  Bytes Devmode(const std::function<void(DEVMODEW&)>& edit = nullptr, const Tail* tail = nullptr) {
    Bytes dm(block_.begin(), block_.begin() + vorl::kDriverDevmodeSize);
    if (edit) edit(*reinterpret_cast<DEVMODEW*>(dm.data()));
    if (tail) {
      reinterpret_cast<DEVMODEW*>(dm.data())->dmDriverExtra += sizeof *tail;
      const auto* t = reinterpret_cast<const std::uint8_t*>(tail);
      dm.insert(dm.end(), t, t + sizeof *tail);
    }
    return dm;
  }

  // The GDIINFO the driver answers for the DEVMODE (which it may change), or
  // none when it makes no PDEV; its DEVINFO in `info` when asked.
  std::optional<GDIINFO> Describe(Bytes& devmode, DEVINFO* info = nullptr) {
    GDIINFO gdi{};
    DEVINFO devinfo{};
    HSURF patterns[HS_DDI_MAX] = {};
    std::u16string port = u"FILE:", name = printer_name_;
    DHPDEV pdev = enable_pdev_(reinterpret_cast<DEVMODEW*>(devmode.data()), port.data(), HS_DDI_MAX, patterns,
                               sizeof gdi, reinterpret_cast<ULONG*>(&gdi), sizeof devinfo, &devinfo,
                               reinterpret_cast<HDEV>(0x1000), name.data(), printer_);
    if (!pdev) return std::nullopt;
    disable_pdev_(pdev);
    if (info) *info = devinfo;
    return gdi;
  }

  // The paper of a GDIINFO and its margins, in tenths of a millimetre.
  static void ExpectPaper(const GDIINFO& gdi, long width, long height, long left, long top, long right,
                          long bottom) {
    EXPECT_EQ(gdi.szlPhysSize.cx, Pixels(width));
    EXPECT_EQ(gdi.szlPhysSize.cy, Pixels(height));
    EXPECT_EQ(gdi.ptlPhysOffset.x, Pixels(left));
    EXPECT_EQ(gdi.ptlPhysOffset.y, Pixels(top));
    EXPECT_EQ(gdi.ulHorzRes, static_cast<ULONG>(Pixels(width - left - right)));
    EXPECT_EQ(gdi.ulVertRes, static_cast<ULONG>(Pixels(height - top - bottom)));
  }

  // Writes `bytes` over header item `item` of the installed model file.
  void PatchModelItem(int item, const Bytes& bytes) {
    PatchModel([&](Bytes& file) { std::memcpy(&file[HeaderItemOffset(file, item)], bytes.data(), bytes.size()); });
  }

  HMODULE module_ = nullptr;
  PFN_DrvEnablePDEV enable_pdev_ = nullptr;
  PFN_DrvDisablePDEV disable_pdev_ = nullptr;
};

// A4 at 600 dpi: 2100 x 2970 tenths of a millimetre, 42 on each side.
TEST_F(DeviceTest, ThePaperIsChosenFromTheFormTheSizeOrAnExplicitSize) {
  struct Case {
    const char* name;
    std::function<void(DEVMODEW&)> edit;
    long width, height;             // the paper
    long left, top, right, bottom;  // its margins
  };
  auto paper = [](short id) {
    return [id](DEVMODEW& d) {
      d.dmFields = (d.dmFields & ~(DM_FORMNAME | DM_PAPERWIDTH | DM_PAPERLENGTH)) | DM_PAPERSIZE;
      d.dmPaperSize = id;
    };
  };
  auto explicit_size = [](short width, short length) {
    return [width, length](DEVMODEW& d) {
      d.dmFields = (d.dmFields & ~DM_FORMNAME) | DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH;
      d.dmPaperSize = DMPAPER_USER;
      d.dmPaperWidth = width;
      d.dmPaperLength = length;
    };
  };
  const Case cases[] = {
      {"A4 by its size", paper(DMPAPER_A4), 2100, 2970, 42, 42, 42, 42},
      {"A5 by its size", paper(DMPAPER_A5), 1480, 2100, 42, 42, 42, 42},
      {"a form the printer lacks falls back to the size",
       [&](DEVMODEW& d) {
         paper(DMPAPER_A5)(d);
         d.dmFields |= DM_FORMNAME;
         std::memcpy(d.dmFormName, u"No Such Form", sizeof u"No Such Form");
       },
       1480, 2100, 42, 42, 42, 42},
      {"a form the printer has", [](DEVMODEW& d) {
         d.dmFields |= DM_FORMNAME;
         d.dmPaperSize = DMPAPER_A4;
         std::memcpy(d.dmFormName, u"A5", sizeof u"A5");
       },
       1480, 2100, 42, 42, 42, 42},
      // Within 1 mm of A4: the A4 paper, at the form's own size.
      {"an explicit size next to a paper", explicit_size(2105, 2975), 2100, 2970, 42, 42, 42, 42},
      // No paper near: a size of its own, with the margins of the first
      // user-defined paper.
      {"an explicit size of its own", explicit_size(1500, 2000), 1500, 2000, 42, 42, 42, 42},
      // Turned: the width and height swap, and so do the margins.
      {"landscape A4",
       [&](DEVMODEW& d) {
         paper(DMPAPER_A4)(d);
         d.dmFields |= DM_ORIENTATION;
         d.dmOrientation = DMORIENT_LANDSCAPE;
       },
       2970, 2100, 42, 42, 42, 42},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes dm = Devmode(c.edit);
    const auto gdi = Describe(dm);
    ASSERT_TRUE(gdi);
    ExpectPaper(*gdi, c.width, c.height, c.left, c.top, c.right, c.bottom);
  }
}

// A user-defined size is cut to the model's step: what is left over widens
// the right and bottom margins.
TEST_F(DeviceTest, AnExplicitSizeLeavesTheRestOfTheModelsStepInItsMargins) {
  struct Case {
    std::uint16_t step;
    long right, bottom;  // the margins
  };
  for (const Case& c : {Case{1, 42, 42}, Case{0, 42, 42}, Case{10, 42 + 5, 42 + 3}}) {
    SCOPED_TRACE(c.step);
    PatchModelItem(10, {static_cast<std::uint8_t>(c.step), 0});
    Bytes dm = Devmode([](DEVMODEW& d) {
      d.dmFields = (d.dmFields & ~DM_FORMNAME) | DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH;
      d.dmPaperSize = DMPAPER_USER;
      d.dmPaperWidth = 1505;
      d.dmPaperLength = 2003;
    });
    const auto gdi = Describe(dm);
    ASSERT_TRUE(gdi);
    EXPECT_EQ(gdi->ulHorzRes, static_cast<ULONG>(Pixels(1505 - 42 - c.right)));
    EXPECT_EQ(gdi->ulVertRes, static_cast<ULONG>(Pixels(2003 - 42 - c.bottom)));
  }
}

// The page set-up record that the user interface puts behind a DEVMODE
// whose job asks for its paper margins sets the printable area, for its
// own paper only; the whole-paper setting leaves no margin at all.
TEST_F(DeviceTest, APageSetUpBehindTheDevmodeOrTheWholePaperDecideTheMargins) {
  const Tail a4{9, 100, 200, 300, 400};  // left, right, top, bottom
  const Tail a3{8, 100, 200, 300, 400};
  struct Case {
    const char* name;
    std::int64_t margins_in_use, whole_paper;
    const Tail* tail;
    bool landscape;
    long width, height, left, top, right, bottom;
    WORD extra_after;
  };
  const Case cases[] = {
      {"no record", 1, 0, nullptr, false, 2100, 2970, 42, 42, 42, 42, 1312},
      {"the record of the paper", 1, 0, &a4, false, 2100, 2970, 100, 300, 200, 400, 1312},
      // Turned: the bottom margin comes first across, the left one down.
      {"the record, landscape", 1, 0, &a4, true, 2970, 2100, 400, 100, 300, 200, 1312},
      {"the record of another paper", 1, 0, &a3, false, 2100, 2970, 42, 42, 42, 42, 1312},
      {"margins not in use", 0, 0, &a4, false, 2100, 2970, 42, 42, 42, 42, 1322},
      {"the whole paper", 0, 1, nullptr, false, 2100, 2970, 0, 0, 0, 0, 1312},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Set(DDMID::PaperMarginsInUse, c.margins_in_use);
    Set(DDMID::FullPageArea, c.whole_paper);
    Bytes dm = Devmode(
        [&](DEVMODEW& d) {
          d.dmFields = (d.dmFields & ~(DM_FORMNAME | DM_PAPERWIDTH | DM_PAPERLENGTH)) | DM_PAPERSIZE |
                       DM_ORIENTATION;
          d.dmPaperSize = DMPAPER_A4;
          d.dmOrientation = c.landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
        },
        c.tail);
    const auto gdi = Describe(dm);
    ASSERT_TRUE(gdi);
    EXPECT_EQ(reinterpret_cast<const DEVMODEW*>(dm.data())->dmDriverExtra, c.extra_after);
    ExpectPaper(*gdi, c.width, c.height, c.left, c.top, c.right, c.bottom);
  }
}

// The printer's fonts are listed for GDI unless the document's TrueType
// fonts are downloaded; then only when the watermark or the annotation the
// job prints is set in one of them, for GDI sets such a text in a printer's
// font only when the driver lists them.
TEST_F(DeviceTest, ThePrintersFontsAreListedWhenAWatermarkOrAnnotationIsSetInOne) {
  namespace tt = vorl::setting_value::font_substitution;
  struct Case {
    const char* what;
    std::uint16_t substitution;
    const char16_t* watermark;  // its name and text; empty: none
    const char16_t* watermark_face;
    bool annotation;  // the user's name on each page
    const char16_t* annotation_face;
    bool listed;
  };
  const Case cases[] = {
      {"the printer's fonts stand in", tt::kPrinterFonts, u"", u"Arial", false, u"Arial", true},
      {"as the application asks", tt::kAsApplicationAsks, u"", u"Arial", false, u"Arial", true},
      {"downloaded", tt::kDownload, u"", u"Arial", false, u"Arial", false},
      {"downloaded, a watermark in a TrueType face", tt::kDownload, u"Draft", u"Arial", false, u"Arial", false},
      {"downloaded, a watermark in CG Times", tt::kDownload, u"Draft", u"CG Times", false, u"Arial", true},
      {"downloaded, a watermark in courier", tt::kDownload, u"Draft", u"courier", false, u"Arial", true},
      {"downloaded, no watermark, its face Univers", tt::kDownload, u"", u"Univers", false, u"Arial", false},
      {"downloaded, an annotation in Univers", tt::kDownload, u"", u"Arial", true, u"Univers", true},
      {"downloaded, no annotation, its face Univers", tt::kDownload, u"", u"Arial", false, u"Univers", false},
      {"downloaded, a face like a printer's", tt::kDownload, u"Draft", u"CG Times Bold", false, u"Arial", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes dm = Devmode();
    const SettingsView view = SettingsView::OfDevmode(dm.data(), record_.data());
    ASSERT_EQ(view.SetNumber(DDMID::FontSubstitution, c.substitution), SettingStatus::Ok);
    ASSERT_EQ(view.SetText(DDMID::WatermarkName, c.watermark), SettingStatus::Ok);
    ASSERT_EQ(view.SetText(DDMID::WatermarkText, c.watermark), SettingStatus::Ok);
    for (unsigned i = 0; i < vorl::kAnnotationItems; ++i)
      ASSERT_EQ(view.SetNumber(vorl::annotation_item(i), c.annotation && i == 0 ? 1 : 0), SettingStatus::Ok);
    for (const auto& [id, face] : {std::pair{DDMID::WatermarkFont, c.watermark_face},
                                   std::pair{DDMID::AnnotationFont, c.annotation_face}}) {
      LOGFONTW font = view.Font(id).value_or(LOGFONTW{});
      std::fill(std::begin(font.lfFaceName), std::end(font.lfFaceName), u'\0');
      std::char_traits<char16_t>::copy(font.lfFaceName, face, std::char_traits<char16_t>::length(face));
      ASSERT_EQ(view.SetFont(id, font), SettingStatus::Ok);
    }
    DEVINFO info{};
    ASSERT_TRUE(Describe(dm, &info));
    if (c.listed) EXPECT_GT(info.cFonts, 0u);
    else EXPECT_EQ(info.cFonts, 0u);
  }
}

// A model whose colour item reads 255 says nothing of its colour: its
// devices are made all the same, and print.
TEST_F(DeviceTest, AModelThatDoesNotSayItsColourStillPrints) {
  PatchModelItem(5, {255});
  Bytes dm = Devmode();
  ASSERT_TRUE(Describe(dm));
  ASSERT_GT(Start(u"No colour item", true), 0);
  ASSERT_TRUE(Page([](HDC dc) { Rectangle(dc, 100, 100, 300, 200); }));
  const auto decoded = vtest::xl::DecodeJob(Finish());
  EXPECT_TRUE(decoded.ok) << decoded.error;
}

}  // namespace
}  // namespace vorlgfx::testing
