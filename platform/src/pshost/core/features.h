// The host's features: those of the PPD (document features first, then the
// installable options, each in file order) and the host's own synthetic
// features, whose keywords begin with '%'. One FeatureSet is made per PPD
// and shared by everything that reads it.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pshost/core/ppd.h"

namespace vplat::pshost {

struct HostOption {
  std::string keyword;
  std::u16string display;
  std::string invocation;
};

// The synthetic features the host offers, in the order it lists them.
enum class Synthetic {
  kNone,
  kOrientation,
  kPagePerSheet,
  kOutputFormat,
  kTTDownloadFormat,
  kOutputPSLevel,
  kPSErrorHandler,
  kMirroring,
  kNegative,
  kPageOrder,
  kMetafileSpooling,
  kCtrlDAfter,
  kCustomPageSize,
};

struct HostFeature {
  std::string keyword;
  std::u16string display;
  Synthetic synthetic = Synthetic::kNone;
  bool installable = false;  // kept per printer, not per document
  int slot = -1;             // PPD features: the selection slot in the DEVMODE
  const PpdFeature* ppd = nullptr;
  std::vector<HostOption> options;  // empty for "%CustomPageSize", whose value is a text
  std::string default_option;

  bool is_ppd() const { return synthetic == Synthetic::kNone; }
  int option_index(std::string_view keyword) const;
};

// The option the host adds to PageSize when the PPD allows custom sizes.
inline constexpr std::string_view kCustomPageSizeOption = "CustomPageSize";
// The option the host puts first in InputSlot: the tray chosen by the form.
inline constexpr std::string_view kUseFormTrayTable = "*UseFormTrayTable";

class FeatureSet {
 public:
  explicit FeatureSet(Ppd ppd);
  // Its features point into its own PPD.
  FeatureSet(const FeatureSet&) = delete;
  FeatureSet& operator=(const FeatureSet&) = delete;

  const Ppd& ppd() const { return ppd_; }
  const std::vector<HostFeature>& features() const { return features_; }
  const HostFeature* find(std::string_view keyword) const;
  // The PPD features in slot order.
  const std::vector<const HostFeature*>& slots() const { return slots_; }
  std::size_t document_feature_count() const { return document_count_; }

  // Why the host does not offer an option of one of its own features that
  // it knows (a level of PostScript, a font format the PPD's printer cannot
  // take), for the message that refuses it; empty for an option it offers
  // or does not know.
  std::string why_not_offered(const HostFeature& f, std::string_view option) const;

  bool color_device() const;
  std::u16string nickname() const;
  int resolution() const;  // dots per inch of the default Resolution, 600 when unknown
  // The PPD feature that chooses between colour and grey output (the
  // standard "ColorModel" or a maker's "...ColorMode" with a grey option),
  // or null.
  const HostFeature* color_mode() const;

 private:
  Ppd ppd_;
  std::vector<HostFeature> features_;
  std::vector<const HostFeature*> slots_;
  std::size_t document_count_ = 0;
};

// Reads and parses the PPD at a Windows path through the platform's file
// calls; null with the last error set when it cannot be read or parsed.
std::shared_ptr<const FeatureSet> load_feature_set(std::u16string_view ppd_path);

// Whether an option counts as "off" for a constraint that names no option.
bool is_off_option(std::string_view option);

// Whether an option of the colour-mode feature gives grey output.
bool is_monochrome_option(std::string_view option);

// The dots per inch a Resolution option names ("600dpi", "600x1200dpi"):
// {x, y}, or {0, 0} when it names none.
std::pair<int, int> resolution_of(std::string_view option);

}  // namespace vplat::pshost
