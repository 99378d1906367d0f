// The document's text. A TrueType font goes into the job as a Type 3 font
// of its glyphs' outlines (read with FreeType from the font's file), each
// glyph sent once on each sheet that shows it, so that every sheet stands
// on its own (copies and page order write sheets again, and out of order).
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

#include "pshost/core/ppd.h"
#include "vplat/ddi.h"

struct FT_LibraryRec_;

namespace vplat::pshost {

// The printer font a TrueType family stands for in the substitution table,
// in the style asked; empty for a family the table does not name.
std::string substitute_font(std::u16string_view family, bool bold, bool italic);

// Whether a text can be shown in a printer font's Latin-1 encoding.
bool latin1(std::u16string_view text);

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
  // for TrueType ones.
  bool show(std::string& out, STROBJ* pstro, FONTOBJ* pfo, bool substitute);

 private:
  struct Downloaded;
  Downloaded* downloaded(FONTOBJ* pfo);
  // A glyph's procedure, or null when its outline cannot be read.
  const std::string* glyph_proc(Downloaded& font, HGLYPH glyph);

  std::vector<std::string> printer_fonts_;
  ::FT_LibraryRec_* library_ = nullptr;
  std::map<std::string, std::unique_ptr<Downloaded>> downloaded_;
  std::set<std::string> printer_on_sheet_;
  std::set<std::string> printer_used_;
};

}  // namespace vplat::pshost
