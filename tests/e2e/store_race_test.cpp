// Jobs started at once on a fresh machine, each the first to need the stores
// the driver makes for a user on first use from an administrator's
// machine-wide keys: the user's paper margins and stamps. Every job prints
// with both whole: the administrator's margins place its page, and the
// administrator's stamp is its watermark.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "job_runs.h"
#include "registry_keys.h"
#include "render_tool.h"
#include "vplat/machine.h"
#include "vplat/windows.h"
#include "xl_decoder.h"

namespace vtest::e2e {
namespace {

// A round is a fresh machine and three jobs; the race shows in most rounds.
// The sanitizer build, several times slower, checks the memory of one, with
// fewer margins to copy, and leaves GhostPCL to the normal build.
#ifdef VORL_SANITIZED_BUILD
constexpr int kRounds = 1;
constexpr int kPapers = 50;
#else
constexpr int kRounds = 2;
constexpr int kPapers = 500;
#endif
constexpr int kJobs = 3;

// The sample model's machine-wide and per-user base key.
constexpr std::u16string_view kModelKey = u"Software\\Hako Vimla\\KV RMQ Printer Driver\\";

// The administrator's margins, in tenths of a millimetre, of many papers
// (the more, the longer a copy takes): A4 (the model's paper 9) 10 mm at the
// top and 30 mm at the left (the first and the third in the key's order),
// 15 mm at the other edges; the others 20 mm each way.
constexpr std::uint16_t kA4 = 9;

// One value of the margins key: the paper, two bytes of 0 and four margins
// of four bytes, little-endian, in the order the key keeps them.
std::vector<std::uint8_t> MarginsValue(std::uint16_t paper, std::array<std::uint32_t, 4> margins) {
  std::vector<std::uint8_t> v = {static_cast<std::uint8_t>(paper), static_cast<std::uint8_t>(paper >> 8), 0, 0};
  for (std::uint32_t m : margins)
    for (int i = 0; i < 4; ++i) v.push_back(static_cast<std::uint8_t>(m >> (8 * i)));
  return v;
}

// A stamp as the stamps key keeps it: 308 bytes, its name (UTF-16, 33
// characters' room) at 0, its text (65) at 66, its colour at 196, frame at
// 208, place at 210 (0x0202: the middle of the page), and the font's
// LOGFONTW at 216: height 28, weight 400, face at 244.
std::vector<std::uint8_t> StampValue(std::u16string_view name, std::u16string_view text) {
  std::vector<std::uint8_t> v(308, 0);
  const auto put = [&](std::size_t at, std::u16string_view s) {
    for (char16_t c : s) {
      v[at++] = static_cast<std::uint8_t>(c);
      v[at++] = static_cast<std::uint8_t>(c >> 8);
    }
  };
  put(0, name);
  put(66, text);
  v[210] = 0x02;
  v[211] = 0x02;
  v[216] = 28;
  v[216 + 16] = 0x90;  // weight 400
  v[216 + 17] = 0x01;
  put(244, u"DejaVu Sans");
  return v;
}

void SetMachineValue(std::u16string_view key, std::u16string_view name, const std::vector<std::uint8_t>& bytes) {
  HKEY h = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, std::u16string(key).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &h, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueExW(h, std::u16string(name).c_str(), 0, REG_BINARY, bytes.data(),
                           static_cast<DWORD>(bytes.size())),
            ERROR_SUCCESS);
  RegCloseKey(h);
}

// A machine with nothing installed but the administrator's keys.
void MakeMachine(const fs::path& root) {
  ASSERT_TRUE(vplat::open_machine(root));
  const std::u16string margins = std::u16string(kModelKey) + u"Paper Margin";
  // A4's last, as the key lists them: a key copied half-way lacks it.
  for (std::uint16_t paper = 1; paper <= kPapers; ++paper)
    if (paper != kA4)
      SetMachineValue(margins, vplat::from_utf8(std::to_string(paper)), MarginsValue(paper, {200, 200, 200, 200}));
  SetMachineValue(margins, u"9", MarginsValue(kA4, {100, 150, 300, 150}));
  SetMachineValue(std::u16string(kModelKey) + u"Stamps", u"House", StampValue(u"House", u"HOUSE COPY"));
  vplat::close_machine();
}

// One page of one box on A4, printed with the user's margins and the
// administrator's stamp.
pid_t StartJob(const fs::path& machine, const fs::path& document, const fs::path& output) {
  return StartProcess({VORL_FAULT_JOB, "--", "--package", VORL_PCL_PACKAGE, "--machine", machine.string(),
                       "--output", output.string(), "--set", "paper_margins=1", "--set",
                       "margins_in_user_store=1", "--set", "watermark_name=House", document.string()},
                      "", output.string() + ".messages");
}

// The page origin of each page of a job stream, in device dots.
std::vector<std::pair<std::int64_t, std::int64_t>> PageOrigins(const std::vector<std::uint8_t>& stream) {
  std::vector<std::pair<std::int64_t, std::int64_t>> out;
  const vtest::xl::JobResult decoded = vtest::xl::DecodeJob(stream);
  EXPECT_TRUE(decoded.ok) << decoded.error;
  for (const vtest::xl::Operation& op : decoded.job.ops)
    if (op.op() == vtest::xl::XLOperator::SetPageOrigin) {
      const vtest::xl::Value* at = op.get(vtest::xl::XLAttribute::PageOrigin);
      out.emplace_back(at ? at->i(0) : -1, at ? at->i(1) : -1);
    }
  return out;
}

TEST(StoreRace, JobsRacingOnAFreshMachinePrintTheUsersMarginsAndStamps) {
  const fs::path dir = FreshDirectory("store_race");
  const fs::path document = dir / "box.json";
  std::ofstream(document) << R"({"title": "Box", "settings": {"paper": "A4"},
    "pages": [{"items": [{"type": "rect", "x": 10, "y": 10, "w": 50, "h": 20}]}]})";
  MakeMachine(dir / "template");
  int wrong = 0;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const fs::path machine = dir / ("machine" + std::to_string(round));
    fs::copy(dir / "template", machine, fs::copy_options::recursive);
    std::array<pid_t, kJobs> pids{};
    std::array<fs::path, kJobs> outputs;
    for (int k = 0; k < kJobs; ++k) {
      outputs[k] = dir / ("r" + std::to_string(round) + "j" + std::to_string(k) + ".prn");
      pids[k] = StartJob(machine, document, outputs[k]);
    }
    for (int k = 0; k < kJobs; ++k) {
      SCOPED_TRACE("job " + std::to_string(k));
      const JobExit exit = Wait(pids[k], outputs[k].string() + ".messages", 300);
      ASSERT_TRUE(exit.exited && exit.code == 0) << exit.Describe();
      // 30 mm and 10 mm at 600 dots an inch.
      const auto origins = PageOrigins(ReadBytes(outputs[k]));
      ASSERT_EQ(origins.size(), 1u);
      if (origins[0] != std::make_pair<std::int64_t, std::int64_t>(708, 236)) ++wrong;
      EXPECT_EQ(origins[0].first, 708);
      EXPECT_EQ(origins[0].second, 236);
    }
    // Nothing is left under a maker's own name.
    ASSERT_TRUE(vplat::open_machine(machine));
    const auto printers = vplat::testing::SubkeyNames(HKEY_CURRENT_USER, std::u16string(kModelKey).c_str());
    ASSERT_EQ(printers.size(), 1u);
    EXPECT_EQ(vplat::testing::SubkeyNames(HKEY_CURRENT_USER, (std::u16string(kModelKey) + printers[0]).c_str()),
              (std::vector<std::u16string>{u"Paper Margin", u"Stamps"}));
    vplat::close_machine();
  }
  RecordProperty("jobs_without_the_users_margins", wrong);
#ifndef VORL_SANITIZED_BUILD
  // GhostPCL reads a job of them as one page.
  if (const std::string missing = vtest::RendererMissing(); missing.empty())
    EXPECT_EQ(std::system(("'" + vtest::RenderTool().string() + "' '" + (dir / "r0j0.prn").string() + "' '" +
                           (dir / "pages").string() + "' 75 1 >/dev/null 2>&1")
                              .c_str()),
              0);
  else
    std::cout << "not rendered: " << missing << "\n";
#endif
  fs::remove_all(dir);
}

}  // namespace
}  // namespace vtest::e2e
