// The document's text. A TrueType font goes into the job in the download
// format the job asks (read with FreeType from the font's file): a Type 3
// font of its glyphs' outlines, a Type 1 font, a Type 42 font of the
// TrueType data, or a Type 3 font of its glyphs' bitmaps at the device's
// size. Each glyph is sent once on each sheet that shows it, so that every
// sheet stands on its own (copies and page order write sheets again, and
// out of order).
// A font the printer has stays a printer font: one of the printer's own
// fonts the document chose, or a TrueType font that the substitution table
// names a printer font for (the printer's fonts are those of the PPD, and
// only while the job substitutes fonts) when the printer's font has the
// run's characters. Glyphs stand where the DC placed them, turned and
// slanted as the font's transform and simulations ask.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "pshost/core/layout.h"
#include "pshost/core/ppd.h"
#include "vplat/ddi.h"

struct FT_LibraryRec_;

namespace vplat::pshost {

// The printer font a TrueType family stands for in the substitution table,
// in the style asked; empty for a family the table does not name.
std::string substitute_font(std::u16string_view family, bool bold, bool italic);

// Whether a text can be shown in a printer font's Latin-1 encoding.
bool latin1(std::u16string_view text);

// The download formats of "%TTDownloadFormat".
enum class DownloadFormat {
  kAutomatic,       // the host's choice: a Type 3 font of the glyphs' outlines
  kOutline,         // a Type 1 font
  kBitmap,          // a Type 3 font of the glyphs' bitmaps
  kNativeTrueType,  // a Type 42 font; a font without TrueType outlines goes as Type 1
};
// The format an option names; Automatic for one it does not know.
DownloadFormat download_format(std::string_view option);

class FontState {
 public:
  // The printer's fonts are those the PPD lists.
  explicit FontState(std::vector<std::string> printer_fonts);
  ~FontState();
  FontState(const FontState&) = delete;
  FontState& operator=(const FontState&) = delete;

  // Definitions are made again on each sheet.
  void new_sheet();
  void new_document();
  // The trailer's "%%DocumentNeededResources:" line: the printer fonts used.
  std::string needed_resources() const;

  // The PostScript that shows a run in its font (the colour is set): the
  // definitions the sheet lacks, the font, each glyph at its place. False
  // when the font cannot be read; `substitute` lets printer fonts stand in
  // for TrueType ones, which go in `format`.
  bool show(std::string& out, STROBJ* pstro, FONTOBJ* pfo, bool substitute, DownloadFormat format);

 private:
  struct Downloaded;
  // The font in a format; a bitmap font is made for one transform of the
  // font (`design`, from font units to device pixels).
  Downloaded* downloaded(FONTOBJ* pfo, DownloadFormat format, const Affine& design);
  // A glyph's definition in its font's glyph dictionary (and, for Type 42,
  // the glyph data it needs in the glyph directory); false when its outline
  // cannot be read.
  bool add_glyph(Downloaded& font, HGLYPH glyph, std::string& defs, std::string& directory);
  // A Type 3 glyph's procedure of its outline, or null when the outline
  // cannot be read.
  const std::string* outline_proc(Downloaded& font, HGLYPH glyph);
  // The font's definition, made on each sheet that shows it.
  std::string definition(const Downloaded& font) const;

  std::vector<std::string> printer_fonts_;
  ::FT_LibraryRec_* library_ = nullptr;
  std::map<std::string, std::unique_ptr<Downloaded>> downloaded_;
  std::set<std::string> printer_on_sheet_;
  std::set<std::string> printer_used_;
};

}  // namespace vplat::pshost
