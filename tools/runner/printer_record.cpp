// The printer's own settings record.
#include "printer_record.h"

#include <algorithm>
#include <cstring>

#include "pclcommon/settings/settings_records.h"
#include "pclcommon/stores/chunked_printer_data.h"

namespace runner {

PrinterRecord read_printer_record(HANDLE printer) {
  PrinterRecord r;
  const auto kind = static_cast<std::int32_t>(PrinterDataBlob::kPrinterData);
  void* stored = nullptr;
  std::int32_t size = 0;
  SetLastError(ERROR_SUCCESS);
  if (ReadChunkedPrinterData(printer, &size, kind, &stored, 0)) {
    r.state = PrinterRecord::State::kStored;
    r.bytes.assign(kPrinterDataRecordBytes, 0);
    std::memcpy(r.bytes.data(), stored,
                std::min<std::size_t>(static_cast<std::size_t>(std::max(size, 0)), r.bytes.size()));
    GlobalFree(stored);
    return r;
  }
  // A record that is there but does not read whole names no cause of its own.
  r.error = GetLastError() != ERROR_SUCCESS ? GetLastError() : ERROR_INVALID_DATA;
  if (r.error != ERROR_FILE_NOT_FOUND) return r;
  // Not found: the record, or only one of its chunks?
  DWORD type = 0, needed = 0;
  std::uint8_t size_bytes[4] = {};
  const DWORD asked = GetPrinterDataW(printer, const_cast<LPWSTR>(FindPrinterDataBlob(kind)->size_value), &type,
                                      size_bytes, sizeof size_bytes, &needed);
  if (asked == ERROR_FILE_NOT_FOUND) r.state = PrinterRecord::State::kNone;
  else if (asked != ERROR_SUCCESS) r.error = asked;
  return r;
}

}  // namespace runner
