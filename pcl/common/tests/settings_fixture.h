// A machine set up as the settings model finds it inside vorlui: the host
// module in the driver directory with vorldata, the resource file and the
// sample model beside it, vorldata loaded, a settings block and a printer
// record to work on, and the stamps store stood in for by a fixed font and a
// fixed list of names.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "common_fixture.h"
#include "pclcommon/model/model_context.h"
#include "pclcommon/settings/settings_records.h"

class SettingsModelTest : public DriverDirectoryTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Opens the sample model from the driver directory (and with it the policy
  // file, when one was written); closed at tear-down.
  ModelContext* OpenSample();
  // Writes the sample's policy file, VORLBASE.cfg in the driver directory.
  void WritePolicy(std::string_view text);
  // Adds the sample printer "Office Colour" with the sample model as its data
  // file; closed at tear-down.
  HANDLE AddSamplePrinter();
  // Adds another printer of the sample driver with `devmode` as its own
  // DEVMODE; the caller closes it. Null (a failure noted) when it cannot be
  // added.
  static HANDLE AddPrinterWith(const char16_t* name, std::vector<std::uint8_t>& devmode);
  // An A4 country, the sample printer, the sample model open and the
  // printer's default settings built into block_ and record_.
  void StartWithSampleDefaults();
  // Installs the stand-in of the stamps store (SetUp does).
  static void UseStampStandIn();
  // Sets a machine fact and forgets the answers cached from the old one.
  static void SetFact(std::string_view key, std::string_view value);

  // A setting of the block or record as a number (zero-extended), or a text.
  std::uint32_t Number(vorl::DDMID id);
  std::u16string Text(vorl::DDMID id);
  // Writes a number in the setting's own type, or a text.
  void SetNumber(vorl::DDMID id, std::uint32_t value);
  void SetText(vorl::DDMID id, std::u16string_view text);

  std::vector<std::uint8_t> block_ = std::vector<std::uint8_t>(kSettingsBlockBytes);
  std::vector<std::uint8_t> record_ = std::vector<std::uint8_t>(kPrinterDataRecordBytes);
  ModelContext* model_ = nullptr;
  HANDLE printer_ = nullptr;
  HMODULE resources_ = nullptr;
  bool data_access_ = false;
};

// The stamp names the stand-in store lists.
inline constexpr char16_t kFixtureStampNames[] = u"Confidential\0Draft\0";
inline constexpr std::size_t kFixtureStampNamesBytes = sizeof kFixtureStampNames;  // with the final NUL

// Setting ids as the lists of the settings code hold them (None ends a
// zero-terminated list).
inline std::vector<std::uint16_t> SettingIds(std::initializer_list<vorl::DDMID> ids) {
  std::vector<std::uint16_t> out;
  for (vorl::DDMID id : ids) out.push_back(vorl::to_u16(id));
  return out;
}
