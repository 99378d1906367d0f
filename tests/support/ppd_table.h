// A PPD read for tests, apart from the host driver's own reader: its
// features with their options and the options' codes, which of them are the
// printer's installable options, and its *UIConstraints pairs. And the
// features a PostScript job says it sets (its %%BeginFeature lines).
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace vorl_test {

struct PpdOption {
  std::string keyword;
  std::string display;  // the translation string, else the keyword
  std::string code;     // the invocation between the quotes
};

struct PpdFeature {
  std::string keyword;  // without the '*'
  std::string display;
  std::string default_option;
  bool installable = false;
  std::vector<PpdOption> options;
  const PpdOption* find(const std::string& option) const;
};

// "*UIConstraints: *F1 O1 *F2 O2": while F1 is O1 (any option but None,
// False and Off when O1 is empty), F2 cannot be O2 (likewise).
struct PpdConstraint {
  std::string feature1, option1, feature2, option2;
};

struct PpdTable {
  std::vector<PpdFeature> features;
  std::vector<PpdConstraint> constraints;
  const PpdFeature* find(const std::string& keyword) const;
  // Whether an option stands for "off" where a constraint names no option.
  static bool is_off(const std::string& option) { return option == "None" || option == "False" || option == "Off"; }
  // The constraints that rule out `option` of `feature` while the others
  // hold `chosen` (feature to option; a feature not given holds its
  // default).
  std::vector<PpdConstraint> blocking(const std::string& feature, const std::string& option,
                                      const std::map<std::string, std::string>& chosen) const;
};

// Reads the PPD at `file`; features in the order they are opened. Empty
// with `error` set when the file cannot be read.
PpdTable read_ppd(const std::filesystem::path& file, std::string* error = nullptr);

// The PostScript package in the file `package` over a PPD of its own: its
// PPD (the file `ppd`, which the package installs) without the feature
// `feature`, every line that names it left out. The PPD and the package
// are written into `dir`, the package keeping its driver's and printer's
// names; its file, empty when the package does not name the PPD.
std::filesystem::path package_without_feature(const std::filesystem::path& package, const std::filesystem::path& ppd,
                                              const std::string& feature, const std::filesystem::path& dir);

// The features a PostScript job sets, from its "%%BeginFeature: *F O"
// lines: feature to option, the last one winning.
std::map<std::string, std::string> job_features(const std::string& job);

}  // namespace vorl_test
