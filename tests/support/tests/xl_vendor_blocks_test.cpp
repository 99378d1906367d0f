// The fax cover records of the test decoder against pages written out by
// hand: the cover block and the document-name record between a cover page's
// BeginPage and EndPage, read record by record, refused when cut off, and
// taken out for an interpreter that does not know them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "byte_compare.h"
#include "xl_decoder.h"

namespace vtest::xl {
namespace {

constexpr const char* kBeginSession = "D1 58 02 58 02 F8 89  C0 00 F8 86  41";
constexpr const char* kOpenData = "C0 00 F8 88  C0 01 F8 82  48";
constexpr const char* kBeginPage = "C0 00 F8 28  C0 02 F8 25  43";
constexpr const char* kComment = "C8 C0 01 78 F8 81 47";  // Comment "x"
constexpr const char* kEnd = "44 49 42";                 // EndPage, CloseDataSource, EndSession

// A cover block of two lines in one font and size, then a line in another
// font at another size.
constexpr const char* kCoverBlock =
    "41 52 41 4B 02 41 4C 01 00 00 00 0D 41 4D 02 04 00 00 00"  // head
    "44 41 00 12"                                                // DA: font 18
    "44 62 42 C8 00 00 00 00 00 00 00 00 00 00 C2 C8 00 00"     // Db: 100 0 0 -100
    "      00 00 00 00 00 00 00 00"                              //     0 0
    "44 64 44 16 00 00 44 96 00 00 02 00 02"                     // Dd: (600, 1200), 2 characters
    "      42 70 00 00 42 70 00 00 00 02 54 6F"                  //     advances 60 60, "To"
    "44 64 44 16 00 00 44 BB 80 00 02 00 01"                     // Dd: (600, 1500), 1 character
    "      42 70 00 00 00 01 41"                                 //     advance 60, "A"
    "44 41 00 13"                                                // DA: font 19
    "44 62 43 48 00 00 00 00 00 00 00 00 00 00 C3 48 00 00"     // Db: 200 0 0 -200
    "      00 00 00 00 00 00 00 00"
    "44 64 00 00 00 00 00 00 00 00 02 00 00 00 00";              // Dd: (0, 0), no characters
// "Eg", 3 bytes "Doc", the identity matrix, a zero byte.
constexpr const char* kDocumentName =
    "45 67 00 03 44 6F 63"
    "3F 80 00 00 00 00 00 00 00 00 00 00 3F 80 00 00 00 00 00 00 00 00 00 00 00";

Bytes CoverPage(const std::string& records) {
  return hex(std::string(kBeginSession) + kOpenData + kBeginPage + kComment + records + kComment + kEnd);
}

TEST(XlVendorBlocks, ReadsTheCoverRecordsOfACoverPage) {
  const Bytes page = CoverPage(std::string(kDocumentName) + kCoverBlock);
  const XlResult r = DecodeXl(page);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(std::vector<std::string>({"BeginSession", "OpenDataSource", "BeginPage", "Comment", "Comment", "EndPage",
                                      "CloseDataSource", "EndSession"}),
            OperatorNames(r.ops));
  ASSERT_EQ(r.blocks.size(), 2u);
  const VendorBlock& name = r.blocks[0];
  EXPECT_EQ(name.kind, VendorBlock::Kind::DocumentName);
  EXPECT_EQ(name.document_name, "Doc");
  EXPECT_EQ(name.size, 32u);
  EXPECT_EQ(name.before_op, 4u);
  const VendorBlock& cover = r.blocks[1];
  EXPECT_EQ(cover.kind, VendorBlock::Kind::Cover);
  EXPECT_EQ(cover.offset, name.offset + name.size);
  EXPECT_EQ(cover.size, hex(kCoverBlock).size());
  ASSERT_EQ(cover.lines.size(), 3u);
  const CoverText& to = cover.lines[0];
  EXPECT_EQ(to.text, "To");
  EXPECT_EQ(to.font, 18);
  EXPECT_EQ(to.x, 600.0f);
  EXPECT_EQ(to.y, 1200.0f);
  EXPECT_EQ(to.advances, std::vector<float>({60.0f, 60.0f}));
  EXPECT_EQ(to.matrix, std::vector<float>({100.0f, 0.0f, 0.0f, -100.0f, 0.0f, 0.0f}));
  EXPECT_EQ(cover.lines[1].text, "A");
  EXPECT_EQ(cover.lines[1].font, 18);
  EXPECT_EQ(cover.lines[2].text, "");
  EXPECT_EQ(cover.lines[2].font, 19);
  EXPECT_EQ(cover.lines[2].matrix[0], 200.0f);
}

TEST(XlVendorBlocks, CutOrMalformedRecordsAreFaults) {
  struct Case {
    const char* name;
    std::string records;
  };
  const std::string head = "41 52 41 4B 02 41 4C 01 00 00 00 0D 41 4D 02 04 00 00 00";
  const std::string name = kDocumentName;
  const Case cases[] = {
      {"a font record cut off", head + "44 41 00"},
      {"a matrix record cut off", head + "44 62 42 C8 00 00 00 00 00 00"},
      {"a text record whose count runs past its advances", head + "44 64 44 16 00 00 44 96 00 00 02 00 09 42 70 00 00"},
      {"a text record without its 2", head + "44 64 00 00 00 00 00 00 00 00 03 00 00 00 00"},
      {"a text longer than its bytes", head + "44 64 00 00 00 00 00 00 00 00 02 00 00 00 05 41"},
      {"a document name longer than its bytes", "45 67 00 40 44 6F 63"},
      {"a document-name record without its zero byte", name.substr(0, name.size() - 2) + "01"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VendorBlock block;
    std::string error;
    EXPECT_EQ(ReadVendorBlock(hex(c.records), 100, block, error), 0u);
    EXPECT_NE(error, "");
  }
  // A head that differs in one byte starts no cover block.
  VendorBlock block;
  std::string error;
  EXPECT_EQ(ReadVendorBlock(hex("41 52 41 4B 02 41 4C 01 00 00 00 0E 41 4D 02 04 00 00 00"), 0, block, error), 0u);
  EXPECT_EQ(error, "");
  // In a stream, a cut record is a fault at its place, and outside a page
  // the records are not taken.
  const XlResult cut = DecodeXl(CoverPage(head + "44 64 44 16 00 00"));
  EXPECT_FALSE(cut.ok);
  EXPECT_FALSE(DecodeXl(hex(std::string(kBeginSession) + kOpenData + kCoverBlock + "49 42")).ok);
}

TEST(XlVendorBlocks, AreTakenOutForTheInterpreter) {
  const Bytes page = CoverPage(std::string(kDocumentName) + kCoverBlock);
  const XlResult r = DecodeXl(page);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_BYTES_EQ(CoverPage(""), WithoutVendorBlocks(page, r.blocks));
}

}  // namespace
}  // namespace vtest::xl
