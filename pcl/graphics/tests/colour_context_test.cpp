// The colour context: the stages its settings ask for, the profile warning,
// the conversions of object colours and images, image batches, and the
// outside engine (the stand-in module) called in its order.
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "colour/color_context.h"
#include "colour_profile_bytes.h"
#include "temp_machine.h"
#include "vplat/machine.h"
#include "vplat/message_box_services.h"
#include "vplat/module_services.h"

namespace {

using namespace vorlgfx;
using vorl::DDMID;

// Drives the colour context from settings kept in plain maps: a test fills Settings, passes it to
// CreateColorContext and compares flags, table pointers, return codes and converted bytes. The
// settings are needed after creation too, since ConvertObjectColor and PrepareImageColorStages
// take them again and act on changes made in between. ContextOwner frees the context at the end of
// the scope. File tests add a temporary machine for profiles and message boxes; engine tests build
// on that and install a library that logs its calls. For queued images the order is prepare,
// queue, then ColorMatchQueuedImages.
class Settings : public ColorSettingsReader {
 public:
  std::map<DDMID, std::int32_t> numbers;
  std::map<DDMID, std::u16string> texts;
  // Number tests this id before it looks in the map, so a setting that also has a value still
  // fails to read. Text takes no notice of it.
  DDMID failing = DDMID::None;

  std::optional<std::int32_t> Number(DDMID id) const override {
    if (id == failing) return std::nullopt;
    // A number that was not set reads as 0 and counts as a successful read, so tests list just the
    // settings that matter. Text differs: a text that was not set is a failed read.
    auto it = numbers.find(id);
    return it == numbers.end() ? 0 : it->second;
  }
  std::optional<std::u16string> Text(DDMID id) const override {
    auto it = texts.find(id);
    if (it == texts.end()) return std::nullopt;
    return it->second;
  }
};

// Holds the one pointer that CreateColorContext fills and hands its address to DeleteColorContext
// on every way out of a scope, also after a failed ASSERT or when no context was made. Do not copy
// it: two owners would delete the same context.
struct ContextOwner {
  ColorContext* c = nullptr;
  ~ContextOwner() { DeleteColorContext(&c); }
};

// Both directories end in a backslash, so a file name can be appended directly.
const std::u16string kColorDir = u"c:\\windows\\system32\\spool\\drivers\\color\\";
const std::u16string kDriverDir = std::u16string(vplat::kDriverDirectory) + u"\\";

TEST(ColourContext, SettingsAskForTheirStages) {
  struct Case {
    const char* what;
    std::map<DDMID, std::int32_t> numbers;
    std::uint16_t flags;
  };
  // AdjustedObjectKinds is a set of bits: 1 for text, 2 for graphics, 4 for images. With separate
  // adjustments, 6 therefore gives the graphics and image matrices but no text flag. Text gray
  // levels are dropped in ColorMode 1, whereas an unset mode, read as 0, keeps kAskGraphicsGray. A
  // chosen kind whose values are all 0 asks for no matrix.
  const Case cases[] = {
      {"nothing", {}, 0},
      {"text brightness", {{DDMID::SeparateAdjustments, 1}, {DDMID::AdjustedObjectKinds, 1}, {DDMID::TextBrightness, 10}},
       kAskTextMatrix},
      {"text with gray levels, colour",
       {{DDMID::SeparateAdjustments, 1}, {DDMID::AdjustedObjectKinds, 1}, {DDMID::TextContrast, -5},
        {DDMID::GrayTextAsGrayLevel, 1}, {DDMID::ColorMode, 2}},
       kAskTextMatrix | kAskTextGray},
      {"text with gray levels, black and white",
       {{DDMID::SeparateAdjustments, 1}, {DDMID::AdjustedObjectKinds, 1}, {DDMID::TextContrast, -5},
        {DDMID::GrayTextAsGrayLevel, 1}, {DDMID::ColorMode, 1}},
       kAskTextMatrix},
      {"text kind asked, all values 0", {{DDMID::SeparateAdjustments, 1}, {DDMID::AdjustedObjectKinds, 1}}, 0},
      {"graphics and images",
       {{DDMID::SeparateAdjustments, 1}, {DDMID::AdjustedObjectKinds, 6}, {DDMID::GraphicsSaturation, 20},
        {DDMID::ImageBrightness, 1}, {DDMID::GrayGraphicsAsGrayLevel, 1}},
       kAskGraphicsMatrix | kAskGraphicsGray | kAskImageMatrix},
      {"one adjustment for all", {{DDMID::AdjustedObjectKinds, 2}, {DDMID::Brightness, 5}}, kAskCommonMatrix},
      {"one adjustment with gray levels",
       {{DDMID::AdjustedObjectKinds, 4}, {DDMID::Contrast, 5}, {DDMID::GrayGraphicsAsGrayLevel, 1}},
       kAskCommonMatrix | kAskCommonGray},
      {"built-in table", {{DDMID::ColorMatchingMethod, 1}, {DDMID::WhitePoint, 2}, {DDMID::Gamma, 3}},
       kAskBuiltinTable},
      {"built-in table past the gamma range", {{DDMID::ColorMatchingMethod, 1}, {DDMID::Gamma, 10}}, 0},
      {"engine", {{DDMID::ColorEngineMode, 2}}, kAskEngine},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Settings s;
    s.numbers = c.numbers;
    ContextOwner ctx;
    // No resources and no file names are passed, yet the engine case still expects kAskEngine: the
    // flags record what the settings ask for, not what could be loaded.
    ASSERT_EQ(CreateColorContext(&ctx.c, s, nullptr, {}), kColorOk);
    EXPECT_EQ(ctx.c->flags, c.flags);
  }
}

TEST(ColourContext, MatricesAndTablesFollowTheirFlags) {
  Settings s;
  // SeparateAdjustments is left out and reads as 0, so brightness and contrast form one adjustment
  // for the three kinds in 7.
  s.numbers = {{DDMID::AdjustedObjectKinds, 7}, {DDMID::Brightness, 5}, {DDMID::Contrast, 5},
               {DDMID::GrayTextAsGrayLevel, 1}, {DDMID::ColorMatchingMethod, 1}, {DDMID::WhitePoint, 0},
               {DDMID::Gamma, 4}};
  ContextOwner ctx;
  ASSERT_EQ(CreateColorContext(&ctx.c, s, nullptr, {}), kColorOk);
  ASSERT_NE(ctx.c->text_matrix, nullptr);
  // These compare addresses, not contents. The common matrix is one object behind three pointers,
  // so code that replaces or frees it must not treat the pointers as separate owners.
  EXPECT_EQ(ctx.c->text_matrix, ctx.c->graphics_matrix);
  EXPECT_EQ(ctx.c->text_matrix, ctx.c->image_matrix);
  EXPECT_EQ(ctx.c->text_gray, ctx.c->graphics_gray);
  ASSERT_NE(ctx.c->builtin, nullptr);
  EXPECT_EQ(ctx.c->builtin->white_keeping, 1) << "5000 K";

  // Indexes that pass the range test but name nothing: no table.
  Settings past;
  past.numbers = {{DDMID::ColorMatchingMethod, 1}, {DDMID::WhitePoint, 4}, {DDMID::Gamma, 1}};
  ContextOwner none;
  ASSERT_EQ(CreateColorContext(&none.c, past, nullptr, {}), kColorOk);
  // The flag is set although no table exists. Code that wants the built-in table has to test the
  // pointer; the flag alone does not promise it. A gamma index of 10, in the test above, already
  // fails the range test and does not even set the flag.
  EXPECT_EQ(none.c->flags, kAskBuiltinTable);
  EXPECT_EQ(none.c->builtin, nullptr);
}

TEST(ColourContext, AFailedGoverningReadAsksForNothing) {
  Settings s;
  s.numbers = {{DDMID::AdjustedObjectKinds, 7}, {DDMID::Brightness, 5}, {DDMID::ColorEngineMode, 1}};
  // Brightness and engine mode can still be read and would ask for work by themselves, but one
  // unreadable governing number makes the whole request empty. Creation still reports kColorOk, so
  // a caller sees no difference from settings that ask for nothing.
  s.failing = DDMID::ColorMatchingMethod;
  ContextOwner ctx;
  ASSERT_EQ(CreateColorContext(&ctx.c, s, nullptr, {}), kColorOk);
  EXPECT_EQ(ctx.c->flags, 0);
  EXPECT_EQ(CreateColorContext(nullptr, s, nullptr, {}), kColorBadArgument);
}

// Gives a test its own temporary machine, so paths on drive c: lead to files of that test. The
// message boxes are kept outside the fixture, which is why they are cleared both before and after:
// a leftover box or answer would upset the next test's counts.
class ColourFilesTest : public ::testing::Test {
 protected:
  void SetUp() override { vplat::clear_message_boxes(); }
  void TearDown() override { vplat::clear_message_boxes(); }

  // Returns the path it was given, so a call can stand inside the settings of a test case. The
  // mapped path is used without a check, so the path must be one the temporary machine can map.
  std::u16string WriteFile(const std::u16string& path, const colourtest::Bytes& bytes) {
    const auto host = *vplat::map_path(path);
    std::filesystem::create_directories(host.parent_path());
    // The stream is a temporary and is closed at the end of this statement, so the bytes are in
    // the file before the path is handed back.
    std::ofstream(host, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
    return path;
  }
  // Matching method 2 selects profile files. The image path is stored even when images_same is 1,
  // which lets a test show that a good image file is left alone while images share the text
  // profile.
  Settings ProfileSettings(const std::u16string& text_path, int images_same, const std::u16string& image_path) {
    Settings s;
    s.numbers = {{DDMID::ColorMatchingMethod, 2}, {DDMID::ProfileForTextGraphics, 1}, {DDMID::ProfileForImages, 1},
                 {DDMID::ImagesUseTextGraphicsProfile, images_same}};
    s.texts = {{DDMID::TextGraphicsProfile, text_path}, {DDMID::ImageProfile, image_path}};
    return s;
  }
  ColorFiles Files() const { return {u"", u"", kDriverDir}; }

  vplat::testing::TempMachine machine_;
};

TEST_F(ColourFilesTest, ProfilesLoadForTextAndImages) {
  const auto good = WriteFile(kColorDir + u"srgb.icm", colourtest::SrgbMonitor().Build());
  // The bytes are the same as in the first file, but this one lies in the driver directory, so
  // both permitted directories are covered.
  const auto own = WriteFile(kDriverDir + u"VORLC35.ICM", colourtest::SrgbMonitor().Build());
  {
    ContextOwner ctx;
    ASSERT_EQ(CreateColorContext(&ctx.c, ProfileSettings(good, 1, u""), nullptr, Files()), kColorOk);
    ASSERT_NE(ctx.c->text_graphics_profile, nullptr);
    // Sharing means the same pointer, as with the common matrix, so the profile must be released
    // once.
    EXPECT_EQ(ctx.c->image_profile, ctx.c->text_graphics_profile);
  }
  {
    ContextOwner ctx;
    ASSERT_EQ(CreateColorContext(&ctx.c, ProfileSettings(good, 0, own), nullptr, Files()), kColorOk);
    ASSERT_NE(ctx.c->image_profile, nullptr);
    // Two files with equal contents still give two tables: sharing follows the setting, not a
    // comparison of the profiles.
    EXPECT_NE(ctx.c->image_profile, ctx.c->text_graphics_profile);
  }
  EXPECT_TRUE(vplat::message_boxes().empty());
}

TEST_F(ColourFilesTest, AnUnusableProfileWarnsAndOkGoesOnWithoutIt) {
  // 200 zero bytes are enough for the 128-byte header and the tag count, so the file is not
  // refused for being short; what it lacks is the signature.
  const auto bad = WriteFile(kColorDir + u"bad.icm", colourtest::Bytes(200, 0));
  const auto good = WriteFile(kColorDir + u"srgb.icm", colourtest::SrgbMonitor().Build());
  struct Case {
    const char* what;
    Settings settings;
    int answer;
    int result;
    // Whether each table is expected to exist. These are looked at when the result is kColorOk;
    // after Cancel there is no context to look into.
    bool text_table, image_table;
  };
  const Case cases[] = {
      {"text profile broken, OK: images share it, the image file is not tried", ProfileSettings(bad, 1, good), IDOK,
       kColorOk, false, false},
      {"text profile broken, Cancel", ProfileSettings(bad, 0, good), IDCANCEL, kColorTextProfileFailed, false, false},
      {"image profile broken, OK", ProfileSettings(good, 0, bad), IDOK, kColorOk, true, false},
      {"image profile broken, Cancel", ProfileSettings(good, 0, bad), IDCANCEL, kColorImageProfileFailed, false,
       false},
      {"an empty path", ProfileSettings(u"", 1, u""), IDOK, kColorOk, false, false},
      {"a file outside the colour and driver directories",
       ProfileSettings(WriteFile(u"c:\\users\\srgb.icm", colourtest::SrgbMonitor().Build()), 1, u""), IDOK, kColorOk,
       false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Boxes from the case before would otherwise be counted again in the size check below.
    vplat::clear_message_boxes();
    // One answer is queued and exactly one box is expected. With a broken text profile shared by
    // images, a second warning for the images would make the count 2.
    vplat::answer_message_boxes({c.answer});
    ContextOwner ctx;
    EXPECT_EQ(CreateColorContext(&ctx.c, c.settings, nullptr, Files()), c.result);
    const auto boxes = vplat::message_boxes();
    ASSERT_EQ(boxes.size(), 1u);
    const auto& box = boxes[0];
    EXPECT_EQ(box.caption, u"\u8B66\u544A");
    EXPECT_EQ(box.type, static_cast<UINT>(MB_OKCANCEL | MB_ICONINFORMATION));
    // No resource module was passed, so the text is the built-in one. The next test shows the text
    // taken from resources instead.
    EXPECT_EQ(box.text.substr(0, 3), u"ICC");
    // Cancel gives the caller an error code and a null pointer, so the table checks below would
    // read through null.
    if (c.result != kColorOk) {
      EXPECT_EQ(ctx.c, nullptr);
      continue;
    }
    ASSERT_NE(ctx.c, nullptr);
    EXPECT_EQ(ctx.c->text_graphics_profile != nullptr, c.text_table);
    EXPECT_EQ(ctx.c->image_profile != nullptr, c.image_table);
  }
}

TEST_F(ColourFilesTest, TheWarningNamesTheProfileFromTheResourceText) {
  const std::u16string file = std::u16string(vplat::kDriverDirectory) + u"\\vorlres.vrs";
  std::string error;
  ASSERT_TRUE(vplat::install_module(VORLGFX_TEST_VORLRES, file, &error)) << error;
  // Loaded as a data file, the module serves for reading resources and none of its code runs.
  HMODULE resources = LoadLibraryExW(file.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(resources, nullptr);
  // This file is never written, so the warning comes from a profile that cannot be opened, and its
  // full path has to appear in the text.
  const auto missing = kColorDir + u"missing.icm";
  vplat::answer_message_boxes({IDOK});
  ContextOwner ctx;
  EXPECT_EQ(CreateColorContext(&ctx.c, ProfileSettings(missing, 1, u""), resources, Files()), kColorOk);
  ASSERT_EQ(vplat::message_boxes().size(), 1u);
  EXPECT_EQ(vplat::message_boxes()[0].text,
            u"The colour profile " + missing + u" cannot be used. The job is printed without it.");
  // The resources must stay loaded until CreateColorContext has shown its text. The context itself
  // is deleted later, when ctx goes out of scope, so its deletion must not need this module.
  FreeLibrary(resources);
}

// Makes a temporary vector from a braced list. Its data() stays valid to the end of the full
// expression, which covers the conversion calls that use it directly.
std::vector<std::uint8_t> Pixels(std::initializer_list<std::uint8_t> b) { return b; }

TEST(ColourContext, GrayTextGoesOutAsOneGrayLevelThroughItsAdjustment) {
  Settings s;
  // Brightness 20 becomes +10 levels. The settings ask for the matrix, the gray adjustment and the
  // built-in table together, so the stages show which of them a given pixel really passes through.
  s.numbers = {{DDMID::ColorMode, 2}, {DDMID::SeparateAdjustments, 1}, {DDMID::AdjustedObjectKinds, 1},
               {DDMID::TextBrightness, 20}, {DDMID::GrayTextAsGrayLevel, 1}, {DDMID::ColorMatchingMethod, 1},
               {DDMID::WhitePoint, 2}, {DDMID::Gamma, 4}};
  ContextOwner ctx;
  ASSERT_EQ(CreateColorContext(&ctx.c, s, nullptr, {}), kColorOk);
  std::vector<std::uint8_t> out(3);
  // Gray: the gray adjustment (+10 levels), no colour table.
  EXPECT_EQ(ConvertObjectColor(ctx.c, nullptr, s, false, Pixels({100, 100, 100}).data(), out.data(), 1, 1,
                                kObjectText, false),
            kConvertedGray);
  // text_stages describes the latest text conversion and is overwritten by the next one, so it has
  // to be read straight after the call.
  EXPECT_EQ(ctx.c->text_stages, kStageToGray | kStageGrayAdjust);
  // A gray result takes one byte per pixel: 100 + 10 = 110 in the first byte. The buffer still has
  // three bytes because the colour conversions below need them.
  EXPECT_EQ(out[0], 110);
  // A colour: the matrix and the built-in table.
  EXPECT_EQ(ConvertObjectColor(ctx.c, nullptr, s, false, Pixels({10, 100, 200}).data(), out.data(), 1, 1, kObjectText,
                                false),
            kConvertedRgb);
  EXPECT_EQ(ctx.c->text_stages, kStageMatrix | kStageBuiltin);
  // A class word saying colour is trusted only when asked to.
  const std::int32_t colour = kClassColor;
  // With the last argument true the class word decides, so a pixel of 100, 100, 100 goes out as
  // colour.
  EXPECT_EQ(ConvertObjectColor(ctx.c, &colour, s, false, Pixels({100, 100, 100}).data(), out.data(), 1, 1,
                                kObjectText, true),
            kConvertedRgb);
  // The same word with the last argument false: the pixels are looked at, found gray and sent as
  // gray.
  EXPECT_EQ(ConvertObjectColor(ctx.c, &colour, s, false, Pixels({100, 100, 100}).data(), out.data(), 1, 1,
                                kObjectText, false),
            kConvertedGray);
  const std::int32_t gray = kClassGray;
  EXPECT_EQ(ConvertObjectColor(ctx.c, &gray, s, false, Pixels({10, 100, 200}).data(), out.data(), 1, 1, kObjectText,
                                false),
            kConvertedGray) << "a word saying gray is always trusted";
}

TEST(ColourContext, PureBlackInBlackAndWhite) {
  Settings s;
  s.numbers = {{DDMID::ColorMode, 1}, {DDMID::PureBlackGray, 3}, {DDMID::ColorMatchingMethod, 1},
               {DDMID::WhitePoint, 1}, {DDMID::Gamma, 3}};
  ContextOwner ctx;
  ASSERT_EQ(CreateColorContext(&ctx.c, s, nullptr, {}), kColorOk);
  // White, a colour one level away from white, and a strong colour. Pure black keeps exact white
  // and turns the other two to 0; 254 in a single channel is enough to become black.
  const auto in = Pixels({255, 255, 255, 254, 255, 255, 0, 0, 200});
  // Sized for three bytes per pixel, though a gray result fills just the first three of the nine
  // bytes.
  std::vector<std::uint8_t> out(in.size());
  for (int kind : {kObjectText, kObjectGraphics}) {
    EXPECT_EQ(ConvertObjectColor(ctx.c, nullptr, s, false, in.data(), out.data(), 3, 1, kind, false), kConvertedGray);
    EXPECT_EQ(std::vector<std::uint8_t>(out.begin(), out.begin() + 3), Pixels({255, 0, 0}));
    // Each kind has its own record of stages. The settings do ask for the built-in table, so its
    // absence here is due to pure black.
    EXPECT_EQ(kind == kObjectText ? ctx.c->text_stages : ctx.c->graphics_stages, kStageToGray | kStagePureBlack)
        << "no colour table under pure black";
  }
  // The context is not rebuilt: ConvertObjectColor reads this number from the settings on each
  // call. Value 3 covered text and graphics; under 1 graphics go through the table and then to
  // gray.
  s.numbers[DDMID::PureBlackGray] = 1;
  EXPECT_EQ(ConvertObjectColor(ctx.c, nullptr, s, false, in.data(), out.data(), 3, 1, kObjectGraphics, false),
            kConvertedGray);
  EXPECT_EQ(ctx.c->graphics_stages, kStageToGray | kStageBuiltin) << "graphics are not pure black under 1";
}

// In black and white every colour goes out as one grey level, text and
// graphics alike, and so does the watermark's second pass; in colour the
// same red stays red.
TEST(ColourContext, ColoursInBlackAndWhiteGoOutAsGreyLevels) {
  Settings s;
  // No matching and no adjustment, so the results come from the conversion to gray alone.
  s.numbers = {{DDMID::ColorMode, 1}, {DDMID::ColorMatchingMethod, 0}};
  ContextOwner ctx;
  ASSERT_EQ(CreateColorContext(&ctx.c, s, nullptr, {}), kColorOk);
  // Red, green and blue: ((R + B) x 85 + G x 86) >> 8.
  const auto in = Pixels({255, 0, 0, 0, 255, 0, 0, 0, 255});
  std::vector<std::uint8_t> out(in.size());
  for (const bool watermark : {false, true})
    for (int kind : {kObjectText, kObjectGraphics}) {
      SCOPED_TRACE(testing::Message() << "kind " << kind << (watermark ? ", watermark" : ""));
      ASSERT_EQ(ConvertObjectColor(ctx.c, nullptr, s, watermark, in.data(), out.data(), 3, 1, kind, false),
                kConvertedGray);
      // 255 x 85 = 21675, and shifted right by 8 that is 84; 255 x 86 = 21930 gives 85. Red and
      // blue share one weight, so their byte order does not matter here. BgrToGray has other
      // weights and would give 76 for pure red.
      EXPECT_EQ(std::vector<std::uint8_t>(out.begin(), out.begin() + 3), Pixels({84, 85, 84}));
    }
  s.numbers[DDMID::ColorMode] = 2;
  EXPECT_EQ(ConvertObjectColor(ctx.c, nullptr, s, false, in.data(), out.data(), 3, 1, kObjectGraphics, false),
            kConvertedRgb);
  // In colour, with no stage asked for, the bytes must come through unchanged.
  EXPECT_EQ(out, in);
}

TEST(ColourContext, ObjectConversionRefusesWhatItCannotDo) {
  Settings s;
  // Brightness gives the context a matrix. Without it the unchanged pixels in the watermark check
  // at the end would prove nothing.
  s.numbers = {{DDMID::AdjustedObjectKinds, 7}, {DDMID::Brightness, 5}};
  ContextOwner ctx;
  ASSERT_EQ(CreateColorContext(&ctx.c, s, nullptr, {}), kColorOk);
  std::vector<std::uint8_t> px = Pixels({1, 2, 3}), out(3);
  // Kind 2 is neither text nor graphics. Images have their own functions, PrepareImageColorStages
  // and ConvertImageColors.
  EXPECT_EQ(ConvertObjectColor(ctx.c, nullptr, s, false, px.data(), out.data(), 1, 1, 2, false), kConvertFailed);
  EXPECT_EQ(ConvertObjectColor(nullptr, nullptr, s, false, px.data(), out.data(), 1, 1, 0, false), kConvertFailed);
  // The buffers hold one pixel while the width says 65536, so the size has to be refused before a
  // pixel is touched.
  EXPECT_EQ(ConvertObjectColor(ctx.c, nullptr, s, false, px.data(), out.data(), 0x10000, 1, 0, false),
            kConvertTooLarge);
  // The context was created without trouble; a setting that fails to read later makes the single
  // conversion fail.
  s.failing = DDMID::PureBlackGray;
  EXPECT_EQ(ConvertObjectColor(ctx.c, nullptr, s, false, px.data(), out.data(), 1, 1, 0, false), kConvertFailed);
  s.failing = DDMID::None;
  // The watermark's second pass converts nothing.
  EXPECT_EQ(ConvertObjectColor(ctx.c, nullptr, s, true, px.data(), out.data(), 1, 1, 0, false), kConvertedRgb);
  EXPECT_EQ(out, px);
  // The recorded stages must be 0 too, not those left by an earlier conversion.
  EXPECT_EQ(ctx.c->text_stages, 0);
}

TEST(ColourContext, ImagesSentAtOnce) {
  Settings s;
  s.numbers = {{DDMID::ColorMatchingMethod, 1}, {DDMID::WhitePoint, 2}, {DDMID::Gamma, 3}};
  ContextOwner ctx;
  ASSERT_EQ(CreateColorContext(&ctx.c, s, nullptr, {}), kColorOk);
  // PrepareImageColorStages needs somebody to flush waiting images. Nothing is queued in this
  // test, so reporting success is enough.
  struct NoFlush : QueuedImageFlusher {
    int FlushQueuedImages(bool) override { return 0; }
  } flusher;
  ImageBatchState batch;
  ASSERT_EQ(PrepareImageColorStages(ctx.c, &batch, s, flusher, 24, 2, 1, 2, 0xCC, 3), 0);
  EXPECT_EQ(ctx.c->image_stages, kStageBuiltin);
  const auto px = Pixels({255, 255, 255, 40, 80, 120});
  std::vector<std::uint8_t> out(6), expected(6);
  ASSERT_EQ(ConvertImageColors(ctx.c, px.data(), out.data(), 2, 1, nullptr, nullptr, 0, 4, 24, false), kConvertedRgb);
  // The same pixels are sent directly through the table, which shows that ConvertImageColors added
  // no other step. The count is in pixels, not bytes.
  ApplyColorTable(ctx.c->builtin, px.data(), expected.data(), 2);
  EXPECT_EQ(out, expected);
  // A palette image with the gray flag: its palette becomes gray levels.
  std::vector<std::uint8_t> palette(6);
  ASSERT_EQ(ConvertImageColors(ctx.c, nullptr, nullptr, 4, 1, px.data(), palette.data(), 2, 11, 1, true),
            kConvertedGray);
  EXPECT_EQ(palette[0], 255);
  // The gray level is worked out from the colour the table has already converted, so the table
  // comes first and gray second. The result is packed to one byte per palette entry, hence index 1
  // for the second entry.
  EXPECT_EQ(palette[1], (expected[5] * 77 + expected[4] * 151 + expected[3] * 28) >> 8);
  EXPECT_EQ(ConvertImageColors(ctx.c, px.data(), out.data(), 2, 1, nullptr, nullptr, 0, 4, 16, false), kConvertFailed);
  // A palette image needs room for its converted palette; a null output is refused.
  EXPECT_EQ(ConvertImageColors(ctx.c, nullptr, nullptr, 2, 1, px.data(), nullptr, 2, 11, 8, false), kConvertFailed);
  // Black and white adds the conversion to gray.
  s.numbers[DDMID::ColorMode] = 1;
  // ConvertImageColors takes no settings, so a changed ColorMode has no effect on images until the
  // stages are prepared again.
  ASSERT_EQ(PrepareImageColorStages(ctx.c, &batch, s, flusher, 24, 2, 1, 2, 0xCC, 3), 0);
  ASSERT_EQ(ConvertImageColors(ctx.c, px.data(), out.data(), 2, 1, nullptr, nullptr, 0, 4, 24, false), kConvertedGray);
}

TEST(ColourContext, BatchesAreRunsOfOneWidthOrOneHeight) {
  struct Step {
    std::uint32_t bpp, w, h;
    std::uint8_t rop;
    int answer;
  };
  // The steps share one state and depend on their order. 90x50 starts a new batch although the
  // first image was also 50 high: that key was given up when 100x60 matched by width alone. The
  // new batch then holds both keys, 90 and 50, until 80x50 leaves just the height.
  const Step steps[] = {
      {24, 100, 50, 0xCC, kBatchNew},
      {24, 100, 60, 0xCC, kBatchSame},  // same width; the height key goes
      {24, 100, 70, 0xCC, kBatchSame},  // only the width key is left
      {24, 90, 50, 0xCC, kBatchNew},    // neither key
      {24, 80, 50, 0xCC, kBatchSame},   // same height; the width key goes
      {24, 70, 50, 0xCC, kBatchSame},
      {32, 70, 50, 0xCC, kBatchNew},    // other depth
      {8, 70, 50, 0xCC, kBatchNotEligible},
      {32, 70, 50, 0xCC, kBatchNew},    // the state was cleared
      {32, 70, 50, 0x66, kBatchNotEligible},
      {16, 5, 5, 0xCC, kBatchNew},
  };
  ImageBatchState b;
  for (const Step& s : steps) {
    SCOPED_TRACE(std::to_string(s.bpp) + " " + std::to_string(s.w) + "x" + std::to_string(s.h));
    EXPECT_EQ(DecideImageBatch(&b, 3, s.bpp, s.w, s.h, 2, s.rop), s.answer);
  }
  // The image repeats the last step, so with argument 2 it would join that batch; the changed
  // argument alone rules it out.
  EXPECT_EQ(DecideImageBatch(&b, 3, 16, 5, 5, 1, 0xCC), kBatchNotEligible) << "constant argument other than 2";
}

// The engine stand-in installed under the model's file names.
class ColourEngineTest : public ColourFilesTest {
 protected:
  // Puts the library and its data file under the names that EngineFiles returns. The data text
  // tells the library how each mode behaves. An ASSERT in a helper leaves the helper, not the
  // test, so a failed installation is reported and the test goes on.
  void Install(const char* module, const char* data) {
    std::string error;
    ASSERT_TRUE(vplat::install_module(module, kDriverDir + u"qelqce64.dll", &error)) << error;
    const auto host = *vplat::map_path(kDriverDir + u"VORLC35.QCD");
    std::ofstream(host) << data;
  }
  ColorFiles EngineFiles() const { return {kDriverDir + u"qelqce64.dll", kDriverDir + u"VORLC35.QCD", kDriverDir}; }
  std::string TakeLog() {
    // Finds the library only while something else holds it, and adds no reference of its own. The
    // log can therefore be read while a context or a test keeps the engine loaded.
    HMODULE m = GetModuleHandleW((kDriverDir + u"qelqce64.dll").c_str());
    // A text of its own, so that an engine that is not loaded cannot pass for one that was loaded
    // but not called.
    if (!m) return "(not loaded)";
    // The cast goes through void (*)() because compilers accept that as a general function pointer
    // and do not warn about the differing signatures.
    auto take = reinterpret_cast<DWORD (*)(char*, DWORD)>(reinterpret_cast<void (*)()>(GetProcAddress(m, "QCE_StandIn_TakeLog")));
    // The first call passes no buffer and asks for the size, which includes the closing zero that
    // is removed below. Taking the log also empties it, so the next call returns just what
    // happened since.
    std::string text(take(nullptr, 0), '\0');
    take(text.data(), static_cast<DWORD>(text.size()));
    text.pop_back();
    return text;
  }
  // Two images of 2 x 1 pixels (their blue runs 50..100).
  void Queue(ImageQueue& q) {
    for (std::uint8_t blue : {50, 100}) {
      ImageQueueEntry* e = AppendImageQueueEntry(q);
      // Two pixels of three bytes with no padding at the end of the row; width and height below
      // must agree with this size.
      ASSERT_TRUE(e && e->pixels.Allocate(6));
      e->info.width = 2;
      e->info.height = 1;
      std::uint8_t* px = e->pixels.Lock();
      // Each image has a single blue value, so the blue range 50 to 100 exists only across the two
      // together. A result of 0 and 255 hence needs figures gathered from the whole batch.
      const std::uint8_t v[6] = {blue, 0, 0, blue, 255, 255};
      std::memcpy(px, v, 6);
      e->pixels.Unlock();
    }
  }
  // Reads the first byte, the blue of the first pixel, from each image in queue order. Lock and
  // Unlock are paired for each entry.
  static std::vector<int> Blues(ImageQueue& q) {
    std::vector<int> out;
    for (ImageQueueEntry* e = q.first; e; e = e->next) {
      out.push_back(e->pixels.Lock()[0]);
      e->pixels.Unlock();
    }
    return out;
  }
  Settings EngineSettings(int mode) {
    Settings s;
    s.numbers = {{DDMID::ColorEngineMode, mode}, {DDMID::ColorMode, 2}};
    return s;
  }
  struct CountingFlusher : QueuedImageFlusher {
    int flushes = 0;
    // Counts the call and returns 0 for success; the comma operator drops the count from the
    // result.
    int FlushQueuedImages(bool) override { return ++flushes, 0; }
  };
  // The two images of Queue as one batch of 24-bit images, the log taken.
  void QueueBatch(ColorContext* c, const Settings& s, ImageQueue& q, std::uint32_t bpp = 24) {
    CountingFlusher flusher;
    // The batch state belongs to the queue and is set before images are added. The depth decides
    // the batch; the queued pixels keep three bytes each even when it is 32.
    ASSERT_EQ(PrepareImageColorStages(c, &q.batch, s, flusher, bpp, 2, 1, 2, 0xCC, 3), 0);
    Queue(q);
    TakeLog();
  }
};

TEST_F(ColourEngineTest, ABatchGoesThroughTheEngineInItsOrder) {
  Install(QELQCE_LIBRARY_PATH, "QCD 1\nmode 2 levels 0 255\n");
  Settings s = EngineSettings(2);
  ContextOwner ctx;
  ASSERT_EQ(CreateColorContext(&ctx.c, s, nullptr, EngineFiles()), kColorOk);
  ASSERT_NE(ctx.c->engine_instance, 0u);
  CountingFlusher flusher;
  ImageQueue q;
  // The first pass opens a batch and flushes once. The second has the same size and depth, joins
  // the batch and must not flush.
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(PrepareImageColorStages(ctx.c, &q.batch, s, flusher, 24, 2, 1, 2, 0xCC, 3), 0);
    EXPECT_EQ(QueryImageColorMode(ctx.c), kImageModeQueue);
  }
  EXPECT_EQ(flusher.flushes, 1) << "only the new batch flushes what waits";
  Queue(q);
  TakeLog();
  ASSERT_EQ(ColorMatchQueuedImages(ctx.c, q, true), kColorOk);
  EXPECT_EQ(Blues(q), (std::vector<int>{0, 255}));
  // Both images are reported with Param and closed with End before the first Convert, since the
  // conversion depends on figures from the whole batch. Delete follows the last Convert.
  EXPECT_EQ(TakeLog(), "Begin 1 mode 2 -> 0\nParam 1 2x1 -> 0\nParam 1 2x1 -> 0\nEnd 1 -> 0\nConvert 1 2x1 -> 0\n"
                       "Convert 1 2x1 -> 0\nDelete 1 -> 0\n");
  // Not eligible: the queue is flushed and the image goes at once.
  ASSERT_EQ(PrepareImageColorStages(ctx.c, &q.batch, s, flusher, 8, 2, 1, 2, 0xCC, 3), 0);
  EXPECT_EQ(QueryImageColorMode(ctx.c), kImageModeNow);
  EXPECT_EQ(flusher.flushes, 2);
  // The test keeps the engine loaded to read its log afterwards.
  HMODULE keep = LoadLibraryW((kDriverDir + u"qelqce64.dll").c_str());
  // The extra LoadLibraryW reference above keeps the library in memory here. Without it the log
  // could be lost with the library, and TakeLog would answer that it is not loaded.
  DeleteColorContext(&ctx.c);
  EXPECT_EQ(TakeLog(), "Delete 1 -> 0\nFree 1\n");
  FreeLibrary(keep);
}

TEST_F(ColourEngineTest, ABatchTheEngineDeclinesGetsOnlyTheMatrix) {
  Install(QELQCE_LIBRARY_PATH, "QCD 1\nmode 1 levels 60 90\n");
  Settings s = EngineSettings(1);
  // Value 4 limits the adjustment to images, and the separate brightness gives them a matrix that
  // must still apply when the engine declines.
  s.numbers[DDMID::AdjustedObjectKinds] = 4;
  s.numbers[DDMID::SeparateAdjustments] = 1;
  s.numbers[DDMID::ImageBrightness] = 20;  // +10 levels
  ContextOwner ctx;
  ASSERT_EQ(CreateColorContext(&ctx.c, s, nullptr, EngineFiles()), kColorOk);
  ImageQueue q;
  QueueBatch(ctx.c, s, q, 32);
  ASSERT_EQ(ColorMatchQueuedImages(ctx.c, q, true), kColorOk);
  // 50 + 10 = 60 and 100 + 10 = 110. The 60 comes from the matrix, not from the lower level named
  // in the data file.
  EXPECT_EQ(Blues(q), (std::vector<int>{60, 110}));
  const std::string log = TakeLog();
  // End answering 1 means that the engine declines, which is not an error: Delete follows at once,
  // no Convert is called, and the result stays kColorOk.
  EXPECT_NE(log.find("End 1 -> 1\nDelete 1 -> 0"), std::string::npos) << log;
  EXPECT_EQ(log.find("Convert"), std::string::npos) << log;
  // The next batch uses the engine again.
  CountingFlusher flusher;
  // 3x3 shares neither width nor height with 2x1 and so starts a new batch. Declining is
  // remembered for one batch, not for the context.
  ASSERT_EQ(PrepareImageColorStages(ctx.c, &q.batch, s, flusher, 32, 3, 3, 2, 0xCC, 3), 0);
  EXPECT_EQ(QueryImageColorMode(ctx.c), kImageModeQueue);
}

TEST_F(ColourEngineTest, AnEngineErrorFailsTheBatchAndStillEndsIt) {
  Install(QELQCE_LIBRARY_PATH, "QCD 1\nmode 3 levels 0 255 fail convert\nmode 4 levels 0 255 fail begin\n");
  for (int mode : {3, 4}) {
    SCOPED_TRACE(mode);
    Settings s = EngineSettings(mode);
    ContextOwner ctx;
    ASSERT_EQ(CreateColorContext(&ctx.c, s, nullptr, EngineFiles()), kColorOk);
    ImageQueue q;
    QueueBatch(ctx.c, s, q);
    EXPECT_EQ(ColorMatchQueuedImages(ctx.c, q, true), kColorEngineFailed);
    const std::string log = TakeLog();
    // In mode 3 the batch was begun, so it must be deleted although Convert failed. In mode 4
    // Begin itself failed and there is nothing to delete.
    EXPECT_EQ(log.find("Delete") != std::string::npos, mode == 3) << log;
  }
}

TEST_F(ColourEngineTest, WithoutTheEngineOnlyTheTablesApply) {
  Install(QELQCE_LIBRARY_PATH, "QCD 1\nmode 2 levels 0 255\n");
  Settings s = EngineSettings(2);
  ContextOwner ctx;
  ASSERT_EQ(CreateColorContext(&ctx.c, s, nullptr, EngineFiles()), kColorOk);
  ImageQueue q;
  QueueBatch(ctx.c, s, q);
  // The last argument turns the engine off for this call. The empty log, unlike the text for a
  // missing library, shows that the engine was loaded but not called.
  EXPECT_EQ(ColorMatchQueuedImages(ctx.c, q, false), kColorOk);
  EXPECT_EQ(TakeLog(), "");
  EXPECT_EQ(Blues(q), (std::vector<int>{50, 100}));
}

TEST_F(ColourEngineTest, AMissingEngineIsNoError) {
  struct Case {
    const char* what;
    const char* module;
    const char* data;
    bool remove_data;
  };
  const Case cases[] = {
      {"an engine without one of its entries", QELQCE_PARTIAL_LIBRARY_PATH, "QCD 1\nmode 2 levels 0 255\n", false},
      {"a data file the engine refuses", QELQCE_LIBRARY_PATH, "QCD 9\n", false},
      {"no data file", QELQCE_LIBRARY_PATH, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Install(c.module, c.data);
    // Install always writes the data file, so the case without one has to take it away afterwards.
    if (c.remove_data) std::filesystem::remove(*vplat::map_path(kDriverDir + u"VORLC35.QCD"));
    Settings s = EngineSettings(2);
    ContextOwner ctx;
    ASSERT_EQ(CreateColorContext(&ctx.c, s, nullptr, EngineFiles()), kColorOk);
    // The settings still ask for the engine; engine_instance being 0 is what tells that it cannot
    // be used. Images then go at once, and the new batch causes no flush, as nothing can be
    // waiting.
    EXPECT_EQ(ctx.c->flags, kAskEngine);
    EXPECT_EQ(ctx.c->engine_instance, 0u);
    CountingFlusher flusher;
    ImageQueue q;
    ASSERT_EQ(PrepareImageColorStages(ctx.c, &q.batch, s, flusher, 24, 2, 1, 2, 0xCC, 3), 0);
    EXPECT_EQ(QueryImageColorMode(ctx.c), kImageModeNow);
    EXPECT_EQ(flusher.flushes, 0);
  }
  Settings s = EngineSettings(2);
  ContextOwner ctx;
  ASSERT_EQ(CreateColorContext(&ctx.c, s, nullptr, {kDriverDir + u"nothere.dll", u"", kDriverDir}), kColorOk);
  EXPECT_EQ(ctx.c->engine_instance, 0u);
}

TEST(ColourContext, SmallPixelRoutines) {
  const auto px = Pixels({10, 20, 30, 7, 7, 7});
  std::uint8_t gray[2];
  BgrToGray(px.data(), gray, 2);
  // 2310 + 3020 + 280 = 5610, and the shift gives 21: the fraction is cut off, not rounded.
  EXPECT_EQ(gray[0], (30 * 77 + 20 * 151 + 10 * 28) >> 8);
  EXPECT_EQ(gray[1], 7) << "the weights add up to 256";
  EXPECT_FALSE(AllPixelsGray(px.data(), 2));
  // Three bytes further on is the second pixel. Here too the count is in pixels.
  EXPECT_TRUE(AllPixelsGray(px.data() + 3, 1));
}

}  // namespace
