// The printer model's rules over a job's settings, as the driver's sheet
// applies them when the user makes the same choices: a choice brings the
// settings its rules set with it (grey brings black and white, a poster its
// tiles, a booklet two-sided printing), and a choice whose rules would undo
// another choice of the job, or itself, is refused, naming both.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "vorldata/setting_ids.h"

namespace runner {

// A setting the job gives, by the name and value the user gave it.
struct GivenSetting {
  std::string name;
  std::string shown;
  vorl::DDMID id = vorl::DDMID::None;
};

// Resolves each setting of `given` in turn through the rules of the
// printer's model database, over the job's settings block (every setting of
// the job written in it already) and the printer's own record (its
// installed options): the settings the rules set are written into the
// block. A setting the rules only bring along without a word (four pages
// per sheet their order) keeps the job's own value of it when the rules let
// that stand, as the sheet keeps a choice made after the one that brought
// it. Nothing when every choice stands, else "setting NAME: VALUE cannot
// stand with OTHER VALUE (the rule's words)". The
// driver's user-interface DLL `ui` lends its module's place, as for
// model_refusal. A printer whose driver has no model database has no rules.
// `machine_failed` is set when the rules could not be read or applied.
std::optional<std::string> model_rules_refusal(const std::string& printer, const std::string& ui,
                                               const std::vector<GivenSetting>& given, std::vector<std::uint8_t>& block,
                                               bool& machine_failed);

}  // namespace runner
