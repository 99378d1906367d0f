// The values a printer model takes for each driver setting: the model
// database of the printer's driver lists them or gives their range (the
// lists the sheets offer); for a setting it has no list of, the range the
// sheets' own boxes keep, or the form the driver reads the value in. The
// print runner checks the driver settings a job gives before it prints, as
// the public settings are checked.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace runner {

// A driver setting by its name and the data-access function id it is set
// through.
struct NamedSetting {
  std::string name;
  long function_id = 0;
  long value = 0;  // as the job gave it
  // A public setting of the DEVMODE by the number of its setting id (0: by
  // the function id); the resolution by its dots per inch.
  std::uint16_t id = 0;
};

// Checks each setting's value as the job gave it, with the job's settings
// block and private record (the data-access DLL's buffers after every
// setting was set) for the lists that depend on other settings: nothing
// when every value is one the model takes, else "setting NAME: must be ..."
// with the values it takes. The driver's user-interface DLL `ui` (in the driver
// directory) lends its module's place, from where its data-access DLL and
// resource file are found, as the driver reads settings. A printer whose
// driver has no model database has none to check against. `machine_failed`
// is set when the values could not be read.
std::optional<std::string> model_refusal(const std::string& printer, const std::string& ui,
                                         const std::vector<NamedSetting>& settings, std::uint8_t* block,
                                         std::uint8_t* record, bool& machine_failed);

}  // namespace runner
