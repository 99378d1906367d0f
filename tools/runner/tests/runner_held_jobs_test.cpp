// The PCL driver's held jobs printed by the runner: each job mode with the
// entries of its dialog given as keys, the job header read from the written
// stream; a held job without them, and each entry its dialog's box refuses,
// refused before anything prints, naming what is missing or the rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "driver_module.h"
#include "drivershared/scrambler.h"
#include "pclcommon/settings/settings_view.h"
#include "render_tool.h"
#include "runner_fixture.h"
#include "vplat/kernel.h"
#include "vplat/registry.h"

namespace {

namespace fs = std::filesystem;

// One page: a red square and a line of text.
constexpr const char* kOnePage = R"({
  "title": "Held",
  "pages": [{"items": [{"type": "rect", "x": 10, "y": 10, "w": 40, "h": 40, "fill": {"color": "#E61414"}},
                       {"type": "text", "x": 10, "y": 60, "text": "Held job"}]}]
})";

class RunnerHeldJobsTest : public runner_test::InstalledPrinterFixture {
 protected:
  void SetUp() override {
    InstalledPrinterFixture::SetUp();
    options_.package = VORL_PCL_PACKAGE;
    options_.document = dir_ / "one.json";
    std::ofstream(options_.document) << kOnePage;
    // A known key, so that the encoded PIN and code are written out here.
    std::string error;
    ASSERT_TRUE(vplat::open_machine(options_.machine, &error)) << error;
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, kScramblerKeyPath, 0, nullptr, 0, KEY_WRITE, nullptr,
                                             &key, nullptr));
    const std::array<std::uint8_t, 4> known = {1, 2, 3, 4};
    EXPECT_EQ(ERROR_SUCCESS, RegSetValueExW(key, kScramblerKeyValue, 0, REG_BINARY, known.data(), 4));
    RegCloseKey(key);
    vplat::close_machine();
  }

  // A file holding a secret, as the runner reads one: "@" and its path.
  std::string Secret(const std::string& name, const std::string& text) {
    std::ofstream(dir_ / name) << text << "\n";
    return "@" + (dir_ / name).string();
  }

  // Prints with `settings` on 16 May 2024 at 09:30, the answer.
  int Print(std::vector<std::string> settings) {
    options_.settings = std::move(settings);
    const vplat::ScopedClock clock(SYSTEMTIME{2024, 5, 3, 16, 9, 30, 0, 0}, 0);
    const int code = run();
    vplat::close_machine();
    return code;
  }

  // The PJL header's lines of the job written.
  std::vector<std::string> HeaderLines() const {
    const std::string job = output();
    std::vector<std::string> lines;
    const std::size_t end = job.find(") HP-PCL XL");
    std::size_t at = 0;
    while (at < end) {
      const std::size_t next = job.find('\n', at);
      if (next == std::string::npos || next > end) break;
      std::string line = job.substr(at, next - at);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
      at = next + 1;
    }
    return lines;
  }
};

bool Holds(const std::vector<std::string>& lines, const std::string& text) {
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\n";
  return s;
}

// Each held job mode with what its dialog sets: the header carries the
// user, the PIN and the box's code in the printer's encoding ("7391" XOR
// 01 02 03 04 in Base64 is "NjE6NQ=="), the box and the job's name, the
// start; the PIN and the code in the clear are nowhere in the job. The
// user and the PIN stay with the user's printer for the next secure job.
TEST_F(RunnerHeldJobsTest, EachHeldJobCarriesWhatItsDialogSets) {
  const std::string pin = Secret("pin", "7391"), code = Secret("code", "12345678901234567890");
  struct Case {
    const char* name;
    std::vector<std::string> settings;
    std::vector<std::string> carries;  // a line starting with '!' must not be there
  };
  const Case cases[] = {
      {"secure", {"job_mode=1", "secure_user=ann", "secure_pin=" + pin, "job_name=Payroll"},
       {"@PJL SET JOBATTR=\"@USID=ann\"", "@PJL SET JOBATTR=\"@PWEN=NjE6NQ==\"", "@PJL SET JOBATTR=\"@JOBN=Payroll\"",
        "@PJL SET HOLD=ON"}},
      {"secure again, the user and PIN kept", {"job_mode=1"},
       {"@PJL SET JOBATTR=\"@USID=ann\"", "@PJL SET JOBATTR=\"@PWEN=NjE6NQ==\"", "@PJL SET HOLD=ON"}},
      {"sample", {"job_mode=2", "secure_user=bob"}, {"@PJL SET JOBATTR=\"@USID=bob\"", "@PJL SET HOLD=ON", "!@PWEN="}},
      {"box", {"job_mode=3", "box_number=5", "box_code=" + code, "job_name=Boxjob"},
       {"@PJL SET JOBATTR=\"@BXNO=5\"", "@PJL SET JOBATTR=\"@PWEN=MDAwMDQ0NDw4MjI2MjY2MjY6OjQ=\"",
        "@PJL SET JOBATTR=\"@JOBN=Boxjob\"", "!@PJL SET HOLD="}},
      {"box named after its document", {"job_mode=3", "box_number=500", "job_name_from=1"},
       {"@PJL SET JOBATTR=\"@BXNO=500\"", "@PJL SET JOBATTR=\"@JOBN=Held\"", "!@PWEN="}},
      {"delayed", {"job_mode=4", "delay_hour=23", "delay_minute=59"},
       {"@PJL SET JOBATTR=\"@TIME=2024:05:16:23:59\"", "!@PJL SET HOLD="}},
      {"delayed to tomorrow", {"job_mode=4", "delay_hour=7", "delay_minute=5"},
       {"@PJL SET JOBATTR=\"@TIME=2024:05:17:07:05\""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(Print(c.settings), 0) << err_.str();
    const std::vector<std::string> lines = HeaderLines();
    for (const std::string& line : c.carries) {
      if (line[0] == '!') EXPECT_FALSE(Holds(lines, line.substr(1))) << line << "\n" << Joined(lines);
      else EXPECT_TRUE(Holds(lines, line)) << line << "\n" << Joined(lines);
    }
    const std::string job = output();
    EXPECT_EQ(job.find("7391"), std::string::npos);
    EXPECT_EQ(job.find("12345678901234567890"), std::string::npos);
    // The settings file made for the box job's name and code is gone.
    for (const auto& e : fs::recursive_directory_iterator(options_.machine))
      EXPECT_NE(e.path().filename().string().rfind("KVF", 0), 0u) << e.path();
    if (std::string(c.name) != "secure") continue;
    // The secure job renders.
    if (!vtest::RendererMissing().empty()) continue;
    fs::copy_file(options_.output, dir_ / "secure.prn");
    const std::string command = "'" + vtest::RenderTool().string() + "' '" + (dir_ / "secure.prn").string() + "' '" +
                                (dir_ / "rendered").string() + "' 50 1 >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
    fs::create_directories(VORL_RUNNER_TEST_PICTURES);
    fs::copy_file(dir_ / "rendered" / "page-1.png", fs::path(VORL_RUNNER_TEST_PICTURES) / "held_secure_page-1.png",
                  fs::copy_options::overwrite_existing);
  }
}

// What a held job lacks, and each entry a dialog's box refuses, is refused
// before anything prints (exit code 2, no output), naming the keys or the
// rule. A secret is never taken from the command line.
TEST_F(RunnerHeldJobsTest, WhatAHeldJobLacksAndWhatItsBoxesRefuseIsRefused) {
  const std::string pin = Secret("pin", "7391"), letters = Secret("letters", "abcd"),
                    long_pin = Secret("long", "1234567890123"), short_code = Secret("short", "123456789012"),
                    full_width = Secret("wide", "\xEF\xBC\x95\xEF\xBC\x96\xEF\xBC\x97\xEF\xBC\x98");
  const std::string user25(25, 'u'), name25(25, 'n');
  const struct {
    std::vector<std::string> settings;
    std::string said;
  } cases[] = {
      {{"job_mode=1"}, "setting job_mode: 1 (Secure Print) needs secure_user and secure_pin, as its dialog does"},
      {{"job_mode=1", "secure_user=ann"}, "setting job_mode: 1 (Secure Print) needs secure_pin, as its dialog does"},
      {{"job_mode=1", "secure_pin=" + pin}, "setting job_mode: 1 (Secure Print) needs secure_user, as its dialog does"},
      {{"job_mode=2"}, "setting job_mode: 2 (Sample Print) needs secure_user, as its dialog does"},
      {{"job_mode=3"}, "setting job_mode: 3 (Box Print) needs box_number and job_name, as its dialog does"},
      {{"job_mode=3", "job_name=Boxjob"}, "setting job_mode: 3 (Box Print) needs box_number, as its dialog does"},
      {{"job_mode=4"}, "setting job_mode: 4 (Delayed Print) needs delay_hour and delay_minute, as its dialog does"},
      {{"job_mode=4", "delay_hour=7"}, "setting job_mode: 4 (Delayed Print) needs delay_minute, as its dialog does"},
      {{"job_mode=4", "delay_hour=24", "delay_minute=0"}, "setting delay_hour: must be a number from 0 to 23"},
      {{"job_mode=4", "delay_hour=7", "delay_minute=60"}, "setting delay_minute: must be a number from 0 to 59"},
      {{"secure_user=   "}, "setting secure_user: must not be only blanks"},
      // A character refused is named; one the code page lacks is never sent
      // as another (the machine's code page is 1252).
      {{"secure_user=a\"b"},
       "setting secure_user: the character \" (U+0022) cannot be used: it may hold only digits, the letters A to Z and "
       "a to z, blanks, '-', '.' and '_', and the code page's double-byte characters"},
      {{"secure_user=M\xC3\xBCller"},
       "setting secure_user: the character \xC3\xBC (U+00FC) cannot be used: it may hold only digits, the letters A to "
       "Z and a to z, blanks, '-', '.' and '_', and the code page's double-byte characters"},
      {{"job_mode=2", "secure_user=\xC5\x91rs"},
       "setting secure_user: the character \xC5\x91 (U+0151) cannot be sent to the printer: the machine's ANSI code "
       "page (1252) has no such character"},
      {{"job_mode=2", "secure_user=ann", "job_name=\xC5\x91rs"},
       "setting job_name: the character \xC5\x91 (U+0151) cannot be sent to the printer: the machine's ANSI code "
       "page (1252) has no such character"},
      {{"secure_pin=" + full_width}, "setting secure_pin: may hold only digits"},
      {{"secure_user=" + user25}, "setting secure_user: must be at most 24 characters (bytes in the ANSI code page)"},
      {{"secure_pin=7391"},
       "setting secure_pin: a secret on the command line is seen by every user of the machine; give - to read it "
       "from standard input, or @FILE to read it from a file"},
      {{"secure_pin=" + letters}, "setting secure_pin: may hold only digits"},
      {{"secure_pin=" + long_pin}, "setting secure_pin: must be at most 12 characters (bytes in the ANSI code page)"},
      {{"box_number=0"}, "setting box_number: must be a number from 1 to 500"},
      {{"box_number=501"}, "setting box_number: must be a number from 1 to 500"},
      {{"box_code=" + short_code}, "setting box_code: must be all 20 digits, or none"},
      {{"job_mode=3", "box_number=5", "job_name=   "}, "setting job_name: must not be only blanks"},
      {{"job_mode=1", "job_name=" + name25}, "setting job_name: must be at most 24 characters (bytes in the ANSI code page)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Joined(c.settings));
    EXPECT_EQ(Print(c.settings), 2);
    EXPECT_EQ(err_.str(), "vorl-print: " + c.said + "\n");
    EXPECT_FALSE(fs::exists(options_.output));
  }
}

// A job the runner refuses keeps nothing of what it gives, whatever refuses
// it: the next secure job is held for the earlier user with the earlier
// PIN ("1234" XOR 01 02 03 04 in Base64 is "MDAwMA==").
TEST_F(RunnerHeldJobsTest, ARefusedJobKeepsNotItsUserNorItsPin) {
  ASSERT_EQ(0, Print({"job_mode=1", "secure_user=ann", "secure_pin=" + Secret("ann", "1234")})) << err_.str();
  const std::vector<std::string> bob = {"job_mode=1", "secure_user=bob", "secure_pin=" + Secret("bob", "5678")};
  const struct {
    std::vector<std::string> settings;  // beside bob's
    const char* refused;                // the start of what the runner says
  } cases[] = {
      {{"pages_per_sheet=3"}, "setting pages_per_sheet: must be one of"},
      {{"page_layout=2", "duplex=simplex"}, "setting duplex: simplex cannot stand with page_layout 2"},
      {{"copies=1000"}, "setting copies: must be"},
      {{"watermark_name=Nothing"}, "setting watermark_name: "},
      {{"job_name=" + std::string(25, 'n')}, "setting job_name: must be at most 24 characters"},
      {{"box_number=0"}, "setting box_number: must be a number from 1 to 500"},
      {{"secure_pin=@/dev/zero"}, "setting secure_pin: the secret must not hold a NUL"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Joined(c.settings));
    std::vector<std::string> settings = bob;
    settings.insert(settings.end(), c.settings.begin(), c.settings.end());
    EXPECT_EQ(2, Print(settings));
    EXPECT_EQ(0u, err_.str().find("vorl-print: " + std::string(c.refused))) << err_.str();
    ASSERT_EQ(0, Print({"job_mode=1"})) << err_.str();
    const std::vector<std::string> header = HeaderLines();
    EXPECT_TRUE(Holds(header, "@PJL SET JOBATTR=\"@USID=ann\"")) << Joined(header);
    EXPECT_TRUE(Holds(header, "@PJL SET JOBATTR=\"@PWEN=MDAwMA==\"")) << Joined(header);
  }
}

// A DEVMODE an application brings with a held job but not what holding it
// needs is refused the same way, naming the job's job mode; the keys given
// beside it complete it.
TEST_F(RunnerHeldJobsTest, ADevmodeHoldingAJobWithoutItsEntriesIsRefusedUnlessTheJobGivesThem) {
  HANDLE printer = InstalledPrinter(VORL_PCL_PACKAGE);
  ASSERT_TRUE(printer);
  Bytes dm = ApplicationDevmode(printer);
  ClosePrinter(printer);
  {
    const runner::DriverModule driver(package_.ui);
    ASSERT_TRUE(driver.loaded());
    ASSERT_EQ(SettingsView(dm, {}).SetNumber(vorl::DDMID::JobType, 1), SettingStatus::Ok);
  }
  vplat::close_machine();
  WriteFile(dir_ / "secure.devmode", dm);
  options_.devmode = dir_ / "secure.devmode";
  EXPECT_EQ(Print({}), 2);
  EXPECT_EQ(err_.str(),
            "vorl-print: the job's job_mode 1 (Secure Print) needs secure_user and secure_pin, as its dialog does\n");
  ASSERT_EQ(Print({"secure_user=ann", "secure_pin=" + Secret("pin", "7391")}), 0) << err_.str();
  const std::vector<std::string> lines = HeaderLines();
  EXPECT_TRUE(Holds(lines, "@PJL SET JOBATTR=\"@USID=ann\"")) << Joined(lines);
  EXPECT_TRUE(Holds(lines, "@PJL SET HOLD=ON")) << Joined(lines);
}

}  // namespace
