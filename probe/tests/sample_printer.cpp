/*
 * Builds the configuration that makes the test agent answer as the sample printer. Small local
 * tables are turned into a flat list of OID, type and value, with the row's index or position as
 * the tail of each OID. Some values lead to others: a localization index or a job's selector is an
 * arc of a later OID, so they have to be changed together. The variants start from a new copy and
 * remove objects or replace the identity. Tests compare against these exact values and add objects
 * of their own to the returned copy.
 */
#include "sample_printer.h"

#include <algorithm>

namespace probe_testing {
namespace {

using tlx_testing::AgentObject;

void add(std::vector<AgentObject>& out, const std::string& oid, const char* type, const std::string& value) {
  out.push_back({oid, type, value});
}
void add_int(std::vector<AgentObject>& out, const std::string& oid, long value) {
  add(out, oid, "integer", std::to_string(value));
}

}  // namespace

// 7 + 73 = 80 characters, longer than the 63 that the option tests expect to be kept of a tray
// name.
std::string long_tray_name() { return "Tray 4 " + std::string(73, 'x'); }

tlx_testing::AgentConfig sample_printer() {
  tlx_testing::AgentConfig c;
  c.sys_object_id = kSupportedId;
  c.sys_name = kSysName;
  auto& o = c.objects;

  // Host Resources: devices (index, type, description, status)
  const struct {
    int index;
    const char* type;
    // The second row's text is the sample's only source of the ROM version, so the
    // PrinterRomVersion option depends on it.
    const char* description;
    int status;
  } devices[] = {
      {1, "1.3.6.1.2.1.25.3.1.5", "Orvo Laser Printer 7400qe", 2},
      {2, "1.3.6.1.2.1.25.3.1.3", kRomVersion, 2},
      {105, "1.3.6.1.4.1.61377.8.52.2.105", "Finisher", 2},
      {108, "1.3.6.1.4.1.61377.8.52.2.108", "Fax unit", 5},
  };
  for (const auto& d : devices) {
    // The index is the last arc of each OID as well as the value of column 1. It is not the row's
    // place: device 105 is the third row.
    const std::string n = "." + std::to_string(d.index);
    add_int(o, "1.3.6.1.2.1.25.3.2.1.1" + n, d.index);
    add(o, "1.3.6.1.2.1.25.3.2.1.2" + n, "object_id", d.type);
    add(o, "1.3.6.1.2.1.25.3.2.1.3" + n, "octet_str", d.description);
    add_int(o, "1.3.6.1.2.1.25.3.2.1.5" + n, d.status);
  }
  add_int(o, "1.3.6.1.2.1.25.3.5.1.1.1", 3);                   // hrPrinterStatus idle
  add(o, "1.3.6.1.2.1.25.3.5.1.2.1", "octet_str", "0x0240");  // detected error state

  // Host Resources: memory and storage (index, type, description, units, size)
  add_int(o, "1.3.6.1.2.1.25.2.2.0", kMemoryKBytes);
  const struct {
    int index;
    const char* type;
    const char* description;
    int units;
    // Counted in units, not bytes: 39062500 units of 4096 bytes are 160000000000 bytes, a number
    // too large for a 32-bit integer object.
    long size;
  } storage[] = {
      {1, "1.3.6.1.2.1.25.2.1.2", "Main memory", 1024, kMemoryKBytes},
      {2, "1.3.6.1.2.1.25.2.1.4", "Hard disk", 4096, 39062500},
      {3, "1.3.6.1.2.1.25.2.1.8", "RAM disk", 1024, 65536},
  };
  for (const auto& s : storage) {
    const std::string n = "." + std::to_string(s.index);
    add_int(o, "1.3.6.1.2.1.25.2.3.1.1" + n, s.index);
    add(o, "1.3.6.1.2.1.25.2.3.1.2" + n, "object_id", s.type);
    add(o, "1.3.6.1.2.1.25.2.3.1.3" + n, "octet_str", s.description);
    add_int(o, "1.3.6.1.2.1.25.2.3.1.4" + n, s.units);
    add_int(o, "1.3.6.1.2.1.25.2.3.1.5" + n, s.size);
  }

  // Printer MIB: input trays
  const std::string name4 = long_tray_name();
  const struct {
    int type, unit, feed, cross, capacity_unit, maximum, level;
    const char *media_name, *name, *model, *description, *media_type;
  } trays[] = {
      {4, 4, 297000, 210000, 8, 500, 250, "A4", "Tray 1", "PF-7400", "Cassette 1", "Plain"},
      {4, 4, 279400, 431800, 8, 500, 499, "Ledger", "Tray 2", "PF-7400", "Cassette 2", "Recycled"},
      {5, 4, 210000, 297000, 3, 100, 50, "A4", "MP Tray", "MPT-1", "Multi-purpose tray", "Thick"},
      {4, 3, 85000, 110000, 8, 0, 0, "Letter", name4.c_str(), "PF-7400", "Cassette 4", "Labels"},
  };
  int n = 0;
  for (const auto& t : trays) {
    // The first arc is the device and the second the tray, counted from 1 by the increment before
    // use, so the fourth row ends in .1.4.
    const std::string i = ".1." + std::to_string(++n);
    const std::string p = "1.3.6.1.2.1.43.8.2.1.";
    add_int(o, p + "2" + i, t.type);
    add_int(o, p + "3" + i, t.unit);
    add_int(o, p + "4" + i, t.feed);
    add_int(o, p + "5" + i, t.cross);
    // Columns 6 and 7 repeat the dimensions of 4 and 5, so reading either pair gives the same
    // size.
    add_int(o, p + "6" + i, t.feed);
    add_int(o, p + "7" + i, t.cross);
    add_int(o, p + "8" + i, t.capacity_unit);
    add_int(o, p + "9" + i, t.maximum);
    add_int(o, p + "10" + i, t.level);
    add_int(o, p + "11" + i, 0);
    add(o, p + "12" + i, "octet_str", t.media_name);
    add(o, p + "13" + i, "octet_str", t.name);
    add(o, p + "15" + i, "octet_str", t.model);
    add(o, p + "18" + i, "octet_str", t.description);
    add(o, p + "21" + i, "octet_str", t.media_type);
    add(o, p + "22" + i, "octet_str", "white");
  }

  // Printer MIB: output trays (type, status, name, description, offset stacking)
  add_int(o, "1.3.6.1.2.1.43.9.2.1.2.1.1", 3);
  add_int(o, "1.3.6.1.2.1.43.9.2.1.6.1.1", 0);
  add(o, "1.3.6.1.2.1.43.9.2.1.7.1.1", "octet_str", "Face-down tray");
  add(o, "1.3.6.1.2.1.43.9.2.1.12.1.1", "octet_str", "Main output");
  add_int(o, "1.3.6.1.2.1.43.9.2.1.24.1.1", 3);
  add_int(o, "1.3.6.1.2.1.43.9.2.1.2.1.2", 4);
  add_int(o, "1.3.6.1.2.1.43.9.2.1.6.1.2", 0);
  add(o, "1.3.6.1.2.1.43.9.2.1.7.1.2", "octet_str", "Finisher tray");
  add(o, "1.3.6.1.2.1.43.9.2.1.12.1.2", "octet_str", "Finisher");
  add_int(o, "1.3.6.1.2.1.43.9.2.1.24.1.2", 4);

  // Printer MIB: media paths (simplex, long-edge duplex)
  add_int(o, "1.3.6.1.2.1.43.13.4.1.9.1.1", 5);
  add_int(o, "1.3.6.1.2.1.43.13.4.1.9.1.2", 3);

  // Printer MIB: supplies (four toners and a waste toner box)
  const char* supplies[] = {"Toner Black", "Toner Cyan", "Toner Magenta", "Toner Yellow", "Waste toner box"};
  for (int s = 0; s < 5; ++s) {
    const std::string i = ".1." + std::to_string(s + 1);
    // Class 3 is for the four toners, which are used up, and 4 for the waste box, which fills.
    add_int(o, "1.3.6.1.2.1.43.11.1.1.5" + i, s < 4 ? 3 : 4);
    add(o, "1.3.6.1.2.1.43.11.1.1.6" + i, "octet_str", supplies[s]);
    add_int(o, "1.3.6.1.2.1.43.11.1.1.7" + i, 19);
    add_int(o, "1.3.6.1.2.1.43.11.1.1.8" + i, 100);
    // Gives 80, 60, 40, 20 and, for the waste box, 0, so each supply can be told apart by its
    // level.
    add_int(o, "1.3.6.1.2.1.43.11.1.1.9" + i, 80 - 20 * s);
  }

  // Printer MIB: one alert (severity, group, group index, location, code, description)
  add_int(o, "1.3.6.1.2.1.43.18.1.1.2.1.1", 3);
  add_int(o, "1.3.6.1.2.1.43.18.1.1.4.1.1", 8);
  // Points at the second input tray, the one named in the alert's text.
  add_int(o, "1.3.6.1.2.1.43.18.1.1.5.1.1", 2);
  add_int(o, "1.3.6.1.2.1.43.18.1.1.6.1.1", 0);
  add_int(o, "1.3.6.1.2.1.43.18.1.1.7.1.1", 808);
  add(o, "1.3.6.1.2.1.43.18.1.1.8.1.1", "octet_str", "Paper low in Tray 2");

  // Character sets: standard localization 1 -> 106, private localization 2 -> 17
  add_int(o, "1.3.6.1.2.1.43.5.1.1.2.1", 1);
  add_int(o, "1.3.6.1.2.1.43.7.1.1.4.1.1", 106);
  add_int(o, "1.3.6.1.4.1.61377.8.51.3.1.1.1.1", 2);
  add_int(o, "1.3.6.1.4.1.61377.8.51.4.1.1.7.1.2", 17);

  // The maker's job monitor: three jobs, the second one still running
  const struct {
    int type, state;
    // Kept as text because 4000000000 in the third job is above the signed 32-bit limit of
    // 2147483647.
    const char* counter1;
    int counter2, sel1, sel2, sel3;
    const char *date1, *date2, *date3;
  } jobs[] = {
      {1, 17, "10", 2, 1, 5, 9, "0x07E8030F0A1E2D00", "0x07E8030F0A1F0000", "0x07E8030F0A200100"},
      {3, 3, "0", 0, 2, 5, 9, "0x07E8030F0B000000", "0x07E8030F0B000100", "0x07E8"},
      {12, 17, "4000000000", 1, 1, 6, 9, "0x07E9010203040500", "0x07E9010203040600", "0x07E9010203040700"},
  };
  // The tray loop left n at 4; without the reset the jobs would be numbered from 5 and miss their
  // texts.
  n = 0;
  for (const auto& j : jobs) {
    const std::string i = "." + std::to_string(++n);
    const std::string p = "1.3.6.1.4.1.61377.8.59.";
    add(o, p + "6.1.1.4" + i, "object_id", "1.3.6.1.4.1.61377.8.58.2." + std::to_string(j.type));
    add_int(o, p + "6.1.1.9" + i, j.state);
    add(o, p + "16.1.1.5" + i, "counter", j.counter1);
    add(o, p + "16.1.1.6" + i, "uinteger", std::to_string(j.counter2));
    // The three selectors pick the job's texts in the table below. Job 3 has 1, 6 and 9, so with
    // character set 17 its texts are 3.1.17 "Print", 3.6.17 "Carol" and 3.9.17 "Done".
    add_int(o, p + "6.1.1.5" + i, j.sel1);
    add_int(o, p + "6.1.1.6" + i, j.sel2);
    add_int(o, p + "10.1.1.7" + i, j.sel3);
    add(o, p + "10.1.1.10" + i, "octet_str", j.date1);
    add(o, p + "16.1.1.4" + i, "octet_str", j.date2);
    add(o, p + "16.1.1.7" + i, "octet_str", j.date3);
  }
  // Localized texts: <row>.<selector>.<private character set>
  const struct {
    const char* suffix;
    const char* text;
  } texts[] = {
      {"1.1.17", "Print"}, {"1.5.17", "Alice"}, {"1.9.17", "Done"},  {"2.2.17", "Copy"},
      {"2.5.17", "Bob"},   {"2.9.17", "Busy"},  {"3.1.17", "Print"}, {"3.6.17", "Carol"},
      {"3.9.17", "Done"},
  };
  for (const auto& t : texts) add(o, std::string("1.3.6.1.4.1.61377.8.51.5.1.1.4.") + t.suffix, "octet_str", t.text);

  // The maker's NetWare unit name
  add(o, "1.3.6.1.4.1.61377.8.64.4.2.1.7.2.19159104.1", "octet_str", kNetWareName);
  return c;
}

tlx_testing::AgentConfig sample_printer_without(const std::string& oid) {
  tlx_testing::AgentConfig c = sample_printer();
  // Removes the object itself and everything below it. The added dot keeps the match on whole
  // arcs: without it, an OID ending in .13.1.1 would also take one ending in .13.1.10. An OID that
  // matches nothing leaves the sample complete, with no error.
  std::erase_if(c.objects, [&](const tlx_testing::AgentObject& a) {
    return a.oid == oid || a.oid.rfind(oid + ".", 0) == 0;
  });
  return c;
}

tlx_testing::AgentConfig other_device(const std::string& sys_object_id) {
  tlx_testing::AgentConfig c = sample_printer();
  // Only the identity differs, so a refresh of this device still finds the sample's trays and
  // options.
  c.sys_object_id = sys_object_id;
  return c;
}

}  // namespace probe_testing
