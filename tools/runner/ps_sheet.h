// The PostScript driver's document sheet as the print runner weighs a job's
// choices by it: the items the UI plug-in's sheet has for the printer, the
// options each offers, and the choices made one after another on it, each
// bringing what the plug-in's dependency rules change with it. The sheet's
// own tables (the common library's option rows, item rules and rule
// tables) decide, as they decide for the sheet.
#pragma once

#include <functional>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "pscommon/rules/rules.h"
#include "pscommon/sheet/sheet_items.h"
#include "vplat/windows.h"

namespace vplat::pshost {
class FeatureSet;
}  // namespace vplat::pshost

namespace pscommon {
class KeywordPrefix;
}  // namespace pscommon

namespace runner {

// A choice the job makes: its name and value as the job gave them, and the
// keyword and option the sheet's rules read it by ("KVColorMode" "Black";
// the copies as "#Copies" and their number).
struct SheetChoice {
  std::string name;
  std::string shown;
  std::string keyword;
  std::string option;
};

// How a refusal names a keyword's value: as the job gave it where it did,
// else by the keyword the user would give it by.
using SheetNamer = std::function<std::string(const std::string& keyword, const std::string& option)>;

// What the sheet changes that the job did not choose: keywords (as the
// rules name them) with their new options, and what the sheet tells the
// user of them.
struct SheetChanges {
  std::map<std::string, std::string> options;
  std::vector<std::string> notes;
};

class PsSheet {
 public:
  // The sheet of `printer` over the host's features of its PPD.
  PsSheet(HANDLE printer, const vplat::pshost::FeatureSet& features, const pscommon::KeywordPrefix& prefix);

  // Whether the sheet has an item of `keyword`, as the rules name it.
  bool shows(const std::string& keyword) const;

  // Why the sheet cannot set `keyword`: it has no item of it (the plug-in's
  // keywords that no item shows are its dialogs'). Empty when it can.
  std::string missing(const std::string& keyword) const;

  // Why the sheet's item of `keyword` does not take `value`: its own list,
  // range or length does not hold it. Empty when it does; options of the
  // host's own lists are the host's to check.
  std::string refusal(const std::string& keyword, const std::string& value) const;

  // Why the sheet never shows the option the choice `c` makes while
  // `values` hold; empty when it shows it.
  std::string hidden(const SheetChoice& c, const pscommon::rules::Values& values,
                     const pscommon::sheet::HiddenOptionFacts& facts) const;

  // The job's values (`all`) as the sheet's rules read them: only those of
  // its items.
  pscommon::rules::Values values(const pscommon::rules::Values& all) const;

  // The choices made on the sheet, starting from the values `start` (the
  // plug-in's own in its part of the DEVMODE, `start_part`): in an
  // order the sheet lets them be made (an item shown and its option offered
  // when it is made; none undoing another already made), each with what the
  // dependency rules change with it. The choices' own values stand at the
  // end. False with the refusal in `error` when no order makes them all;
  // otherwise what the rules changed besides in `changes`. `default_of`
  // answers a keyword's default option, empty when it has none.
  bool make(const std::vector<SheetChoice>& choices, const pscommon::rules::Values& start,
            std::span<const std::uint8_t> start_part, const pscommon::sheet::HiddenOptionFacts& facts,
            const SheetNamer& named,
            const std::function<std::string(const std::string& keyword)>& default_of, SheetChanges& changes,
            std::string& error) const;

 private:
  std::vector<std::string> items_;
};

// A text of the plug-ins' string resources (the sheet's message `id`);
// empty when it has none.
std::string sheet_words(WORD id);

}  // namespace runner
