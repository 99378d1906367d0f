/*
 * Builds byte vectors from readable text and compares two buffers. Tests write the expected stream
 * with hex, ascii and cat; BytesEqual then looks for the first difference and, when it finds one,
 * calls hex_window on both buffers with that one offset, so the two dumps start at the same row.
 */
#include "byte_compare.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace vtest {

Bytes hex(std::string_view text) {
  Bytes out;
  int nibble = -1;
  bool comment = false;
  for (char c : text) {
    if (comment) {
      if (c == '\n') comment = false;
      continue;
    }
    if (c == '#') {
      comment = true;
      continue;
    }
    int v;
    if (c >= '0' && c <= '9') v = c - '0';
    else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    else if (c == ' ' || c == ',' || c == '\n' || c == '\t' || c == '\r') {
      // A separator may stand only between whole bytes: "D0 FF" passes, while "D 0" throws here
      // because the first digit is still waiting for its partner.
      if (nibble >= 0) throw std::invalid_argument("hex: odd digit count");
      continue;
    } else {
      throw std::invalid_argument(std::string("hex: bad character '") + c + "'");
    }
    if (nibble < 0) {
      nibble = v;
    } else {
      out.push_back(static_cast<std::uint8_t>(nibble * 16 + v));
      nibble = -1;
    }
  }
  if (nibble >= 0) throw std::invalid_argument("hex: odd digit count");
  return out;
}

Bytes ascii(std::string_view text) { return Bytes(text.begin(), text.end()); }

Bytes cat(std::initializer_list<std::span<const std::uint8_t>> parts) {
  Bytes out;
  for (auto p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

std::string hex_window(std::span<const std::uint8_t> data, std::size_t offset, std::size_t context) {
  std::string out;
  // The start is rounded down to a multiple of 16 so that rows begin on even addresses: offset 100
  // with context 32 gives 68, then 64, and end is at most 133. The test against context keeps the
  // unsigned subtraction from wrapping near the beginning.
  const std::size_t start = (offset > context ? offset - context : 0) & ~std::size_t{15};
  const std::size_t end = std::min(data.size(), offset + context + 1);
  char buf[32];
  for (std::size_t line = start; line < end; line += 16) {
    std::snprintf(buf, sizeof buf, "%08zx ", line);
    out += buf;
    std::string text;
    for (std::size_t i = line; i < line + 16; ++i) {
      if (i < end) {
        std::snprintf(buf, sizeof buf, i == offset ? "[%02X]" : " %02X ", data[i]);
        out += buf;
        text += (data[i] >= 0x20 && data[i] < 0x7F) ? static_cast<char>(data[i]) : '.';
      } else {
        out += "    ";
      }
    }
    out += "  " + text + "\n";
  }
  if (data.empty()) out += "(empty)\n";
  return out;
}

::testing::AssertionResult BytesEqual(std::span<const std::uint8_t> expected, std::span<const std::uint8_t> actual) {
  const std::size_t n = std::min(expected.size(), actual.size());
  // If no byte differs, diff stays at the shorter length: 5 bytes that begin an 8-byte buffer are
  // reported at offset 5, and the shorter dump then has no bracketed byte.
  std::size_t diff = n;
  for (std::size_t i = 0; i < n; ++i)
    if (expected[i] != actual[i]) {
      diff = i;
      break;
    }
  if (diff == n && expected.size() == actual.size()) return ::testing::AssertionSuccess();
  auto r = ::testing::AssertionFailure();
  // AssertionResult streams each piece on its own, so std::hex would not stick.
  char hex_offset[24];
  std::snprintf(hex_offset, sizeof hex_offset, "0x%zx", diff);
  r << "bytes differ at offset " << diff << " (" << hex_offset << "); expected " << expected.size()
    << " bytes, actual " << actual.size() << " bytes\n";
  r << "expected:\n" << hex_window(expected, diff) << "actual:\n" << hex_window(actual, diff);
  return r;
}

}  // namespace vtest
