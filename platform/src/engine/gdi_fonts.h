// Fonts: the TrueType faces of the machine (through FreeType), the choice of
// a face for a logical font, and the realization of fonts for a device
// (TrueType, or a driver's own fonts). Internal to the platform library.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "engine/eng_objects.h"
#include "vplat/ddi.h"

namespace vplat::gdi {

// One face of a TrueType file (a collection has several).
struct FontFace {
  std::filesystem::path file;  // host path
  long index = 0;              // face in its file
  std::u16string family;       // name 1
  std::u16string style;        // name 2
  std::u16string unique;       // name 3
  std::u16string full_name;    // name 4
  int weight = 400;            // OS/2 weight class
  int width = 5;               // OS/2 width class
  bool italic = false;
  bool fixed_pitch = false;
  BYTE pitch_family = VARIABLE_PITCH | FF_SWISS;
  BYTE charset = ANSI_CHARSET;
  ULONG_PTR file_id = 0;       // the same for every face of one file
  int units_per_em = 2048;
  int win_ascent = 0;          // OS/2 usWinAscent, usWinDescent, xAvgCharWidth
  int win_descent = 0;
  int average_width = 0;
};

// The faces of the machine: TrueType files in c:\windows\fonts and in the
// host directories named by the machine fact "HostFontDirectories" (paths
// separated by ';', by default Debian's DejaVu directory).
std::vector<std::shared_ptr<const FontFace>> font_faces();

// Where c:\windows\fonts is is looked up again after this (each new DC
// calls it), not at every font choice.
void font_directories_may_have_changed();

// The face a logical font asks for, and the simulations it needs.
struct FaceChoice {
  std::shared_ptr<const FontFace> face;
  bool sim_bold = false;
  bool sim_italic = false;
};
FaceChoice choose_face(const LOGFONTW& lf);

// The families every Windows machine has, listed under their own names and
// drawn with the stand-in faces of the family each names here.
struct FamilyAlias {
  const char16_t* name;
  const char16_t* family;
};
std::span<const FamilyAlias> core_family_aliases();

// The bytes of a face's file, read once.
std::shared_ptr<const HostFileImage> font_bytes(const FontFace& face);

// FreeType is not thread-safe: every use holds this lock.
std::recursive_mutex& freetype_lock();
// The one FreeType library of the process (null when it cannot start).
struct FT_LibraryRec_* freetype_library();

}  // namespace vplat::gdi

namespace vplat::eng {

// A TrueType font realized with `m` mapping design units (x right, y down)
// to device pixels.
std::unique_ptr<Font> realize_truetype(std::shared_ptr<const gdi::FontFace> face, const gdi::Matrix& m,
                                       bool sim_bold, bool sim_italic, SIZE resolution, ULONG style_size);

// The driver calls behind a device font.
struct DeviceFontCalls {
  DHPDEV dhpdev = nullptr;
  PFN_DrvQueryFontTree query_tree = nullptr;
  PFN_DrvQueryFontData query_data = nullptr;
  PFN_DrvQueryAdvanceWidths query_widths = nullptr;
};
// One of the driver's fonts (iFace 1 .. cFonts), `ifi` as DrvQueryFont gave it.
// A weight or slant the font lacks is simulated (FO_SIM_BOLD, FO_SIM_ITALIC)
// when its FONTSIM offers that simulation; the driver draws it.
std::unique_ptr<Font> realize_device_font(const DeviceFontCalls& calls, ULONG iface, IFIMETRICS* ifi,
                                          const gdi::Matrix& m, SIZE resolution, ULONG style_size,
                                          LONG want_weight = FW_NORMAL, bool want_italic = false);

// The face name of an IFIMETRICS record (empty when its offset is out of range).
std::u16string ifi_face_name(const IFIMETRICS* ifi);
std::u16string ifi_family_name(const IFIMETRICS* ifi);

}  // namespace vplat::eng
