// The job control handler: the job header and trailer of each job-control
// form against bytes written out here, texts from documents and users that
// cannot add a line of their own, and a secure job that cannot be kept
// secure never printed as an open one. Over the same plug-in: when the
// document monitor takes part in a job.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "functions/plugin_functions.h"
#include "ps_fixture.h"
#include "recording_system.h"
#include "pscommon/devmode/devmode_values.h"
#include "pscommon/devmode/private_devmode.h"
#include "pscommon/printerdata/printer_values.h"
#include "vplat/fault.h"
#include "vplat/machine.h"
#include "vplat/message_box_services.h"

namespace tamsrend {
namespace {

using pscommon::JobItem;
using pscommon::KeywordValueType;

const std::string kUel = "\x1b%-12345X";

class JclHandlerTest : public pstest::PsPrinterTest {
 protected:
  void SetUp() override {
    PsPrinterTest::SetUp();
    Install(PS_TEST_QELPK, u"qelpk32.dll");
    Install(PS_TEST_TAMSFR, u"tamsfr.kpl");
    // Public part, a host part of 24 bytes, then ours of the sample model.
    devmode_.assign(220 + 24 + 200, 0);
    auto* pub = reinterpret_cast<DEVMODEW*>(devmode_.data());
    pub->dmSize = 220;
    pub->dmDriverExtra = 24 + 200;
    pub->dmCopies = 1;
    ASSERT_TRUE(pscommon::InitPrivateDevmode(Part()));
    pscommon::SetDevmodePrinterType(Part(), 9007);
    // A printer that takes a delayed job's start time.
    ASSERT_TRUE(pscommon::PrinterDataStore(printer_).SetSupportCapability(pscommon::kCapabilityDelayedPrint));
    job_.emplace();
    system_.printer = printer_;
    system_.devmode = pub;
    system_.job = &*job_;
    SetFeatures("PostScript", "False", "True");
  }

  std::span<std::uint8_t> Part() { return std::span(devmode_).subspan(220 + 24); }

  // The host's record of the output format, the end-of-job byte and the
  // storage device.
  void SetFeatures(const std::string& format, const std::string& ctrl_d, const std::string& storage) {
    const std::string block = "%OutputFormat" + std::string(1, '\0') + format + std::string("\0\n", 2) +
                              "%CtrlDAfter" + std::string(1, '\0') + ctrl_d + std::string("\0\n", 2) + "Option2" +
                              std::string(1, '\0') + storage + std::string("\0\n\0", 3);
    const DWORD size = static_cast<DWORD>(block.size());
    ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(u"FeatureKeyword"), REG_BINARY,
                              reinterpret_cast<LPBYTE>(const_cast<char*>(block.data())), size),
              static_cast<DWORD>(ERROR_SUCCESS));
    ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(u"FeatureKeywordSize"), REG_DWORD,
                              reinterpret_cast<LPBYTE>(const_cast<DWORD*>(&size)), sizeof size),
              static_cast<DWORD>(ERROR_SUCCESS));
  }

  void SetJob(WORD form, const char* type, const char* user, const char* pin, const char* name) {
    ASSERT_TRUE(pscommon::SetSupportJCL(printer_, form));
    pscommon::DevmodeValues values(Part(), nullptr, nullptr);
    ASSERT_TRUE(values.Set("$JobType", KeywordValueType::Text, type));
    ASSERT_TRUE(job_->SetString(JobItem::StoredJobUser, user));
    ASSERT_TRUE(job_->SetString(JobItem::StoredJobPin, pin));
    ASSERT_TRUE(job_->SetString(JobItem::DocumentName, name));
  }

  // Header (to the spooler) and trailer (into the stream) of one document.
  std::pair<std::string, std::string> Run(HRESULT* header_result = nullptr) {
    system_.spooler.clear();
    system_.stream.clear();
    auto* handler = new JclHandler;
    EXPECT_EQ(handler->Initialize(&system_), S_OK);
    const HRESULT hr = handler->OnJobHeader();
    if (header_result) *header_result = hr;
    EXPECT_EQ(handler->OnEndStreamLast(), S_OK);
    delete handler;
    return {system_.spooler, system_.stream};
  }

  void ShortOfMemory(const std::string& whole);

  std::vector<std::uint8_t> devmode_;
  std::optional<pscommon::JobInfo> job_;
  RecordingSystem system_;
};

TEST_F(JclHandlerTest, HeaderAndTrailerOfEachForm) {
  const std::string pjl_trailer = kUel + "@PJL EOJ\r\n";
  const struct {
    WORD form;
    const char* type;
    const char* pin;
    short copies;
    bool encrypted_pin;
    std::string header;
    std::string trailer;
  } cases[] = {
      {0, "Normal", "", 1, false, "", ""},
      {4, "Normal", "", 1, false, "", ""},
      {1, "Normal", "", 1, false, kUel + "@PL>PostScript\r\n", kUel + "@EOJO\r\n"},
      {2, "Secure", "1234", 1, false,
       kUel + "@PJL SET HOLD=STORE\r\n@PJL SET HOLDTYPE=PRIVATE\r\n@PJL SET HOLDKEY=\"1234\"\r\n"
              "@PJL SET USERNAME=\"ann\"\r\n@PJL SET JOBNAME=\"report\"\r\n@PJL ENTER LANGUAGE=POSTSCRIPT\r\n",
       pjl_trailer},
      {3, "Secure", "1234", 1, false,
       kUel + "@PJL SET HOLD=STORE\r\n@PJL SET HOLDTYPE=PRIVATE\r\n@PJL SET HOLDKEY=\"1234\"\r\n"
              "@PJL SET USERNAME=\"ann\"\r\n@PJL SET JOBNAME=\"report\"\r\n@PJL ENTER LANGUAGE=POSTSCRIPT\r\n",
       pjl_trailer},
      {1, "Secure", "1234", 1, false,
       kUel + "@ACPR=CONFIDENTIAL\r\n@ACPW=1234\r\n@ACID=ann\r\n@ACNA=report\r\n@PL>PostScript\r\n",
       kUel + "@EOJO\r\n"},
      // Kept in the scrambled form the printer takes.
      {1, "Secure", "eqwW5w==", 1, true,
       kUel + "@ACPR=CONFIDENTIAL\r\n@EPWD=eqwW5w==\r\n@ACID=ann\r\n@ACNA=report\r\n@PL>PostScript\r\n",
       kUel + "@EOJO\r\n"},
      {2, "Proof", "", 2, false,
       kUel + "@PJL SET HOLD=PROOF\r\n@PJL SET USERNAME=\"ann\"\r\n@PJL SET JOBNAME=\"report\"\r\n"
              "@PJL ENTER LANGUAGE=POSTSCRIPT\r\n",
       pjl_trailer},
      // A proof of one copy is just the copy.
      {2, "Proof", "", 1, false, kUel + "@PJL ENTER LANGUAGE=POSTSCRIPT\r\n", pjl_trailer},
      {1, "Proof", "", 3, false, kUel + "@ACPR=PROOF\r\n@ACID=ann\r\n@ACNA=report\r\n@PL>PostScript\r\n",
       kUel + "@EOJO\r\n"},
      // Plain PJL has no start time: only the job name.
      {2, "Delay", "", 1, false, kUel + "@PJL SET JOBNAME=\"report\"\r\n@PJL ENTER LANGUAGE=POSTSCRIPT\r\n",
       pjl_trailer},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.form) + " " + c.type + " encrypted " + std::to_string(c.encrypted_pin));
    SetJob(c.form, c.type, "ann", c.pin, "report");
    reinterpret_cast<DEVMODEW*>(devmode_.data())->dmCopies = c.copies;
    pscommon::PrinterDataStore store(printer_);
    ASSERT_TRUE(store.SetSupportCapability(pscommon::kCapabilityDelayedPrint |
                                           (c.encrypted_pin ? pscommon::kCapabilityScrambledSecrets : 0)));
    const auto [header, trailer] = Run();
    EXPECT_EQ(header, c.header);
    EXPECT_EQ(trailer, c.trailer);
  }
}

TEST_F(JclHandlerTest, TheJobAttributeFormCarriesTheStartTime) {
  SetJob(3, "Delay", "", "", "report");
  pscommon::DevmodeValues values(Part(), nullptr, nullptr);
  const WORD start = (21 << 8) | 7;  // 21:07
  ASSERT_TRUE(values.Set("$StartPrintTime", KeywordValueType::Word, &start));
  const std::string header = Run().first;
  const std::regex form("\x1b%-12345X@PJL SET JOBATTR=\"@PRTM=\\d{4}:\\d\\d:\\d\\d:21:07\"\r\n"
                        "@PJL SET JOBNAME=\"report\"\r\n@PJL ENTER LANGUAGE=POSTSCRIPT\r\n");
  EXPECT_TRUE(std::regex_match(header, form)) << header;
}

// A delayed job waits in the printer for its start time: one for a printer
// that takes none, or with a time that is no time of the day (the minute
// 60, the hour 24), would be held for a time nobody chose. The job is not
// printed; the user is told why. 23:59 is the last time there is.
TEST_F(JclHandlerTest, ADelayedJobWithoutATimeThePrinterTakesIsNotPrinted) {
  const struct {
    const char* what;
    DWORD capabilities;
    WORD start;
    DWORD error;  // 0: printed
    std::u16string box;
  } cases[] = {
      {"no start time on the printer", pscommon::kCapabilitySecurePrint | pscommon::kCapabilityProofPrint, 7 * 256 + 6,
       ERROR_NOT_SUPPORTED,
       u"L’impression différée n’est pas disponible lorsque l’imprimante ne prend pas en charge d’heure de début. "
       u"L’impression est annulée."},
      {"minute 60", pscommon::kCapabilityDelayedPrint, 60, ERROR_INVALID_DATA,
       u"L’heure de début de l’impression différée n’est pas une heure de la journée (00:00 à 23:59). "
       u"L’impression est annulée."},
      {"16:104", pscommon::kCapabilityDelayedPrint, 4200, ERROR_INVALID_DATA, u""},
      {"23:60", pscommon::kCapabilityDelayedPrint, 23 * 256 + 60, ERROR_INVALID_DATA, u""},
      {"24:00", pscommon::kCapabilityDelayedPrint, 24 * 256, ERROR_INVALID_DATA, u""},
      {"255:255", pscommon::kCapabilityDelayedPrint, 0xFFFF, ERROR_INVALID_DATA, u""},
      {"23:59", pscommon::kCapabilityDelayedPrint, 23 * 256 + 59, 0, u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetJob(3, "Delay", "", "", "report");
    ASSERT_TRUE(pscommon::PrinterDataStore(printer_).SetSupportCapability(c.capabilities));
    pscommon::DevmodeValues values(Part(), nullptr, nullptr);
    ASSERT_TRUE(values.Set("$StartPrintTime", KeywordValueType::Word, &c.start));
    vplat::clear_message_boxes();
    SetLastError(ERROR_SUCCESS);
    HRESULT hr = S_OK;
    const auto [header, trailer] = Run(&hr);
    if (c.error == 0) {
      EXPECT_EQ(hr, S_OK);
      EXPECT_TRUE(std::regex_search(header, std::regex("@PRTM=\\d{4}:\\d\\d:\\d\\d:23:59\"\r\n"))) << header;
      EXPECT_TRUE(vplat::message_boxes().empty());
      continue;
    }
    EXPECT_TRUE(FAILED(hr));
    EXPECT_EQ(GetLastError(), c.error);
    EXPECT_EQ(header, "");
    EXPECT_EQ(trailer, "");
    const auto boxes = vplat::message_boxes();
    ASSERT_EQ(boxes.size(), 1u);
    if (!c.box.empty()) EXPECT_EQ(boxes[0].text, c.box);
  }
}

TEST_F(JclHandlerTest, HostileDocumentAndUserNamesAddNoLine) {
  const char* hostile[] = {
      "a\r\n@PJL SET HOLD=OFF",
      "\"\r\n@PJL EOJ\r\n",
      "x\" HOLD=OFF",
      "\x1b%-12345X@PJL",
      "tab\there\x7f",
      "\n\n\n",
  };
  for (const WORD form : {1, 2, 3}) {
    for (const char* text : hostile) {
      SCOPED_TRACE(std::to_string(form) + " " + text);
      SetJob(form, "Secure", text, text, text);
      const std::string header = Run().first;
      // One UEL, and no more lines than a benign job of the form has.
      EXPECT_EQ(header.rfind(kUel), 0u);
      EXPECT_EQ(header.find('\x1b', 1), std::string::npos);
      std::size_t lines = 0;
      for (std::size_t at = 0; (at = header.find('\n', at)) != std::string::npos; ++at) {
        ++lines;
        EXPECT_EQ(header[at - 1], '\r');
      }
      // Secure lines (3 or 2), the user line, the job name line and the language.
      EXPECT_LE(lines, form == 1 ? 5u : 6u) << header;
      for (std::size_t at = 0; at < header.size();) {
        const std::size_t end = header.find("\r\n", at);
        const std::string line = header.substr(at, end - at);
        if (at > 0) EXPECT_EQ(line[0], '@') << line;
        // A quoted value holds no quote of its own.
        const std::size_t first = line.find('"');
        if (first != std::string::npos) {
          EXPECT_EQ(line.back(), '"') << line;
          EXPECT_EQ(line.find('"', first + 1), line.size() - 1) << line;
        }
        at = end + 2;
      }
    }
  }
}

TEST_F(JclHandlerTest, AStoredJobThatCannotBeKeptIsNotPrinted) {
  const struct {
    const char* what;
    const char* type;
    WORD form;
    const char* user;
    const char* storage;
    DWORD error;
    const char* format = "PostScript";
    const char* pin = "1234";
  } cases[] = {
      {"no user name", "Secure", 2, "", "True", ERROR_ACCESS_DENIED},
      // Held without its PIN, a secure job would be anybody's at the
      // printer, in every form.
      {"no PIN, short form", "Secure", 1, "ann", "True", ERROR_ACCESS_DENIED, "PostScript", ""},
      {"no PIN, PJL", "Secure", 2, "ann", "True", ERROR_ACCESS_DENIED, "PostScript", ""},
      {"no PIN, job attributes", "Secure", 3, "ann", "True", ERROR_ACCESS_DENIED, "PostScript", ""},
      {"no storage device", "Secure", 2, "ann", "False", ERROR_ACCESS_DENIED},
      // Nothing would tell the printer to hold it, or to start it later.
      {"no job control", "Secure", 0, "ann", "True", ERROR_NOT_SUPPORTED},
      {"a job-control form the plug-in does not know", "Secure", 4, "ann", "True", ERROR_NOT_SUPPORTED},
      {"a proof, no job control", "Proof", 0, "ann", "True", ERROR_NOT_SUPPORTED},
      {"a delayed job, no job control", "Delay", 0, "ann", "True", ERROR_NOT_SUPPORTED},
      // A file without a job header, whatever the printer reads.
      {"an EPS file", "Secure", 3, "ann", "True", ERROR_NOT_SUPPORTED, "EPS"},
      {"an archive", "Proof", 2, "ann", "True", ERROR_NOT_SUPPORTED, "Archive"},
      {"a delayed job in an archive", "Delay", 3, "ann", "True", ERROR_NOT_SUPPORTED, "Archive"},
      {"an EPS file, no user name", "Secure", 3, "", "True", ERROR_ACCESS_DENIED, "EPS"},
  };
  reinterpret_cast<DEVMODEW*>(devmode_.data())->dmCopies = 2;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetJob(c.form, c.type, c.user, c.pin, "report");
    SetFeatures(c.format, "False", c.storage);
    vplat::clear_message_boxes();
    SetLastError(ERROR_SUCCESS);
    HRESULT hr = S_OK;
    const auto [header, trailer] = Run(&hr);
    EXPECT_TRUE(FAILED(hr));
    EXPECT_EQ(GetLastError(), c.error);
    EXPECT_EQ(header, "");
    EXPECT_EQ(trailer, "");
    if (c.pin[0] != 0) continue;
    const auto boxes = vplat::message_boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, u"L’impression sécurisée n’est pas disponible lorsque le mot de passe n’est pas défini. "
                             u"L’impression est annulée.");
  }
  SetFeatures("PostScript", "False", "False");
  // A proof without a storage device is printed as it is, and said so.
  SetJob(2, "Proof", "ann", "", "report");
  reinterpret_cast<DEVMODEW*>(devmode_.data())->dmCopies = 2;
  HRESULT hr = E_FAIL;
  EXPECT_EQ(Run(&hr).first, kUel + "@PJL ENTER LANGUAGE=POSTSCRIPT\r\n");
  EXPECT_EQ(hr, S_OK);
}

// Memory runs out from the `skip`-th allocation of the header's making on,
// for every `skip` up to the first that no longer reaches the end: each run
// sends the whole header with S_OK, or fails and sends nothing.
void JclHandlerTest::ShortOfMemory(const std::string& whole) {
  int failed = 0;
  for (int skip = 0;; ++skip) {
    SCOPED_TRACE("allocations before the failure: " + std::to_string(skip));
    system_.spooler.clear();
    JclHandler handler;
    ASSERT_EQ(handler.Initialize(&system_), S_OK);
    vplat::reset_call_counts();
    HRESULT hr = S_OK;
    {
      vplat::ScopedFailure out_of_memory("HeapAlloc", 0, -1, skip);
      hr = handler.OnJobHeader();
    }
    if (SUCCEEDED(hr)) {
      EXPECT_EQ(system_.spooler, whole);
      // Every later failure point lies past the header's last allocation.
      if (vplat::call_count("HeapAlloc") <= static_cast<unsigned long>(skip)) break;
    } else {
      ++failed;
      EXPECT_EQ(system_.spooler, "");
    }
    ASSERT_LT(skip, 200);
  }
  EXPECT_GT(failed, 0) << "no allocation of the header failed";
}

TEST_F(JclHandlerTest, AHeaderThatCannotBeWrittenWholeIsNotSent) {
  SetJob(2, "Proof", "ann", "", "report");
  reinterpret_cast<DEVMODEW*>(devmode_.data())->dmCopies = 2;
  ShortOfMemory(kUel + "@PJL SET HOLD=PROOF\r\n@PJL SET USERNAME=\"ann\"\r\n@PJL SET JOBNAME=\"report\"\r\n"
                       "@PJL ENTER LANGUAGE=POSTSCRIPT\r\n");
}

TEST_F(JclHandlerTest, ASecureJobShortOfMemoryIsNeverPrintedOpenly) {
  SetJob(1, "Secure", "ann", "1234", "report");
  ShortOfMemory(kUel + "@ACPR=CONFIDENTIAL\r\n@ACPW=1234\r\n@ACID=ann\r\n@ACNA=report\r\n@PL>PostScript\r\n");
}

TEST_F(JclHandlerTest, AnEnforcedSecureJobIsNeverPrintedOpenlyWhateverReadFails) {
  // The administrator forces stored secure jobs; the job itself asks for a
  // normal one.
  std::ofstream(*vplat::map_path(DriverPath(u"tamsfr.cfg")), std::ios::binary) << "[DEFAULT]\r\nSECURE_PRINT=on\r\n";
  SetJob(2, "Normal", "ann", "1234", "report");
  const std::string held = kUel + "@PJL SET HOLD=STORE\r\n@PJL SET HOLDTYPE=PRIVATE\r\n";
  HRESULT hr = E_FAIL;
  ASSERT_EQ(Run(&hr).first.rfind(held, 0), 0u);
  // Each read of the configuration and the printer's data fails once at
  // each of its calls: the header holds the job, or none is sent.
  for (const char* call :
       {"CreateFileA", "GetFileSize", "GetPrivateProfileSectionA", "GetPrinterDriverW", "GetPrinterDataW"}) {
    vplat::reset_call_counts();
    (void)Run();
    const unsigned long calls = vplat::call_count(call);
    EXPECT_GT(calls, 0u) << call;
    for (unsigned long k = 0; k < calls; ++k) {
      SCOPED_TRACE(std::string(call) + " failing after " + std::to_string(k) + " calls");
      system_.spooler.clear();
      vplat::ScopedFailure failure(call, 0, 1, static_cast<int>(k));
      JclHandler handler;
      if (FAILED(handler.Initialize(&system_))) continue;
      if (FAILED(handler.OnJobHeader())) {
        EXPECT_EQ(system_.spooler, "");
      } else {
        EXPECT_EQ(system_.spooler.rfind(held, 0), 0u) << system_.spooler;
      }
    }
  }
}

TEST_F(JclHandlerTest, EpsAndArchiveGetNoHeaderAndTheEndByteNoTrailer) {
  SetJob(2, "Normal", "", "", "report");
  for (const char* format : {"EPS", "Archive"}) {
    SetFeatures(format, "False", "True");
    EXPECT_EQ(Run(), std::make_pair(std::string(), std::string())) << format;
  }
  SetFeatures("PostScript", "True", "True");
  EXPECT_EQ(Run(), std::make_pair(kUel + "@PJL ENTER LANGUAGE=POSTSCRIPT\r\n", std::string()));
}

TEST_F(JclHandlerTest, TheSavedStateIsTheTwoBytes) {
  SetFeatures("EPS", "True", "True");
  JclHandler handler;
  ASSERT_EQ(handler.Initialize(&system_), S_OK);
  const BYTE open[2] = {0, 0};
  EXPECT_EQ(handler.LoadState(open, 1), E_INVALIDARG);
  ASSERT_EQ(handler.LoadState(open, 2), S_OK);
  SetJob(1, "Normal", "", "", "report");
  EXPECT_EQ(handler.OnJobHeader(), S_OK);
  EXPECT_EQ(system_.spooler, kUel + "@PL>PostScript\r\n");
}

TEST_F(JclHandlerTest, TheStoredPinReachesTheHeaderAndNoLog) {
  // A new start of the module: the job information is made again on its heap.
  job_.reset();
  StartLogging(5);
  job_.emplace();
  system_.job = &*job_;
  SetJob(2, "Secure", "ann", "86421357", "report");
  const std::string header = Run().first;
  EXPECT_NE(header.find("@PJL SET HOLDKEY=\"86421357\"\r\n"), std::string::npos);
  EXPECT_EQ(ReadLog().find("86421357"), std::string::npos);
}

// Where the printer takes its PINs scrambled, none goes out in clear: one
// kept in clear (by a writer that could not read the printer's form) is
// scrambled for the header, one kept scrambled goes as kept. A kept form
// that is neither, or a printer whose form cannot be read, fails the job.
TEST_F(JclHandlerTest, APinKeptInClearIsNeverSentInClearWhereThePrinterTakesItScrambled) {
  const std::string held = kUel + "@PJL SET HOLD=STORE\r\n@PJL SET HOLDTYPE=PRIVATE\r\n@PJL SET HOLDKEY=\"";
  const std::string rest = "\"\r\n@PJL SET USERNAME=\"ann\"\r\n@PJL SET JOBNAME=\"report\"\r\n"
                           "@PJL ENTER LANGUAGE=POSTSCRIPT\r\n";
  const struct {
    const char* kept;
    bool scrambled;  // the printer takes the scrambled form
    std::string key;  // the HOLDKEY sent; none: the job fails
  } cases[] = {
      {"1234", true, "eqwW5w=="},      // kept in clear: scrambled now
      {"eqwW5w==", true, "eqwW5w=="},  // kept scrambled
      {"123456789012", true, "eqwW536oEutyrhTh"},
      {"1234", false, "1234"},         // a printer that takes it in clear
      {"12ab", true, ""},              // no PIN, no scrambled one
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.kept) + (c.scrambled ? " scrambled" : " in clear"));
    SetJob(2, "Secure", "ann", c.kept, "report");
    ASSERT_TRUE(pscommon::PrinterDataStore(printer_).SetSupportCapability(
        pscommon::kCapabilityDelayedPrint | (c.scrambled ? pscommon::kCapabilityScrambledSecrets : 0)));
    HRESULT hr = S_OK;
    const std::string header = Run(&hr).first;
    if (c.key.empty()) {
      EXPECT_TRUE(FAILED(hr));
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
      EXPECT_EQ(header, "");
    } else {
      EXPECT_EQ(header, held + c.key + rest);
    }
  }
  // Whether the printer takes the scrambled form cannot be read: no header.
  SetJob(2, "Secure", "ann", "1234", "report");
  vplat::reset_call_counts();
  (void)Run();
  const unsigned long reads = vplat::call_count("GetPrinterDataW");
  for (unsigned long k = 0; k < reads; ++k) {
    SCOPED_TRACE("GetPrinterDataW failing after " + std::to_string(k) + " calls");
    system_.spooler.clear();
    vplat::ScopedFailure failure("GetPrinterDataW", ERROR_NOT_ENOUGH_MEMORY, 1, static_cast<int>(k));
    JclHandler handler;
    if (FAILED(handler.Initialize(&system_))) continue;
    if (FAILED(handler.OnJobHeader())) {
      EXPECT_EQ(system_.spooler, "");
    } else {
      EXPECT_EQ(system_.spooler, held + "eqwW5w==" + rest);
    }
  }
}

// The same printer and job for the document monitor function.
using DocumentMonitorFunctionTest = JclHandlerTest;

TEST_F(DocumentMonitorFunctionTest, ItTakesPartOnlyWhenTheUiPlugInCannotAndTheJobAsks) {
  const pscommon::PrinterDataStore store(printer_);
  for (const bool features_off : {false, true}) {
    for (const bool capable : {false, true}) {
      for (const bool asked : {false, true}) {
        SCOPED_TRACE(std::to_string(features_off) + std::to_string(capable) + std::to_string(asked));
        ASSERT_TRUE(features_off ? store.DisablePSFeature(0) : store.EnablePSFeature(0));
        ASSERT_TRUE(store.SetSupportCapability(capable ? pscommon::kCapabilityDocumentMonitor : 0));
        pscommon::DevmodeValues values(Part(), nullptr, nullptr);
        ASSERT_TRUE(values.SetFlag("$UseDocumentMonitor", asked));
        DocumentMonitor monitor;
        EXPECT_EQ(monitor.Initialize(&system_), features_off && capable && asked ? S_OK : S_FALSE);
      }
    }
  }
}

TEST_F(DocumentMonitorFunctionTest, WithoutAClientTheJobGoesOn) {
  DocumentMonitor monitor;
  ASSERT_TRUE(SUCCEEDED(monitor.Initialize(&system_)));
  EXPECT_EQ(monitor.OnBeginStream(), S_OK);
  EXPECT_FALSE(monitor.Record().Accepted());
  EXPECT_EQ(monitor.OnEndStream(), S_OK);
}

}  // namespace
}  // namespace tamsrend
