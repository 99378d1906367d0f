// An independent decoder and structure checker of PCL XL job streams, for
// tests. It reads what a printer reads: the PJL part (UEL and "@PJL" lines),
// the stream header line, the class 2.0/2.1 binary stream in the
// low-byte-first binding (every data type, attribute and operator, embedded
// data), and the PJL trailer. It checks what a printer would refuse: tokens
// out of place, truncated values, attribute sets an operator does not take,
// embedded data whose length does not fit the operator, and (optionally) the
// nesting of sessions, pages, images, patterns and font downloads.
//
// It shares only the vocabulary headers (tags, attribute ids, operator bytes)
// with the driver's stream writer, never its code. Every error message starts
// with the byte offset in the input where the fault lies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "xl_attributes.h"
#include "xl_data_types.h"
#include "xl_operators.h"

namespace vtest::xl {

using vorlgfx::XLAttribute;
using vorlgfx::XLDataType;
using vorlgfx::XLOperator;

// One decoded value: its tag and its elements (1 for a scalar, 2 for an xy
// pair, 4 for a box, n for an array).
struct Value {
  XLDataType type = XLDataType::ubyte;
  std::vector<std::int64_t> ints;  // the elements of an integer type
  std::vector<float> reals;        // the elements of a real32 type

  bool is_real() const;
  std::size_t count() const { return is_real() ? reals.size() : ints.size(); }
  // Element k as a number (integer or real).
  double num(std::size_t k = 0) const;
  // Element k of an integer value (0 when out of range or real).
  std::int64_t i(std::size_t k = 0) const { return k < ints.size() ? ints[k] : 0; }
  // The elements as bytes, for ubyte arrays holding text.
  std::string text() const;
  // "ubyte_xy(255,255)", "ubyte_array(\"KVCC=00\")", "real32(1.5)".
  std::string str() const;
};

struct Attribute {
  std::uint16_t id = 0;
  Value value;
  std::size_t offset = 0;  // of the value's tag
};

struct Operation {
  std::uint8_t code = 0;
  std::size_t offset = 0;  // of the operator byte
  std::vector<Attribute> attributes;  // in stream order
  bool has_data = false;
  std::size_t data_size = 0;          // the embedded data's bytes ...
  std::vector<std::uint8_t> data;     // ... and the data (unless Options::keep_data is off)

  XLOperator op() const { return static_cast<XLOperator>(code); }
  // The protocol name ("SetCursor"), or "op#0xNN".
  std::string name() const;
  const Value* get(XLAttribute a) const;
  bool has(XLAttribute a) const { return get(a) != nullptr; }
  // One line: "SetCursor Point=ubyte_xy(0,0)", with " data[n]" when it has data.
  std::string str() const;
};

// One text line of a fax cover block: where it starts, the advance of each
// character, its text, and the font and matrix records in force for it.
struct CoverText {
  float x = 0, y = 0;
  std::vector<float> advances;
  std::string text;  // ANSI bytes
  std::uint16_t font = 0;
  std::vector<float> matrix;  // six values; empty when none was given before
};

// The vendor records a direct-fax cover page carries raw between its
// BeginPage and EndPage: not PCL XL, big-endian, with two-letter tags. A
// cover block is a fixed 19-byte head ("AR", "AK" 2, "AL" 1, u32 13, "AM" 2 4
// 0 0 0) followed by font ("DA" u16), matrix ("Db" six f32) and text ("Dd"
// f32 x, f32 y, 2, u16 n, n f32 advances, u16 length, the bytes) records; a
// document-name record is "Eg" u16 length, the bytes, six f32 and a zero.
struct VendorBlock {
  enum class Kind { Cover, DocumentName };
  Kind kind = Kind::Cover;
  std::size_t offset = 0;     // of its first byte
  std::size_t size = 0;
  std::size_t before_op = 0;  // the number of operators decoded before it
  std::vector<CoverText> lines;
  std::string document_name;
};

struct Options {
  // Sessions, data source, pages, brackets and font names; off for fragments.
  bool check_structure = true;
  // A stream may stop inside its session (and a job without its trailer), as
  // an aborted job does.
  bool allow_unfinished = false;
  // The operators keep their embedded data; off, only its size is checked,
  // and the bytes of a stream of images are never copied.
  bool keep_data = true;
};

struct XlResult {
  bool ok = false;
  std::string error;             // "byte 12: ..." when not ok
  std::size_t error_offset = 0;
  std::vector<Operation> ops;    // the operators decoded before any error
  std::vector<VendorBlock> blocks;  // fax cover records, in order
  std::size_t end = 0;           // where decoding stopped: the input's end or a UEL
};

// Decodes a binary stream (no header line). `base` is added to every offset,
// for streams cut out of a larger buffer. Decoding stops at the end or at a
// UEL found where a token would start.
XlResult DecodeXl(std::span<const std::uint8_t> bytes, const Options& options = {}, std::size_t base = 0);

// A stream fragment: operators without the session and page around them.
inline XlResult DecodeFragment(std::span<const std::uint8_t> bytes) {
  Options o;
  o.check_structure = false;
  return DecodeXl(bytes, o);
}

struct PjlLine {
  std::string text;    // without the line end
  bool crlf = false;   // ended with CR LF rather than LF alone
  std::size_t offset = 0;
};

struct Job {
  bool header_uel = false;
  std::vector<PjlLine> header;       // PJL lines before the stream header line
  std::string stream_line;           // ") HP-PCL XL;2;1;..." without LF
  int protocol_class = 0;
  int protocol_revision = 0;
  std::string stream_comment;        // the text after the third ';'
  std::vector<Operation> ops;
  std::vector<VendorBlock> blocks;
  bool trailer_uel = false;
  std::vector<PjlLine> trailer;      // lines after the closing UEL
};

struct JobResult {
  bool ok = false;
  std::string error;
  std::size_t error_offset = 0;
  Job job;
};

// Decodes a whole job stream: [UEL, PJL lines], the stream header line, the
// binary stream, [UEL, trailer lines].
JobResult DecodeJob(std::span<const std::uint8_t> bytes, const Options& options = {});

// Components of a pixel in a colour space: 3 for RGB (2) and sRGB (6), else 1.
inline int ColorSpaceComponents(int color_space) { return color_space == 2 || color_space == 6 ? 3 : 1; }

// Reads the vendor records that start at `bytes` (`base` is the offset of
// its first byte): the bytes they take, 0 when no vendor record starts
// there, and an error when one starts but is cut off or malformed.
std::size_t ReadVendorBlock(std::span<const std::uint8_t> bytes, std::size_t base, VendorBlock& out,
                            std::string& error);
// The stream without its vendor records, for an interpreter that does not
// know them.
std::vector<std::uint8_t> WithoutVendorBlocks(std::span<const std::uint8_t> stream,
                                              const std::vector<VendorBlock>& blocks);

// One line per operator (Operation::str).
std::vector<std::string> Listing(const std::vector<Operation>& ops);
// The operator names in order.
std::vector<std::string> OperatorNames(const std::vector<Operation>& ops);
// The texts of the Comment operators in order.
std::vector<std::string> Comments(const std::vector<Operation>& ops);

}  // namespace vtest::xl
