// The document-monitor client as the plug-ins find and call it: through its
// machine-wide key (an existing monitor program and the library "VdmApi"),
// with the job's description as it is or in the older layout, and a load
// held while a connection lives.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <fstream>
#include <string>

#include "ps_fixture.h"
#include "pscommon/outside/document_monitor.h"
#include "vplat/machine.h"
#include "vplat/module_services.h"

namespace {

constexpr char16_t kProgram[] = u"c:\\program files\\vimla\\vigil.exe";
constexpr char16_t kLibrary[] = u"c:\\program files\\vimla\\vdmapi.dll";

class DocumentMonitorTest : public pstest::PsModuleTest {
 protected:
  void SetUp() override { ASSERT_TRUE(Start()); }

  // The client's key, with the program written when asked.
  static void Register(const char* built, std::u16string_view library, bool program = true) {
    std::string error;
    ASSERT_TRUE(vplat::install_module(built, kLibrary, &error)) << error;
    if (program) {
      const auto path = vplat::map_path(kProgram);
      ASSERT_TRUE(path.has_value());
      std::ofstream(*path) << "program\n";
    }
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, vdm::kClientKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const std::u16string library_text(library);
    RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(kProgram), sizeof kProgram);
    RegSetValueExW(key, vdm::kLibraryValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(library_text.c_str()),
                   static_cast<DWORD>((library_text.size() + 1) * 2));
    RegCloseKey(key);
  }

  static std::string Record() {
    const HMODULE module = GetModuleHandleW(kLibrary);
    if (!module) return "(not loaded)";
    using Recorded = const char* (*)();
    const auto recorded = reinterpret_cast<Recorded>(GetProcAddress(module, "VdmTestRecord"));
    return recorded ? recorded() : "(no record)";
  }

  static vdm::VigilData Data() {
    vdm::VigilData data{};
    data.job_size = 600;
    data.destinations = 1;
    data.kind_a = 3;
    data.kind_b = 11;
    std::strcpy(data.port, "IP_192.0.2.10");
    std::strcpy(data.printer, "Laser");
    data.first.size = 812;
    data.first.job_kind = 3;
    std::strcpy(data.first.job_id, "J0256");
    std::strcpy(data.first.document, "Q3 report");
    return data;
  }
};

TEST_F(DocumentMonitorTest, AClientWithExtendedDataGetsTheDataAsTheyAre) {
  Register(VDM_CLIENT, kLibrary);
  EXPECT_TRUE(pscommon::IsVigilInstalled());
  EXPECT_EQ(GetModuleHandleW(kLibrary), nullptr);  // given back at once

  const vdm::Connection connection = pscommon::InitializeVigil(0);
  ASSERT_NE(connection, 0u);
  std::array<char, 64> job_id{};
  std::array<char, 64> client_id{};
  ASSERT_NE(pscommon::CreateVigilJobId(connection, job_id), 0u);
  ASSERT_NE(pscommon::CreateVigilClientId(connection, client_id), 0u);
  EXPECT_EQ(pscommon::CreateVigilJobId(connection, std::span(job_id).first(10)), 0u);  // too small
  vdm::VigilData data = Data();
  EXPECT_NE(pscommon::SubmitVigilData(connection, data), 0u);
  EXPECT_EQ(data.destination, &data.first);
  EXPECT_NE(pscommon::ExecVigil(connection), 0u);
  const std::string c = std::to_string(connection);
  const std::string record = Record();
  EXPECT_NE(record.find("dataex " + c + " port=IP_192.0.2.10 printer=Laser | kind=3 job=J0256 document=Q3 report\nexec " +
                        c + "\n"),
            std::string::npos)
      << record;
  EXPECT_NE(pscommon::EndVigilConnection(connection), 0u);
  EXPECT_EQ(GetModuleHandleW(kLibrary), nullptr);
  EXPECT_EQ(pscommon::ExecVigil(connection), 0u);  // no client any more
}

TEST_F(DocumentMonitorTest, AClientWithoutItGetsTheOlderLayout) {
  Register(VDM_CLIENT_OLD, kLibrary);
  const vdm::Connection connection = pscommon::InitializeVigil(0);
  ASSERT_NE(connection, 0u);
  vdm::VigilData data = Data();
  EXPECT_NE(pscommon::SubmitVigilData(connection, data), 0u);
  const std::string record = Record();
  EXPECT_NE(record.find("data " + std::to_string(connection) +
                        " destinations=1 kind=2 number=11 port=IP_192.0.2.10 printer=Laser | size=660 kind=0 "
                        "job=J0256 document=Q3 report follows=536\n"),
            std::string::npos)
      << record;
  EXPECT_NE(pscommon::EndVigilConnection(connection), 0u);
}

TEST_F(DocumentMonitorTest, AClientIsFoundOnlyThroughAnExistingProgramAndAFullPath) {
  EXPECT_FALSE(pscommon::IsVigilInstalled());  // no key
  Register(VDM_CLIENT, kLibrary, false);
  EXPECT_FALSE(pscommon::IsVigilInstalled());  // the program is missing
  Register(VDM_CLIENT, u"vdmapi.dll");
  EXPECT_FALSE(pscommon::IsVigilInstalled());  // a name the search path would resolve
  Register(PS_TEST_HOST, kLibrary);
  EXPECT_FALSE(pscommon::IsVigilInstalled());  // a library without VdmSetGroupStyle
  EXPECT_EQ(pscommon::InitializeVigil(0), 0u);
  vdm::VigilData data = Data();
  EXPECT_EQ(pscommon::SubmitVigilData(1, data), 0u);
  EXPECT_EQ(pscommon::EndVigilConnection(1), 0u);
}

}  // namespace
