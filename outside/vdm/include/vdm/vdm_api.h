// The calls of the maker's document-monitor client: a connection is made for
// a job, given the job's description, and the monitor started for it. The
// drivers find the client library through the registry and bind these
// entries by name; it may be missing.
//
// The job's description, as this build lays it out (texts ANSI, a text that
// fills its field is not terminated):
//   the data (VdmSetVdmDataEx): the job part, the address of the destination
//   part, then the destination part (`VigilData`);
//   the older layout (VdmSetVdmData): `VigilOldHeader` and, behind it, one
//   `VigilOldDestination` per destination.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vplat/windows.h"

namespace vdm {

using Connection = std::uintptr_t;
// The job id and client id texts a connection gives are at most this long,
// with their terminator.
inline constexpr std::size_t kIdTextBytes = 64;

struct VigilDestination {
  std::uint32_t size;  // 812
  std::uint32_t job_kind;  // 0 normal, 3 secure, 4 sample, 5 delayed
  std::uint32_t submitted;  // seconds since 1970 (UTC)
  char port[260];
  char job_id[64];
  char document[260];
  std::uint8_t unfilled[64];
  std::uint32_t staple_notice;
  std::uint32_t delay;  // seconds from submission to the start
  std::uint8_t unfilled2[64];
  char output_bin[80];
};
static_assert(sizeof(VigilDestination) == 812);

struct VigilData {
  std::uint32_t job_size;  // 600
  std::uint32_t destinations;  // 1
  std::uint32_t kind_a;  // 3
  std::uint32_t kind_b;  // 11
  char port[260];
  char printer[256];
  char user[64];
  const VigilDestination* destination;  // set at submission
  VigilDestination first;
};
static_assert(offsetof(VigilData, destination) == 600 && offsetof(VigilData, first) == 608);
static_assert(sizeof(VigilData) == 1424);

struct VigilOldHeader {
  std::uint32_t destinations;
  std::uint32_t kind;  // 2 when the data's first number is 3
  std::uint32_t number;
  char port[260];
  char printer[256];
  const struct VigilOldDestination* first;
};
struct VigilOldDestination {
  std::uint32_t size;  // 660
  std::uint32_t kind;
  std::uint32_t submitted;
  char port[260];
  char job_id[64];
  char document[260];
  std::uint8_t unfilled[32];
  std::uint8_t unfilled2[32];
};
static_assert(sizeof(VigilOldHeader) == 536 && offsetof(VigilOldHeader, first) == 528);
static_assert(sizeof(VigilOldDestination) == 660);

using InitializeVigilProc = Connection (*)(DWORD value);
using UnInitializeVigilProc = DWORD (*)(Connection connection);
using CreateIdProc = DWORD (*)(Connection connection, char* buffer);
using ExecVigilProc = DWORD (*)(Connection connection);
using SetVdmDataProc = DWORD (*)(Connection connection, const VigilOldHeader* data);
using SetVdmDataExProc = DWORD (*)(Connection connection, const VigilData* data);
using SetGroupStyleProc = DWORD (*)(Connection connection, DWORD style);

// Where the client is found: under HKEY_LOCAL_MACHINE, the default value
// names the monitor program (which must exist) and "VdmApi" the library.
inline constexpr const char16_t* kClientKey = u"SOFTWARE\\Vimla\\Hollowmere\\Client\\Vigil";
inline constexpr const char16_t* kLibraryValue = u"VdmApi";

}  // namespace vdm
