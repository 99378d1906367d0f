// Which overlays are due at a page's or the document's end, and the
// watermark and annotation texts drawn for them.
#include "core/overlays/page_overlays.h"

#include <optional>
#include <string>

#include "core/escapes/escape_sender.h"
#include "core/escapes/job_transfer.h"
#include "core/jobs/job_records.h"
#include "core/utilities/ui_text.h"
#include "pclcommon/base/resource_ids.h"
#include "pclcommon/settings/settings_view.h"
#include "vplat/bytes.h"

using vorl::DDMID;

namespace vorlui {
namespace {

// The length of the text put after the page number of the annotation.
constexpr int kPageNumberSuffixChars = 20;
constexpr std::u16string_view kJoin = u" : ";

// The bracket escapes' four answer bytes, which vorlui does not use.
using BracketAnswer = std::array<std::uint8_t, escape::kFlagEscapeBytes>;

bool Bracket(HDC dc, PrivateEscapeCode code, std::uint32_t value) {
  BracketAnswer unused{};
  return SendEscapeU32(dc, code, value, unused);
}

int DrawWatermarkOverlay(HDC dc, const SettingsView& settings, const PageFrame& frame) {
  if (!Bracket(dc, PrivateEscapeCode::WatermarkPass, escape::kPassBegin)) return -1;
  int result = -1;
  const SettingResult<std::u16string_view> text = settings.Text(DDMID::WatermarkText);
  const SettingResult<LOGFONTW> font = settings.Font(DDMID::WatermarkFont);
  const SettingResult<std::int32_t> repeat = settings.Int(DDMID::WatermarkRepeat);
  if (text && font && repeat) {
    const std::u16string terminated(*text);
    OverlayText overlay;
    overlay.text = terminated.c_str();
    overlay.font = *font;
    overlay.colour = settings.Unsigned(DDMID::WatermarkColor).value_or(0);
    overlay.resolution = settings.Int(DDMID::PrintQuality).value_or(0);
    overlay.area_a = *repeat == 0;
    overlay.placement =
        overlay.area_a ? static_cast<std::uint16_t>(settings.Unsigned(DDMID::WatermarkPosition).value_or(0)) : 0;
    overlay.frame = static_cast<FrameKind>(settings.Unsigned(DDMID::WatermarkFrame).value_or(0));
    result = DrawOverlayText(dc, frame, overlay);
  }
  // Left open, the bracket would draw the rest of the job as watermark.
  if (!Bracket(dc, PrivateEscapeCode::WatermarkPass, escape::kPassEnd)) result = -1;
  return result;
}

// The page number and the text after it; nothing when that text cannot be
// loaded (the page number would print without it).
std::optional<std::u16string> PageNumberText(std::uint16_t page) {
  const int number = page;
  const std::u16string suffix = LoadResourceText(vorlres::id(vorlres::StringId::kPageNumberSuffix), kPageNumberSuffixChars);
  if (suffix.empty()) return std::nullopt;
  return FormatIntegers(u"%d", std::span<const int>(&number, 1)) + suffix;
}

int DrawAnnotationOverlay(HDC dc, const SettingsView& settings, const PageFrame& frame) {
  AnnotationBytes bytes{};
  AnnotationItems items;
  if (!ReadEscape(dc, PrivateEscapeCode::ReadAnnotations, bytes) || !ReadAnnotationBlock(bytes, items)) return -1;
  if (items.present == 0) return 1;
  if (!Bracket(dc, PrivateEscapeCode::AnnotationPass, escape::kPassBegin)) return -1;

  OverlayText overlay;
  overlay.colour = settings.Unsigned(DDMID::AnnotationColor).value_or(0);
  overlay.resolution = settings.Int(DDMID::PrintQuality).value_or(0);
  const SettingResult<LOGFONTW> font = settings.Font(DDMID::AnnotationFont);
  overlay.font = font.value_or(LOGFONTW{});
  int result = font ? 1 : -1;
  constexpr auto kPage = static_cast<std::size_t>(AnnotationItem::PageNumber);
  if (items.positions[kPage] != escape::kAnnotationItemOff) {
    const std::optional<std::u16string> page_number = PageNumberText(items.page);
    if (!page_number) result = -1;
    items.texts[kPage] = page_number.value_or(u"");
  }

  std::array<std::uint16_t, escape::kAnnotationItems> codes = items.positions;
  constexpr auto kOwner = static_cast<std::size_t>(AnnotationItem::Owner);
  for (std::size_t i = 0; result == 1 && i < codes.size(); ++i) {
    if (codes[i] == escape::kAnnotationItemOff) continue;
    // Items at the same place are one text, in item order.
    std::u16string text = items.texts[i];
    for (std::size_t j = i + 1; j < codes.size(); ++j) {
      if (codes[j] != codes[i]) continue;
      codes[j] = escape::kAnnotationItemOff;
      if (j == kOwner && items.texts[j].empty()) continue;
      text.append(kJoin).append(items.texts[j]);
    }
    overlay.text = text.c_str();
    overlay.placement = codes[i];
    result = DrawOverlayText(dc, frame, overlay);
  }
  // The bracket is closed after a failed drawing too: left open, the
  // graphics DLL would draw the rest of the job as annotation.
  if (!Bracket(dc, PrivateEscapeCode::AnnotationPass, escape::kPassEnd)) result = -1;
  return result;
}

// The extra page of ENDDOC, ended when the overlays are drawn. Its own
// ENDPAGE event would ask for the overlays of a page again and draw the
// annotation a second time, its watermark under the offset the annotation
// left: the page is marked in the job record while it lasts.
class OwnPage {
 public:
  OwnPage(HANDLE printer, HDC dc) : job_(FindJobRecord(printer)), dc_(dc) {}
  // A destructor cannot answer; the drawing path calls End itself.
  ~OwnPage() { (void)End(); }
  OwnPage(const OwnPage&) = delete;
  OwnPage& operator=(const OwnPage&) = delete;

  // False when the page cannot be started.
  bool Start() {
    if (job_) job_->own_page = true;
    started_ = StartPage(dc_) > 0;
    return started_;
  }
  // Ends the page when it was started (its own ENDPAGE event still sees it
  // marked): false when that fails.
  bool End() {
    bool ok = true;
    if (started_) {
      started_ = false;
      ok = EndPage(dc_) > 0;
    }
    if (job_) job_->own_page = false;
    return ok;
  }

 private:
  JobRecord* job_;
  HDC dc_;
  bool started_ = false;
};

}  // namespace

bool ReadPageFrame(std::span<const std::uint8_t> bytes, PageFrame& out) {
  if (bytes.size() != escape::kPageFrameBytes) return false;
  vbytes::ByteReader in(bytes);
  bool ok = in.i32(out.sheet_due) && in.i32(out.page_due) && in.i32(out.annotation_due);
  for (float& v : out.area_a) ok = ok && in.f32(v);
  for (float& v : out.area_b) ok = ok && in.f32(v);
  return ok;
}

int DrawPageEndOverlays(HANDLE printer, HDC dc, std::uint32_t when) {
  std::array<std::uint8_t, escape::kPageFrameBytes> answer{};
  std::uint8_t when_bytes[4];
  vbytes::store_u32(when_bytes, when);
  // A graphics DLL that does not take the escape (answer 0) has no overlays;
  // one that fails it (a negative answer) fails the page: its overlays would
  // be missing.
  const int asked = EscapeAnswer(dc, PrivateEscapeCode::PageFrame, when_bytes, answer);
  if (asked < 0) return -1;
  PageFrame frame;
  if (asked == 0 || !ReadPageFrame(answer, frame)) return 1;
  if (!frame.sheet_due && !frame.page_due && !frame.annotation_due) return 1;
  alignas(8) std::uint8_t block[vorl::kSettingsBlockSize] = {};
  const int read = EscapeAnswer(dc, PrivateEscapeCode::ReadSettings, {}, block);
  if (read < 0) return -1;
  if (read == 0) return 1;
  const SettingsView settings = SettingsView::OfBlock(block, nullptr);

  // Every overlay due is drawn; any that fails fails the event.
  const bool at_end = when == escape::kAtEndOfDocument;
  OwnPage own(printer, dc);
  bool failed = false;
  if (frame.page_due) failed |= DrawWatermarkOverlay(dc, settings, frame) != 1;
  if (frame.sheet_due) {
    if (at_end) failed |= !own.Start();
    failed |= DrawWatermarkOverlay(dc, settings, frame) != 1;
  }
  if (frame.annotation_due) {
    if (at_end && !frame.sheet_due) failed |= !own.Start();
    failed |= DrawAnnotationOverlay(dc, settings, frame) != 1;
  }
  failed |= !own.End();
  return failed ? -1 : 1;
}

bool IsOwnOverlayPage(HANDLE printer) {
  const JobRecord* job = FindJobRecord(printer);
  return job && job->own_page;
}

}  // namespace vorlui
