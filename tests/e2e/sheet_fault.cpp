// vorl-sheet-fault: an application's document sheet with a fault armed, for
// the sheet sweep's processes. The application asks the driver for the size
// of its DEVMODE and for its defaults, then opens the sheet over them with
// DocumentPropertiesW(DM_IN_PROMPT | DM_IN_BUFFER | DM_OUT_BUFFER); the user
// changes duplex and presses OK.
//
//   vorl-sheet-fault --package PACKAGE.json --machine DIR --install
//   vorl-sheet-fault --package PACKAGE.json --machine DIR --report FILE
//                    [--fail NAME --skip N] [--calls FILE] [--sheet-calls FILE]
//                    [--pictures DIR]
//
// --install    installs the package (its printer) into the machine, nothing else
// --report     where to write what the run saw, a line each:
//                "answer N"       DocumentPropertiesW's answer to the prompt
//                "failed STEP E"  a step of the application failed, E its last error
//                "changed"        the user found duplex and changed it
//                "open after OK"  the sheet was still open after the user's OK
//                "message TEXT"   a message box the user was shown
//                "wrong TEXT"     what is wrong with the DEVMODE answered IDOK
//                "stored TEXT"    the printer's DEVMODE changed
//                "fault NAME E"   the fault fired: NAME failed with error E
//              and beside it FILE.devmode, the DEVMODE answered IDOK
// --fail NAME --skip N  the stand-in call NAME fails once, after N calls of
//                       it have gone through (counted from the first
//                       question of the application)
// --calls FILE writes every stand-in call of the flow, "name count" a line
// --sheet-calls FILE  writes the calls made while the sheet was made:
//                     "name before after" a line, the counts as the prompt
//                     was asked for and as the sheet first waited for the
//                     user
// --pictures DIR  saves each message box the user is shown as it shows,
//                 DIR/message-N.png (N from 1)
//
// The exit code is 0 when the run was made and reported, 2 for bad
// arguments or a machine that cannot be set up.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "package.h"
#include "vplat/fault.h"
#include "vplat/machine.h"
#include "vplat/message_box_services.h"
#include "vplat/test_calls.h"
#include "vplat/user/driver.h"
#include "vplat/windows.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Where each driver shows duplex: the tab the user chooses (none: the page
// the sheet opens on) and the list's control id.
struct DuplexPlace {
  const char16_t* tab;
  int list;
};

DuplexPlace duplex_place(const std::u16string& printer) {
  if (printer == u"Vorl C3550") return {nullptr, 1012};
  return {u"Papier/sortie", 10913};
}

// The printer's own DEVMODE (its document defaults), as the spooler keeps it.
Bytes stored_devmode(HANDLE printer) {
  DWORD needed = 0;
  GetPrinterW(printer, 2, nullptr, 0, &needed);
  std::vector<std::uint64_t> buffer(needed / 8 + 1);
  if (!needed || !GetPrinterW(printer, 2, reinterpret_cast<LPBYTE>(buffer.data()), needed, &needed)) return {};
  const DEVMODEW* dm = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data())->pDevMode;
  if (!dm) return {};
  const auto* p = reinterpret_cast<const std::uint8_t*>(dm);
  return Bytes(p, p + dm->dmSize + dm->dmDriverExtra);
}

// What makes a DEVMODE answered with IDOK whole and valid for the printer:
// the size the driver gives, the printer's name, and nothing the driver
// itself would change when it takes the DEVMODE back.
std::vector<std::string> wrongs(HANDLE printer, std::u16string& name, const Bytes& dm) {
  std::vector<std::string> out;
  const LONG size = DocumentPropertiesW(nullptr, printer, name.data(), nullptr, nullptr, 0);
  if (size <= 0 || static_cast<std::size_t>(size) != dm.size()) {
    out.push_back("the driver's size cannot be asked again");
    return out;
  }
  DEVMODEW head{};
  std::memcpy(&head, dm.data(), std::min(dm.size(), sizeof head));
  if (static_cast<std::size_t>(head.dmSize) + head.dmDriverExtra != dm.size())
    out.push_back("its header claims " + std::to_string(head.dmSize) + " + " + std::to_string(head.dmDriverExtra) +
                  " bytes of the driver's " + std::to_string(size));
  if (std::u16string(head.dmDeviceName, std::find(head.dmDeviceName, head.dmDeviceName + 32, u'\0')) !=
      name.substr(0, 31))
    out.push_back("its device name is not the printer's");
  if (!out.empty()) return out;
  Bytes again(dm.size(), 0);
  Bytes in = dm;
  if (DocumentPropertiesW(nullptr, printer, name.data(), reinterpret_cast<PDEVMODEW>(again.data()),
                          reinterpret_cast<PDEVMODEW>(in.data()), DM_IN_BUFFER | DM_OUT_BUFFER) != IDOK) {
    out.push_back("the driver refuses it");
  } else if (again != dm) {
    std::size_t at = 0;
    while (again[at] == dm[at]) ++at;
    out.push_back("the driver changes it when it takes it back, first at byte " + std::to_string(at));
  }
  return out;
}

int usage() {
  std::cerr << "usage: vorl-sheet-fault --package PACKAGE.json --machine DIR (--install | --report FILE "
               "[--fail NAME --skip N] [--calls FILE] [--sheet-calls FILE] [--pictures DIR])\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string package_file, machine, report, fail, calls, sheet_calls, pictures;
  bool install = false;
  int skip = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--install") {
      install = true;
      continue;
    }
    if (i + 1 >= argc) return usage();
    if (a == "--package") package_file = argv[++i];
    else if (a == "--machine") machine = argv[++i];
    else if (a == "--report") report = argv[++i];
    else if (a == "--fail") fail = argv[++i];
    else if (a == "--skip") skip = std::atoi(argv[++i]);
    else if (a == "--calls") calls = argv[++i];
    else if (a == "--sheet-calls") sheet_calls = argv[++i];
    else if (a == "--pictures") pictures = argv[++i];
    else return usage();
  }
  if (package_file.empty() || machine.empty() || (!install && report.empty())) return usage();
  std::string error;
  const auto package = runner::read_package(package_file, error);
  if (!package || !vplat::open_machine(machine, &error)) {
    std::cerr << error << "\n";
    return 2;
  }
  if (install) {
    const bool installed = runner::install_package(*package, error);
    if (!installed) std::cerr << error << "\n";
    vplat::close_machine();
    return installed ? 0 : 2;
  }

  std::u16string name = vplat::from_utf8(package->printer);
  const DuplexPlace place = duplex_place(name);
  std::ofstream out(report);
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW use{nullptr, nullptr, PRINTER_ACCESS_USE};
  if (!OpenPrinterW(name.data(), &printer, &use)) {
    std::cerr << "the printer cannot be opened\n";
    return 2;
  }
  const Bytes stored = stored_devmode(printer);

  // The user: on the sheet's first wait, to the duplex list and another
  // choice there; on the next, OK.
  bool changed = false, still_open = false;
  int waits = 0, boxes = 0;
  std::vector<std::pair<std::string, unsigned long>> at_prompt, at_sheet;
  vplat::ui::ScopedModalScript user([&](HWND frame) {
    namespace ui = vplat::ui;
    if (!ui::find_id(frame, IDC_PROPSHEET_TAB)) {
      // A message box: seen, then closed by its default button.
      if (!pictures.empty()) {
        vplat::ScopedTestCalls eyes;
        (void)ui::save_png(frame, pictures + "/message-" + std::to_string(++boxes) + ".png");
      }
      return false;
    }
    if (waits == 0) at_sheet = vplat::call_counts();
    if (waits >= 2) {
      still_open = true;
      return false;
    }
    if (waits++ == 1) return ui::click(ui::find(frame, {std::nullopt, u"Button", std::u16string(u"OK")})), true;
    if (place.tab) ui::choose(ui::find_id(frame, IDC_PROPSHEET_TAB), place.tab);
    // What the user sees is read without a call that could fail.
    char16_t text[128] = {};
    HWND list = nullptr;
    {
      vplat::ScopedTestCalls eyes;
      HWND page = reinterpret_cast<HWND>(SendMessageW(frame, PSM_GETCURRENTPAGEHWND, 0, 0));
      list = page ? ui::find_id(page, place.list) : nullptr;
      const LRESULT count = list ? SendMessageW(list, CB_GETCOUNT, 0, 0) : 0;
      const LRESULT now = list ? SendMessageW(list, CB_GETCURSEL, 0, 0) : 0;
      if (count > 1)
        SendMessageW(list, CB_GETLBTEXT, static_cast<WPARAM>((now + 1) % count), reinterpret_cast<LPARAM>(text));
    }
    if (text[0]) changed = ui::choose(list, text);
    return true;
  });

  if (!fail.empty()) vplat::inject_failure(fail, 0, 1, skip);
  vplat::reset_call_counts();
  Bytes defaults, answered;
  LONG answer = -1;
  const char* failed = nullptr;
  const LONG size = DocumentPropertiesW(nullptr, printer, name.data(), nullptr, nullptr, 0);
  if (size <= 0) {
    failed = "size";
  } else {
    defaults.assign(static_cast<std::size_t>(size), 0);
    if (DocumentPropertiesW(nullptr, printer, name.data(), reinterpret_cast<PDEVMODEW>(defaults.data()), nullptr,
                            DM_OUT_BUFFER) != IDOK) {
      failed = "defaults";
    } else {
      // What the driver leaves unwritten shows.
      answered.assign(static_cast<std::size_t>(size), 0xA5);
      at_prompt = vplat::call_counts();
      answer = DocumentPropertiesW(nullptr, printer, name.data(), reinterpret_cast<PDEVMODEW>(answered.data()),
                                   reinterpret_cast<PDEVMODEW>(defaults.data()),
                                   DM_IN_PROMPT | DM_IN_BUFFER | DM_OUT_BUFFER);
      if (answer < 0) failed = "prompt";
    }
  }
  const DWORD last_error = GetLastError();
  vplat::clear_all_failures();
  if (!calls.empty()) {
    std::ofstream c(calls);
    for (const auto& [call, count] : vplat::call_counts()) c << call << " " << count << "\n";
  }
  if (!sheet_calls.empty()) {
    std::ofstream c(sheet_calls);
    for (const auto& [call, count] : at_sheet) {
      unsigned long before = 0;
      for (const auto& [other, n] : at_prompt)
        if (other == call) before = n;
      c << call << " " << before << " " << count << "\n";
    }
  }

  for (const auto& [call, error] : vplat::fired_failures()) out << "fault " << call << " " << error << "\n";
  if (failed) out << "failed " << failed << " " << last_error << "\n";
  else out << "answer " << answer << "\n";
  if (changed) out << "changed\n";
  if (still_open) out << "open after OK\n";
  for (const auto& box : vplat::message_boxes()) out << "message " << vplat::to_utf8(box.text) << "\n";
  if (answer == IDOK) {
    for (const std::string& w : wrongs(printer, name, answered)) out << "wrong " << w << "\n";
    std::ofstream(report + ".devmode", std::ios::binary)
        .write(reinterpret_cast<const char*>(answered.data()), static_cast<std::streamsize>(answered.size()));
  }
  if (stored_devmode(printer) != stored) out << "stored the printer's DEVMODE changed\n";
  ClosePrinter(printer);
  vplat::close_machine();
  return 0;
}
