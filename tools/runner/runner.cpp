// The print runner's steps, from the command line to the output file.
#include "runner.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <ostream>
#include <vector>

#include "help.h"
#include "package.h"
#include "render.h"
#include "vplat/machine.h"
#include "vplat/spooler.h"

namespace runner {

const char* const kUsage =
    "usage: vorl-print --package PACKAGE.json --machine DIR --output FILE [--set name=value]... [--progress]\n"
    "                  [--keep-spool] DOCUMENT.json\n"
    "Prints DOCUMENT.json through a driver package installed into the machine under DIR, and writes the\n"
    "job stream the driver made to FILE.\n"
    "  --package PACKAGE.json  the driver package to install and print with\n"
    "  --machine DIR           the machine's root directory, made when missing\n"
    "  -o, --output FILE       where the job stream goes\n"
    "  --set name=value        a job setting over the document's own; may be given more than once\n"
    "  --progress              write \"printing page N of M\" before each page (on by itself on a terminal)\n"
    "  --keep-spool            keep the printed job and its spool file in the machine\n"
    "  -h, --help              print this and exit\n"
    "Exit codes: 0 printed, 1 the job or a call of the machine failed, 2 bad options, document, package or\n"
    "setting.\n";

namespace {

// Copies the spool file to the output: a job stream runs to gigabytes. Blocks
// of 128 KiB cost the least system time measured: a copy inside the kernel
// (sendfile) and blocks of 512 KiB or more took several times as much.
// `size` counts what was written.
bool copy_out(const std::filesystem::path& from, const std::filesystem::path& to, std::uintmax_t& size) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (out < 0) {
    ::close(in);
    return false;
  }
  constexpr std::size_t kBlock = std::size_t{128} << 10;
  std::vector<char> buffer(kBlock);
  bool ok = true;
  for (;;) {
    const ssize_t n = ::read(in, buffer.data(), kBlock);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    for (ssize_t done = 0; ok && done < n;) {
      const ssize_t w = ::write(out, buffer.data() + done, static_cast<std::size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) ok = false;
      else done += w;
    }
    if (!ok) break;
    size += static_cast<std::uintmax_t>(n);
  }
  ::close(in);
  if (::close(out) != 0) ok = false;
  return ok;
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
    if (a == "--package") {
      if (!value(o.package)) return false;
    } else if (a == "--machine") {
      if (!value(o.machine)) return false;
    } else if (a == "--output" || a == "-o") {
      if (!value(o.output)) return false;
    } else if (a == "--set") {
      if (i + 1 >= argc) {
        message = "--set needs name=value";
        return false;
      }
      o.settings.push_back(argv[++i]);
    } else if (a == "--progress") {
      o.progress = true;
    } else if (a == "--keep-spool") {
      o.keep_spool = true;
    } else if (!a.empty() && a[0] == '-') {
      message = "unknown option " + a;
      return false;
    } else if (o.document.empty()) {
      o.document = a;
    } else {
      message = "one document at a time: " + a;
      return false;
    }
  }
  if (o.document.empty() || o.package.empty() || o.machine.empty() || o.output.empty()) {
    message = kUsage;
    message.pop_back();  // the caller ends the line
    return false;
  }
  return true;
}

int run(const Options& o, std::ostream& out, std::ostream& err) {
  std::string error;
  auto doc = read_document(o.document, error);
  if (!doc) {
    err << o.document.string() << ": " << error << "\n";
    return 2;
  }
  for (const std::string& s : o.settings) {
    auto setting = parse_setting(s, error);
    if (!setting) {
      err << error << "\n";
      return 2;
    }
    doc->settings[setting->first] = setting->second;
  }
  auto package = read_package(o.package, error);
  if (!package) {
    err << error << "\n";
    return 2;
  }
  if (!vplat::open_machine(o.machine, &error)) {
    err << "cannot open the machine at " << o.machine.string() << ": " << error << "\n";
    return 1;
  }
  if (!install_package(*package, error)) {
    err << error << "\n";
    return 1;
  }
  bool machine_failed = false;
  auto devmode = job_devmode(*package, doc->settings, error, &machine_failed);
  if (!devmode) {
    err << error << "\n";
    return machine_failed ? 1 : 2;
  }
  Progress progress;
  if (o.progress)
    progress = [&](std::size_t page, std::size_t pages) {
      err << "printing page " << page << " of " << pages << "\n" << std::flush;
    };
  auto job = print_document(*doc, package->printer, *devmode, progress, error);
  if (!job) {
    err << error << "\n";
    return 1;
  }
  const auto spool = vplat::spool_file_of_job(*job);
  if (!spool) {
    err << "the spool job " << *job << " was not finished\n";
    return 1;
  }
  // Streamed rather than copied as a file: the output may be a device or a
  // pipe (/dev/null, /dev/stdout) that cannot be replaced or measured.
  std::uintmax_t size = 0;
  if (!copy_out(*spool, o.output, size)) {
    err << "cannot write " << o.output.string() << "\n";
    return 1;
  }
  // Copied out is printed: the job leaves the spool unless the user keeps it.
  // The output is there all the same when it cannot leave.
  if (!o.keep_spool && !vplat::job_printed(*job))
    err << "warning: the printed spool job " << *job << " stays in the machine\n";
  out << "printed " << doc->pages.size() << (doc->pages.size() == 1 ? " page" : " pages") << " of \""
      << (doc->title.empty() ? "Document" : doc->title) << "\" on \"" << package->printer << "\" (spool job "
      << *job << "): " << size << " bytes written to " << o.output.string() << "\n";
  return 0;
}

}  // namespace runner
