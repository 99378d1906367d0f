// The PCL XL test decoder against streams written out by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "byte_compare.h"
#include "xl_decoder.h"

namespace vtest::xl {
namespace {

// The operators around a page, by hand.
constexpr const char* kBeginSession = "D1 58 02 58 02 F8 89  C0 00 F8 86  41";
// The offsets in the cases below rest on these lengths: kBeginSession is 12 bytes, this 9 and
// kBeginPage 9. An operator right after the data source is opened therefore stands at byte 21, and
// a page body starts at byte 30. Changing one of the strings shifts the expected offsets.
constexpr const char* kOpenData = "C0 00 F8 88  C0 01 F8 82  48";
constexpr const char* kBeginPage = "C0 00 F8 28  C0 02 F8 25  43";
constexpr const char* kEndPage = "44";
constexpr const char* kCloseData = "49";
constexpr const char* kEndSession = "42";

// A session with one page holding `body`.
Bytes Page(const std::string& body) {
  // The pieces are joined as text without a space between them, so "41" and "C0" meet as "41C0";
  // hex() has to read digits in pairs whether or not blanks separate them. A body must therefore
  // hold whole bytes.
  return hex(std::string(kBeginSession) + kOpenData + kBeginPage + body + kEndPage + kCloseData + kEndSession);
}

// Follows one job through DecodeJob from the opening UEL to the PJL trailer: first the text lines
// around the stream, then the operators inside it, then the trailer.
TEST(XlDecoder, DecodesAWholeJob) {
  // The first PJL line ends in LF and the second in CR LF, so that both values of the crlf flag
  // are seen.
  const Bytes job = cat({
      ascii("\x1B%-12345X@PJL JOB NAME=\"a\"\n@PJL ENTER LANGUAGE=PCLXL\r\n"),
      ascii(") HP-PCL XL;2;1;Comment Copyright\n"),
      hex(kBeginSession), hex(kOpenData),
      hex("C8 C0 07 4B 56 50 43 3D 30 31 F8 81 47"),       // Comment "KVPC=01"
      hex(kBeginPage),
      hex("D3 FF FF 2C 01 F8 4C 6B"),                      // SetCursor (-1, 300)
      hex("C1 02 00 F8 4D C0 01 F8 50 9D FB 04 0A 00 F6 FF"),  // LineRelPath, 2 sbyte points
      hex("D5 00 00 00 3F 00 00 80 3F F8 2B 77"),          // SetPageScale (0.5, 1)
      hex(kEndPage), hex(kCloseData), hex(kEndSession),
      ascii("\x1B%-12345X@PJL EOJ\n"),
  });
  const JobResult r = DecodeJob(job);
  ASSERT_TRUE(r.ok) << r.error;
  const Job& j = r.job;
  EXPECT_TRUE(j.header_uel);
  ASSERT_EQ(2u, j.header.size());
  EXPECT_EQ("@PJL JOB NAME=\"a\"", j.header[0].text);
  EXPECT_FALSE(j.header[0].crlf);
  EXPECT_EQ("@PJL ENTER LANGUAGE=PCLXL", j.header[1].text);
  EXPECT_TRUE(j.header[1].crlf);
  EXPECT_EQ(2, j.protocol_class);
  EXPECT_EQ(1, j.protocol_revision);
  EXPECT_EQ("Comment Copyright", j.stream_comment);
  // The values are little-endian. In SetCursor, FF FF is -1 and 2C 01 is 0x012C, or 300. The
  // embedded data appears in the listing only by its size, which is why its bytes are compared
  // separately further down.
  EXPECT_EQ(std::vector<std::string>({
                "BeginSession UnitsPerMeasure=uint16_xy(600,600) Measure=ubyte(0)",
                "OpenDataSource SourceType=ubyte(0) DataOrg=ubyte(1)",
                "Comment CommentData=ubyte_array(\"KVPC=01\")",
                "BeginPage Orientation=ubyte(0) MediaSize=ubyte(2)",
                "SetCursor Point=sint16_xy(-1,300)",
                "LineRelPath NumberOfPoints=uint16(2) PointType=ubyte(1) data[4]",
                "SetPageScale PageScale=real32_xy(0.5,1)",
                "EndPage",
                "CloseDataSource",
                "EndSession",
            }),
            Listing(j.ops));
  EXPECT_EQ(std::vector<std::string>({"KVPC=01"}), Comments(j.ops));
  EXPECT_TRUE(j.trailer_uel);
  ASSERT_EQ(1u, j.trailer.size());
  EXPECT_EQ("@PJL EOJ", j.trailer[0].text);
  // Index 5 is LineRelPath, counted from BeginSession at 0. Its data is kept as the raw bytes of
  // the stream, not turned into points.
  EXPECT_EQ(Bytes({0x0A, 0x00, 0xF6, 0xFF}), j.ops[5].data);
  EXPECT_EQ(-1, j.ops[4].get(XLAttribute::Point)->i(0));
}

// Runs each value type through the tokenizer and compares its printed form, which shows the type,
// the sign handling and the low-byte-first order together.
TEST(XlDecoder, DecodesEveryDataType) {
  // Each value under an attribute id the checks do not know, before an
  // operator the driver never writes, so only the tokens matter.
  const struct {
    const char* bytes;
    // The text expected after "attr#200=". A ubyte array prints as a quoted string when its bytes
    // are printable, as 41 42 does, and otherwise as a count and numbers, as 01 FF does.
    const char* value;
  } cases[] = {
      {"C0 FF", "ubyte(255)"},
      {"C1 34 12", "uint16(4660)"},
      {"C2 78 56 34 12", "uint32(305419896)"},
      {"C3 FE FF", "sint16(-2)"},
      {"C4 FE FF FF FF", "sint32(-2)"},
      {"C5 00 00 C0 3F", "real32(1.5)"},
      {"C8 C0 02 01 FF", "ubyte_array[2](1,255)"},
      {"C8 C0 02 41 42", "ubyte_array(\"AB\")"},
      {"C9 C1 01 00 FF FF", "uint16_array[1](65535)"},
      {"CA C0 01 01 00 00 80", "uint32_array[1](2147483649)"},
      {"CB C0 02 FF FF 01 00", "sint16_array[2](-1,1)"},
      {"CC C0 01 FF FF FF FF", "sint32_array[1](-1)"},
      {"CD C0 01 00 00 20 C1", "real32_array[1](-10)"},
      {"D0 01 02", "ubyte_xy(1,2)"},
      {"D1 01 00 02 00", "uint16_xy(1,2)"},
      {"D2 01 00 00 00 02 00 00 00", "uint32_xy(1,2)"},
      {"D3 FF FF 02 00", "sint16_xy(-1,2)"},
      {"D4 FF FF FF FF 02 00 00 00", "sint32_xy(-1,2)"},
      {"D5 00 00 80 3F 00 00 00 40", "real32_xy(1,2)"},
      {"E0 01 02 03 04", "ubyte_box(1,2,3,4)"},
      {"E1 01 00 02 00 03 00 04 00", "uint16_box(1,2,3,4)"},
      {"E2 01 00 00 00 02 00 00 00 03 00 00 00 04 00 00 00", "uint32_box(1,2,3,4)"},
      {"E3 FF FF 02 00 03 00 04 00", "sint16_box(-1,2,3,4)"},
      {"E4 FF FF FF FF 02 00 00 00 03 00 00 00 04 00 00 00", "sint32_box(-1,2,3,4)"},
      {"E5 00 00 80 3F 00 00 00 40 00 00 40 40 00 00 80 40", "real32_box(1,2,3,4)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    // F9 C8 00 is the two-byte form of an attribute identifier, low byte first, so 0x00C8 is 200.
    // The checker has neither a form for that id nor a rule for ArcPath, so it accepts any value
    // here.
    const XlResult r = DecodeFragment(cat({hex(c.bytes), hex("F9 C8 00 91")}));  // attr#200, ArcPath
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(1u, r.ops.size());
    EXPECT_EQ(std::string("ArcPath attr#200=") + c.value, r.ops[0].str());
  }
  // Whitespace between tokens is allowed.
  const XlResult r = DecodeFragment(hex("20 C0 01 0D 0A F8 4E 09 70 00"));
  // The stream has a space before the value, CR LF between value and identifier, a tab before the
  // operator and a zero byte after it. None of them may end up in a token or count as an unknown
  // byte.
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ("SetLineDash SolidLine=ubyte(1)", r.ops[0].str());
}

// One input that must be refused, shared by the tables below so that ExpectRejected can check
// position and message in the same way for tokens, operators, structure and jobs.
struct BadCase {
  const char* what;
  Bytes bytes;
  // Counted from the first byte of `bytes`, including any session, page or PJL text put in front
  // of the faulty part.
  std::size_t offset;
  const char* message;  // part of the error
};

// Checks one refusal. The ASSERT leaves only this helper, so a case that is wrongly accepted does
// not keep the calling loop from trying the cases after it.
void ExpectRejected(const BadCase& c, const XlResult& r) {
  SCOPED_TRACE(c.what);
  ASSERT_FALSE(r.ok);
  EXPECT_EQ(c.offset, r.error_offset) << r.error;
  // rfind with position 0 can match only at the start of the string, so this demands that the
  // message opens with the same offset that error_offset holds.
  EXPECT_EQ(0u, r.error.rfind("byte " + std::to_string(c.offset) + ": ", 0)) << r.error;
  EXPECT_NE(std::string::npos, r.error.find(c.message)) << r.error;
}

TEST(XlDecoder, RejectsMalformedTokensWithTheirPosition) {
  // The offset names the token at fault rather than the place where reading stopped. For data past
  // the end, the attributes take bytes 0 to 8 and the operator byte 9, so the length token FB is
  // reported at 10. A count of a wrong type is reported at the count, byte 1, not at the array.
  const BadCase cases[] = {
      {"truncated pair", hex("D3 01 00 02"), 0, "truncated sint16_xy"},
      {"truncated array", hex("C8 C1 03"), 0, "element count cut off"},
      {"array short of elements", hex("CB C0 02 01 00 02"), 0, "truncated sint16_array"},
      {"array count of a wrong type", hex("C8 C2 01 00 00 00 41 F8 81 47"), 1, "element count given as 0xC2"},
      {"identifier without value", hex("F8 4C 6B"), 0, "without a value"},
      {"truncated identifier", hex("C0 01 F9 01"), 2, "truncated attr_uint16"},
      {"value without identifier", hex("D0 01 02 6B"), 0, "value without an attribute identifier"},
      {"two values in a row", hex("C0 01 C0 02 F8 4C"), 2, "has no attribute identifier"},
      {"unknown byte", hex("D0 01 02 F8 4C 6B 8A"), 6, "0x8A is neither"},
      {"data length out of place", hex("FB 01 00"), 0, "no operator precedes"},
      {"data past the end", hex("C1 02 00 F8 4D C0 01 F8 50 9D FB 05 00 00"), 10, "runs past the end"},
      {"truncated data length", hex("C1 02 00 F8 4D C0 01 F8 50 9D FA 05 00"), 10, "truncated dataLength"},
      {"stream ends after attributes", hex("85 C0 01 F8 4C"), 1, "without their operator"},
      {"stream ends after a value", hex("C0 01"), 0, "without its attribute identifier"},
      {"escape without UEL", hex("85 1B 41"), 1, "does not start a UEL"},
      {"same attribute twice", hex("C0 01 F8 09 C0 02 F8 09 63"), 6, "GrayLevel given twice"},
  };
  for (const BadCase& c : cases) ExpectRejected(c, DecodeFragment(c.bytes));
}

TEST(XlDecoder, RejectsOperatorsWithoutTheirAttributesOrData) {
  // A fault in the set of attributes or in the data is reported at the operator byte, a fault of a
  // single attribute where its value begins. The palette without depth shows the second: without
  // PaletteDepth the palette form does not match, the form without more attributes applies, and
  // PaletteData at byte 4 is left over.
  const BadCase cases[] = {
      {"missing attribute", hex("6B"), 0, "SetCursor lacks its attribute Point"},
      {"attribute not taken", hex("D0 01 01 F8 4C C0 00 F8 28 6B"), 5, "does not take the attribute Orientation"},
      {"wrong form", hex("C0 01 F8 4C 6B"), 0, "Point given as ubyte(1)"},
      {"real count", hex("C5 00 00 80 3F F8 4D C0 01 F8 50 9B FB 02 00 00"), 0, "NumberOfPoints must be an integer"},
      {"two forms", hex("C8 C0 03 01 02 03 F8 0B C0 05 F8 09 63"), 12, "more than one of its forms"},
      {"no form", hex("C0 05 F8 6B 63"), 4, "lacks the attributes of one of its forms"},
      {"palette without depth", hex("C0 02 F8 03 C8 C0 03 00 00 00 F8 06 6A"), 4, "does not take the attribute PaletteData"},
      {"missing data", hex("C1 01 00 F8 4D C0 01 F8 50 9D"), 9, "needs embedded data"},
      {"data not taken", hex("85 FB 01 00"), 0, "takes no embedded data"},
      {"points and data differ", hex("C1 02 00 F8 4D C0 01 F8 50 9D FB 02 00 00"), 9, "need 4 bytes of data, not 2"},
      {"unknown point type", hex("C1 01 00 F8 4D C0 05 F8 50 9D FB 02 00 00"), 9, "PointType 5"},
      {"glyph size differs", hex("C1 41 00 F8 A2 C2 03 00 00 00 F8 A3 53 FB 02 00 00"), 12, "CharDataSize 3 but 2"},
      {"header size differs", hex("C1 04 00 F8 A7 50 FB 03 00 00 00"), 5, "FontHeaderLength 4 but 3"},
      {"spacing count", hex("C9 C0 02 41 00 42 00 F8 AB CB C0 01 00 00 F8 AF A8"), 16, "1 entries for 2 characters"},
      {"RGB palette of part entries",
       hex("C0 02 F8 03 C0 02 F8 02 C8 C0 04 00 00 00 00 F8 06 6A"), 17, "not whole entries"},
      {"image depth", hex("C0 00 F8 64 C0 03 F8 62 C1 01 00 F8 6C C1 01 00 F8 6B D1 01 00 01 00 F8 67 B0"), 25,
       "ColorDepth 3"},
  };
  for (const BadCase& c : cases) ExpectRejected(c, DecodeFragment(c.bytes));
}

TEST(XlDecoder, ChecksTheNestingOfSessionPagesAndDefinitions) {
  const std::string s = std::string(kBeginSession) + kOpenData;  // 21 bytes
  // Structure faults stand at the operator byte, after its attributes: the second BeginPage has 21
  // + 9 bytes before it and 8 bytes of attributes, so it is reported at 38. A stream that ends too
  // early is reported at its length, 21 without a page and 30 with one.
  const BadCase cases[] = {
      {"no session", hex("85"), 0, "NewPath before BeginSession"},
      {"drawing outside a page", hex(s + "85"), 21, "NewPath outside a page"},
      {"page without data source", hex(std::string(kBeginSession) + kBeginPage), 20, "no data source is open"},
      {"page in a page", hex(s + kBeginPage + kBeginPage), 38, "BeginPage inside a page"},
      {"end page without page", hex(s + "44"), 21, "EndPage without BeginPage"},
      {"session in a session", hex(s + kBeginSession), 32, "BeginSession inside a session"},
      {"end session in a page", hex(s + kBeginPage + "49"), 30, "CloseDataSource inside a page"},
      {"end session with data source open", hex(s + "42"), 21, "EndSession while the data source is open"},
      {"operator after the session", hex(s + "49 42 85"), 23, "NewPath after EndSession"},
      {"pop without push", hex(s + kBeginPage + "61 60 60"), 32, "PopGS without PushGS"},
      {"no end session", hex(s), 21, "stream ends inside the session"},
      {"no end page", hex(s + kBeginPage), 30, "stream ends inside a page"},
      {"read outside an image", hex(s + kBeginPage + "C1 00 00 F8 6D C1 01 00 F8 63 C0 01 F8 65 B1 FB 00"), 44,
       "ReadImage without its Begin operator"},
      {"drawing inside an image",
       hex(s + kBeginPage + "C0 00 F8 64 C0 02 F8 62 C1 01 00 F8 6C C1 01 00 F8 6B D1 01 00 01 00 F8 67 B0 85"), 56,
       "NewPath inside the definition opened at byte 55"},
      {"char without header", hex(s + "C8 C0 01 46 F8 A8 52"), 27, "which has no header"},
      {"remove unknown font", hex(s + "C8 C0 01 46 F8 A8 55"), 27, "which was not downloaded"},
      {"header without data", hex(s + "C8 C0 01 46 F8 A8 C0 00 F8 A9 4F 51"), 32, "EndFontHeader without any"},
      {"font twice",
       hex(s + "C8 C0 01 46 F8 A8 C0 00 F8 A9 4F C1 01 00 F8 A7 50 FB 01 00 51 C8 C0 01 46 F8 A8 C0 00 F8 A9 4F"), 52,
       "already downloaded"},
  };
  for (const BadCase& c : cases) ExpectRejected(c, DecodeXl(c.bytes));

  // With allow_unfinished the same stream that fails above for want of EndPage is accepted, as
  // Checker::Finish then asks only that a session was begun.
  Options unfinished;
  unfinished.allow_unfinished = true;
  EXPECT_TRUE(DecodeXl(hex(s + kBeginPage), unfinished).ok);
  EXPECT_TRUE(DecodeXl(Page("61 61 60")).ok);  // PushGS left open at EndPage is fine
}

TEST(XlDecoder, MeasuresUncompressedImageBlocks) {
  // A 3 x 2 RGB image, 8 bits: rows of 9 bytes padded to 12.
  const std::string image_rgb =
      "C0 02 F8 03 6A"                                            // SetColorSpace RGB
      "C0 00 F8 64 C0 02 F8 62 C1 03 00 F8 6C C1 02 00 F8 6B D1 03 00 02 00 F8 67 B0";
  // The last two characters are the data length, 0C for 12 bytes; the short block case cuts them
  // off and writes 0B instead. The attributes take 14 bytes, so the operator B1 stands 14 bytes
  // after the start of the block.
  const std::string read_line0 = "C1 00 00 F8 6D C1 01 00 F8 63 C0 00 F8 65 B1 FB 0C";
  // Each byte takes three characters with its leading blank, so substr(0, 33) leaves exactly 11
  // bytes.
  const std::string twelve = " 00 00 00 00 00 00 00 00 00 00 00 00";
  // The first row uses the default padding to 4 bytes and needs 12. The second gives
  // PadBytesMultiple 1, so its 9 bytes stand without padding. Its StartLine 1 also shows that the
  // next line is carried from one block to the next.
  EXPECT_TRUE(DecodeXl(Page(image_rgb + read_line0 + twelve +
                            "C1 01 00 F8 6D C1 01 00 F8 63 C0 00 F8 65 C0 01 F8 6E B1 FB 09" + " 00 00 00 00 00 00 00 00 00" +
                            "B2"))
                  .ok);

  // The sum is 61, the first byte after BeginImage. With the 14 bytes of attributes, the faults
  // below are expected at 75.
  const std::size_t read_at = 12 + 9 + 9 + 5 + 26;  // session, data source, page, colour space, BeginImage
  const BadCase cases[] = {
      {"short block", Page(image_rgb + read_line0.substr(0, read_line0.size() - 2) + "0B" + twelve.substr(0, 33) + "B2"),
       read_at + 14, "1 uncompressed rows of 12 bytes need 12 bytes of data, not 11"},
      {"gap between blocks",
       Page(image_rgb + "C1 01 00 F8 6D C1 01 00 F8 63 C0 00 F8 65 B1 FB 0C" + twelve + "B2"), read_at + 14,
       "StartLine 1 where line 0 is next"},
      {"past the height",
       Page(image_rgb + "C1 00 00 F8 6D C1 03 00 F8 63 C0 01 F8 65 B1 FB 00 B2"), read_at + 14,
       "pass the SourceHeight 2"},
  };
  for (const BadCase& c : cases) ExpectRejected(c, DecodeXl(c.bytes));
  // Measured alike when the blocks' bytes are not kept.
  Options sizes_only;
  // The block measure has to work from data_size, since the data itself is then empty.
  sizes_only.keep_data = false;
  for (const BadCase& c : cases) ExpectRejected(c, DecodeXl(c.bytes, sizes_only));
}

// Without the bytes of embedded data kept, their sizes are still measured
// against what the operators announce, as a reader of a large stream needs.
TEST(XlDecoder, MeasuresEmbeddedDataItDoesNotKeep) {
  Options sizes_only;
  // The streams here hold single operators without a session, which the structure check would
  // refuse before their data is measured.
  sizes_only.check_structure = false;
  sizes_only.keep_data = false;
  // Two points of type 1 need two bytes each, so the 4 bytes fit. The size must still be reported
  // as 4, and str() must print it, although the bytes are dropped.
  const XlResult good = DecodeXl(hex("C1 02 00 F8 4D C0 01 F8 50 9D FB 04 01 02 03 04"), sizes_only);
  ASSERT_TRUE(good.ok) << good.error;
  ASSERT_EQ(1u, good.ops.size());
  EXPECT_TRUE(good.ops[0].has_data);
  EXPECT_EQ(4u, good.ops[0].data_size);
  EXPECT_TRUE(good.ops[0].data.empty());
  EXPECT_EQ("LineRelPath NumberOfPoints=uint16(2) PointType=ubyte(1) data[4]", good.ops[0].str());

  const BadCase cases[] = {
      {"data past the end", hex("C1 02 00 F8 4D C0 01 F8 50 9D FB 05 00 00"), 10, "runs past the end"},
      {"points and data differ", hex("C1 02 00 F8 4D C0 01 F8 50 9D FB 02 00 00"), 9, "need 4 bytes of data, not 2"},
      {"glyph size differs", hex("C1 41 00 F8 A2 C2 03 00 00 00 F8 A3 53 FB 02 00 00"), 12, "CharDataSize 3 but 2"},
      {"header size differs", hex("C1 04 00 F8 A7 50 FB 03 00 00 00"), 5, "FontHeaderLength 4 but 3"},
  };
  for (const BadCase& c : cases) ExpectRejected(c, DecodeXl(c.bytes, sizes_only));
}

TEST(XlDecoder, RejectsJobsWhosePjlOrHeaderLineIsWrong) {
  // An empty page gives 33 bytes: 12, 9 and 9 to open the session, data source and page, and one
  // for each of the three closing operators.
  const Bytes stream = Page("");
  // Offsets count from the start of the job. The UEL takes 9 bytes and the header line ") HP-PCL
  // XL;2;0;" with its LF 17, so a fault at the first byte of the binary stream is expected at 17,
  // not 0. The unterminated trailer line begins at 17 + 33 + 9 = 59.
  const BadCase cases[] = {
      {"nothing but PJL", ascii("\x1B%-12345X@PJL\n"), 14, "ends before the PCL XL stream header line"},
      {"not a PJL line", cat({ascii("\x1B%-12345X@PJL\nHELLO\n) HP-PCL XL;2;1;\n"), stream}), 14,
       "\"HELLO\" is not a PJL command"},
      {"unterminated PJL line", ascii("\x1B%-12345X@PJL SET"), 9, "PJL line without its line end"},
      {"no UEL and no header", cat({ascii("@PJL\n"), stream}), 0, "starts with neither"},
      {"high byte first", cat({ascii("( HP-PCL XL;2;1;\n"), stream}), 0, "binding other than low byte first"},
      {"class 3", cat({ascii(") HP-PCL XL;3;0;\n"), stream}), 0, "protocol class 3.0"},
      {"no class", cat({ascii(") HP-PCL XL;x\n"), stream}), 0, "lacks the protocol class"},
      {"header with CR LF", cat({ascii(") HP-PCL XL;2;0;\r\n"), stream}), 0, "ends with CR LF"},
      {"no closing UEL", cat({ascii("\x1B%-12345X) HP-PCL XL;2;0;\n"), stream}), 26 + stream.size(),
       "without the closing UEL"},
      {"unterminated trailer", cat({ascii(") HP-PCL XL;2;0;\n"), stream, ascii("\x1B%-12345X@PJL EOJ")}),
       17 + stream.size() + 9, "trailer line without its line end"},
      {"binary fault", cat({ascii(") HP-PCL XL;2;0;\n"), hex("85")}), 17, "before BeginSession"},
  };
  for (const BadCase& c : cases) {
    const JobResult r = DecodeJob(c.bytes);
    // ExpectRejected takes an XlResult, so the three fields it reads are copied over from the
    // JobResult.
    XlResult as_xl;
    as_xl.ok = r.ok;
    as_xl.error = r.error;
    as_xl.error_offset = r.error_offset;
    ExpectRejected(c, as_xl);
  }

  // A job without PJL and trailer, as a copy of the stream alone.
  const JobResult bare = DecodeJob(cat({ascii(") HP-PCL XL;2;0;\n"), stream}));
  // The stream may begin at its header line and end at EndSession. The closing UEL is demanded
  // only of a job that opened with one, as the case without it shows.
  ASSERT_TRUE(bare.ok) << bare.error;
  EXPECT_FALSE(bare.job.header_uel);
  EXPECT_EQ(0, bare.job.protocol_revision);
  EXPECT_FALSE(bare.job.trailer_uel);
}

}  // namespace
}  // namespace vtest::xl
