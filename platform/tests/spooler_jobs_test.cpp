// Spool jobs: the bytes written reach the spool file exactly; the job record
// tells document, owner, pages and size; calls out of order are refused.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <iterator>

#include "byte_compare.h"
#include "spooler_fixture.h"
#include "vplat/fault.h"
#include "stream_read.h"

namespace {

using namespace spooler_test;
using vtest::Bytes;
using vtest::hex;

// Follows print jobs from StartDocPrinterW through pages and writes to EndDocPrinter, then
// compares the spool file, the job record and the queue with what was sent. Small helpers start a
// document, write bytes and read a file back, while the vplat calls look at the stored result from
// outside the printing API. A spool file can be looked up by job number once its job has ended, so
// tests that need it earlier search the spool directory. Failures are brought about by injected
// errors, a size limit, or a second SQLite connection that stands for another process.
LPWSTR w(const char16_t* s) { return const_cast<LPWSTR>(s); }

// Binary mode keeps line ends and the byte 1A as they are on disk, which the exact comparisons
// need.
Bytes read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return vtest::ReadAllBytes(in);
}

// Returns the job number, or 0 on failure with the reason in GetLastError. The null output file
// sends the document to the spooler and not to a file of the caller's choice.
DWORD start(HANDLE h, const char16_t* doc, const char16_t* datatype = u"RAW") {
  DOC_INFO_1W di{w(doc), nullptr, w(datatype)};
  return StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&di));
}

// On success the reported count must equal the size passed in. On failure the comparison is of
// written with itself, so a test that cares about the count after a failure calls WritePrinter
// directly.
bool write(HANDLE h, const Bytes& b) {
  DWORD written = 0;
  const bool ok = WritePrinter(h, const_cast<BYTE*>(b.data()), static_cast<DWORD>(b.size()), &written);
  EXPECT_EQ(ok ? b.size() : written, written);
  return ok;
}

// Sends one page in five pieces, one of them empty, and expects their plain concatenation in the
// file: nothing added between pieces, no line ends translated, no stop at a NUL.
TEST_F(SpoolerTest, SpoolJobIsWrittenByteExactly) {
  Printer p(open(0));
  const DWORD job = start(p, u"Report.docx");
  ASSERT_NE(0u, job) << GetLastError();
  ASSERT_TRUE(StartPagePrinter(p));
  ASSERT_TRUE(write(p, hex("1B 25 2D 31 32 33 34 35 58")));  // ESC %-12345X
  ASSERT_TRUE(write(p, vtest::ascii("@PJL\r\n")));
  ASSERT_TRUE(write(p, hex("")));  // an empty piece changes nothing
  ASSERT_TRUE(write(p, hex("29 20 48 50 2D 50 43 4C 20 58 4C 3B 32 3B 31 3B 0D 0A")));  // ") HP-PCL XL;2;1;\r\n"
  ASSERT_TRUE(write(p, hex("C0 00 F8 86 00 FF 1A 0A 0D 00")));  // binary bytes, NULs and line ends kept
  ASSERT_TRUE(EndPagePrinter(p));
  EXPECT_FALSE(vplat::spool_file_of_job(job).has_value());  // not finished yet
  ASSERT_TRUE(EndDocPrinter(p));

  const auto file = vplat::spool_file_of_job(job);
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(*vplat::map_path(vplat::kSpoolDirectory), file->parent_path());
  EXPECT_BYTES_EQ(hex("1B 25 2D 31 32 33 34 35 58"
                      "40 50 4A 4C 0D 0A"
                      "29 20 48 50 2D 50 43 4C 20 58 4C 3B 32 3B 31 3B 0D 0A"
                      "C0 00 F8 86 00 FF 1A 0A 0D 00"),
                  read_file(*file));

  // The printer is found by a name in lower case, and the record returns the name as it was
  // installed.
  const auto jobs = vplat::spool_jobs(u"vorl colour 5500");
  ASSERT_EQ(1u, jobs.size());
  EXPECT_EQ(job, jobs[0].id);
  EXPECT_EQ(u"Vorl Colour 5500", jobs[0].printer);
  EXPECT_EQ(u"Report.docx", jobs[0].document);
  EXPECT_EQ(u"RAW", jobs[0].datatype);
  EXPECT_TRUE(jobs[0].finished);
  EXPECT_EQ(1u, jobs[0].pages);
  // The five pieces add up: 9 + 6 + 0 + 18 + 10 = 43 bytes.
  EXPECT_EQ(43u, jobs[0].size);
}

// Reads the same job twice, at level 2 while its second page is open and at level 1 after the
// document has ended, to see which fields change with the job's state.
TEST_F(SpoolerTest, JobRecordsWhileSpoolingAndAfter) {
  ASSERT_TRUE(vplat::set_machine_fact("UserName", "SYSTEM"));
  ASSERT_TRUE(vplat::set_machine_fact("ComputerName", "PRINTHOST"));
  // The handle's own DEVMODE travels with its jobs.
  auto letter = make_devmode(4, DMPAPER_LETTER);
  PRINTER_DEFAULTSW defaults{w(u"RAW"), reinterpret_cast<LPDEVMODEW>(letter.data()), PRINTER_ACCESS_USE};
  HANDLE h = nullptr;
  ASSERT_TRUE(OpenPrinterW(w(kPrinter), &h, &defaults));
  Printer p(h);
  Printer other(open(0));
  // A job started earlier on another handle to the same printer takes the first place in the
  // queue, which is why Position is 2 below.
  ASSERT_NE(0u, start(other, u"first"));
  const DWORD job = start(p, u"second");
  ASSERT_NE(0u, job);
  ASSERT_TRUE(StartPagePrinter(p));
  ASSERT_TRUE(write(p, Bytes(1000, 0x41)));
  ASSERT_TRUE(EndPagePrinter(p));
  // The second page is started but not ended before the record is read: TotalPages is already 2,
  // so a page counts from its start.
  ASSERT_TRUE(StartPagePrinter(p));

  DWORD needed = 0;
  ASSERT_FALSE(GetJobW(p, job, 2, nullptr, 0, &needed));
  EXPECT_EQ(ERROR_INSUFFICIENT_BUFFER, GetLastError());
  std::vector<BYTE> buf(needed);
  ASSERT_TRUE(GetJobW(p, job, 2, buf.data(), needed, &needed));
  const auto* j = reinterpret_cast<const JOB_INFO_2W*>(buf.data());
  EXPECT_EQ(job, j->JobId);
  EXPECT_EQ(u"Vorl Colour 5500", str(j->pPrinterName));
  EXPECT_EQ(u"\\\\PRINTHOST", str(j->pMachineName));
  EXPECT_EQ(u"SYSTEM", str(j->pUserName));
  EXPECT_EQ(u"second", str(j->pDocument));
  EXPECT_EQ(u"RAW", str(j->pDatatype));
  EXPECT_EQ(u"Vorl Colour PCL6", str(j->pDriverName));
  EXPECT_EQ(JOB_STATUS_SPOOLING, j->Status);
  EXPECT_EQ(2u, j->Position);
  EXPECT_EQ(2u, j->TotalPages);
  EXPECT_EQ(1000u, j->Size);
  EXPECT_GE(j->Submitted.wYear, 2024);
  // letter.size() covers the public part and the 4 driver bytes, so the whole DEVMODE has to lie
  // inside the buffer.
  ASSERT_TRUE(inside(buf, j->pDevMode, letter.size()));
  EXPECT_EQ(DMPAPER_LETTER, j->pDevMode->dmPaperSize);
  EXPECT_EQ(4, j->pDevMode->dmDriverExtra);

  ASSERT_TRUE(EndPagePrinter(p));
  ASSERT_TRUE(EndDocPrinter(p));
  // The size query is left out here, as 200 bytes behind the fixed record leave room for the short
  // strings.
  buf.assign(sizeof(JOB_INFO_1W) + 200, 0);
  ASSERT_TRUE(GetJobW(p, job, 1, buf.data(), static_cast<DWORD>(buf.size()), &needed));
  const auto* one = reinterpret_cast<const JOB_INFO_1W*>(buf.data());
  // The spooling flag is gone once the document has ended, and no other status takes its place.
  EXPECT_EQ(0u, one->Status);
  EXPECT_EQ(2u, one->TotalPages);
  EXPECT_EQ(u"second", str(one->pDocument));

  // A job of the other handle's printer is found; an unknown one is not.
  EXPECT_FALSE(GetJobW(p, job + 100, 1, buf.data(), static_cast<DWORD>(buf.size()), &needed));
  // An unknown job number is reported as an invalid parameter, with a buffer that was large enough
  // for the real job.
  EXPECT_EQ(ERROR_INVALID_PARAMETER, GetLastError());
  // The job exists here, so the level is what gets refused.
  EXPECT_FALSE(GetJobW(p, job, 3, buf.data(), static_cast<DWORD>(buf.size()), &needed));
  EXPECT_EQ(ERROR_INVALID_LEVEL, GetLastError());
}

TEST_F(SpoolerTest, JobCallsWithoutAJobAreRefused) {
  Printer p(open(0));
  // Starts at 7 so that the 0 expected below proves that the failing call wrote the count.
  DWORD written = 7;
  BYTE byte = 0;
  EXPECT_FALSE(WritePrinter(p, &byte, 1, &written));
  EXPECT_EQ(ERROR_SPL_NO_STARTDOC, GetLastError());
  EXPECT_EQ(0u, written);
  struct Case {
    const char* call;
    // These four calls take nothing but the handle, so one table of function pointers can run them
    // alike.
    BOOL (*fn)(HANDLE);
  } cases[] = {{"StartPagePrinter", StartPagePrinter},
               {"EndPagePrinter", EndPagePrinter},
               {"EndDocPrinter", EndDocPrinter},
               {"AbortPrinter", AbortPrinter}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call);
    // Each call must set the same error, so the old value is cleared first; otherwise the one left
    // by the call before would pass.
    SetLastError(0);
    EXPECT_FALSE(c.fn(p));
    EXPECT_EQ(ERROR_SPL_NO_STARTDOC, GetLastError());
  }
}

// Goes through the reasons for StartDocPrinterW to return 0: a datatype other than RAW, an output
// file, an unsupported level and a document already open on the handle.
TEST_F(SpoolerTest, StartDocRefusesWhatItCannotSpool) {
  Printer p(open(0));
  EXPECT_EQ(0u, start(p, u"x", u"NT EMF 1.008"));
  EXPECT_EQ(ERROR_INVALID_DATATYPE, GetLastError());
  DOC_INFO_1W to_file{w(u"x"), w(u"c:\\out.prn"), w(u"RAW")};
  EXPECT_EQ(0u, StartDocPrinterW(p, 1, reinterpret_cast<LPBYTE>(&to_file)));
  EXPECT_EQ(ERROR_NOT_SUPPORTED, GetLastError());
  // The record still names an output file, yet the level is what is reported, so the level is
  // judged first.
  EXPECT_EQ(0u, StartDocPrinterW(p, 2, reinterpret_cast<LPBYTE>(&to_file)));
  EXPECT_EQ(ERROR_INVALID_LEVEL, GetLastError());

  // No datatype given: the printer's, which is RAW.
  DOC_INFO_1W plain{w(u"x"), nullptr, nullptr};
  ASSERT_NE(0u, StartDocPrinterW(p, 1, reinterpret_cast<LPBYTE>(&plain)));
  // The first document is still open, and a handle carries one at a time. The refusal does not
  // harm it: EndDocPrinter still succeeds.
  EXPECT_EQ(0u, StartDocPrinterW(p, 1, reinterpret_cast<LPBYTE>(&plain)));
  EXPECT_EQ(ERROR_INVALID_PRINTER_STATE, GetLastError());
  EXPECT_TRUE(EndDocPrinter(p));
}

TEST_F(SpoolerTest, AbortThrowsTheJobAway) {
  Printer p(open(0));
  const DWORD job = start(p, u"draft");
  ASSERT_TRUE(write(p, hex("01 02 03")));
  const auto spool_dir = *vplat::map_path(vplat::kSpoolDirectory);
  // The spool file exists before the document ends. Without this check the empty directory after
  // the abort would prove nothing.
  ASSERT_FALSE(std::filesystem::is_empty(spool_dir));
  ASSERT_TRUE(AbortPrinter(p));
  EXPECT_TRUE(std::filesystem::is_empty(spool_dir));
  EXPECT_TRUE(vplat::spool_jobs(kPrinter).empty());
  DWORD needed = 0;
  // An aborted job's number is treated like one that was never given out.
  EXPECT_FALSE(GetJobW(p, job, 1, nullptr, 0, &needed));
  EXPECT_EQ(ERROR_INVALID_PARAMETER, GetLastError());
}

TEST_F(SpoolerTest, ClosingTheHandleKeepsWhatWasWritten) {
  DWORD job = 0;
  {
    // Leaving the block closes the handle with the document still open. The job then counts as
    // finished, as its spool file can be looked up and holds the byte written.
    Printer p(open(0));
    job = start(p, u"unfinished");
    ASSERT_TRUE(write(p, hex("0C")));
  }
  const auto file = vplat::spool_file_of_job(job);
  ASSERT_TRUE(file.has_value());
  EXPECT_BYTES_EQ(hex("0C"), read_file(*file));
}

TEST_F(SpoolerTest, FailedWriteWritesNothing) {
  Printer p(open(0));
  const DWORD job = start(p, u"doc");
  {
    // The failure is limited to one call and to this block, so the write after it goes through.
    // The file then holds 03 alone, without a trace of the refused 01 02.
    vplat::ScopedFailure f("WritePrinter", ERROR_DISK_FULL, 1);
    DWORD written = 9;
    BYTE b[2] = {1, 2};
    EXPECT_FALSE(WritePrinter(p, b, 2, &written));
    EXPECT_EQ(ERROR_DISK_FULL, GetLastError());
  }
  ASSERT_TRUE(write(p, hex("03")));
  ASSERT_TRUE(EndDocPrinter(p));
  EXPECT_BYTES_EQ(hex("03"), read_file(*vplat::spool_file_of_job(job)));
}

// Small writes gather before they reach the disk, but each page is in the
// spool file by its end, a large write keeps its place among small ones, and
// the writer's own job record counts every byte taken.
TEST_F(SpoolerTest, WritesReachTheSpoolFileInOrderByTheEndOfEachPage) {
  Printer p(open(0));
  const DWORD job = start(p, u"Gathered");
  ASSERT_NE(0u, job) << GetLastError();
  const auto spool_dir = *vplat::map_path(vplat::kSpoolDirectory);
  ASSERT_TRUE(StartPagePrinter(p));
  ASSERT_TRUE(write(p, Bytes(1000, 0x41)));
  ASSERT_TRUE(write(p, Bytes(10, 0x42)));
  std::vector<BYTE> info(4096);
  DWORD needed = 0;
  ASSERT_TRUE(GetJobW(p, job, 2, info.data(), static_cast<DWORD>(info.size()), &needed));
  // 1000 + 10 bytes are counted while the page is still open, whether or not they have reached the
  // disk.
  EXPECT_EQ(1010u, reinterpret_cast<const JOB_INFO_2W*>(info.data())->Size);
  ASSERT_TRUE(EndPagePrinter(p));
  // The job has not ended, so its file cannot be looked up by number. It is taken as the first
  // entry of the spool directory, where this is the one job.
  const std::filesystem::directory_iterator spooled(spool_dir);
  ASSERT_NE(spooled, std::filesystem::directory_iterator());
  const auto file = spooled->path();
  Bytes expected = Bytes(1000, 0x41);
  expected.insert(expected.end(), 10, 0x42);
  EXPECT_BYTES_EQ(expected, read_file(file));

  ASSERT_TRUE(StartPagePrinter(p));
  const Bytes large(300000, 0x43);
  // Two small bytes go before the large write and one after it. Were the large write to pass the
  // gathered bytes, 44 44 would end up behind the 43s and the comparison would fail.
  ASSERT_TRUE(write(p, hex("44 44")));
  ASSERT_TRUE(write(p, large));
  ASSERT_TRUE(write(p, hex("45")));
  ASSERT_TRUE(EndPagePrinter(p));
  ASSERT_TRUE(EndDocPrinter(p));
  expected.insert(expected.end(), {0x44, 0x44});
  expected.insert(expected.end(), large.begin(), large.end());
  expected.push_back(0x45);
  // The file holds both pages one after the other: 1010 + 2 + 300000 + 1 = 301013 bytes.
  EXPECT_BYTES_EQ(expected, read_file(*vplat::spool_file_of_job(job)));
}

// A disk failing under gathered bytes fails the call that hands them over:
// the page's end, the document's end, or a write too large to gather. The
// job never ends as if it were whole: it leaves the queue.
TEST_F(SpoolerTest, ADiskFailingUnderTheSpoolFileIsReported) {
  struct Case {
    const char* name;
    std::size_t write;
    // write_fails tells whether WritePrinter itself reports the error; with_page tells whether a
    // page is open, and so whether EndPagePrinter is the first call to hand over gathered bytes.
    bool write_fails, with_page;
  };
  const Case cases[] = {
      {"a small write, failing at the page's end", 100, false, true},
      {"a small write, failing at the document's end", 100, false, false},
      {"a write too large to gather", 300000, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Printer p(open(0));
    const DWORD job = start(p, u"Failing disk");
    ASSERT_NE(0u, job) << GetLastError();
    if (c.with_page) ASSERT_TRUE(StartPagePrinter(p));
    // Set up after the job has started, so that the start succeeds and the failure meets the data.
    // Being declared after p, it is also lifted before the handle closes.
    vplat::ScopedFailure f("SpoolFileWrite");
    const Bytes b(c.write, 0x41);
    DWORD written = 7;
    EXPECT_EQ(!c.write_fails, WritePrinter(p, const_cast<BYTE*>(b.data()), static_cast<DWORD>(b.size()), &written));
    // A gathered write reports its full 100 bytes although the disk fails later, while the 300000
    // bytes report 0 at once.
    EXPECT_EQ(c.write_fails ? 0u : c.write, written);
    if (c.with_page && !c.write_fails) {
      SetLastError(0);
      EXPECT_FALSE(EndPagePrinter(p));
      EXPECT_EQ(static_cast<DWORD>(ERROR_DISK_FULL), GetLastError());
    }
    SetLastError(0);
    // The document's end fails in all three cases, even where a page's end or a write has already
    // reported the error. A caller that checks just this last call still learns that the job is
    // lost.
    EXPECT_FALSE(EndDocPrinter(p));
    EXPECT_EQ(static_cast<DWORD>(ERROR_DISK_FULL), GetLastError());
    EXPECT_TRUE(vplat::spool_jobs(kPrinter).empty()) << "job " << job << " stays";
  }
}

TEST_F(SpoolerTest, DeletingThePrinterRemovesItsSpoolFiles) {
  {
    // The block closes this handle before the printer is deleted, leaving a finished job whose
    // file waits in the spool directory.
    Printer p(open(0));
    start(p, u"doc");
    ASSERT_TRUE(write(p, hex("01")));
    ASSERT_TRUE(EndDocPrinter(p));
  }
  const auto spool_dir = *vplat::map_path(vplat::kSpoolDirectory);
  ASSERT_FALSE(std::filesystem::is_empty(spool_dir));
  Printer admin(open(PRINTER_ALL_ACCESS));
  ASSERT_TRUE(DeletePrinter(admin));
  EXPECT_TRUE(std::filesystem::is_empty(spool_dir));
}

// A printed job leaves the queue with its spool file, unless its printer
// keeps printed jobs; a job still spooling has not printed.
TEST_F(SpoolerTest, APrintedJobLeavesTheSpoolUnlessItsPrinterKeepsThem) {
  // This printer differs from the fixture's by the attribute that keeps printed jobs, so the two
  // can be given the same job and compared.
  Printer keeper(add_printer(u"keeper", devmode_.data(), PRINTER_ATTRIBUTE_QUEUED | PRINTER_ATTRIBUTE_KEEPPRINTEDJOBS));
  ASSERT_NE(nullptr, static_cast<HANDLE>(keeper));
  Printer p(open(0));
  // Runs a whole job of two bytes and returns its number; the document has ended by then, so the
  // job can be marked as printed.
  auto print = [&](HANDLE printer) {
    const DWORD job = start(printer, u"doc");
    EXPECT_TRUE(write(printer, hex("01 02")));
    EXPECT_TRUE(EndDocPrinter(printer));
    return job;
  };
  const DWORD gone = print(p), kept = print(keeper);
  // Both paths are fetched now, because a job that has left the queue no longer gives its file's
  // path.
  const std::filesystem::path gone_file = *vplat::spool_file_of_job(gone), kept_file = *vplat::spool_file_of_job(kept);
  const DWORD spooling = start(p, u"still spooling");
  // Refused because the document is still open. The job stays in the queue and is the one left on
  // p's printer below.
  EXPECT_FALSE(vplat::job_printed(spooling));
  EXPECT_TRUE(vplat::job_printed(gone));
  EXPECT_TRUE(vplat::job_printed(kept));
  EXPECT_FALSE(std::filesystem::exists(gone_file));
  EXPECT_TRUE(std::filesystem::exists(kept_file));
  EXPECT_FALSE(vplat::spool_file_of_job(gone).has_value());
  ASSERT_EQ(1u, vplat::spool_jobs(u"keeper").size());
  ASSERT_EQ(1u, vplat::spool_jobs(kPrinter).size());
  EXPECT_EQ(spooling, vplat::spool_jobs(kPrinter)[0].id);
  EXPECT_FALSE(vplat::job_printed(gone)) << "no such job any more";
  // Job numbers go on from the highest ever given.
  ASSERT_TRUE(EndDocPrinter(p));
  // The document left open on p had to end first, as a handle takes one at a time. The new number
  // must exceed that of the last job, even though an earlier job's record has gone.
  EXPECT_GT(print(p), spooling);
}

// A process killed between a printed job's leaving the queue and the
// removal of its spool file leaves the file with no job: the spooler
// removes it when it next starts, as it removes abandoned jobs. A file under
// an id not given out yet (a job another process is starting) stays.
TEST_F(SpoolerTest, ASpoolFileWhoseJobWentGoesWhenTheSpoolerNextStarts) {
  DWORD left = 0, kept = 0;
  {
    Printer p(open(0));
    left = start(p, u"left");
    ASSERT_TRUE(EndDocPrinter(p));
    kept = start(p, u"kept");
    ASSERT_TRUE(EndDocPrinter(p));
  }
  const std::filesystem::path left_file = *vplat::spool_file_of_job(left);
  const std::filesystem::path kept_file = *vplat::spool_file_of_job(kept);
  // The file's number, 99, lies above those of the two jobs started here, so it stands for a job
  // whose record is not written yet.
  const std::filesystem::path starting = left_file.parent_path() / "00099.SPL";
  std::ofstream(starting) << "a job being started";
  sqlite3* other = nullptr;
  // A second connection to the machine's database removes the job's row and leaves its file alone,
  // the state in which a killed process would leave them. The timeout lets it wait up to five
  // seconds for a lock.
  ASSERT_EQ(SQLITE_OK, sqlite3_open((machine_.root() / "machine.db").c_str(), &other));
  sqlite3_busy_timeout(other, 5000);
  const std::string sql = "DELETE FROM spl_jobs WHERE id = " + std::to_string(left);
  EXPECT_EQ(SQLITE_OK, sqlite3_exec(other, sql.c_str(), nullptr, nullptr, nullptr)) << sqlite3_errmsg(other);
  sqlite3_close(other);
  // Opening the machine again starts the spooler anew, and that is when files without a job are
  // looked for.
  machine_.reopen();
  ASSERT_EQ(1u, vplat::spool_jobs(kPrinter).size());
  EXPECT_FALSE(std::filesystem::exists(left_file));
  EXPECT_TRUE(std::filesystem::exists(kept_file));
  EXPECT_TRUE(std::filesystem::exists(starting));
}

TEST_F(SpoolerTest, EachWritePrinterCallIsRecordedWithItsSize) {
  Printer p(open(0));
  const DWORD job = start(p, u"Sizes");
  ASSERT_NE(0u, job) << GetLastError();
  ASSERT_TRUE(write(p, Bytes(3, 0x41)));
  ASSERT_TRUE(write(p, Bytes(1000, 0x42)));
  ASSERT_TRUE(write(p, Bytes()));
  ASSERT_TRUE(EndDocPrinter(p));
  // One entry for each call, in order: the sizes are not merged even if the bytes are gathered,
  // and the empty write is listed as 0.
  EXPECT_EQ(vplat::write_printer_sizes(job), (std::vector<DWORD>{3, 1000, 0}));
  EXPECT_TRUE(vplat::write_printer_sizes(job + 1000).empty());
}

TEST_F(SpoolerTest, AFullSpoolDiskCutsTheWriteShort) {
  // Limits the spool file to 10 bytes. The first write takes 6, so of the next 6 bytes 4 fit and 2
  // do not.
  ASSERT_TRUE(vplat::set_machine_fact("SpoolFileLimit", "10"));
  Printer p(open(0));
  const DWORD job = start(p, u"Too big");
  ASSERT_NE(0u, job) << GetLastError();
  ASSERT_TRUE(write(p, Bytes(6, 0x41)));
  DWORD written = 99;
  Bytes more(6, 0x42);
  EXPECT_FALSE(WritePrinter(p, more.data(), 6, &written));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
  EXPECT_EQ(written, 4u);  // what still fitted
  // Nothing fits any more, so even a single byte is refused with a count of 0.
  EXPECT_FALSE(WritePrinter(p, more.data(), 1, &written));
  EXPECT_EQ(written, 0u);
  // Unlike a failing disk, a full one does not cost the job: it ends normally and keeps the 6
  // bytes of 41 and the 4 of 42.
  ASSERT_TRUE(EndDocPrinter(p));
  EXPECT_BYTES_EQ(hex("41 41 41 41 41 41 42 42 42 42"), read_file(*vplat::spool_file_of_job(job)));
}

// A job's writes see at once what another process, or this one, changes
// meanwhile: the spool disk filling up, the printer deleted.
TEST_F(SpoolerTest, AJobSeesWhatAnotherProcessChangesMeanwhile) {
  // Each row is one change made between two writes of the same job, with the result expected of
  // the second. The row that deletes the printers has to stay last, because the others open the
  // fixture's printer again.
  struct Case {
    const char* name;
    const char* sql;  // run by another process; null: the limit set by this one
    DWORD written;    // of the second write of 6 bytes
    DWORD error;
  };
  const Case cases[] = {
      {"nothing", "SELECT 1", 6, 0},
      {"the spool disk fills up", "INSERT OR REPLACE INTO facts(key, value) VALUES('SpoolFileLimit', '10')", 2,
       ERROR_DISK_FULL},
      {"the spool disk fills up, told here", nullptr, 2, ERROR_DISK_FULL},
      {"the printer is deleted", "DELETE FROM spl_printers", 0, ERROR_PRINTER_DELETED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Printer p(open(0));
    ASSERT_NE(0u, start(p, u"Watched")) << GetLastError();
    // These three writes make 8 bytes, so a limit of 10 leaves room for 2 of the 6 that follow.
    // The repeated small writes also give the spooler the chance to rely on something it
    // remembered, which the change must then override.
    ASSERT_TRUE(write(p, Bytes(6, 0x41)));
    ASSERT_TRUE(write(p, Bytes(1, 0x41)));
    ASSERT_TRUE(write(p, Bytes(1, 0x41)));  // a second look at an unchanged machine
    if (c.sql) {
      // The change is made through a separate connection, so the spooler is not told of it by any
      // call and has to notice it in the database.
      sqlite3* other = nullptr;
      ASSERT_EQ(SQLITE_OK, sqlite3_open((machine_.root() / "machine.db").c_str(), &other));
      sqlite3_busy_timeout(other, 5000);
      EXPECT_EQ(SQLITE_OK, sqlite3_exec(other, c.sql, nullptr, nullptr, nullptr)) << sqlite3_errmsg(other);
      sqlite3_close(other);
    } else {
      ASSERT_TRUE(vplat::set_machine_fact("SpoolFileLimit", "10"));
    }
    Bytes more(6, 0x42);
    DWORD written = 99;
    // The successful row expects error 0, so whatever earlier calls left behind is cleared.
    SetLastError(0);
    EXPECT_EQ(c.error == 0, WritePrinter(p, more.data(), 6, &written) != FALSE);
    EXPECT_EQ(c.written, written);
    EXPECT_EQ(c.error, GetLastError());
    if (c.error != ERROR_PRINTER_DELETED) EXPECT_TRUE(EndDocPrinter(p));
    ASSERT_TRUE(vplat::set_machine_fact("SpoolFileLimit", ""));
  }
}

// A printer handle serves the machine it was opened on: not another machine
// opened meanwhile, and again its own once that is open again.
TEST_F(SpoolerTest, AHandleServesOnlyItsOwnMachine) {
  Printer p(open(0));
  const DWORD job = start(p, u"Moved");
  ASSERT_NE(0u, job) << GetLastError();
  ASSERT_TRUE(write(p, Bytes(3, 0x41)));
  {
    // Opening a second machine makes it the current one while p still belongs to the first. The
    // write is refused as an invalid handle and takes no bytes.
    vplat::testing::TempMachine other;
    DWORD written = 99;
    Bytes b(2, 0x42);
    SetLastError(0);
    EXPECT_FALSE(WritePrinter(p, b.data(), 2, &written));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(written, 0u);
  }
  // The handle and its open document have survived, so the job goes on where it stopped: 3 bytes
  // from before and 2 from now.
  machine_.reopen();
  ASSERT_TRUE(write(p, Bytes(2, 0x43)));
  ASSERT_TRUE(EndDocPrinter(p));
  EXPECT_BYTES_EQ(hex("41 41 41 43 43"), read_file(*vplat::spool_file_of_job(job)));
  EXPECT_EQ(vplat::write_printer_sizes(job), (std::vector<DWORD>{3, 2}));  // the refused write is none of the job's
}

}  // namespace
