// A watermark named by its stamp's name: the stamp as the PCL sheet's
// watermark list loads it when the user chooses the name there, so that a
// job printed from the command line carries the stamp the sheet would.
#pragma once

#include <cstdint>
#include <string>

namespace runner {

// Loads the printer's stamp of `name` (UTF-8; empty: no watermark, as the
// list loads an empty choice) into the job's settings block and private
// record, through the driver's user-interface DLL `ui` (its data-access DLL
// and resource file) and the printer's stamp store, which holds the sheet's
// stamps: the built-in ones and those the user stored. 1 loaded; 0 when the
// printer has no stamp of that name (`error` names the stamps it has); -1
// when a call of the machine failed (`error` says which).
int load_named_stamp(const std::string& printer, const std::string& ui, const std::string& name, std::uint8_t* block,
                     std::uint8_t* record, std::string& error);

}  // namespace runner
