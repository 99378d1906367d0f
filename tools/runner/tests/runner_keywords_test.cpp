// The PostScript driver's own settings from the command line: the
// plug-ins' feature keywords, set where the plug-ins keep them, refused with
// a reason when the driver has no such keyword or option, and a stored job
// printed with the PJL lines that hold it in the printer.
#include <gtest/gtest.h>

#include <optional>
#include <regex>

#include "ps_host.h"
#include "ps_render.h"
#include "pscommon/devmode/devmode_values.h"
#include "pscommon/devmode/private_devmode.h"
#include "pscommon/module/module.h"
#include "pshost/core/settings.h"
#include "runner_fixture.h"
#include "vplat/bytes.h"
#include "vplat/fault.h"
#include "vplat/machine.h"
#include "vplat/spooler.h"

namespace {

using runner_test::file_bytes;
namespace fs = std::filesystem;

class RunnerKeywordsTest : public runner_test::RunnerFixture {
 protected:
  void SetUp() override {
    RunnerFixture::SetUp();
    options_.package = VORL_PS_PACKAGE;
  }

  // The PJL lines before the PostScript.
  std::string Header() const {
    const std::string job = output();
    const std::size_t ps = job.find("%!PS");
    return ps == std::string::npos ? std::string() : job.substr(0, ps);
  }

  // Turns the printer's job control off in the machine, as its
  // administrator may.
  void TurnJobControlOff() { SetPrinterDword(u"OEMSupportJCL", 0); }

  // Gives the printer the start time of a delayed job, which the sample
  // model's printer does not take (its capabilities 0x33A70 lack 0x80),
  // installing it first where the machine has none yet.
  void TakeStartTime() { GiveCapability(pscommon::kCapabilityDelayedPrint); }

  // Gives the printer the capability `bits` besides the sample model's own,
  // installing it first where the machine has none yet.
  void GiveCapability(DWORD bits) {
    std::string error;
    const auto package = runner::read_package(options_.package, error);
    ASSERT_TRUE(package) << error;
    ASSERT_TRUE(vplat::open_machine(options_.machine, &error)) << error;
    ASSERT_TRUE(runner::install_package(*package, error)) << error;
    std::u16string name = u"Orvo 7400 PS";
    PRINTER_DEFAULTSW administer{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterW(name.data(), &printer, &administer));
    EXPECT_TRUE(pscommon::PrinterDataStore(printer).SetSupportCapability(0x33A70 | bits));
    ClosePrinter(printer);
    vplat::close_machine();
  }

  // The printer's DEVMODE as an application gets it, with its stored job
  // made delayed, starting at `start`, written to a file for --devmode.
  std::filesystem::path DelayedDevmode(WORD start) { return StoredJobDevmode("Delay", &start); }

  // The same with a stored job of `type`, starting at `start` where given.
  std::filesystem::path StoredJobDevmode(const char* type, const WORD* start = nullptr) {
    EXPECT_TRUE(vplat::open_machine(options_.machine));
    std::u16string name = u"Orvo 7400 PS";
    PRINTER_DEFAULTSW use{nullptr, nullptr, PRINTER_ACCESS_USE};
    HANDLE printer = nullptr;
    EXPECT_TRUE(OpenPrinterW(name.data(), &printer, &use));
    const LONG size = DocumentPropertiesW(nullptr, printer, name.data(), nullptr, nullptr, 0);
    std::vector<std::uint8_t> devmode(static_cast<std::size_t>(std::max<LONG>(size, 0)));
    EXPECT_EQ(IDOK, DocumentPropertiesW(nullptr, printer, name.data(), reinterpret_cast<DEVMODEW*>(devmode.data()),
                                        nullptr, DM_OUT_BUFFER));
    ClosePrinter(printer);
    vplat::close_machine();
    pscommon::DevmodeValues values(pscommon::FindPrivateDevmode(devmode), nullptr, nullptr);
    EXPECT_TRUE(values.Set("$JobType", pscommon::KeywordValueType::Text, type));
    if (start) EXPECT_TRUE(values.Set("$StartPrintTime", pscommon::KeywordValueType::Word, start));
    const fs::path file = dir_ / (type + (start ? "_" + std::to_string(*start) : std::string()) + ".devmode");
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(devmode.data()), static_cast<std::streamsize>(devmode.size()));
    return file;
  }

  // A DWORD of the printer's data in the machine, as its administrator
  // sets it.
  void SetPrinterDword(const char16_t* value_name, DWORD value) {
    ASSERT_TRUE(vplat::open_machine(options_.machine));
    std::u16string name = u"Orvo 7400 PS";
    PRINTER_DEFAULTSW administer{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterW(name.data(), &printer, &administer));
    EXPECT_EQ(static_cast<DWORD>(ERROR_SUCCESS),
              SetPrinterDataW(printer, const_cast<LPWSTR>(value_name), REG_DWORD, reinterpret_cast<LPBYTE>(&value),
                              sizeof value));
    ClosePrinter(printer);
    vplat::close_machine();
  }
};

// A keyword or an option the driver does not have, a value out of its
// range, a pair of options the PPD rules out together and a secret on the
// command line are refused before the job prints.
TEST_F(RunnerKeywordsTest, AKeywordOrOptionTheDriverDoesNotHaveIsRefused) {
  std::ofstream(dir_ / "pin") << "4711\n";
  std::ofstream(dir_ / "nul pin", std::ios::binary) << std::string("47\0" "11\n", 6);
  struct Case {
    std::vector<std::string> settings;
    const char* message;
  };
  const Case cases[] = {
      {{"KVNothing=On"}, "KVNothing: is not known to the driver Orvo Laser Printer 7400qe PS"},
      {{"%Nothing=On"}, "%Nothing: is not known to the driver Orvo Laser Printer 7400qe PS"},
      {{"$Nothing=On"}, "$Nothing: is not a keyword of the driver"},
      {{"%PagePerSheet=3"}, "%PagePerSheet: must be one of 1, 2, 4, 6, 9, 16, Booklet"},
      {{"%OutputFormat=Fast"}, "%OutputFormat: must be one of Speed, Portability, EPS, Archive"},
      // The driver's PostScript is of level 2 at least: level 1 is refused
      // saying why, not printed as level 2 under a level-1 comment.
      {{"%OutputPSLevel=1"},
       "%OutputPSLevel: 1 is not offered: the driver writes PostScript of level 2 at least (dictionaries, "
       "setpagedevice, filters, patterns, Type 42 fonts), which a level-1 printer cannot read; must be one of 2, 3"},
      {{"KVFold=Twice"}, "KVFold: must be one of None, ZFoldLeft, ZFoldRight, "},
      {{"Option2=Maybe"}, "Option2: must be one of True, False"},
      {{"$SpecifyDocName=Always"}, "$SpecifyDocName: must be one of Auto, Input"},
      {{"$JobType=Hidden"}, "$JobType: the driver takes no option \"Hidden\""},
      {{"$StartPrintTime=70000"},
       "$StartPrintTime: must be a start time, the hour x 256 + the minute: from 0 (00:00) to 5947 (23:59), the "
       "minute at most 59 (07:06 is 1798)"},
      {{"$DisableFrameNup=2"}, "$DisableFrameNup: must be true or false"},
      {{"$DocumentName=" + std::string(50, 'x')},
       "$DocumentName: is too long (the driver's sheet takes at most 12 characters: digits, letters, blanks and "
       "signs but the double quote, accented letters)"},
      {{"$ColorDensity=3"}, "$ColorDensity: is kept by the printer's sheet, not in the DEVMODE"},
      // The sample printer sends no mail: its sheet has no mail items.
      {{"$MailNotify=True"}, "$MailNotify: the driver's sheet has no item of it for this printer"},
      {{"KVStaple=SaddleStaple", "OROutputOptions=None"}, "KVStaple: SaddleStaple cannot stand with OROutputOptions None"},
      {{"$StoredJobPassword=4711"},
       "$StoredJobPassword: a secret on the command line is seen by every user of the machine; give - to read it "
       "from standard input, or @FILE to read it from a file"},
      {{"$StoredJobPassword=@" + (dir_ / "no pin").string()},
       "$StoredJobPassword: cannot read a line of "},
      // The driver would take "47" for the PIN.
      {{"$StoredJobPassword=@" + (dir_ / "nul pin").string()},
       "$StoredJobPassword: the secret must not hold a NUL (\\u0000)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings.front());
    options_.settings = c.settings;
    EXPECT_EQ(2, run());
    EXPECT_EQ(0u, err_.str().find("vorl-print: setting " + std::string(c.message))) << err_.str();
    EXPECT_FALSE(fs::exists(options_.output));
    EXPECT_TRUE(vplat::spool_jobs(u"Orvo 7400 PS").empty());
    vplat::close_machine();
  }
}

// Each keyword reaches the job: a PPD feature or the host's own as the
// feature's PostScript, the plug-ins' feature by its PPD name; what the
// keywords do not touch stays as the document and the command line set it
// (the sample's A4, duplex and collation).
TEST_F(RunnerKeywordsTest, AKeywordReachesTheJob) {
  struct Case {
    std::vector<std::string> settings;
    std::vector<const char*> lines;
  };
  const Case cases[] = {
      {{"PageSize=A5"}, {"%%BeginFeature: *PageSize A5", "%%BeginFeature: *Duplex DuplexNoTumble"}},
      // An EPS file sets up no printer: the document's A4 is its picture's box.
      {{"%OutputFormat=EPS"}, {"%!PS-Adobe-3.0 EPSF-3.0", "%%BoundingBox: 12 12 583 830"}},
      {{"KVStaple=UpperLeftSinglePort", "OROutputOptions=Finisher"},
       {"%%BeginFeature: *ORStaple UpperLeftSinglePort", "%%BeginFeature: *PageSize A4",
        "%%BeginFeature: *Collate True"}},
      {{"Duplex=None", "paper=A3"}, {"%%BeginFeature: *Duplex None", "%%BeginFeature: *PageSize A3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings.front());
    options_.settings = c.settings;
    ASSERT_EQ(0, run()) << err_.str();
    const std::string job = output();
    for (const char* line : c.lines) EXPECT_NE(std::string::npos, job.find(std::string(line) + "\n")) << line;
    vplat::close_machine();
  }
}

// A secure job from the command line, on a printer the probe could not ask
// for its storage device: the job type, the stored job's user and PIN (from
// a file), and the hard disk as an installed option. The printer is asked to
// hold the job; the PIN reaches it in the printer's scrambled form and is
// nowhere in the machine in the clear.
TEST_F(RunnerKeywordsTest, ASecureJobFromTheCommandLineCarriesItsHoldLines) {
  std::ofstream(dir_ / "pin") << "4711\n";
  options_.settings = {"$JobType=Secure", "$StoredJobUserId=ann", "$StoredJobPassword=@" + (dir_ / "pin").string(),
                       "Option2=True"};
  ASSERT_EQ(0, run()) << err_.str();
  const std::string header = Header();
  EXPECT_TRUE(std::regex_match(header, std::regex("\x1B%-12345X@PJL SET HOLD=STORE\r?\n"
                                                  "@PJL SET HOLDTYPE=PRIVATE\r?\n"
                                                  "@PJL SET HOLDKEY=\"[A-Za-z0-9+/=]+\"\r?\n"
                                                  "@PJL SET USERNAME=\"ann\"\r?\n"
                                                  "@PJL SET JOBNAME=\"[^\"]*\"\r?\n"
                                                  "@PJL ENTER LANGUAGE=POSTSCRIPT\r?\n")))
      << header;
  EXPECT_EQ(std::string::npos, header.find("4711"));
  // Ghostscript takes its PostScript, the PJL lines cut off: the sample's
  // two collated copies of three pages, two-sided, each copy on sheets of
  // its own: seven sides.
  if (vplat::testing::HaveGhostscript()) {
    const std::string job = output();
    const std::size_t begin = job.find("%!PS"), end = job.find("%%EOF");
    ASSERT_NE(begin, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    const fs::path pages = fs::path(VORL_RUNNER_TEST_PICTURES) / "secure_job";
    fs::remove_all(pages);
    fs::create_directories(pages);
    std::ofstream(pages / "job.ps", std::ios::binary) << job.substr(begin, end + 6 - begin);
    std::string said;
    EXPECT_EQ(0, vplat::testing::RunCommand("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -r30 -sOutputFile=" +
                                                (pages / "page-%d.png").string() + " " + (pages / "job.ps").string(),
                                            said));
    EXPECT_EQ("", said);
    EXPECT_TRUE(fs::exists(pages / "page-7.png"));
    EXPECT_FALSE(fs::exists(pages / "page-8.png"));
  }
  vplat::close_machine();
  // Neither the machine's database nor any of its files holds the PIN in
  // the clear, in bytes or in UTF-16.
  const std::string wide("4\0" "7\0" "1\0" "1\0", 8);
  for (const auto& e : fs::recursive_directory_iterator(options_.machine)) {
    if (!e.is_regular_file()) continue;
    const std::string bytes = file_bytes(e.path());
    EXPECT_EQ(std::string::npos, bytes.find(wide)) << e.path();
  }
  // The installed option stays with the printer: the next secure job needs
  // only its type.
  options_.settings = {"$JobType=Secure"};
  ASSERT_EQ(0, run()) << err_.str();
  EXPECT_EQ(0u, Header().find("\x1B%-12345X@PJL SET HOLD=STORE")) << Header();
  // A normal job has none of it.
  options_.settings = {};
  ASSERT_EQ(0, run()) << err_.str();
  EXPECT_EQ("\x1B%-12345X@PJL ENTER LANGUAGE=POSTSCRIPT\r\n", Header());
}

// A stored job the printer cannot keep, without its storage device, is
// never printed as an open one. Asked for on the command line it is refused
// as the sheet refuses it, which offers no stored job there; brought by an
// application's DEVMODE, the plug-in's question whether to print it as a
// normal job takes its default answer, No, as nobody is there to answer
// it, and the job fails with what the driver asked. Nothing is written and
// no job stays in the spool.
TEST_F(RunnerKeywordsTest, AStoredJobThePrinterCannotKeepFailsWithTheDriversQuestion) {
  std::ofstream(dir_ / "pin") << "4711\n";
  const std::string pin = "$StoredJobPassword=@" + (dir_ / "pin").string();
  options_.settings = {"$JobType=Secure", "$StoredJobUserId=ann", pin};
  EXPECT_EQ(2, run());
  EXPECT_EQ("vorl-print: setting $JobType: Secure cannot stand with Option2 False (the printer has no storage device "
            "to hold it)\n",
            err_.str());
  EXPECT_FALSE(fs::exists(options_.output));
  vplat::close_machine();
  const struct {
    const char* what;
    std::vector<std::string> settings;
    const char* asked;
  } cases[] = {
      {"no hard disk", {"$StoredJobUserId=ann", pin},
       "the driver asked \"L'impression sécurisée/impr. de contrôle n'est pas disponible lorsque le "
       "périphérique de stockage est configuré sur non disponible. Souhaitez-vous encore imprimer?\" and took "
       "its default answer, No"},
  };
  int machine = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A machine each: the user and the installed disk stay with a printer.
    options_.machine = dir_ / ("machine" + std::to_string(++machine));
    options_.settings = {};
    ASSERT_EQ(0, run()) << err_.str();
    fs::remove(options_.output);
    options_.devmode = StoredJobDevmode("Secure");
    options_.settings = c.settings;
    EXPECT_EQ(1, run()) << err_.str();
    EXPECT_EQ(0u, err_.str().find("vorl-print: starting the document failed: ")) << err_.str();
    EXPECT_NE(std::string::npos, err_.str().find(c.asked)) << err_.str();
    EXPECT_EQ("", out_.str());
    EXPECT_FALSE(fs::exists(options_.output));
    EXPECT_TRUE(vplat::spool_jobs(u"Orvo 7400 PS").empty());
    vplat::close_machine();
  }
}

// A secure job the printer cannot be told to hold is never printed as an
// open one: not after an administrator turned the printer's job control off
// (the driver asks whether to print it as a normal job, and nobody answers
// Yes), nor when the install could not run the driver's set-up of the
// printer. That install fails saying why and leaves no printer behind, so
// the next job's install sets the printer up whole and its job is held.
TEST_F(RunnerKeywordsTest, ASecureJobThePrinterCannotHoldIsRefused) {
  std::ofstream(dir_ / "pin") << "4711\n";
  options_.document = VORL_TEXT_DOCUMENT;
  options_.settings = {"$JobType=Secure", "$StoredJobUserId=ann", "$StoredJobPassword=@" + (dir_ / "pin").string(),
                       "Option2=True"};
  auto expect_refused = [&](int code, const std::string& said) {
    EXPECT_EQ(code, run());
    EXPECT_EQ(0u, err_.str().find("vorl-print: " + said)) << err_.str();
    EXPECT_EQ("", out_.str());
    EXPECT_FALSE(fs::exists(options_.output));
    EXPECT_TRUE(vplat::spool_jobs(u"Orvo 7400 PS").empty());
    vplat::close_machine();
  };
  ASSERT_EQ(0, run()) << err_.str();
  EXPECT_EQ(0u, Header().find("\x1B%-12345X@PJL SET HOLD=STORE")) << Header();
  vplat::close_machine();
  fs::remove(options_.output);
  TurnJobControlOff();
  if (HasFatalFailure()) return;
  expect_refused(1, "starting the document failed: the driver asked \"L\u2019impression s\u00e9curis\u00e9e/"
                    "l\u2019impression d\u2019\u00e9preuves n\u2019est pas disponible lorsque l\u2019imprimante ne "
                    "prend pas en charge le contr\u00f4le des travaux. Le type de travail va \u00eatre chang\u00e9 "
                    "en impression normale. Souhaitez-vous encore imprimer?\" and took its default answer, No");

  const struct {
    const char* what;
    const char* call;
    DWORD error;
    const char* said;
  } installs[] = {
      // A failure that reads as an entry the DLL lacks, where it has it.
      {"the entry's lookup fails as for a missing one", "GetProcAddress", 0,
       "cannot find DrvPrinterEvent in PS5UI.DLL (error 127)"},
      {"the entry's lookup fails short of memory", "GetProcAddress", ERROR_NOT_ENOUGH_MEMORY,
       "cannot find DrvPrinterEvent in PS5UI.DLL (error 8)"},
      {"the set-up fails", "SetPrinterDataW", 0, "the driver could not set up the printer Orvo 7400 PS (error "},
  };
  int machine = 0;
  for (const auto& c : installs) {
    SCOPED_TRACE(c.what);
    options_.machine = dir_ / ("machine" + std::to_string(++machine));
    {
      vplat::ScopedFailure failure(c.call, c.error);
      expect_refused(1, c.said);
    }
    ASSERT_EQ(0, run()) << err_.str();
    EXPECT_EQ(0u, Header().find("\x1B%-12345X@PJL SET HOLD=STORE")) << Header();
    vplat::close_machine();
    fs::remove(options_.output);
  }
}

// The plug-in's own rules hold for the command line as on its sheet: a
// proof needs more than one copy, collated. The refusal names the settings
// as the command line gave them.
TEST_F(RunnerKeywordsTest, AChoiceThePluginsSheetRefusesIsRefused) {
  const struct {
    std::vector<std::string> settings;
    const char* message;
  } cases[] = {
      {{"$JobType=Proof", "$StoredJobUserId=ann", "copies=1", "Option2=True"},
       "setting $JobType: Proof cannot stand with copies 1 (L’impression d’épreuves n’est pas disponible lorsque "
       "le nombre de copies sélectionné est équivalent à une copie.)"},
      {{"$JobType=Proof", "$StoredJobUserId=ann", "collate=false", "Option2=True"},
       "setting $JobType: Proof cannot stand with collate false (L’impression d’épreuves n’est pas disponible "
       "lorsque l’option Assemblage n’est pas sélectionnée.)"},
      // A binding on the short edge with long-edge duplex.
      {{"$BindMarginLocation=TopSef", "Duplex=DuplexNoTumble"},
       "setting $BindMarginLocation: TopSef cannot stand with Duplex DuplexNoTumble"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.settings.front());
    options_.settings = c.settings;
    EXPECT_EQ(2, run());
    EXPECT_EQ("vorl-print: " + std::string(c.message) + "\n", err_.str());
    EXPECT_FALSE(fs::exists(options_.output));
    EXPECT_TRUE(vplat::spool_jobs(u"Orvo 7400 PS").empty());
    vplat::close_machine();
  }
  // Two collated copies make a proof.
  options_.settings = {"$JobType=Proof", "copies=2", "collate=true", "Option2=True", "$StoredJobUserId=ann"};
  ASSERT_EQ(0, run()) << err_.str();
  EXPECT_NE(std::string::npos, Header().find("@PJL SET HOLD=PROOF")) << Header();
}

// The PIN may come from standard input, where no other user sees it.
TEST_F(RunnerKeywordsTest, ASecretMayComeFromStandardInput) {
  std::istringstream typed("2468\n");
  std::streambuf* was = std::cin.rdbuf(typed.rdbuf());
  options_.settings = {"$JobType=Secure", "$StoredJobUserId=bob", "$StoredJobPassword=-", "Option2=True"};
  const int code = run();
  std::cin.rdbuf(was);
  ASSERT_EQ(0, code) << err_.str();
  EXPECT_NE(std::string::npos, Header().find("@PJL SET USERNAME=\"bob\"")) << Header();
  EXPECT_EQ(std::string::npos, Header().find("2468"));
}

// A stored job the administrator's configuration fixes (the package's
// tamsfr.cfg forcing $JobType=Secure) printed without a stored-job user: the
// driver refuses it in a message box nobody is there to read, so the runner
// gives its words, with the error the driver failed the document with.
// Nothing prints.
TEST_F(RunnerKeywordsTest, AJobTheConfigurationRefusesSaysTheDriversReason) {
  std::string package = file_bytes(VORL_PS_PACKAGE);
  const std::string configuration = "$ImageRotation=All\\n";
  const std::size_t at = package.find(configuration);
  ASSERT_NE(at, std::string::npos);
  package.insert(at + configuration.size(), "$JobType=Secure\\n");
  std::ofstream(dir_ / "secure.json") << package;
  options_.package = dir_ / "secure.json";
  EXPECT_EQ(1, run());
  EXPECT_EQ(err_.str(),
            "vorl-print: starting the document failed: the driver said \"L\u2019impression s\u00e9curis\u00e9e/"
            "l\u2019impression d\u2019\u00e9preuves n\u2019est pas disponible lorsque l\u2019identifiant utilisateur "
            "n\u2019est pas d\u00e9fini. L\u2019impression est annul\u00e9e.\" (error 5)\n");
  EXPECT_FALSE(fs::exists(options_.output));
  EXPECT_TRUE(vplat::spool_jobs(u"Orvo 7400 PS").empty());
}

// A stored job, secure, proof or delayed, is held or started later by the
// printer on the lines of its job header. Written into a file that has no
// header (an EPS or an archive) it is refused before it prints, naming the
// settings as given; one whose type the administrator's configuration sets
// is refused by the driver as it renders, in its words. For a printer whose job control
// an administrator turned off, the driver asks whether to print it as a
// normal job, and nobody answers Yes. Nothing is written; a normal job
// prints into the same files, without PJL.
TEST_F(RunnerKeywordsTest, AStoredJobWhoseOutputCannotHoldItIsNeverPrinted) {
  std::ofstream(dir_ / "pin") << "4711\n";
  const std::vector<std::string> stored = {"$StoredJobUserId=ann", "$StoredJobPassword=@" + (dir_ / "pin").string(),
                                           "Option2=True", "copies=2", "collate=true"};
  std::string configured = file_bytes(VORL_PS_PACKAGE);
  const std::string rotation = "$ImageRotation=All\\n";
  ASSERT_NE(configured.find(rotation), std::string::npos);
  configured.insert(configured.find(rotation) + rotation.size(), "$JobType=Secure\\n");
  std::ofstream(dir_ / "configured.json") << configured;
  const std::string no_header = " (an EPS or archive file has no job header to hold it in the printer)\n";
  const std::string stored_in_file =
      "L\u2019impression s\u00e9curis\u00e9e/l\u2019impression d\u2019\u00e9preuves/l\u2019impression "
      "diff\u00e9r\u00e9e n\u2019est pas disponible lorsque l\u2019option de sortie PostScript est r\u00e9gl\u00e9e "
      "sur EPS ou Archive. L\u2019impression est annul\u00e9e.";
  const std::string asked = "starting the document failed: the driver asked \"L\u2019impression ";
  const std::string no_control =
      " n\u2019est pas disponible lorsque l\u2019imprimante ne prend pas en charge le contr\u00f4le des travaux. Le "
      "type de travail va \u00eatre chang\u00e9 en impression normale. Souhaitez-vous encore imprimer?\" and took "
      "its default answer, No (error 1223)\n";
  const struct {
    const char* what;
    std::vector<std::string> settings;
    bool job_control;  // the printer takes it
    bool configured;   // the administrator's configuration sets the job type Secure
    int code;
    std::string said;  // after "vorl-print: "; for a printed job, the start of the file
  } cases[] = {
      {"secure, EPS", {"$JobType=Secure", "%OutputFormat=EPS"}, true, false, 2,
       "setting $JobType: Secure cannot stand with %OutputFormat EPS" + no_header},
      {"proof, archive", {"%OutputFormat=Archive", "$JobType=Proof"}, true, false, 2,
       "setting $JobType: Proof cannot stand with %OutputFormat Archive" + no_header},
      {"delayed, EPS", {"$JobType=Delay", "$StartPrintTime=3072", "%OutputFormat=EPS"}, true, false, 2,
       "setting $JobType: Delay cannot stand with %OutputFormat EPS" + no_header},
      {"configured secure, EPS", {"%OutputFormat=EPS"}, true, true, 1,
       "page 1: ending it failed: the driver said \"" + stored_in_file + "\" (error 50)\n"},
      {"normal, EPS", {"$JobType=Normal", "%OutputFormat=EPS"}, true, false, 0, "%!PS-Adobe-3.0 EPSF-3.0\n"},
      {"normal, archive", {"%OutputFormat=Archive"}, true, false, 0, "%!PS-Adobe-3.0\n"},
      {"proof, no job control", {"$JobType=Proof"}, false, false, 1,
       asked + "s\u00e9curis\u00e9e/l\u2019impression d\u2019\u00e9preuves" + no_control},
      {"delayed, no job control", {"$JobType=Delay"}, false, false, 1, asked + "diff\u00e9r\u00e9e" + no_control},
  };
  int machine = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A machine each: the job control and the configuration stay with it.
    options_.machine = dir_ / ("machine" + std::to_string(++machine));
    options_.package = c.configured ? dir_ / "configured.json" : fs::path(VORL_PS_PACKAGE);
    options_.settings = stored;
    // A delayed job needs a printer that takes its start time.
    if (std::find(c.settings.begin(), c.settings.end(), "$JobType=Delay") != c.settings.end()) TakeStartTime();
    if (HasFatalFailure()) return;
    if (!c.job_control) {
      ASSERT_EQ(0, run()) << err_.str();
      vplat::close_machine();
      fs::remove(options_.output);
      TurnJobControlOff();
      if (HasFatalFailure()) return;
    }
    options_.settings.insert(options_.settings.end(), c.settings.begin(), c.settings.end());
    EXPECT_EQ(c.code, run()) << err_.str();
    if (c.code == 0) {
      EXPECT_EQ(0u, output().find(c.said)) << output().substr(0, 40);
    } else {
      EXPECT_EQ("vorl-print: " + c.said, err_.str());
      EXPECT_EQ("", out_.str());
      EXPECT_FALSE(fs::exists(options_.output));
      EXPECT_TRUE(vplat::spool_jobs(u"Orvo 7400 PS").empty());
    }
    vplat::close_machine();
    fs::remove(options_.output);
  }
}

// A DEVMODE holding a stored job and an EPS or archive output (an
// application's, made before the sheet refused the pair, or the printer's
// preferences) is refused before the job prints, naming both settings as the
// DEVMODE holds them; nothing is written.
TEST_F(RunnerKeywordsTest, ADevmodeHoldingAStoredJobInAFileIsRefusedNamingBoth) {
  // A printer that could hold the job: a user of its stored jobs, a disk.
  options_.settings = {"$StoredJobUserId=ann", "Option2=True"};
  ASSERT_EQ(0, run()) << err_.str();
  options_.settings = {};
  fs::remove(options_.output);
  ASSERT_TRUE(vplat::open_machine(options_.machine));
  std::u16string name = u"Orvo 7400 PS";
  PRINTER_DEFAULTSW administer{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE printer = nullptr;
  ASSERT_TRUE(OpenPrinterW(name.data(), &printer, &administer));
  DWORD needed = 0;
  GetPrinterW(printer, 2, nullptr, 0, &needed);
  std::vector<std::uint64_t> info(needed / 8 + 1);
  ASSERT_TRUE(GetPrinterW(printer, 2, reinterpret_cast<LPBYTE>(info.data()), needed, &needed));
  const auto* held = reinterpret_cast<const std::uint8_t*>(reinterpret_cast<PRINTER_INFO_2W*>(info.data())->pDevMode);
  ASSERT_NE(held, nullptr);
  const auto* pub = reinterpret_cast<const DEVMODEW*>(held);
  std::vector<std::uint8_t> pair(held, held + pub->dmSize + pub->dmDriverExtra);
  pscommon::DevmodeValues values(pscommon::FindPrivateDevmode(pair), nullptr, nullptr);
  ASSERT_TRUE(values.Set("$JobType", pscommon::KeywordValueType::Text, "Secure"));
  vbytes::store_u32(pair.data() + pub->dmSize + vplat::pshost::host_part::kOutputFormat, 2);  // EPS
  const std::string refused =
      "vorl-print: the job's $JobType Secure cannot stand with %OutputFormat EPS (an EPS or archive file has no job "
      "header to hold it in the printer)\n";
  // The application's DEVMODE, as a file.
  std::ofstream(dir_ / "pair.devmode", std::ios::binary)
      .write(reinterpret_cast<const char*>(pair.data()), static_cast<std::streamsize>(pair.size()));
  // The printer's preferences: a job of the printer's own settings.
  PRINTER_INFO_9W user{reinterpret_cast<DEVMODEW*>(pair.data())};
  ASSERT_TRUE(SetPrinterW(printer, 9, reinterpret_cast<LPBYTE>(&user), 0));
  ClosePrinter(printer);
  vplat::close_machine();
  for (const bool file : {true, false}) {
    SCOPED_TRACE(file ? "the application's DEVMODE" : "the printer's preferences");
    options_.devmode = file ? dir_ / "pair.devmode" : fs::path();
    options_.document = file ? VORL_SAMPLE_DOCUMENT : VORL_TEXT_DOCUMENT;
    EXPECT_EQ(2, run());
    EXPECT_EQ(refused, err_.str());
    EXPECT_FALSE(fs::exists(options_.output));
    EXPECT_TRUE(vplat::spool_jobs(u"Orvo 7400 PS").empty());
    vplat::close_machine();
  }
}

// Every job the rendering plug-in refuses says why in the runner's message:
// the plug-ins' words where they have them (a job printed straight through,
// which the UI plug-in does not see, or a spooler that cannot take the
// header), else the system's words for the error.
TEST_F(RunnerKeywordsTest, EveryJobTheRenderingPlugInRefusesSaysWhy) {
  const struct {
    const char* what;
    std::vector<std::string> settings;
    bool direct;               // the plug-ins' features off
    bool no_job_control;
    const char* failing;       // a spooler call failing with ERROR_DISK_FULL
    std::string said;          // after "vorl-print: "
  } cases[] = {
      {"delayed, no job control, printed directly", {"$JobType=Delay", "Option2=True"}, true, true, nullptr,
       "page 1: starting it failed: the driver said \"L\u2019impression diff\u00e9r\u00e9e n\u2019est pas "
       "disponible lorsque l\u2019imprimante ne prend pas en charge le contr\u00f4le des travaux. L\u2019impression "
       "est annul\u00e9e.\" (error 50)\n"},
      {"the job header cannot be spooled", {}, false, false, "WritePrinter",
       "page 1: ending it failed: There is not enough space on the disk. (error 112)\n"},
  };
  int machine = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    options_.machine = dir_ / ("machine" + std::to_string(++machine));
    options_.settings = {};
    ASSERT_EQ(0, run()) << err_.str();
    fs::remove(options_.output);
    if (c.direct) SetPrinterDword(u"OEMDisablePSFeatures", 1);
    if (c.no_job_control) TurnJobControlOff();
    // A delayed job needs a printer that takes its start time.
    if (std::find(c.settings.begin(), c.settings.end(), "$JobType=Delay") != c.settings.end()) TakeStartTime();
    if (HasFatalFailure()) return;
    options_.settings = c.settings;
    {
      std::optional<vplat::ScopedFailure> failure;
      if (c.failing) failure.emplace(c.failing, ERROR_DISK_FULL);
      EXPECT_EQ(1, run());
    }
    EXPECT_EQ("vorl-print: " + c.said, err_.str());
    EXPECT_FALSE(fs::exists(options_.output));
    EXPECT_TRUE(vplat::spool_jobs(u"Orvo 7400 PS").empty());
    vplat::close_machine();
  }
}

// A stored job's user, PIN and document name are taken by the rules of the
// sheet's edit boxes that take them, with the model's own merged in, and a
// start time must be a time of the day (hour x 256 + minute). What the sheet
// refuses is refused naming the setting and its rule, before anything is
// kept for the printer's user: the next secure job is still the first
// one's, and the longest texts the sheet takes reach the job header whole.
TEST_F(RunnerKeywordsTest, AStoredJobTextOrTimeTheSheetRefusesIsRefusedNamingItsRule) {
  const auto pin_file = [this](const std::string& name, const std::string& pin) {
    std::ofstream(dir_ / name) << pin << "\n";
    return "$StoredJobPassword=@" + (dir_ / name).string();
  };
  // A printer that sends mail, so that its sheet takes a mail address
  // beside the stored job's texts.
  GiveCapability(pscommon::kCapabilityMailNotify);
  options_.settings = {"$JobType=Secure", "$StoredJobUserId=ann", pin_file("pin", "4711"), "Option2=True"};
  ASSERT_EQ(0, run()) << err_.str();
  const std::string first = Header();
  ASSERT_NE(std::string::npos, first.find("@PJL SET USERNAME=\"ann\"\r\n")) << first;
  fs::remove(options_.output);
  const std::string user_rule =
      " (the driver's sheet takes 1 to 8 characters: digits, letters, blanks and signs but the double quote, "
      "accented letters, not blanks alone)";
  const std::string pin_rule = " (the driver's sheet takes at most 12 digits)";
  const std::string name_rule =
      " (the driver's sheet takes at most 12 characters: digits, letters, blanks and signs but the double quote, "
      "accented letters)";
  const std::string time_rule =
      "must be a start time, the hour x 256 + the minute: from 0 (00:00) to 5947 (23:59), the minute at most 59 "
      "(07:06 is 1798)";
  const struct {
    std::string setting;
    std::string said;  // after "vorl-print: setting "
  } cases[] = {
      {"$StoredJobUserId=" + std::string(36, 'u'), "$StoredJobUserId: is too long" + user_rule},
      {"$StoredJobUserId=abcdefghi", "$StoredJobUserId: is too long" + user_rule},
      {"$StoredJobUserId= ", "$StoredJobUserId: must not be blanks alone" + user_rule},
      // Never rewritten into another name (a'b).
      {"$StoredJobUserId=a\"b",
       "$StoredJobUserId: holds the character \" (U+0022), which the driver does not take" + user_rule},
      // Never carried as a look-alike (o, ?): refused, the character named.
      {"$StoredJobUserId=\u0151rs",
       "$StoredJobUserId: holds the character \u0151 (U+0151), which the machine's code page (1252) cannot carry" +
           user_rule},
      {"$StoredJobUserId=\u3042",
       "$StoredJobUserId: holds the character \u3042 (U+3042), which the machine's code page (1252) cannot carry" +
           user_rule},
      {"$StoredJobUserId=", "$StoredJobUserId: must not be empty" + user_rule},
      {pin_file("letters", "abcd"), "$StoredJobPassword: holds a character the driver does not take" + pin_rule},
      // Full-width digits are no digits of the PIN the printer is given: the
      // rule is named, never the characters.
      {pin_file("wide", "\uFF15\uFF16\uFF17\uFF18"),
       "$StoredJobPassword: holds a character the driver does not take" + pin_rule},
      {pin_file("long", std::string(30, '7')), "$StoredJobPassword: is too long" + pin_rule},
      // The sheet keeps no secure job without its PIN.
      {pin_file("empty", ""), "$StoredJobPassword: must not be empty: a Secure job is held only with it"},
      {"$DocumentName=" + std::string(13, 'd'), "$DocumentName: is too long" + name_rule},
      {"$DocumentName=" + std::string(24, 'd'), "$DocumentName: is too long" + name_rule},
      {"$DocumentName=a\"b", "$DocumentName: holds the character \" (U+0022), which the driver does not take" +
                                  name_rule},
      {"$DocumentName=\u0151rs",
       "$DocumentName: holds the character \u0151 (U+0151), which the machine's code page (1252) cannot carry" +
           name_rule},
      {"$StartPrintTime=60", "$StartPrintTime: " + time_rule},      // 00:60
      {"$StartPrintTime=4200", "$StartPrintTime: " + time_rule},    // 16:104
      {"$StartPrintTime=5948", "$StartPrintTime: " + time_rule},    // 23:60
      {"$StartPrintTime=6144", "$StartPrintTime: " + time_rule},    // 24:00
      {"$StartPrintTime=65535", "$StartPrintTime: " + time_rule},   // 255:255
      {"$StartPrintTime=-1", "$StartPrintTime: " + time_rule},
      {"$StartPrintTime=noon", "$StartPrintTime: " + time_rule},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting);
    // The user's texts beside the refused one are not kept either.
    options_.settings = {"$JobType=Secure", "$MailAddress=bob@example.org", "$StoredJobUserId=bob", c.setting};
    EXPECT_EQ(2, run());
    EXPECT_EQ("vorl-print: setting " + c.said + "\n", err_.str());
    EXPECT_EQ(std::string::npos, err_.str().find("abcd"));
    EXPECT_EQ(std::string::npos, err_.str().find("\uFF15"));
    EXPECT_FALSE(fs::exists(options_.output));
    EXPECT_TRUE(vplat::spool_jobs(u"Orvo 7400 PS").empty());
    vplat::close_machine();
  }
  options_.settings = {"$JobType=Secure"};
  ASSERT_EQ(0, run()) << err_.str();
  EXPECT_EQ(first, Header());
  vplat::close_machine();
  // Nor is the mail address given beside them anywhere in the machine.
  const std::string mail = "bob@example.org";
  std::string wide_mail;
  for (const char c : mail) wide_mail += std::string{c, '\0'};
  for (const auto& e : fs::recursive_directory_iterator(options_.machine)) {
    if (!e.is_regular_file()) continue;
    const std::string bytes = file_bytes(e.path());
    EXPECT_EQ(std::string::npos, bytes.find(wide_mail)) << e.path();
    EXPECT_EQ(std::string::npos, bytes.find(mail)) << e.path();
  }
  fs::remove(options_.output);
  // The longest the sheet takes: 8 characters of user, 12 digits of PIN,
  // 12 characters of document name, held whole.
  options_.settings = {"$JobType=Secure", "$StoredJobUserId=Ann-Lee8", pin_file("twelve", "123456789012"),
                       "$SpecifyDocName=Input", "$DocumentName=Rapport 2024"};
  ASSERT_EQ(0, run()) << err_.str();
  const std::string header = Header();
  EXPECT_TRUE(std::regex_match(header, std::regex("\x1B%-12345X@PJL SET HOLD=STORE\r\n"
                                                  "@PJL SET HOLDTYPE=PRIVATE\r\n"
                                                  "@PJL SET HOLDKEY=\"[A-Za-z0-9+/=]+\"\r\n"
                                                  "@PJL SET USERNAME=\"Ann-Lee8\"\r\n"
                                                  "@PJL SET JOBNAME=\"Rapport 2024\"\r\n"
                                                  "@PJL ENTER LANGUAGE=POSTSCRIPT\r\n")))
      << header;
  EXPECT_EQ(std::string::npos, header.find("123456789012"));
  if (!vplat::testing::HaveGhostscript()) GTEST_SKIP() << "Ghostscript (gs) is not installed: nothing was rendered";
  std::string error;
  const auto pages = vorl_test::render_ps(runner_test::postscript_of(output()),
                                          fs::path(VORL_RUNNER_TEST_PICTURES) / "secure_job_longest_texts", 30, &error);
  // The sample's two collated copies of three pages, two-sided.
  ASSERT_EQ(7u, pages.size()) << error;
  EXPECT_GT(pages[0].coloured, 0);
}

// Under code page 65001 an accented letter's bytes are no letter of the
// sheet's tables: refused naming the letter, not its length. Under 932 a
// kana is a character of the code page the user id does not take.
TEST_F(RunnerKeywordsTest, AStoredJobsUserIsRefusedNamingItsCharacterInEveryCodePage) {
  const std::string user_rule =
      " (the driver's sheet takes 1 to 8 characters: digits, letters, blanks and signs but the double quote, "
      "accented letters, not blanks alone)";
  const struct {
    const char* code_page;
    std::string user;
    std::string said;
  } cases[] = {
      {"65001", "\u00E9", "holds the character \u00E9 (U+00E9), which the driver does not take"},
      {"932", "a\u3042", "holds the character \u3042 (U+3042), which the driver does not take"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code_page);
    options_.facts = {std::string("ACP=") + c.code_page};
    options_.settings = {"$JobType=Secure", "$StoredJobUserId=" + c.user};
    EXPECT_EQ(2, run());
    EXPECT_EQ("vorl-print: setting $StoredJobUserId: " + c.said + user_rule + "\n", err_.str());
    EXPECT_FALSE(fs::exists(options_.output));
    vplat::close_machine();
  }
}

// A secure job is held only with its PIN. Given its type without one (none
// given now, none kept for the printer's user from an earlier job), it is
// refused naming what it lacks, before anything is kept for the user; an
// application's DEVMODE that holds a secure job is refused by the driver
// where the document starts, in its words. Nothing is written.
TEST_F(RunnerKeywordsTest, ASecureJobWithoutItsPinIsRefusedNamingIt) {
  options_.document = VORL_TEXT_DOCUMENT;
  options_.settings = {"$JobType=Secure", "$StoredJobUserId=ann", "Option2=True"};
  EXPECT_EQ(2, run());
  EXPECT_EQ("vorl-print: setting $JobType: Secure is held only with a $StoredJobPassword, and none is given or kept "
            "for the printer's user (give it with $StoredJobPassword=- from standard input or "
            "$StoredJobPassword=@FILE from a file)\n",
            err_.str());
  EXPECT_FALSE(fs::exists(options_.output));
  EXPECT_TRUE(vplat::spool_jobs(u"Orvo 7400 PS").empty());
  {
    // Not even the user it gave is kept. The user's values are read where
    // the plug-in keeps them: its resources name the driver's key.
    const HMODULE plugin = LoadLibraryW((std::u16string(vplat::kDriverDirectory) + u"\\tamsui.dll").c_str());
    ASSERT_NE(plugin, nullptr);
    ASSERT_TRUE(pscommon::InitializeModule(plugin));
    std::u16string name = u"Orvo 7400 PS";
    PRINTER_DEFAULTSW use{nullptr, nullptr, PRINTER_ACCESS_USE};
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterW(name.data(), &printer, &use));
    WCHAR user[65] = {};
    EXPECT_TRUE(pscommon::PrinterDataStore(printer).GetSecurePrintUserName(user, sizeof user,
                                                                           pscommon::PrinterDataSource::User));
    EXPECT_EQ(std::u16string(user), u"");
    ClosePrinter(printer);
    pscommon::TerminateModule();
    FreeLibrary(plugin);
  }
  vplat::close_machine();

  options_.settings = {"$StoredJobUserId=ann", "Option2=True"};
  ASSERT_EQ(0, run()) << err_.str();
  fs::remove(options_.output);
  vplat::close_machine();
  options_.settings = {};
  options_.devmode = StoredJobDevmode("Secure");
  EXPECT_EQ(1, run());
  EXPECT_EQ("vorl-print: starting the document failed: the driver said \"L\u2019impression s\u00e9curis\u00e9e "
            "n\u2019est pas disponible lorsque le mot de passe n\u2019est pas d\u00e9fini. L\u2019impression est "
            "annul\u00e9e.\" (error 5)\n",
            err_.str());
  EXPECT_FALSE(fs::exists(options_.output));
  EXPECT_TRUE(vplat::spool_jobs(u"Orvo 7400 PS").empty());
}

// A secure or proof job is kept at the printer for its user: from the
// command line it is refused without one, given or kept for the printer's
// user, as the sheet's dialog refuses it, rather than left to the driver's
// question that nobody answers. A user kept from an earlier job serves.
TEST_F(RunnerKeywordsTest, AStoredJobWithoutItsUserIsRefusedNamingIt) {
  options_.document = VORL_TEXT_DOCUMENT;
  for (const char* type : {"Secure", "Proof"}) {
    SCOPED_TRACE(type);
    options_.settings = {std::string("$JobType=") + type, "Option2=True", "copies=2"};
    EXPECT_EQ(2, run());
    EXPECT_EQ(std::string("vorl-print: setting $JobType: ") + type +
                  " is held only with a $StoredJobUserId, and none is given or kept for the printer's user\n",
              err_.str());
    EXPECT_FALSE(fs::exists(options_.output));
    EXPECT_TRUE(vplat::spool_jobs(u"Orvo 7400 PS").empty());
    vplat::close_machine();
  }
  options_.settings = {"$StoredJobUserId=ann", "Option2=True"};
  ASSERT_EQ(0, run()) << err_.str();
  fs::remove(options_.output);
  vplat::close_machine();
  options_.settings = {"$JobType=Proof", "Option2=True", "copies=2"};
  ASSERT_EQ(0, run()) << err_.str();
  EXPECT_NE(std::string::npos, Header().find("USERNAME=\"ann\"")) << Header();
}

// Delayed Print waits for its start time in the printer: it is taken only
// where the printer takes a start time. On the sample model's printer the
// job type is refused from the command line, and an application's DEVMODE
// that holds it gets the driver's question (print it as a normal job?)
// whose default answer is No. Given the start time, 07:06 (1798) is the
// job header's; a DEVMODE whose start time is no time of the day is refused
// by the driver in its words.
TEST_F(RunnerKeywordsTest, ADelayedJobIsTakenOnlyWhereThePrinterTakesAStartTime) {
  options_.settings = {"$JobType=Delay", "$StartPrintTime=1798", "Option2=True"};
  EXPECT_EQ(2, run());
  EXPECT_EQ("vorl-print: setting $JobType: Delay is not offered: the printer takes no start time\n", err_.str());
  EXPECT_FALSE(fs::exists(options_.output));
  vplat::close_machine();

  options_.settings = {"Option2=True"};
  options_.devmode = DelayedDevmode(1798);
  EXPECT_EQ(1, run());
  EXPECT_EQ("vorl-print: starting the document failed: the driver asked \"L\u2019impression diff\u00e9r\u00e9e "
            "n\u2019est pas disponible lorsque l\u2019imprimante ne prend pas en charge d\u2019heure de d\u00e9but. "
            "Le type de travail va \u00eatre chang\u00e9 en impression normale. Souhaitez-vous encore imprimer?\" "
            "and took its default answer, No (error 1223)\n",
            err_.str());
  EXPECT_FALSE(fs::exists(options_.output));
  EXPECT_TRUE(vplat::spool_jobs(u"Orvo 7400 PS").empty());
  vplat::close_machine();

  TakeStartTime();
  if (HasFatalFailure()) return;
  options_.devmode = DelayedDevmode(23 * 256 + 60);
  EXPECT_EQ(1, run());
  EXPECT_EQ("vorl-print: starting the document failed: the driver said \"L\u2019heure de d\u00e9but de "
            "l\u2019impression diff\u00e9r\u00e9e n\u2019est pas une heure de la journ\u00e9e (00:00 \u00e0 23:59). "
            "L\u2019impression est annul\u00e9e.\" (error 13)\n",
            err_.str());
  EXPECT_FALSE(fs::exists(options_.output));
  vplat::close_machine();

  options_.devmode.clear();
  options_.settings = {"$JobType=Delay", "$StartPrintTime=1798"};
  ASSERT_EQ(0, run()) << err_.str();
  const std::string header = Header();
  EXPECT_TRUE(std::regex_match(header, std::regex("\x1B%-12345X@PJL SET JOBATTR=\"@PRTM=\\d{4}:\\d\\d:\\d\\d:07:06\"\r\n"
                                                  "@PJL SET JOBNAME=\"[^\"]*\"\r\n"
                                                  "@PJL ENTER LANGUAGE=POSTSCRIPT\r\n")))
      << header;
  if (!vplat::testing::HaveGhostscript()) GTEST_SKIP() << "Ghostscript (gs) is not installed: nothing was rendered";
  std::string error;
  const auto pages = vorl_test::render_ps(runner_test::postscript_of(output()),
                                          fs::path(VORL_RUNNER_TEST_PICTURES) / "delayed_job_07_06", 30, &error);
  ASSERT_EQ(7u, pages.size()) << error;
  EXPECT_GT(pages[0].coloured, 0);
}

// A job the runner refuses keeps nothing, whatever refuses it: not the
// stored job's user and PIN it gives (the next secure job is held for the
// earlier user with the earlier PIN's key), nor the printer's installed
// options (the next job still prints on both sides). The printer is one of
// the sample model that makes no booklets itself, whose sheet offers the
// host's booklet.
TEST_F(RunnerKeywordsTest, ARefusedJobKeepsNothingWhateverRefusesIt) {
  options_.package = runner_test::host_booklet_package(dir_);
  const auto secret = [this](const std::string& name, const std::string& pin) {
    std::ofstream(dir_ / name) << pin << "\n";
    return "$StoredJobPassword=@" + (dir_ / name).string();
  };
  // A secure job held for ann, as the later ones ask for it: two-sided, the
  // sample document's duplex.
  const std::vector<std::string> next = {"$JobType=Secure"};
  options_.settings = {"$JobType=Secure", "$StoredJobUserId=ann", secret("ann", "1234"), "Option2=True"};
  ASSERT_EQ(0, run()) << err_.str();
  options_.settings = next;
  ASSERT_EQ(0, run()) << err_.str();
  const std::string held = Header();
  ASSERT_NE(std::string::npos, held.find("@PJL SET USERNAME=\"ann\"\r\n")) << held;
  ASSERT_NE(std::string::npos, runner_test::postscript_of(output()).find("%%BeginFeature: *Duplex DuplexNoTumble\n"));
  const std::vector<std::string> bob = {"$JobType=Secure", "$StoredJobUserId=bob", secret("bob", "5678")};
  const struct {
    const char* what;
    std::vector<std::string> settings;  // beside bob's
    const char* refused;                // the start of what the runner says
  } cases[] = {
      {"proof with one copy", {"$JobType=Proof", "copies=1"}, "setting $JobType: Proof cannot stand with copies 1"},
      {"proof without collation", {"$JobType=Proof", "copies=2", "collate=false"},
       "setting $JobType: Proof cannot stand with collate false"},
      {"EPS", {"%OutputFormat=EPS"}, "setting $JobType: Secure cannot stand with %OutputFormat EPS"},
      {"archive", {"%OutputFormat=Archive"}, "setting $JobType: Secure cannot stand with %OutputFormat Archive"},
      {"booklet with the long edge", {"%PagePerSheet=Booklet"},
       "setting duplex: long-edge cannot stand with %PagePerSheet Booklet"},
      {"no duplex unit, two-sided", {"Option3=False"}, "setting duplex: long-edge cannot stand with Option3 False"},
      {"level 1", {"%OutputPSLevel=1"}, "setting %OutputPSLevel: 1 is not offered"},
      {"page region", {"PageRegion=A4"}, "setting PageRegion: the page size gives the page region"},
      {"an option the sheet never shows", {"ORRGBCorrection=None"},
       "setting ORRGBCorrection: None is not offered by the driver's sheet"},
      {"an item the sheet greys", {"ORCMYKCorrectionTarget=SWOP"},
       "setting ORCMYKCorrectionTarget: the driver's sheet greys it"},
      {"a feature the sheet has no item of", {"%CtrlDAfter=True"}, "setting %CtrlDAfter: the driver's sheet has no"},
      {"choices the sheet's rules undo", {"%PagePerSheet=Booklet", "duplex=short-edge", "%MetafileSpooling=False"},
       "setting %PagePerSheet: Booklet cannot stand with %MetafileSpooling False"},
      {"a keyword of the printer's data the sheet has no item of", {"$MailAddress=bob@example.org"},
       "setting $MailAddress: the driver's sheet has no item of it"},
      {"a document name", {"$SpecifyDocName=Input", "$DocumentName=" + std::string(13, 'd')},
       "setting $DocumentName: is too long"},
      {"a delayed job without a start time", {"$JobType=Delay"}, "setting $JobType: Delay is not offered"},
      {"a PIN of letters", {secret("letters", "abcd")}, "setting $StoredJobPassword: holds a character"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    options_.settings = bob;
    options_.settings.insert(options_.settings.end(), c.settings.begin(), c.settings.end());
    EXPECT_EQ(2, run());
    EXPECT_EQ(0u, err_.str().find("vorl-print: " + std::string(c.refused))) << err_.str();
    fs::remove(options_.output);
    options_.settings = next;
    ASSERT_EQ(0, run()) << err_.str();
    EXPECT_EQ(held, Header());
    EXPECT_NE(std::string::npos, runner_test::postscript_of(output()).find("%%BeginFeature: *Duplex DuplexNoTumble\n"));
  }
}

}  // namespace
