// The print runner's steps, from the command line to the output file.
#include "runner.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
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

// An output a rename may put in place: a name not taken yet, or a regular
// file of one name that the user may write (a symbolic link, or a file with
// a second name, is written through by the copy). `mode` gets the mode of
// the file there.
bool replaceable(const std::filesystem::path& to, bool& exists, mode_t& mode) {
  struct stat st {};
  if (::lstat(to.c_str(), &st) != 0) {
    exists = false;
    return errno == ENOENT;
  }
  exists = true;
  mode = st.st_mode & 07777;
  return S_ISREG(st.st_mode) && st.st_nlink == 1 && ::access(to.c_str(), W_OK) == 0;
}

// A free name beside `to` for a second link of the spool file.
std::optional<std::filesystem::path> link_beside(const std::filesystem::path& from, const std::filesystem::path& to) {
  const std::filesystem::path dir = to.has_parent_path() ? to.parent_path() : std::filesystem::path(".");
  const std::string stem = "." + to.filename().string() + ".spool-" + std::to_string(::getpid()) + "-";
  for (int i = 0; i < 100; ++i) {
    std::filesystem::path name = dir / (stem + std::to_string(i));
    if (::link(from.c_str(), name.c_str()) == 0) return name;
    if (errno != EEXIST) return std::nullopt;
  }
  return std::nullopt;
}

enum class Handover { moved, copy, failed };

// Hands the spool file of a printed job over as the output without copying
// its bytes (a job stream runs to gigabytes, and every copy goes through the
// page cache twice): a second link of it beside the output, renamed over the
// output once the job has left the spool. Anything else is copied: a device
// or pipe, another file system, a job the user or the printer keeps (the
// output never shares its bytes with a file the machine still holds).
// `left` gets whether the job left the spool once it was asked to; `size`
// the stream's size; `stranded` the second link when it could not be renamed.
Handover hand_over(const std::filesystem::path& from, const std::filesystem::path& to, DWORD job,
                   std::uintmax_t& size, std::optional<bool>& left, std::filesystem::path& stranded) {
  bool exists = false;
  mode_t mode = 0;
  if (!replaceable(to, exists, mode)) return Handover::copy;
  const auto second = link_beside(from, to);
  if (!second) return Handover::copy;
  left = vplat::job_printed(job);
  struct stat st {};
  if (::stat(second->c_str(), &st) != 0) {
    stranded = *second;
    return Handover::failed;
  }
  if (st.st_nlink != 1) {
    // The machine still holds the spool file: copied from there.
    ::unlink(second->c_str());
    return Handover::copy;
  }
  if (!exists) {
    mode = ::umask(0);
    ::umask(mode);
    mode = 0666 & ~mode;
  }
  if (::chmod(second->c_str(), mode) != 0 || ::rename(second->c_str(), to.c_str()) != 0) {
    stranded = *second;
    return Handover::failed;
  }
  size = static_cast<std::uintmax_t>(st.st_size);
  return Handover::moved;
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
  bool bad_page = false;
  auto job = print_document(*doc, package->printer, *devmode, progress, error, &bad_page);
  if (!job && bad_page) {
    err << o.document.string() << ": " << error << "\n";
    return 2;
  }
  if (!job) {
    err << error << "\n";
    return 1;
  }
  const auto spool = vplat::spool_file_of_job(*job);
  if (!spool) {
    err << "the spool job " << *job << " was not finished\n";
    return 1;
  }
  // Handed over or copied out is printed: the job leaves the spool unless
  // the user keeps it. The output is there all the same when it cannot leave.
  std::uintmax_t size = 0;
  std::optional<bool> left;
  std::filesystem::path stranded;
  const Handover how = o.keep_spool ? Handover::copy : hand_over(*spool, o.output, *job, size, left, stranded);
  if (how == Handover::failed) {
    err << "cannot write " << o.output.string() << ": the job stream is in " << stranded.string() << "\n";
    return 1;
  }
  // Streamed rather than copied as a file: the output may be a device or a
  // pipe (/dev/null, /dev/stdout) that cannot be replaced or measured.
  if (how == Handover::copy && !copy_out(*spool, o.output, size)) {
    err << "cannot write " << o.output.string() << "\n";
    return 1;
  }
  if (!o.keep_spool && !left) left = vplat::job_printed(*job);
  if (!o.keep_spool && !*left) err << "warning: the printed spool job " << *job << " stays in the machine\n";
  out << "printed " << doc->page_count() << (doc->page_count() == 1 ? " page" : " pages") << " of \""
      << (doc->title.empty() ? "Document" : doc->title) << "\" on \"" << package->printer << "\" (spool job "
      << *job << "): " << size << " bytes written to " << o.output.string() << "\n";
  return 0;
}

}  // namespace runner
