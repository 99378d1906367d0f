// One overlay text drawn with GDI on the application's printer DC: its font
// scaled to the device, its size measured, its frame, its placement on the
// page, and one drawing per repetition.
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/escapes/escape_sender.h"
#include "core/overlays/page_overlays.h"
#include "vplat/bytes.h"

namespace vorlui {
namespace {

// Widening of an italic text's box by its slant (tan 15 degrees).
constexpr float kItalicSlant = 0.2679492f;
// A frame's pen is this part of the font height: bold, any other weight.
constexpr float kBoldPenPart = 0.07f;
constexpr float kPenPart = 0.06f;
constexpr LONG kBoldWeight = 700;
// A rectangle frame's box is the text's size times this, plus the pen.
constexpr float kRectangleMargin = 1.2f;

// GDI objects selected into the DC, put back and deleted with the owner;
// the DC's state is restored last.
class DcScope {
 public:
  explicit DcScope(HDC dc) : dc_(dc), saved_(SaveDC(dc)) {}
  // A destructor cannot answer; callers that need the answer call Restore.
  ~DcScope() { (void)Restore(); }
  DcScope(const DcScope&) = delete;
  DcScope& operator=(const DcScope&) = delete;

  bool saved() const { return saved_ != 0; }
  // Puts the DC back as it was; false when its objects or its state could
  // not be put back (what the application draws next would change).
  bool Restore() {
    bool ok = true;
    for (auto it = selected_.rbegin(); it != selected_.rend(); ++it) ok = SelectObject(dc_, it->previous) && ok;
    for (auto it = selected_.rbegin(); it != selected_.rend(); ++it) DeleteObject(it->object);
    selected_.clear();
    if (saved_) ok = RestoreDC(dc_, saved_) && ok;
    saved_ = 0;
    return ok;
  }
  // Selects a new object; false (and the object deleted) when it is null or
  // cannot be selected.
  bool Select(HGDIOBJ object) {
    if (!object) return false;
    HGDIOBJ previous = SelectObject(dc_, object);
    if (!previous) {
      DeleteObject(object);
      return false;
    }
    selected_.push_back({object, previous});
    return true;
  }

 private:
  struct Selected {
    HGDIOBJ object;
    HGDIOBJ previous;
  };
  HDC dc_;
  int saved_;
  std::vector<Selected> selected_;
};

POINT Truncated(StampPoint p) { return {static_cast<LONG>(p.x), static_cast<LONG>(p.y)}; }

StampSize AreaSize(const float (&area)[4]) { return {std::fabs(area[2] - area[0]), std::fabs(area[3] - area[1])}; }

}  // namespace

int ComputeFrameCorners(const StampPlacement& placement, FrameKind kind, StampSize box, float pen, std::int32_t index,
                        std::array<POINT, 4>& corners) {
  const float q = pen / 2;
  StampPoint mapped{};
  if (kind == FrameKind::Rectangle) {
    const StampPoint points[4] = {
        {q, q}, {q + box.width - pen, q}, {q + box.width - pen, q + box.height - pen}, {q, q + box.height - pen}};
    for (int i = 0; i < 4; ++i) {
      if (MapTiledPoint(&placement, &points[i], index, &mapped) != 0) return 0;
      corners[static_cast<std::size_t>(i)] = Truncated(mapped);
    }
    return 1;
  }
  if (kind == FrameKind::Circle) {
    const StampPoint centre{box.width / 2, box.height / 2};
    if (MapTiledPoint(&placement, &centre, index, &mapped) != 0) return 0;
    corners[0] = Truncated({mapped.x - box.width / 2 + q, mapped.y - box.height / 2 + q});
    corners[1] = Truncated({mapped.x + box.width / 2 - q, mapped.y + box.height / 2 - q});
    corners[2] = corners[3] = POINT{0, 0};
    return 1;
  }
  return 0;
}

LOGFONTW OverlayDeviceFont(const OverlayText& overlay) {
  LOGFONTW font = overlay.font;
  font.lfHeight = -MulDiv(overlay.font.lfHeight, overlay.resolution, 72);
  font.lfWidth = -MulDiv(overlay.font.lfWidth, overlay.resolution, 72);
  return font;
}

int LayOutOverlayText(HDC dc, const OverlayText& overlay, StampSize area, OverlayLayout& out) {
  RECT measured{0, 0, 0, 0};
  if (!DrawTextW(dc, overlay.text, -1, &measured, DT_CALCRECT | DT_NOCLIP)) return -1;
  float w = static_cast<float>(measured.right - measured.left);
  const float h = static_cast<float>(measured.bottom - measured.top);
  if (overlay.font.lfItalic) w += h * kItalicSlant;

  out = OverlayLayout{};
  out.box = {w, h};
  if (overlay.frame == FrameKind::Rectangle || overlay.frame == FrameKind::Circle) {
    // A font height given as a character height is negative; the pen is as
    // wide either way.
    const float part = overlay.font.lfWeight == kBoldWeight ? kBoldPenPart : kPenPart;
    out.pen = static_cast<float>(std::abs(MulDiv(overlay.font.lfHeight, overlay.resolution, 72))) * part;
    if (overlay.frame == FrameKind::Rectangle) {
      out.box = {w * kRectangleMargin + out.pen, h * kRectangleMargin + out.pen};
    } else {
      const float side = std::sqrt(w * w + h * h) + 2 * out.pen;
      out.box = {side, side};
    }
    out.text_at = {(out.box.width - w) * 0.5f, (out.box.height - h) * 0.5f};
  }
  const auto angle = static_cast<std::int16_t>(overlay.font.lfEscapement / 10);
  out.count = ComputeStampPlacement(&area, &out.box, angle, static_cast<std::uint16_t>(overlay.frame),
                                    overlay.placement, &out.placement);
  return out.count < 0 ? -1 : 1;
}

int DrawOverlayText(HDC dc, const PageFrame& frame, const OverlayText& overlay) {
  if (!dc) return -1;
  DcScope scope(dc);
  if (!scope.saved()) return -1;
  // Every call counts: a mode, colour or clip not set would change what is
  // printed.
  if (!SetMapMode(dc, MM_TEXT) || SetTextAlign(dc, TA_LEFT) == GDI_ERROR || !SetViewportOrgEx(dc, 0, 0, nullptr) ||
      !SetBkMode(dc, TRANSPARENT) || SelectClipRgn(dc, nullptr) == RGN_ERROR)
    return -1;

  const LOGFONTW font = OverlayDeviceFont(overlay);
  if (!scope.Select(CreateFontIndirectW(&font))) return -1;
  OverlayLayout layout;
  if (LayOutOverlayText(dc, overlay, AreaSize(overlay.area_a ? frame.area_a : frame.area_b), layout) < 0) return -1;
  POINT origin{0, 0};
  if (!GetWindowOrgEx(dc, &origin)) return -1;
  if (overlay.frame == FrameKind::Rectangle || overlay.frame == FrameKind::Circle) {
    if (!scope.Select(CreatePen(PS_SOLID, static_cast<int>(layout.pen), overlay.colour))) return -1;
    LOGBRUSH hollow{BS_NULL, 0, 0};
    if (!scope.Select(CreateBrushIndirect(&hollow))) return -1;
  }
  StampPlacement placement = layout.placement;
  const std::int32_t n = layout.count;
  const StampSize box = layout.box;
  const StampPoint text_at = layout.text_at;
  const float pen = layout.pen;
  placement.tx += static_cast<float>(origin.x);
  placement.ty += static_cast<float>(origin.y);

  if (!SetROP2(dc, R2_COPYPEN) || SetTextColor(dc, overlay.colour) == CLR_INVALID) return -1;
  StampPoint p0{};
  if (n > 0 && MapTiledPoint(&placement, &text_at, 0, &p0) != 0) return -1;
  const int length = static_cast<int>(std::char_traits<char16_t>::length(overlay.text));
  for (std::int32_t i = 0; i < n; ++i) {
    StampPoint pi{};
    if (MapTiledPoint(&placement, &text_at, i, &pi) != 0) return -1;
    // The graphics DLL moves what follows an offset escape by that offset, so
    // text and frame are both drawn less the offset sent: a repeated text at
    // its first place, an aligned one at the origin of the moved page. On the
    // logical page's own area an aligned text needs no offset.
    POINT sent{0, 0};
    if (overlay.placement == 0) {
      const POINT a = Truncated(pi), b = Truncated(p0);
      sent = {a.x - b.x, a.y - b.y};
    } else if (!overlay.area_a) {
      sent = Truncated(p0);
    }
    if (overlay.placement == 0 || !overlay.area_a) {
      std::uint8_t offset[escape::kOffsetEscapeBytes];
      vbytes::store_u32(offset, static_cast<std::uint32_t>(sent.x));
      vbytes::store_u32(offset + 4, static_cast<std::uint32_t>(sent.y));
      if (!SendEscape(dc, PrivateEscapeCode::OverlayOffset, offset)) return -1;
    }
    const POINT at = Truncated(pi);
    if (!TextOutW(dc, at.x - sent.x, at.y - sent.y, overlay.text, length)) return -1;
    if (overlay.frame == FrameKind::None) continue;
    std::array<POINT, 4> corners{};
    if (!ComputeFrameCorners(placement, overlay.frame, box, pen, i, corners)) return -1;
    for (POINT& c : corners) c = {c.x - sent.x, c.y - sent.y};
    const BOOL drawn = overlay.frame == FrameKind::Rectangle
                           ? Polygon(dc, corners.data(), 4)
                           : Ellipse(dc, corners[0].x, corners[0].y, corners[1].x, corners[1].y);
    if (!drawn) return -1;
  }
  return scope.Restore() ? 1 : -1;
}

}  // namespace vorlui
