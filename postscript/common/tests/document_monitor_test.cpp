// The document-monitor client as the plug-ins find and call it: through its
// machine-wide key (an existing monitor program and the library "VdmApi"),
// with the job's description as it is or in the older layout, and a load
// held while a connection lives.
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <cstring>
#include <fstream>
#include <string>

#include "ps_fixture.h"
#include "pscommon/devmode/devmode_values.h"
#include "pscommon/devmode/private_devmode.h"
#include "pscommon/jobcontrol/vigil_record.h"
#include "pscommon/outside/document_monitor.h"
#include "vplat/kernel.h"
#include "vplat/machine.h"
#include "vplat/module_services.h"

namespace {

using pscommon::JobItem;
using pscommon::KeywordValueType;

// Written to the registry with sizeof, so this must stay an array: a pointer would store only the
// pointer's size instead of the path with its terminating zero.
constexpr char16_t kProgram[] = u"c:\\program files\\vimla\\vigil.exe";
constexpr char16_t kLibrary[] = u"c:\\program files\\vimla\\vdmapi.dll";

// SetUp registers no client. A test calls Register for the registration it wants, and can
// therefore also check the state before there is one. Record reads back what the loaded client
// library noted down about the calls it received.
class DocumentMonitorTest : public pstest::PsModuleTest {
 protected:
  void SetUp() override { ASSERT_TRUE(Start()); }

  // The client's key, with the program written when asked.
  static void Register(const char* built, std::u16string_view library, bool program = true) {
    std::string error;
    // The module is installed under kLibrary whatever the library argument says. The argument only
    // decides what the registry names, so a test can register a bare file name while the file
    // itself is in place.
    ASSERT_TRUE(vplat::install_module(built, kLibrary, &error)) << error;
    if (program) {
      // Only the file's existence matters here, so a line of text stands for the program. The file
      // is not removed by a later call with program set to false, so a test of the missing program
      // must come before the first call that writes it.
      const auto path = vplat::map_path(kProgram);
      ASSERT_TRUE(path.has_value());
      std::ofstream(*path) << "program\n";
    }
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, vdm::kClientKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // A string_view need not end in a zero, but a REG_SZ value should. The copy supplies one, and
    // the byte count below includes it: ten characters give (10 + 1) * 2 = 22 bytes.
    const std::u16string library_text(library);
    // The key's unnamed default value holds the program's path; the library has a named value of
    // its own.
    RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(kProgram), sizeof kProgram);
    RegSetValueExW(key, vdm::kLibraryValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(library_text.c_str()),
                   static_cast<DWORD>((library_text.size() + 1) * 2));
    RegCloseKey(key);
  }

  static std::string Record() {
    // GetModuleHandleW takes no reference, so looking at the record does not keep the library
    // loaded and cannot upset the unload checks. Call this while a connection is open; afterwards
    // it yields the fallback text.
    const HMODULE module = GetModuleHandleW(kLibrary);
    if (!module) return "(not loaded)";
    using Recorded = const char* (*)();
    const auto recorded = reinterpret_cast<Recorded>(GetProcAddress(module, "VdmTestRecord"));
    return recorded ? recorded() : "(no record)";
  }

  // The fields left out stay zero or empty and show up that way in the record, such as submitted=0
  // and user=. The destination pointer is also left null, for SubmitVigilData to set.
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
  // Submitting writes to the caller's structure: the pointer now refers to the destination inside
  // this very object, so a copy of data would still point into the original.
  EXPECT_EQ(data.destination, &data.first);
  EXPECT_NE(pscommon::ExecVigil(connection), 0u);
  const std::string c = std::to_string(connection);
  const std::string record = Record();
  // Both lines are searched for as one string, which also proves that exec came directly after the
  // data and on the same connection.
  EXPECT_NE(record.find("dataex " + c + " size=600 destinations=1 numbers=3,11 port=IP_192.0.2.10 printer=Laser user= | "
                        "size=812 kind=3 submitted=0 port= job=J0256 document=Q3 report staple=0 delay=0 bin=\nexec " +
                        c + "\n"),
            std::string::npos)
      << record;
  // Ending the connection releases the load that InitializeVigil held, so the module is gone and
  // the old connection number leads nowhere.
  EXPECT_NE(pscommon::EndVigilConnection(connection), 0u);
  EXPECT_EQ(GetModuleHandleW(kLibrary), nullptr);
  EXPECT_EQ(pscommon::ExecVigil(connection), 0u);  // no client any more
}

// The caller fills in the same VigilData as for a newer client; the conversion happens inside
// SubmitVigilData. The destination goes in with size 812 and kind 3 and arrives with size 660 and
// kind 0, while the texts arrive unchanged.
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

// The steps build on each other. From the second Register on, the program file exists, so the
// later refusals are due to the library alone.
TEST_F(DocumentMonitorTest, AClientIsFoundOnlyThroughAnExistingProgramAndAFullPath) {
  EXPECT_FALSE(pscommon::IsVigilInstalled());  // no key
  Register(VDM_CLIENT, kLibrary, false);
  EXPECT_FALSE(pscommon::IsVigilInstalled());  // the program is missing
  Register(VDM_CLIENT, u"vdmapi.dll");
  EXPECT_FALSE(pscommon::IsVigilInstalled());  // a name the search path would resolve
  Register(PS_TEST_HOST, kLibrary);
  EXPECT_FALSE(pscommon::IsVigilInstalled());  // a library without VdmSetGroupStyle
  EXPECT_EQ(pscommon::InitializeVigil(0), 0u);
  // Without a client, submitting and ending answer 0 even for a nonzero connection number that was
  // not handed out.
  vdm::VigilData data = Data();
  EXPECT_EQ(pscommon::SubmitVigilData(1, data), 0u);
  EXPECT_EQ(pscommon::EndVigilConnection(1), 0u);
}

// The registration is complete in every case, so the platform id alone decides: 2 is the NT family
// and 1 the older consumer family.
TEST_F(DocumentMonitorTest, OnlyTheNtAndTheOlderConsumerFamiliesHaveAClient) {
  Register(VDM_CLIENT, kLibrary);
  const struct {
    const char* platform;
    bool installed;
  } cases[] = {{"2", true}, {"1", true}, {"0", false}, {"3", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.platform);
    ASSERT_TRUE(vplat::set_machine_fact(vplat::fact::kOsPlatformId, c.platform));
    EXPECT_EQ(pscommon::IsVigilInstalled(), c.installed);
  }
}


// The record a job registers with: prepared from the job information and
// the private part's keywords, submitted and executed, as the client
// receives it.
class VigilRecordTest : public DocumentMonitorTest {
 protected:
  void SetUp() override {
    // The base class must start first; job_ is optional so that the JobInfo is built after that
    // and not together with the fixture.
    DocumentMonitorTest::SetUp();
    job_.emplace();
    ASSERT_TRUE(pscommon::InitPrivateDevmode(part_));
    ASSERT_TRUE(job_->SetString(JobItem::DocumentName, "Q3 report"));
    ASSERT_TRUE(job_->SetString(JobItem::PrinterName, "Laser"));
    ASSERT_TRUE(job_->SetString(JobItem::UserName, "alice"));
    ASSERT_TRUE(job_->SetString(JobItem::PortName, "IP_192.0.2.10"));
    ASSERT_TRUE(job_->SetString(JobItem::OutputBinName, "Bac de sortie"));
    // 2026-03-02 09:30:45 local (UTC+1).
    ASSERT_TRUE(vplat::set_machine_fact(vplat::fact::kTimeZoneOffset, "60"));
    // The fixed clock is in UTC. The third field is the day of the week, so 1 is Monday and the 2
    // after it is the day of the month.
    vplat::fix_clock(SYSTEMTIME{2026, 3, 1, 2, 8, 30, 45, 0});
  }
  void TearDown() override {
    // Undoes fix_clock, so that the fixed time does not outlast the test.
    vplat::release_clock();
    DocumentMonitorTest::TearDown();
  }

  // Must stay declared before values_, which is constructed on these bytes; members are
  // initialized in order of declaration.
  std::array<std::uint8_t, pscommon::kPrivateDevmodeSize> part_{};
  pscommon::DevmodeValues values_{part_, nullptr, nullptr};
  std::optional<pscommon::JobInfo> job_;
};

// 2026-03-02 08:30:45 UTC.
constexpr std::uint32_t kNow = 1772440245;

// Follows a whole job: Prepare connects and obtains the ids, Submit hands over the data, Execute
// starts it and Close lets the library go. The job type "Delay" arrives as kind 5.
TEST_F(VigilRecordTest, TheClientReceivesTheJobFieldByField) {
  Register(VDM_CLIENT, kLibrary);
  ASSERT_TRUE(values_.Set("$JobType", KeywordValueType::Text, "Delay"));
  ASSERT_TRUE(values_.SetFlag("$StapleNotificationForVigil", true));
  // The hour is in the high byte and the minute in the low byte: 11 * 256 + 15 = 2831.
  const WORD start = (11 << 8) | 15;  // 11:15
  ASSERT_TRUE(values_.Set("$StartPrintTime", KeywordValueType::Word, &start));
  pscommon::VigilRecord record;
  ASSERT_TRUE(record.Prepare(*job_, values_));
  const std::string c = std::to_string(record.Connection());
  EXPECT_EQ(record.ClientId(), "C0" + c);
  // Prepare also writes to the job: the client id and the job id, joined by a point.
  EXPECT_EQ(job_->GetString(JobItem::MonitorJobText), "C0" + c + ".J0" + c);
  ASSERT_TRUE(record.Submit());
  ASSERT_TRUE(record.Execute());
  // From 09:30:45 to 11:15:00 local: 6255 seconds.
  EXPECT_NE(Record().find("dataex " + c + " size=600 destinations=1 numbers=3,11 port=IP_192.0.2.10 printer=Laser "
                          "user=alice | size=812 kind=5 submitted=" + std::to_string(kNow) +
                          " port=IP_192.0.2.10 job=J0" + c + " document=Q3 report staple=1 delay=6255 bin=Bac de "
                          "sortie\nexec " + c + "\n"),
            std::string::npos)
      << Record();
  record.Close();
  EXPECT_EQ(record.Connection(), 0u);
  EXPECT_EQ(GetModuleHandleW(kLibrary), nullptr);
}

TEST_F(VigilRecordTest, TheJobTypeGivesTheKindAndOnlyADelayedJobADelay) {
  Register(VDM_CLIENT, kLibrary);
  const struct {
    const char* type;
    std::uint32_t kind;
  } cases[] = {{"Normal", 0}, {"Secure", 3}, {"Proof", 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    ASSERT_TRUE(values_.Set("$JobType", KeywordValueType::Text, c.type));
    pscommon::VigilRecord record;
    ASSERT_TRUE(record.Prepare(*job_, values_));
    ASSERT_TRUE(record.Submit());
    EXPECT_EQ(record.Data().first.job_kind, c.kind);
    EXPECT_EQ(record.Data().first.delay, 0u);
  }
}

// Only hours and minutes are compared with the local time, 09:30:45. So 09:30 still counts as
// today although its first second has passed, while 09:29 and 00:00 move to the 3rd.
TEST_F(VigilRecordTest, AStartTimeInTheCurrentMinuteIsTodayAndAMinuteEarlierTomorrow) {
  const struct {
    int hour, minute;
    int day;
  } cases[] = {{9, 30, 2}, {9, 29, 3}, {9, 31, 2}, {0, 0, 3}, {23, 59, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.hour << ":" << c.minute);
    // Takes UTC seconds but answers in local calendar fields, so the expected days and hours
    // depend on the time zone set in SetUp.
    const std::tm at = pscommon::VigilRecord::NextStartTime(kNow, static_cast<WORD>((c.hour << 8) | c.minute));
    EXPECT_EQ(at.tm_mday, c.day);
    EXPECT_EQ(at.tm_hour, c.hour);
    EXPECT_EQ(at.tm_min, c.minute);
    EXPECT_EQ(at.tm_sec, 0);
  }
  // Started in its own minute, a delayed job waits for nothing.
  Register(VDM_CLIENT, kLibrary);
  ASSERT_TRUE(values_.Set("$JobType", KeywordValueType::Text, "Delay"));
  const WORD start = (9 << 8) | 30;
  ASSERT_TRUE(values_.Set("$StartPrintTime", KeywordValueType::Word, &start));
  pscommon::VigilRecord record;
  ASSERT_TRUE(record.Prepare(*job_, values_));
  ASSERT_TRUE(record.Submit());
  // The start, 09:30:00, lies 45 seconds back. The delay must stop at 0, since -45 in an unsigned
  // 32-bit field would read as 4294967251 seconds.
  EXPECT_EQ(record.Data().first.delay, 0u);
}

// Prepare fails for want of a client and must leave the job without a monitor text; the later
// steps then refuse as well.
TEST_F(VigilRecordTest, WithoutAClientNothingIsSetAndNothingRuns) {
  pscommon::VigilRecord record;
  EXPECT_FALSE(record.Prepare(*job_, values_));
  EXPECT_FALSE(job_->IsSet(JobItem::MonitorJobText));
  EXPECT_FALSE(record.Submit());
  EXPECT_FALSE(record.Execute());
}

TEST_F(VigilRecordTest, ARefusedSubmissionIsNeverExecuted) {
  // The client refuses a job that names no printer.
  Register(VDM_CLIENT, kLibrary);
  pscommon::JobInfo nameless;
  pscommon::VigilRecord record;
  // Prepare does not ask for a printer name, so the refusal comes only at Submit, and Execute has
  // to remember it.
  ASSERT_TRUE(record.Prepare(nameless, values_));
  EXPECT_FALSE(record.Submit());
  EXPECT_FALSE(record.Execute());
  EXPECT_EQ(Record().find("exec"), std::string::npos) << Record();
}

}  // namespace
