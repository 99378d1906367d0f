// Fonts and text as PostScript.
#include "pshost/render/ps_text.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "pshost/core/layout.h"
#include "pshost/render/ps_document.h"
#include "pshost/render/ps_font_programs.h"

namespace vplat::pshost {
namespace {

// TrueType families and the printer fonts that stand for them.
struct Substitute {
  std::u16string_view family;
  std::string_view regular, bold, italic, bold_italic;
};
constexpr Substitute kSubstitutes[] = {
    {u"Arial", "Helvetica", "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique"},
    {u"Helvetica", "Helvetica", "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique"},
    {u"Times New Roman", "Times-Roman", "Times-Bold", "Times-Italic", "Times-BoldItalic"},
    {u"Courier New", "Courier", "Courier-Bold", "Courier-Oblique", "Courier-BoldOblique"},
};

// The slant of a simulated italic, as the engine draws it: x grows by a
// fifth of the height above the baseline.
constexpr double kItalicSlant = 0.2;
// The growth of a simulated bold outline, in parts of the em.
constexpr double kBoldGrowth = 1.0 / 50;

FT_Pos bold_growth(double units_per_em) { return static_cast<FT_Pos>(std::lround(units_per_em * kBoldGrowth)); }

// The options of "%TTDownloadFormat" in the order of DownloadFormat.
constexpr std::string_view kDownloadFormats[] = {"Automatic", "Outline", "Bitmap", "NativeTrueType"};

// A glyph's outline in font units, emboldened by `embolden` units when that
// is not 0; null when it cannot be read. It lives in the face's glyph slot
// until the next glyph is loaded.
FT_Outline* load_outline(FT_Face face, HGLYPH glyph, FT_Pos embolden) {
  if (FT_Load_Glyph(face, static_cast<FT_UInt>(glyph), FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) ||
      face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
    return nullptr;
  FT_Outline* outline = &face->glyph->outline;
  if (embolden && FT_Outline_EmboldenXY(outline, embolden, 0)) return nullptr;
  return outline;
}

std::u16string ifi_text(const IFIMETRICS* ifi, PTRDIFF offset) {
  std::u16string s;
  if (!ifi || offset < static_cast<PTRDIFF>(sizeof(IFIMETRICS)) || static_cast<ULONG>(offset) >= ifi->cjThis) return s;
  const auto* p = reinterpret_cast<const std::uint8_t*>(ifi) + offset;
  for (ULONG i = static_cast<ULONG>(offset); i + 1 < ifi->cjThis; i += 2, p += 2) {
    const char16_t c = static_cast<char16_t>(p[0] | (p[1] << 8));
    if (!c) break;
    s.push_back(c);
  }
  return s;
}

std::string name_text(std::u16string_view family) {
  std::string out;
  for (char16_t c : family)
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) out += static_cast<char>(c);
  return out.empty() ? "Font" : out;
}

// The run's glyphs with their places, whichever way the STROBJ hands them.
// False when they cannot be enumerated: the run would come out cut.
bool glyphs_of(STROBJ* pstro, std::vector<GLYPHPOS>& out) {
  if (pstro->pgp) {
    out.assign(pstro->pgp, pstro->pgp + pstro->cGlyphs);
    return true;
  }
  STROBJ_vEnumStart(pstro);
  BOOL more = TRUE;
  while (more) {
    ULONG n = 0;
    GLYPHPOS* g = nullptr;
    more = STROBJ_bEnum(pstro, &n, &g);
    if (static_cast<ULONG>(more) == DDI_ERROR) return false;
    if (!g) break;
    out.insert(out.end(), g, g + n);
  }
  return true;
}

// The font's transform from its design units to device pixels. False when
// it cannot be read: the text would come out in another size or turn.
bool font_transform(FONTOBJ* pfo, Affine& design) {
  XFORML x{};
  XFORMOBJ* xo = FONTOBJ_pxoGetXform(pfo);
  if (!xo || XFORMOBJ_iGetXform(xo, &x) == DDI_ERROR) return false;
  design = Affine{x.eM11, x.eM12, x.eM21, x.eM22, 0, 0};
  return true;
}

// The map from the font's em (y up) to device pixels: the font's
// transform, after the simulated slant.
Affine em_matrix(const FONTOBJ* pfo, const Affine& design, double units_per_em) {
  Affine m{units_per_em, 0, 0, -units_per_em, 0, 0};
  if (pfo->flFontType & FO_SIM_ITALIC) m = m.then(Affine{1, 0, -kItalicSlant, 1, 0, 0});
  return m.then(design);
}

std::string matrix6(const Affine& m) {
  auto put = [](double v) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.6g", std::abs(v) < 1e-9 ? 0.0 : v);
    return std::string(buf);
  };
  return "[" + put(m.a) + " " + put(m.b) + " " + put(m.c) + " " + put(m.d) + " 0 0]";
}

// A glyph's outline as path operators, quadratic pieces made cubic.
struct OutlineWriter {
  std::string out;
  double x = 0, y = 0;
  bool open = false;

  void point(double px, double py) { out += ps_number(px) + " " + ps_number(py) + " "; }
  static int move(const FT_Vector* to, void* self) {
    auto* w = static_cast<OutlineWriter*>(self);
    if (w->open) w->out += "h\n";
    w->point(to->x, to->y);
    w->out += "m\n";
    w->x = to->x;
    w->y = to->y;
    w->open = true;
    return 0;
  }
  static int line(const FT_Vector* to, void* self) {
    auto* w = static_cast<OutlineWriter*>(self);
    w->point(to->x, to->y);
    w->out += "l\n";
    w->x = to->x;
    w->y = to->y;
    return 0;
  }
  static int conic(const FT_Vector* c, const FT_Vector* to, void* self) {
    auto* w = static_cast<OutlineWriter*>(self);
    w->point(w->x + 2.0 / 3 * (c->x - w->x), w->y + 2.0 / 3 * (c->y - w->y));
    w->point(to->x + 2.0 / 3 * (c->x - to->x), to->y + 2.0 / 3 * (c->y - to->y));
    w->point(to->x, to->y);
    w->out += "c\n";
    w->x = to->x;
    w->y = to->y;
    return 0;
  }
  static int cubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* self) {
    auto* w = static_cast<OutlineWriter*>(self);
    w->point(c1->x, c1->y);
    w->point(c2->x, c2->y);
    w->point(to->x, to->y);
    w->out += "c\n";
    w->x = to->x;
    w->y = to->y;
    return 0;
  }
};

}  // namespace

std::string substitute_font(std::u16string_view family, bool bold, bool italic) {
  for (const Substitute& s : kSubstitutes)
    if (s.family == family)
      return std::string(bold && italic ? s.bold_italic : bold ? s.bold : italic ? s.italic : s.regular);
  return {};
}

DownloadFormat download_format(std::string_view option) {
  for (std::size_t i = 0; i < std::size(kDownloadFormats); ++i)
    if (kDownloadFormats[i] == option) return static_cast<DownloadFormat>(i);
  return DownloadFormat::kAutomatic;
}

bool latin1(std::u16string_view text) {
  return std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x100; });
}

// A TrueType font of the document in one download format: its file, read
// with FreeType (and, for Type 42, for its tables), and the glyphs made so
// far.
struct FontState::Downloaded {
  std::string name;
  DownloadFormat format = DownloadFormat::kAutomatic;
  std::vector<std::uint8_t> bytes;
  FT_Face face = nullptr;
  TrueTypeFile truetype;
  std::string sfnts;  // a Type 42 font's tables as its sfnts array holds them
  double units_per_em = 2048;
  bool bold = false;
  // A bitmap font's map from font units to device pixels.
  GlyphTransform to_device;
  // Each glyph's definition in the glyph dictionary, and for Type 42 each
  // glyph's data in the glyph directory.
  std::map<HGLYPH, std::string> defs;
  std::map<unsigned, std::string> directory;
  bool on_sheet = false;
  std::set<HGLYPH> glyphs_on_sheet;
  std::set<unsigned> directory_on_sheet;

  ~Downloaded() {
    if (face) FT_Done_Face(face);
  }
};

FontState::FontState(std::vector<std::string> printer_fonts) : printer_fonts_(std::move(printer_fonts)) {
  FT_Library lib = nullptr;
  if (FT_Init_FreeType(&lib) == 0) library_ = lib;
}

FontState::~FontState() {
  downloaded_.clear();
  if (library_) FT_Done_FreeType(library_);
}

void FontState::new_sheet() {
  for (auto& [key, font] : downloaded_) {
    font->on_sheet = false;
    font->glyphs_on_sheet.clear();
    font->directory_on_sheet.clear();
  }
  printer_on_sheet_.clear();
}

void FontState::new_document() {
  new_sheet();
  printer_used_.clear();
}

std::string FontState::needed_resources() const {
  std::string out = "%%DocumentNeededResources:";
  bool first = true;
  for (const std::string& f : printer_used_) {
    out += (first ? " font " : " ") + f;
    first = false;
  }
  return out + "\n";
}

FontState::Downloaded* FontState::downloaded(FONTOBJ* pfo, DownloadFormat format, const Affine& design) {
  const bool bold = (pfo->flFontType & FO_SIM_BOLD) != 0;
  std::string key = std::to_string(pfo->iTTUniq) + "/" + std::to_string(pfo->iFace) + (bold ? "b" : "") + "/" +
                    std::to_string(static_cast<int>(format));
  // Bitmaps are made for one size, slant and turn.
  if (format == DownloadFormat::kBitmap) key += ((pfo->flFontType & FO_SIM_ITALIC) ? "i" : "") + matrix6(design);
  if (auto it = downloaded_.find(key); it != downloaded_.end()) return it->second.get();
  ULONG size = 0;
  const auto* file = static_cast<const std::uint8_t*>(FONTOBJ_pvTrueTypeFontFile(pfo, &size));
  if (!file || size == 0 || !library_) return nullptr;
  auto font = std::make_unique<Downloaded>();
  font->bytes.assign(file, file + size);
  const FT_Long index = pfo->iFace > 0 ? static_cast<FT_Long>(pfo->iFace - 1) : 0;
  if (FT_New_Memory_Face(library_, font->bytes.data(), static_cast<FT_Long>(font->bytes.size()), index, &font->face) ||
      !FT_IS_SCALABLE(font->face))
    return nullptr;
  font->units_per_em = font->face->units_per_EM ? font->face->units_per_EM : 2048;
  font->bold = bold;
  font->format = format;
  // A font without TrueType outlines (an OpenType font of PostScript
  // outlines) has no Type 42 form: it goes as the Type 1 font of its outlines.
  if (format == DownloadFormat::kNativeTrueType &&
      !font->truetype.open(font->bytes, static_cast<unsigned>(std::max<FT_Long>(index, 0))))
    font->format = DownloadFormat::kOutline;
  if (font->format == DownloadFormat::kNativeTrueType)
    for (const auto& part : font->truetype.sfnts()) font->sfnts += hex_string(part) + "\n";
  if (format == DownloadFormat::kBitmap) {
    const Affine units = Affine{1 / font->units_per_em, 0, 0, 1 / font->units_per_em, 0, 0}.then(
        em_matrix(pfo, design, font->units_per_em));
    font->to_device = GlyphTransform{units.a, units.b, units.c, units.d};
  }
  const char* ps_name = FT_Get_Postscript_Name(font->face);
  std::u16string family;
  for (const char* c = ps_name ? ps_name : font->face->family_name; c && *c; ++c) family += static_cast<char16_t>(*c);
  font->name = "VPH" + std::to_string(downloaded_.size() + 1) + "-" + name_text(family) + (bold ? "-Bold" : "");
  return downloaded_.emplace(key, std::move(font)).first->second.get();
}

const std::string* FontState::outline_proc(Downloaded& font, HGLYPH glyph) {
  // A glyph whose outline cannot be read would print as a gap.
  FT_Outline* outline = load_outline(font.face, glyph, font.bold ? bold_growth(font.units_per_em) : 0);
  if (!outline) return nullptr;
  FT_BBox box{};
  FT_Outline_Get_CBox(outline, &box);
  OutlineWriter w;
  FT_Outline_Funcs funcs{&OutlineWriter::move, &OutlineWriter::line, &OutlineWriter::conic, &OutlineWriter::cubic, 0, 0};
  if (FT_Outline_Decompose(outline, &funcs, &w)) return nullptr;
  if (w.open) w.out += "h\n";
  const double advance = static_cast<double>(font.face->glyph->metrics.horiAdvance);
  std::string proc = ps_number(advance) + " 0 " + std::to_string(box.xMin) + " " + std::to_string(box.yMin) + " " +
                     std::to_string(box.xMax) + " " + std::to_string(box.yMax) + " setcachedevice\n";
  if (!w.out.empty()) proc += "n\n" + w.out + "f\n";
  return &font.defs.emplace(glyph, "/g" + std::to_string(glyph) + "{" + proc + "}bind def\n").first->second;
}

bool FontState::add_glyph(Downloaded& font, HGLYPH glyph, std::string& defs, std::string& directory) {
  if (auto it = font.defs.find(glyph); it != font.defs.end() && font.format != DownloadFormat::kNativeTrueType) {
    defs += it->second;
    return true;
  }
  const std::string name = "/g" + std::to_string(glyph);
  switch (font.format) {
    case DownloadFormat::kAutomatic: {
      const std::string* proc = outline_proc(font, glyph);
      if (!proc) return false;
      defs += *proc;
      return true;
    }
    case DownloadFormat::kOutline: {
      FT_Outline* outline = load_outline(font.face, glyph, font.bold ? bold_growth(font.units_per_em) : 0);
      if (!outline) return false;
      const auto charstring = type1_charstring(*outline, font.face->glyph->metrics.horiAdvance);
      if (charstring.empty()) return false;
      defs += font.defs.emplace(glyph, name + " " + hex_string(charstring) + " def\n").first->second;
      return true;
    }
    case DownloadFormat::kBitmap: {
      std::string proc;
      if (!bitmap_glyph_proc(library_, font.face, static_cast<unsigned>(glyph), font.to_device,
                             font.bold ? bold_growth(font.units_per_em) : 0, proc))
        return false;
      defs += font.defs.emplace(glyph, name + "{" + proc + "}bind def\n").first->second;
      return true;
    }
    case DownloadFormat::kNativeTrueType: {
      // The glyph's data and that of the glyphs it is made of, each once a
      // sheet; its name in the font's CharStrings.
      std::vector<unsigned> parts;
      if (!font.truetype.glyph_with_components(static_cast<unsigned>(glyph), parts)) return false;
      std::string added;
      for (unsigned id : parts) {
        if (font.directory_on_sheet.count(id)) continue;
        auto it = font.directory.find(id);
        if (it == font.directory.end())
          it = font.directory.emplace(id, std::to_string(id) + " " + hex_string(*font.truetype.glyph(id)) + " def\n").first;
        added += it->second;
      }
      for (unsigned id : parts) font.directory_on_sheet.insert(id);
      directory += added;
      defs += name + " " + std::to_string(glyph) + " def\n";
      return true;
    }
  }
  return false;
}

std::string FontState::definition(const Downloaded& font) const {
  const FT_BBox& b = font.face->bbox;
  auto box = [&](double k) {
    return "[" + ps_number(b.xMin * k) + " " + ps_number(b.yMin * k) + " " + ps_number(b.xMax * k) + " " +
           ps_number(b.yMax * k) + "]";
  };
  char scale[32];
  std::snprintf(scale, sizeof scale, "%.9g", 1.0 / font.units_per_em);
  const std::string units = "[" + std::string(scale) + " 0 0 " + scale + " 0 0]";
  const std::string head = "/" + font.name + "<</FontName/" + font.name + "/Encoding[256{/.notdef}repeat]";
  // A Type 3 font finds its glyphs' procedures by name.
  const std::string type3 =
      "/CharProcs 64 dict dup/.notdef{0 0 0 0 0 0 setcachedevice}put"
      "\n/BuildGlyph{exch/CharProcs get exch 2 copy known not{pop/.notdef}if get exec}bind"
      "\n/BuildChar{1 index/Encoding get exch get 1 index/BuildGlyph get exec}bind>>definefont pop\n";
  switch (font.format) {
    case DownloadFormat::kAutomatic: return head + "/FontType 3/FontMatrix" + units + "/FontBBox" + box(1) + type3;
    case DownloadFormat::kBitmap: return head + "/FontType 3/FontMatrix[1 0 0 1 0 0]/FontBBox[0 0 0 0]" + type3;
    case DownloadFormat::kOutline:
      return head + "/FontType 1/PaintType 0/FontMatrix" + units + "/FontBBox" + box(1) + "/CharStrings 64 dict dup/.notdef" +
             hex_string(Type1Charstring(0).end()) +
             "put\n/Private<</lenIV 4/password 5839/MinFeature{16 16}/BlueValues[]/Subrs[]>>>>definefont pop\n";
    case DownloadFormat::kNativeTrueType: {
      // Its tables without the glyphs, which come in its glyph directory.
      std::string out = head + "/FontType 42/PaintType 0/FontMatrix[1 0 0 1 0 0]/FontBBox" +
                        box(1 / font.units_per_em) + "/CharStrings 64 dict dup/.notdef 0 put/GlyphDirectory 64 dict/sfnts[\n";
      return out + font.sfnts + "]>>definefont pop\n";
    }
  }
  return {};
}

bool FontState::show(std::string& out, STROBJ* pstro, FONTOBJ* pfo, bool substitute, DownloadFormat format) {
  const IFIMETRICS* ifi = FONTOBJ_pifi(pfo);
  Affine design;
  std::vector<GLYPHPOS> glyphs;
  if (!ifi || !font_transform(pfo, design) || !glyphs_of(pstro, glyphs)) return false;
  const std::u16string_view text =
      pstro->pwszOrg ? std::u16string_view(pstro->pwszOrg, pstro->cGlyphs) : std::u16string_view();
  const bool glyph_indices = (pstro->flAccel & SO_GLYPHINDEX_TEXTOUT) != 0;

  // A printer font in the TrueType font's place.
  if (substitute && !glyph_indices && (pfo->flFontType & TRUETYPE_FONTTYPE) && text.size() == glyphs.size() &&
      latin1(text)) {
    const bool bold = ifi->usWinWeight >= 600 || (pfo->flFontType & FO_SIM_BOLD);
    const bool italic = (ifi->fsSelection & FM_SEL_ITALIC) || (pfo->flFontType & FO_SIM_ITALIC);
    const std::string name = substitute_font(ifi_text(ifi, ifi->dpwszFamilyName), bold, italic);
    if (!name.empty() && std::find(printer_fonts_.begin(), printer_fonts_.end(), name) != printer_fonts_.end()) {
      printer_used_.insert(name);
      const std::string local = "VPH-L1-" + name;
      if (printer_on_sheet_.insert(name).second)
        out += "/" + local + "/" + name +
               " findfont dup length dict begin{1 index/FID ne{def}{pop pop}ifelse}forall"
               "/Encoding ISOLatin1Encoding def currentdict end definefont pop\n";
      // The printer's em stands where the TrueType font's em stood; its own
      // slant and weight are its own.
      const double upem = ifi->fwdUnitsPerEm > 0 ? ifi->fwdUnitsPerEm : 2048;
      const Affine m = Affine{upem, 0, 0, -upem, 0, 0}.then(design);
      out += "/" + local + " findfont" + matrix6(m) + "makefont setfont\n";
      for (std::size_t i = 0; i < glyphs.size(); ++i)
        out += ps_string(text.substr(i, 1)) + " " + std::to_string(glyphs[i].ptl.x) + " " +
               std::to_string(glyphs[i].ptl.y) + " S\n";
      return true;
    }
  }

  if (!(pfo->flFontType & TRUETYPE_FONTTYPE)) return false;
  Downloaded* font = downloaded(pfo, format, design);
  if (!font) return false;
  // The glyphs the sheet lacks, all read before the sheet counts them as
  // sent, so that a run that fails leaves the sheet's fonts as they were.
  std::set<HGLYPH> added;
  std::string defs, directory;
  const std::set<unsigned> directory_before = font->directory_on_sheet;
  for (const GLYPHPOS& g : glyphs) {
    if (g.hg == 0 || font->glyphs_on_sheet.count(g.hg) || !added.insert(g.hg).second) continue;
    if (!add_glyph(*font, g.hg, defs, directory)) {
      font->directory_on_sheet = directory_before;
      return false;
    }
  }
  if (!font->on_sheet) {
    font->on_sheet = true;
    out += definition(*font);
  }
  font->glyphs_on_sheet.insert(added.begin(), added.end());
  const std::string find = "/" + font->name + " findfont";
  if (!directory.empty()) out += find + "/GlyphDirectory get begin\n" + directory + "end\n";
  if (!defs.empty())
    out += find + (font->format == DownloadFormat::kAutomatic || font->format == DownloadFormat::kBitmap
                       ? "/CharProcs"
                       : "/CharStrings") +
           " get begin\n" + defs + "end\n";
  // A bitmap font's glyphs are in device pixels already.
  if (font->format == DownloadFormat::kBitmap) out += find + " setfont\n";
  else out += find + matrix6(em_matrix(pfo, design, font->units_per_em)) + "makefont setfont\n";
  // A Type 42 font cannot be emboldened in its data: a simulated bold
  // glyph is shown twice, the second time moved by the growth of the
  // other formats' outlines.
  const bool twice = font->bold && font->format == DownloadFormat::kNativeTrueType;
  const auto shift = design.apply(static_cast<double>(bold_growth(font->units_per_em)), 0);
  for (const GLYPHPOS& g : glyphs) {
    if (g.hg == 0) continue;
    const std::string glyph = "/g" + std::to_string(g.hg) + " ";
    out += glyph + std::to_string(g.ptl.x) + " " + std::to_string(g.ptl.y) + " G\n";
    if (twice) out += glyph + ps_number(g.ptl.x + shift[0]) + " " + ps_number(g.ptl.y + shift[1]) + " G\n";
  }
  return true;
}

}  // namespace vplat::pshost
