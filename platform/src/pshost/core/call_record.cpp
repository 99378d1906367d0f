// The record of the host's calls into its plug-ins.
#include "pshost/core/call_record.h"

#include <cstdio>
#include <fstream>
#include <mutex>

#include "vplat/machine.h"

namespace vplat::pshost {

// Writes one text line per plug-in call to a log on the machine, doing nothing unless the machine
// fact is "1", which record_call checks anew for each line.
bool recording_calls() { return machine_fact("pshost.record").value_or("") == "1"; }

void record_call(std::string_view line) {
  if (!recording_calls()) return;
  const auto path = map_path(kCallRecordPath);
  if (!path) return;
  // One lock spans open, write and close, so lines from several threads stay whole.
  static std::mutex m;
  std::lock_guard g(m);
  std::ofstream(*path, std::ios::app) << line << '\n';
}

std::string hresult_text(HRESULT hr) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
  return text;
}

}  // namespace vplat::pshost
