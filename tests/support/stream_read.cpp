/*
 * Copies a stream's remaining bytes in blocks of up to 65536 through its streambuf, with one
 * template serving both the vector and the string result.
 */
#include "stream_read.h"

namespace vtest {
namespace {

template <class Out>
Out ReadAll(std::istream& in) {
  Out out;
  std::streambuf* buf = in.rdbuf();
  if (!buf) return out;
  char chunk[1 << 16];
  for (;;) {
    const std::streamsize n = buf->sgetn(chunk, sizeof chunk);
    if (n <= 0) break;
    out.insert(out.end(), chunk, chunk + n);
  }
  return out;
}

}  // namespace

std::vector<std::uint8_t> ReadAllBytes(std::istream& in) { return ReadAll<std::vector<std::uint8_t>>(in); }

std::string ReadAllText(std::istream& in) { return ReadAll<std::string>(in); }

}  // namespace vtest
