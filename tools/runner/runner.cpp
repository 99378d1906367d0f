// The print runner's steps, from the command line to the output file.
#include "runner.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "help.h"
#include "job_claim.h"
#include "job_pages.h"
#include "output.h"
#include "package.h"
#include "printer_model.h"
#include "render.h"
#include "shown_text.h"
#include "vplat/machine.h"
#include "vplat/spooler.h"

namespace runner {

const char* const kUsage =
    "usage: vorl-print --package PACKAGE.json --machine DIR --output FILE [--set name=value]...\n"
    "                  [--devmode FILE] [--fact NAME=VALUE]... [--progress] [--keep-spool] DOCUMENT.json\n"
    "Prints DOCUMENT.json through a driver package installed into the machine under DIR, and writes the\n"
    "job stream the driver made to FILE. Messages go to standard error.\n"
    "  --package PACKAGE.json  the driver package to install and print with\n"
    "  --machine DIR           the machine's root directory, made when missing\n"
    "  -o, --output FILE       where the job stream goes; - for standard output\n"
    "  --set name=value        a job setting over the document's own; may be given more than once\n"
    "  --devmode FILE          print with the DEVMODE in FILE (as an application got it from the printer's\n"
    "                          sheet) instead of the printer's and the document's settings; --set still counts\n"
    "  --fact NAME=VALUE       set a fact of the machine (HostFontDirectories, ACP, ...) before printing;\n"
    "                          the machine keeps it\n"
    "  --progress              write \"printing page N of M\" before each page (on by itself on a terminal)\n"
    "  --keep-spool            keep the printed job and its spool file in the machine\n"
    "  -h, --help              print this and exit\n"
    "Exit codes: 0 printed, 1 the job or a call of the machine failed, 2 bad options, document, package,\n"
    "setting or output.\n";

namespace {

constexpr const char* kName = "vorl-print: ";

// A machine fact as --fact gives it; the facts whose values the machine
// reads in a form of their own are checked.
bool parse_fact(const std::string& arg, std::string& name, std::string& value, std::string& error) {
  const std::size_t eq = arg.find('=');
  name = arg.substr(0, eq);
  value = eq == std::string::npos ? std::string() : arg.substr(eq + 1);
  if (eq == std::string::npos || name.empty() ||
      name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._") != std::string::npos) {
    error = "a machine fact is written NAME=VALUE: '" + arg + "'";
    return false;
  }
  if (name == "ACP") {
    char* end = nullptr;
    const unsigned long cp = std::strtoul(value.c_str(), &end, 10);
    if (value.empty() || *end != 0 || (cp != 932 && cp != 1252 && cp != 65001)) {
      error = "fact ACP: must be one of 932, 1252, 65001";
      return false;
    }
  } else if (name == "HostFontDirectories") {
    std::size_t at = 0;
    while (at <= value.size()) {
      const std::size_t end = std::min(value.find(';', at), value.size());
      const std::string dir = value.substr(at, end - at);
      std::error_code ec;
      if (!dir.empty() && !std::filesystem::is_directory(dir, ec)) {
        error = "fact HostFontDirectories: " + dir + " is not a folder";
        return false;
      }
      at = end + 1;
    }
  }
  return true;
}

// The bytes of a DEVMODE file, at most a megabyte; nullopt with why.
std::optional<std::vector<std::uint8_t>> read_devmode_file(const std::filesystem::path& file, std::string& error) {
  constexpr std::uintmax_t kLimit = 1 << 20;
  std::error_code ec;
  const auto size = std::filesystem::file_size(file, ec);
  if (ec) {
    error = "cannot read " + file.string() + ": " + ec.message();
    return std::nullopt;
  }
  if (size > kLimit) {
    error = file.string() + ": not a DEVMODE (" + std::to_string(size) + " bytes)";
    return std::nullopt;
  }
  std::ifstream in(file, std::ios::binary);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
    error = "cannot read " + file.string();
    return std::nullopt;
  }
  return bytes;
}

// A failed job's message, with its cause when the printer model's database
// is damaged: the driver's own word then names no file.
std::string with_damage(const Package& p, const std::string& message) {
  if (p.ui.empty()) return message;
  const auto damaged = damaged_model_database(p.data);
  if (!damaged || message.find(*damaged) != std::string::npos) return message;
  // "... failed (error N)" says the error again after the cause.
  std::string said = message;
  if (const std::size_t at = said.rfind(" (error "); at != std::string::npos && said.back() == ')') said.erase(at);
  return said + ": " + *damaged;
}

}  // namespace

bool parse_command_line(int argc, char** argv, Options& o, std::string& message) {
  if (vorl::tools::asks_for_help(argc, argv)) {
    o.help = true;
    return true;
  }
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&](std::filesystem::path& out) {
      if (i + 1 >= argc) {
        message = a + " needs a value";
        return false;
      }
      out = argv[++i];
      return true;
    };
    // An option that may be given more than once.
    auto another = [&](std::vector<std::string>& out, const char* form) {
      if (i + 1 >= argc) {
        message = a + " needs " + form;
        return false;
      }
      out.push_back(argv[++i]);
      return true;
    };
    if (a == "--package") {
      if (!value(o.package)) return false;
    } else if (a == "--devmode") {
      if (!value(o.devmode)) return false;
    } else if (a == "--fact") {
      if (!another(o.facts, "NAME=VALUE")) return false;
    } else if (a == "--machine") {
      if (!value(o.machine)) return false;
    } else if (a == "--output" || a == "-o") {
      if (!value(o.output)) return false;
    } else if (a == "--set") {
      if (!another(o.settings, "name=value")) return false;
    } else if (a == "--progress") {
      o.progress = true;
    } else if (a == "--keep-spool") {
      o.keep_spool = true;
    } else if (a.size() > 1 && a[0] == '-') {
      message = "unknown option " + a;
      return false;
    } else if (o.document.empty()) {
      o.document = a;
    } else {
      message = "one document at a time: " + a;
      return false;
    }
  }
  std::string missing;
  for (const auto& [given, what] : {std::pair{&o.package, "--package PACKAGE.json"}, {&o.machine, "--machine DIR"},
                                    {&o.output, "--output FILE"}, {&o.document, "DOCUMENT.json"}})
    if (given->empty()) missing += std::string(missing.empty() ? "" : ", ") + what;
  if (!missing.empty()) {
    message = "missing " + missing + " (vorl-print --help tells more)";
    return false;
  }
  return true;
}

namespace {

// The first option whose text holds a NUL, which no file name, setting or
// fact can carry (the rest would be cut off); empty when none does.
std::string option_with_nul(const Options& o) {
  const auto nul = [](const std::string& s) { return s.find('\0') != std::string::npos; };
  for (const auto& [path, name] : {std::pair{&o.package, "--package"}, {&o.machine, "--machine"},
                                   {&o.output, "--output"}, {&o.document, "the document"}, {&o.devmode, "--devmode"}})
    if (nul(path->string())) return name;
  for (const std::string& s : o.settings)
    if (nul(s)) return "--set " + s.substr(0, s.find('='));
  for (const std::string& f : o.facts)
    if (nul(f)) return "--fact " + f.substr(0, f.find('='));
  return {};
}

}  // namespace

int run(const Options& o, std::ostream& report, std::ostream& err) {
  // Every message may quote the document's, the package's or the command
  // line's text: its control characters are shown escaped.
  auto say = [&](const std::string& text) { err << kName << shown(text) << "\n"; };
  std::string error;
  if (const std::string which = option_with_nul(o); !which.empty()) {
    say(which + ": must not hold a NUL (\\u0000)");
    return 2;
  }
  std::vector<std::pair<std::string, std::string>> facts;
  for (const std::string& f : o.facts) {
    std::string name, value;
    if (!parse_fact(f, name, value, error)) {
      say(error);
      return 2;
    }
    facts.emplace_back(name, value);
  }
  auto doc = read_document(o.document, error);
  if (!doc) {
    say(o.document.string() + ": " + error);
    return 2;
  }
  // A DEVMODE an application got from the printer's sheet is the job's
  // settings as they are: the document's own do not go over it.
  std::optional<std::vector<std::uint8_t>> given_devmode;
  if (!o.devmode.empty()) {
    given_devmode = read_devmode_file(o.devmode, error);
    if (!given_devmode) {
      say(error);
      return 2;
    }
    doc->settings.clear();
  }
  for (const std::string& s : o.settings) {
    auto setting = parse_setting(s, error);
    if (!setting) {
      say(error);
      return 2;
    }
    doc->settings[setting->first] = setting->second;
  }
  auto package = read_package(o.package, error);
  if (!package) {
    say(error);
    return 2;
  }
  if (!vplat::open_machine(o.machine, &error)) {
    say("cannot open the machine at " + o.machine.string() + ": " + error);
    return 1;
  }
  // Nothing prints for an output that cannot take it (the machine's folder,
  // made now, may be the one it goes into).
  if (const std::string why = output_problem(o.output); !why.empty()) {
    say("cannot write " + output_name(o.output) + ": " + why);
    return 2;
  }
  for (const auto& [name, value] : facts)
    if (!vplat::set_machine_fact(name, value)) {
      say("cannot set the machine fact " + name);
      return 1;
    }
  if (!install_package(*package, error)) {
    say(with_damage(*package, error));
    return 1;
  }
  // Jobs that runners killed before they sent them leave the queue, and the
  // files they made for their jobs go.
  if (!remove_unsent_jobs(error) || !remove_left_temp_files(error)) {
    say(error);
    return 1;
  }
  if (given_devmode) {
    const int mine = check_driver_devmode(*package, *given_devmode, error);
    if (mine <= 0) {
      say(mine == 0 ? o.devmode.string() + ": " + error : error);
      return mine == 0 ? 2 : 1;
    }
  }
  bool machine_failed = false;
  // A settings file made for the job is read when its document starts, and
  // goes when the runner returns.
  ClaimedTempFile settings_file;
  std::vector<std::string> notes;
  auto devmode = job_devmode(*package, doc->settings, error, &machine_failed,
                             given_devmode ? &*given_devmode : nullptr, &settings_file, &notes);
  if (!devmode) {
    say(machine_failed ? with_damage(*package, error) : error);
    return machine_failed ? 1 : 2;
  }
  // What a sheet would have told the user of the job's choices.
  for (const std::string& note : notes) say("warning: " + note);
  Progress progress;
  if (o.progress)
    progress = [&](std::size_t page, std::size_t pages) {
      err << kName << "printing page " << page << " of " << pages << "\n" << std::flush;
    };
  const Warning warning = [&](const std::string& text) { say("warning: " + text); };
  bool document_fault = false;
  JobClaim claim;
  const Started started = [&](DWORD id, std::string& why) { return claim.take(id, why); };
  auto job = print_document(*doc, package->printer, *devmode, progress, error, &document_fault, warning, started);
  if (!job) claim.drop();
  if (!job && document_fault) {
    say(o.document.string() + ": " + error);
    return 2;
  }
  if (!job) {
    say(with_damage(*package, error));
    return 1;
  }
  const auto spool = vplat::spool_file_of_job(*job);
  if (!spool) {
    claim.drop();
    say("the spool job " + std::to_string(*job) + " was not finished");
    return 1;
  }
  // Handed over or copied out is printed: the job leaves the spool unless
  // the user keeps it, also when the output fails. One that stays without
  // being kept is the next runner's to remove.
  const Delivery d = deliver(*spool, o.output, *job, o.keep_spool);
  if (o.keep_spool || (d.left && *d.left)) claim.settle();
  const bool stays = o.keep_spool || (d.left && !*d.left);
  if (!d.ok) {
    say("cannot write " + output_name(o.output) + ": " + d.error +
        (stays ? " (the job stays in the machine's spool as spool job " + std::to_string(*job) + ")" : ""));
    return 1;
  }
  if (!o.keep_spool && stays) say("warning: the printed spool job " + std::to_string(*job) + " stays in the machine");
  // What the job holds: an EPS file holds the document's first sheet.
  const std::size_t pages = doc->page_count();
  const JobPages held = job_pages(*package, *devmode, pages);
  const std::string count = held.pages == pages ? std::to_string(pages) + (pages == 1 ? " page" : " pages")
                                                : std::to_string(held.pages) + " of the " + std::to_string(pages) +
                                                      (pages == 1 ? " page" : " pages");
  report << kName
         << shown("printed " + count + " of \"" + (doc->title.empty() ? "Document" : doc->title) + "\"" +
                  (held.eps ? " as an EPS file of its first sheet" : "") + " on \"" + package->printer +
                  "\" (spool job " + std::to_string(*job) + "): " + std::to_string(d.size) + " bytes written to " +
                  output_name(o.output))
         << "\n";
  return 0;
}

}  // namespace runner
