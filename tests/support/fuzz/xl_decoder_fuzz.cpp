// Fuzz entry point of the PCL XL test decoder: any bytes, as a whole job and
// as a fragment, must be decoded or rejected without a fault.
#include <cstddef>
#include <cstdint>

#include "xl_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const vtest::xl::JobResult job = vtest::xl::DecodeJob(bytes);
  if (!job.ok && job.error_offset > size) __builtin_trap();
  vtest::xl::Options unfinished;
  unfinished.allow_unfinished = true;
  (void)vtest::xl::DecodeJob(bytes, unfinished);
  const vtest::xl::XlResult fragment = vtest::xl::DecodeFragment(bytes);
  if (!fragment.ok && fragment.error_offset > size) __builtin_trap();
  for (const vtest::xl::Operation& op : fragment.ops) (void)op.str();
  return 0;
}
