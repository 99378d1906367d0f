// Fonts and text as PostScript.
#include "pshost/render/ps_text.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "pshost/render/ps_document.h"
#include "pshost/core/layout.h"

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

bool latin1(std::u16string_view text) {
  return std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x100; });
}

// A TrueType font of the document: its file, read with FreeType, and the
// glyphs made so far.
struct FontState::Downloaded {
  std::string name;
  std::vector<std::uint8_t> bytes;
  FT_Face face = nullptr;
  double units_per_em = 2048;
  bool bold = false;
  std::map<HGLYPH, std::string> procs;
  bool on_sheet = false;
  std::set<HGLYPH> glyphs_on_sheet;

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

FontState::Downloaded* FontState::downloaded(FONTOBJ* pfo) {
  const bool bold = (pfo->flFontType & FO_SIM_BOLD) != 0;
  const std::string key = std::to_string(pfo->iTTUniq) + "/" + std::to_string(pfo->iFace) + (bold ? "b" : "");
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
  const char* ps_name = FT_Get_Postscript_Name(font->face);
  std::u16string family;
  for (const char* c = ps_name ? ps_name : font->face->family_name; c && *c; ++c) family += static_cast<char16_t>(*c);
  font->name = "VPH" + std::to_string(downloaded_.size() + 1) + "-" + name_text(family) + (bold ? "-Bold" : "");
  return downloaded_.emplace(key, std::move(font)).first->second.get();
}

const std::string* FontState::glyph_proc(Downloaded& font, HGLYPH glyph) {
  if (auto it = font.procs.find(glyph); it != font.procs.end()) return &it->second;
  // A glyph whose outline cannot be read would print as a gap.
  if (FT_Load_Glyph(font.face, static_cast<FT_UInt>(glyph), FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) ||
      font.face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
    return nullptr;
  FT_Outline& outline = font.face->glyph->outline;
  if (font.bold &&
      FT_Outline_EmboldenXY(&outline, static_cast<FT_Pos>(std::lround(font.units_per_em * kBoldGrowth)), 0))
    return nullptr;
  FT_BBox box{};
  FT_Outline_Get_CBox(&outline, &box);
  OutlineWriter w;
  FT_Outline_Funcs funcs{&OutlineWriter::move, &OutlineWriter::line, &OutlineWriter::conic, &OutlineWriter::cubic, 0, 0};
  if (FT_Outline_Decompose(&outline, &funcs, &w)) return nullptr;
  if (w.open) w.out += "h\n";
  const double advance = static_cast<double>(font.face->glyph->metrics.horiAdvance);
  std::string proc = ps_number(advance) + " 0 " + std::to_string(box.xMin) + " " + std::to_string(box.yMin) + " " +
                     std::to_string(box.xMax) + " " + std::to_string(box.yMax) + " setcachedevice\n";
  if (!w.out.empty()) proc += "n\n" + w.out + "f\n";
  return &font.procs.emplace(glyph, std::move(proc)).first->second;
}

bool FontState::show(std::string& out, STROBJ* pstro, FONTOBJ* pfo, bool substitute) {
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
  Downloaded* font = downloaded(pfo);
  if (!font) return false;
  // The glyphs the sheet lacks, all read before the sheet counts them as
  // sent, so that a run that fails leaves the sheet's fonts as they were.
  std::set<HGLYPH> added;
  std::string defs;
  for (const GLYPHPOS& g : glyphs) {
    if (g.hg == 0 || font->glyphs_on_sheet.count(g.hg) || !added.insert(g.hg).second) continue;
    const std::string* proc = glyph_proc(*font, g.hg);
    if (!proc) return false;
    defs += "/g" + std::to_string(g.hg) + "{" + *proc + "}bind def\n";
  }
  if (!font->on_sheet) {
    font->on_sheet = true;
    char scale[32];
    std::snprintf(scale, sizeof scale, "%.9g", 1.0 / font->units_per_em);
    const FT_BBox& b = font->face->bbox;
    out += "/" + font->name + "<</FontType 3/FontMatrix[" + std::string(scale) + " 0 0 " + scale + " 0 0]/FontBBox[" +
           std::to_string(b.xMin) + " " + std::to_string(b.yMin) + " " + std::to_string(b.xMax) + " " +
           std::to_string(b.yMax) +
           "]/Encoding[256{/.notdef}repeat]/CharProcs 64 dict dup/.notdef{0 0 0 0 0 0 setcachedevice}put"
           "\n/BuildGlyph{exch/CharProcs get exch 2 copy known not{pop/.notdef}if get exec}bind"
           "\n/BuildChar{1 index/Encoding get exch get 1 index/BuildGlyph get exec}bind>>definefont pop\n";
  }
  font->glyphs_on_sheet.insert(added.begin(), added.end());
  if (!defs.empty()) out += "/" + font->name + " findfont/CharProcs get begin\n" + defs + "end\n";
  out += "/" + font->name + " findfont" + matrix6(em_matrix(pfo, design, font->units_per_em)) + "makefont setfont\n";
  for (const GLYPHPOS& g : glyphs)
    if (g.hg != 0) out += "/g" + std::to_string(g.hg) + " " + std::to_string(g.ptl.x) + " " + std::to_string(g.ptl.y) + " G\n";
  return true;
}

}  // namespace vplat::pshost
