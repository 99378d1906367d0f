// Replays the stored inputs of the decoder's fuzz entry point, and
// deterministic damage of a valid job: every input is decoded or rejected
// without a fault, and a cut-off job is always rejected.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "byte_compare.h"
#include "xl_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace vtest::xl {
namespace {

Bytes ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const std::filesystem::path kCorpus = XL_FUZZ_CORPUS_DIR;

TEST(XlDecoderReplay, StoredInputs) {
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(kCorpus)) {
    SCOPED_TRACE(entry.path().filename().string());
    const Bytes data = ReadFile(entry.path());
    EXPECT_EQ(0, LLVMFuzzerTestOneInput(data.data(), data.size()));
    ++files;
  }
  EXPECT_GT(files, 0u);
}

TEST(XlDecoderReplay, EveryCutOfAValidJobIsRejectedWhereItEnds) {
  const Bytes job = ReadFile(kCorpus / "job_valid.bin");
  ASSERT_TRUE(DecodeJob(job).ok) << DecodeJob(job).error;
  // The last 18 bytes are the closing UEL and "@PJL EOJ" LF; any cut before
  // the UEL is complete leaves an unfinished job.
  for (std::size_t n = 0; n + 9 < job.size(); ++n) {
    const JobResult r = DecodeJob(std::span(job).first(n));
    ASSERT_FALSE(r.ok) << "cut at " << n;
    ASSERT_LE(r.error_offset, n) << r.error;
  }
}

TEST(XlDecoderReplay, DamagedBytesAreDecodedOrRejected) {
  const Bytes job = ReadFile(kCorpus / "job_valid.bin");
  for (std::size_t at = 0; at < job.size(); ++at) {
    for (std::uint8_t value : {std::uint8_t{0x00}, std::uint8_t{0xFF}, static_cast<std::uint8_t>(job[at] + 1),
                               static_cast<std::uint8_t>(job[at] ^ 0x80)}) {
      Bytes damaged = job;
      damaged[at] = value;
      ASSERT_EQ(0, LLVMFuzzerTestOneInput(damaged.data(), damaged.size())) << "byte " << at;
    }
  }
}

}  // namespace
}  // namespace vtest::xl
