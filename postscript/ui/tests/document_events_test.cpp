// The document events: the events asked of the host, the checks of a
// stored job at the document's start with the user's answers, and a job
// printed through tamsui and tamsrend together, whose job header carries
// what tamsui handed over and whose PostScript Ghostscript renders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "core/resource_ids.h"
#include "events/doc_event_context.h"
#include "events/document_events.h"
#include "ps_host.h"
#include "pscommon/devmode/devmode_values.h"
#include "pscommon/devmode/private_devmode.h"
#include "pscommon/job/stored_job_rules.h"
#include "pscommon/log/log.h"
#include "pscommon/printerdata/printer_data_store.h"
#include "pscommon/printerdata/printer_values.h"
#include "ui_fixture.h"
#include "vplat/launch_services.h"
#include "jobacct/job_account_input.h"
#include "vplat/com/com_services.h"
#include "pshost/core/settings.h"
#include "vplat/bytes.h"
#include "vplat/fault.h"
#include "vplat/gdi.h"
#include "vplat/machine.h"
#include "vplat/message_box_services.h"
#include "vplat/user/driver.h"
#include "stream_read.h"

namespace tamsui_test {
namespace {

using pscommon::KeywordValueType;
using pscommon::PrinterDataSource;

const std::string kUel = "\x1b%-12345X";

TEST(QueryFilterTest, TheSevenEventsGoOnlyIntoRoomForThem) {
  struct Filter {
    UINT allocated;
    UINT returned;
    DWORD events[8];
  };
  const struct {
    UINT allocated;
    int answer;
    UINT returned;
  } cases[] = {{8, 1, 7}, {7, 1, 7}, {6, 0, 0}, {0, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.allocated);
    Filter filter{c.allocated, 99, {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}};
    const ULONG size = static_cast<ULONG>(offsetof(Filter, events) + c.allocated * sizeof(DWORD));
    EXPECT_EQ(tamsui::HandleDocumentEvent(nullptr, nullptr, DOCUMENTEVENT_QUERYFILTER, 0, nullptr, size, &filter),
              c.answer);
    EXPECT_EQ(filter.returned, c.returned);
    const std::vector<DWORD> wanted = {1, 2, 5, 13, 3, 4, 10};
    for (UINT i = 0; i < 8; ++i) EXPECT_EQ(filter.events[i], i < c.returned ? wanted[i] : 0xEEu) << i;
  }
  // A filter whose count claims more room than the output has.
  Filter lying{8, 0, {}};
  EXPECT_EQ(tamsui::HandleDocumentEvent(nullptr, nullptr, DOCUMENTEVENT_QUERYFILTER, 0, nullptr,
                                        static_cast<ULONG>(offsetof(Filter, events) + 3 * sizeof(DWORD)), &lying),
            0);
  EXPECT_EQ(lying.events[0], 0u);
}

// The machine of the UI tests with tamsrend as the driver's rendering
// plug-in beside tamsui, and the printer able to take stored jobs: a PJL
// job header, a storage device, the job-attribute library.
class DocumentEventsTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    InstallRenderingPlugIn();
    Install(TAMSUI_TEST_QELPK, u"qelpk32.dll");
    printer_ = OpenPrinter();
    ASSERT_TRUE(pscommon::SetSupportJCL(printer_, 2));
    SetStorage(true);
    SetStartTimeTaken(true);
    vplat::clear_message_boxes();
  }

  // The sample model's capabilities, with or without the start time of a
  // delayed job.
  void SetStartTimeTaken(bool taken) {
    constexpr DWORD kSampleCapabilities = 0x33A70;
    ASSERT_TRUE(pscommon::PrinterDataStore(printer_).SetSupportCapability(
        kSampleCapabilities | (taken ? pscommon::kCapabilityDelayedPrint : 0)));
  }

  void SetStorage(bool installed) {
    const std::string block = "Option2" + std::string(1, '\0') + (installed ? "True" : "False") +
                              std::string("\0\n\0", 3);
    const DWORD size = static_cast<DWORD>(block.size());
    ASSERT_EQ(ERROR_SUCCESS, SetPrinterDataW(printer_, w(u"FeatureKeyword"), REG_BINARY,
                                             reinterpret_cast<LPBYTE>(const_cast<char*>(block.data())), size));
    ASSERT_EQ(ERROR_SUCCESS, SetPrinterDataW(printer_, w(u"FeatureKeywordSize"), REG_DWORD,
                                             reinterpret_cast<LPBYTE>(const_cast<DWORD*>(&size)), sizeof size));
  }

  // The user's stored-job name and PIN, as the job-type dialog keeps them.
  void SetStoredJobUser(const char16_t* user, const char16_t* pin) {
    if (!*user) return;
    const pscommon::PrinterDataStore store(printer_);
    ASSERT_TRUE(store.SetSecurePrintUserName(user, PrinterDataSource::User));
    // Kept as the sheet keeps it: in the printer's scrambled form.
    ASSERT_EQ(pscommon::KeepStoredJobPin(store, pin, PrinterDataSource::User), pscommon::PinKeeping::Kept);
  }

  // The printer's DEVMODE with the job type and copies an application
  // chose.
  std::vector<std::uint8_t> JobDevmode(const char* type, short copies = 1) {
    const LONG size = DocumentPropertiesW(nullptr, printer_, w(kPrinter), nullptr, nullptr, 0);
    EXPECT_GT(size, 0);
    std::vector<std::uint8_t> devmode(static_cast<std::size_t>(std::max<LONG>(size, 0)));
    EXPECT_EQ(IDOK, DocumentPropertiesW(nullptr, printer_, w(kPrinter),
                                        reinterpret_cast<DEVMODEW*>(devmode.data()), nullptr, DM_OUT_BUFFER));
    const auto part = pscommon::FindPrivateDevmode(devmode);
    EXPECT_FALSE(part.empty());
    pscommon::DevmodeValues values(part, nullptr, nullptr);
    EXPECT_TRUE(values.Set("$JobType", KeywordValueType::Text, type));
    // The job is named after the document.
    EXPECT_TRUE(values.Set("$SpecifyDocName", KeywordValueType::Text, "Auto"));
    auto* pub = reinterpret_cast<DEVMODEW*>(devmode.data());
    pub->dmCopies = copies;
    pub->dmFields |= DM_COPIES;
    return devmode;
  }

  // The two test pages from an application: the spooled job, empty when
  // it was not printed.
  // With `may_fail`, a DC that cannot be made is no failure of the test:
  // the error of its making is left in `error`.
  std::string Print(const std::vector<std::uint8_t>& devmode, bool may_fail = false, DWORD* error = nullptr) {
    HDC dc = CreateDCW(nullptr, kPrinter, nullptr, reinterpret_cast<const DEVMODEW*>(devmode.data()));
    if (!dc && error) *error = GetLastError();
    if (!may_fail) EXPECT_NE(nullptr, dc) << GetLastError();
    if (!dc) return {};
    const DWORD job = vplat::testing::PrintTwoPages(dc);
    DeleteDC(dc);
    return job ? vplat::testing::SpooledJob(job) : std::string();
  }

  // The job's PostScript, its PJL header and trailer cut off, rendered by
  // Ghostscript into `dir` (under the tests' pictures): its page count, -1
  // when Ghostscript failed or said anything.
  static int RenderPages(const std::string& job, const char* dir_name) {
    const std::filesystem::path dir = std::filesystem::path(TAMSUI_TEST_PICTURES) / dir_name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::size_t begin = job.find("%!PS");
    const std::size_t end = job.find("%%EOF");
    if (begin == std::string::npos || end == std::string::npos) return -1;
    std::ofstream(dir / "job.ps", std::ios::binary) << job.substr(begin, end + 6 - begin);
    std::string output;
    if (vplat::testing::RunCommand("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -r50 -sOutputFile=" +
                                       (dir / "page-%d.png").string() + " " + (dir / "job.ps").string(),
                                   output) != 0 ||
        !output.empty())
      return -1;
    int pages = 0;
    while (std::filesystem::exists(dir / ("page-" + std::to_string(pages + 1) + ".png"))) ++pages;
    return pages;
  }

  static std::vector<std::u16string> BoxTexts() {
    std::vector<std::u16string> texts;
    for (const auto& box : vplat::message_boxes()) texts.push_back(box.text);
    return texts;
  }

  HANDLE printer_ = nullptr;
};

const std::u16string kNoUserQuestion =
    u"Secure Print/Proof Print is unavailable as User ID is not specified. \nJob Type will be changed to Normal "
    u"Print. Do you still want to print?";
const std::u16string kNoStorageQuestion =
    u"L'impression sécurisée/impr. de contrôle n'est pas disponible lorsque le périphérique de stockage est "
    u"configuré sur non disponible.\nSouhaitez-vous encore imprimer?";
const std::u16string kNoStorageRefusal =
    u"L’impression sécurisée/l’impression d’épreuves n’est pas disponible lorsque l’option Périphérique de "
    u"stockage est réglée sur Non disponible.L’impression est annulée.";
const std::u16string kNoJobControlQuestion =
    u"L’impression sécurisée/l’impression d’épreuves n’est pas disponible lorsque l’imprimante ne prend pas en "
    u"charge le contrôle des travaux.\nLe type de travail va être changé en impression normale. Souhaitez-vous "
    u"encore imprimer?";
const std::u16string kNoJobControlRefusal =
    u"L’impression sécurisée/l’impression d’épreuves n’est pas disponible lorsque l’imprimante ne prend pas en "
    u"charge le contrôle des travaux. L’impression est annulée.";

const std::u16string kNoUserRefusal =
    u"L’impression sécurisée/l’impression d’épreuves n’est pas disponible lorsque l’identifiant utilisateur n’est "
    u"pas défini. L’impression est annulée.";
const std::u16string kNoJobControlDelayRefusal =
    u"L’impression différée n’est pas disponible lorsque l’imprimante ne prend pas en charge le contrôle des "
    u"travaux. L’impression est annulée.";
const std::u16string kStoredJobInFileRefusal =
    u"L’impression sécurisée/l’impression d’épreuves/l’impression différée n’est pas disponible lorsque l’option "
    u"de sortie PostScript est réglée sur EPS ou Archive. L’impression est annulée.";

const std::u16string kNoPinRefusal =
    u"L’impression sécurisée n’est pas disponible lorsque le mot de passe n’est pas défini. L’impression est "
    u"annulée.";

const std::u16string kNoJobControlDelayQuestion =
    u"L’impression différée n’est pas disponible lorsque l’imprimante ne prend pas en charge le contrôle des "
    u"travaux.\nLe type de travail va être changé en impression normale. Souhaitez-vous encore imprimer?";

// What a secure job is held with (its user, its PIN, the storage device,
// the printer's job control and the form of its PIN) that cannot be read is
// not taken for missing: no question is asked and no refusal for a missing
// text shown; the job prints as it would, or not at all.
TEST_F(DocumentEventsTest, WhatASecureJobIsHeldWithThatCannotBeReadIsNeverTakenForMissing) {
  SetStoredJobUser(u"ann", u"4711");
  const std::vector<std::uint8_t> devmode = JobDevmode("Secure", 2);
  vplat::reset_call_counts();
  const std::string clean = Print(devmode);
  ASSERT_NE(clean.find("@PJL SET HOLDKEY=\"f6kU4g==\""), std::string::npos) << clean.substr(0, 200);
  for (const char* call : {"GetPrinterDataW", "RegOpenKeyExW", "RegQueryValueExW"}) {
    vplat::reset_call_counts();
    (void)Print(devmode);
    const unsigned long calls = vplat::call_count(call);
    EXPECT_GT(calls, 0u) << call;
    for (unsigned long k = 0; k < calls; ++k) {
      SCOPED_TRACE(std::string(call) + " failing after " + std::to_string(k) + " calls");
      vplat::clear_message_boxes();
      std::string job;
      DWORD error = 0;
      {
        vplat::ScopedFailure failure(call, ERROR_READ_FAULT, 1, static_cast<int>(k));
        job = Print(devmode, true, &error);
      }
      // A DC whose defaults could not be read is not made, for that read.
      if (error != 0) EXPECT_EQ(error, static_cast<DWORD>(ERROR_READ_FAULT));
      const auto texts = BoxTexts();
      EXPECT_TRUE(texts.empty()) << vplat::to_utf8(texts.front());
      // The header says how the job is held; the rest carries its date.
      if (!job.empty()) EXPECT_EQ(job.substr(0, job.find("%!PS")), clean.substr(0, clean.find("%!PS")));
    }
  }
}

TEST_F(DocumentEventsTest, AStoredJobThatCannotBeKeptAsksTheUserAndPrintsOnlyOnYes) {
  const struct {
    const char* what;
    const char* type;
    bool user;
    bool storage;
    bool configured;  // the administrator set the job type
    bool box_fails;
    int answer;
    std::u16string shown;
    bool printed;
    std::string header;  // the job's first bytes up to "%!PS"
    WORD form = 2;       // the printer's job-control form
    const char16_t* pin = u"4711";  // the user's PIN, where the job has a user
  } cases[] = {
      {"secure, no user, No", "Secure", false, true, false, false, IDNO, kNoUserQuestion, false, ""},
      {"proof, no user, Yes", "Proof", false, true, false, false, IDYES, kNoUserQuestion, true,
       kUel + "@PJL ENTER LANGUAGE=POSTSCRIPT\r\n"},
      {"secure, no user, the question cannot be shown", "Secure", false, true, false, true, 0, u"", false, ""},
      // Nobody there to answer: the question's default, No.
      {"secure, no user, nobody answers", "Secure", false, true, false, false, 0, kNoUserQuestion, false, ""},
      // The user's Yes reaches the rendering plug-in: no hold, no user.
      {"secure, no user, Yes", "Secure", false, true, false, false, IDYES, kNoUserQuestion, true,
       kUel + "@PJL ENTER LANGUAGE=POSTSCRIPT\r\n"},
      {"delay, no storage, Yes", "Delay", true, false, false, false, IDYES, kNoStorageQuestion, true,
       kUel + "@PJL ENTER LANGUAGE=POSTSCRIPT\r\n"},
      {"delay, no storage, No", "Delay", true, false, false, false, IDNO, kNoStorageQuestion, false, ""},
      {"delay, no storage, nobody answers", "Delay", true, false, false, false, 0, kNoStorageQuestion, false, ""},
      {"delay, no storage, set by the administrator", "Delay", true, false, true, false, IDYES, kNoStorageRefusal,
       false, ""},
      // A printer that takes no job control (as an administrator may set it)
      // cannot be told to hold the job: asked as for the others.
      {"secure, no job control, nobody answers", "Secure", true, true, false, false, 0, kNoJobControlQuestion,
       false, "", 0},
      {"secure, no job control, Yes", "Secure", true, true, false, false, IDYES, kNoJobControlQuestion, true, "", 0},
      {"proof, no job control, set by the administrator", "Proof", true, true, true, false, IDYES,
       kNoJobControlRefusal, false, "", 0},
      // Nor to start it later: a delayed job would print at once.
      {"delay, no job control, nobody answers", "Delay", true, true, false, false, 0, kNoJobControlDelayQuestion,
       false, "", 0},
      {"delay, no job control, Yes", "Delay", true, true, false, false, IDYES, kNoJobControlDelayQuestion, true, "",
       0},
      // Held without its PIN, a secure job would be anybody's at the
      // printer: refused, no question. Printed as a normal job it needs
      // none.
      {"secure, no PIN", "Secure", true, true, false, false, IDYES, kNoPinRefusal, false, "", 2, u""},
      {"secure, no PIN, set by the administrator", "Secure", true, true, true, false, IDYES, kNoPinRefusal, false,
       "", 2, u""},
      {"secure, no PIN, no job control, Yes", "Secure", true, true, false, false, IDYES, kNoJobControlQuestion, true,
       "", 0, u""},
      {"secure, user and storage", "Secure", true, true, false, false, IDNO, u"", true,
       kUel + "@PJL SET HOLD=STORE\r\n@PJL SET HOLDTYPE=PRIVATE\r\n@PJL SET HOLDKEY=\"f6kU4g==\"\r\n"
              "@PJL SET USERNAME=\"ann\"\r\n@PJL SET JOBNAME=\"Two (pages)\"\r\n@PJL ENTER LANGUAGE=POSTSCRIPT\r\n"},
  };
  const auto cfg = *vplat::map_path(std::u16string(vplat::kDriverDirectory) + u"\\tamsfr.cfg");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases without a user come first: a user's name, once set, stays.
    SetStoredJobUser(c.user ? u"ann" : u"", c.pin);
    SetStorage(c.storage);
    ASSERT_TRUE(pscommon::SetSupportJCL(printer_, c.form));
    if (c.configured) std::ofstream(cfg) << "[DEFAULT]\n$JobType=" << c.type << "\n";
    else std::filesystem::remove(cfg);
    if (c.box_fails) vplat::inject_failure("MessageBoxW");
    vplat::clear_message_boxes();
    vplat::answer_message_boxes({c.answer});
    const std::string job = Print(JobDevmode(c.type, 2));
    vplat::clear_all_failures();
    const auto texts = BoxTexts();
    if (c.shown.empty()) {
      EXPECT_TRUE(texts.empty()) << texts.size();
    } else {
      ASSERT_EQ(texts.size(), 1u);
      EXPECT_EQ(texts[0], c.shown);
    }
    if (!c.printed) {
      EXPECT_EQ(job, "");
      continue;
    }
    ASSERT_NE(job.find("%!PS"), std::string::npos);
    EXPECT_EQ(job.substr(0, job.find("%!PS")), c.header);
    if (std::string_view(c.what) == "secure, no user, Yes" && vplat::testing::HaveGhostscript())
      EXPECT_EQ(RenderPages(job, "secure_job_printed_normally"), 4);  // two collated copies of two pages
  }
}

const std::u16string kNoStartTimeQuestion =
    u"L’impression différée n’est pas disponible lorsque l’imprimante ne prend pas en charge d’heure de début.\nLe "
    u"type de travail va être changé en impression normale. Souhaitez-vous encore imprimer?";
const std::u16string kNoStartTimeRefusal =
    u"L’impression différée n’est pas disponible lorsque l’imprimante ne prend pas en charge d’heure de début. "
    u"L’impression est annulée.";
const std::u16string kBadStartTimeRefusal =
    u"L’heure de début de l’impression différée n’est pas une heure de la journée (00:00 à 23:59). L’impression "
    u"est annulée.";

// An application's DEVMODE asking for a delayed job that the printer could
// not start at a time the user chose: the printer takes no start time (the
// user is asked whether to print it as a normal job, No by default; an
// administrator's job type leaves no choice), or the start time is no time
// of the day. Where the printer takes it, 07:06 is the header's start time.
TEST_F(DocumentEventsTest, ADelayedJobWithoutATimeThePrinterTakesIsRefusedAtTheStart) {
  const struct {
    const char* what;
    bool start_time_taken;
    WORD start;
    bool configured;
    int answer;
    std::u16string shown;
    std::string header;  // empty: nothing printed
  } cases[] = {
      {"no start time, nobody answers", false, 7 * 256 + 6, false, 0, kNoStartTimeQuestion, ""},
      {"no start time, Yes", false, 7 * 256 + 6, false, IDYES, kNoStartTimeQuestion,
       kUel + "@PJL ENTER LANGUAGE=POSTSCRIPT\r\n"},
      {"no start time, set by the administrator", false, 7 * 256 + 6, true, IDYES, kNoStartTimeRefusal, ""},
      {"minute 60", true, 60, false, IDYES, kBadStartTimeRefusal, ""},
      {"23:60", true, 23 * 256 + 60, false, IDYES, kBadStartTimeRefusal, ""},
      {"07:06", true, 7 * 256 + 6, false, IDNO, u"", "@PRTM="},
  };
  const auto cfg = *vplat::map_path(std::u16string(vplat::kDriverDirectory) + u"\\tamsfr.cfg");
  ASSERT_TRUE(pscommon::SetSupportJCL(printer_, 3));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetStartTimeTaken(c.start_time_taken);
    if (c.configured) std::ofstream(cfg) << "[DEFAULT]\n$JobType=Delay\n";
    else std::filesystem::remove(cfg);
    std::vector<std::uint8_t> devmode = JobDevmode("Delay");
    pscommon::DevmodeValues values(pscommon::FindPrivateDevmode(devmode), nullptr, nullptr);
    ASSERT_TRUE(values.Set("$StartPrintTime", KeywordValueType::Word, &c.start));
    vplat::clear_message_boxes();
    vplat::answer_message_boxes({c.answer});
    const std::string job = Print(devmode);
    if (c.shown.empty()) EXPECT_TRUE(BoxTexts().empty());
    else EXPECT_EQ(BoxTexts(), std::vector<std::u16string>{c.shown});
    if (c.header.empty()) {
      EXPECT_EQ(job, "");
      continue;
    }
    const std::string header = job.substr(0, job.find("%!PS"));
    if (c.header == "@PRTM=") {
      EXPECT_TRUE(std::regex_search(header, std::regex("@PJL SET JOBATTR=\"@PRTM=\\d{4}:\\d\\d:\\d\\d:07:06\"\r\n")))
          << header;
      if (vplat::testing::HaveGhostscript()) EXPECT_EQ(RenderPages(job, "delayed_job_at_07_06"), 2);
    } else {
      EXPECT_EQ(header, c.header);
    }
  }
  std::filesystem::remove(cfg);
}

// Settings of a job that cannot be copied when the DC is made or reset are
// never taken for a normal job's, nor replaced by an earlier DC's: the
// document's start refuses the job.
TEST_F(DocumentEventsTest, AJobWhoseSettingsCannotBeCopiedIsRefused) {
  SetStoredJobUser(u"ann", u"4711");
  std::vector<std::uint8_t> secure = JobDevmode("Secure");
  // An earlier DEVMODE with less room: the job's must be copied anew.
  std::vector<std::uint8_t> smaller(secure.begin(), secure.begin() + sizeof(DEVMODEW) + 16);
  reinterpret_cast<DEVMODEW*>(smaller.data())->dmDriverExtra = 16;
  const struct {
    const char* what;
    bool earlier;  // CREATEDCPRE brought the smaller DEVMODE
    bool copy_fails;
    int start;
  } cases[] = {
      {"copied", false, false, DOCUMENTEVENT_SUCCESS},
      {"copied after a smaller one", true, false, DOCUMENTEVENT_SUCCESS},
      {"the copy fails", false, true, DOCUMENTEVENT_FAILURE},
      {"the copy after a smaller one fails", true, true, DOCUMENTEVENT_FAILURE},
  };
  pscommon::SetDebugLevel(1);
  pscommon::SetLogModuleName(u"tamstest.dll");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(*vplat::map_path(pstest::kLogPath));
    DOCEVENT_CREATEDCPRE pre{};
    pre.pszDriver = w(kDriver);
    pre.pszDevice = w(kPrinter);
    pre.pdm = c.earlier ? reinterpret_cast<PDEVMODEW>(smaller.data()) : nullptr;
    pre.bIC = FALSE;
    ASSERT_EQ(tamsui::HandleDocumentEvent(printer_, nullptr, DOCUMENTEVENT_CREATEDCPRE, sizeof pre, &pre, 0, nullptr),
              DOCUMENTEVENT_SUCCESS);
    PDEVMODEW job = reinterpret_cast<PDEVMODEW>(secure.data());
    {
      // The job's copy is the one allocation of the reset.
      std::optional<vplat::ScopedFailure> no_memory;
      if (c.copy_fails) no_memory.emplace("HeapAlloc", ERROR_NOT_ENOUGH_MEMORY, 1);
      vplat::reset_call_counts();
      EXPECT_EQ(tamsui::HandleDocumentEvent(printer_, nullptr, DOCUMENTEVENT_RESETDCPRE, sizeof job, &job, 0, nullptr),
                DOCUMENTEVENT_SUCCESS);
      EXPECT_GE(vplat::call_count("HeapAlloc"), 1u);
    }
    // The failure hit the job's copy.
    std::ifstream log(*vplat::map_path(pstest::kLogPath));
    const std::string logged = vtest::ReadAllText(log);
    EXPECT_EQ(logged.find("Cannot allocate the job's DEVMODE") != std::string::npos, c.copy_fails);
    DOCINFOW info{};
    info.cbSize = sizeof info;
    info.lpszDocName = u"report";
    const DOCINFOW* pointed = &info;
    EXPECT_EQ(tamsui::HandleDocumentEvent(printer_, nullptr, DOCUMENTEVENT_STARTDOC, sizeof pointed, &pointed, 0,
                                          nullptr),
              c.start);
    EXPECT_TRUE(vplat::message_boxes().empty());
    EXPECT_EQ(tamsui::HandleDocumentEvent(printer_, nullptr, DOCUMENTEVENT_DELETEDC, 0, nullptr, 0, nullptr),
              DOCUMENTEVENT_SUCCESS);
  }
  pscommon::SetDebugLevel(0);
}

// The job information goes again to the device a reset makes, once the
// document has started, and never before.
TEST_F(DocumentEventsTest, AResetDcAfterTheStartHandsTheJobInformationOnAgain) {
  HDC dc = CreateDCW(nullptr, kPrinter, nullptr, nullptr);
  ASSERT_NE(nullptr, dc);
  const DEVMODEW landscape = vplat::testing::LandscapeDevmode();
  ClearCalls();
  ASSERT_NE(nullptr, ResetDCW(dc, &landscape));
  vplat::testing::TwoPages pages;
  pages.reset = &landscape;
  const DWORD job = vplat::testing::PrintTwoPages(dc, pages);
  DeleteDC(dc);
  ASSERT_NE(job, 0u);
  std::vector<std::string> events;
  for (const auto& line : Calls())
    if (line.starts_with("ui.DocumentEvent")) events.push_back(line.substr(17, line.find(" result") - 17));
  // An event is recorded when it returns: the escape sent inside
  // RESETDCPOST is recorded before it.
  EXPECT_EQ(events, (std::vector<std::string>{"3", "4", "5", "11", "13", "6", "7", "3", "11", "4", "6", "7", "8",
                                              "12", "10"}));
}

// With job control off, a stored job chosen in the user's Printing
// Preferences is asked about as one an application hands its DEVMODE for:
// an application that prints with the printer's own settings (CreateDC
// without a DEVMODE) gets the same question, Yes prints the job as a normal
// one, No (the default) prints nothing.
TEST_F(DocumentEventsTest, AStoredJobOfThePrintersOwnSettingsIsAskedAboutWithoutJobControl) {
  SetStoredJobUser(u"ann", u"4711");
  ASSERT_TRUE(pscommon::SetSupportJCL(printer_, 0));
  const struct {
    const char* what;
    const char* type;
    int answer;
    std::u16string asked;
    bool printed;
  } cases[] = {
      {"secure_yes", "Secure", IDYES, kNoJobControlQuestion, true},
      {"secure_no", "Secure", IDNO, kNoJobControlQuestion, false},
      {"delayed_yes", "Delay", IDYES, kNoJobControlDelayQuestion, true},
      {"delayed_nobody_answers", "Delay", 0, kNoJobControlDelayQuestion, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint8_t> preferences = JobDevmode(c.type);
    PRINTER_INFO_9W user{reinterpret_cast<DEVMODEW*>(preferences.data())};
    ASSERT_TRUE(SetPrinterW(printer_, 9, reinterpret_cast<LPBYTE>(&user), 0));
    vplat::clear_message_boxes();
    vplat::answer_message_boxes({c.answer});
    const std::size_t spooled_before = vplat::spool_jobs(kPrinter).size();
    const std::string picture = std::string("printers_own_settings_") + c.what + "_question.png";
    vplat::ui::ScopedModalScript save_box([&picture](HWND box) {
      if (vplat::ui::dialog_template_id(box) == 0) SavePicture(picture.c_str())(box);
      return false;
    });
    HDC dc = CreateDCW(nullptr, kPrinter, nullptr, nullptr);
    ASSERT_NE(nullptr, dc) << GetLastError();
    const DWORD job = vplat::testing::PrintTwoPages(dc);
    const DWORD error = GetLastError();
    DeleteDC(dc);
    EXPECT_EQ(BoxTexts(), std::vector<std::u16string>{c.asked});
    if (!c.printed) {
      EXPECT_EQ(job, 0u);
      EXPECT_EQ(error, ERROR_CANCELLED);
      EXPECT_EQ(vplat::spool_jobs(kPrinter).size(), spooled_before);
      continue;
    }
    ASSERT_NE(job, 0u) << error;
    const std::string spooled = vplat::testing::SpooledJob(job);
    // Nothing before the PostScript: the printer takes no job control.
    EXPECT_EQ(spooled.rfind("%!PS", 0), 0u) << spooled.substr(0, 40);
    if (vplat::testing::HaveGhostscript())
      EXPECT_EQ(RenderPages(spooled, (std::string("printers_own_settings_") + c.what).c_str()), 2);
  }
  if (!vplat::testing::HaveGhostscript()) GTEST_SKIP() << "Ghostscript (gs) is not installed: nothing was rendered";
}

// What an application meets when the rendering plug-in refuses its job:
// the call that failed, its error and the error of the EndDoc after it.
struct Refused {
  std::string call;  // empty when the job printed
  DWORD error = 0;
  DWORD end_doc = 0;
};

Refused PrintRefused(const DEVMODEW* devmode, const char* failing) {
  Refused out;
  auto failed = [&](const char* call) {
    out.call = call;
    out.error = GetLastError();
  };
  HDC dc = CreateDCW(nullptr, kPrinter, nullptr, devmode);
  if (!dc) {
    failed("CreateDC");
    return out;
  }
  DOCINFOW info{sizeof info, u"report", nullptr, nullptr, 0};
  if (StartDocW(dc, &info) <= 0) {
    failed("StartDoc");
  } else {
    if (StartPage(dc) <= 0) {
      failed("StartPage");
    } else {
      // A call failing from the page's end on: the page and the document
      // end without it.
      std::optional<vplat::ScopedFailure> failure;
      if (failing) failure.emplace(failing, ERROR_BADDB);
      if (!Rectangle(dc, 100, 100, 400, 300) || EndPage(dc) <= 0) failed("EndPage");
    }
    if (EndDoc(dc) <= 0) out.end_doc = GetLastError();
  }
  DeleteDC(dc);
  return out;
}

// Every job the rendering plug-in refuses carries its reason to the
// application: the plug-ins' words in a message box where they have them,
// else an error whose system text says what failed; the document's end
// fails for the same cause, and nothing is spooled. So does one the UI
// plug-in refuses where the document starts.
TEST_F(DocumentEventsTest, EveryJobTheRenderingPlugInRefusesCarriesItsReason) {
  enum Format : std::uint32_t { kSpeed = 0, kEps = 2, kArchive = 3 };
  const struct {
    const char* what;
    const char* type;
    bool direct;             // the plug-ins' features off: the rendering plug-in alone sees the job
    const char16_t* user;    // the stored-job user of the printer's data (the plug-ins' own when direct)
    const char16_t* pin;     // and the user's PIN
    bool storage;
    WORD form;               // the printer's job-control form
    Format format;
    bool configured = false;  // the administrator sets the job type Secure
    const char* failing = nullptr;  // a call that fails during the job's first page
    std::u16string box;       // the plug-in's words, when it has them
    std::string call;
    DWORD error;
  } cases[] = {
      {"secure, no user, printed directly", "Secure", true, u"", u"", true, 2, kSpeed, false, nullptr, kNoUserRefusal,
       "StartPage", ERROR_ACCESS_DENIED},
      {"secure, no storage, printed directly", "Secure", true, u"ann", u"4711", false, 2, kSpeed, false, nullptr,
       kNoStorageRefusal, "StartPage", ERROR_ACCESS_DENIED},
      {"proof, no job control, printed directly", "Proof", true, u"ann", u"4711", true, 0, kSpeed, false, nullptr,
       kNoJobControlRefusal, "StartPage", ERROR_NOT_SUPPORTED},
      {"delayed, no job control, printed directly", "Delay", true, u"ann", u"4711", true, 0, kSpeed, false, nullptr,
       kNoJobControlDelayRefusal, "StartPage", ERROR_NOT_SUPPORTED},
      {"secure in an EPS file", "Secure", false, u"ann", u"4711", true, 2, kEps, false, nullptr,
       kStoredJobInFileRefusal, "EndPage", ERROR_NOT_SUPPORTED},
      {"delayed in an archive", "Delay", false, u"ann", u"4711", true, 2, kArchive, false, nullptr,
       kStoredJobInFileRefusal, "EndPage", ERROR_NOT_SUPPORTED},
      {"a secure job the administrator sets, in an EPS file", "Normal", false, u"ann", u"4711", true, 2, kEps, true,
       nullptr, kStoredJobInFileRefusal, "EndPage", ERROR_NOT_SUPPORTED},
      {"a secure job the administrator sets, printed directly without a user", "Normal", true, u"", u"", true, 2,
       kSpeed, true, nullptr, kNoUserRefusal, "CreateDC", ERROR_ACCESS_DENIED},
      // Held without its PIN, a secure job would be anybody's at the
      // printer: the rendering plug-in refuses it, and where the UI plug-in
      // sees the job, the document's start already has.
      {"secure, no PIN, printed directly", "Secure", true, u"ann", u"", true, 2, kSpeed, false, nullptr, kNoPinRefusal,
       "StartPage", ERROR_ACCESS_DENIED},
      {"a secure job the administrator sets, printed directly without a PIN", "Normal", true, u"ann", u"", true, 2,
       kSpeed, true, nullptr, kNoPinRefusal, "StartPage", ERROR_ACCESS_DENIED},
      {"secure, no PIN", "Secure", false, u"ann", u"", true, 2, kSpeed, false, nullptr, kNoPinRefusal, "StartDoc",
       ERROR_ACCESS_DENIED},
      // No words of the plug-ins for these: the error says it.
      {"the printer's data cannot be read for the job header", "Normal", false, u"ann", u"4711", true, 2, kSpeed, false,
       "GetPrinterDataW", u"", "EndPage", ERROR_BADDB},
  };
  const auto cfg = *vplat::map_path(std::u16string(vplat::kDriverDirectory) + u"\\tamsfr.cfg");
  const pscommon::PrinterDataStore store(printer_);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(c.direct ? store.DisablePSFeature(0) : store.EnablePSFeature(0));
    ASSERT_TRUE(store.SetSecurePrintUserName(c.user, PrinterDataSource::User));
    ASSERT_TRUE(store.SetSecurePrintUserName(c.user, PrinterDataSource::PrinterData));
    ASSERT_TRUE(store.SetSecurePrintPin(c.pin, PrinterDataSource::User));
    ASSERT_TRUE(store.SetSecurePrintPin(c.pin, PrinterDataSource::PrinterData));
    SetStorage(c.storage);
    ASSERT_TRUE(pscommon::SetSupportJCL(printer_, c.form));
    if (c.configured) std::ofstream(cfg) << "[DEFAULT]\n$JobType=Secure\n";
    else std::filesystem::remove(cfg);
    std::vector<std::uint8_t> devmode = JobDevmode(c.type, 2);
    const auto* pub = reinterpret_cast<const DEVMODEW*>(devmode.data());
    vbytes::store_u32(devmode.data() + pub->dmSize + vplat::pshost::host_part::kOutputFormat, c.format);
    vplat::clear_message_boxes();
    // The box as the user sees it, kept to be looked at.
    std::string picture = std::string("refusal_") + c.what + ".png";
    std::replace_if(picture.begin(), picture.end(), [](char ch) { return ch == ' ' || ch == ','; }, '_');
    vplat::ui::ScopedModalScript save_box([&picture](HWND box) {
      if (vplat::ui::dialog_template_id(box) == 0) SavePicture(picture.c_str())(box);
      return false;
    });
    const Refused refused = PrintRefused(pub, c.failing);
    EXPECT_EQ(refused.call, c.call);
    EXPECT_EQ(refused.error, c.error);
    if (c.call != "CreateDC" && c.call != "StartDoc") EXPECT_EQ(refused.end_doc, c.error);
    EXPECT_EQ(BoxTexts(), c.box.empty() ? std::vector<std::u16string>{} : std::vector<std::u16string>{c.box});
    WCHAR text[256] = {};
    EXPECT_GT(FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, refused.error, 0,
                             text, 256, nullptr),
              0u);
    EXPECT_TRUE(vplat::spool_jobs(kPrinter).empty());
  }
  std::filesystem::remove(cfg);
}

TEST_F(DocumentEventsTest, GhostscriptRendersTheSecureJobsPostScript) {
  if (!vplat::testing::HaveGhostscript()) GTEST_SKIP() << "Ghostscript (gs) is not installed";
  const auto devmode = JobDevmode("Secure");
  SetStoredJobUser(u"ann", u"4711");
  const std::string job = Print(devmode);
  ASSERT_NE(job.find("@PJL SET HOLD=STORE\r\n"), std::string::npos);
  EXPECT_EQ(RenderPages(job, "secure_job"), 2);
}

// The job-accounting input component, registered as its installer does,
// used by a printer that asks for it.
class AccountingPromptTest : public DocumentEventsTest {
 protected:
  void SetUp() override {
    DocumentEventsTest::SetUp();
    Install(TAMSUI_TEST_JOBACCT, u"jobacct.dll");
    HMODULE component = LoadLibraryW((std::u16string(vplat::kDriverDirectory) + u"\\jobacct.dll").c_str());
    ASSERT_NE(nullptr, component);
    const auto register_server = reinterpret_cast<HRESULT (*)()>(GetProcAddress(component, "DllRegisterServer"));
    ASSERT_NE(nullptr, register_server);
    ASSERT_EQ(S_OK, register_server());
    FreeLibrary(component);
    const pscommon::PrinterDataStore store(printer_);
    ASSERT_TRUE(store.SetSupportCapability(pscommon::kCapabilityJobOwnerTool));
    ASSERT_TRUE(store.SetJobAccountingEnabled(true, PrinterDataSource::PrinterData));
  }

  static std::vector<std::string> ComponentLog() {
    std::vector<std::string> lines;
    std::ifstream in(*vplat::map_path(u"c:\\jobacct.log"));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
};

TEST_F(AccountingPromptTest, TheComponentIsToldItsFieldsAndOnlyAnAnswerThatFitsPrints) {
  const std::vector<std::string> told = {
      "language 1036",
      "rules UserID CodeRange=0x20-0x7e,0xa1-0xdf,0x8140-0xfcfc|ValidLength=1-32|NullValid=True",
      "rules Password CodeRange=0x20-0x7e,0xa1-0xdf,0x8140-0xfcfc|ValidLength=4-12|NullValid=True",
      "rules AccountID CodeRange=0x20-0x7e,0xa1-0xdf,0x8140-0xfcfc|ValidLength=0-32|NullValid=True",
  };
  const std::string long_id(33, 'a');
  const struct {
    const char* what;
    const char* answer;
    const char* refuse;
    bool printed;
    std::size_t log_lines;
  } cases[] = {
      {"an answer", "UserID=alice|Password=pw12|AccountID=acc9", "", true, 5},
      {"cancelled", "cancel", "", false, 5},
      {"an account id one longer than its field", "UserID=alice|AccountID=" , "", false, 5},
      {"a password of 17", "UserID=alice|Password=12345678901234567", "", false, 5},
      {"the password's rules refused", "UserID=alice", "Password", false, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(*vplat::map_path(u"c:\\jobacct.log"));
    std::string answer = c.answer;
    if (answer.ends_with("AccountID=")) answer += long_id;
    ASSERT_TRUE(vplat::set_machine_fact("jobacct.answer", answer));
    ASSERT_TRUE(vplat::set_machine_fact("jobacct.refuse", c.refuse));
    const std::string job = Print(JobDevmode("Normal"));
    EXPECT_EQ(!job.empty(), c.printed);
    const auto log = ComponentLog();
    ASSERT_EQ(log.size(), c.log_lines);
    for (std::size_t i = 0; i < std::min<std::size_t>(log.size(), told.size()); ++i)
      if (i < 2 || c.log_lines == 5) EXPECT_EQ(log[i], told[i]);
    if (c.log_lines == 5) EXPECT_EQ(log[4], "dialog UserID 1024");
  }
}

TEST_F(AccountingPromptTest, WithoutTheComponentRegisteredTheJobPrints) {
  ASSERT_EQ(ERROR_SUCCESS, RegDeleteKeyW(HKEY_CLASSES_ROOT,
                                         (u"CLSID\\" + vplat::com::guid_text(CLSID_JobAccountInput) + u"\\InprocServer32").c_str()));
  ASSERT_TRUE(vplat::set_machine_fact("jobacct.answer", "cancel"));
  EXPECT_FALSE(Print(JobDevmode("Normal")).empty());
}

// The component's answer reaches the job information as its account
// record, with the flag that says where it came from.
TEST_F(AccountingPromptTest, TheAnswerBecomesTheJobsAccountRecord) {
  tamsui::DocEventContext context(printer_);
  context.accounting = true;
  std::memcpy(context.user_id, u"alice", 12);
  std::memcpy(context.password, u"pw12", 10);
  std::memcpy(context.account_id, u"acc9", 10);
  ASSERT_TRUE(tamsui::BuildJobInfo(context, 0));
  std::vector<std::uint8_t> block(context.job.GetPackedSize());
  ASSERT_EQ(context.job.Pack(block), block.size());
  // The items after the 16-byte header: number, type, length, data.
  std::size_t at = 16;
  std::vector<std::uint8_t> record;
  while (at + 12 <= block.size()) {
    const auto dword = [&](std::size_t o) {
      return DWORD{block[o]} | DWORD{block[o + 1]} << 8 | DWORD{block[o + 2]} << 16 | DWORD{block[o + 3]} << 24;
    };
    const DWORD number = dword(at), length = dword(at + 8);
    if (number == 15) record.assign(block.begin() + at + 12, block.begin() + at + 12 + length);
    at += 12 + length;
  }
  ASSERT_EQ(record.size(), 536u);
  const std::vector<std::uint8_t> head = {0, 0, 0, 0x80, 'a', 0, 'l', 0, 'i', 0, 'c', 0, 'e', 0, 0, 0};
  EXPECT_EQ(std::vector<std::uint8_t>(record.begin(), record.begin() + 16), head);
  EXPECT_EQ(std::vector<std::uint8_t>(record.begin() + 70, record.begin() + 80),
            (std::vector<std::uint8_t>{'a', 0, 'c', 0, 'c', 0, '9', 0, 0, 0}));
  EXPECT_EQ(std::vector<std::uint8_t>(record.begin() + 136, record.begin() + 146),
            (std::vector<std::uint8_t>{'p', 0, 'w', 0, '1', 0, '2', 0, 0, 0}));
}


// A printer that takes the job owner's details with each job: its settings
// ask the user at print time, in the "Enter User Details" dialog.
class OwnerPromptTest : public DocumentEventsTest {
 protected:
  void SetUp() override {
    DocumentEventsTest::SetUp();
    SetCapability(pscommon::kCapabilityJobAccountRecord);
    SetPrinterFlags(kPrompt | kDisplayPrevious);
  }

  void SetCapability(DWORD bits) {
    const pscommon::PrinterDataStore store(printer_);
    ASSERT_TRUE(store.SetSupportCapability(bits));
  }
  // The printer's own record, which the administrator's mode makes the one
  // that counts: whether the user is asked, with the details shown again.
  void SetPrinterFlags(DWORD flags) {
    const pscommon::PrinterDataStore store(printer_);
    ASSERT_TRUE(store.SetJobAccountMode(0, PrinterDataSource::PrinterData));
    pscommon::JobAccountInfo record = pscommon::DefaultJobAccountInfo();
    record.flags = flags;
    ASSERT_TRUE(store.WriteJobAccountInfo(record, PrinterDataSource::PrinterData));
  }
  pscommon::JobAccountInfo UserRecord() {
    const pscommon::PrinterDataStore store(printer_);
    pscommon::JobAccountInfo record{};
    EXPECT_TRUE(store.ReadJobAccountInfo(record, PrinterDataSource::User));
    return record;
  }
  // Item 15 of the job information the printer's values give a job.
  std::vector<std::uint8_t> JobAccountItem() {
    tamsui::DocEventContext context(printer_);
    EXPECT_TRUE(tamsui::BuildJobInfo(context, 0));
    std::vector<std::uint8_t> block(context.job.GetPackedSize());
    EXPECT_EQ(context.job.Pack(block), block.size());
    for (std::size_t at = 16; at + 12 <= block.size();) {
      const auto dword = [&](std::size_t o) {
        return DWORD{block[o]} | DWORD{block[o + 1]} << 8 | DWORD{block[o + 2]} << 16 | DWORD{block[o + 3]} << 24;
      };
      const DWORD number = dword(at), length = dword(at + 8);
      if (number == 15) return {block.begin() + at + 12, block.begin() + at + 12 + length};
      at += 12 + length;
    }
    return {};
  }

  static constexpr DWORD kPrompt = pscommon::kJobAccountPrompt;
  static constexpr DWORD kDisplayPrevious = pscommon::kJobAccountDisplayPrevious;
};

std::u16string TextOf(HWND dialog, int id) {
  WCHAR text[128] = {};
  GetDlgItemTextW(dialog, id, text, 128);
  return text;
}

// UTF-16 bytes of a text and its terminator.
std::vector<std::uint8_t> Wide(std::string_view text) {
  std::vector<std::uint8_t> bytes;
  for (const char c : text) bytes.insert(bytes.end(), {static_cast<std::uint8_t>(c), 0});
  bytes.insert(bytes.end(), {0, 0});
  return bytes;
}

TEST_F(OwnerPromptTest, WhatTheUserEntersAtTheStartGoesWithTheJob) {
  const std::filesystem::path pictures(TAMSUI_TEST_PICTURES);
  std::filesystem::create_directories(pictures);
  std::vector<int> templates;
  bool billing_hidden = false, ok_enabled_when_empty = true;
  std::vector<vplat::LaunchRecord> help;
  int waits = 0;
  vplat::ui::ScopedModalScript script([&](HWND dialog) {
    const int id = vplat::ui::dialog_template_id(dialog);
    if (id != tamsui::res::kUserDetailsTemplate) return false;
    templates.push_back(id);
    switch (waits++) {
      case 0:
        billing_hidden = !IsWindowVisible(GetDlgItem(dialog, 10214)) && !IsWindowVisible(GetDlgItem(dialog, 10213));
        ok_enabled_when_empty = IsWindowEnabled(GetDlgItem(dialog, 10000));
        EXPECT_TRUE(vplat::ui::type(GetDlgItem(dialog, 10303), u"bob"));
        EXPECT_TRUE(vplat::ui::type(GetDlgItem(dialog, 10210), u"acc7"));
        // Too short: refused with the rule's message, the dialog stays.
        EXPECT_TRUE(vplat::ui::type(GetDlgItem(dialog, 10208), u"pw"));
        return vplat::ui::click(GetDlgItem(dialog, 10000));
      case 1:
        EXPECT_TRUE(vplat::ui::type(GetDlgItem(dialog, 10208), u"pw1234"));
        EXPECT_TRUE(vplat::ui::save_png(dialog, pictures / "owner_prompt.png"));
        // Help on the owner's name shows its topic.
        vplat::clear_launches();
        EXPECT_TRUE(vplat::ui::right_click(GetDlgItem(dialog, 10303)));
        help = vplat::launches();
        return vplat::ui::click(GetDlgItem(dialog, 10000));
      default:
        return false;
    }
  });
  vplat::answer_message_boxes({IDOK});
  const std::string job = Print(JobDevmode("Normal"));
  EXPECT_EQ(waits, 2);
  EXPECT_TRUE(billing_hidden);
  EXPECT_FALSE(ok_enabled_when_empty);
  ASSERT_EQ(help.size(), 1u);
  EXPECT_EQ(help[0].kind, vplat::LaunchRecord::Kind::kHtmlHelp);
  EXPECT_EQ(help[0].data, 10404u);
  EXPECT_EQ(BoxTexts(), (std::vector<std::u16string>{
                            u"Mot de passe incorrect. Sélectionnez un élément comprenant entre 4 et 12 caractères."}));
  ASSERT_NE(job.find("%!PS"), std::string::npos);
  EXPECT_EQ(job.substr(0, job.find("%!PS")), kUel + "@PJL ENTER LANGUAGE=POSTSCRIPT\r\n");

  // Kept as the user's pop-up identity, which the job's account record
  // takes because the printer asks at print time.
  const auto record = UserRecord();
  EXPECT_EQ(std::u16string(record.popup_user_id), u"bob");
  EXPECT_EQ(std::u16string(record.popup_password), u"pw1234");
  EXPECT_EQ(std::u16string(record.popup_account_id), u"acc7");
  EXPECT_EQ(record.flags & pscommon::kJobAccountBilling, 0u);
  const auto item = JobAccountItem();
  ASSERT_EQ(item.size(), 536u);
  EXPECT_EQ(std::vector<std::uint8_t>(item.begin(), item.begin() + 4), (std::vector<std::uint8_t>{0x06, 0, 0, 0}));
  EXPECT_EQ(std::vector<std::uint8_t>(item.begin() + 4, item.begin() + 12), Wide("bob"));
  EXPECT_EQ(std::vector<std::uint8_t>(item.begin() + 70, item.begin() + 80), Wide("acc7"));
  EXPECT_EQ(std::vector<std::uint8_t>(item.begin() + 136, item.begin() + 150), Wide("pw1234"));

  if (!vplat::testing::HaveGhostscript()) GTEST_SKIP() << "Ghostscript (gs) is not installed";
  EXPECT_EQ(RenderPages(job, "owner_job"), 2);
}

TEST_F(OwnerPromptTest, TheAnswerDecidesWhetherAndWithWhatTheJobPrints) {
  const struct {
    const char* what;
    DWORD printer_flags;
    DWORD capability;  // besides the accounting record
    const char* action;  // "ok", "cancel", "billing", "none"
    bool printed;
    std::u16string shown_owner;  // what the dialog first shows
    std::u16string kept_user, kept_billing;
    DWORD kept_flags;  // the user's record's billing bit
  } cases[] = {
      {"cancelled", kPrompt | kDisplayPrevious, 0, "cancel", false, u"ann", u"ann", u"", 0},
      {"not asked", kDisplayPrevious, 0, "none", true, u"", u"ann", u"", 0},
      {"the previous details not shown", kPrompt, 0, "ok", true, u"", u"carl", u"", 0},
      {"the billing identity", kPrompt | kDisplayPrevious, 0, "billing", true, u"ann", u"ann", u"bill9", pscommon::kJobAccountBilling},
      {"a printer without billing", kPrompt | kDisplayPrevious, pscommon::kCapabilityNoBilling, "ok", true, u"ann", u"carl", u"", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto devmode = JobDevmode("Normal");
    // The user's earlier answer.
    const pscommon::PrinterDataStore store(printer_);
    pscommon::JobAccountInfo earlier = pscommon::DefaultJobAccountInfo();
    std::memcpy(earlier.popup_user_id, u"ann", 8);
    std::memcpy(earlier.popup_password, u"pw99", 10);
    ASSERT_TRUE(store.WriteJobAccountInfo(earlier, PrinterDataSource::User));
    SetCapability(pscommon::kCapabilityJobAccountRecord | c.capability);
    SetPrinterFlags(c.printer_flags);
    std::u16string shown;
    bool radios_visible = false;
    int waits = 0;
    const std::string action = c.action;
    vplat::ui::ScopedModalScript script([&](HWND dialog) {
      if (vplat::ui::dialog_template_id(dialog) != tamsui::res::kUserDetailsTemplate || waits++ > 0) return false;
      shown = TextOf(dialog, 10303);
      radios_visible = IsWindowVisible(GetDlgItem(dialog, 10302));
      if (action == "cancel") return vplat::ui::click(GetDlgItem(dialog, 10001));
      if (action == "billing") {
        EXPECT_TRUE(vplat::ui::click(GetDlgItem(dialog, 10302)));
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, 10303)));
        EXPECT_TRUE(vplat::ui::type(GetDlgItem(dialog, 10214), u"bill9"));
        EXPECT_TRUE(vplat::ui::type(GetDlgItem(dialog, 10213), u"1357"));
      } else {
        // The password first: the owner box, which has the focus, has its
        // text selected only when the focus comes back to it.
        EXPECT_TRUE(vplat::ui::type(GetDlgItem(dialog, 10208), u"pw5678"));
        EXPECT_TRUE(vplat::ui::type(GetDlgItem(dialog, 10303), u"carl"));
      }
      return vplat::ui::click(GetDlgItem(dialog, 10000));
    });
    vplat::clear_message_boxes();
    const std::string job = Print(devmode);
    EXPECT_EQ(!job.empty(), c.printed);
    EXPECT_EQ(waits, action == "none" ? 0 : 1);
    EXPECT_TRUE(BoxTexts().empty());
    if (action == "none") continue;
    EXPECT_EQ(shown, c.shown_owner);
    EXPECT_EQ(radios_visible, c.capability == 0);
    const auto record = UserRecord();
    EXPECT_EQ(std::u16string(record.popup_user_id), c.kept_user);
    EXPECT_EQ(std::u16string(record.popup_charge_user_id), c.kept_billing);
    EXPECT_EQ(record.flags & pscommon::kJobAccountBilling, c.kept_flags);
  }
}

}  // namespace
}  // namespace tamsui_test
