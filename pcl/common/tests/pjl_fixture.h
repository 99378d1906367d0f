// A machine for the PJL job-header tests: the driver directory holds a host
// module standing in for vorlui, vorldata and the job-attribute library
// under the name the sample model gives; the user is "ada" on computer
// "LAB7", and the clock stands at 2026-03-14 09:26:53.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common_fixture.h"
#include "pclcommon/jobheader/pjl_header.h"
#include "pclcommon/model/model_file.h"

class PjlTest : public DriverDirectoryTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Loads a compiled model database: the sample (VORL_MODEL_DIR) by default.
  void LoadModel(const char* model_file = "VORLC35.DDD", const char* base_file = "VORLBASE.DDD",
                 const std::string& dir = VORL_MODEL_DIR);
  // Settings by id, through vorldata: a number in the type the setting is
  // handed out in, or a text.
  void Set(vorl::DDMID id, std::int64_t value);
  void SetText(vorl::DDMID id, std::u16string_view text);
  // A plain job on the sample printer: one copy, simplex, colour, 600 dpi,
  // A4, one page per sheet.
  void PlainJob();

  // Builds the header of info_ into a buffer of the model's size bound.
  // Answers the result; the header text in *out.
  int Build(std::string* out);
  // Builds and expects success.
  std::string Header();

  static void FixClock(int year, int month, int day, int hour, int minute, int second);

  // Installs a driver and adds a printer of it; the printer opened with all
  // rights (closed at the end of the test).
  HANDLE AddPrinter();
  // Adds the printer and the form of user-defined paper slot 0, 210 x 297
  // mm in micrometres that round to it; the printer goes into info_.
  void AddUserDefinedPaperForm();

  std::vector<std::uint8_t> block_ = std::vector<std::uint8_t>(5368);
  std::vector<std::uint8_t> record_ = std::vector<std::uint8_t>(4472);
  PjlJobInfo info_;
  ModelFile model_{};
  ModelFile base_{};
  bool data_access_ = false;
  HANDLE printer_ = nullptr;
};
