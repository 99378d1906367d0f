// The job's colour matching context: which colour stages the job's colour
// settings ask for (brightness, saturation and contrast per object kind, a
// built-in white point and gamma table, colour profiles, the outside colour
// engine), the tables they need, and the conversion of text and graphics
// colours, of images sent at once, and of queued images batch by batch
// through the outside engine.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "colour/color_table.h"
#include "image/image_queue.h"
#include "pclcommon/base/colour_adjust.h"
#include "qelqce/qelqce_api.h"
#include "vorldata/setting_ids.h"
#include "vplat/windows.h"

namespace vorlgfx {

// ColorContextFlags: the stages a job asks for.
inline constexpr std::uint16_t kAskTextMatrix = 0x001;
inline constexpr std::uint16_t kAskTextGray = 0x002;
inline constexpr std::uint16_t kAskGraphicsMatrix = 0x004;
inline constexpr std::uint16_t kAskGraphicsGray = 0x008;
inline constexpr std::uint16_t kAskImageMatrix = 0x010;
inline constexpr std::uint16_t kAskCommonMatrix = 0x020;
inline constexpr std::uint16_t kAskCommonGray = 0x040;
inline constexpr std::uint16_t kAskBuiltinTable = 0x080;
inline constexpr std::uint16_t kAskTextGraphicsProfile = 0x100;
inline constexpr std::uint16_t kAskImageProfile = 0x200;
inline constexpr std::uint16_t kAskEngine = 0x400;

// ColorStageFlags: the stages of one conversion.
inline constexpr std::uint16_t kStageToGray = 0x01;
inline constexpr std::uint16_t kStageMatrix = 0x02;
inline constexpr std::uint16_t kStageGrayAdjust = 0x04;
inline constexpr std::uint16_t kStageBuiltin = 0x08;
inline constexpr std::uint16_t kStageProfile = 0x10;
inline constexpr std::uint16_t kStagePureBlack = 0x20;  // images: to 8-bit gray
inline constexpr std::uint16_t kStageEngine = 0x100;

// Object kinds of ConvertObjectColor.
inline constexpr int kObjectText = 0;
inline constexpr int kObjectGraphics = 1;

// Answers of the conversions: the result is RGB or one gray byte a pixel.
inline constexpr int kConvertedRgb = 1;
inline constexpr int kConvertedGray = 2;
inline constexpr int kConvertFailed = -1;
inline constexpr int kConvertTooLarge = -5;

// Answers of CreateColorContext and ColorMatchQueuedImages.
inline constexpr int kColorOk = 0;
inline constexpr int kColorBadArgument = -1;
inline constexpr int kColorNoMemory = -2;
inline constexpr int kColorTextProfileFailed = -3;
inline constexpr int kColorImageProfileFailed = -4;
inline constexpr int kColorEngineFailed = -6;

// Answers of DecideImageBatch and QueryImageColorMode.
inline constexpr int kBatchNew = 6;
inline constexpr int kBatchSame = 7;
inline constexpr int kBatchNotEligible = 8;
inline constexpr int kImageModeQueue = 4;
inline constexpr int kImageModeNow = 3;

// The colour-class word of page colour detection.
inline constexpr std::int32_t kClassColor = 1;
inline constexpr std::int32_t kClassGray = 2;

// The job's settings as the context reads them: as applicable, so that a
// setting that does not apply reads as 0, a text setting as none.
class ColorSettingsReader {
 public:
  virtual ~ColorSettingsReader() = default;
  // The number, or none when the read fails.
  virtual std::optional<std::int32_t> Number(vorl::DDMID id) const = 0;
  // The text (an empty text is still a text), or none.
  virtual std::optional<std::u16string> Text(vorl::DDMID id) const = 0;
};

// Where the context finds its files: the outside engine and its data file
// (from the model database, in the driver directory; empty when the model
// names none) and the driver directory, where profiles may also lie.
struct ColorFiles {
  std::u16string engine;
  std::u16string engine_data;
  std::u16string driver_directory;
};

// The outside engine, bound all seven entries or not at all.
struct ColorEngine {
  HMODULE module = nullptr;
  PFN_QCE_LoadQCE32 load = nullptr;
  PFN_QCE_FreeQCE32 free = nullptr;
  PFN_QCE_CreateParam_Begin32 begin = nullptr;
  PFN_QCE_CreateParam32 param = nullptr;
  PFN_QCE_CreateParam_End32 end = nullptr;
  PFN_QCE_DeleteParam32 delete_param = nullptr;
  PFN_QCE_ColorConvert32 convert = nullptr;
};

struct ColorContext {
  std::uint16_t flags = 0;
  std::uint16_t text_stages = 0;
  std::uint16_t graphics_stages = 0;
  std::uint16_t image_stages = 0;  // the engine bit carries from image to image
  const ColorTable* builtin = nullptr;
  const ColorTable* text_graphics_profile = nullptr;
  const ColorTable* image_profile = nullptr;
  const ColorAdjustMatrix* text_matrix = nullptr;
  const ColorAdjustMatrix* graphics_matrix = nullptr;
  const ColorAdjustMatrix* image_matrix = nullptr;
  const GrayAdjust* text_gray = nullptr;
  const GrayAdjust* graphics_gray = nullptr;
  // The engine's instance: a 32-bit number, 0 when no engine is loaded.
  std::uint32_t engine_instance = 0;
  ColorTable table_a;  // the built-in table or the text-and-graphics profile
  ColorTable table_b;  // the image profile when it is a file of its own
  ColorAdjustMatrix matrices[3] = {};  // text (also the common one), graphics, images
  GrayAdjust grays[2] = {};            // text (also the common one), graphics
  ColorEngine engine;
  std::uint16_t engine_mode = 0;
};

// Makes the context from the job's settings: 0; -1 for a missing argument;
// -2 without memory; -3 or -4 when a profile cannot be used and the user
// chose Cancel at the warning (string 1 of `resources`, or the built-in
// text). On any answer but 0 there is no context.
[[nodiscard]] int CreateColorContext(ColorContext** out, const ColorSettingsReader& settings, HMODULE resources,
                                     const ColorFiles& files);
// Releases the tables and the engine: 0, or -1 for a null argument.
int DeleteColorContext(ColorContext** context);

// A text (kind 0) or graphics (kind 1) colour: `width` x `height` 24-bit
// pixels (blue, green, red) into a destination of the same size; a gray
// result is one byte a pixel at its start. The class
// word is what page colour detection stored for these pixels; with
// `trust_class` a word saying colour is taken as it is. While the watermark's
// second pass draws nothing is converted.
[[nodiscard]] int ConvertObjectColor(ColorContext* context, const std::int32_t* class_word,
                                     const ColorSettingsReader& settings, bool watermark_pass,
                                     const std::uint8_t* source, std::uint8_t* destination, std::uint32_t width,
                                     std::uint32_t height, int kind, bool trust_class);

// An image sent at once: format 4 (24 bits per pixel, width x height
// pixels) or format 11 (1, 4 or 8 bits per pixel: its palette of `entries`
// three-byte entries is converted). With `gray` an indexed image becomes
// gray too.
[[nodiscard]] int ConvertImageColors(ColorContext* context, const std::uint8_t* source, std::uint8_t* destination,
                                     std::uint32_t width, std::uint32_t height, const std::uint8_t* source_palette,
                                     std::uint8_t* destination_palette, std::uint32_t entries, std::uint8_t format,
                                     std::uint32_t bits_per_pixel, bool gray);

// Called before every image blt: the image's stages, and the engine's
// batches. `flush` sends the queued images (with the engine) when a batch
// ends; a failed flush gives -1.
class QueuedImageFlusher {
 public:
  virtual ~QueuedImageFlusher() = default;
  virtual int FlushQueuedImages(bool use_engine) = 0;
};
[[nodiscard]] int PrepareImageColorStages(ColorContext* context, ImageBatchState* batch,
                                          const ColorSettingsReader& settings, QueuedImageFlusher& flusher,
                                          std::uint32_t bits_per_pixel, std::uint32_t width, std::uint32_t height,
                                          int constant, std::uint8_t rop3, std::uint16_t tag);
// Whether the image continues the open batch (7), starts one (6) or cannot
// be batched (8): 16, 24 and 32-bit SRCCOPY images (constant 2) are
// batched; a batch is a run of images that share their width, or their height.
[[nodiscard]] int DecideImageBatch(ImageBatchState* batch, std::uint16_t tag, std::uint32_t bits_per_pixel,
                                   std::uint32_t width, std::uint32_t height, int constant, std::uint8_t rop3);
// 4 when the image waits in the queue for the engine, 3 when it goes at once.
[[nodiscard]] int QueryImageColorMode(const ColorContext* context);
// The queued images of one batch through the tables and the engine, in two
// passes: 0; -1 bad arguments; -2 without memory; -6 when the engine fails.
[[nodiscard]] int ColorMatchQueuedImages(ColorContext* context, ImageQueue& queue, bool use_engine);

// Pixels of three equal bytes: the gray test of page colour detection.
[[nodiscard]] bool AllPixelsGray(const std::uint8_t* pixels, std::size_t count);
// One gray byte a pixel: (R x 77 + G x 151 + B x 28) >> 8.
void BgrToGray(const std::uint8_t* pixels, std::uint8_t* gray, std::size_t count);

}  // namespace vorlgfx
