// The sample printer the probe's tests read: an Orvo Laser Printer 7400qe
// with four input trays, two output trays, 512 MB less one kilobyte of
// memory, a hard disk, a RAM disk and a duplex unit, played by snmpd.
#pragma once

#include <string>

#include "snmp_agent.h"

namespace probe_testing {

inline constexpr char kSupportedId[] = "1.3.6.1.4.1.57213.10898.10.2";
inline constexpr char kModelName[] = "Orvo Laser Printer 7400qe";
inline constexpr char kSysName[] = "ORVO-7400QE-LAB";
inline constexpr char kRomVersion[] = "Printer Controller v2.41.7 - Processor";
inline constexpr char kNetWareName[] = "ORVO_NW_7400";
inline constexpr int kMemoryKBytes = 512 * 1024 - 1;
// The fourth tray's name is longer than its 64-byte field.
std::string long_tray_name();

// The whole sample printer.
tlx_testing::AgentConfig sample_printer();

// The sample printer without one object (every instance below `oid`).
tlx_testing::AgentConfig sample_printer_without(const std::string& oid);

// The sample printer with another identity.
tlx_testing::AgentConfig other_device(const std::string& sys_object_id);

}  // namespace probe_testing
