// Fuzz entry point of the settings conversions, which read DEVMODEs and
// stored records of any version: the first byte picks the reader, the rest
// is a source DEVMODE or a stored PrinterDataRecord. A run takes place on a
// machine with the sample model installed and one printer of it, made once.
// A result or shape that breaks the conversion's rules stops the run.
#include <cstdint>
#include <span>
#include <vector>

#include "fuzz_support.h"
#include "pclcommon/devmode/devmode_convert.h"
#include "pclcommon/devmode/record_convert.h"
#include "pclcommon/settings/settings_records.h"

namespace {

std::uint16_t U16(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

void FuzzDevmode(std::span<const std::uint8_t> source) {
  std::vector<std::uint8_t> block(kSettingsBlockBytes, 0xEE);
  const int result =
      ConvertDevmodeToCurrent(source, block.data(), pcl_fuzz::kPrinterName, pcl_fuzz::Sample().model);
  // The defaults of the sample model can always be built.
  FUZZ_CHECK(result == kConvertedFromOlder || result == kCopiedUnchanged || result == kDefaultsWritten);
  // Whatever came in, the DEVMODE handed out has today's shape.
  FUZZ_CHECK(U16(block, 68) == kDevmodePublicSize && U16(block, 70) == kDevmodeDriverExtra);
  FUZZ_CHECK(U16(block, 222) == kDrvVersion);
}

void FuzzRecord(std::span<const std::uint8_t> source) {
  std::vector<std::uint8_t> record(kPrinterDataRecordBytes, 0xEE);
  const int result = ConvertRecordToCurrent(source, record.data(), pcl_fuzz::Sample().model);
  FUZZ_CHECK(result == kConvertedFromOlder || result == kCopiedUnchanged || result == kDefaultsWritten);
  FUZZ_CHECK(U16(record, 4) == kRecordVersion2);
  if (result != kCopiedUnchanged)
    FUZZ_CHECK(U16(record, 0) == kPrinterDataRecordBytes && U16(record, 2) == kRecordVersion1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::span<const std::uint8_t> input(data + 1, size - 1);
  switch (data[0] % 2) {
    case 0:
      FuzzDevmode(input);
      break;
    default:
      FuzzRecord(input);
      break;
  }
  return 0;
}
