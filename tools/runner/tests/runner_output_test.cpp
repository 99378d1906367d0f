// Where the runner puts a job's stream: standard output carries the stream
// and nothing else, an output that cannot be written is found before the job
// prints, and an output that fails afterwards leaves no spool job behind.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <regex>

#include "render_tool.h"
#include "runner_fixture.h"
#include "vplat/gdi_services.h"
#include "vplat/spooler.h"

extern char** environ;

namespace {

using runner_test::file_bytes;
using runner_test::spool_files;
namespace fs = std::filesystem;

// Runs vorl-print as a user runs it from a shell: standard output into the
// file `out`, standard error into `err`. Its exit code, -1 when it did not run.
int run_program(const std::vector<std::string>& args, const fs::path& out, const fs::path& err) {
  std::vector<char*> argv{const_cast<char*>(VORL_PRINT_PROGRAM)};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, VORL_PRINT_PROGRAM, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// The same with standard output a pipe the test reads to its end.
int run_program_into_pipe(const std::vector<std::string>& args, std::string& read, const fs::path& err) {
  std::vector<char*> argv{const_cast<char*>(VORL_PRINT_PROGRAM)};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, VORL_PRINT_PROGRAM, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_ends[1]);
  char block[1 << 16];
  for (ssize_t n; (n = ::read(pipe_ends[0], block, sizeof block)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    read.append(block, static_cast<std::size_t>(n));
  }
  ::close(pipe_ends[0]);
  if (spawned != 0) return -1;
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

class RunnerOutputTest : public runner_test::RunnerFixture {
 protected:
  std::vector<std::string> arguments(const std::string& output) const {
    return {"--package", options_.package.string(), "--machine", options_.machine.string(), "--output", output,
            options_.document.string()};
  }
};

// The recording driver's stream names its spool job; two jobs differ in
// nothing else.
std::string without_job_number(const std::string& stream) {
  return std::regex_replace(stream, std::regex(" job=[0-9]+ "), " job=N ");
}

// Written to standard output, by "-" or by /dev/stdout, redirected to a
// file or read from a pipe, the stream is the job's stream alone: the line
// saying what was printed goes to standard error.
TEST_F(RunnerOutputTest, StandardOutputCarriesTheStreamAlone) {
  const fs::path err = dir_ / "messages", out = dir_ / "stdout.prn";
  ASSERT_EQ(0, run_program(arguments(options_.output.string()), dir_ / "nothing", err)) << file_bytes(err);
  const std::string from_file = without_job_number(output());
  ASSERT_EQ(0u, from_file.find("DrvStartDoc doc=\"Vorl sample document\""));
  EXPECT_EQ("", file_bytes(dir_ / "nothing"));
  struct Case {
    const char* name;
    const char* output;
    bool pipe;
    const char* written_to;
  };
  const Case cases[] = {
      {"- redirected", "-", false, "standard output"},
      {"/dev/stdout redirected", "/dev/stdout", false, "/dev/stdout"},
      {"- into a pipe", "-", true, "standard output"},
      {"/dev/stdout into a pipe", "/dev/stdout", true, "/dev/stdout"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string stream;
    const int code = c.pipe ? run_program_into_pipe(arguments(c.output), stream, err)
                            : run_program(arguments(c.output), out, err);
    if (!c.pipe) stream = file_bytes(out);
    const std::string said = file_bytes(err);
    ASSERT_EQ(0, code) << said;
    EXPECT_EQ(from_file, without_job_number(stream));
    EXPECT_TRUE(std::regex_match(said, std::regex("vorl-print: printed 3 pages of \"Vorl sample document\" on "
                                                  "\"Vorl Recording Printer\" \\(spool job [0-9]+\\): " +
                                                  std::to_string(stream.size()) + " bytes written to " +
                                                  c.written_to + "\n")))
        << said;
  }
  // Every job printed has left the machine.
  EXPECT_TRUE(spool_files(options_.machine).empty());
}

// A PCL XL job written to standard output renders as the same job written
// to a file: every page alike, pixel for pixel.
TEST_F(RunnerOutputTest, AJobOnStandardOutputRendersAsTheFileDoes) {
  options_.package = VORL_PCL_PACKAGE;
  const fs::path err = dir_ / "messages", out = dir_ / "stdout.prn";
  ASSERT_EQ(0, run_program(arguments(options_.output.string()), dir_ / "nothing", err)) << file_bytes(err);
  ASSERT_EQ(0, run_program(arguments("-"), out, err)) << file_bytes(err);
  const std::string stream = file_bytes(out);
  ASSERT_EQ(0u, stream.find("\x1B%-12345X@PJL")) << stream.substr(0, 80);
  if (!vtest::RendererMissing().empty()) GTEST_SKIP() << vtest::RendererMissing();
  const fs::path pictures = fs::path(VORL_RUNNER_TEST_PICTURES) / "stdout";
  fs::create_directories(pictures);
  auto render = [&](const fs::path& job, const std::string& name) {
    const std::string command = "'" + vtest::RenderTool().string() + "' '" + job.string() + "' '" +
                                (pictures / name).string() + "' 50 8 >/dev/null 2>&1";
    return std::system(command.c_str());
  };
  // Two collated copies of three pages, duplex: eight sides.
  ASSERT_EQ(0, render(options_.output, "file"));
  ASSERT_EQ(0, render(out, "stdout"));
  for (int page = 1; page <= 8; ++page) {
    SCOPED_TRACE(page);
    vplat::DibPicture from_file, from_stdout;
    const std::string name = "page-" + std::to_string(page) + ".png";
    ASSERT_TRUE(vplat::read_png(pictures / "file" / name, from_file));
    ASSERT_TRUE(vplat::read_png(pictures / "stdout" / name, from_stdout));
    EXPECT_EQ(from_file.width(), from_stdout.width());
    EXPECT_EQ(from_file.height(), from_stdout.height());
    EXPECT_TRUE(from_file.bits == from_stdout.bits);
  }
}

// An output that cannot be written is found before anything prints: the
// runner says why, as bad input, and writes nothing, neither the output nor
// a spool job.
TEST_F(RunnerOutputTest, AnOutputThatCannotBeWrittenIsRefusedBeforeTheJobPrints) {
  std::ofstream(dir_ / "a file") << "x";
  fs::create_directories(dir_ / "read-only");
  std::ofstream(dir_ / "read-only" / "job.out") << "before";
  fs::permissions(dir_ / "read-only" / "job.out", fs::perms(0444));
  fs::permissions(dir_ / "read-only", fs::perms(0555));
  struct Case {
    const char* name;
    fs::path output;
    int error;
  };
  const Case cases[] = {
      {"a folder that is not there", dir_ / "missing" / "job.out", ENOENT},
      {"a folder", dir_, EISDIR},
      {"below a file", dir_ / "a file" / "job.out", ENOTDIR},
      {"a read-only file", dir_ / "read-only" / "job.out", EACCES},
      {"a new file in a read-only folder", dir_ / "read-only" / "new.out", EACCES},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The system's administrator writes where the modes say no one may.
    if (c.error == EACCES && ::geteuid() == 0) {
      std::cout << "run as root: " << c.name << " left out\n";
      continue;
    }
    options_.output = c.output;
    EXPECT_EQ(2, run());
    EXPECT_EQ("vorl-print: cannot write " + c.output.string() + ": " + std::strerror(c.error) + "\n", err_.str());
    EXPECT_EQ("", out_.str());
    EXPECT_TRUE(spool_files(options_.machine).empty());
    vplat::close_machine();
  }
  EXPECT_FALSE(fs::exists(dir_ / "missing"));
  EXPECT_FALSE(fs::exists(dir_ / "read-only" / "new.out"));
  EXPECT_EQ("before", file_bytes(dir_ / "read-only" / "job.out"));
  fs::permissions(dir_ / "read-only", fs::perms(0755));
}

// An output that fails while the stream is written to it (a full disk)
// fails the job with the reason, and the job does not stay in the spool
// unless the user keeps it.
TEST_F(RunnerOutputTest, AnOutputThatFailsLeavesNoSpoolJob) {
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full to fill";
  options_.output = "/dev/full";
  EXPECT_EQ(1, run());
  EXPECT_EQ("vorl-print: cannot write /dev/full: " + std::string(std::strerror(ENOSPC)) + "\n", err_.str());
  EXPECT_TRUE(vplat::spool_jobs(u"Vorl Recording Printer").empty());
  vplat::close_machine();
  EXPECT_TRUE(spool_files(options_.machine).empty());

  options_.keep_spool = true;
  EXPECT_EQ(1, run());
  EXPECT_TRUE(std::regex_match(err_.str(), std::regex("vorl-print: cannot write /dev/full: .*\\(the job stays in the "
                                                      "machine's spool as spool job [0-9]+\\)\n")))
      << err_.str();
  EXPECT_EQ(1u, vplat::spool_jobs(u"Vorl Recording Printer").size());
}

}  // namespace
