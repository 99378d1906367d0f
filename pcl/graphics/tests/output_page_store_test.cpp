// The page store on its temporary file: the file and its registration, the
// sweep of what jobs left behind, the write-failure prompt, the entry chain
// of stored pages byte for byte, reading pages back in chunks, and a fault
// at every step of a recording leaving no file behind.
#include <sys/resource.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <regex>
#include <thread>

#include "byte_compare.h"
#include "output/output_channel.h"
#include "output/page_store.h"
#include "output/temp_file.h"
#include "output_fixture.h"
#include "temp_files.h"
#include "vplat/bytes.h"
#include "vplat/user/driver.h"

namespace {

using namespace output_test;
using namespace vorlgfx;
using namespace vorlgfx::testing;
using vtest::Bytes;

void Register(std::u16string path) {
  std::replace(path.begin(), path.end(), u'\\', u'/');
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, (RegistrationsKey() + path).c_str(), 0, nullptr, 0, KEY_WRITE,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

void MakeFile(std::u16string_view path, std::string_view text = "left behind") {
  const auto host = vplat::map_path(path);
  ASSERT_TRUE(host);
  std::filesystem::create_directories(host->parent_path());
  std::ofstream(*host, std::ios::binary) << text;
}

bool Exists(std::u16string_view path) {
  const auto host = vplat::map_path(path);
  return host && std::filesystem::exists(*host);
}

Bytes Pattern(std::size_t n, std::uint8_t seed) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(seed + i * 13);
  return b;
}

class TempFileTest : public OutputTest {
 protected:
  void SetUp() override {
    OutputTest::SetUp();
    ASSERT_EQ(InitTempFile(&file_, 0, resources_), 0);
  }
  void TearDown() override {
    EXPECT_GE(DeleteTempFile(&file_), 0);
    OutputTest::TearDown();
  }
  TempFile file_{};
};

TEST_F(TempFileTest, LivesInTheTemporaryDirectoryRegisteredWithItsTimeAndGoesWithItsRegistration) {
  ASSERT_EQ(CreateTempFile(&file_), 0);
  const std::u16string path = file_.path;
  EXPECT_TRUE(IsOwnTempFilePath(path)) << vplat::to_utf8(path);
  EXPECT_EQ(Registrations().size(), 1u);
  std::u16string key = path;
  std::replace(key.begin(), key.end(), u'\\', u'/');
  ASSERT_EQ(Registrations().front(), key);
  WCHAR stamp[64] = {};
  DWORD bytes = sizeof stamp, type = 0;
  HKEY h = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, (RegistrationsKey() + key).c_str(), 0, KEY_READ, &h), ERROR_SUCCESS);
  ASSERT_EQ(RegQueryValueExW(h, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(stamp), &bytes), ERROR_SUCCESS);
  RegCloseKey(h);
  EXPECT_EQ(type, REG_SZ);
  EXPECT_TRUE(std::regex_match(vplat::to_utf8(stamp), std::regex(R"(\[\d{4},\d\d/\d\d,\d\d:\d\d:\d\d\])")))
      << vplat::to_utf8(stamp);

  const Bytes data = vtest::ascii("page bytes");
  EXPECT_EQ(WriteTempFile(&file_, data.data(), 10), 10);
  EXPECT_EQ(GetTempFileSize(&file_), 10);
  ASSERT_EQ(SeekTempFile(&file_, 5), 0);
  Bytes back(5);
  EXPECT_EQ(ReadTempFile(&file_, back.data(), 5), 5);
  EXPECT_BYTES_EQ(vtest::ascii("bytes"), back);

  EXPECT_EQ(DeleteTempFile(&file_), 0);
  EXPECT_FALSE(Exists(path));
  EXPECT_TRUE(Registrations().empty());
  EXPECT_EQ(file_.owner, resources_);  // kept for the next file
}

TEST_F(TempFileTest, ReadsAndSeeksStayInsideWhatWasWritten) {
  ASSERT_EQ(CreateTempFile(&file_), 0);
  const Bytes data = Pattern(100, 1);
  ASSERT_EQ(WriteTempFile(&file_, data.data(), 100), 100);
  Bytes buffer(200);
  EXPECT_EQ(SeekTempFile(&file_, 101), -1);
  EXPECT_EQ(SeekTempFile(&file_, 100), 0);
  EXPECT_EQ(ReadTempFile(&file_, buffer.data(), 1), -1);
  ASSERT_EQ(SeekTempFile(&file_, 60), 0);
  EXPECT_EQ(ReadTempFile(&file_, buffer.data(), 41), -1);
  EXPECT_EQ(ReadTempFile(&file_, buffer.data(), 40), 40);
  EXPECT_EQ(SeekTempFileEnd(&file_), 100);
}

TEST_F(TempFileTest, AJobThatMayNotRegisterStillRemovesItsFile) {
  vplat::ScopedFailure no_right("RegCreateKeyExW", ERROR_ACCESS_DENIED);
  ASSERT_EQ(CreateTempFile(&file_), 0);
  const std::u16string path = file_.path;
  EXPECT_EQ(file_.registered, 0);
  EXPECT_TRUE(Registrations().empty());
  EXPECT_EQ(DeleteTempFile(&file_), 0);
  EXPECT_FALSE(Exists(path));
}

TEST_F(TempFileTest, AFileThatCannotBeOpenedLeavesNoEmptyNameBehind) {
  vplat::ScopedFailure f("CreateFileW");
  EXPECT_EQ(CreateTempFile(&file_), -1);
  EXPECT_EQ(file_.path[0], 0);
  EXPECT_TRUE(KvpFiles().empty());
  EXPECT_TRUE(Registrations().empty());
}

TEST_F(TempFileTest, AFailedWriteGoesOnAfterOkWithTheBytesNotYetWritten) {
  ASSERT_EQ(CreateTempFile(&file_), 0);
  const Bytes data = Pattern(3000, 7);
  struct rlimit old {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  small.rlim_cur = 1000;
  // The user frees room (the limit goes) and presses OK.
  vplat::ui::ScopedModalScript script([&](HWND box) {
    setrlimit(RLIMIT_FSIZE, &old);
    EndDialog(box, IDOK);
    return true;
  });
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const std::int64_t written = WriteTempFile(&file_, data.data(), 3000);
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_EQ(written, 3000);
  ASSERT_EQ(vplat::message_boxes().size(), 1u);
  const auto box = vplat::message_boxes().front();
  EXPECT_EQ(box.caption, u"Warning");
  EXPECT_EQ(box.text, u"A temporary file of the job cannot be written on drive C:. Free some space, then click OK to "
                      u"try again, or Cancel to cancel the job.");
  EXPECT_EQ(box.type, static_cast<UINT>(MB_SETFOREGROUND | MB_ICONINFORMATION | MB_OKCANCEL));
  EXPECT_EQ(GetTempFileSize(&file_), 3000);
  EXPECT_BYTES_EQ(data, OutputTest::ReadHostFile(*vplat::map_path(file_.path)));
}

TEST_F(TempFileTest, CancelEndsTheFilesWritingAndWithoutTheResourceFileTheBuiltInTextAsks) {
  ASSERT_EQ(InitTempFile(&file_, 0, nullptr), 0);
  ASSERT_EQ(CreateTempFile(&file_), 0);
  vplat::answer_message_boxes({IDCANCEL});
  {
    vplat::ScopedFailure full("WriteFile", ERROR_DISK_FULL, 1);
    EXPECT_EQ(WriteTempFile(&file_, "abc", 3), -1);
  }
  EXPECT_EQ(IsTempFileWritable(&file_), -1);
  EXPECT_EQ(WriteTempFile(&file_, "abc", 3), -1);  // no more writes once cancelled
  ASSERT_EQ(vplat::message_boxes().size(), 1u);
  const auto box = vplat::message_boxes().front();
  EXPECT_EQ(box.caption, u"\u8B66\u544A");
  EXPECT_EQ(box.text.substr(0, 21), u"\u5370\u5237\u4F5C\u696D\u30D5\u30A1\u30A4\u30EB\u306B\u66F8\u304D\u8FBC\u3081"
                                    u"\u307E\u305B\u3093\u3067\u3057\u305F\u3002\n");
  EXPECT_EQ(box.text[21], u'C');  // the drive letter, upper-cased
  EXPECT_EQ(box.text.find(u"%c"), std::u16string::npos);
}

// The name goes while the file is still held, and a deletion that fails
// then is made again once the file is closed: a close or a deletion that
// fails leaves nothing behind and costs the job nothing.
TEST_F(TempFileTest, AFailedCloseOrDeletionLeavesNoFile) {
  for (const char* failing : {"CloseHandle", "DeleteFileW"}) {
    SCOPED_TRACE(failing);
    ASSERT_EQ(CreateTempFile(&file_), 0);
    const std::u16string path = file_.path;
    vplat::ScopedFailure once(failing, 0, 1);
    EXPECT_EQ(DeleteTempFile(&file_), 0);
    EXPECT_FALSE(Exists(path));
    EXPECT_TRUE(Registrations().empty());
    EXPECT_EQ(file_.path[0], 0);
  }
}

// Another job's start sweeps the registrations while this job makes and
// deletes its files: the sweep never takes a file this job still owns, so
// none of its deletions fails (once closed and not yet deleted, a file
// would be the sweep's to take).
TEST_F(TempFileTest, AnotherJobsSweepNeverTakesAFileItsJobIsDeleting) {
  std::atomic<bool> stop{false};
  std::thread sweeper([&] {
    while (!stop) (void)SweepTempFiles();
  });
  int failed = 0;
  for (int i = 0; i < 400; ++i) {
    ASSERT_EQ(CreateTempFile(&file_), 0);
    const std::uint8_t byte = 1;
    ASSERT_EQ(WriteTempFile(&file_, &byte, 1), 1);
    if (DeleteTempFile(&file_) != 0) ++failed;
  }
  stop = true;
  sweeper.join();
  EXPECT_EQ(failed, 0);
  EXPECT_TRUE(KvpFiles().empty());
}

TEST_F(TempFileTest, TheBaseKeyTakesAtMost127Characters) {
  const std::u16string before = GetDriverRegistryKey();
  EXPECT_EQ(SetDriverRegistryKey(std::u16string(128, u'k').c_str()), -1);
  EXPECT_EQ(GetDriverRegistryKey(), before);
  EXPECT_EQ(SetDriverRegistryKey(nullptr), -1);
  const std::u16string base = u"Software\\Other Maker\\" + std::u16string(127 - 22, u'x') + u"\\";
  ASSERT_EQ(base.size(), 127u);
  ASSERT_EQ(SetDriverRegistryKey(base.c_str()), 0);
  ASSERT_EQ(CreateTempFile(&file_), 0);
  HKEY h = nullptr;
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, (base + u"TempFile").c_str(), 0, KEY_READ, &h), ERROR_SUCCESS);
  RegCloseKey(h);
  EXPECT_EQ(DeleteTempFile(&file_), 0);
  ASSERT_EQ(SetDriverRegistryKey(before.c_str()), 0);
}

// What the sweep does with each registration it meets.
TEST_F(TempFileTest, TheSweepDeletesOnlyTheDriversOwnFilesInTheTemporaryDirectory) {
  const std::u16string temp = TempDirectory();
  struct Case {
    std::u16string path;
    bool make;              // the file exists
    bool file_stays;        // it is still there after the sweep
    bool registered_after;  // its registration is still there
  };
  const std::vector<Case> cases = {
      {temp + u"KVP1A.tmp", true, false, false},                   // left by a job: goes
      {temp + u"kvp2b.TMP", true, false, false},                   // the name's case does not matter
      {temp + u"KVP3C.tmp", false, false, false},                  // gone already: the registration goes
      {u"c:\\windows\\system.ini", true, true, false},             // not ours: left alone
      {temp + u"report.tmp", true, true, false},                   // not a KVP name
      {temp + u"KVP4D.doc", true, true, false},                    // not a temporary file
      {temp + u"sub\\KVP5E.tmp", true, true, false},               // not directly in the directory
      {temp + u"..\\KVP6F.tmp", true, true, false},                // climbs out of it
      {u"c:\\users\\KVP7A.tmp", true, true, false},                // another directory
      {temp + u"KVP8B.tmp:stream", false, false, false},           // a stream, not a plain name
  };
  for (const Case& c : cases) {
    if (c.make) MakeFile(c.path);
    Register(c.path);
  }
  // One of ours that a running job holds open without sharing.
  const std::u16string held = temp + u"KVP9C.tmp";
  MakeFile(held);
  Register(held);
  HANDLE h = CreateFileW(held.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);

  EXPECT_EQ(SweepTempFiles(), 0);
  const auto left = Registrations();
  for (const Case& c : cases) {
    SCOPED_TRACE(vplat::to_utf8(c.path));
    if (c.make) {
      EXPECT_EQ(Exists(c.path), c.file_stays);
    }
  }
  std::u16string held_key = held;
  std::replace(held_key.begin(), held_key.end(), u'\\', u'/');
  EXPECT_EQ(left, std::vector<std::u16string>{held_key});
  EXPECT_TRUE(Exists(held));
  CloseHandle(h);

  // Once the job is gone, the next sweep takes its file.
  EXPECT_EQ(SweepTempFiles(), 0);
  EXPECT_FALSE(Exists(held));
  EXPECT_TRUE(Registrations().empty());
}

TEST_F(TempFileTest, ASweepWithoutRegistrationsOrRightsReportsIt) {
  EXPECT_EQ(SweepTempFiles(), -1);  // no key yet
  Register(TempDirectory() + u"KVP1.tmp");
  EXPECT_EQ(SweepTempFiles(), 0);
  Register(TempDirectory() + u"KVP2.tmp");
  vplat::ScopedFailure denied("RegDeleteKeyW");
  EXPECT_EQ(SweepTempFiles(), -1);
}

// ---------------------------------------------------------------- the store

class PageStoreTest : public OutputTest {
 protected:
  void SetUp() override {
    OutputTest::SetUp();
    channel_ = CreateChannel(resources_);
    ASSERT_NE(channel_, nullptr);
    ASSERT_EQ(OpenChannelOnSpooler(channel_, StartGdiJob()), 0);
  }
  void TearDown() override {
    DestroyChannel(channel_);
    OutputTest::TearDown();
  }
  std::int64_t Write(const Bytes& b) { return WriteChannel(channel_, b.size(), b.data()); }
  Bytes StoreFile() { return ReadHostFile(*vplat::map_path(channel_->store->file.path)); }

  // Reads stored page `index` back: its raw pieces as their sizes, and each
  // entry as "kind/length".
  std::vector<std::string> ReadBack(std::uint16_t index, Bytes* raw = nullptr) {
    std::vector<std::string> out;
    EXPECT_EQ(BeginPageReplay(channel_, index), 0);
    for (;;) {
      std::uint8_t chunk[kReplayChunkBytes];
      const std::int64_t n = ReadReplayBytes(channel_, chunk, kReplayChunkBytes);
      if (n < 0) return {"read failed"};
      out.push_back(std::to_string(n));
      if (raw) raw->insert(raw->end(), chunk, chunk + n);
      if (n == kReplayChunkBytes) continue;
      std::uint16_t kind = 0, length = 0;
      const int h = ReadReplayHeader(channel_, &kind, &length);
      if (h == 0) return out;
      if (h < 0) return {"header failed"};
      out.push_back("entry " + std::to_string(kind) + "/" + std::to_string(length));
      std::uint8_t payload[64];
      if (ReadReplayPayload(channel_, payload, length) != length) return {"payload failed"};
    }
  }

  OutputChannel* channel_ = nullptr;
};

std::array<std::uint8_t, 24> TransformBytes(float a, float b, float c, float d, float e, float f) {
  std::array<std::uint8_t, 24> out{};
  vbytes::ByteWriter(out).f32(a).f32(b).f32(c).f32(d).f32(e).f32(f);
  return out;
}

TEST_F(PageStoreTest, EntriesChainThroughTheirDistancesBetweenTheRecordedBytes) {
  ASSERT_EQ(BeginStoredPages(channel_, 3, 1), 0);
  ASSERT_EQ(StartJobStoredPage(channel_, 3), 0);
  EXPECT_EQ(Write(vtest::ascii("AB")), 2);  // still in the channel's buffer
  ASSERT_EQ(AppendStoreEntry(channel_, kEntryTransform, TransformBytes(1, 0, 0, 1, 10, 20)), 0);
  EXPECT_EQ(Write(vtest::ascii("CDE")), 3);
  ASSERT_EQ(AppendStoreEntry(channel_, kEntryPageEnd, {}), 0);
  EXPECT_EQ(Write(vtest::ascii("F")), 1);
  PageColorTable table{};
  ASSERT_EQ(InitPageColorTable(&table, true, 4, 0), 0);
  ASSERT_EQ(AddPageColor(&table, 0x0000FF), 0);
  ASSERT_EQ(EndJobStoredPage(channel_, table, 2), 0);
  // A page without entries.
  EXPECT_EQ(StartJobStoredPage(channel_, 3), -1);  // the next page is 4
  ASSERT_EQ(StartJobStoredPage(channel_, 4), 0);
  EXPECT_EQ(Write(vtest::ascii("G")), 1);
  ASSERT_EQ(EndJobStoredPage(channel_, table, 1), 0);

  EXPECT_BYTES_EQ(vtest::hex(R"(
      41 42                     # "AB"
      03 00 18 00 23 00 00 00   # transform, 24 bytes, next header 35 bytes on
      00 00 80 3F 00 00 00 00 00 00 00 00 00 00 80 3F 00 00 20 41 00 00 A0 41
      43 44 45                  # "CDE"
      01 00 00 00 00 00 00 00   # page end, the page's last entry
      46                        # "F"
      47                        # the second page: "G"
  )"),
                  StoreFile());
  EXPECT_EQ(ReadBack(3), (std::vector<std::string>{"2", "entry 3/24", "3", "entry 1/0", "1"}));
  EXPECT_EQ(ReadBack(4), (std::vector<std::string>{"1"}));
  EXPECT_EQ(BeginPageReplay(channel_, 5), -1);  // never recorded
  StoredPageEntry entry{};
  ASSERT_EQ(GetStoredPageEntry(channel_, 3, &entry), 0);
  EXPECT_EQ(entry.color_state, 2);
  EXPECT_EQ(entry.color_table.count, 1);
  EXPECT_EQ(entry.color_table.colors[1], 0x0000FFu);
}

TEST_F(PageStoreTest, RawBytesComeBackInPiecesOf1024) {
  struct Case {
    std::size_t bytes;
    std::vector<std::string> pieces;
  };
  // An exact multiple of 1024 ends on a read of nothing.
  const std::vector<Case> cases = {{2500, {"1024", "1024", "452"}}, {2048, {"1024", "1024", "0"}}, {0, {"0"}}};
  ASSERT_EQ(BeginStoredPages(channel_, 0, 1), 0);  // the arrays grow by one page
  PageColorTable table{};
  for (std::uint16_t i = 0; i < cases.size(); ++i) {
    ASSERT_EQ(StartJobStoredPage(channel_, i), 0);
    EXPECT_EQ(Write(Pattern(cases[i].bytes, static_cast<std::uint8_t>(i))), static_cast<std::int64_t>(cases[i].bytes));
    ASSERT_EQ(EndJobStoredPage(channel_, table, 1), 0);
  }
  for (std::uint16_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].bytes);
    Bytes raw;
    EXPECT_EQ(ReadBack(i, &raw), cases[i].pieces);
    EXPECT_BYTES_EQ(Pattern(cases[i].bytes, static_cast<std::uint8_t>(i)), raw);
  }
}

// A page of several windows of the file, each boundary crossed by an entry:
// the header of the first transform straddles the first boundary, the
// payload of the second the second one.
class LargePageTest : public PageStoreTest {
 protected:
  struct Part {
    Bytes raw;                   // stream bytes before the entry
    std::uint16_t kind;          // the entry after them
    std::vector<std::uint8_t> payload;
  };
  void SetUp() override {
    PageStoreTest::SetUp();
    const auto t = TransformBytes(1, 0, 0, 1, 5, 6);
    const std::vector<std::uint8_t> transform(t.begin(), t.end());
    const std::uint32_t w = kReadWindowBytes;
    parts_ = {{Pattern(w - 4, 1), kEntryTransform, transform},
              {Pattern(2 * w - (w - 4 + 32) - 10, 2), kEntryTransform, transform},
              {Pattern(100000, 3), kEntryPageEnd, {}}};
    tail_ = Pattern(3000, 4);
    ASSERT_EQ(BeginStoredPages(channel_, 0, 1), 0);
    ASSERT_EQ(StartJobStoredPage(channel_, 0), 0);
    for (const Part& p : parts_) {
      ASSERT_EQ(Write(p.raw), static_cast<std::int64_t>(p.raw.size()));
      ASSERT_EQ(AppendStoreEntry(channel_, p.kind, p.payload), 0);
    }
    ASSERT_EQ(Write(tail_), static_cast<std::int64_t>(tail_.size()));
    PageColorTable table{};
    ASSERT_EQ(EndJobStoredPage(channel_, table, 1), 0);
  }
  // What ReadBack gives for the page, and its stream bytes.
  std::vector<std::string> Expected(Bytes* raw) const {
    std::vector<std::string> out;
    auto pieces = [&](const Bytes& b) {
      std::size_t at = 0;
      for (; b.size() - at >= kReplayChunkBytes; at += kReplayChunkBytes) out.push_back("1024");
      out.push_back(std::to_string(b.size() - at));
      raw->insert(raw->end(), b.begin(), b.end());
    };
    for (const Part& p : parts_) {
      pieces(p.raw);
      out.push_back("entry " + std::to_string(p.kind) + "/" + std::to_string(p.payload.size()));
    }
    pieces(tail_);
    return out;
  }
  std::uint32_t PageBytes() const { return static_cast<std::uint32_t>(GetTempFileSize(&channel_->store->file)); }

  std::vector<Part> parts_;
  Bytes tail_;
};

// One read of the file brings a window of the page, and reading on from
// where it ended needs no seek: a few reads for the whole page, not a read
// and a seek for each piece.
TEST_F(LargePageTest, ComesBackWholeFromAReadOfTheFilePerWindow) {
  Bytes want, got;
  const auto pieces = Expected(&want);
  vplat::reset_call_counts();
  EXPECT_EQ(ReadBack(0, &got), pieces);
  EXPECT_BYTES_EQ(want, got);
  EXPECT_EQ(vplat::call_count("ReadFile"), (PageBytes() + kReadWindowBytes - 1) / kReadWindowBytes);
  EXPECT_EQ(vplat::call_count("SetFilePointerEx"), 1u);  // to the page's start
}

// Read in runs, the page gives the same bytes and entries: each run ends at
// an entry or where the window ends, and the file is read once a window.
TEST_F(LargePageTest, ComesBackWholeInRunsOfTheWindow) {
  Bytes want, got;
  std::vector<std::string> entries, want_entries;
  for (const std::string& piece : Expected(&want))
    if (piece.starts_with("entry")) want_entries.push_back(piece);
  vplat::reset_call_counts();
  ASSERT_EQ(BeginPageReplay(channel_, 0), 0);
  for (;;) {
    const std::uint8_t* run = nullptr;
    const std::int64_t n = ReadReplayRun(channel_, &run);
    ASSERT_GE(n, 0);
    ASSERT_LE(n, static_cast<std::int64_t>(kReadWindowBytes));
    if (n > 0) {
      got.insert(got.end(), run, run + n);
      continue;
    }
    std::uint16_t kind = 0, length = 0;
    const int h = ReadReplayHeader(channel_, &kind, &length);
    ASSERT_GE(h, 0);
    if (h == 0) break;
    entries.push_back("entry " + std::to_string(kind) + "/" + std::to_string(length));
    std::uint8_t payload[64];
    ASSERT_EQ(ReadReplayPayload(channel_, payload, length), length);
  }
  EXPECT_EQ(entries, want_entries);
  EXPECT_BYTES_EQ(want, got);
  EXPECT_EQ(vplat::call_count("ReadFile"), (PageBytes() + kReadWindowBytes - 1) / kReadWindowBytes);
}

// A read of the file that fails fails the piece, header or payload it was
// made for, with the read's own error, and the pieces before it came back
// whole; reading on afterwards reads the file again.
TEST_F(LargePageTest, AFailedReadOfTheFileFailsThePieceItWasMadeFor) {
  Bytes want;
  const auto pieces = Expected(&want);
  // The pieces each read of the file comes before: the first, the one
  // whose header crosses the first boundary, and the second transform's
  // payload across the second.
  const std::size_t first_entry = kReadWindowBytes / kReplayChunkBytes;
  const std::size_t second_entry =
      first_entry + 1 + (kReadWindowBytes - 38 + kReplayChunkBytes - 1) / kReplayChunkBytes;
  ASSERT_EQ(pieces[first_entry], "entry 3/24");
  ASSERT_EQ(pieces[second_entry], "entry 3/24");
  struct Case {
    int skip;              // ReadFile calls that go through first
    std::size_t fails_at;  // the index in `pieces` of what fails
    const char* what;
  };
  for (const Case& c : {Case{0, 0, "the first piece"}, Case{1, first_entry, "the header across the boundary"},
                        Case{2, second_entry, "the payload across the boundary"}}) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(BeginPageReplay(channel_, 0), 0);
    std::vector<std::string> out;
    DWORD error = 0;
    {
      vplat::ScopedFailure unreadable("ReadFile", ERROR_READ_FAULT, 1, c.skip);
      for (;;) {
        std::uint8_t chunk[kReplayChunkBytes];
        const std::int64_t n = ReadReplayBytes(channel_, chunk, kReplayChunkBytes);
        if (n < 0) break;
        out.push_back(std::to_string(n));
        if (n == kReplayChunkBytes) continue;
        std::uint16_t kind = 0, length = 0;
        const int h = ReadReplayHeader(channel_, &kind, &length);
        if (h <= 0) break;
        out.push_back("entry " + std::to_string(kind) + "/" + std::to_string(length));
        if (ReadReplayPayload(channel_, chunk, length) != length) {
          out.pop_back();
          break;
        }
      }
      error = GetLastError();
    }
    EXPECT_EQ(out, std::vector<std::string>(pieces.begin(), pieces.begin() + static_cast<long>(c.fails_at)));
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_READ_FAULT));
    ASSERT_EQ(EndPageReplay(channel_), 0);
    Bytes got;
    EXPECT_EQ(ReadBack(0, &got), pieces);
    EXPECT_BYTES_EQ(want, got);
  }
}

// The window holds what the file held when it was read: a page read again
// after the file changed comes back as the file holds it now.
TEST_F(LargePageTest, AReadingBeginsWithWhatTheFileHoldsNow) {
  Bytes want;
  const auto pieces = Expected(&want);
  EXPECT_EQ(ReadBack(0), pieces);
  TempFile& f = channel_->store->file;
  const Bytes changed = Pattern(100, 77);
  ASSERT_EQ(SeekTempFile(&f, 10), 0);
  ASSERT_EQ(WriteTempFile(&f, changed.data(), 100), 100);
  std::copy(changed.begin(), changed.end(), want.begin() + 10);
  Bytes got;
  EXPECT_EQ(ReadBack(0, &got), pieces);
  EXPECT_BYTES_EQ(want, got);
}

TEST_F(PageStoreTest, AChainThatLeavesItsPageIsRefused) {
  ASSERT_EQ(BeginStoredPages(channel_, 0, 4), 0);
  ASSERT_EQ(StartJobStoredPage(channel_, 0), 0);
  ASSERT_EQ(AppendStoreEntry(channel_, kEntrySideEnd, {}), 0);
  ASSERT_EQ(AppendStoreEntry(channel_, kEntryPageEnd, {}), 0);
  PageColorTable table{};
  ASSERT_EQ(EndJobStoredPage(channel_, table, 1), 0);
  // The first header's distance is made to point past the page's end.
  TempFile& f = channel_->store->file;
  const std::uint8_t far[4] = {0x40, 0, 0, 0};
  ASSERT_EQ(SeekTempFile(&f, 4), 0);
  ASSERT_EQ(WriteTempFile(&f, far, 4), 4);
  ASSERT_EQ(BeginPageReplay(channel_, 0), 0);
  std::uint16_t kind = 0, length = 0;
  EXPECT_EQ(ReadReplayHeader(channel_, &kind, &length), -1);
}

TEST_F(PageStoreTest, APageStartEntryHoldsItsFieldsInTheirPlaces) {
  PageStartPayload p{};
  p.color_code = 2;
  p.media_source = 4;
  p.media_size = 'Q';
  p.custom_width_mm = 210.0f;
  p.custom_height_mm = 297.0f;
  p.output = PageRecord{9, 2100, 2970, 2000, 2870, 50, 50, {0, 0}, 50, 50, 50, 50, 0, 1};
  p.tray_value = 7;
  p.color_source = 2;
  const auto bytes = EncodePageStart(p);
  EXPECT_BYTES_EQ(vtest::hex(R"(
      02 04 51 00               # colour code, media source, media size 'Q', reserved
      00 00 52 43 00 80 94 43   # 210.0 and 297.0 mm
      09 00 34 08 9A 0B D0 07 36 0B 32 00 32 00 00 00 00 00   # paper 9, sizes, offsets, two zeros
      32 00 32 00 32 00 32 00 00 00 01 00 00 00               # margins, reserved, duplexable
      07 00 00 00               # tray value, reserved
      02 00 00 00               # colour source
  )"),
                  bytes);
  PageStartPayload back{};
  ASSERT_EQ(DecodePageStart(bytes, &back), 0);
  EXPECT_EQ(EncodePageStart(back), bytes);
  EXPECT_EQ(DecodePageStart(std::span(bytes).first(51), &back), -1);
}

// The recording of a job in small: three pages with entries, read back in
// reverse order into the spooler, and the store ended.
int RecordAndReplay(OutputChannel* c) {
  if (BeginStoredPages(c, 0, 2) != 0) return -1;
  PageColorTable table{};
  PageStartPayload start{};
  for (std::uint16_t i = 0; i < 3; ++i) {
    const Bytes body = Pattern(1500, static_cast<std::uint8_t>(i)), tail = Pattern(300, 9);
    if (StartJobStoredPage(c, i) != 0 || AppendStoreEntry(c, kEntryPageStart, EncodePageStart(start)) != 0 ||
        WriteChannel(c, body.size(), body.data()) < 0 || AppendStoreEntry(c, kEntryPageEnd, {}) != 0 ||
        WriteChannel(c, tail.size(), tail.data()) < 0 || EndJobStoredPage(c, table, 1) != 0)
      return -1;
  }
  for (int i = 2; i >= 0; --i) {
    if (BeginPageReplay(c, static_cast<std::uint16_t>(i)) != 0) return -1;
    for (;;) {
      std::uint8_t chunk[kReplayChunkBytes];
      const std::int64_t n = ReadReplayBytes(c, chunk, kReplayChunkBytes);
      if (n < 0 || WriteChannel(c, static_cast<std::size_t>(n), chunk) != n) return -1;
      if (n == kReplayChunkBytes) continue;
      std::uint16_t kind = 0, length = 0;
      const int h = ReadReplayHeader(c, &kind, &length);
      if (h < 0) return -1;
      if (h == 0) break;
      if (ReadReplayPayload(c, chunk, length) != length) return -1;
    }
  }
  return EndStoredPages(c);
}

TEST_F(PageStoreTest, AFaultAtAnyStepOfARecordingLeavesNoFileBehind) {
  DestroyChannel(channel_);
  channel_ = nullptr;
  vplat::answer_message_boxes(std::vector<int>(1000, IDCANCEL));
  // (A close that fails leaves its handle open, and the file with it: not
  // a step the driver can undo.)
  for (const char* function : {"GlobalAlloc", "GetTempPathW", "GetTempFileNameW", "CreateFileW", "RegCreateKeyExW",
                               "RegSetValueExW", "WriteFile", "SetFilePointerEx", "ReadFile", "DeleteFileW",
                               "RegDeleteKeyW"}) {
    bool fired = false;
    for (int skip = 0;; ++skip) {
      SCOPED_TRACE(std::string(function) + " after " + std::to_string(skip) + " calls");
      OutputChannel* c = CreateChannel(resources_);
      ASSERT_NE(c, nullptr);
      ASSERT_EQ(OpenChannelOnSpooler(c, job_handle_ ? job_handle_ : StartGdiJob()), 0);
      vplat::reset_call_counts();
      vplat::inject_failure(function, 0, 1, skip);
      const int result = RecordAndReplay(c);
      const bool hit = vplat::call_count(function) > static_cast<unsigned long>(skip);
      DestroyChannel(c);
      vplat::clear_all_failures();
      if (!hit) {
        EXPECT_EQ(result, 0);
        break;
      }
      fired = true;
      // Only a deletion that failed leaves the file, and its registration
      // with it; the next job's sweep takes both.
      if (std::string(function) != "DeleteFileW") {
        EXPECT_TRUE(KvpFiles().empty());
      }
      (void)SweepTempFiles();
      EXPECT_TRUE(KvpFiles().empty());
      EXPECT_TRUE(Registrations().empty());
      if (skip > 400) break;
    }
    EXPECT_TRUE(fired) << function << " was never called";
  }
}

}  // namespace
