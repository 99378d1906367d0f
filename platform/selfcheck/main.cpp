// Self-check of the platform stand-in: creates (or opens) a machine root,
// installs a self-check driver, adds a printer with its printer data, reads the
// data back and lists the machine's printers with their data.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "vplat/machine.h"
#include "vplat/spooler.h"

namespace {

// Runs the spooler calls in the order a printer setup would: register a driver, add a printer that
// names it, store and read back printer data, then enumerate what is installed. Each step reports
// its own error through failed() and yields false or a null handle, which makes main skip the
// steps after it. The printer and its run counter are looked up before they are created, so the
// program can run again on the same machine root.
constexpr const char16_t* kDriver = u"Vorl Self-Check Driver";
constexpr const char16_t* kPrinter = u"Vorl Self-Check Printer";

// The spooler structures and calls take non-const strings. The text behind the result is a
// literal, so nothing may write through it.
LPWSTR w(const char16_t* s) { return const_cast<LPWSTR>(s); }

// The false result lets a bool step report and return in one statement.
bool failed(const char* step, DWORD error) {
  std::fprintf(stderr, "self-check: %s failed with error %u\n", step, static_cast<unsigned>(error));
  return false;
}

// The driver's files are placeholders of the self-check's own, never loaded.
bool install_driver() {
  // An ofstream truncates what is there, so a repeated run rewrites the same three files. They are
  // written before the driver that names them is registered.
  for (const char* name : {"vselfchk.dll", "vselfchk.ddd", "vselfchkui.dll"}) {
    const auto host = vplat::map_path(std::u16string(vplat::kDriverDirectory) + u"\\" + vplat::from_utf8(name));
    if (!host) return failed("mapping the driver directory", ERROR_PATH_NOT_FOUND);
    std::ofstream(*host) << "stand-in self-check placeholder\n";
  }
  DRIVER_INFO_2W di{3, w(kDriver), w(u"Windows x64"), w(u"vselfchk.dll"), w(u"vselfchk.ddd"), w(u"vselfchkui.dll")};
  if (!AddPrinterDriverW(nullptr, 2, reinterpret_cast<LPBYTE>(&di))) return failed("AddPrinterDriverW", GetLastError());
  return true;
}

// Adds the printer, or opens it when an earlier run added it.
HANDLE add_or_open_printer() {
  // Full access is asked for because write_printer_data sets values through this handle.
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE h = nullptr;
  if (OpenPrinterW(w(kPrinter), &h, &all)) return h;
  DEVMODEW dm{};
  // The 23 characters are copied without a terminator. The zeroed structure supplies it, and 24
  // characters fit the 32 of dmDeviceName.
  std::memcpy(dm.dmDeviceName, u"Vorl Self-Check Printer", 23 * sizeof(WCHAR));
  dm.dmSpecVersion = DM_SPECVERSION;
  dm.dmSize = sizeof dm;
  // dmFields declares which members count, so a member set below needs its flag here.
  dm.dmFields = DM_PAPERSIZE | DM_ORIENTATION;
  dm.dmOrientation = DMORIENT_PORTRAIT;
  dm.dmPaperSize = DMPAPER_A4;
  PRINTER_INFO_2W pi{};
  pi.pPrinterName = w(kPrinter);
  pi.pPortName = w(u"FILE:");
  pi.pDriverName = w(kDriver);
  pi.pComment = w(u"added by the stand-in's self-check");
  pi.pDevMode = &dm;
  pi.Attributes = PRINTER_ATTRIBUTE_QUEUED;
  h = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&pi));
  if (!h) failed("AddPrinterW", GetLastError());
  return h;
}

bool write_printer_data(HANDLE h) {
  DWORD runs = 0, type = 0, needed = 0;
  // A value that cannot be read counts as 0, so the first run stores 1 and the next one 2.
  if (GetPrinterDataW(h, w(u"SelfCheckRuns"), &type, reinterpret_cast<LPBYTE>(&runs), sizeof runs, &needed) !=
      ERROR_SUCCESS)
    runs = 0;
  ++runs;
  // The printer data calls return the error code itself, so any nonzero result is a failure and
  // GetLastError is not consulted.
  if (DWORD e = SetPrinterDataW(h, w(u"SelfCheckRuns"), REG_DWORD, reinterpret_cast<LPBYTE>(&runs), sizeof runs))
    return failed("SetPrinterDataW", e);
  const char16_t model[] = u"Self-Check Model";
  if (DWORD e =
          SetPrinterDataW(h, w(u"Model"), REG_SZ, reinterpret_cast<LPBYTE>(const_cast<char16_t*>(model)), sizeof model))
    return failed("SetPrinterDataW", e);
  // Read back through a too-small buffer first, as the drivers do.
  BYTE small[2];
  DWORD e = GetPrinterDataW(h, w(u"Model"), &type, small, sizeof small, &needed);
  // The text has 16 characters and a terminator, so needed must be 34 bytes.
  if (e != ERROR_MORE_DATA || needed != sizeof model) return failed("GetPrinterDataW size", e);
  std::vector<BYTE> back(needed);
  e = GetPrinterDataW(h, w(u"Model"), &type, back.data(), needed, &needed);
  if (e != ERROR_SUCCESS || type != REG_SZ || std::memcmp(back.data(), model, sizeof model) != 0)
    return failed("GetPrinterDataW read-back", e);
  return true;
}

void list_data(HANDLE h) {
  DWORD name_size = 0, data_size = 0;
  // The call with empty buffers yields the sizes used for every index below. Any other answer ends
  // the listing quietly.
  if (EnumPrinterDataW(h, 0, nullptr, 0, &name_size, nullptr, nullptr, 0, &data_size) != ERROR_MORE_DATA) return;
  // name_size counts bytes. The extra element lies beyond the size passed to the call, so it stays
  // zero and ends the text.
  std::vector<WCHAR> name(name_size / sizeof(WCHAR) + 1);
  std::vector<BYTE> data(data_size + 1);
  // The first call that does not succeed ends the loop, whether the values ran out or an error
  // occurred.
  for (DWORD i = 0;; ++i) {
    DWORD type = 0, got_name = 0, got_data = 0;
    if (EnumPrinterDataW(h, i, name.data(), name_size, &got_name, &type, data.data(), data_size, &got_data) !=
        ERROR_SUCCESS)
      break;
    std::printf("    data %s: type %u, %u bytes", vplat::to_utf8(vplat::wview(name.data())).c_str(),
                static_cast<unsigned>(type), static_cast<unsigned>(got_data));
    // The size is checked as well as the type, so that the copy takes four bytes the call
    // delivered.
    if (type == REG_DWORD && got_data == 4) {
      DWORD v = 0;
      std::memcpy(&v, data.data(), 4);
      std::printf(", value %u", static_cast<unsigned>(v));
    }
    std::printf("\n");
  }
}

bool list_printers() {
  DWORD needed = 0, count = 0;
  // This call only asks for the size, so its result is ignored.
  EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &count);
  std::vector<BYTE> buf(needed);
  if (!EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, buf.data(), needed, &needed, &count))
    return failed("EnumPrintersW", GetLastError());
  std::printf("printers: %u\n", static_cast<unsigned>(count));
  // The strings of the entries lie in buf too, so buf must outlive the loop.
  const auto* list = reinterpret_cast<const PRINTER_INFO_2W*>(buf.data());
  for (DWORD i = 0; i < count; ++i) {
    std::printf("  %s (driver %s, port %s)\n", vplat::to_utf8(vplat::wview(list[i].pPrinterName)).c_str(),
                vplat::to_utf8(vplat::wview(list[i].pDriverName)).c_str(),
                vplat::to_utf8(vplat::wview(list[i].pPortName)).c_str());
    HANDLE h = nullptr;
    // Reading needs no special access. A printer that does not open is listed without data and
    // does not fail the check.
    if (OpenPrinterW(list[i].pPrinterName, &h, nullptr)) {
      list_data(h);
      ClosePrinter(h);
    }
  }
  return count > 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s MACHINE_ROOT\n", argv[0]);
    return 2;
  }
  std::string error;
  if (!vplat::open_machine(argv[1], &error)) {
    std::fprintf(stderr, "cannot open machine root %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  // A name already stored in the machine root is kept.
  if (!vplat::machine_fact("ComputerName")) vplat::set_machine_fact("ComputerName", "VORLHOST");
  std::printf("machine root: %s\n", vplat::machine_root().c_str());
  std::printf("computer name: %s\n", vplat::machine_fact("ComputerName").value_or("").c_str());

  bool ok = install_driver();
  if (ok) {
    HANDLE h = add_or_open_printer();
    ok = h && write_printer_data(h);
    // The handle is closed even when writing the data failed.
    if (h) ClosePrinter(h);
  }
  ok = ok && list_printers();
  vplat::close_machine();
  std::printf("self-check: %s\n", ok ? "passed" : "FAILED");
  return ok ? 0 : 1;
}
