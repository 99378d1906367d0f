// The administrator's configuration of the '$' keywords and of the controls
// that show them: the ".cfg" file beside the driver (named after tamsfr), an
// INI file whose section is named after the printer's driver (blanks,
// slashes and hyphens as underscores), else "DEFAULT". Each line is
// "name[.attribute]=value": "enforced" (the default attribute) pins a value,
// "default" presets it, "display" sets the control's state. Macros expand to
// several lines; mapped names stand for keywords with numbered values.
#pragma once

#include <cstdint>
#include <memory>

#include "pscommon/module/memory.h"
#include "pscommon/text/string_list.h"
#include "vplat/windows.h"

namespace pscommon {

enum class DisplayState : std::uint32_t { None = 0, Show = 1, Hide = 2, Dim = 3 };

// One keyword's configuration (72 bytes).
struct ConfigEntry {
  char value[64];  // empty when only a display state was given
  std::uint8_t enforced;
  std::uint8_t spare[3];
  DisplayState display;
};
static_assert(sizeof(ConfigEntry) == 72);

class ConfigOverrides {
 public:
  // Loads the configuration for the printer's driver; empty when there is
  // none, incomplete when it cannot be read.
  explicit ConfigOverrides(HANDLE printer);
  // From the lines of a section (a multi-string), as the file would give
  // them.
  static std::unique_ptr<ConfigOverrides> FromSection(const char* lines);

  // The entry of `keyword` (exact), or null.
  const ConfigEntry* Find(const char* keyword) const;
  // The configured keywords, in the order of their first line. When memory
  // ran short while loading, the keywords stay listed but have no entries.
  const StringList& GetKeywords() const { return keywords_; }
  // The file could not be read, or named keywords whose entries could not
  // be made: any value may have been pinned by the administrator, so none
  // can be known.
  bool Incomplete() const { return incomplete_; }
  // Why it is incomplete: the error of the read or allocation that failed,
  // for a caller that refuses a job for it to say.
  DWORD Cause() const { return cause_; }

 private:
  ConfigOverrides() = default;
  void Load(const char* lines);

  StringList keywords_;
  UniqueBlock<ConfigEntry> entries_;
  int entry_count_ = 0;
  bool incomplete_ = false;
  DWORD cause_ = NO_ERROR;
};

}  // namespace pscommon
