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
//   vorl-sheet-fault --package PACKAGE.json --machine DIR --report FILE
//                    --sweep NAME[,NAME...] [--stride N] [--devmodes DIR]
//                    [--keep DIR]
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
// --sweep NAMES   runs the flow once without a fault, then once for each
//                 call of each stand-in call named (comma-separated) that
//                 the flow without a fault made, that call failing, one
//                 after the other in this process and machine. The report
//                 holds a block of the lines above for each run, each
//                 block after a line "run clean" or "run NAME N" (N the
//                 calls of NAME that went through before it failed), and
//                 ends with "done"; the DEVMODE of the run without a fault
//                 goes beside it as FILE.devmode, and its block tells for
//                 each call named "calls NAME P S K T": how many of it went
//                 through before the prompt, before the sheet first waited
//                 for the user, before the user's OK, and in all
// --stride N      fails only every Nth call of each (from the first), the
//                 first it makes while the user changes the sheet (from its
//                 first wait to OK) and the last
// --devmodes DIR  keeps the DEVMODE each run of a sweep answered IDOK, as
//                 DIR/NAME-N.devmode
// --keep DIR      keeps the machine of the run without a fault and of the
//                 first run of each call that failed while the user changed
//                 the sheet (from its first wait to OK) and was answered
//                 IDOK, as DIR/clean and DIR/NAME-N, to print with the
//                 DEVMODE it answered
//
// The exit code is 0 when the run was made and reported, 2 for bad
// arguments or a machine that cannot be set up.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <utility>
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

using CallCounts = std::vector<std::pair<std::string, unsigned long>>;

// What one run of the flow saw.
struct Flow {
  const char* failed = nullptr;  // the application's step that failed
  DWORD last_error = 0;
  LONG answer = -1;
  bool changed = false, still_open = false;
  Bytes answered;  // the DEVMODE answered IDOK
  // The calls made when the prompt was asked for, when the sheet first
  // waited for the user, when the user pressed OK, and in all.
  CallCounts at_prompt, at_sheet, at_ok, calls;
  std::vector<std::pair<std::string, DWORD>> fired;
  std::vector<vplat::MessageBoxRecord> boxes;
};

// The application's steps and the user's, with `fail` failing once after
// `skip` calls of it (none when empty).
Flow run_flow(HANDLE printer, std::u16string& name, const std::string& fail, unsigned long skip,
              const std::string& pictures) {
  const DuplexPlace place = duplex_place(name);
  Flow flow;
  vplat::clear_message_boxes();
  // The user: on the sheet's first wait, to the duplex list and another
  // choice there; on the next, OK.
  int waits = 0, boxes = 0;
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
    if (waits == 0) flow.at_sheet = vplat::call_counts();
    if (waits >= 2) {
      flow.still_open = true;
      return false;
    }
    if (waits++ == 1) {
      flow.at_ok = vplat::call_counts();
      return ui::click(ui::find(frame, {std::nullopt, u"Button", std::u16string(u"OK")})), true;
    }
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
    if (text[0]) flow.changed = ui::choose(list, text);
    return true;
  });

  if (!fail.empty()) vplat::inject_failure(fail, 0, 1, static_cast<int>(skip));
  vplat::reset_call_counts();
  const LONG size = DocumentPropertiesW(nullptr, printer, name.data(), nullptr, nullptr, 0);
  if (size <= 0) {
    flow.failed = "size";
  } else {
    Bytes defaults(static_cast<std::size_t>(size), 0);
    if (DocumentPropertiesW(nullptr, printer, name.data(), reinterpret_cast<PDEVMODEW>(defaults.data()), nullptr,
                            DM_OUT_BUFFER) != IDOK) {
      flow.failed = "defaults";
    } else {
      // What the driver leaves unwritten shows.
      flow.answered.assign(static_cast<std::size_t>(size), 0xA5);
      flow.at_prompt = vplat::call_counts();
      flow.answer = DocumentPropertiesW(nullptr, printer, name.data(), reinterpret_cast<PDEVMODEW>(flow.answered.data()),
                                        reinterpret_cast<PDEVMODEW>(defaults.data()),
                                        DM_IN_PROMPT | DM_IN_BUFFER | DM_OUT_BUFFER);
      if (flow.answer < 0) flow.failed = "prompt";
    }
  }
  flow.last_error = GetLastError();
  vplat::clear_all_failures();
  flow.calls = vplat::call_counts();
  flow.fired = vplat::fired_failures();
  flow.boxes = vplat::message_boxes();
  return flow;
}

// The report's lines of a run; the DEVMODE answered IDOK goes to `devmode`
// when it is named.
void report_flow(std::ostream& out, const Flow& flow, HANDLE printer, std::u16string& name, const Bytes& stored,
                 const std::string& devmode) {
  for (const auto& [call, error] : flow.fired) out << "fault " << call << " " << error << "\n";
  if (flow.failed) out << "failed " << flow.failed << " " << flow.last_error << "\n";
  else out << "answer " << flow.answer << "\n";
  if (flow.changed) out << "changed\n";
  if (flow.still_open) out << "open after OK\n";
  for (const auto& box : flow.boxes) out << "message " << vplat::to_utf8(box.text) << "\n";
  if (flow.answer == IDOK) {
    for (const std::string& w : wrongs(printer, name, flow.answered)) out << "wrong " << w << "\n";
    if (!devmode.empty())
      std::ofstream(devmode, std::ios::binary)
          .write(reinterpret_cast<const char*>(flow.answered.data()), static_cast<std::streamsize>(flow.answered.size()));
  }
  if (stored_devmode(printer) != stored) out << "stored the printer's DEVMODE changed\n";
  out.flush();
}

// The names of a comma-separated list.
std::vector<std::string> split_names(const std::string& list) {
  std::vector<std::string> out;
  for (std::size_t at = 0; at <= list.size();) {
    const std::size_t comma = std::min(list.find(',', at), list.size());
    if (comma > at) out.push_back(list.substr(at, comma - at));
    at = comma + 1;
  }
  return out;
}

// How many calls of `call` the counts hold.
unsigned long count_of(const CallCounts& counts, const std::string& call) {
  for (const auto& [other, n] : counts)
    if (other == call) return n;
  return 0;
}

// A sweep of calls, each failed at its calls in turn (--sweep).
struct Sweep {
  std::filesystem::path machine;  // as installed, left so
  std::string report;
  std::vector<std::string> calls;
  unsigned long stride;
  std::string devmodes, keep, pictures;
};

// The runs of a sweep, each on a fresh copy of the installed machine, as
// the application's first sheet on it. 0 when made and reported, 2 when a
// copy of the machine cannot be made.
int run_sweep(const Sweep& plan, std::u16string& name, std::ostream& out) {
  namespace fs = std::filesystem;
  const fs::path scratch = plan.machine.string() + ".run";
  HANDLE printer = nullptr;
  Bytes stored;
  std::string error;
  const auto fresh = [&]() -> bool {
    if (printer) ClosePrinter(printer);
    printer = nullptr;
    vplat::close_machine();
    std::error_code ec;
    fs::remove_all(scratch, ec);
    // The flow writes no file of the machine in place but its database:
    // the others are shared with the installed machine.
    fs::copy(plan.machine, scratch, fs::copy_options::recursive | fs::copy_options::create_hard_links, ec);
    const fs::path db = scratch / "machine.db";
    if (!ec && fs::remove(db, ec)) fs::copy_file(plan.machine / "machine.db", db, ec);
    PRINTER_DEFAULTSW use{nullptr, nullptr, PRINTER_ACCESS_USE};
    if (ec || !vplat::open_machine(scratch, &error) || !OpenPrinterW(name.data(), &printer, &use)) {
      std::cerr << "the machine cannot be copied: " << (ec ? ec.message() : error) << "\n";
      return false;
    }
    stored = stored_devmode(printer);
    return true;
  };
  // The run's machine kept under `as`: it is the scratch copy no longer.
  const auto keep = [&](const std::string& as) {
    if (plan.keep.empty()) return;
    ClosePrinter(printer);
    printer = nullptr;
    vplat::close_machine();
    std::error_code ec;
    fs::create_directories(plan.keep, ec);
    fs::rename(scratch, fs::path(plan.keep) / as, ec);
  };

  out << "run clean\n";
  if (!fresh()) return 2;
  const Flow clean = run_flow(printer, name, {}, 0, plan.pictures);
  for (const std::string& call : plan.calls)
    out << "calls " << call << " " << count_of(clean.at_prompt, call) << " " << count_of(clean.at_sheet, call) << " "
        << count_of(clean.at_ok, call) << " " << count_of(clean.calls, call) << "\n";
  report_flow(out, clean, printer, name, stored, plan.report + ".devmode");
  keep("clean");
  for (const std::string& call : plan.calls) {
    const unsigned long count = count_of(clean.calls, call);
    const unsigned long changing = count_of(clean.at_sheet, call), ok = count_of(clean.at_ok, call);
    bool kept = false;
    for (unsigned long k = 0; k < count; ++k) {
      if (k % plan.stride != 0 && k + 1 != count && !(k == changing && changing < ok)) continue;
      const std::string run = call + "-" + std::to_string(k);
      out << "run " << call << " " << k << "\n";
      out.flush();
      if (!fresh()) return 2;
      const Flow flow = run_flow(printer, name, call, k, plan.pictures);
      report_flow(out, flow, printer, name, stored, plan.devmodes.empty() ? "" : plan.devmodes + "/" + run + ".devmode");
      if (!kept && flow.answer == IDOK && k >= changing && k < ok) {
        keep(run);
        kept = true;
      }
    }
  }
  out << "done\n";
  if (printer) ClosePrinter(printer);
  vplat::close_machine();
  fs::remove_all(scratch);
  return 0;
}

int usage() {
  std::cerr << "usage: vorl-sheet-fault --package PACKAGE.json --machine DIR (--install | --report FILE "
               "[--fail NAME --skip N] [--calls FILE] [--sheet-calls FILE] [--pictures DIR] | --report FILE "
               "--sweep NAME[,NAME...] [--stride N] [--devmodes DIR] [--keep DIR])\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string package_file, machine, report, fail, calls, sheet_calls, pictures, sweep, devmodes, keep;
  bool install = false;
  unsigned long skip = 0, stride = 1;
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
    else if (a == "--skip") skip = std::strtoul(argv[++i], nullptr, 10);
    else if (a == "--calls") calls = argv[++i];
    else if (a == "--sheet-calls") sheet_calls = argv[++i];
    else if (a == "--pictures") pictures = argv[++i];
    else if (a == "--sweep") sweep = argv[++i];
    else if (a == "--stride") stride = std::strtoul(argv[++i], nullptr, 10);
    else if (a == "--devmodes") devmodes = argv[++i];
    else if (a == "--keep") keep = argv[++i];
    else return usage();
  }
  if (package_file.empty() || machine.empty() || (!install && report.empty()) || stride == 0 ||
      (!sweep.empty() && !fail.empty()))
    return usage();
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
  std::ofstream out(report);
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW use{nullptr, nullptr, PRINTER_ACCESS_USE};
  if (!OpenPrinterW(name.data(), &printer, &use)) {
    std::cerr << "the printer cannot be opened\n";
    return 2;
  }
  const Bytes stored = stored_devmode(printer);

  if (!sweep.empty()) {
    ClosePrinter(printer);
    const Sweep plan{machine, report, split_names(sweep), stride, devmodes, keep, pictures};
    return run_sweep(plan, name, out);
  }

  const Flow flow = run_flow(printer, name, fail, skip, pictures);
  if (!calls.empty()) {
    std::ofstream c(calls);
    for (const auto& [call, count] : flow.calls) c << call << " " << count << "\n";
  }
  if (!sheet_calls.empty()) {
    std::ofstream c(sheet_calls);
    for (const auto& [call, count] : flow.at_sheet) {
      unsigned long before = 0;
      for (const auto& [other, n] : flow.at_prompt)
        if (other == call) before = n;
      c << call << " " << before << " " << count << "\n";
    }
  }
  report_flow(out, flow, printer, name, stored, report + ".devmode");
  ClosePrinter(printer);
  vplat::close_machine();
  return 0;
}
