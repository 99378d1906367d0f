// The vendor records of direct-fax cover pages, read by their own layout.
#include <bit>
#include <cstring>

#include <vplat/bytes.h>

#include "xl_decoder.h"

namespace vtest::xl {
namespace {

// Recognises two kinds of vendor record at the start of a byte range and measures them, so that
// they can be cut out of a stream. ReadVendorBlock tells a cover block by this fixed head and a
// document name by its two-letter tag, reading both through one ByteReader whose position becomes
// the block size. A result of 0 means either a damaged record, with `error` set, or no known
// record, with `error` left as it was. WithoutVendorBlocks then joins the bytes between the
// blocks.
constexpr std::uint8_t kCoverHead[] = {'A', 'R', 'A', 'K', 2, 'A', 'L', 1, 0, 0, 0, 13, 'A', 'M', 2, 4, 0, 0, 0};

bool Tag(vbytes::ByteReader& r, char a, char b) {
  // Peeks without consuming, so bytes that match no tag stay outside the measured block.
  std::uint8_t x = 0, y = 0;
  return r.peek_at(r.pos(), x) && r.peek_at(r.pos() + 1, y) && x == static_cast<std::uint8_t>(a) &&
         y == static_cast<std::uint8_t>(b);
}

bool F32(vbytes::ByteReader& r, float& v) {
  // Reads the big-endian bits of an IEEE float: 3F 80 00 00 gives 1.0.
  std::uint32_t bits = 0;
  if (!r.u32be(bits)) return false;
  v = std::bit_cast<float>(bits);
  return true;
}

bool Text(vbytes::ByteReader& r, std::size_t n, std::string& out) {
  std::span<const std::uint8_t> bytes;
  if (!r.bytes(n, bytes)) return false;
  out.assign(bytes.begin(), bytes.end());
  return true;
}

// The records after the head, up to the first bytes that start none.
bool ReadCoverRecords(vbytes::ByteReader& r, VendorBlock& out, std::string& error) {
  auto fail = [&](const char* what) {
    error = what;
    return false;
  };
  // Font and matrix stay in force across records and are copied into each text line; a line ahead
  // of the first such record gets font 0 and an empty matrix.
  std::uint16_t font = 0;
  std::vector<float> matrix;
  for (;;) {
    if (Tag(r, 'D', 'A')) {
      (void)r.skip(2);
      if (!r.u16be(font)) return fail("font record cut off");
    } else if (Tag(r, 'D', 'b')) {
      (void)r.skip(2);
      matrix.assign(6, 0.0f);
      for (float& v : matrix)
        if (!F32(r, v)) return fail("matrix record cut off");
    } else if (Tag(r, 'D', 'd')) {
      (void)r.skip(2);
      CoverText line;
      std::uint8_t two = 0;
      std::uint16_t n = 0, length = 0;
      // With two advances and two bytes of text the record takes 2 + 8 + 1 + 2 + 8 + 2 + 2 = 25
      // bytes, tag included.
      if (!F32(r, line.x) || !F32(r, line.y) || !r.u8(two) || !r.u16be(n)) return fail("text record cut off");
      if (two != 2) return fail("text record without its 2");
      line.advances.resize(n);
      for (float& a : line.advances)
        if (!F32(r, a)) return fail("text record's advances cut off");
      if (!r.u16be(length) || !Text(r, length, line.text)) return fail("text record's text cut off");
      line.font = font;
      line.matrix = matrix;
      out.lines.push_back(std::move(line));
    } else {
      // An unknown tag or the end of the input closes the block without an error, even when no
      // record was read.
      return true;
    }
  }
}

}  // namespace

std::size_t ReadVendorBlock(std::span<const std::uint8_t> bytes, std::size_t base, VendorBlock& out,
                            std::string& error) {
  out = VendorBlock{};
  out.offset = base;
  vbytes::ByteReader r(bytes);
  if (bytes.size() >= sizeof kCoverHead && std::memcmp(bytes.data(), kCoverHead, sizeof kCoverHead) == 0) {
    out.kind = VendorBlock::Kind::Cover;
    (void)r.skip(sizeof kCoverHead);
    if (!ReadCoverRecords(r, out, error)) {
      error = "cover block at byte " + std::to_string(base) + ": " + error;
      return 0;
    }
    out.size = r.pos();
    return out.size;
  }
  if (Tag(r, 'E', 'g')) {
    out.kind = VendorBlock::Kind::DocumentName;
    (void)r.skip(2);
    std::uint16_t length = 0;
    float matrix[6] = {};
    std::uint8_t zero = 1;
    // `ok` stops further reads after the first failure. The six floats are read just to pass over
    // them; a five-byte name makes a record of 2 + 2 + 5 + 24 + 1 = 34 bytes.
    bool ok = r.u16be(length) && Text(r, length, out.document_name);
    for (float& v : matrix) ok = ok && F32(r, v);
    ok = ok && r.u8(zero);
    if (!ok) {
      error = "document-name record at byte " + std::to_string(base) + " cut off";
      return 0;
    }
    if (zero != 0) {
      error = "document-name record at byte " + std::to_string(base) + " does not end in a zero byte";
      return 0;
    }
    out.size = r.pos();
    return out.size;
  }
  return 0;
}

std::vector<std::uint8_t> WithoutVendorBlocks(std::span<const std::uint8_t> stream,
                                              const std::vector<VendorBlock>& blocks) {
  std::vector<std::uint8_t> out;
  std::size_t from = 0;
  for (const VendorBlock& b : blocks) {
    // Blocks are expected in ascending order, with offsets counted from the start of `stream`. One
    // that overlaps an earlier cut or runs past the end is left in place: after a cut of 10 to 15,
    // a block at 12 is skipped.
    if (b.offset < from || b.offset + b.size > stream.size()) continue;
    out.insert(out.end(), stream.begin() + static_cast<std::ptrdiff_t>(from),
               stream.begin() + static_cast<std::ptrdiff_t>(b.offset));
    from = b.offset + b.size;
  }
  out.insert(out.end(), stream.begin() + static_cast<std::ptrdiff_t>(from), stream.end());
  return out;
}

}  // namespace vtest::xl
