// The binary cache of a PPD, byte by byte for a small PPD, and its place
// beside the PPD on the machine.
#include <pthread.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <new>

#include "byte_compare.h"
#include "pshost/core/bpd.h"
#include "pshost_test_util.h"
#include "temp_machine.h"
#include "vplat/fault.h"
#include "vplat/files.h"
#include "vplat/machine.h"

using namespace vplat::pshost;
using namespace pshost_test;

namespace {

// The installable Option2 stands before Duplex here, while the cache puts document features first,
// so the expected bytes also prove the sorting. Both defaults are the second option, which gives
// index 1 and not a 0 that could pass for an unset field.
const char kTiny[] =
    "*PPD-Adobe: \"4.3\"\n"
    "*OpenGroup: InstallableOptions/Options\n"
    "*OpenUI *Option2/Disk: Boolean\n"
    "*DefaultOption2: False\n"
    "*Option2 True/Yes: \"\"\n"
    "*Option2 False/No: \"\"\n"
    "*CloseUI: *Option2\n"
    "*CloseGroup: InstallableOptions\n"
    "*OpenUI *Duplex/Two: PickOne\n"
    "*DefaultDuplex: B\n"
    "*Duplex A/a: \"x\"\n"
    "*Duplex B/b: \"yz\"\n"
    "*CloseUI: *Duplex\n";

// The small PPD written into the machine's c:\drivers; its host path.
std::filesystem::path WriteTinyPpd(const std::u16string& ppd) {
  // An unmapped path gives an empty result, which the tests check before they go on.
  auto host = vplat::map_path(ppd);
  if (!host) return {};
  std::filesystem::create_directories(host->parent_path());
  // The stream stops at the literal's NUL, so the file has sizeof kTiny - 1 bytes. The temporary
  // stream closes at the end of the statement, before anyone reads the file.
  std::ofstream(*host, std::ios::binary) << kTiny;
  return *host;
}

// The names of the files in the PPD's folder, sorted.
std::vector<std::string> Beside(const std::filesystem::path& ppd) {
  std::vector<std::string> names;
  for (const auto& f : std::filesystem::directory_iterator(ppd.parent_path()))
    names.push_back(f.path().filename().string());
  // A directory iterator has no fixed order, and the callers compare the whole list.
  std::sort(names.begin(), names.end());
  return names;
}

TEST(Bpd, TheCacheOfASmallPpdByteByByte) {
  auto fs = features_of(bytes_of(kTiny));
  ASSERT_TRUE(fs);
  // Size and time are passed in, not taken from a file, so the header bytes are fixed: 0x4D2
  // appears as D2 04 00 00, and the time with its low half first.
  const auto bpd = build_bpd(*fs, 0x4D2, FILETIME{0x11223344, 0x55667788});
  const std::span<const std::uint8_t> all(bpd);
  // The parts add up: 0x40 header, 0x130 information block, two feature records of 0x60, four
  // option records of 0x10, and 0x4F bytes of texts make 0x2BF.
  ASSERT_EQ(0x2BFu, bpd.size());
  EXPECT_BYTES_EQ(vtest::hex(R"(
      56 42 50 44   # "VBPD"
      01 00 00 00   # version
      BF 02 00 00   # size of the file
      D2 04 00 00   # size of the PPD
      44 33 22 11 88 77 66 55   # its time
      00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00
      40 00 00 00   # the UI information block
      00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00
  )"),
                  all.subspan(0, 0x40));
  // Offsets count from the start of the file, not of the block: the feature array is at 0x40 +
  // 0x130 = 0x170.
  EXPECT_BYTES_EQ(vtest::hex(R"(
      30 01 00 00   # size of the block
      00 00 00 00   # no resource module
      00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00
      01 00 00 00   # one document feature
      01 00 00 00   # one installable feature
      70 01 00 00   # the feature array
  )"),
                  all.subspan(0x40, 0x24));
  // The rest of the block is zero, the reader's bytes at 0x124 included.
  EXPECT_BYTES_EQ(std::vector<std::uint8_t>(0x130 - 0x24, 0), all.subspan(0x40 + 0x24, 0x130 - 0x24));
  // The feature records come first, then the options of both in the same order. Duplex's options
  // start at 0x170 + 2 * 0x60 = 0x230, and Option2's follow two records of 16 bytes later, at
  // 0x250.
  EXPECT_BYTES_EQ(vtest::cat({vtest::hex(R"(
      70 02 00 00   # Duplex: keyword
      78 02 00 00   #   display name
      00 00 00 00   #   pick one
      01 00 00 00   #   default: B
      00 00 00 00   #   document feature
  )"),
                              std::vector<std::uint8_t>(0x14, 0), vtest::hex(R"(
      10 00 00 00   #   option records of 16 bytes
      02 00 00 00   #   two of them
      30 02 00 00   #   at 0x230
  )"),
                              std::vector<std::uint8_t>(0x2C, 0), vtest::hex(R"(
      80 02 00 00   # Option2: keyword
      88 02 00 00   #   display name
      02 00 00 00   #   boolean
      01 00 00 00   #   default: False
      01 00 00 00   #   installable
  )"),
                              std::vector<std::uint8_t>(0x14, 0), vtest::hex(R"(
      10 00 00 00  02 00 00 00  50 02 00 00
  )"),
                              std::vector<std::uint8_t>(0x2C, 0), vtest::hex(R"(
      92 02 00 00  94 02 00 00  98 02 00 00  01 00 00 00   # A: keyword, name, PostScript, its length
      9A 02 00 00  9C 02 00 00  A0 02 00 00  02 00 00 00   # B
      A3 02 00 00  A8 02 00 00  B0 02 00 00  00 00 00 00   # True
      B1 02 00 00  B8 02 00 00  BE 02 00 00  00 00 00 00   # False
  )")}),
                  all.subspan(0x170, 0x100));
  // Only the UTF-16 names are moved to even offsets. "Duplex" ends at 0x277, so one zero byte puts
  // its name at 0x278; "True" ends at 0x2A8 and needs none. Keywords and PostScript may start at
  // odd offsets, as "False" does at 0x2B1.
  EXPECT_BYTES_EQ(vtest::hex(R"(
      44 75 70 6C 65 78 00                   # "Duplex"
      00                                     # to an even offset
      54 00 77 00 6F 00 00 00                # u"Two"
      4F 70 74 69 6F 6E 32 00                # "Option2"
      44 00 69 00 73 00 6B 00 00 00          # u"Disk"
      41 00  61 00 00 00  78 00              # "A", u"a", "x"
      42 00  62 00 00 00  79 7A 00           # "B", u"b", "yz"
      54 72 75 65 00  59 00 65 00 73 00 00 00  00   # "True", u"Yes", ""
      46 61 6C 73 65 00  00  4E 00 6F 00 00 00  00  # "False", pad, u"No", ""
  )"),
                  all.subspan(0x270));
}

TEST(Bpd, ItIsWrittenBesideThePpdOnceForEachVersionOfIt) {
  vplat::testing::TempMachine machine;
  const std::u16string ppd = u"c:\\drivers\\OR7400QE.PPD";
  const auto host = WriteTinyPpd(ppd);
  ASSERT_FALSE(host.empty());
  auto fs = features_of(bytes_of(kTiny));
  EXPECT_EQ(u"c:\\drivers\\OR7400QE.BPD", bpd_path_of(ppd));
  ASSERT_TRUE(ensure_bpd(*fs, ppd));
  const auto first = file_bytes(vplat::map_path(u"c:\\drivers\\OR7400QE.BPD")->c_str());
  ASSERT_EQ(0x2BFu, first.size());
  // Offset 0x0C holds the size of the PPD, the file's bytes without the literal's NUL.
  EXPECT_EQ(sizeof kTiny - 1, vbytes::load_u32(first.data() + 0x0C));
  // A cache of the same PPD stays as it is (a mark in its texts stays too).
  {
    // Opening for both reading and writing keeps the contents; writing alone would truncate the
    // file. The block closes the stream before the cache is looked at again.
    std::fstream f(*vplat::map_path(u"c:\\drivers\\OR7400QE.BPD"), std::ios::binary | std::ios::in | std::ios::out);
    // The first byte of the texts, the 'D' of "Duplex". The header stays as it was, so the cache
    // still matches its PPD, and a rewrite would show by bringing the 'D' back.
    f.seekp(0x270);
    f.put('Z');
  }
  ASSERT_TRUE(ensure_bpd(*fs, ppd));
  EXPECT_EQ('Z', file_bytes(vplat::map_path(u"c:\\drivers\\OR7400QE.BPD")->c_str())[0x270]);
  // A changed PPD gets a new one.
  std::ofstream(host, std::ios::binary | std::ios::app) << "*% more\n";
  ASSERT_TRUE(ensure_bpd(*fs, ppd));
  const auto second = file_bytes(vplat::map_path(u"c:\\drivers\\OR7400QE.BPD")->c_str());
  // The appended line is 8 bytes long. The features passed in are still those of the shorter text,
  // so the new size must come from the PPD on disk.
  EXPECT_EQ(sizeof kTiny - 1 + 8, vbytes::load_u32(second.data() + 0x0C));
}

TEST(Bpd, AWriteThatFailsLeavesNeitherTheCacheNorItsNewFile) {
  struct Case {
    const char* call;  // fails at its first call in the write
  };
  // The write can break while the bytes go out, when the file is closed, and when it is moved to
  // its final name.
  const Case cases[] = {{"WriteFile"}, {"CloseHandle"}, {"MoveFileExW"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    // A new machine for each case, so the cache made at the end of one cannot hide a failure in
    // the next.
    vplat::testing::TempMachine machine;
    const std::u16string ppd = u"c:\\drivers\\OR7400QE.PPD";
    const auto host = WriteTinyPpd(ppd);
    ASSERT_FALSE(host.empty());
    auto fs = features_of(bytes_of(kTiny));
    {
      // The failure lasts only for this block; the attempt after it runs undisturbed.
      vplat::ScopedFailure failure(c.call, 0, 1);
      EXPECT_FALSE(ensure_bpd(*fs, ppd));
    }
    // The whole folder is compared, so a leftover shows whatever name it has.
    EXPECT_EQ(Beside(host), std::vector<std::string>{"OR7400QE.PPD"});
    // The next job writes it.
    EXPECT_TRUE(ensure_bpd(*fs, ppd));
    EXPECT_EQ(0x2BFu, file_bytes(vplat::map_path(u"c:\\drivers\\OR7400QE.BPD")->c_str()).size());
  }
}

// Print jobs starting at once on a machine whose PPD has no cache yet each
// make it: every one finds it made and whole, and nothing of a maker is left
// beside it. Each round the makers, processes of their own, meet at a
// barrier; one of them removes the cache; all make it again at once.
TEST(Bpd, ProcessesMakingTheCacheAtOnceEachFindItWhole) {
#ifdef VORL_SANITIZED_BUILD
  // Sanitizers slow the code down, so such a build makes 32 caches and not 160.
  constexpr int kRounds = 8;
#else
  constexpr int kRounds = 40;
#endif
  // Also the barrier's count: every maker has to arrive at each wait, or the others stay there.
  constexpr int kMakers = 4;
  vplat::testing::TempMachine machine;
  const std::u16string ppd = u"c:\\drivers\\OR7400QE.PPD";
  ASSERT_TRUE(machine.write_file(ppd, fixture_bytes()));
  const std::filesystem::path host = *vplat::map_path(ppd);
  const std::filesystem::path cache = host.parent_path() / "OR7400QE.BPD";
  // Parsed before the fork, so that each maker inherits its own copy.
  const auto fs = fixture_features();
  ASSERT_TRUE(fs);
  const std::string root = machine.root().string();

  // Lives in memory shared by the processes. Ordinary variables would be copied by fork, and the
  // parent would never see the makers' counts.
  struct Shared {
    pthread_barrier_t barrier;
    std::atomic<int> unmade;  // makers that could not make the cache
    std::atomic<int> half;    // makers that found it half written
  };
  void* memory = ::mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(memory, MAP_FAILED);
  // Zeroes the two counters; the barrier needs its own initialisation below.
  auto* shared = new (memory) Shared{};
  pthread_barrierattr_t attributes;
  pthread_barrierattr_init(&attributes);
  // By default a barrier serves only the threads of one process.
  pthread_barrierattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED);
  ASSERT_EQ(pthread_barrier_init(&shared->barrier, &attributes, kMakers), 0);
  // Closed before the fork, so that each maker opens the machine for itself; the parent opens it
  // again once they are done.
  vplat::close_machine();
  std::array<pid_t, kMakers> pids{};
  for (int m = 0; m < kMakers; ++m) {
    pids[m] = ::fork();
    ASSERT_GE(pids[m], 0);
    if (pids[m] != 0) continue;
    if (!vplat::open_machine(root)) ::_exit(2);
    for (int round = 0; round < kRounds; ++round) {
      // The first wait gathers the makers for the round. The second lets them start only after
      // maker 0 has removed the cache, so all of them find it missing. In the first round there is
      // nothing to remove, which is no error.
      pthread_barrier_wait(&shared->barrier);
      if (m == 0) std::filesystem::remove(cache);
      pthread_barrier_wait(&shared->barrier);
      if (!ensure_bpd(*fs, ppd)) {
        ++shared->unmade;
      } else {
        // Whole: the size its header gives.
        const auto bytes = file_bytes(cache.c_str());
        // The length is checked first, so that the size at offset 8 can be read. Other makers may
        // still be putting their own cache in place at this moment, and even then the file must be
        // whole.
        if (bytes.size() < 0x40 || vbytes::load_u32(bytes.data() + 8) != bytes.size()) ++shared->half;
      }
      // Keeps maker 0 from removing the cache for the next round while another is still reading
      // it.
      pthread_barrier_wait(&shared->barrier);
    }
    // The maker then leaves by _exit, which skips the destructors of the objects it inherited, the
    // TempMachine among them; those belong to the parent.
    vplat::close_machine();
    ::_exit(0);
  }
  for (pid_t pid : pids) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // Counters alone would miss a maker that crashed, so each must also have ended normally with
    // 0.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  ASSERT_TRUE(vplat::open_machine(root));
  EXPECT_EQ(shared->unmade.load(), 0) << "of " << kRounds * kMakers << " makings";
  EXPECT_EQ(shared->half.load(), 0) << "of " << kRounds * kMakers << " makings";
  // Exactly the PPD and one cache remain, with no maker's unfinished file.
  EXPECT_EQ(Beside(host), (std::vector<std::string>{"OR7400QE.BPD", "OR7400QE.PPD"}));
  // Done after all makers have ended and before the memory that holds the barrier is unmapped.
  pthread_barrier_destroy(&shared->barrier);
  ::munmap(memory, sizeof(Shared));
}

}  // namespace
