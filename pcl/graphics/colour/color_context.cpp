// The colour matching context: its making from the settings, the outside
// engine, and the conversions of object colours and of images.
#include "colour/color_context.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

#include "colour/icc_profile.h"
#include "output/resource_texts.h"
#include "pclcommon/base/resource_ids.h"
#include "util/pixel_rows.h"
#include "vorldata/setting_values.h"

namespace vorlgfx {
namespace {

namespace color_mode = vorl::setting_value::color_mode;

using vorl::DDMID;

// The built-in warning and its caption, used when the resource file has none.
constexpr const WCHAR* kProfileWarning =
    u"ICC\u30D7\u30ED\u30D5\u30A1\u30A4\u30EB\u304C\u4F7F\u7528\u3067\u304D\u307E\u305B\u3093\u3002\n"
    u"\u8272\u88DC\u6B63\u3092\u5B9F\u65BD\u305B\u305A\u5370\u5237\u51E6\u7406\u3092\u7D9A\u884C\u3057\u307E\u3059\u3002";
constexpr const WCHAR* kWarningCaption = u"\u8B66\u544A";
// Profile paths go to the file system in the ANSI code page, within this.
constexpr int kProfilePathBytes = 258;

// One set of adjustments. any() is false when all three are 0, and ReadColorSettings then asks for
// no matrix or gray stage, so a neutral setting costs nothing at conversion time.
struct Triple {
  std::int16_t brightness = 0, saturation = 0, contrast = 0;
  bool any() const { return brightness || saturation || contrast; }
};

// ColorSettings: what the context is made from.
struct ColorSettings {
  // The first seven are the governing numbers. ReadColorSettings fills them in one loop and gives
  // up on every stage if one of them cannot be read.
  std::int32_t color_mode = 0, separate = 0, kinds = 0, method = 0, gray_text = 0, gray_graphics = 0, engine = 0;
  Triple text, graphics, images, all;
  // Values taken from kWhitePoints and kGammas, not the indexes that the settings hold.
  std::uint16_t white_point = 0, gamma = 0;
  // Filled only for matching method 2. A profile flag is set only when the path it needs is
  // present, which is what lets LoadColorTables dereference these without a test.
  std::optional<std::u16string> text_profile, image_profile;
  // 1 takes the text profile for images and 0 takes the images' own. A failed read is stored as
  // -1, which matches neither, so no image profile is asked for.
  std::int32_t images_use_text_profile = 0;
};

// The adjustments of one object kind when each kind has its own: its bit of
// AdjustedObjectKinds, its brightness, saturation and contrast, the stages they ask
// for and the setting that sends its gray colours as gray levels.
struct KindAdjustment {
  // Tested against AdjustedObjectKinds: kinds of 0x5 adjusts text and images and leaves graphics
  // alone.
  std::int32_t kind_bit;
  DDMID brightness, saturation, contrast;
  std::uint16_t matrix_flag, gray_flag;
  // Pointers to members let one loop in ReadColorSettings serve all three kinds. This one must be
  // tested for null before use, because the image row has none.
  std::int32_t ColorSettings::*gray_levels;  // none for images
  Triple ColorSettings::*triple;
};
// The bits in this table together make the 0x7 that ReadColorSettings tests for the common
// adjustment; a further kind would need that mask widened too.
constexpr KindAdjustment kKindAdjustments[] = {
    {0x1, DDMID::TextBrightness, DDMID::TextSaturation, DDMID::TextContrast, kAskTextMatrix, kAskTextGray,
     &ColorSettings::gray_text, &ColorSettings::text},
    {0x2, DDMID::GraphicsBrightness, DDMID::GraphicsSaturation, DDMID::GraphicsContrast, kAskGraphicsMatrix,
     kAskGraphicsGray, &ColorSettings::gray_graphics, &ColorSettings::graphics},
    {0x4, DDMID::ImageBrightness, DDMID::ImageSaturation, DDMID::ImageContrast, kAskImageMatrix, 0, nullptr,
     &ColorSettings::images},
};

// All three or nothing: one failed read drops the whole adjustment, so a kind is not adjusted with
// a mix of read and default values.
std::optional<Triple> ReadTriple(const ColorSettingsReader& s, DDMID b, DDMID sat, DDMID c) {
  const auto vb = s.Number(b), vs = s.Number(sat), vc = s.Number(c);
  if (!vb || !vs || !vc) return std::nullopt;
  return Triple{static_cast<std::int16_t>(*vb), static_cast<std::int16_t>(*vs), static_cast<std::int16_t>(*vc)};
}

// The flag word of the settings; an empty word when a governing read fails.
std::uint16_t ReadColorSettings(const ColorSettingsReader& s, ColorSettings& cs) {
  // This list and `fields` below run in parallel, so an entry added or moved in one must be added
  // or moved in the other.
  const DDMID governing[] = {DDMID::ColorMode,          DDMID::SeparateAdjustments,     DDMID::AdjustedObjectKinds,
                             DDMID::ColorMatchingMethod, DDMID::GrayTextAsGrayLevel, DDMID::GrayGraphicsAsGrayLevel,
                             DDMID::ColorEngineMode};
  std::int32_t* fields[] = {&cs.color_mode, &cs.separate, &cs.kinds, &cs.method, &cs.gray_text, &cs.gray_graphics,
                            &cs.engine};
  for (std::size_t i = 0; i < std::size(governing); ++i) {
    const auto v = s.Number(governing[i]);
    // With no flags the context is still made, but without tables or engine, so the job goes on
    // without colour matching.
    if (!v) return 0;
    *fields[i] = *v;
  }
  std::uint16_t flags = 0;
  // Gray adjustment is asked for only outside mode 1.
  const bool colour = cs.color_mode != 1;
  if (cs.separate == 1) {
    for (const KindAdjustment& k : kKindAdjustments) {
      if (!(cs.kinds & k.kind_bit)) continue;
      const auto t = ReadTriple(s, k.brightness, k.saturation, k.contrast);
      // A neutral or unreadable adjustment skips the gray flag below as well, so gray adjustment
      // is never asked for a kind without its matrix.
      if (!t || !t->any()) continue;
      cs.*k.triple = *t;
      flags |= k.matrix_flag;
      if (k.gray_levels && colour && cs.*k.gray_levels == 1) flags |= k.gray_flag;
    }
  } else if (cs.kinds & 0x7) {
    // One adjustment shared by the kinds. It is asked for if at least one kind is chosen, and
    // LoadColorTables then points text, graphics and images at the same matrix, whichever bits
    // were set.
    if (auto t = ReadTriple(s, DDMID::Brightness, DDMID::Saturation, DDMID::Contrast); t && t->any()) {
      cs.all = *t;
      flags |= kAskCommonMatrix;
      if (colour && (cs.gray_text == 1 || cs.gray_graphics == 1)) flags |= kAskCommonGray;
    }
  }
  // Methods 1 and 2 exclude each other. LoadColorTables relies on this, since the built-in table
  // and the text profile are both built in table_a.
  if (cs.method == 1) {
    const auto wp = s.Number(DDMID::WhitePoint), gamma = s.Number(DDMID::Gamma);
    if (wp && gamma && *wp >= 0 && *wp < 6 && *gamma >= 0 && *gamma < 10) {
      // Indexes past the lists name no white point or gamma: no table.
      cs.white_point = *wp < static_cast<std::int32_t>(kWhitePoints.size()) ? kWhitePoints[static_cast<std::size_t>(*wp)] : 0;
      cs.gamma = *gamma < static_cast<std::int32_t>(kGammas.size()) ? kGammas[static_cast<std::size_t>(*gamma)] : 0;
      flags |= kAskBuiltinTable;
    }
  } else if (cs.method == 2) {
    const auto for_text = s.Number(DDMID::ProfileForTextGraphics), for_images = s.Number(DDMID::ProfileForImages);
    cs.text_profile = s.Text(DDMID::TextGraphicsProfile);
    // The path must have been read as well as the switch set, because LoadColorTables dereferences
    // it on the strength of this flag.
    if (for_text && *for_text == 1 && cs.text_profile) flags |= kAskTextGraphicsProfile;
    if (for_images && *for_images == 1) {
      const auto same = s.Number(DDMID::ImagesUseTextGraphicsProfile);
      cs.images_use_text_profile = same.value_or(-1);
      if (cs.images_use_text_profile == 1 && cs.text_profile) flags |= kAskImageProfile;
      if (cs.images_use_text_profile == 0) {
        cs.image_profile = s.Text(DDMID::ImageProfile);
        if (cs.image_profile) flags |= kAskImageProfile;
      }
    }
  }
  if (cs.engine != 0) flags |= kAskEngine;
  return flags;
}

// The profile of a setting into `table`: only from the allowed directories,
// through the ANSI code page.
bool LoadProfile(ColorTable& table, const std::u16string& path, const ColorFiles& files) {
  // The check comes before the path is converted or opened, so a refused path ends in the same
  // profile warning as a file that cannot be loaded.
  if (!IsProfilePathAllowed(path.c_str(), files.driver_directory.c_str())) return false;
  char ansi[kProfilePathBytes + 1] = {};
  // The length of -1 makes the count include the terminator. A path that needs more than
  // kProfilePathBytes bytes makes the call return 0, and the profile counts as failed instead of
  // being cut short.
  const int n = WideCharToMultiByte(CP_ACP, 0, path.c_str(), -1, ansi, kProfilePathBytes, nullptr, nullptr);
  if (n <= 0) return false;
  return LoadIccProfile(&table, ansi) == kIccLoaded;
}

template <typename Fn>
bool BindEntry(HMODULE module, const char* name, Fn& out) {
  // The step through void (*)() is the usual way to cast between unrelated function types without
  // a compiler warning. `out` becomes null when the module lacks the entry.
  out = reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
  return out != nullptr;
}

// Loads the engine's module and binds its entries, all seven or none; opens
// an instance on its data file. Anything missing leaves no instance.
void LoadEngine(ColorContext& c, const ColorFiles& files) {
  if (files.engine.empty()) return;
  // The module is stored in the context at once, so that DeleteColorContext frees it even when an
  // entry is missing below.
  c.engine.module = LoadLibraryW(files.engine.c_str());
  if (!c.engine.module) return;
  ColorEngine e;
  e.module = c.engine.module;
  // The order follows kQceEntryNames: each index must stay with the member whose signature belongs
  // to that name.
  const bool bound[] = {BindEntry(e.module, kQceEntryNames[0], e.load),
                        BindEntry(e.module, kQceEntryNames[1], e.free),
                        BindEntry(e.module, kQceEntryNames[2], e.begin),
                        BindEntry(e.module, kQceEntryNames[3], e.param),
                        BindEntry(e.module, kQceEntryNames[4], e.end),
                        BindEntry(e.module, kQceEntryNames[5], e.delete_param),
                        BindEntry(e.module, kQceEntryNames[6], e.convert)};
  if (!std::all_of(std::begin(bound), std::end(bound), [](bool b) { return b; })) return;
  // The entries reach the context only as a full set, so code that sees an engine instance can
  // rely on all of them being bound.
  c.engine = e;
  if (!files.engine_data.empty()) c.engine_instance = c.engine.load(files.engine_data.c_str());
}

// The warning's text: string 1 with the path in place of its "%s" (the
// string is not used as a format, so no other field of it reads anything).
std::u16string ProfileWarning(HMODULE resources, const std::u16string* path) {
  const std::u16string format = LoadResourceText(resources, vorlres::id(vorlres::StringId::kProfileWarning));
  const std::size_t at = format.find(u"%s");
  // The built-in text stands in when there is no path, no resource string, or no place in the
  // string for the path.
  if (!path || format.empty() || at == std::u16string::npos) return kProfileWarning;
  return format.substr(0, at) + *path + format.substr(at + 2);
}

// Builds what the flags ask for and sets a context pointer only when its build succeeds. The
// converters choose stages by these pointers, so a matrix or table that fails to build is left out
// without an error; only a failed profile is reported to the user.
int LoadColorTables(ColorContext& c, const ColorSettings& cs, HMODULE resources, const ColorFiles& files) {
  if (c.flags & kAskTextMatrix && BuildColorAdjustMatrix(&c.matrices[0], cs.text.brightness, cs.text.saturation,
                                                         cs.text.contrast) == 0)
    c.text_matrix = &c.matrices[0];
  if (c.flags & kAskTextGray && BuildGrayAdjust(&c.grays[0], cs.text.brightness, cs.text.contrast) == 0)
    c.text_gray = &c.grays[0];
  if (c.flags & kAskGraphicsMatrix && BuildColorAdjustMatrix(&c.matrices[1], cs.graphics.brightness,
                                                             cs.graphics.saturation, cs.graphics.contrast) == 0)
    c.graphics_matrix = &c.matrices[1];
  if (c.flags & kAskGraphicsGray && BuildGrayAdjust(&c.grays[1], cs.graphics.brightness, cs.graphics.contrast) == 0)
    c.graphics_gray = &c.grays[1];
  if (c.flags & kAskImageMatrix && BuildColorAdjustMatrix(&c.matrices[2], cs.images.brightness, cs.images.saturation,
                                                          cs.images.contrast) == 0)
    c.image_matrix = &c.matrices[2];
  // matrices[0] also serves the text adjustment, which cannot clash: the common and the separate
  // flags come from opposite branches of ReadColorSettings.
  if (c.flags & kAskCommonMatrix &&
      BuildColorAdjustMatrix(&c.matrices[0], cs.all.brightness, cs.all.saturation, cs.all.contrast) == 0)
    c.text_matrix = c.graphics_matrix = c.image_matrix = &c.matrices[0];
  if (c.flags & kAskCommonGray && BuildGrayAdjust(&c.grays[0], cs.all.brightness, cs.all.contrast) == 0)
    c.text_gray = c.graphics_gray = &c.grays[0];
  if (c.flags & kAskBuiltinTable && BuildBuiltinColorTable(&c.table_a, cs.white_point, cs.gamma) == 0)
    c.builtin = &c.table_a;
  int result = kColorOk;
  const std::u16string* failed = nullptr;
  if (c.flags & kAskTextGraphicsProfile) {
    if (LoadProfile(c.table_a, *cs.text_profile, files)) {
      c.text_graphics_profile = &c.table_a;
    } else {
      result = kColorTextProfileFailed;
      failed = &*cs.text_profile;
    }
  }
  // After a failed text profile the image profile is not tried, so the user sees one warning at
  // most. Answering OK then continues with neither profile.
  if (c.flags & kAskImageProfile && result == kColorOk) {
    if (cs.images_use_text_profile == 1) {
      // Shares table_a instead of loading the file twice. image_profile owns nothing;
      // DeleteColorContext releases the tables, not these pointers.
      c.image_profile = c.text_graphics_profile;
    } else if (LoadProfile(c.table_b, *cs.image_profile, files)) {
      c.image_profile = &c.table_b;
    } else {
      result = kColorImageProfileFailed;
      failed = &*cs.image_profile;
    }
  }
  // A missing engine is no error: engine_instance stays 0, and PrepareImageColorStages then never
  // turns the engine stage on.
  if (c.flags & kAskEngine && c.engine_instance == 0) LoadEngine(c, files);
  if (result != kColorOk) {
    const std::u16string text = ProfileWarning(resources, failed);
    // OK means print without the profile, so the failure is forgotten. With any other answer the
    // failure code goes back, and CreateColorContext discards the context.
    if (MessageBoxW(GetActiveWindow(), text.c_str(), kWarningCaption, MB_OKCANCEL | MB_ICONINFORMATION) == IDOK)
      result = kColorOk;
  }
  return result;
}

// 24-bit pixels made gray and back, for a 24-bit stage that meets gray data.
template <typename Stage>
void OnGray(std::uint8_t* gray, std::size_t count, Stage stage) {
  // The stage may leave the three channels unequal, so the result is folded back to one gray byte
  // per pixel over the input.
  std::vector<std::uint8_t> rgb(count * 3);
  for (std::size_t i = 0; i < count; ++i) rgb[3 * i] = rgb[3 * i + 1] = rgb[3 * i + 2] = gray[i];
  stage(rgb.data());
  RgbToGray(rgb.data(), gray, static_cast<std::uint32_t>(count), 1);
}

// Gray as declared is believed at once, but colour as declared only when `trust` is set. Otherwise
// the pixels decide, so an object declared as colour whose pixels are all gray counts as gray.
bool IsGrayObject(const std::int32_t* class_word, bool trust, const std::uint8_t* pixels, std::size_t count) {
  if (class_word && trust && *class_word == kClassColor) return false;
  if (class_word && *class_word == kClassGray) return true;
  return AllPixelsGray(pixels, count);
}

}  // namespace

// Reads the settings into flags, then builds the tables from them. *out is non-null only when
// kColorOk is returned, and the caller then owns the context and ends it with DeleteColorContext.
int CreateColorContext(ColorContext** out, const ColorSettingsReader& settings, HMODULE resources,
                       const ColorFiles& files) {
  if (!out) return kColorBadArgument;
  *out = nullptr;
  auto* c = new (std::nothrow) ColorContext;
  if (!c) return kColorNoMemory;
  ColorSettings cs;
  c->flags = ReadColorSettings(settings, cs);
  const int result = LoadColorTables(*c, cs, resources, files);
  if (result != kColorOk) {
    // Releases whatever was built before the failure, including a loaded engine module.
    DeleteColorContext(&c);
    return result;
  }
  *out = c;
  return kColorOk;
}

// Accepts a context at any stage of its making. The caller's pointer is cleared, so a second call
// does nothing and returns kColorOk.
int DeleteColorContext(ColorContext** context) {
  if (!context) return kColorBadArgument;
  ColorContext* c = *context;
  if (!c) return kColorOk;
  ReleaseColorTable(&c->table_a);
  ReleaseColorTable(&c->table_b);
  // The instance goes before the library, since both entries called here are code inside that
  // module.
  if (c->engine_instance) {
    if (c->engine.delete_param) c->engine.delete_param(c->engine_instance);
    if (c->engine.free) c->engine.free(c->engine_instance);
  }
  if (c->engine.module) FreeLibrary(c->engine.module);
  delete c;
  *context = nullptr;
  return kColorOk;
}

// Chooses the stages for a text or graphics object, runs them on a copy and writes the result. The
// return value tells the layout of `destination`: three bytes a pixel for kConvertedRgb, one for
// kConvertedGray. The stages chosen stay in the context after the call.
int ConvertObjectColor(ColorContext* c, const std::int32_t* class_word, const ColorSettingsReader& settings,
                       bool watermark_pass, const std::uint8_t* source, std::uint8_t* destination,
                       std::uint32_t width, std::uint32_t height, int kind, bool trust_class) {
  if (!c || !source || !destination || (kind != kObjectText && kind != kObjectGraphics)) return kConvertFailed;
  const auto mode = settings.Number(DDMID::ColorMode);
  const auto gray_objects =
      settings.Number(kind == kObjectText ? DDMID::GrayTextAsGrayLevel : DDMID::GrayGraphicsAsGrayLevel);
  const auto pure = settings.Number(DDMID::PureBlackGray);
  // A setting that cannot be read fails the call before the context or the destination is touched.
  if (!mode || !gray_objects || !pure) return kConvertFailed;
  if (width > 0xFFFF || height > 0xFFFF) return kConvertTooLarge;
  // PureBlackGray is 1 for text, 2 for graphics and 3 for both.
  const bool pure_black = kind == kObjectText ? (*pure == 1 || *pure == 3) : (*pure == 2 || *pure == 3);
  const ColorAdjustMatrix* matrix = kind == kObjectText ? c->text_matrix : c->graphics_matrix;
  const GrayAdjust* gray_adjust = kind == kObjectText ? c->text_gray : c->graphics_gray;
  std::uint16_t& stages = kind == kObjectText ? c->text_stages : c->graphics_stages;
  const std::size_t count = std::size_t{width} * height;

  stages = 0;
  // A black-and-white job sends every colour as a grey level, as its
  // images go out (the image stages' grey): the printer and any
  // interpreter print it grey, whatever they make of the job's render mode.
  const bool black_and_white = *mode == color_mode::kMonochrome;
  if (black_and_white) stages |= kStageToGray;
  // A watermark pass gets no matching or adjustment; at most it is made gray for a black-and-white
  // job.
  if (!watermark_pass) {
    const bool gray = IsGrayObject(class_word, trust_class, source, count);
    // The gray adjustment is set only together with kStageToGray, because ApplyGrayAdjust below
    // works on one byte a pixel.
    if (*gray_objects == 1 && gray) stages |= kStageToGray | (gray_adjust ? kStageGrayAdjust : 0);
    // In a colour job, a gray object with its gray setting at 1 skips these stages, while the same
    // object with the setting at 0 takes them. In a black-and-white job they run unless pure black
    // is on for the kind.
    const bool colour_stages = black_and_white ? !pure_black : (*gray_objects == 0 || !gray);
    if (colour_stages) {
      if (matrix) stages |= kStageMatrix;
      if (c->builtin) stages |= kStageBuiltin;
      if (c->text_graphics_profile) stages |= kStageProfile;
    }
    if (pure_black) stages |= kStagePureBlack;
  }
  if (stages == 0) {
    // Source and destination may overlap, or be the same buffer.
    if (source != destination) std::memmove(destination, source, count * 3);
    return kConvertedRgb;
  }
  // Sized for three bytes a pixel even when the result is gray. Working here leaves the
  // destination unwritten if the block cannot be had.
  LockedBlock work(count * 3, BlockFill::kUnset);
  if (work.empty()) return kConvertTooLarge;
  std::uint8_t* w = work.data();
  std::memcpy(w, source, count * 3);
  bool gray = false;
  // The 24-bit stages work on gray data as three equal channels.
  auto rgb_stage = [&](auto stage) {
    if (gray) OnGray(w, count, stage);
    else stage(w);
  };
  if (stages & kStageToGray) {
    RgbToGray(w, w, static_cast<std::uint32_t>(count), 1);
    gray = true;
  }
  if (stages & kStageGrayAdjust) ApplyGrayAdjust(gray_adjust, w, w, count);
  if (stages & kStageBuiltin) rgb_stage([&](std::uint8_t* p) { ApplyColorTable(c->builtin, p, p, count); });
  if (stages & kStageProfile)
    rgb_stage([&](std::uint8_t* p) { ApplyColorTable(c->text_graphics_profile, p, p, count); });
  if (stages & kStageMatrix)
    rgb_stage([&](std::uint8_t* p) { ApplyColorAdjustMatrix(matrix, p, p, static_cast<std::uint32_t>(count)); });
  // Runs last, so that it sees the colours as the tables and the matrix have left them.
  if (stages & kStagePureBlack) rgb_stage([&](std::uint8_t* p) { WhiteOnlyRowFilter(p, p, count, 1); });
  std::memcpy(destination, w, count * (gray ? 1 : 3));
  return gray ? kConvertedGray : kConvertedRgb;
}

// Converts the pixels of a 24-bit image (format 4) or just the palette of an indexed one (format
// 11), whose pixel indexes stay valid because entries keep their places. PrepareImageColorStages
// must have set the image stages first.
int ConvertImageColors(ColorContext* c, const std::uint8_t* source, std::uint8_t* destination, std::uint32_t width,
                       std::uint32_t height, const std::uint8_t* source_palette, std::uint8_t* destination_palette,
                       std::uint32_t entries, std::uint8_t format, std::uint32_t bits_per_pixel, bool gray) {
  if (!c) return kConvertFailed;
  if (width > 0xFFFF || height > 0xFFFF) return kConvertTooLarge;
  const std::uint8_t* in = nullptr;
  std::uint8_t* out = nullptr;
  std::size_t count = 0;
  if (format == 4 && bits_per_pixel == 24) {
    in = source;
    out = destination;
    count = std::size_t{width} * height;
  } else if (format == 11 && (bits_per_pixel == 1 || bits_per_pixel == 4 || bits_per_pixel == 8)) {
    in = source_palette;
    out = destination_palette;
    // The count is now of palette entries, so a 256-entry palette costs 256 conversions whatever
    // the image's size.
    count = entries;
    if (gray) c->image_stages |= kStagePureBlack;
  } else {
    return kConvertFailed;
  }
  if (!in || !out) return kConvertFailed;
  // The engine is left out here because it works on whole queued batches, in
  // ColorMatchQueuedImages.
  const std::uint16_t stages = c->image_stages & ~kStageEngine;
  if (stages == 0) {
    if (in != out) std::memmove(out, in, count * 3);
    return kConvertedRgb;
  }
  LockedBlock work(count * 3, BlockFill::kUnset);
  if (work.empty()) return kConvertFailed;
  std::uint8_t* w = work.data();
  std::memcpy(w, in, count * 3);
  if (stages & kStageBuiltin) ApplyColorTable(c->builtin, w, w, count);
  if (stages & kStageProfile) ApplyColorTable(c->image_profile, w, w, count);
  if (stages & kStageMatrix) ApplyColorAdjustMatrix(c->image_matrix, w, w, static_cast<std::uint32_t>(count));
  // The gray result takes one byte per pixel or palette entry, so the caller must read the output
  // by the return value.
  if (stages & kStagePureBlack) {
    BgrToGray(w, out, count);
    return kConvertedGray;
  }
  std::memcpy(out, w, count * 3);
  return kConvertedRgb;
}

// Tells whether an image continues the current batch. Images belong together while tag, depth and
// one dimension agree. After 100 x 50, an image of 100 x 30 fits by width and clears height_key;
// from then on 100 x 70 fits, but 80 x 30 starts a new batch.
int DecideImageBatch(ImageBatchState* b, std::uint16_t tag, std::uint32_t bpp, std::uint32_t width,
                     std::uint32_t height, int constant, std::uint8_t rop3) {
  if (!b) return kBatchNotEligible;
  if ((bpp != 16 && bpp != 24 && bpp != 32) || constant != 2 || rop3 != 0xCC) {
    *b = ImageBatchState{};
    return kBatchNotEligible;
  }
  if (b->tag == tag && b->bpp == bpp) {
    // Both keys are set only while every image so far had the same size. The first one that
    // differs in a single dimension settles which dimension the batch shares.
    if (b->width_key && b->height_key) {
      if (width == b->width_key) {
        if (height != b->height_key) b->height_key = 0;
        return kBatchSame;
      }
      if (height == b->height_key) {
        b->width_key = 0;
        return kBatchSame;
      }
    } else if ((b->width_key && width == b->width_key) || (b->height_key && height == b->height_key)) {
      return kBatchSame;
    }
  }
  *b = ImageBatchState{tag, static_cast<std::uint16_t>(bpp), width, height, width, height};
  return kBatchNew;
}

// Rebuilds the image stages before an image is sent or queued. When the engine is in use it also
// closes the running batch if this image cannot join it. Returns 0, or -1 for a null argument, an
// unreadable setting or a failed flush.
int PrepareImageColorStages(ColorContext* c, ImageBatchState* batch, const ColorSettingsReader& settings,
                            QueuedImageFlusher& flusher, std::uint32_t bpp, std::uint32_t width, std::uint32_t height,
                            int constant, std::uint8_t rop3, std::uint16_t tag) {
  if (!c || !batch) return -1;
  const auto mode = settings.Number(DDMID::ColorMode);
  const auto engine_mode = settings.Number(DDMID::ColorEngineMode);
  if (!mode || !engine_mode) return -1;
  c->engine_mode = static_cast<std::uint16_t>(*engine_mode);
  // The engine bit is kept because it still describes the images already queued; the others are
  // worked out afresh.
  c->image_stages &= kStageEngine;
  if (c->image_matrix) c->image_stages |= kStageMatrix;
  if (c->builtin) c->image_stages |= kStageBuiltin;
  if (c->image_profile) c->image_stages |= kStageProfile;
  if (c->engine_mode != 0 && c->engine_instance != 0) {
    const int d = DecideImageBatch(batch, tag, bpp, width, height, constant, rop3);
    if (d == kBatchNotEligible || d == kBatchNew) {
      // The flush comes before the engine bit is changed below, so the queued images go out under
      // the decision they were queued with.
      if (flusher.FlushQueuedImages(true) != 0) return -1;
    }
    if (d == kBatchNotEligible) c->image_stages &= ~kStageEngine;
    else c->image_stages |= kStageEngine;
  }
  if (*mode == color_mode::kMonochrome) c->image_stages |= kStagePureBlack;
  return 0;
}

int QueryImageColorMode(const ColorContext* c) {
  if (!c) return -1;
  // With the engine on, images have to wait: it is shown a whole batch before it converts the
  // first image.
  return (c->image_stages & kStageEngine) ? kImageModeQueue : kImageModeNow;
}

// Converts the queued images in place, in two passes. The first applies the tables and shows each
// image to the engine; the second fetches the engine's conversion and applies the matrix. The
// engine thus sees all the images before any is converted, and the matrix works on its result.
int ColorMatchQueuedImages(ColorContext* c, ImageQueue& queue, bool use_engine) {
  if (!c) return kColorBadArgument;
  if (queue.count == 0) return kColorOk;
  if (!use_engine) c->image_stages &= ~kStageEngine;
  if (c->image_stages == 0) return kColorOk;
  bool engine = (c->image_stages & kStageEngine) && c->engine_instance && c->engine.begin;
  const DWORD instance = c->engine_instance;
  // A failed begin returns before any pixel is changed, and without delete_param, as there is no
  // batch to delete.
  if (engine && c->engine.begin(instance, static_cast<BYTE>(c->engine_mode)) != 0) return kColorEngineFailed;
  // Kept apart from `engine`, which may be turned off below while the begun batch still has to be
  // deleted.
  const bool began = engine;
  int result = kColorOk;
  for (ImageQueueEntry* e = queue.first; e && result == kColorOk; e = e->next) {
    std::uint8_t* px = e->pixels.Lock();
    if (!px) {
      result = kColorNoMemory;
      break;
    }
    const std::size_t count = std::size_t{e->info.width} * e->info.height;
    if (c->image_stages & kStageBuiltin) ApplyColorTable(c->builtin, px, px, count);
    if (c->image_stages & kStageProfile) ApplyColorTable(c->image_profile, px, px, count);
    if (engine && c->engine.param(instance, px, e->info.width, e->info.height) != 0) result = kColorEngineFailed;
    e->pixels.Unlock();
  }
  if (result == kColorOk && engine) {
    const WORD answer = c->engine.end(instance);
    // The engine has nothing to convert. This is no failure: the second pass still runs, with the
    // matrix alone.
    if (answer == kQceNoConversion) {
      c->image_stages &= ~kStageEngine;
      engine = false;
    } else if (answer != 0) {
      result = kColorEngineFailed;
    }
  }
  for (ImageQueueEntry* e = queue.first; e && result == kColorOk; e = e->next) {
    std::uint8_t* px = e->pixels.Lock();
    const std::size_t count = std::size_t{e->info.width} * e->info.height;
    LockedBlock work(count * 3);
    if (!px || work.empty()) {
      e->pixels.Unlock();
      result = kColorNoMemory;
      break;
    }
    if (engine) {
      // The engine writes to a separate block, and the pixels are replaced only after it reports
      // success.
      if (c->engine.convert(instance, px, work.data(), e->info.width, e->info.height) != 0) {
        e->pixels.Unlock();
        result = kColorEngineFailed;
        break;
      }
      std::memcpy(px, work.data(), count * 3);
    }
    if (c->image_stages & kStageMatrix)
      ApplyColorAdjustMatrix(c->image_matrix, px, px, static_cast<std::uint32_t>(count));
    e->pixels.Unlock();
  }
  // A batch the engine began is always deleted, also after a failure, so
  // that the engine can take the next batch.
  if (began) c->engine.delete_param(instance);
  return result;
}

// Compares the three bytes of each pixel, so their colour order does not matter. With no pixels
// the answer is true.
bool AllPixelsGray(const std::uint8_t* p, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i)
    if (p[3 * i] != p[3 * i + 1] || p[3 * i + 1] != p[3 * i + 2]) return false;
  return true;
}

void BgrToGray(const std::uint8_t* pixels, std::uint8_t* gray, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* p = pixels + 3 * i;
    // The weights add up to 256, so white stays white: 255 * 256 >> 8 is 255. A pixel with only
    // its third byte at 255 gives 255 * 77 >> 8 = 76, the fraction being dropped.
    gray[i] = static_cast<std::uint8_t>((p[2] * 77 + p[1] * 151 + p[0] * 28) >> 8);
  }
}

}  // namespace vorlgfx
