// The device option query of the one model: trays, storage and memory.
#include "functions/device_query.h"

#include <cstring>

#include "functions/model_table.h"
#include "pscommon/outside/device_comm.h"

namespace tamsfr {
namespace {

// The tray module by the number of input trays.
const char* TrayModule(LONG trays) {
  switch (trays) {
    case 3: return "1TrayModule";
    case 4: return "2TrayModule";
    case 5: return "3TrayModule";
    default: return "None";
  }
}

// The memory option by megabytes; beyond the largest the smallest.
const char* MemoryOption(LONG megabytes) {
  if (megabytes <= 128) return "128Meg";
  if (megabytes <= 192) return "192Meg";
  if (megabytes <= 256) return "256Meg";
  if (megabytes <= 384) return "384Meg";
  if (megabytes <= 640) return "640Meg";
  return "128Meg";
}

bool Query7400(pscommon::DeviceCommHandle device, pscommon::DeviceOptionAnswer& out) {
  char address[kvzadc::kValueStringBytes] = {};
  if (pscommon::DeviceCommGetValueString(device, kvzadc::kNetworkAddress, 0, address) != 0) return false;
  // The answer record keeps 31 bytes of it; a longer address is none.
  const std::size_t length = strnlen(address, sizeof address);
  if (length >= sizeof out.network_address) return false;
  std::memcpy(out.network_address, address, length + 1);
  const char** pairs = out.pairs;
  DWORD count = 0;
  auto put = [&](const char* keyword, const char* value) {
    pairs[2 * count] = keyword;
    pairs[2 * count + 1] = value;
  };

  put("Option1", "None");
  LONG trays = 0;
  if (pscommon::DeviceCommGetValueInteger(device, "NumberOfInputTray", 0, &trays) == 0) {
    put("Option1", TrayModule(trays));
    ++count;
  }

  put("Option2", "False");
  WORD disk = 0;
  if (pscommon::DeviceCommGetValueBoolean(device, "HardDisk", 0, &disk) == 0 && disk) {
    put("Option2", "True");
    ++count;
  } else if (pscommon::DeviceCommGetValueBoolean(device, "RamDisk", 0, &disk) == 0) {
    put("Option2", disk ? "True" : "False");
    ++count;
  }

  put("InstalledMemory", "128Meg");
  LONG megabytes = 0;
  if (pscommon::DeviceCommGetValueInteger(device, "MemorySizeInMByte", 0, &megabytes) == 0) {
    put("InstalledMemory", MemoryOption(megabytes));
    ++count;
  }
  if (count == 0) return false;
  out.pair_count = count;
  return true;
}

}  // namespace

void QueryDeviceOptions(WORD printer_type, const pscommon::DeviceQueryInput* input,
                        pscommon::DeviceOptionAnswer* output) {
  if (!output) return;
  output->pair_count = 0;
  if (!input || input->size != sizeof(pscommon::DeviceQueryInput) || !output->pairs) return;
  // The first module path of the process is the one; another stops here.
  if (!pscommon::SetDeviceCommModuleName(input->module_path)) return;
  if (FindDeviceRecord(printer_type)) (void)Query7400(input->device, *output);
}

}  // namespace tamsfr
