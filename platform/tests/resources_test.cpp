// Resources: the image format read from hand-written bytes, damaged images,
// the language choice, strings, and strings, dialogs, bitmaps, icons and
// binary resources compiled by vorl-rc and read back through the loader.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "byte_compare.h"
#include "vplat/bytes.h"
#include "engine/gdi_object.h"
#include "temp_machine.h"
#include "vplat/fault.h"
#include "vplat/machine.h"
#include "vplat/module_services.h"
#include "vplat/resource_format.h"
#include "vplat/windows.h"

namespace {

using vplat::testing::TempMachine;
using vtest::Bytes;
namespace rsrc = vplat::rsrc;

// An image of two resources: a string block (ids 0..15: 1 "Hi", 3 "abc") and
// RCDATA "X" holding 01 02 03.
Bytes two_resource_image() {
  // The parts follow each other without gaps: 24 bytes of header, two entries of 20 up to 64, the
  // pool up to 68, 42 bytes of strings up to 110, padding to 112, then the data and its padding up
  // to 116. The tests below patch the image by offset, with entry 0 at 24, entry 1 at 44 and the
  // pool at 64, so a change of layout here must be carried over to them. The top bit of an entry's
  // name field marks an offset into the pool instead of a number.
  return vtest::hex(R"(
    56 52 45 53        # "VRES"
    01 00              # version 1
    18 00              # header size 24
    74 00 00 00        # total size 116
    02 00 00 00        # 2 entries
    40 00 00 00        # name pool at 64
    04 00 00 00        # name pool size 4
    # entry 0: RT_STRING, block 1, neutral, data at 68, 42 bytes
    06 00 00 00  01 00 00 00  00 00  00 00  44 00 00 00  2A 00 00 00
    # entry 1: RT_RCDATA, name at pool offset 0, neutral, data at 112, 3 bytes
    0A 00 00 00  00 00 00 80  00 00  00 00  70 00 00 00  03 00 00 00
    # name pool: "X"
    01 00 58 00
    # string block
    00 00                          # id 0: empty
    02 00 48 00 69 00              # id 1: "Hi"
    00 00                          # id 2: empty
    03 00 61 00 62 00 63 00        # id 3: "abc"
    00 00 00 00 00 00 00 00 00 00 00 00   # ids 4..15: empty
    00 00 00 00 00 00 00 00 00 00 00 00
    00 00                          # padding
    01 02 03 00                    # RCDATA and padding
  )");
}

// Writes through the host's file system and replaces the whole file, so it does not pass through
// the file calls under test.
void write(const std::filesystem::path& p, const Bytes& b) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

std::u16string load_string(HMODULE h, UINT id, int max = 256) {
  // The fill is not zero, so the check at index n proves that LoadStringW wrote the terminator
  // itself. max must be at least 1, because 0 asks the call for a pointer instead of a copy.
  std::u16string buf(static_cast<std::size_t>(max), u'\xFFFF');
  const int n = LoadStringW(h, id, buf.data(), max);
  EXPECT_EQ(buf[static_cast<std::size_t>(n)], u'\0');
  return buf.substr(0, static_cast<std::size_t>(n));
}

// Gives an empty span when the resource is missing. Otherwise the span points into the loaded
// module and holds good only until that module is freed.
std::span<const std::uint8_t> resource_bytes(HMODULE h, LPCWSTR name, LPCWSTR type) {
  HRSRC r = FindResourceW(h, name, type);
  if (!r) return {};
  return {static_cast<const std::uint8_t*>(LockResource(LoadResource(h, r))), SizeofResource(h, r)};
}

class HandWrittenImage : public ::testing::Test {
 protected:
  // Each call rewrites the same test.vrs, first by its host path and then loaded by its machine
  // path, so a module loaded earlier must be freed before the next call.
  HMODULE load(const Bytes& image) {
    write(machine_.drive_c() / "test.vrs", image);
    return LoadLibraryExW(u"c:\\test.vrs", nullptr, LOAD_WITH_ALTERED_SEARCH_PATH | DONT_RESOLVE_DLL_REFERENCES);
  }
  TempMachine machine_;
};

TEST_F(HandWrittenImage, StringsAndDataAreRead) {
  const HMODULE h = load(two_resource_image());
  ASSERT_NE(h, nullptr) << GetLastError();
  EXPECT_EQ(load_string(h, 1), u"Hi");
  EXPECT_EQ(load_string(h, 3), u"abc");
  // An empty entry and a missing block look alike to the caller: both give length 0 and an empty
  // string. Ids are grouped by 16, so id 16 would be the first of block 2.
  EXPECT_EQ(load_string(h, 2), u"");
  EXPECT_EQ(load_string(h, 16), u"");  // a block the image does not have
  // The limit counts the terminator: 3 leaves room for two characters and 1 for none.
  EXPECT_EQ(load_string(h, 3, 3), u"ab");
  EXPECT_EQ(load_string(h, 3, 1), u"");

  // nBufferMax 0: the text in place, without a terminator.
  const WCHAR* text = nullptr;
  // The buffer argument is really the address of a pointer, which the call sets to the text inside
  // the image. The stored text is preceded by its length and not ended by a zero, so the returned
  // 3 is what bounds it.
  EXPECT_EQ(LoadStringW(h, 3, reinterpret_cast<LPWSTR>(&text), 0), 3);
  EXPECT_EQ(std::u16string_view(text, 3), u"abc");

  // The image stores names in upper case and a lookup ignores case, so "x" finds "X". The next
  // line gives the type as the number 10, which is RT_RCDATA.
  EXPECT_BYTES_EQ(vtest::hex("01 02 03"), resource_bytes(h, u"x", RT_RCDATA));
  EXPECT_BYTES_EQ(vtest::hex("01 02 03"), resource_bytes(h, u"X", MAKEINTRESOURCEW(10)));
  // A data file answers no procedures.
  EXPECT_EQ(GetProcAddress(h, "anything"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);

  // Taken while the module is loaded, so there is a real resource handle to present after the
  // unload.
  HRSRC r = FindResourceW(h, u"X", RT_RCDATA);
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(FreeLibrary(h));
  // Handles of an unloaded module name nothing.
  EXPECT_EQ(SizeofResource(nullptr, r), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

// A loaded module's file is mapped: writing over it in place, from this
// process or another of the machine, is refused as the platform refuses it,
// and the module reads on. It can be read and moved aside (as an install
// does before it puts the new file in place); once unloaded it can be written.
TEST_F(HandWrittenImage, ALoadedModuleIsNeverWrittenOverInPlace) {
  const HMODULE h = load(two_resource_image());
  ASSERT_NE(h, nullptr) << GetLastError();
  // Shorter than the loaded image, so copying it over in place would cut off bytes the module
  // still reads.
  write(machine_.drive_c() / "short.vrs", vtest::hex("56 52 45 53"));

  // FALSE permits replacing an existing file, so the refusal comes from the file being loaded and
  // not from its mere existence.
  EXPECT_FALSE(CopyFileW(u"c:\\short.vrs", u"c:\\test.vrs", FALSE));
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  for (DWORD disposition : {DWORD{CREATE_ALWAYS}, DWORD{TRUNCATE_EXISTING}, DWORD{OPEN_EXISTING}}) {
    SCOPED_TRACE(disposition);
    // The request shares everything, so its own share mode cannot be the reason for the refusal.
    // OPEN_EXISTING would change nothing by itself: asking for write access is already enough.
    HANDLE f = CreateFileW(u"c:\\test.vrs", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, disposition, 0, nullptr);
    EXPECT_EQ(f, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    if (f != INVALID_HANDLE_VALUE) CloseHandle(f);
  }
  // Another process of the machine meets the same refusal.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child only reports through its exit status, and leaves with _exit so that it does not
    // run on into the rest of the test.
    const bool refused = !CopyFileW(u"c:\\short.vrs", u"c:\\test.vrs", FALSE) &&
                         GetLastError() == ERROR_SHARING_VIOLATION;
    _exit(refused ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other process wrote over the module";
  // Read again after the refused attempts of both processes, to show that none of them touched the
  // mapped bytes.
  EXPECT_EQ(load_string(h, 3), u"abc");

  // Readers share it.
  HANDLE reader = CreateFileW(u"c:\\test.vrs", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(reader, INVALID_HANDLE_VALUE) << GetLastError();
  if (reader != INVALID_HANDLE_VALUE) CloseHandle(reader);
  // Moved aside, it leaves its name free for a new file, and reads on.
  ASSERT_TRUE(MoveFileExW(u"c:\\test.vrs", u"c:\\old.vrs", 0)) << GetLastError();
  // The same copy that was refused above now succeeds, because the name no longer belongs to the
  // loaded file. The string read after it still comes from the module, now old.vrs.
  EXPECT_TRUE(CopyFileW(u"c:\\short.vrs", u"c:\\test.vrs", FALSE)) << GetLastError();
  EXPECT_EQ(load_string(h, 3), u"abc");
  EXPECT_TRUE(FreeLibrary(h));

  // The name is written and loaded once more and then freed, so the last copy shows that unloading
  // alone lifts the refusal, without moving the file aside.
  const HMODULE again = load(two_resource_image());
  ASSERT_NE(again, nullptr) << GetLastError();
  EXPECT_TRUE(FreeLibrary(again));
  write(machine_.drive_c() / "short.vrs", vtest::hex("56 52 45 53"));
  EXPECT_TRUE(CopyFileW(u"c:\\short.vrs", u"c:\\test.vrs", FALSE)) << GetLastError();
}

TEST_F(HandWrittenImage, MissingResourcesSayWhatIsMissing) {
  const HMODULE h = load(two_resource_image());
  ASSERT_NE(h, nullptr);
  // The search narrows by type, then name, then language, and the error names the step that
  // failed. "#1" means the number 1, and the image's only RCDATA has a name. An empty name is a
  // bad argument, not a failed search.
  struct Case {
    LPCWSTR name;
    LPCWSTR type;
    DWORD error;
  } cases[] = {
      {MAKEINTRESOURCEW(1), RT_BITMAP, ERROR_RESOURCE_TYPE_NOT_FOUND},
      {u"Y", RT_RCDATA, ERROR_RESOURCE_NAME_NOT_FOUND},
      {u"#1", RT_RCDATA, ERROR_RESOURCE_NAME_NOT_FOUND},
      {u"", RT_RCDATA, ERROR_INVALID_PARAMETER},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.error));
    // Cleared on each pass so that an error left by the previous case cannot pass for this one.
    SetLastError(0);
    EXPECT_EQ(FindResourceW(h, c.name, c.type), nullptr);
    EXPECT_EQ(GetLastError(), c.error);
  }
  // Asking for a language by number takes exactly that one: X exists as neutral, and there is no
  // falling back to it.
  EXPECT_EQ(FindResourceExW(h, RT_RCDATA, u"X", 0x0409), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_LANG_NOT_FOUND);
  FreeLibrary(h);
}

TEST_F(HandWrittenImage, DamagedImagesAreRefused) {
  // Each row breaks one rule of the format and leaves the rest alone. For the offset near 4 GB,
  // FFFFFFFC plus the size 2A wraps to 26 in 32 bits, which would look like a place inside the 116
  // bytes, so the bound must be checked without wrapping. For the order, entry 0 gets type 11
  // while entry 1 keeps type 10. The changed name length makes the pool offset 2, where the letter
  // X would be read as a length of 88.
  struct Case {
    const char* what;
    std::size_t offset;  // where the damage goes
    Bytes bytes;         // what goes there (empty: cut the image at offset)
  } cases[] = {
      {"header cut short", 23, {}},
      {"directory cut short", 60, {}},
      {"wrong magic", 0, vtest::hex("56 52 45 54")},
      {"unknown version", 4, vtest::hex("02 00")},
      {"size does not match", 8, vtest::hex("75 00 00 00")},
      {"directory past the end", 12, vtest::hex("C8 00 00 00")},
      {"name pool past the end", 16, vtest::hex("70 00 00 00 08 00 00 00")},
      {"data misaligned", 24 + 12, vtest::hex("45 00 00 00")},
      {"data past the end", 24 + 16, vtest::hex("00 01 00 00")},
      {"data offset near 4 GB", 24 + 12, vtest::hex("FC FF FF FF")},
      {"name length past the pool", 44 + 4, vtest::hex("02 00 00 80")},
      {"type id 0", 24, vtest::hex("00 00 00 00")},
      {"name id above 65535", 24 + 4, vtest::hex("00 00 01 00")},
      {"reserved field set", 24 + 10, vtest::hex("01 00")},
      {"entries out of order", 24, vtest::hex("0B 00 00 00")},
      {"duplicate entry", 44, vtest::hex("06 00 00 00 01 00 00 00")},
      {"name not in upper case", 66, vtest::hex("78 00")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Built anew on each pass, so the damage of one case does not carry over to the next.
    Bytes image = two_resource_image();
    if (c.bytes.empty())
      image.resize(c.offset);
    else
      std::copy(c.bytes.begin(), c.bytes.end(), image.begin() + static_cast<std::ptrdiff_t>(c.offset));
    // An exact-size copy: any read past its end shows under the sanitizer.
    EXPECT_FALSE(rsrc::parse_image(Bytes(image)).has_value());
    SetLastError(0);
    // The same bytes go through the loader as well: whatever the parser refuses must reach the
    // caller as a null module with this one error code.
    EXPECT_EQ(load(image), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_BAD_EXE_FORMAT);
  }
}

TEST_F(HandWrittenImage, ACutStringBlockGivesOnlyWhatIsWhole) {
  Bytes image = two_resource_image();
  // Offset 40 is the size field of entry 0, lowered from 42 to 12. Ids 0 to 2 take 2, 6 and 2
  // bytes, so the block now ends right after the length of id 3 and holds none of its text.
  image[24 + 16] = 12;  // the block ends in the middle of "abc"
  const HMODULE h = load(image);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(load_string(h, 1), u"Hi");
  // A string whose text is not there in full counts as empty, and so does id 15, which lies wholly
  // past the cut. The module still loads, since the directory itself is sound.
  EXPECT_EQ(load_string(h, 3), u"");
  EXPECT_EQ(load_string(h, 15), u"");
  FreeLibrary(h);
}

TEST_F(HandWrittenImage, LanguageIsChosenNeutralFirstThenEnglish) {
  // RCDATA 1 in the languages of each case, each holding its language's low byte.
  auto image = [](std::initializer_list<std::uint16_t> langs) {
    vbytes::ByteWriter w;
    const auto n = static_cast<std::uint32_t>(langs.size());
    // The total is 24 bytes of header plus 24 for each language: a 20-byte entry and 4 bytes of
    // padded data. The pool is empty, because numbered resources need no name. For three languages
    // that makes 96.
    w.bytes(rsrc::kMagic, 4).u16(1).u16(24).u32(24 + 24 * n).u32(n).u32(24 + 20 * n).u32(0);
    // The data starts right after the entries, and off moves on by 4 for each, which keeps each
    // offset aligned as the parser demands.
    std::uint32_t off = 24 + 20 * n;
    for (auto l : langs) w.u32(10).u32(1).u16(l).u16(0).u32(off).u32(1), off += 4;
    for (auto l : langs) w.u8(static_cast<std::uint8_t>(l)).zeros(3);
    return w.take();
  };
  // The rows drop the preferred language one at a time: neutral wins when present, then 0x0409,
  // and with neither the remaining 0x0407 is taken.
  struct Case {
    std::initializer_list<std::uint16_t> langs;
    std::uint8_t chosen;
  } cases[] = {
      {{0x0000, 0x0407, 0x0409}, 0x00},
      {{0x0407, 0x0409}, 0x09},
      {{0x0407}, 0x07},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chosen);
    const HMODULE h = load(image(c.langs));
    ASSERT_NE(h, nullptr) << GetLastError();
    const auto data = resource_bytes(h, MAKEINTRESOURCEW(1), RT_RCDATA);
    ASSERT_EQ(data.size(), 1u);
    EXPECT_EQ(data[0], c.chosen);
    // 0x0407 is in each of the rows, so naming it must find it even where the plain search chose
    // another.
    HRSRC r = FindResourceExW(h, RT_RCDATA, MAKEINTRESOURCEW(1), 0x0407);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(*static_cast<const std::uint8_t*>(LockResource(LoadResource(h, r))), 0x07);
    FreeLibrary(h);
  }
}

TEST(DialogTemplate, EveryCutIsRefused) {
  const Bytes dialog = vtest::hex(R"(
    00 00 C4 50   00 00 01 00   00 00 00 00      # style, extended style, help id
    00 00 00 00 FC 00 DA 00                      # x 0, y 0, cx 252, cy 218
    01 00                                        # one control
    08 00 90 01 00 01                            # 8 pt, weight 400, not italic, charset 1
    00 00                                        # no menu
    00 00                                        # no class
    02 00 50 00 31 00                            # caption "P1"
    01 00 41 00                                  # face "A"
    03 00 01 50   00 00 00 00   00 00 00 00      # control: style, extended style, help id
    07 00 0A 00 50 00 0A 00   E9 03 00 00        # x 7, y 10, cx 80, cy 10, id 1001
    FF FF 80 00                                  # class: Button
    02 00 4F 00 4B 00                            # text "OK"
    01 00 7F                                     # one byte of creation data
  )");
  // The whole template is parsed first, so that the refusals below can be put down to the change
  // made and not to a fault in the bytes.
  const auto d = rsrc::parse_dialog(dialog);
  ASSERT_TRUE(d.has_value());
  EXPECT_EQ(d->style, 0x50C40000u);
  EXPECT_EQ(d->ex_style, 0x00010000u);
  EXPECT_EQ(d->cx, 252);
  EXPECT_EQ(d->cy, 218);
  EXPECT_EQ(d->caption, u"P1");
  ASSERT_TRUE(d->font.has_value());
  EXPECT_EQ(d->font->point_size, 8);
  EXPECT_EQ(d->font->weight, 400);
  EXPECT_EQ(d->font->charset, 1);
  EXPECT_EQ(d->font->face, u"A");
  ASSERT_EQ(d->controls.size(), 1u);
  const auto& c = d->controls[0];
  EXPECT_EQ(c.style, 0x50010003u);
  EXPECT_EQ(c.id, 1001u);
  // FFFF in front marks a class given by number; 0x80 is the number of Button.
  EXPECT_EQ(c.window_class.id, 0x80);
  EXPECT_EQ(rsrc::control_class_name(c.window_class.id), u"Button");
  EXPECT_EQ(c.text.text, u"OK");
  EXPECT_EQ(c.creation_data, vtest::hex("7F"));

  // Each proper prefix is tried, from no bytes up to one short. The copy is cut to its exact size
  // so that the sanitizer sees a read past the end.
  for (std::size_t cut = 0; cut < dialog.size(); ++cut) {
    SCOPED_TRACE(cut);
    EXPECT_FALSE(rsrc::parse_dialog(Bytes(dialog.begin(), dialog.begin() + static_cast<std::ptrdiff_t>(cut))));
  }
  Bytes longer = dialog;
  // One byte too many is refused as well: the parser must use up the data exactly.
  longer.push_back(0);
  EXPECT_FALSE(rsrc::parse_dialog(longer));
  // A control count the data cannot hold.
  Bytes many = dialog;
  // The control count stands at offset 20, after 12 bytes of styles and help id and 8 of position
  // and size. 65535 controls cannot fit in what remains.
  many[20] = 0xFF;
  many[21] = 0xFF;
  EXPECT_FALSE(rsrc::parse_dialog(many));
  // A font no dialog uses (found by fuzzing: 65535 points took a minute to
  // measure) is refused; 72 points is the largest taken.
  for (const std::uint16_t points : {72, 73, 0xFFFF}) {
    SCOPED_TRACE(points);
    Bytes sized = dialog;
    // The point size follows at offset 22, low byte first: 73 is 49 00. Only the first of the
    // three sizes may be accepted.
    sized[22] = static_cast<std::uint8_t>(points & 0xFF);
    sized[23] = static_cast<std::uint8_t>(points >> 8);
    EXPECT_EQ(points <= rsrc::kMaxDialogPointSize, rsrc::parse_dialog(sized).has_value());
  }
}

TEST(Dib, DamagedPicturesAreRefused) {
  const Bytes good = vtest::hex(R"(
    28 00 00 00  01 00 00 00  01 00 00 00  01 00  08 00   # 1 x 1, 8 bits
    00 00 00 00  04 00 00 00  00 00 00 00  00 00 00 00
    01 00 00 00  00 00 00 00                              # one colour
    10 20 30 00                                           # blue 10, green 20, red 30
    00 00 00 00                                           # the pixel, padded
  )");
  const auto img = rsrc::decode_dib(good);
  ASSERT_TRUE(img.has_value());
  // Colours are stored blue first, so 10 20 30 becomes red 30, green 20, blue 10, with full alpha
  // on top: FF302010.
  EXPECT_EQ(img->pixels, std::vector<std::uint32_t>{0xFF302010u});
  // The good picture is 40 bytes of header, one 4-byte colour and one 4-byte row, 48 in all.
  // Cutting at 47 loses just a padding byte and is still refused. The count at offset 32 is set to
  // 257, one more than 8 bits can index, and to 64, whose 256 bytes of table the data does not
  // have.
  struct Case {
    const char* what;
    std::size_t offset;
    Bytes bytes;
  } cases[] = {
      {"bits cut short", 47, {}},
      {"more colours than 8 bits hold", 32, vtest::hex("01 01 00 00")},
      {"colour table past the end", 32, vtest::hex("40 00 00 00")},
      {"huge width", 4, vtest::hex("00 00 10 00")},
      {"no planes", 12, vtest::hex("00 00")},
      {"run-length compressed", 16, vtest::hex("01 00 00 00")},
      {"unknown header size", 0, vtest::hex("20 00 00 00")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes b = good;
    if (c.bytes.empty())
      b.resize(c.offset);
    else
      std::copy(c.bytes.begin(), c.bytes.end(), b.begin() + static_cast<std::ptrdiff_t>(c.offset));
    EXPECT_FALSE(rsrc::decode_dib(b).has_value());
  }
}

// The resources compiled from platform/tests/data/resources.json.
class CompiledResources : public ::testing::Test {
 protected:
  // A failed ASSERT here keeps the test body from running, so the tests can use h_ without
  // checking it again.
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(vplat::install_module(VPLAT_TEST_RESOURCE_FILE, u"c:\\drv\\vorlres.vrs", &error)) << error;
    h_ = LoadLibraryExW(u"c:\\drv\\vorlres.vrs", nullptr, LOAD_WITH_ALTERED_SEARCH_PATH | DONT_RESOLVE_DLL_REFERENCES);
    ASSERT_NE(h_, nullptr) << GetLastError();
  }
  void TearDown() override {
    // h_ is null when SetUp failed early, or when a test freed the module itself and cleared it.
    // TearDown runs before machine_ is destroyed, so the module is unloaded while its machine
    // exists.
    if (h_) FreeLibrary(h_);
  }

  TempMachine machine_;
  HMODULE h_ = nullptr;
};

TEST_F(CompiledResources, Strings) {
  // Strings lie in blocks of 16, numbered id / 16 + 1. So 16 and 31 are the two ends of block 2,
  // and 48 opens block 4. An id with no string, such as 2 or 70000, gives an empty text like the
  // stored empty 17.
  struct Case {
    UINT id;
    std::u16string_view text;
  } cases[] = {
      {1, u"Warning: %s"},
      {16, u"ユーザー定義"},
      {17, u""},
      {31, u"last of block two"},
      {32767, u"vorlres.vrs"},
      {48, u"Défini par l'utilisateur"},
      {2, u""},
      {70000, u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(load_string(h_, c.id), c.text);
  }
  char narrow[5];
  // Five bytes hold four characters and the terminator, and the result counts the characters:
  // "Warn".
  EXPECT_EQ(LoadStringA(h_, 1, narrow, 5), 4);
  EXPECT_STREQ(narrow, "Warn");
  // The French block is there in its own language only.
  EXPECT_NE(FindResourceExW(h_, RT_STRING, MAKEINTRESOURCEW(4), 1036), nullptr);
  EXPECT_EQ(FindResourceExW(h_, RT_STRING, MAKEINTRESOURCEW(4), 1041), nullptr);
}

TEST_F(CompiledResources, Dialogs) {
  // The dialog is compiled and then read by the same parser that the hand-written template checks,
  // so a difference here points to the compiler side.
  const auto d = rsrc::parse_dialog(resource_bytes(h_, MAKEINTRESOURCEW(101), RT_DIALOG));
  ASSERT_TRUE(d.has_value());
  EXPECT_EQ(d->style, 0x50000440u);  // WS_CHILD | WS_VISIBLE | DS_CONTROL | DS_SETFONT
  EXPECT_EQ(d->ex_style, 0x00010000u);
  EXPECT_EQ(d->x, 0);
  EXPECT_EQ(d->cx, 252);
  EXPECT_EQ(d->cy, 218);
  EXPECT_EQ(d->caption, u"Paper");
  ASSERT_TRUE(d->font.has_value());
  EXPECT_EQ(d->font->point_size, 8);
  EXPECT_EQ(d->font->face, u"MS Shell Dlg");
  EXPECT_EQ(d->font->weight, 400);
  EXPECT_EQ(d->font->charset, 1);
  EXPECT_TRUE(d->menu.empty());
  ASSERT_EQ(d->controls.size(), 3u);

  const auto& check = d->controls[0];
  EXPECT_EQ(check.window_class.id, 0x80);
  EXPECT_EQ(check.id, 1001u);
  EXPECT_EQ(check.text.text, u"Collate");
  EXPECT_EQ(check.style, 0x50010003u);
  EXPECT_EQ(check.x, 7);
  EXPECT_EQ(check.cy, 10);

  const auto& icon = d->controls[1];
  EXPECT_EQ(icon.window_class.id, 0x82);
  // The id of -1, as customary for controls that are not addressed by id, read as unsigned.
  EXPECT_EQ(icon.id, 0xFFFFFFFFu);
  // The text field of an icon control holds a number instead of a string: the id of the icon to
  // show, the same 252 that the icon tests load.
  EXPECT_EQ(icon.text.id, 252);
  EXPECT_EQ(icon.style, 0x40000003u);

  const auto& tree = d->controls[2];
  // A class outside the numbered set is kept by name, so text is filled here where the two
  // controls above use id.
  EXPECT_EQ(tree.window_class.text, u"SysTreeView32");
  EXPECT_TRUE(tree.text.empty());
  EXPECT_EQ(tree.style, 0x40000102u);
  // Positions are signed 16-bit values; read as unsigned, this one would come out as 65532.
  EXPECT_EQ(tree.y, -4);
  EXPECT_EQ(tree.help_id, 77u);
  EXPECT_EQ(tree.creation_data, vtest::hex("01 02"));

  const auto about = rsrc::parse_dialog(resource_bytes(h_, u"About", RT_DIALOG));
  ASSERT_TRUE(about.has_value());
  EXPECT_EQ(about->caption, u"About");
  // A dialog compiled without a font has none after parsing, not one with zeros in it.
  EXPECT_FALSE(about->font.has_value());
  EXPECT_TRUE(about->controls.empty());
}

TEST_F(CompiledResources, BitmapsAreStoredAsDibsWithoutTheFileHeader) {
  // Rows are stored bottom first and padded to 4 bytes: two pixels of 3 bytes make 6, padded to 8,
  // and two rows make the 16 in the header. The 14 bytes of a bitmap file's own header must be
  // gone.
  EXPECT_BYTES_EQ(vtest::hex(R"(
    28 00 00 00  02 00 00 00  02 00 00 00    # 40-byte header, 2 x 2
    01 00  18 00  00 00 00 00  10 00 00 00   # 1 plane, 24 bits, BI_RGB, 16 bytes of bits
    00 00 00 00  00 00 00 00  00 00 00 00  00 00 00 00
    FF 00 00  FF FF FF  00 00                # bottom row: blue, white, padding
    00 00 FF  00 FF 00  00 00                # top row: red, green, padding
  )"),
                  resource_bytes(h_, MAKEINTRESOURCEW(200), RT_BITMAP));
  EXPECT_BYTES_EQ(vtest::hex(R"(
    28 00 00 00  04 00 00 00  01 00 00 00    # 4 x 1
    01 00  08 00  00 00 00 00  04 00 00 00   # 8 bits
    00 00 00 00  00 00 00 00  04 00 00 00  00 00 00 00   # 4 colours used
    00 00 00 00  00 00 FF 00  00 FF 00 00  FF 00 00 00   # black, red, green, blue
    00 01 02 03
  )"),
                  resource_bytes(h_, MAKEINTRESOURCEW(201), RT_BITMAP));
}

TEST_F(CompiledResources, LoadBitmapMakesBitmapsOfThePictures) {
  // Picture 200 is stored bottom row first, and the loaded bitmap must give red and green, the top
  // row, first. Both colour pictures become 32 bits deep whatever they were stored with; the 1-bit
  // one keeps its depth, and its pixels read as 0 or 1.
  struct Case {
    WORD id;
    int width, height, bits;
    std::vector<std::uint32_t> pixels;  // rows top-down
  } cases[] = {
      {200, 2, 2, 32, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF}},
      {201, 4, 1, 32, {0xFF000000, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF}},
      {202, 8, 2, 1, {1, 1, 1, 1, 0, 0, 0, 0, 1, 0, 1, 0, 1, 0, 1, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const HBITMAP bmp = LoadBitmapW(h_, MAKEINTRESOURCEW(c.id));
    ASSERT_NE(bmp, nullptr) << GetLastError();
    BITMAP info{};
    ASSERT_EQ(GetObjectW(bmp, sizeof info, &info), static_cast<int>(sizeof info));
    EXPECT_EQ(info.bmWidth, c.width);
    EXPECT_EQ(info.bmHeight, c.height);
    EXPECT_EQ(info.bmBitsPixel, c.bits);
    EXPECT_EQ(info.bmPlanes, 1);
    // Bitmap rows are rounded up to 2 bytes, so 8 pixels of 1 bit take 2 and not 1. At 32 bits a
    // row is 4 bytes a pixel, 8 for a width of 2.
    EXPECT_EQ(info.bmWidthBytes, c.bits == 1 ? 2 : 4 * c.width);
    const auto b = vplat::gdi::bitmap_of(bmp);
    ASSERT_NE(b, nullptr);
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) pixels.push_back(b->pixel(x, y));
    EXPECT_EQ(pixels, c.pixels);
    EXPECT_TRUE(DeleteObject(bmp));
    // Once deleted the handle is no longer valid, so a second delete must report failure.
    EXPECT_FALSE(DeleteObject(bmp));
  }
  EXPECT_EQ(LoadBitmapW(h_, MAKEINTRESOURCEW(999)), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
}

TEST_F(CompiledResources, IconsAreSharedAndScaledToTheStandardSize) {
  const HICON icon = LoadIconW(h_, MAKEINTRESOURCEW(252));
  ASSERT_NE(icon, nullptr) << GetLastError();
  // The same icon asked for twice gives the same handle, not a second copy.
  EXPECT_EQ(LoadIconW(h_, MAKEINTRESOURCEW(252)), icon);
  ICONINFO info{};
  ASSERT_TRUE(GetIconInfo(icon, &info));
  EXPECT_TRUE(info.fIcon);
  // An icon's hot spot is its centre, half of 32.
  EXPECT_EQ(info.xHotspot, 16u);
  const auto colour = vplat::gdi::bitmap_of(info.hbmColor);
  const auto mask = vplat::gdi::bitmap_of(info.hbmMask);
  ASSERT_TRUE(colour && mask);
  EXPECT_EQ(colour->width(), 32);
  EXPECT_EQ(colour->bits_pixel(), 32);
  EXPECT_EQ(mask->bits_pixel(), 1);
  // The 4 x 4 picture: blue = 10 x column, green = 10 x row, red 200; its
  // left column is masked. Each source pixel covers 8 x 8.
  struct Case {
    int x, y;
    std::uint32_t colour, mask;
  } cases[] = {{0, 0, 0xFFC80000, 1}, {8, 0, 0xFFC8000A, 0}, {31, 31, 0xFFC81E1E, 0}, {7, 31, 0xFFC81E00, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    EXPECT_EQ(colour->pixel(c.x, c.y), c.colour);
    EXPECT_EQ(mask->pixel(c.x, c.y), c.mask);
  }
  // GetIconInfo hands out bitmaps that belong to the caller, so they are deleted here, before the
  // second call overwrites info.
  EXPECT_TRUE(DeleteObject(info.hbmColor));
  EXPECT_TRUE(DeleteObject(info.hbmMask));
  // A shared icon stays with its module.
  EXPECT_TRUE(DestroyIcon(icon));
  EXPECT_TRUE(GetIconInfo(icon, &info));
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
}

TEST_F(CompiledResources, SharedIconsGoWithTheirModule) {
  const HICON shared = LoadIconW(h_, MAKEINTRESOURCEW(252));
  ASSERT_NE(shared, nullptr) << GetLastError();
  // Loaded without the shared flag, so this icon belongs to the caller and must outlive the
  // module.
  const HICON own = static_cast<HICON>(LoadImageW(h_, MAKEINTRESOURCEW(253), IMAGE_ICON, 0, 0, 0));
  ASSERT_NE(own, nullptr) << GetLastError();
  ASSERT_TRUE(FreeLibrary(h_));
  // The test has freed the module itself; clearing the handle keeps TearDown from freeing it a
  // second time.
  h_ = nullptr;
  EXPECT_EQ(vplat::gdi::icon_of(shared), nullptr);
  // The caller's own icon stays until the caller destroys it.
  EXPECT_NE(vplat::gdi::icon_of(own), nullptr);
  EXPECT_TRUE(DestroyIcon(own));
}

TEST_F(CompiledResources, LoadImageGivesTheCallersOwnIcon) {
  const HICON icon = static_cast<HICON>(LoadImageW(h_, MAKEINTRESOURCEW(253), IMAGE_ICON, 0, 0, 0));
  ASSERT_NE(icon, nullptr) << GetLastError();
  const auto i = vplat::gdi::icon_of(icon);
  ASSERT_NE(i, nullptr);
  // With 0 for both sizes and no default-size flag the picture keeps its own 2 x 2, where
  // LoadIconW would scale it to 32.
  EXPECT_EQ(i->width, 2);
  EXPECT_EQ(i->color->pixel(0, 0), 0xFFFF0000u);
  EXPECT_EQ(i->mask->pixel(0, 0), 0u);
  EXPECT_EQ(i->mask->pixel(1, 0), 1u);
  EXPECT_EQ(i->mask->pixel(1, 1), 1u);
  EXPECT_TRUE(DestroyIcon(icon));
  // An icon of the caller's own is really gone after the first destroy, unlike the shared one
  // above, so the second must fail.
  EXPECT_FALSE(DestroyIcon(icon));

  const HICON sized = static_cast<HICON>(LoadImageW(h_, MAKEINTRESOURCEW(253), IMAGE_ICON, 16, 16, 0));
  ASSERT_NE(sized, nullptr);
  EXPECT_EQ(vplat::gdi::icon_of(sized)->width, 16);
  DestroyIcon(sized);
  // The type asked for must be one the call can serve: an icon id with IMAGE_CURSOR is refused as
  // a bad argument.
  EXPECT_EQ(LoadImageW(h_, MAKEINTRESOURCEW(253), IMAGE_CURSOR, 0, 0, 0), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(CompiledResources, BinaryResourcesByNumberAndByName) {
  EXPECT_BYTES_EQ(vtest::hex("DE AD BE EF 01"), resource_bytes(h_, MAKEINTRESOURCEW(6), MAKEINTRESOURCEW(260)));
  // A string of # and digits means the same as the number itself, for the name and for the type.
  EXPECT_BYTES_EQ(vtest::hex("DE AD BE EF 01"), resource_bytes(h_, u"#6", u"#260"));
  // Type names given as text ignore case just as resource names do.
  EXPECT_BYTES_EQ(vtest::ascii("a=1"), resource_bytes(h_, u"Defaults", u"config"));
  EXPECT_BYTES_EQ(vtest::ascii("<assembly/>"), resource_bytes(h_, MAKEINTRESOURCEW(2), RT_MANIFEST));
}

TEST_F(CompiledResources, InjectedFailuresFailTheCall) {
  // String 1 exists, as the Strings test shows, so the failure can come only from the injection. A
  // result of 0 also stands for an empty string, which is why the error code is checked too.
  vplat::ScopedFailure f("LoadStringW", ERROR_RESOURCE_NAME_NOT_FOUND);
  WCHAR buf[8];
  EXPECT_EQ(LoadStringW(h_, 1, buf, 8), 0);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
}

TEST(EmbeddedResources, AModuleCarriesItsOwnResources) {
  TempMachine m;
  std::string error;
  ASSERT_TRUE(vplat::install_module(VPLAT_TEST_ENTRY_MODULE, u"c:\\drv\\tamsfr.kpl", &error)) << error;
  // With this flag the module is mapped for its resources without its entry point being run. The
  // check of test.events after the unload expects no event to have been recorded; a fact that is
  // not set counts as empty.
  const HMODULE h = LoadLibraryExW(u"c:\\drv\\tamsfr.kpl", nullptr, DONT_RESOLVE_DLL_REFERENCES);
  ASSERT_NE(h, nullptr) << GetLastError();
  EXPECT_EQ(load_string(h, 2), u"tamsfr");
  EXPECT_EQ(load_string(h, 23100), u"Propriétés");
  FreeLibrary(h);
  EXPECT_EQ(vplat::machine_fact("test.events").value_or(""), "");

  // A module without resources.
  ASSERT_TRUE(vplat::install_module(VPLAT_TEST_PLAIN_MODULE, u"c:\\drv\\plain.dll", &error)) << error;
  const HMODULE plain = LoadLibraryW(u"c:\\drv\\plain.dll");
  ASSERT_NE(plain, nullptr);
  // A module with no resources at all answers with its own error, distinct from the missing type
  // that an image with other resources reports.
  EXPECT_EQ(FindResourceW(plain, MAKEINTRESOURCEW(1), RT_STRING), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_DATA_NOT_FOUND);
  FreeLibrary(plain);
}

}  // namespace
