// CDSQDevCommOption::get_option: the option names and what each answers from
// the last refresh. Names are compared exactly; names of one input tray take
// the tray index 0 .. NumberOfInputTray - 1.
#include <cstring>
#include <iterator>

#include "qelprobe3/dsq_option.h"

using NTlxResult::ECode;
using Tray = CDSQDevCommOption::InputTrayRecord;

namespace {

// Neither pointer may be null; the get_option overloads check `name` before they call this.
bool same(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

}  // namespace

// Hands out the field's text by pointer and copies nothing. The tables stand inside the member
// function so that their lambdas have its access to the class's own fields.
ECode CDSQDevCommOption::get_option(const char* name, const char** value, int index) const {
  if (!name || !value) return NTlxResult::eInvalidArgument;
  struct DeviceText {
    const char* name;
    const char* (*get)(const CDSQDevCommOption&);
  };
  static constexpr DeviceText kDevice[] = {
      {"PrinterRomVersion", [](const CDSQDevCommOption& o) -> const char* { return o.rom_version_; }},
      {"SysName", [](const CDSQDevCommOption& o) -> const char* { return o.sys_name_; }},
      {"NetWareSAPUnitName", [](const CDSQDevCommOption& o) -> const char* { return o.netware_name_; }},
  };
  struct TrayText {
    const char* name;
    const char* (*get)(const Tray&);
  };
  static constexpr TrayText kTray[] = {
      {"InputTrayName", [](const Tray& t) -> const char* { return t.name; }},
      {"InputTrayModelName", [](const Tray& t) -> const char* { return t.model; }},
      {"InputTrayDescription", [](const Tray& t) -> const char* { return t.description; }},
      {"InputTrayMediaType", [](const Tray& t) -> const char* { return t.media_type; }},
  };
  // The array sizes are deduced from the rows, so adding or removing a name stops the build until
  // the count here is changed too.
  static_assert(std::size(kDevice) == 3 && std::size(kTray) == 4);

  for (const DeviceText& d : kDevice) {
    if (!same(name, d.name)) continue;
    *value = d.get(*this);
    return NTlxResult::eSuccess;
  }
  for (const TrayText& t : kTray) {
    if (!same(name, t.name)) continue;
    // The index is checked only after a tray name has matched. With two trays, index 2 gives
    // eOutOfRange, while an unknown name gives eUnknown whatever the index; device names ignore
    // the index.
    if (index < 0 || index >= input_tray_count_) return NTlxResult::eOutOfRange;
    *value = t.get(input_trays_[index]);
    return NTlxResult::eSuccess;
  }
  // `*value` is left untouched here, as on the other failing returns.
  return NTlxResult::eUnknown;
}

// No option has an unsigned value: after the null checks each name is eUnknown. A number has to be
// asked for through the LONG overload.
ECode CDSQDevCommOption::get_option(const char* name, ULONG* value, int) const {
  if (!name || !value) return NTlxResult::eInvalidArgument;
  return NTlxResult::eUnknown;
}

// Searches the device names first and then the tray names, with the same index rule as the text
// overload.
ECode CDSQDevCommOption::get_option(const char* name, LONG* value, int index) const {
  if (!name || !value) return NTlxResult::eInvalidArgument;
  struct DeviceLong {
    const char* name;
    LONG (*get)(const CDSQDevCommOption&);
  };
  // Each lambda must return exactly LONG to convert to the table's function pointer; the cast
  // keeps that true for the quotient. The division drops the remainder, so 65535 KB answers 63 MB.
  static constexpr DeviceLong kDevice[] = {
      {"MemorySizeInKByte", [](const CDSQDevCommOption& o) { return o.memory_kbytes_; }},
      {"MemorySizeInMByte", [](const CDSQDevCommOption& o) { return static_cast<LONG>(o.memory_kbytes_ / 1024); }},
      {"NumberOfInputTray", [](const CDSQDevCommOption& o) { return o.input_tray_count_; }},
  };
  // Tray values are plain LONG fields, so a pointer to member is enough and no lambda is needed. A
  // new row needs a field of exactly that type.
  struct TrayLong {
    const char* name;
    LONG Tray::*field;
  };
  static constexpr TrayLong kTray[] = {
      {"InputTrayIndex", &Tray::index},
      {"InputTrayType", &Tray::type},
      {"InputTrayMaxCapacityInSheets", &Tray::max_capacity},
      {"InputTrayCurrentLevelInPercent", &Tray::level_percent},
      {"InputTrayMediaSize", &Tray::media_size},
      {"InputTrayMediaDirection", &Tray::media_direction},
      {"InputTrayMediaDimFeedDirChosen", &Tray::feed_dimension},
      {"InputTrayMediaDimXFeedDirChosen", &Tray::cross_dimension},
  };
  static_assert(std::size(kDevice) == 3 && std::size(kTray) == 8);

  for (const DeviceLong& d : kDevice) {
    if (!same(name, d.name)) continue;
    *value = d.get(*this);
    return NTlxResult::eSuccess;
  }
  for (const TrayLong& t : kTray) {
    if (!same(name, t.name)) continue;
    // Guards the array access below: only indexes under input_tray_count_ name a tray of the last
    // refresh.
    if (index < 0 || index >= input_tray_count_) return NTlxResult::eOutOfRange;
    *value = input_trays_[index].*t.field;
    return NTlxResult::eSuccess;
  }
  return NTlxResult::eUnknown;
}

// The flags are stored as BYTE and any non-zero value answers true. They belong to the device, so
// the index is not used.
ECode CDSQDevCommOption::get_option(const char* name, bool* value, int) const {
  if (!name || !value) return NTlxResult::eInvalidArgument;
  struct DeviceFlag {
    const char* name;
    BYTE CDSQDevCommOption::*field;
  };
  static constexpr DeviceFlag kFlags[] = {
      {"HardDisk", &CDSQDevCommOption::hard_disk_},
      {"RamDisk", &CDSQDevCommOption::ram_disk_},
      {"DuplexModule", &CDSQDevCommOption::duplex_module_},
      {"InTrayMSI", &CDSQDevCommOption::in_tray_msi_},
  };
  static_assert(std::size(kFlags) == 4);
  for (const DeviceFlag& f : kFlags) {
    if (!same(name, f.name)) continue;
    *value = this->*f.field != 0;
    return NTlxResult::eSuccess;
  }
  return NTlxResult::eUnknown;
}
