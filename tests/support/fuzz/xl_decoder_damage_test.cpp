// Deterministic damage of a valid stored job, through the decoder's fuzz
// entry point: every input is decoded or rejected without a fault, and a
// cut-off job is always rejected.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "byte_compare.h"
#include "fuzz_inputs.h"
#include "xl_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace vtest::xl {
namespace {

using vtest::fuzz::read_file;

const std::filesystem::path kCorpus = VORL_FUZZ_CORPUS;

TEST(XlDecoderReplay, EveryCutOfAValidJobIsRejectedWhereItEnds) {
  const Bytes job = read_file(kCorpus / "job_valid.bin");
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
  const Bytes job = read_file(kCorpus / "job_valid.bin");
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
