// A PostScript printer description (PPD) file as the host reads it: its
// features with their options, display names and PostScript, the default
// options, the constraints between options, the paper sizes, the custom page
// size and the plain attributes (*Product, *NickName, *ColorDevice, ...).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vplat::pshost {

// Limits of what the host keeps of a description: a DEVMODE holds one
// selection byte per feature (0xFF is none) for at most kMaxFeatures.
inline constexpr std::size_t kMaxFeatures = 128;
inline constexpr std::size_t kMaxOptions = 254;
inline constexpr std::size_t kMaxPpdSize = 4 * 1024 * 1024;

struct PpdOption {
  std::string keyword;
  std::u16string display;  // the translation string, else the keyword
  std::string invocation;  // PostScript, as written
};

enum class PpdUi { kPickOne, kPickMany, kBoolean };

struct PpdFeature {
  std::string keyword;
  std::u16string display;
  PpdUi ui = PpdUi::kPickOne;
  std::string group;  // the *OpenGroup it stands in ("InstallableOptions"), or empty
  std::string default_option;
  std::vector<PpdOption> options;
  std::string section = "AnySetup";  // of *OrderDependency
  double order = 0;

  bool installable() const { return group == "InstallableOptions"; }
  // The position of an option, or -1.
  int option_index(std::string_view keyword) const;
};

// "*F1 O1 *F2 O2": the two choices cannot stand together. An empty option
// stands for every option but "None", "False" and "Off".
struct PpdConstraint {
  std::string feature1, option1, feature2, option2;
};

// A paper of the PageSize feature, in points.
struct PpdPaper {
  double width = 0, height = 0;
  std::array<double, 4> imageable{};  // left, bottom, right, top
  bool has_imageable = false;
};

struct PpdCustomSize {
  struct Param {
    int order = 0;
    double min = 0, max = 0;  // points, or the number for the orientation
  };
  bool supported = false;
  std::string invocation;
  std::array<Param, 5> params{};  // width, height, width offset, height offset, orientation
  std::array<double, 4> hw_margins{};  // left, bottom, right, top
};

struct Ppd {
  // Attributes written without an option, first occurrence, quotes removed.
  std::map<std::string, std::string, std::less<>> attributes;
  std::vector<PpdFeature> features;  // in file order
  std::vector<PpdConstraint> constraints;
  std::map<std::string, PpdPaper, std::less<>> papers;
  PpdCustomSize custom;
  std::vector<std::string> fonts;  // the printer's own fonts (*Font), in file order

  bool has_font(std::string_view name) const;

  const PpdFeature* feature(std::string_view keyword) const;
  std::string attribute(std::string_view keyword) const;
  // A translation string's text (hex substrings <...> decoded, ISO Latin-1).
  static std::u16string decode_translation(std::string_view text);
};

struct PpdError {
  std::size_t line = 0;
  std::string what;
};

// Reads a description. Nothing is kept of a file that breaks the format: an
// unterminated quoted value, a feature opened inside another or closed under
// another name, more than kMaxFeatures features or kMaxOptions options of one
// feature, or a file larger than kMaxPpdSize.
std::optional<Ppd> parse_ppd(std::span<const std::uint8_t> bytes, PpdError* error = nullptr);

}  // namespace vplat::pshost
