// Realized fonts: TrueType faces through FreeType (metrics record, glyph
// bitmaps, glyph set, the font file) and the driver's own device fonts; and
// the FONTOBJ_ services.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <map>

#include "engine/gdi_fonts.h"
#include "engine/glyph_set.h"
#include "vplat/fault.h"
#include "vplat/machine.h"

namespace vplat::eng {
namespace {

// Turns a font and a transform into an object that answers for its metrics, glyphs, advances and
// character coverage. One kind of object drives FreeType over the font file's bytes, the other
// forwards the questions to a driver's functions, and both keep the answers they get. The base
// constructor enters the object's FONTOBJ in this registry and the destructor takes it out, so the
// exported services at the end can get from a record pointer back to the object. The registry is
// allocated once and not destroyed, so a font that dies during program exit can still remove
// itself. FreeType is used only with its shared lock held.
Registry<FONTOBJ, Font>& fonts() {
  static auto* r = new Registry<FONTOBJ, Font>;
  return *r;
}

// Both kinds of font draw from this one counter. The increment comes first, so the first font gets
// 1, and the atomic keeps numbers distinct when fonts are made on several threads.
ULONG next_font_uniq() {
  static std::atomic<ULONG> n{0};
  return ++n;
}

FT_Library ft_library() { return gdi::freetype_library(); }

// Clamps instead of wrapping: font tables hold unsigned 16-bit values, and 40000 would turn into
// -25536 by a plain cast, where this gives 32767.
FWORD fw(long v) { return static_cast<FWORD>(std::clamp<long>(v, -32768, 32767)); }

// A glyph set of runs of consecutive characters, laid out as the engine
// hands it out: header, runs, then the handles of every run in run order.
// Appends a UTF-16 name with its terminator; answers its offset.
PTRDIFF put_name(std::vector<std::uint8_t>& rec, const std::u16string& s) {
  // The caller's buffer already begins with room for the fixed record, so this position is also
  // the offset from the start of the finished record.
  const auto at = static_cast<PTRDIFF>(rec.size());
  for (char16_t c : s) {
    rec.push_back(static_cast<std::uint8_t>(c & 0xFF));
    rec.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  // The terminator is followed by zeros up to a multiple of four, so what is appended next starts
  // aligned. "Bold" takes 8 bytes and its terminator 2, which the padding brings to 12.
  rec.push_back(0);
  rec.push_back(0);
  while (rec.size() % 4) rec.push_back(0);
  return at;
}

// A face that FreeType reads straight from memory. FT_New_Memory_Face does not copy the file, so
// bytes_ has to outlive ft_. The metrics record is built once in the constructor, while glyphs,
// advances and the glyph set are made on first request and kept. When the face cannot be opened,
// the constructor stops early and only ok() and the destructor may be used.
class TrueTypeFont final : public Font {
 public:
  TrueTypeFont(std::shared_ptr<const gdi::FontFace> face, std::shared_ptr<const HostFileImage> bytes,
               const gdi::Matrix& m, bool sim_bold, bool sim_italic, SIZE res, ULONG style_size)
      : face_(std::move(face)), bytes_(std::move(bytes)), xform_(m), sim_bold_(sim_bold) {
    // Held to the end of the constructor, because build_ifi calls FreeType without taking the lock
    // itself.
    std::lock_guard g(gdi::freetype_lock());
    if (FT_New_Memory_Face(ft_library(), bytes_->data(), static_cast<FT_Long>(bytes_->size()), face_->index, &ft_))
      ft_ = nullptr;
    if (!ft_) return;
    upem_ = ft_->units_per_EM ? ft_->units_per_EM : 2048;
    // Hinting happens at the pixel size; the rest of the transform (turn,
    // shear, simulated italic) is applied to the hinted outline.
    sx_ = std::hypot(m.m11, m.m12);
    // The lengths of the transform's two rows are the pixels per design unit along the font's own
    // axes, whatever the rotation. Both must be nonzero, since the next step divides by them.
    sy_ = std::hypot(m.m21, m.m22);
    // What remains has rows of length one: identity for plain scaling, {0, 1, -1, 0} for a quarter
    // turn. A mirroring sign stays here too, as the lengths are positive.
    gdi::Matrix rest{m.m11 / sx_, m.m12 / sx_, m.m21 / sy_, m.m22 / sy_, 0, 0};
    // The slant comes before the turn, so it follows the glyph's own upright. With y down, a point
    // 100 units above the baseline has y = -100 and moves 20 units to the right.
    if (sim_italic) rest = gdi::Matrix{1, 0, -0.2, 1, 0, 0}.then(rest);
    // Sizes are in 1/64 point, and at 72 dpi a point is a pixel. With 2048 units per em at 1/128
    // pixel each, the em is 16 pixels and 1024 is passed.
    FT_Set_Char_Size(ft_, std::lround(sx_ * upem_ * 64), std::lround(sy_ * upem_ * 64), 72, 72);
    if (!(rest.m11 == 1 && rest.m12 == 0 && rest.m21 == 0 && rest.m22 == 1)) {
      // Design space here is y down; FreeType's is y up.
      FT_Matrix fm{std::lround(rest.m11 * 65536), std::lround(-rest.m21 * 65536), std::lround(-rest.m12 * 65536),
                   std::lround(rest.m22 * 65536)};
      // FreeType applies this matrix to outline and advance on every later load. Its entries are
      // 16.16 fixed point, and the flip of y negates the two off the diagonal: the slant's -0.2
      // arrives as +13107.
      FT_Set_Transform(ft_, &fm, nullptr);
      turned_ = true;
    }
    // Has to follow the setting of upem_ and precede cxMax, which reads the finished record.
    build_ifi();
    fo.iUniq = next_font_uniq();
    // FreeType counts faces from 0, the FONTOBJ from 1.
    fo.iFace = static_cast<ULONG>(face_->index + 1);
    fo.flFontType = TRUETYPE_FONTTYPE | (sim_bold ? FO_SIM_BOLD : 0) | (sim_italic ? FO_SIM_ITALIC : 0);
    fo.iTTUniq = face_->file_id;
    fo.iFile = face_->file_id;
    fo.sizLogResPpi = res;
    fo.ulStyleSize = style_size;
    // Rounded up so that a fraction of a pixel still counts, plus the pixel by which simulated
    // bold widens a glyph: 2189 units at 1/128 pixel make 17.1, so 18, or 19 when bold.
    // FONTOBJ_vGetInfo derives its buffer sizes from this.
    fo.cxMax = static_cast<ULONG>(std::ceil(ifi()->fwdMaxCharInc * sx_)) + (sim_bold ? 1 : 0);
  }

  ~TrueTypeFont() override {
    // Closing a face changes the shared library's state, hence the lock. The members go after this
    // body, so the file's bytes are still there for FT_Done_Face.
    std::lock_guard g(gdi::freetype_lock());
    if (ft_) FT_Done_Face(ft_);
  }

  bool ok() const { return ft_ != nullptr; }
  IFIMETRICS* ifi() override { return reinterpret_cast<IFIMETRICS*>(ifi_.data()); }
  Xform* xform() override { return &xform_; }
  const HostFileImage* file() override { return bytes_.get(); }

  HGLYPH glyph_of(char32_t c) override {
    std::lock_guard g(gdi::freetype_lock());
    FT_UInt gi = FT_Get_Char_Index(ft_, c);
    // FreeType answers 0 for an unmapped character. If the default character is unmapped as well,
    // the result stays 0, the font's missing glyph.
    if (!gi) gi = FT_Get_Char_Index(ft_, ifi()->wcDefaultChar);
    return gi;
  }

  // The advance alone is measured without rendering the glyph: measuring
  // text at a large size would otherwise draw every glyph's bitmap.
  gdi::PointD advance(HGLYPH hg) override {
    auto q = [](const LARGE_INTEGER& v) { return static_cast<double>(v.QuadPart) / 4294967296.0; };
    // A glyph already in cache_ carries its advance, so it needs no second load. The values are
    // 32.32 fixed point, hence the division by 2 to the 32nd.
    if (auto it = cache_.find(hg); it != cache_.end()) return {q(it->second.gd.ptqD.x), q(it->second.gd.ptqD.y)};
    if (auto it = advances_.find(hg); it != advances_.end()) return it->second;
    std::lock_guard g(gdi::freetype_lock());
    GLYPHDATA gd{};
    // Going through set_advance gives the same rounding as glyph() does, so a width does not
    // change once the glyph has been rendered. A failed load leaves the record zero, and that zero
    // advance is remembered.
    if (FT_Load_Glyph(ft_, hg, FT_LOAD_TARGET_MONO) == 0) set_advance(gd, loaded_advance());
    return advances_[hg] = {q(gd.ptqD.x), q(gd.ptqD.y)};
  }

  GLYPHDATA* glyph(HGLYPH hg, bool bits) override {
    auto it = cache_.find(hg);
    // A successful load stores a bitmap even when bits is false, so an entry without one is a
    // glyph that failed to load. It is tried again only when the bitmap is wanted.
    if (it != cache_.end() && (!bits || !it->second.bits.empty())) return &it->second.gd;
    std::lock_guard g(gdi::freetype_lock());
    // Map nodes do not move when others are added, so the address returned stays good as more
    // glyphs are cached.
    Cached& c = cache_[hg];
    if (FT_Load_Glyph(ft_, hg, FT_LOAD_TARGET_MONO)) {
      // The caller still gets a record, with zero metrics and no bitmap, and not a null pointer.
      c.gd = GLYPHDATA{};
      c.gd.hg = hg;
      return &c.gd;
    }
    FT_GlyphSlot slot = ft_->glyph;
    // Must be read before rendering: FT_Render_Glyph changes the slot's format from outline to
    // bitmap, and loaded_advance would then leave out the extra pixel of simulated bold.
    const FT_Vector adv = loaded_advance();
    // The 64 is one pixel in 26.6 units, added in x only. This call changes the outline and not
    // the advance, which loaded_advance widens separately.
    if (sim_bold_ && slot->format == FT_GLYPH_FORMAT_OUTLINE) FT_Outline_EmboldenXY(&slot->outline, 64, 0);
    // A glyph the rasteriser refuses (a size past its range) draws nothing:
    // its bitmap then has a size but no buffer.
    const bool rendered = FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) == 0;
    const FT_Bitmap& bm = slot->bitmap;
    // A glyph past any size a page or a screen shows (a font of thousands of
    // points) is not kept as a bitmap: it draws nothing, as a refused one.
    constexpr unsigned kMaxGlyphSide = 8192;
    const bool blank = !rendered || bm.buffer == nullptr || bm.width == 0 || bm.rows == 0 ||
                       bm.width > kMaxGlyphSide || bm.rows > kMaxGlyphSide;
    // A blank glyph, such as a space, gets a 1 x 1 bitmap of zero bits. The driver then finds a
    // valid pgb, and the entry counts as rendered in the cache test above.
    const LONG w = blank ? 1 : static_cast<LONG>(bm.width), h = blank ? 1 : static_cast<LONG>(bm.rows);
    const LONG left = blank ? 0 : slot->bitmap_left, top = blank ? 0 : slot->bitmap_top;
    // Rows are padded to whole bytes only: 10 pixels take 2 bytes. FreeType's pitch may be larger,
    // so the rows are copied one at a time.
    const std::size_t row = static_cast<std::size_t>((w + 7) / 8);
    // The size in bytes is rounded up to whole 64-bit words, which also align the GLYPHBITS header
    // placed at the front.
    c.bits.assign((offsetof(GLYPHBITS, aj) + row * static_cast<std::size_t>(h) + 7) / 8, 0);
    auto* gb = reinterpret_cast<GLYPHBITS*>(c.bits.data());
    // FreeType measures bitmap_top upwards from the baseline and the origin here counts downwards,
    // so a top of 12 becomes -12.
    gb->ptlOrigin = {left, -top};
    gb->sizlBitmap = {w, h};
    if (!blank)
      for (LONG y = 0; y < h; ++y)
        std::memcpy(gb->aj + row * static_cast<std::size_t>(y), bm.buffer + static_cast<std::ptrdiff_t>(bm.pitch) * y,
                    row);
    GLYPHDATA& gd = c.gd;
    // Points into c.bits, so that vector must not be resized while the record is in use.
    gd.gdf.pgb = gb;
    gd.hg = hg;
    // Set for blank glyphs too, because a space must still move the pen.
    set_advance(gd, adv);
    // These fields count sixteenths of a pixel: left 1 and width 10 give fxA 16 and fxAB 176. Ink
    // top and bottom are measured upwards from the baseline, whereas rclInk is in whole pixels
    // with y down.
    gd.fxA = blank ? 0 : left * 16;
    gd.fxAB = blank ? 0 : (left + w) * 16;
    gd.fxInkTop = blank ? 0 : top * 16;
    gd.fxInkBottom = blank ? 0 : (top - h) * 16;
    gd.rclInk = blank ? RECTL{0, 0, 0, 0} : RECTL{left, -top, left + w, -top + h};
    return &gd;
  }

  FD_GLYPHSET* glyph_set() override {
    if (glyph_set_.empty()) {
      std::vector<std::pair<char32_t, HGLYPH>> chars;
      std::lock_guard g(gdi::freetype_lock());
      FT_UInt gi = 0;
      // FreeType walks the character map in ascending order and sets gi to 0 at the end.
      // Characters above 0xFFFF are left out, since a run's wcLow is a single WCHAR.
      for (FT_ULong c = FT_Get_First_Char(ft_, &gi); gi != 0; c = FT_Get_Next_Char(ft_, c, &gi))
        if (c <= 0xFFFF) chars.push_back({static_cast<char32_t>(c), gi});
      // The builder asks for its memory through this callback once it knows the size. The extra
      // word keeps the vector from being empty, which would make the next call build the set
      // again.
      build_glyph_set(chars, 0, [this](std::size_t size) {
        glyph_set_.assign((size + 7) / 8 + 1, 0);
        return static_cast<void*>(glyph_set_.data());
      });
    }
    return reinterpret_cast<FD_GLYPHSET*>(glyph_set_.data());
  }

  Metrics metrics() override {
    const IFIMETRICS* f = ifi();
    Metrics m;
    m.ascent = std::round(f->fwdWinAscender * sy_);
    m.descent = std::round(f->fwdWinDescender * sy_);
    // The part of the line height beyond the em: ascent 15 and descent 4 on a 16 pixel em leave 3.
    // A font whose em is taller than its line gets 0, not a negative value.
    m.internal_leading = std::max(0.0, m.ascent + m.descent - std::round(upem_ * sy_));
    m.external_leading = std::max(0.0, std::round(f->fwdMacLineGap * sy_));
    m.average_width = std::round(f->fwdAveCharWidth * sx_);
    m.max_width = std::round(f->fwdMaxCharInc * sx_);
    return m;
  }

 private:
  struct Cached {
    GLYPHDATA gd{};
    std::vector<std::uint64_t> bits;
  };

  // The advance of the glyph just loaded, a simulated bold one's a pixel
  // wider along it.
  FT_Vector loaded_advance() const {
    const FT_GlyphSlot slot = ft_->glyph;
    FT_Vector adv = slot->advance;
    if (sim_bold_ && slot->format == FT_GLYPH_FORMAT_OUTLINE) {
      const double len = std::hypot(static_cast<double>(adv.x), static_cast<double>(adv.y));
      // A zero advance, as of a combining mark, stays zero and avoids a division by zero.
      // Otherwise the 64 units of one pixel are split along the direction: (192, 256) has length
      // 320 and gains (38, 51).
      if (len > 0) {
        adv.x += std::lround(64 * adv.x / len);
        adv.y += std::lround(64 * adv.y / len);
      }
    }
    return adv;
  }

  // The advance in device space (y down) and its length along the baseline.
  static void set_advance(GLYPHDATA& gd, FT_Vector adv) {
    // FreeType's 26.6 values with y up become pixels with y down.
    const double ax = adv.x / 64.0, ay = -adv.y / 64.0;
    // The length is kept in sixteenths, so an advance of 640 is 10 pixels and is stored as 160.
    gd.fxD = static_cast<FIX>(std::lround(std::hypot(ax, ay) * 16));
    gd.ptqD.x.QuadPart = std::llround(ax * 4294967296.0);
    gd.ptqD.y.QuadPart = std::llround(ay * 4294967296.0);
  }

  // Collects the variable parts behind a zeroed placeholder in rec while the fixed fields gather
  // in f. Only offsets are stored, as rec may move when it grows, and f goes over the placeholder
  // last. The caller holds the FreeType lock.
  void build_ifi() {
    std::vector<std::uint8_t> rec(sizeof(IFIMETRICS), 0);
    IFIMETRICS f{};
    // These tables belong to the face, and each pointer is null when the font lacks the table. The
    // fields drawn from it then keep zero or the fallback given below.
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(ft_, FT_SFNT_OS2));
    auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(ft_, FT_SFNT_HHEA));
    auto* post = static_cast<TT_Postscript*>(FT_Get_Sfnt_Table(ft_, FT_SFNT_POST));
    auto* head = static_cast<TT_Header*>(FT_Get_Sfnt_Table(ft_, FT_SFNT_HEAD));
    f.jWinCharSet = face_->charset;
    f.jWinPitchAndFamily = face_->pitch_family;
    f.usWinWeight = static_cast<USHORT>(face_->weight);
    f.flInfo = FM_INFO_TECH_TRUETYPE | FM_INFO_ARB_XFORMS | FM_INFO_RETURNS_OUTLINES | FM_INFO_RETURNS_BITMAPS |
               FM_INFO_1BPP | FM_INFO_RIGHT_HANDED | FM_INFO_NOT_CONTIGUOUS;
    if (face_->fixed_pitch) f.flInfo |= FM_INFO_CONSTANT_WIDTH | FM_INFO_OPTICALLY_FIXED_PITCH;
    f.fwdUnitsPerEm = fw(upem_);
    // The table holds degrees in 16.16 and the record wants tenths, so -12 degrees becomes -120.
    // The shift drops the fraction downwards: -12.5 gives -130.
    f.lItalicAngle = post ? static_cast<LONG>(post->italicAngle >> 16) * 10 : 0;
    if (os2) {
      // The OS/2 selection bits are those of the metrics record.
      f.fsSelection = static_cast<USHORT>(os2->fsSelection & 0x7F);
      f.fsType = static_cast<USHORT>(os2->fsType);
      f.fwdWinAscender = fw(os2->usWinAscent);
      f.fwdWinDescender = fw(os2->usWinDescent);
      f.fwdTypoAscender = fw(os2->sTypoAscender);
      f.fwdTypoDescender = fw(os2->sTypoDescender);
      f.fwdTypoLineGap = fw(os2->sTypoLineGap);
      f.fwdAveCharWidth = fw(os2->xAvgCharWidth);
      // Cap height, x height, default and break character exist in the OS/2 table only from
      // version 2 on. Older tables get 0, or a space as the break character.
      f.fwdCapHeight = fw(os2->version >= 2 ? os2->sCapHeight : 0);
      f.fwdXHeight = fw(os2->version >= 2 ? os2->sxHeight : 0);
      f.fwdSubscriptXSize = fw(os2->ySubscriptXSize);
      f.fwdSubscriptYSize = fw(os2->ySubscriptYSize);
      f.fwdSubscriptXOffset = fw(os2->ySubscriptXOffset);
      f.fwdSubscriptYOffset = fw(os2->ySubscriptYOffset);
      f.fwdSuperscriptXSize = fw(os2->ySuperscriptXSize);
      f.fwdSuperscriptYSize = fw(os2->ySuperscriptYSize);
      f.fwdSuperscriptXOffset = fw(os2->ySuperscriptXOffset);
      f.fwdSuperscriptYOffset = fw(os2->ySuperscriptYOffset);
      f.fwdStrikeoutSize = fw(os2->yStrikeoutSize);
      f.fwdStrikeoutPosition = fw(os2->yStrikeoutPosition);
      f.wcFirstChar = static_cast<WCHAR>(os2->usFirstCharIndex);
      f.wcLastChar = static_cast<WCHAR>(os2->usLastCharIndex);
      f.wcDefaultChar = static_cast<WCHAR>(os2->version >= 2 ? os2->usDefaultChar : 0);
      f.wcBreakChar = static_cast<WCHAR>(os2->version >= 2 ? os2->usBreakChar : 0x20);
      std::memcpy(f.achVendId, os2->achVendID, 4);
      std::memcpy(&f.panose, os2->panose, sizeof f.panose);
    }
    if (hhea) {
      f.fwdMacAscender = fw(hhea->Ascender);
      f.fwdMacDescender = fw(hhea->Descender);
      f.fwdMacLineGap = fw(hhea->Line_Gap);
      f.fwdMaxCharInc = fw(hhea->advance_Width_Max);
      f.ptlCaret = {hhea->caret_Slope_Run, hhea->caret_Slope_Rise};
    }
    // Without a usable slope the caret stands upright, so drivers do not receive a vector of no
    // length.
    if (f.ptlCaret.x == 0 && f.ptlCaret.y == 0) f.ptlCaret = {0, 1};
    if (post) {
      f.fwdUnderscoreSize = fw(post->underlineThickness);
      f.fwdUnderscorePosition = fw(post->underlinePosition);
    }
    if (head) f.rclFontBox = {head->xMin, head->yMax, head->xMax, head->yMin};
    f.chFirstChar = 0x20;
    f.chLastChar = 0xFF;
    f.chDefaultChar = 0x1F;
    f.chBreakChar = 0x20;
    f.fwdLowestPPEm = head ? fw(head->Lowest_Rec_PPEM) : 0;
    f.ptlBaseline = {1, 0};
    f.ptlAspect = {1, 1};
    // Names and simulations behind the fixed record.
    f.dpwszFamilyName = put_name(rec, face_->family);
    f.dpwszStyleName = put_name(rec, face_->style);
    f.dpwszFaceName = put_name(rec, face_->full_name);
    f.dpwszUniqueName = put_name(rec, face_->unique);
    const bool bold = face_->weight >= 600, italic = face_->italic;
    // A face that is already bold and italic has nothing to simulate, so its dpFontSim stays 0.
    if (!(bold && italic)) {
      f.dpFontSim = static_cast<PTRDIFF>(rec.size());
      FONTSIM sim{};
      FONTDIFF base{0, 0, 0, static_cast<BYTE>(f.panose.bWeight), f.usWinWeight, f.fsSelection,
                    f.fwdAveCharWidth, f.fwdMaxCharInc, f.ptlCaret};
      std::vector<FONTDIFF> diffs;
      // Takes its argument by value, so base stays untouched for the other variants and the two
      // changes can be chained for bold italic.
      auto bolder = [](FONTDIFF d) {
        d.usWinWeight = 700;
        d.fsSelection |= FM_SEL_BOLD;
        d.fwdAveCharWidth = static_cast<FWORD>(d.fwdAveCharWidth + 1);
        d.fwdMaxCharInc = static_cast<FWORD>(d.fwdMaxCharInc + 1);
        return d;
      };
      auto slanted = [](FONTDIFF d) {
        d.fsSelection |= FM_SEL_ITALIC;
        // One across for five up, the same slope as the 0.2 shear that the constructor applies.
        d.ptlCaret = {1, 5};
        return d;
      };
      // Offsets inside the FONTSIM count from its own start. Each must be set in the order in
      // which the entries are pushed, and a style the face already has keeps offset 0, meaning not
      // offered.
      PTRDIFF at = sizeof(FONTSIM);
      if (!bold) {
        sim.dpBold = at;
        diffs.push_back(bolder(base));
        at += sizeof(FONTDIFF);
      }
      if (!italic) {
        sim.dpItalic = at;
        diffs.push_back(slanted(base));
        at += sizeof(FONTDIFF);
      }
      if (!bold && !italic) {
        sim.dpBoldItalic = at;
        diffs.push_back(slanted(bolder(base)));
      }
      // Nothing has been appended since dpFontSim was set, so both name the same place.
      const std::size_t off = rec.size();
      rec.resize(off + sizeof(FONTSIM) + diffs.size() * sizeof(FONTDIFF));
      std::memcpy(rec.data() + off, &sim, sizeof sim);
      std::memcpy(rec.data() + off + sizeof sim, diffs.data(), diffs.size() * sizeof(FONTDIFF));
    }
    // Known only after the last append, and it has to be in f before f is copied into the record.
    f.cjThis = static_cast<ULONG>(rec.size());
    std::memcpy(rec.data(), &f, sizeof f);
    // Copied into 64-bit words so that the record is aligned for access as an IFIMETRICS, which a
    // byte vector does not promise.
    ifi_.assign((rec.size() + 7) / 8, 0);
    std::memcpy(ifi_.data(), rec.data(), rec.size());
  }

  std::shared_ptr<const gdi::FontFace> face_;
  std::shared_ptr<const HostFileImage> bytes_;
  Xform xform_;
  bool sim_bold_;
  FT_Face ft_ = nullptr;
  long upem_ = 2048;
  double sx_ = 1, sy_ = 1;
  bool turned_ = false;
  std::vector<std::uint64_t> ifi_;
  std::vector<std::uint64_t> glyph_set_;
  std::map<HGLYPH, Cached> cache_;
  // Advances measured without rendering; glyph() keeps its own in cache_, which advance() consults
  // first.
  std::map<HGLYPH, gdi::PointD> advances_;
};

// A font that the driver itself draws. The metrics record and the glyph set are the driver's
// memory: they are not freed here and must outlive this object. The call table is copied, and its
// query functions may be null, so each is tested before use.
class DeviceFont final : public Font {
 public:
  DeviceFont(const DeviceFontCalls& calls, ULONG iface, IFIMETRICS* ifi, const gdi::Matrix& m, SIZE res,
             ULONG style_size)
      : calls_(calls), ifi_(ifi), xform_(m) {
    fo.iUniq = next_font_uniq();
    fo.iFace = iface;
    fo.flFontType = DEVICE_FONTTYPE;
    fo.sizLogResPpi = res;
    fo.ulStyleSize = style_size;
    fo.cxMax = static_cast<ULONG>(std::ceil(ifi->fwdMaxCharInc * std::hypot(m.m11, m.m12)));
  }
  IFIMETRICS* ifi() override { return ifi_; }
  Xform* xform() override { return &xform_; }

  FD_GLYPHSET* glyph_set() override {
    // Asked for on first use. A null answer is not remembered, so the next call asks again.
    if (!glyph_set_ && calls_.query_tree) {
      ULONG_PTR id = 0;
      glyph_set_ = static_cast<FD_GLYPHSET*>(calls_.query_tree(calls_.dhpdev, 0, fo.iFace, QFT_GLYPHSET, &id));
    }
    return glyph_set_;
  }

  HGLYPH glyph_of(char32_t c) override {
    const FD_GLYPHSET* gs = glyph_set();
    // The first pass looks for the character itself, the second for the default character. With
    // neither found, or no glyph set, the answer is 0.
    for (int pass = 0; gs && pass < 2; ++pass) {
      for (ULONG r = 0; r < gs->cRuns; ++r) {
        const WCRUN& run = gs->awcrun[r];
        // The upper bound is exclusive: a run from 0x20 with 95 glyphs ends at 0x7E. A run without
        // a handle array uses the character code itself as the handle.
        if (c >= run.wcLow && c < static_cast<char32_t>(run.wcLow) + run.cGlyphs)
          return run.phg ? run.phg[c - run.wcLow] : static_cast<HGLYPH>(c);
      }
      c = ifi_->wcDefaultChar;
    }
    return 0;
  }

  GLYPHDATA* glyph(HGLYPH hg, bool) override {
    auto it = cache_.find(hg);
    if (it != cache_.end()) return &it->second;
    GLYPHDATA& gd = cache_[hg];
    gd.hg = hg;
    // With no buffer and a size of 0 the driver is asked for the glyph's metrics alone, which is
    // why the bits argument is ignored. If there is no query function, the record holds only hg.
    if (calls_.query_data) calls_.query_data(calls_.dhpdev, &fo, QFD_GLYPHANDBITMAP, hg, &gd, nullptr, 0);
    return &gd;
  }

  gdi::PointD advance(HGLYPH hg) override {
    double len = 0;
    if (auto it = widths_.find(hg); it != widths_.end()) {
      len = it->second;
    } else {
      // Widths come in sixteenths of a pixel, so 160 means 10. If the driver has no width query or
      // refuses it, the length comes from the glyph's own record.
      USHORT w = 0;
      if (calls_.query_widths && calls_.query_widths(calls_.dhpdev, &fo, QAW_GETWIDTHS, &hg, &w, 1))
        len = w / 16.0;
      else
        len = glyph(hg, false)->fxD / 16.0;
      widths_[hg] = len;
    }
    // Only the length is cached. The direction is that of the transformed x axis, so text on a
    // turned baseline advances along it, and a transform that collapses this axis falls back to
    // horizontal.
    const gdi::PointD dir = xform_.m.apply_vector({1, 0});
    const double l = std::hypot(dir.x, dir.y);
    return l > 0 ? gdi::PointD{dir.x / l * len, dir.y / l * len} : gdi::PointD{len, 0};
  }

  Metrics metrics() override {
    // Row lengths again serve as scales, so a rotated font reports the same line metrics as an
    // upright one.
    const double sy = std::hypot(xform_.m.m21, xform_.m.m22), sx = std::hypot(xform_.m.m11, xform_.m.m12);
    Metrics m;
    m.ascent = std::round(ifi_->fwdWinAscender * sy);
    m.descent = std::round(ifi_->fwdWinDescender * sy);
    m.internal_leading = std::max(0.0, m.ascent + m.descent - std::round(ifi_->fwdUnitsPerEm * sy));
    m.external_leading = std::max(0.0, std::round(ifi_->fwdMacLineGap * sy));
    m.average_width = std::round(ifi_->fwdAveCharWidth * sx);
    m.max_width = std::round(ifi_->fwdMaxCharInc * sx);
    return m;
  }

 private:
  DeviceFontCalls calls_;
  IFIMETRICS* ifi_;
  Xform xform_;
  FD_GLYPHSET* glyph_set_ = nullptr;
  std::map<HGLYPH, GLYPHDATA> cache_;
  std::map<HGLYPH, double> widths_;
};

std::u16string ifi_name(const IFIMETRICS* ifi, PTRDIFF off) {
  std::u16string s;
  // The offset comes from the driver's record. One that points into the fixed part, 0 included, or
  // past cjThis gives an empty name.
  if (!ifi || off < static_cast<PTRDIFF>(sizeof(IFIMETRICS)) || static_cast<ULONG>(off) >= ifi->cjThis) return s;
  const auto* p = reinterpret_cast<const std::uint8_t*>(ifi) + off;
  // Both bytes of a character must lie inside cjThis, so a name without a terminator ends with the
  // record. Reading single bytes needs no alignment.
  for (ULONG i = static_cast<ULONG>(off); i + 1 < ifi->cjThis; i += 2, p += 2) {
    const char16_t c = static_cast<char16_t>(p[0] | (p[1] << 8));
    if (!c) break;
    s.push_back(c);
  }
  return s;
}

}  // namespace

// Runs before the derived constructor, so the address can be looked up while the record is still
// zero. It should reach a driver only after realization has returned.
Font::Font() { fonts().add(&fo, this); }
Font::~Font() { fonts().remove(&fo); }
Font* Font::of(const FONTOBJ* fo) { return fonts().find(fo); }

std::unique_ptr<Font> realize_truetype(std::shared_ptr<const gdi::FontFace> face, const gdi::Matrix& m,
                                       bool sim_bold, bool sim_italic, SIZE resolution, ULONG style_size) {
  if (!face) return nullptr;
  // Fetched before face is moved into the new object. A missing face, an absent or empty file and
  // a file that FreeType rejects all end in null.
  auto bytes = gdi::font_bytes(*face);
  if (!bytes || bytes->empty()) return nullptr;
  auto f = std::make_unique<TrueTypeFont>(std::move(face), std::move(bytes), m, sim_bold, sim_italic, resolution,
                                          style_size);
  if (!f->ok()) return nullptr;
  return f;
}

std::unique_ptr<Font> realize_device_font(const DeviceFontCalls& calls, ULONG iface, IFIMETRICS* ifi,
                                          const gdi::Matrix& m, SIZE resolution, ULONG style_size,
                                          LONG want_weight, bool want_italic) {
  if (!ifi) return nullptr;
  auto f = std::make_unique<DeviceFont>(calls, iface, ifi, m, resolution, style_size);
  const bool italic = (ifi->fsSelection & FM_SEL_ITALIC) != 0;
  // Uses the same threshold of 600 as the records built for TrueType faces, so bold means the same
  // for both kinds.
  const bool bold = ifi->usWinWeight >= 600 || (ifi->fsSelection & FM_SEL_BOLD) != 0;
  const bool want_bold = want_weight >= 600;
  // The FONTSIM lies after the fixed record and inside the driver's size.
  if (ifi->dpFontSim >= static_cast<PTRDIFF>(sizeof(IFIMETRICS)) &&
      static_cast<ULONG>(ifi->dpFontSim) + sizeof(FONTSIM) <= ifi->cjThis) {
    FONTSIM sim{};
    // Copied out because the driver's offset need not be aligned for a FONTSIM.
    std::memcpy(&sim, reinterpret_cast<const std::uint8_t*>(ifi) + ifi->dpFontSim, sizeof sim);
    const bool add_bold = want_bold && !bold, add_italic = want_italic && !italic;
    // Only styles that are wanted and that the face lacks count. For bold italic from a regular
    // face the driver must offer dpBoldItalic; if that is 0, neither flag is set, even when it
    // offers bold alone.
    const PTRDIFF offer = add_bold && add_italic ? sim.dpBoldItalic
                          : add_bold               ? sim.dpBold
                          : add_italic             ? sim.dpItalic
                                                   : 0;
    if (offer != 0) f->fo.flFontType |= (add_bold ? FO_SIM_BOLD : 0) | (add_italic ? FO_SIM_ITALIC : 0);
  }
  return f;
}

std::u16string ifi_face_name(const IFIMETRICS* ifi) { return ifi ? ifi_name(ifi, ifi->dpwszFaceName) : u""; }
std::u16string ifi_family_name(const IFIMETRICS* ifi) { return ifi ? ifi_name(ifi, ifi->dpwszFamilyName) : u""; }

}  // namespace vplat::eng

using namespace vplat::eng;

extern "C" {

ULONG WINAPI FONTOBJ_cGetGlyphs(FONTOBJ* pfo, ULONG iMode, ULONG cGlyph, HGLYPH* phg, PVOID* ppvGlyph) {
  VPLAT_FAIL_POINT("FONTOBJ_cGetGlyphs", ERROR_NOT_ENOUGH_MEMORY, 0);
  Font* f = Font::of(pfo);
  // Any nonzero cGlyph passes, but one glyph is answered per call: the first handle is read and
  // the count returned is 1. The record belongs to the font's cache, so the caller must not free
  // it.
  if (!f || !phg || !ppvGlyph || cGlyph == 0 || (iMode != FO_GLYPHBITS && iMode != FO_HGLYPHS)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  *ppvGlyph = f->glyph(*phg, iMode == FO_GLYPHBITS);
  return *ppvGlyph ? 1 : 0;
}

IFIMETRICS* WINAPI FONTOBJ_pifi(FONTOBJ* pfo) {
  VPLAT_FAIL_POINT("FONTOBJ_pifi", ERROR_INVALID_PARAMETER, nullptr);
  Font* f = Font::of(pfo);
  return f ? f->ifi() : nullptr;
}

XFORMOBJ* WINAPI FONTOBJ_pxoGetXform(FONTOBJ* pfo) {
  VPLAT_FAIL_POINT("FONTOBJ_pxoGetXform", ERROR_INVALID_PARAMETER, nullptr);
  Font* f = Font::of(pfo);
  return f ? &f->xform()->xo : nullptr;
}

PVOID WINAPI FONTOBJ_pvTrueTypeFontFile(FONTOBJ* pfo, ULONG* pcjFile) {
  VPLAT_FAIL_POINT("FONTOBJ_pvTrueTypeFontFile", ERROR_NOT_ENOUGH_MEMORY, nullptr);
  Font* f = Font::of(pfo);
  const auto* bytes = f ? f->file() : nullptr;
  // A device font has no file, so the caller gets size 0 with the null pointer. The bytes are
  // shared and const inside the engine; the cast only fits the DDI's signature, and callers must
  // not write to them.
  if (pcjFile) *pcjFile = bytes ? static_cast<ULONG>(bytes->size()) : 0;
  return bytes ? const_cast<std::uint8_t*>(bytes->data()) : nullptr;
}

void WINAPI FONTOBJ_vGetInfo(FONTOBJ* pfo, ULONG cjSize, FONTINFO* pfi) {
  Font* f = Font::of(pfo);
  // A buffer smaller than the structure is left untouched.
  if (!f || !pfi || cjSize < sizeof(FONTINFO)) return;
  FONTINFO info{};
  info.cjThis = sizeof(FONTINFO);
  info.flCaps = (pfo->flFontType & DEVICE_FONTTYPE) ? FO_DEVICE_FONT : FO_OUTLINE_CAPABLE;
  const FD_GLYPHSET* gs = f->glyph_set();
  info.cGlyphsSupported = gs ? gs->cGlyphsSupported : 0;
  // Glyph sizes are estimated from a box cxMax wide and twice as high. For cxMax 18 that is 36
  // rows of 3, 9, 18 or 72 bytes at 1, 4, 8 and 32 bits per pixel, each plus the header.
  const ULONG cx = pfo->cxMax, cy = cx * 2;
  info.cjMaxGlyph1 = static_cast<ULONG>(offsetof(GLYPHBITS, aj)) + ((cx + 7) / 8) * cy;
  info.cjMaxGlyph4 = static_cast<ULONG>(offsetof(GLYPHBITS, aj)) + ((cx + 1) / 2) * cy;
  info.cjMaxGlyph8 = static_cast<ULONG>(offsetof(GLYPHBITS, aj)) + cx * cy;
  info.cjMaxGlyph32 = static_cast<ULONG>(offsetof(GLYPHBITS, aj)) + 4 * cx * cy;
  *pfi = info;
}

FD_GLYPHSET* WINAPI FONTOBJ_pfdg(FONTOBJ* pfo) {
  VPLAT_FAIL_POINT("FONTOBJ_pfdg", ERROR_NOT_ENOUGH_MEMORY, nullptr);
  Font* f = Font::of(pfo);
  return f ? f->glyph_set() : nullptr;
}

ULONG WINAPI FONTOBJ_cGetAllGlyphHandles(FONTOBJ* pfo, HGLYPH* phg) {
  VPLAT_FAIL_POINT("FONTOBJ_cGetAllGlyphHandles", ERROR_NOT_ENOUGH_MEMORY, 0);
  Font* f = Font::of(pfo);
  const FD_GLYPHSET* gs = f ? f->glyph_set() : nullptr;
  if (!gs) return 0;
  // A null array asks for the count alone. Otherwise the array needs room for every glyph of every
  // run, so callers ask once for the count and again for the handles.
  if (phg) {
    ULONG k = 0;
    for (ULONG r = 0; r < gs->cRuns; ++r)
      for (USHORT i = 0; i < gs->awcrun[r].cGlyphs; ++i)
        phg[k++] = gs->awcrun[r].phg ? gs->awcrun[r].phg[i] : static_cast<HGLYPH>(gs->awcrun[r].wcLow + i);
  }
  return gs->cGlyphsSupported;
}

}  // extern "C"
