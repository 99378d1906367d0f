// The printer's own settings record, as a PCL driver keeps it in printer
// data: the printer's installed options and what its set-up stored. The
// driver's set-up event makes it; the runner's install checks that it did,
// and the model's rules read the installed options from it.
#pragma once

#include <cstdint>
#include <vector>

#include "vplat/windows.h"

namespace runner {

struct PrinterRecord {
  enum class State {
    kStored,      // read whole into `bytes`
    kNone,        // the printer has none: its size value is not there
    kUnreadable,  // a read failed, or the record is not whole (`error` says why)
  };
  State state = State::kUnreadable;
  DWORD error = ERROR_SUCCESS;
  std::vector<std::uint8_t> bytes;  // the record's size, when stored
};

// Reads the settings record of an opened printer.
PrinterRecord read_printer_record(HANDLE printer);

}  // namespace runner
