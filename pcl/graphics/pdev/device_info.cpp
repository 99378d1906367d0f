// The device description handed to the engine: GDIINFO and DEVINFO.
#include <algorithm>
#include <cstring>

#include "fonts/device_fonts.h"
#include "job/job_options.h"
#include "paper/paper.h"
#include "pclcommon/model/model_query.h"
#include "pclcommon/settings/settings_view.h"
#include "pdev/pdev.h"
#include "util/copies.h"
#include "vorldata/setting_values.h"

namespace vorlgfx {
namespace {

using vorl::DDMID;

// Builds the two structures that tell GDI what the printer can do: page size and printable area,
// resolution, colours, halftoning, default fonts and palette. FillGdiInfo works in tenths of a
// millimetre throughout and converts to pixels and millimetres only at the end. Both fill
// functions prepare a zeroed local structure and copy it out as their last step, so a return of 0
// leaves the caller's buffer untouched.
constexpr std::size_t kGdiInfoBytes = 320;
constexpr std::size_t kDevInfoBytes = 312;
static_assert(sizeof(GDIINFO) == kGdiInfoBytes && sizeof(DEVINFO) == kDevInfoBytes);

constexpr ULONG kTextCaps = 0x19F7;
constexpr FLONG kGraphicsCaps = GCAPS_BEZIERS | GCAPS_GEOMETRICWIDE | GCAPS_ALTERNATEFILL | GCAPS_WINDINGFILL |
                                GCAPS_HALFTONE | GCAPS_OPAQUERECT;
static_assert(kGraphicsCaps == 0x11F);

// x / 254, rounded up when ten times the remainder divided by 254 exceeds 4.
LONG Round254(std::int64_t x) {
  // For 2100 tenths at 600 dpi, x is 1260000: the quotient is 4960 with remainder 160, and 1600 /
  // 254 is 6, so the result is 4961 pixels.
  const std::int64_t q = x / 254, r = x % 254;
  return static_cast<LONG>(q + (r * 10 / 254 > 4 ? 1 : 0));
}

ULONG ToMillimetres(std::int32_t tenths, std::int32_t scale) {
  if (scale <= 0) return 0;  // a zero scale is refused, not divided by
  // At scale 100, 2100 tenths give 210 mm; at scale 50 they give 420, since the page then holds
  // twice the length.
  const std::int64_t x = static_cast<std::int64_t>(tenths) * 10;
  const std::int64_t q = x / scale, r = x % scale;
  return static_cast<ULONG>(q + (r * 10 / scale > 4 ? 1 : 0));
}

void Chroma(CIECHROMA& c, LONG x, LONG y) { c = CIECHROMA{x, y, 0}; }

// The default font: the device font whose id DefaultDeviceFontId names, else none
// by name; its size from DefaultDeviceFontSize. The ANSI fonts are copies of it.
void FillDefaultFonts(PrinterPdev& pdev, const DeviceFontTable& fonts, DEVINFO& d) {
  LOGFONTW& lf = d.lfDefaultFont;
  lf = LOGFONTW{};
  lf.lfCharSet = DEFAULT_CHARSET;
  const std::uint32_t id = GetPdevSetting32(pdev, DDMID::DefaultDeviceFontId);
  // With id 0 or an id the table lacks, the face name stays empty and the character set stays
  // DEFAULT_CHARSET, but the height below is still set.
  const int index = id ? FindDeviceFontById(&fonts, id) : -1;
  if (index >= 0) {
    const DeviceFontDescriptor& f = fonts.descriptors[static_cast<std::size_t>(index)];
    CopyWideTextBounded(lf.lfFaceName, f.face.c_str(), LF_FACESIZE);
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = f.charset;
    lf.lfPitchAndFamily = f.pitch_family;
  }
  const std::int32_t dpi = static_cast<std::int16_t>(GetPdevSetting16(pdev, DDMID::PrintQuality));
  // The size counts tenths of a point, 720 to the inch: 120 at 600 dpi gives -100. A negative
  // lfHeight asks GDI for the character height, not the cell height.
  lf.lfHeight = -(dpi * static_cast<std::int32_t>(GetPdevSetting32(pdev, DDMID::DefaultDeviceFontSize)) / 720);
  // The copies must follow the lines above, because each starts from the finished lf and so takes
  // over its height and weight.
  auto copy = [&lf](LOGFONTW& out, const char16_t* face, BYTE pitch_family) {
    out = lf;
    CopyWideTextBounded(out.lfFaceName, face, LF_FACESIZE);
    out.lfCharSet = ANSI_CHARSET;
    out.lfPitchAndFamily = pitch_family;
  };
  copy(d.lfAnsiVarFont, u"Helvetica", 0x22);
  copy(d.lfAnsiFixFont, u"Courier", 0x31);
}

// Whether text the driver draws over the job's pages, the watermark or the
// annotation, is set in a face the printer offers GDI.
bool OverlayInPrinterFace(PrinterPdev& pdev, const DeviceFontTable& fonts) {
  const SettingsView settings = SettingsView::OfBlock(pdev.settings, pdev.record);
  const auto in_printer_face = [&](DDMID id) {
    const SettingResult<LOGFONTW> font = settings.Font(id);
    if (!font) return false;
    // The length is bounded because a face name may fill the whole array without a terminator.
    return OffersDeviceFace(fonts, std::u16string_view(font->lfFaceName, wcsnlen(font->lfFaceName, LF_FACESIZE)));
  };
  return (PrintsWatermark(settings) && in_printer_face(DDMID::WatermarkFont)) ||
         (PrintsAnnotation(settings) && in_printer_face(DDMID::AnnotationFont));
}

}  // namespace

// The lower resolution decides: 600 by 1200 dpi gives 7, or 5 when small. Below 180 dpi the result
// is 3 or 1, so it is odd and at least 1 throughout.
ULONG SelectHalftonePatternSize(ULONG xdpi, ULONG ydpi, bool small) {
  const ULONG dpi = std::min(xdpi, ydpi);
  ULONG size = 3;
  if (dpi >= 2400) size = 15;
  else if (dpi >= 1800) size = 13;
  else if (dpi >= 1200) size = 11;
  else if (dpi >= 900) size = 9;
  else if (dpi >= 400) size = 7;
  else if (dpi >= 180) size = 5;
  return small ? size - 2 : size;
}

int FillGdiInfo(PrinterPdev& pdev, ULONG cjCaps, ULONG* pdevcaps) {
  // The signed cast turns a failed read, all ones, into -1, and keeps DEVMODE's negative quality
  // codes negative; the check below refuses both.
  const std::int32_t dpi = static_cast<std::int16_t>(GetPdevSetting16(pdev, DDMID::PrintQuality));
  const std::int32_t scale = static_cast<std::int16_t>(GetPdevSetting16(pdev, DDMID::Scale));
  if (dpi <= 0 || scale <= 0) return 0;
  const PaperDescription& paper = pdev.logical_paper;
  std::int32_t pw, ph, W, H, offx, offy;
  if (!paper.record) {
    pw = UnitsToTenths(paper.right - paper.left);
    ph = UnitsToTenths(paper.bottom - paper.top);
    W = UnitsToTenths(paper.width);
    H = UnitsToTenths(paper.height);
    // Without a paper record, the printable area is centred on the sheet.
    offx = (W - pw) / 2;
    offy = (H - ph) / 2;
  } else {
    FormSize form{};
    if (LookupFormSize(pdev.printer, paper.name, 0, form) != kFormFound) return 0;
    W = form.width;
    H = form.height;
    ModelSize p{}, q{}, max{}, min{};
    (void)GetPaperMargins(paper.record.get(), false, p, q);  // a paper without margins has none
    // Judging by the offsets below, p holds the left and bottom margins and q the right and top.
    pw = W - q.width - p.width;
    ph = H - q.height - p.height;
    // The maximum is applied before the minimum, so the minimum wins if they conflict. Both act on
    // the unrotated sheet and must stay ahead of the landscape swap.
    if (GetPaperRecordMaxImageableSize(paper.record.get(), max) == kPclOk) {
      pw = std::min<std::int32_t>(pw, max.width);
      ph = std::min<std::int32_t>(ph, max.height);
    }
    if (GetPaperRecordImageableSize(paper.record.get(), min) == kPclOk) {
      pw = std::max<std::int32_t>(pw, min.width);
      ph = std::max<std::int32_t>(ph, min.height);
    }
    offx = p.width;
    offy = q.height;
    // Turning the sheet makes its bottom margin the left one and its left margin the top one, so
    // the offsets change along with the sizes.
    if (paper.landscape) {
      std::swap(W, H);
      std::swap(pw, ph);
      offx = p.height;
      offy = p.width;
    }
  }
  if (GetPdevSetting32(pdev, DDMID::FullPageArea) == 1) {
    offx = offy = 0;
    pw = W;
    ph = H;
  }
  // The caller's margins apply only while the record's paper id matches the current paper. Coming
  // last, they also override the full page area.
  if (GetPdevSetting32(pdev, DDMID::PaperMarginsInUse) == 1 && pdev.has_tail &&
      GetPdevSetting16(pdev, DDMID::PaperSize) == pdev.tail.paper_id) {
    const PageSetupTail& t = pdev.tail;
    if (GetPdevSetting16(pdev, DDMID::Orientation) == DMORIENT_PORTRAIT) {
      offx = t.left;
      pw = W - t.right - t.left;
      offy = t.top;
      ph = H - t.bottom - t.top;
    } else {
      // The same quarter turn as above: bottom becomes left and left becomes top.
      offx = t.bottom;
      pw = W - t.top - t.bottom;
      offy = t.left;
      ph = H - t.right - t.left;
    }
  }
  // Margins (a model's, or a caller's page set-up) larger than the paper
  // leave no printable area rather than a negative one.
  pw = std::max(pw, 0);
  ph = std::max(ph, 0);
  const bool colour = GetPdevSetting16(pdev, DDMID::Color) == DMCOLOR_COLOR;
  GDIINFO g{};
  g.ulVersion = 0x400;
  g.ulTechnology = DT_RASPRINTER;
  g.ulHorzSize = ToMillimetres(pw, scale);
  g.ulVertSize = ToMillimetres(ph, scale);
  // Pixel counts ignore the scale, unlike the millimetre sizes. The product is formed in 64 bits
  // so that it cannot overflow.
  g.ulHorzRes = static_cast<ULONG>(Round254(static_cast<std::int64_t>(dpi) * pw));
  g.ulVertRes = static_cast<ULONG>(Round254(static_cast<std::int64_t>(dpi) * ph));
  g.cBitsPixel = colour ? 24 : 1;
  g.cPlanes = 1;
  g.ulNumColors = colour ? 16 : 2;
  g.ulLogPixelsX = g.ulLogPixelsY = static_cast<ULONG>(pdev.logical_dpi);
  g.flTextCaps = kTextCaps;
  g.ulAspectX = g.ulAspectY = static_cast<ULONG>(dpi);
  // The diagonal is the resolution times the square root of 2: 600 gives 848.
  g.ulAspectXY = static_cast<ULONG>(dpi * 1414 / 1000);
  g.xStyleStep = g.yStyleStep = 1;
  g.denStyleStep = dpi / 25;
  g.ptlPhysOffset = POINTL{Round254(static_cast<std::int64_t>(dpi) * offx), Round254(static_cast<std::int64_t>(dpi) * offy)};
  g.szlPhysSize = SIZEL{Round254(static_cast<std::int64_t>(dpi) * W), Round254(static_cast<std::int64_t>(dpi) * H)};
  Chroma(g.ciDevice.Red, 6380, 3350);
  Chroma(g.ciDevice.Green, 2345, 6075);
  Chroma(g.ciDevice.Blue, 1410, 932);
  Chroma(g.ciDevice.Cyan, 2000, 2450);
  Chroma(g.ciDevice.Magenta, 5210, 2100);
  Chroma(g.ciDevice.Yellow, 4750, 5100);
  Chroma(g.ciDevice.AlignmentWhite, 3127, 3290);
  g.ciDevice.RedGamma = g.ciDevice.GreenGamma = g.ciDevice.BlueGamma = 12500;
  g.ciDevice.MagentaInCyanDye = 585;
  g.ciDevice.YellowInCyanDye = 120;
  g.ciDevice.MagentaInYellowDye = 10000;
  g.ulHTPatternSize = SelectHalftonePatternSize(static_cast<ULONG>(dpi), static_cast<ULONG>(dpi), false);
  // Both settings must ask for colour, so a device reported with 24 bits per pixel can still get 1
  // bit halftones.
  const bool colour_halftones =
      colour && GetPdevSetting32(pdev, DDMID::ColorMode) != vorl::setting_value::color_mode::kMonochrome;
  g.ulHTOutputFormat = colour_halftones ? HT_FORMAT_4BPP : HT_FORMAT_1BPP;
  g.flHTFlags = HT_FLAG_HAS_BLACK_DYE;
  // The caller's buffer may be shorter or longer than the structure; taking the smaller size
  // avoids overrunning either.
  std::memcpy(pdevcaps, &g, std::min<std::size_t>(cjCaps, kGdiInfoBytes));
  return 1;
}

int FillDevInfo(PrinterPdev& pdev, ULONG cjDevInfo, DEVINFO* pdi) {
  DEVINFO d{};
  // GCAPS_DONTJOURNAL, which keeps GDI from spooling the job as a metafile, is added when the
  // setting reads 0.
  d.flGraphicsCaps = GetPdevSetting32(pdev, DDMID::UiBuildsPjlHeaders) ? kGraphicsCaps : kGraphicsCaps | GCAPS_DONTJOURNAL;
  if (const DeviceFontTable* fonts = pdev.device_fonts) {
    FillDefaultFonts(pdev, *fonts, d);
    // Downloading TrueType fonts keeps the printer's fonts out of GDI's
    // lists, but a watermark or annotation the user set in one of them
    // prints in it: GDI gives a text a printer's font only when the driver
    // lists them, and would set that text in a TrueType face instead.
    const bool downloaded =
        GetPdevSetting32(pdev, DDMID::FontSubstitution) == vorl::setting_value::font_substitution::kDownload &&
        !OverlayInPrinterFace(pdev, *fonts);
    d.cFonts = downloaded ? 0 : static_cast<ULONG>(fonts->blocks.size());
  }
  d.iDitherFormat = BMF_24BPP;
  // A repeated call replaces the palette, so the old one is deleted first. The PDEV keeps the new
  // handle, and DEVINFO only refers to it.
  if (pdev.palette) EngDeletePalette(pdev.palette);
  pdev.palette = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
  if (!pdev.palette) return 0;
  d.hpalDefault = pdev.palette;
  std::memcpy(pdi, &d, std::min<std::size_t>(cjDevInfo, kDevInfoBytes));
  return 1;
}

}  // namespace vorlgfx
