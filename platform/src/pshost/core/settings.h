// The current options of a document (a DEVMODE: the public part and the
// host's part) and of a printer (its installable options, kept in printer
// data), with the constraints between them.
//
// The host's part of a DEVMODE follows the public part (at dmSize) and is
// kHostPartSize bytes, little-endian:
//
//   0x00  u32  signature 0x48535056 ("VPSH")
//   0x04  u32  size of the part
//   0x08  u32  version, 1
//   0x0C  u32  flags: 0x1 error handler, 0x2 mirrored, 0x4 negative,
//              0x8 back to front, 0x10 metafile spooling, 0x20 Ctrl-D after,
//              0x40 rotated landscape
//   0x10  u32  output format (0 speed, 1 portability, 2 EPS, 3 archive)
//   0x14  u32  TrueType download format (0 automatic, 1 outline, 2 bitmap,
//              3 native TrueType)
//   0x18  u32  PostScript language level, 1 to 3
//   0x1C  u32  custom page width, micrometres
//   0x20  u32  custom page height
//   0x24  u32  custom width offset
//   0x28  u32  custom height offset
//   0x2C  u32  custom page feed direction (0 long edge, 1 short edge,
//              2 long edge flipped, 3 short edge flipped)
//   0x88  u32  pages per sheet: 0 one, 1 two, 2 four, 3 six, 4 nine,
//              5 sixteen, 6 booklet
//   0xC0  u32  number of selections, one per PPD feature
//   0xC4       the selections, two bytes per PPD feature in slot order: the
//              selected option's index, then 0xFF
//
// The plug-ins' parts follow the host's part in plug-in order.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "pshost/core/features.h"
#include "vplat/devmode.h"

namespace vplat::pshost {

inline constexpr std::size_t kHostPartSize = 0xC4 + 2 * kMaxFeatures;
inline constexpr std::uint32_t kHostPartSignature = 0x48535056;
inline constexpr WORD kHostDriverVersion = 0x0600;

namespace host_part {
inline constexpr std::size_t kSignature = 0x00;
inline constexpr std::size_t kSize = 0x04;
inline constexpr std::size_t kVersion = 0x08;
inline constexpr std::size_t kFlags = 0x0C;
inline constexpr std::size_t kOutputFormat = 0x10;
inline constexpr std::size_t kTTDownloadFormat = 0x14;
inline constexpr std::size_t kLanguageLevel = 0x18;
inline constexpr std::size_t kCustomSize = 0x1C;  // five u32
inline constexpr std::size_t kLayout = 0x88;
inline constexpr std::size_t kSelectionCount = 0xC0;
inline constexpr std::size_t kSelections = 0xC4;
}  // namespace host_part

// Flags of host_part::kFlags.
inline constexpr std::uint32_t kFlagErrorHandler = 0x1;
inline constexpr std::uint32_t kFlagMirror = 0x2;
inline constexpr std::uint32_t kFlagNegative = 0x4;
inline constexpr std::uint32_t kFlagBackToFront = 0x8;
inline constexpr std::uint32_t kFlagMetafileSpooling = 0x10;
inline constexpr std::uint32_t kFlagCtrlDAfter = 0x20;
inline constexpr std::uint32_t kFlagRotatedLandscape = 0x40;

// The scales a DEVMODE's dmScale may ask, in per cent.
inline constexpr SHORT kMinScale = 1;
inline constexpr SHORT kMaxScale = 1000;

// The duplex a booklet's sheets are turned on: the short edge, the fold.
inline constexpr std::string_view kBookletDuplex = "DuplexTumble";

// A feature/option pair.
using Choice = std::pair<std::string, std::string>;

// The printer data "FeatureKeyword" that holds a printer's installable
// options: records of a feature, a NUL, an option, a NUL and a line feed
// (other bytes may stand before the line feed), ended by a NUL where a
// record would begin. "FeatureKeywordSize" holds its size.
std::vector<Choice> parse_feature_keywords(std::span<const std::uint8_t> data);
std::vector<std::uint8_t> feature_keywords_block(const std::vector<Choice>& choices);

class Settings {
 public:
  // The defaults of the PPD and of the host.
  Settings(std::shared_ptr<const FeatureSet> features, std::u16string_view printer_name);

  const FeatureSet& features() const { return *features_; }
  std::shared_ptr<const FeatureSet> shared_features() const { return features_; }

  // The public part and the host's part, sizeof(DEVMODEW) + kHostPartSize
  // bytes; dmDriverExtra counts the host's part only.
  std::vector<std::uint8_t> devmode() const;
  const DEVMODEW& public_part() const { return public_; }
  // Public fields the plug-ins keep themselves ("#Copies", "#Color", ...).
  DEVMODEW& public_part() { return public_; }

  // Takes what is valid of a caller's DEVMODE: the public fields it marks
  // in dmFields, and the selections of a host part made for the same PPD.
  void merge(std::span<const std::uint8_t> devmode);

  // Whether the job is printed in grey.
  bool monochrome() const { return public_.dmColor == DMCOLOR_MONOCHROME; }

  // The scale the page's drawing prints at, in per cent (dmScale, which a
  // caller's DEVMODE sets from kMinScale to kMaxScale).
  int scale_percent() const;

  // Installable options: read from and written to the printer's data
  // ("FeatureKeyword" and "FeatureKeywordSize").
  void load_installed(HANDLE printer);
  bool save_installed(HANDLE printer) const;

  // The current option of a feature ("%CustomPageSize": its text).
  std::string option(const HostFeature& f) const;
  std::string option(std::string_view keyword) const;
  // Sets an option; false for one the feature does not have (or a custom
  // size text outside the PPD's ranges).
  bool set_option(const HostFeature& f, std::string_view option);

  // The options of a feature that the current options rule out, and why an
  // option is ruled out (the choices that rule it out).
  std::vector<std::string> constrained_options(const HostFeature& f) const;
  std::vector<Choice> reasons(const HostFeature& f, std::string_view option) const;
  // Whether any current option is ruled out; with `resolve`, each such
  // feature moves to its first option that is not.
  bool has_conflict() const;
  void resolve_conflicts();
  // Moves each document feature whose option the printer's installed
  // options rule out to one they do not: its default, else its first. A
  // DEVMODE made while the printer had a unit it has lost, or a default
  // stored then, asks for what the printer can no longer do; nobody chose
  // that on this printer, so it prints what the printer can, and a sheet
  // opened on it shows so. True when an option moved.
  bool resolve_installed();

  // Whether a booklet is printed on both sides of its sheets, turned on
  // their short edge whatever Duplex says: the PPD has that duplex and the
  // printer's options do not rule it out. Otherwise its sides print one a
  // sheet.
  bool booklet_two_sided() const;

  // The custom page size, micrometres: width, height, width offset, height
  // offset, and the feed direction.
  std::array<std::uint32_t, 5> custom_size() const;
  // The paper in points (the custom size for CustomPageSize), and its
  // imageable area {left, bottom, right, top} in points.
  std::pair<double, double> paper_points() const;
  std::array<double, 4> imageable_points() const;

 private:
  std::uint32_t u32(std::size_t host_offset) const;
  void put_u32(std::size_t host_offset, std::uint32_t v);
  int selection(const HostFeature& f) const;
  void select(const HostFeature& f, int index);
  bool flag(std::uint32_t bit) const { return (u32(host_part::kFlags) & bit) != 0; }
  void set_flag(std::uint32_t bit, bool on);
  bool matches(const std::string& feature, const std::string& option) const;
  // dmPrintQuality (and dmYResolution) of a caller's DEVMODE: the
  // Resolution option of that resolution, or of that quality level.
  void merge_resolution(const DEVMODEW& in);
  // DMPAPER_USER with both lengths of a caller's DEVMODE: the PPD's paper of
  // that size, else the custom page size where the PPD takes it.
  void merge_user_size(const DEVMODEW& in);

  std::shared_ptr<const FeatureSet> features_;
  DEVMODEW public_{};
  std::array<std::uint8_t, kHostPartSize> host_{};
  std::map<std::string, std::string, std::less<>> installed_;
};

}  // namespace vplat::pshost
