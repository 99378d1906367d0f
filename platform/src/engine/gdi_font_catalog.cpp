// The machine's TrueType faces, read with FreeType, and the choice of a face
// for a logical font.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H
#include FT_TRUETYPE_TABLES_H

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <map>

#include "engine/gdi_fonts.h"
#include "kernel/file_pins.h"
#include "vplat/gdi.h"
#include "vplat/machine.h"

namespace fs = std::filesystem;

namespace vplat::gdi {
namespace {

// Lists the scalable faces found in the font folders and picks the one nearest to a logical font.
// choose_face works on the list from font_faces, which scans the folders again when the list of
// directories differs from the one it was built for; font_bytes then maps the file of a chosen
// face. The list and the mapped files live in one process-wide catalogue under one mutex, the path
// of the Windows folder under another. Where both are needed, the catalogue mutex is taken before
// the FreeType lock, so new code must keep that order.
constexpr const char* kDefaultHostFonts = "/usr/share/fonts/truetype/dejavu";

FT_Library library() { return freetype_library(); }

struct Catalog {
  // Guards the three fields below. font_bytes holds it while a file is opened and mapped, so two
  // threads never map the same file twice.
  std::mutex m;
  // The directories `faces` was built from, each followed by a newline.
  std::string key;
  std::vector<std::shared_ptr<const FontFace>> faces;
  std::map<fs::path, std::shared_ptr<const HostFileImage>> bytes;
};

Catalog& catalog() {
  // Never deleted, so code that still runs while the process exits can use it.
  static auto* c = new Catalog;
  return *c;
}

// The host path of c:\windows\fonts, kept from one new DC (or machine) to
// the next: looking it up costs a few stats, and a text call chooses a face
// each time. A folder made meanwhile is seen by the next DC.
struct FontsFolder {
  std::mutex m;
  // Starts at 0 while g_dc_count starts at 1, so the first call does a lookup.
  std::uint64_t dc_count = 0;
  std::uint64_t generation = 0;
  std::optional<fs::path> path;
};

FontsFolder& fonts_folder() {
  static auto* f = new FontsFolder;
  return *f;
}

std::atomic<std::uint64_t> g_dc_count{1};

std::optional<fs::path> fonts_folder_path() {
  FontsFolder& f = fonts_folder();
  // Both counters are read before the lookup. A change made while map_path runs leaves the stored
  // value behind the counter, and the next call looks again.
  const std::uint64_t dcs = g_dc_count.load();
  const std::uint64_t generation = machine_generation();
  std::lock_guard g(f.m);
  if (f.dc_count != dcs || f.generation != generation) {
    f.path = map_path(u"c:\\windows\\fonts");
    f.dc_count = dcs;
    f.generation = generation;
  }
  return f.path;
}

std::vector<fs::path> font_directories() {
  std::vector<fs::path> dirs;
  // The Windows folder comes first, so its faces lead the list and win ties in choose_face.
  if (auto d = fonts_folder_path()) dirs.push_back(*d);
  const std::string host = machine_fact("HostFontDirectories").value_or(kDefaultHostFonts);
  std::size_t at = 0;
  // Empty parts are skipped: "a;;b" gives a and b. The last part has no ';' after it, so its end
  // is clamped to the length of the string.
  while (at <= host.size()) {
    const std::size_t end = std::min(host.find(';', at), host.size());
    if (end > at) dirs.emplace_back(host.substr(at, end - at));
    at = end + 1;
  }
  return dirs;
}

// A name of the face from its 'name' table: Windows platform, US English
// first, then any Windows language.
std::u16string sfnt_name(FT_Face face, FT_UShort id) {
  std::u16string any;
  const FT_UInt n = FT_Get_Sfnt_Name_Count(face);
  for (FT_UInt i = 0; i < n; ++i) {
    FT_SfntName name;
    if (FT_Get_Sfnt_Name(face, i, &name) || name.name_id != id || name.platform_id != TT_PLATFORM_MICROSOFT)
      continue;
    if (name.encoding_id != TT_MS_ID_UNICODE_CS && name.encoding_id != TT_MS_ID_SYMBOL_CS) continue;
    std::u16string s;
    // The name is stored as big-endian 16-bit units; an odd byte at the end is dropped.
    for (FT_UInt k = 0; k + 1 < name.string_len; k += 2)
      s.push_back(static_cast<char16_t>((name.string[k] << 8) | name.string[k + 1]));
    if (name.language_id == 0x0409) return s;
    if (any.empty()) any = s;
  }
  return any;
}

// Widens byte by byte; a null pointer gives an empty string, as FreeType may have no name for a
// face.
std::u16string ascii(const char* s) {
  std::u16string out;
  for (; s && *s; ++s) out.push_back(static_cast<unsigned char>(*s));
  return out;
}

// Opens the file at face 0 to learn how many faces it holds, then opens each further face in turn.
// A file FreeType cannot read adds nothing. The caller holds the FreeType lock.
void add_faces(const fs::path& file, ULONG_PTR file_id, std::vector<std::shared_ptr<const FontFace>>& out) {
  FT_Face face = nullptr;
  if (FT_New_Face(library(), file.c_str(), 0, &face)) return;
  const long count = face->num_faces;
  for (long index = 0; index < count; ++index) {
    if (index > 0 && FT_New_Face(library(), file.c_str(), index, &face)) break;
    // Bitmap-only faces and other formats are passed over, since the names and metrics below come
    // from sfnt tables.
    if (FT_IS_SFNT(face) && FT_IS_SCALABLE(face)) {
      auto f = std::make_shared<FontFace>();
      f->file = file;
      f->index = index;
      f->file_id = file_id;
      f->family = sfnt_name(face, TT_NAME_ID_FONT_FAMILY);
      if (f->family.empty()) f->family = ascii(face->family_name);
      f->style = sfnt_name(face, TT_NAME_ID_FONT_SUBFAMILY);
      if (f->style.empty()) f->style = ascii(face->style_name);
      f->unique = sfnt_name(face, TT_NAME_ID_UNIQUE_ID);
      f->full_name = sfnt_name(face, TT_NAME_ID_FULL_NAME);
      if (f->full_name.empty()) f->full_name = f->family;
      f->italic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
      f->units_per_em = face->units_per_EM ? face->units_per_EM : 2048;
      f->win_ascent = face->ascender;
      // FreeType gives the descender as a negative number below the baseline, while win_descent
      // counts downwards as positive. These two values stand when the face has no OS/2 table.
      f->win_descent = -face->descender;
      f->weight = (face->style_flags & FT_STYLE_FLAG_BOLD) ? 700 : 400;
      f->fixed_pitch = FT_IS_FIXED_WIDTH(face);
      BYTE family = FF_SWISS;
      // The table belongs to the face, so it is read before FT_Done_Face.
      if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2))) {
        f->weight = os2->usWeightClass;
        f->win_ascent = os2->usWinAscent;
        f->win_descent = os2->usWinDescent;
        f->average_width = os2->xAvgCharWidth;
        f->width = os2->usWidthClass;
        // The class is the high byte: 0x0502 gives class 5, which makes the family FF_ROMAN.
        const int cls = (os2->sFamilyClass >> 8) & 0xFF;
        const int serif = os2->panose[1];
        if ((serif >= 2 && serif <= 10) || (cls >= 1 && cls <= 7 && cls != 6)) family = FF_ROMAN;
        // Bit 0 is the Latin 1 code page. A face that does not claim it loses the ANSI_CHARSET it
        // started with.
        if (!(os2->ulCodePageRange1 & 1)) f->charset = DEFAULT_CHARSET;
      }
      // Fixed pitch overrides the serif decision, so a monospaced face with serifs is FF_MODERN.
      if (f->fixed_pitch) family = FF_MODERN;
      f->pitch_family = static_cast<BYTE>((f->fixed_pitch ? FIXED_PITCH : VARIABLE_PITCH) | family);
      out.push_back(std::move(f));
    }
    FT_Done_Face(face);
    face = nullptr;
  }
  // Still open here when the file reported no faces and the loop did not run.
  if (face) FT_Done_Face(face);
}

// Names applications use for the common families, and the faces that stand in.
const char16_t* substitute_for(std::u16string_view name) {
  static const std::pair<const char16_t*, const char16_t*> table[] = {
      {u"Arial", u"DejaVu Sans"},           {u"Helvetica", u"DejaVu Sans"},
      {u"MS Sans Serif", u"DejaVu Sans"},   {u"Microsoft Sans Serif", u"DejaVu Sans"},
      {u"MS Shell Dlg", u"DejaVu Sans"},    {u"MS Shell Dlg 2", u"DejaVu Sans"},
      {u"Tahoma", u"DejaVu Sans"},          {u"Verdana", u"DejaVu Sans"},
      {u"Segoe UI", u"DejaVu Sans"},        {u"System", u"DejaVu Sans"},
      {u"Times New Roman", u"DejaVu Serif"}, {u"Times", u"DejaVu Serif"},
      {u"MS Serif", u"DejaVu Serif"},       {u"Georgia", u"DejaVu Serif"},
      {u"Courier New", u"DejaVu Sans Mono"}, {u"Courier", u"DejaVu Sans Mono"},
      {u"Consolas", u"DejaVu Sans Mono"},   {u"Lucida Console", u"DejaVu Sans Mono"},
  };
  for (const auto& [from, to] : table)
    if (equal_nocase(name, from)) return to;
  return nullptr;
}

}  // namespace

// The table is static, so the span stays valid for the life of the process.
std::span<const FamilyAlias> core_family_aliases() {
  static constexpr FamilyAlias table[] = {
      {u"Arial", u"DejaVu Sans"}, {u"Courier New", u"DejaVu Sans Mono"}, {u"Times New Roman", u"DejaVu Serif"}};
  return table;
}

// Only moves the counter. The folder is looked up at the next font choice, and the faces are read
// again if the resulting directory list differs.
void font_directories_may_have_changed() { ++g_dc_count; }

FT_Library freetype_library() {
  // Initialized once, even when several threads arrive together. A failed start is kept as null
  // and not tried again.
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l)) l = nullptr;
    return l;
  }();
  return lib;
}

// Recursive, so a thread that already holds the lock may take it again in a nested call.
std::recursive_mutex& freetype_lock() {
  static auto* m = new std::recursive_mutex;
  return *m;
}

// Returns a copy of the list. The shared pointers keep its faces alive after the lock is released,
// even if another thread rebuilds the catalogue.
std::vector<std::shared_ptr<const FontFace>> font_faces() {
  const auto dirs = font_directories();
  std::string key;
  for (const auto& d : dirs) key += d.string() + "\n";
  Catalog& c = catalog();
  std::lock_guard g(c.m);
  if (key == c.key) return c.faces;
  std::lock_guard ft(freetype_lock());
  c.faces.clear();
  c.key = key;
  if (!library()) return c.faces;
  ULONG_PTR file_id = 0;
  for (const auto& dir : dirs) {
    std::error_code ec;
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(dir, ec)) {
      std::string ext = e.path().extension().string();
      std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char ch) { return std::tolower(ch); });
      if (ext == ".ttf" || ext == ".ttc" || ext == ".otf") files.push_back(e.path());
    }
    // A directory is listed in no particular order; sorting keeps the face order and the file ids
    // the same from run to run.
    std::sort(files.begin(), files.end());
    // Ids start at 1 and run on across directories. A file without usable faces uses one up too.
    for (const auto& f : files) add_faces(f, ++file_id, c.faces);
  }
  return c.faces;
}

// Tries the asked name as a family, then as a full name, then its substitute, then a fallback by
// pitch and family bits. The face is null only when the machine has none.
FaceChoice choose_face(const LOGFONTW& lf) {
  const auto faces = font_faces();
  FaceChoice choice;
  if (faces.empty()) return choice;
  std::u16string asked(lf.lfFaceName, wlen(lf.lfFaceName) < LF_FACESIZE ? wlen(lf.lfFaceName) : LF_FACESIZE);
  std::u16string family;
  auto has_family = [&](std::u16string_view name) {
    for (const auto& f : faces)
      if (equal_nocase(f->family, name)) return true;
    return false;
  };
  // A face's full name ("DejaVu Sans Bold") names that face itself.
  if (!asked.empty() && !has_family(asked)) {
    for (const auto& f : faces)
      if (equal_nocase(f->full_name, asked)) choice.face = f;
  }
  if (!choice.face) {
    if (!asked.empty() && has_family(asked)) family = asked;
    else if (const char16_t* sub = asked.empty() ? nullptr : substitute_for(asked); sub && has_family(sub))
      family = sub;
    else {
      // The low two bits hold the pitch and the high four the family.
      const BYTE pitch = lf.lfPitchAndFamily & 0x03, fam = lf.lfPitchAndFamily & 0xF0;
      const char16_t* fallback = u"DejaVu Sans";
      if (pitch == FIXED_PITCH || fam == FF_MODERN) fallback = u"DejaVu Sans Mono";
      else if (fam == FF_ROMAN) fallback = u"DejaVu Serif";
      family = has_family(fallback) ? fallback : faces.front()->family;
    }
  }
  const int want_weight = lf.lfWeight == 0 ? 400 : lf.lfWeight;
  const bool want_italic = lf.lfItalic != 0;
  long best = -1;
  // A face found by its full name is final, so the loop then runs over an empty list.
  for (const auto& f : choice.face ? std::vector<std::shared_ptr<const FontFace>>{} : faces) {
    if (!equal_nocase(f->family, family)) continue;
    // The lowest score wins. For weight 700 upright, a regular face of weight 400 scores 300, a
    // bold one 0 and a bold italic 1000. One width class weighs as much as 100 units of weight,
    // and a tie keeps the earlier face.
    long score = std::abs(f->weight - want_weight) + 100L * std::abs(f->width - 5);
    if (f->italic != want_italic) score += 1000;
    if (best < 0 || score < best) {
      best = score;
      choice.face = f;
    }
  }
  if (!choice.face) choice.face = faces.front();
  // Weight 700 asked of a 400 face is simulated; a face of 600 or more is taken as bold enough.
  choice.sim_bold = want_weight >= 600 && choice.face->weight < 600;
  choice.sim_italic = want_italic && !choice.face->italic;
  return choice;
}

std::shared_ptr<const HostFileImage> font_bytes(const FontFace& face) {
  Catalog& c = catalog();
  std::lock_guard g(c.m);
  auto it = c.bytes.find(face.file);
  if (it != c.bytes.end()) return it->second;
  // Fonts run to megabytes, of which a job reads a few tables: mapped, not
  // read, and held open as the platform holds a font in use, so that no
  // process cuts the file under the mapping. A font that cannot be mapped
  // is an empty one.
  struct HeldFont {
    int fd = -1;
    HostFileImage image;
    ~HeldFont() {
      // The image is let go before the descriptor is closed, so the file stays held while its
      // bytes are mapped. Left to the member's own destructor, this would happen after the close.
      image = HostFileImage();
      if (fd >= 0) ::close(fd);
    }
  };
  auto held = std::make_shared<HeldFont>();
  held->fd = ::open(face.file.c_str(), O_RDONLY | O_CLOEXEC);
  DWORD error = ERROR_SUCCESS;
  if (held->fd < 0 || !vplat::fileio::hold_as_mapped(held->fd, &error) ||
      !held->image.map(held->fd, 0xFFFFFFFFull))
    held->image = HostFileImage();
  // Points at the image but shares ownership of the whole HeldFont, so the descriptor stays open
  // as long as anyone holds the bytes.
  std::shared_ptr<const HostFileImage> data(held, &held->image);
  // A failure is stored as well: later calls for this file get the same empty image without
  // opening it again.
  c.bytes.emplace(face.file, data);
  return data;
}

}  // namespace vplat::gdi
