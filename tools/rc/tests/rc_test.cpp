// The resource compiler: the image bytes it writes, dialog templates,
// pictures, and the faults of a source it reports.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "byte_compare.h"
#include "rc.h"

namespace {

namespace rsrc = vplat::rsrc;
using vorl::rc::CompileError;
using vtest::Bytes;

// Drives the compiler from JSON text to image and checks either exact bytes or the text of the
// reported fault. The helper here compiles a source, with the current directory as the base unless
// a test passes its own. Some tests compare the whole image, while others run it through
// parse_image and compare the data of one resource, so that header and directory stay out of the
// expectation. The last test calls embedded_source directly on a few bytes.
vorl::rc::Compiled compile(std::string_view json, const std::filesystem::path& base = ".") {
  return vorl::rc::compile_source(json, base);
}

// Returns the first entry of the type without checking that it is alone. If there is none, it
// records a failure and returns an empty span, so the test goes on to its comparison. Callers keep
// the image and the entries alive while they use the span.
std::span<const std::uint8_t> only_resource(const std::vector<rsrc::ResourceEntry>& entries, std::uint16_t type) {
  for (const auto& e : entries)
    if (e.type.id == type) return e.data;
  ADD_FAILURE() << "no resource of type " << type;
  return {};
}

TEST(ResourceCompiler, WritesTheImageByteForByte) {
  // The ids are given out of order and the name in lower case, to show that texts are placed by id
  // and that "x" is stored as "X".
  const auto out = compile(R"({
    "strings": { "3": "abc", "1": "Hi" },
    "data": [ { "type": "RCDATA", "name": "x", "hex": "01 02 03" } ]
  })");
  // The offsets follow from the sizes: 24 for the header plus two entries of 20 puts the pool at
  // 64, and its 4 bytes put the data at 68 (0x44). The string block has 16 length words and 5
  // characters, 32 + 10 = 42 bytes (0x2A), ending at 110; padding moves the next data to 112
  // (0x70). Its 3 bytes end at 115, padded to the total of 116.
  EXPECT_BYTES_EQ(vtest::hex(R"(
    56 52 45 53  01 00  18 00        # "VRES", version 1, header size 24
    74 00 00 00                      # total size 116
    02 00 00 00                      # 2 entries
    40 00 00 00  04 00 00 00         # name pool at 64, 4 bytes
    06 00 00 00  01 00 00 00  00 00  00 00  44 00 00 00  2A 00 00 00   # RT_STRING block 1
    0A 00 00 00  00 00 00 80  00 00  00 00  70 00 00 00  03 00 00 00   # RT_RCDATA "X"
    01 00 58 00                      # pool: "X"
    00 00  02 00 48 00 69 00  00 00  03 00 61 00 62 00 63 00          # ids 0..3
    00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00   # ids 4..15
    00 00                            # padding
    01 02 03 00                      # RCDATA, padding
  )"),
                  out.image);
}

// Mixes the accepted spellings: a style as joined text with a number, a style as a list, a class
// known by atom and one kept as text, and a control text given as a resource id. The second
// control leaves out most fields to show that they become zero.
TEST(ResourceCompiler, DialogTemplateLayout) {
  const auto out = compile(R"({
    "dialogs": [ {
      "id": 7, "style": "WS_POPUP | 0x40", "exstyle": ["WS_EX_CONTROLPARENT"], "help_id": 9,
      "x": -1, "y": 2, "cx": 100, "cy": 50, "caption": "Hi", "menu": 3,
      "font": { "size": 9, "face": "F", "weight": 700, "italic": true, "charset": 128 },
      "controls": [
        { "class": "Edit", "id": 10, "text": "t", "style": "ES_NUMBER", "x": 1, "y": 2, "cx": 3, "cy": 4 },
        { "class": "msctls_updown32", "id": -1, "text": { "id": 5 } }
      ]
    } ]
  })");
  const auto entries = rsrc::parse_image(out.image);
  // An assertion and not an expectation, because the entries are dereferenced below.
  ASSERT_TRUE(entries.has_value());
  // A word FF FF announces an id, as in FF FF 03 00 for menu 3; otherwise a length word precedes
  // the characters, which have no terminator. The joined style is 0x80000000 | 0x40, written low
  // byte first as 40 00 00 80, and weight 700 is 0x02BC.
  EXPECT_BYTES_EQ(vtest::hex(R"(
    40 00 00 80  00 00 01 00  09 00 00 00     # style, extended style, help id
    FF FF 02 00 64 00 32 00                   # x -1, y 2, cx 100, cy 50
    02 00                                     # two controls
    09 00  BC 02  01  80                      # 9 pt, weight 700, italic, charset 128
    FF FF 03 00                               # menu 3
    00 00                                     # no class
    02 00 48 00 69 00                         # caption "Hi"
    01 00 46 00                               # face "F"
    00 20 00 00  00 00 00 00  00 00 00 00     # ES_NUMBER, no extended style, no help id
    01 00 02 00 03 00 04 00  0A 00 00 00      # 1, 2, 3, 4, id 10
    FF FF 81 00                               # class: Edit
    01 00 74 00                               # text "t"
    00 00                                     # no creation data
    00 00 00 00  00 00 00 00  00 00 00 00
    00 00 00 00 00 00 00 00  FF FF FF FF      # id -1
    0F 00 6D 00 73 00 63 00 74 00 6C 00 73 00 5F 00 75 00 70 00 64 00 6F 00 77 00 6E 00 33 00 32 00
    FF FF 05 00                               # text: resource 5
    00 00
  )"),
                  only_resource(*entries, 5));
}

// The text key 040904B0 joins language 1033 (0x0409) and code page 1200 (0x04B0) in hexadecimal;
// the same pair returns as two words in the translation list.
TEST(ResourceCompiler, VersionInformationInThePlatformsBlocks) {
  const auto out = compile(R"({
    "language": 1033,
    "version": { "file_version": "1.2.3.4", "product_version": "5.2.0.1",
                 "string_tables": [ { "language": 1033, "codepage": 1200, "strings": { "PV": "5" } } ] }
  })");
  auto entries = rsrc::parse_image(out.image);
  ASSERT_TRUE(entries);
  ASSERT_EQ(1u, entries->size());
  // The source gives no id for the version; the compiler sets 1 itself.
  EXPECT_EQ(1, (*entries)[0].name.id);
  // The outer length adds up from its parts: a 6-byte header, a 32-byte key and 2 bytes of padding
  // make 40, the fixed value brings it to 92, and the blocks of 76 and 68 bytes give 236 (0xEC).
  // Versions are stored in pairs with the lower word holding the second number, so 1.2 appears as
  // 02 00 01 00.
  EXPECT_BYTES_EQ(vtest::hex(R"(
    EC 00  34 00  00 00              # VS_VERSION_INFO: 236 bytes, a 52-byte binary value
    56 00 53 00 5F 00 56 00 45 00 52 00 53 00 49 00 4F 00 4E 00 5F 00 49 00 4E 00 46 00 4F 00 00 00
    00 00                            # to a 4-byte boundary
    BD 04 EF FE  00 00 01 00         # signature, structure version 1.0
    02 00 01 00  04 00 03 00         # file version 1.2, 3.4
    02 00 05 00  01 00 00 00         # product version 5.2, 0.1
    3F 00 00 00  00 00 00 00         # flags mask, flags
    04 00 04 00  02 00 00 00  00 00 00 00   # 32-bit Windows NT, a DLL, no subtype
    00 00 00 00  00 00 00 00         # no date
    4C 00  00 00  01 00              # StringFileInfo: 76 bytes
    53 00 74 00 72 00 69 00 6E 00 67 00 46 00 69 00 6C 00 65 00 49 00 6E 00 66 00 6F 00 00 00
    28 00  00 00  01 00              #   040904B0: 40 bytes
    30 00 34 00 30 00 39 00 30 00 34 00 42 00 30 00 00 00
    10 00  02 00  01 00              #     PV: 16 bytes, 2 characters
    50 00 56 00 00 00
    35 00 00 00                      #     "5"
    44 00  00 00  01 00              # VarFileInfo: 68 bytes
    56 00 61 00 72 00 46 00 69 00 6C 00 65 00 49 00 6E 00 66 00 6F 00 00 00
    00 00
    24 00  04 00  00 00              #   Translation: 36 bytes, 4 bytes of binary value
    54 00 72 00 61 00 6E 00 73 00 6C 00 61 00 74 00 69 00 6F 00 6E 00 00 00
    00 00
    09 04 B0 04                      #   language 0x0409, code page 1200
  )"),
                  (*entries)[0].data);
}

TEST(ResourceCompiler, BmpFilesLoseTheFileHeaderAndAnyGap) {
  const auto dir = std::filesystem::temp_directory_path() / "vorl-rc-test";
  std::filesystem::create_directories(dir);
  // The headers and the two palette entries take 14 + 40 + 8 = 62 bytes, but the file header puts
  // the bits at 66, which leaves a 4-byte gap. The top bit of 0x80 selects palette entry 1, white,
  // and the row is filled up to 4 bytes.
  const Bytes bmp = vtest::hex(R"(
    42 4D  46 00 00 00  00 00 00 00  42 00 00 00    # "BM", size 70, bits at 66
    28 00 00 00  01 00 00 00  01 00 00 00  01 00 01 00   # 1 x 1, 1 bit
    00 00 00 00  04 00 00 00  00 00 00 00  00 00 00 00
    02 00 00 00  00 00 00 00
    00 00 00 00  FF FF FF 00                         # black, white
    EE EE EE EE                                      # a gap the writer left
    80 00 00 00                                      # the pixel: white
  )");
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before the compiler reads it.
  std::ofstream(dir / "one.bmp", std::ios::binary).write(reinterpret_cast<const char*>(bmp.data()), bmp.size());
  const auto out = compile(R"({ "bitmaps": [ { "id": 1, "file": "one.bmp" } ] })", dir);
  const auto entries = rsrc::parse_image(out.image);
  ASSERT_TRUE(entries.has_value());
  // Bytes 14 to 61 are the info header and the palette; the pixel row must follow directly,
  // without the EE bytes.
  EXPECT_BYTES_EQ(vtest::cat({Bytes(bmp.begin() + 14, bmp.begin() + 62), vtest::hex("80 00 00 00")}),
                  only_resource(*entries, 2));
  ASSERT_EQ(out.inputs.size(), 1u);
  // The recorded input is the path joined with the base directory, not the bare name from the
  // source.
  EXPECT_EQ(out.inputs[0], dir / "one.bmp");
  std::filesystem::remove_all(dir);
}

// Covers faults found at different stages: parsing, field checks, reading of files, and the
// duplicate dialog that shows up when the image is written. The missing x.gif expects "cannot
// read" because the file is opened before its extension is judged.
TEST(ResourceCompiler, FaultsOfTheSourceAreReported) {
  struct Case {
    const char* source;
    // A part of the expected message, so the wording around it may change.
    const char* message;
  } cases[] = {
      {"{", "not a JSON source"},
      {R"({"strngs": {}})", "unknown field \"strngs\""},
      {R"({"strings": {"1": "a", "0x1": "b"}})", "is given twice"},
      {R"({"strings": {"70000": "a"}})", "out of range"},
      {R"({"dialogs": [{"id": 1, "name": "A"}]})", "either \"id\" or \"name\""},
      {R"({"dialogs": [{"id": 1, "style": "WS_CHILD | WS_NONSENSE"}]})", "unknown style \"WS_NONSENSE\""},
      {R"({"dialogs": [{"id": 1, "x": 40000}]})", "out of range"},
      {R"({"dialogs": [{"id": 1, "controls": [{"id": 2}]}]})", "needs a class"},
      {R"({"dialogs": [{"id": 1}, {"id": 1}]})", "is given twice"},
      {R"({"bitmaps": [{"id": 1, "file": "missing.png"}]})", "cannot read"},
      {R"({"bitmaps": [{"id": 1, "file": "x.gif"}]})", "cannot read"},
      {R"({"data": [{"type": "RCDATA", "id": 1, "hex": "01", "text": "a"}]})", "give one of"},
      {R"({"data": [{"type": "RCDATA", "id": 0, "hex": "01"}]})", "out of range"},
      {R"({"data": [{"type": "RCDATA", "id": 1, "hex": "0"}]})", "odd number of hex digits"},
      {R"({"version": {"file_version": "1.2.3", "product_version": "1.0.0.0"}})", "four numbers"},
      {R"({"version": {"file_version": "1.2.3.70000", "product_version": "1.0.0.0"}})", "out of range"},
      {R"({"version": {"file_version": "1.0.0.0"}})", "product_version"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    // Just CompileError is caught, so an exception of the JSON library that got out untranslated
    // would fail the test. The missing product_version depends on that translation.
    try {
      compile(c.source);
      ADD_FAILURE() << "compiled";
    } catch (const CompileError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

// Pins the generated text exactly, including lower-case digits, two digits for the zero byte and
// the trailing comma.
TEST(ResourceCompiler, EmbeddedSourceHoldsTheImageUnderTheLoadersSymbols) {
  const std::string s = vorl::rc::embedded_source(Bytes{0x56, 0x00, 0xFF}, "x.json");
  EXPECT_NE(s.find("const std::uint8_t vplat_resource_blob[3] = {\n    0x56, 0x00, 0xff,\n};"), std::string::npos) << s;
  EXPECT_NE(s.find("const std::uint64_t vplat_resource_blob_size = 3;"), std::string::npos) << s;
  // Default visibility keeps a symbol exported from a shared module even when the module is built
  // with hidden visibility.
  EXPECT_NE(s.find("visibility(\"default\")"), std::string::npos);
}

}  // namespace
