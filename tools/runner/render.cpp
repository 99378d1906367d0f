// Drawing a document's pages with GDI calls on a printer DC.
#include "render.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "vplat/gdi.h"
#include "vplat/gdi_services.h"
#include "vplat/machine.h"
#include "vplat/message_box_services.h"
#include "vplat/user/message_box.h"

namespace runner {
namespace {

COLORREF ref(Rgb c) { return RGB((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF); }

// A picture as a DIB of another depth: the header with its colour table,
// and the bits. Indexed depths take fixed palettes, each pixel the nearest
// entry: 1 bit black and white by lightness, 4 bits 2 x 4 x 2 levels of red,
// green and blue, 8 bits 8 x 8 x 4; 16 bits are 5-5-5.
struct DepthDib {
  std::vector<std::uint8_t> info;
  std::vector<std::uint8_t> bits;
  const BITMAPINFO* bmi() const { return reinterpret_cast<const BITMAPINFO*>(info.data()); }
};

DepthDib dib_of_depth(const vplat::DibPicture& pic, int depth) {
  struct Levels {
    int r, g, b;
  };
  const Levels levels = depth == 4 ? Levels{2, 4, 2} : Levels{8, 8, 4};
  auto near = [](int v, int n) { return (v * (n - 1) + 127) / 255; };
  auto level = [](int i, int n) { return static_cast<std::uint8_t>(i * 255 / (n - 1)); };
  const int entries = depth <= 8 ? 1 << depth : 0;
  DepthDib d;
  BITMAPINFOHEADER h = pic.header;
  h.biBitCount = static_cast<WORD>(depth);
  h.biSizeImage = 0;
  h.biClrUsed = 0;
  d.info.assign(sizeof h + 4 * static_cast<std::size_t>(entries), 0);
  std::memcpy(d.info.data(), &h, sizeof h);
  for (int i = 0; i < entries; ++i) {
    std::uint8_t* e = d.info.data() + sizeof h + 4 * static_cast<std::size_t>(i);
    if (depth == 1) {
      e[0] = e[1] = e[2] = i ? 255 : 0;
    } else {
      e[2] = level(i / (levels.g * levels.b), levels.r);
      e[1] = level((i / levels.b) % levels.g, levels.g);
      e[0] = level(i % levels.b, levels.b);
    }
  }
  const int w = pic.width(), rows = pic.height();
  const std::size_t stride = (static_cast<std::size_t>(w) * depth + 31) / 32 * 4;
  d.bits.assign(stride * static_cast<std::size_t>(rows), 0);
  for (int y = 0; y < rows; ++y) {
    std::uint8_t* out = d.bits.data() + stride * static_cast<std::size_t>(y);
    for (int x = 0; x < w; ++x) {
      const std::uint8_t* p = pic.bits.data() + (static_cast<std::size_t>(y) * w + x) * 4;
      const int b = p[0], g = p[1], r = p[2];
      switch (depth) {
        case 1:
          if (r * 30 + g * 59 + b * 11 >= 12750) out[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
          break;
        case 4:
        case 8: {
          const int i = (near(r, levels.r) * levels.g + near(g, levels.g)) * levels.b + near(b, levels.b);
          if (depth == 4) out[x / 2] |= static_cast<std::uint8_t>(i << (x % 2 ? 0 : 4));
          else out[x] = static_cast<std::uint8_t>(i);
          break;
        }
        case 16: {
          const auto v = static_cast<std::uint16_t>((r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
          std::memcpy(out + 2 * x, &v, 2);
          break;
        }
        case 24:
          std::memcpy(out + 3 * x, p, 3);
          break;
        default:
          std::memcpy(out + 4 * x, p, 4);
      }
    }
  }
  return d;
}

// A GDI object deleted at the end of its scope (after it was deselected).
struct Object {
  HGDIOBJ h = nullptr;
  explicit Object(HGDIOBJ o) : h(o) {}
  ~Object() {
    if (h) DeleteObject(h);
  }
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
};

// Every call the drawer makes must succeed: a state call that failed
// (a colour, mode or object not set) would change what is drawn, so it
// fails the item like a failed drawing call.
class PageDrawer {
 public:
  PageDrawer(HDC dc, const Document& doc, const Warning& warning) : dc_(dc), doc_(doc), warning_(warning) {}

  // The last failed item was a fault of the document (a picture file that
  // cannot be read, a length the device cannot hold), not of a call.
  bool document_fault() const { return document_fault_ || out_of_reach_; }
  // Where the items drawn now stand, for warnings ("page 2, item 3"), and
  // the item's place in the document ("pages[1].items[2]").
  void at(std::string where, std::string field) {
    where_ = std::move(where);
    field_ = std::move(field);
  }

  // The device's resolution; false when it cannot be read.
  bool start() {
    dpi_x_ = GetDeviceCaps(dc_, LOGPIXELSX);
    dpi_y_ = GetDeviceCaps(dc_, LOGPIXELSY);
    return dpi_x_ > 0 && dpi_y_ > 0;
  }

  // The resolution pages are read for: the larger of the two.
  int dpi() const { return std::max(dpi_x_, dpi_y_); }

  // Device pixels of a document length. The page was read for this DC's
  // resolution, so its coordinates lie within the page's and its sizes
  // within twice that; one past an int still marks the item as out of
  // reach rather than wrapping around.
  int px(double v, bool vertical = false) const {
    const double d = v * doc_.unit_mm / 25.4 * (vertical ? dpi_y_ : dpi_x_);
    if (!(std::abs(d) < 2147483647.0)) {
      out_of_reach_ = true;
      return 0;
    }
    return static_cast<int>(std::lround(d));
  }
  int py(double v) const { return px(v, true); }

  // The last item held a length past the device's reach, and the message
  // naming its place.
  bool out_of_reach() const { return out_of_reach_; }
  std::string out_of_reach_text() const {
    return !reach_fault_.empty() ? reach_fault_ : field_ + ": " + doc_.beyond_reach(dpi());
  }

  bool draw(const Item& item, std::string& what) {
    document_fault_ = false;
    out_of_reach_ = false;
    reach_fault_.clear();
    if (auto t = std::get_if<Text>(&item)) return text(*t, what);
    if (auto s = std::get_if<Shape>(&item)) return shape(*s, what);
    if (auto i = std::get_if<Image>(&item)) return image(*i, what);
    if (auto c = std::get_if<Clip>(&item)) return clip(*c, what);
    return transform(std::get<Transform>(item), what);
  }

  // The clip and transform of a new page.
  bool reset() {
    matrix_ = Transform{}.matrix;
    return SelectClipRgn(dc_, nullptr) != RGN_ERROR && SetGraphicsMode(dc_, GM_ADVANCED) &&
           ModifyWorldTransform(dc_, nullptr, MWT_IDENTITY) && SetGraphicsMode(dc_, GM_COMPATIBLE);
  }

 private:
  bool text(const Text& t, std::string& what) {
    what = "text";
    const std::u16string s = vplat::from_utf8(t.text);
    // Whole turns make no difference; tenths of a degree of the rest do.
    const int esc = static_cast<int>(std::lround(std::fmod(t.font.angle, 360) * 10));
    // A size is at least a pixel: a height of 0 would ask for the default.
    const double em = t.font.size * dpi_y_ / 72.0;
    if (!(em < 2147483647.0)) {
      out_of_reach_ = true;
      return false;
    }
    Object font(CreateFontW(-std::max(1, static_cast<int>(std::lround(em))), 0, esc, esc,
                            t.font.bold ? FW_BOLD : FW_NORMAL, t.font.italic, t.font.underline, t.font.strikeout,
                            DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                            DEFAULT_PITCH | FF_DONTCARE, vplat::from_utf8(t.font.face).c_str()));
    if (!font.h) return false;
    HGDIOBJ old = SelectObject(dc_, font.h);
    if (!old) return false;
    if (!face_found(t.font.face)) {
      SelectObject(dc_, old);
      return false;
    }
    const UINT h = t.align == "center" ? TA_CENTER : t.align == "right" ? TA_RIGHT : TA_LEFT;
    const UINT v = t.valign == "baseline" ? TA_BASELINE : t.valign == "bottom" ? TA_BOTTOM : TA_TOP;
    bool ok = SetTextColor(dc_, ref(t.color)) != CLR_INVALID && background(t.background) &&
              SetTextAlign(dc_, h | v) != GDI_ERROR &&
              TextOutW(dc_, px(t.x), py(t.y), s.data(), static_cast<int>(s.size()));
    ok = SelectObject(dc_, old) && ok;
    return ok;
  }

  // A face the machine does not have prints in another, which the user is
  // told once a face; false when the face in use cannot be read.
  bool face_found(const std::string& asked) {
    WCHAR used[LF_FACESIZE * 2] = {};
    if (GetTextFaceW(dc_, static_cast<int>(std::size(used)), used) <= 0) return false;
    if (vplat::equal_nocase(vplat::from_utf8(asked), vplat::wview(used)) || !warned_faces_.insert(asked).second)
      return true;
    if (warning_)
      warning_(where_ + ": the machine has no font \"" + asked + "\"; the text prints in \"" +
               vplat::to_utf8(vplat::wview(used)) + "\"");
    return true;
  }

  // An opaque box of the colour behind what follows, or none.
  bool background(const std::optional<Rgb>& color) {
    if (!SetBkMode(dc_, color ? OPAQUE : TRANSPARENT)) return false;
    return !color || SetBkColor(dc_, ref(*color)) != CLR_INVALID;
  }

  HPEN make_pen(const Pen& p) {
    const DWORD style = p.style == "dash"         ? PS_DASH
                        : p.style == "dot"        ? PS_DOT
                        : p.style == "dashdot"    ? PS_DASHDOT
                        : p.style == "dashdotdot" ? PS_DASHDOTDOT
                        : p.style == "null"       ? PS_NULL
                                                  : PS_SOLID;
    if (p.width <= 0 || style == PS_NULL) return CreatePen(static_cast<int>(style), 0, ref(p.color));
    const DWORD cap = p.cap == "square" ? PS_ENDCAP_SQUARE : p.cap == "flat" ? PS_ENDCAP_FLAT : PS_ENDCAP_ROUND;
    const DWORD join = p.join == "bevel" ? PS_JOIN_BEVEL : p.join == "miter" ? PS_JOIN_MITER : PS_JOIN_ROUND;
    LOGBRUSH lb{BS_SOLID, ref(p.color), 0};
    return ExtCreatePen(PS_GEOMETRIC | style | cap | join, static_cast<DWORD>(std::max(1, px(p.width))), &lb, 0, nullptr);
  }

  HBRUSH make_brush(const Fill& f) {
    if (f.hatch.empty()) return CreateSolidBrush(ref(f.color));
    const int style = f.hatch == "horizontal"  ? HS_HORIZONTAL
                      : f.hatch == "vertical"  ? HS_VERTICAL
                      : f.hatch == "fdiagonal" ? HS_FDIAGONAL
                      : f.hatch == "bdiagonal" ? HS_BDIAGONAL
                      : f.hatch == "cross"     ? HS_CROSS
                                               : HS_DIAGCROSS;
    return CreateHatchBrush(style, ref(f.color));
  }

  std::vector<POINT> points(const std::vector<std::array<double, 2>>& pts) const {
    std::vector<POINT> out;
    for (const auto& p : pts) out.push_back({px(p[0]), py(p[1])});
    return out;
  }

  bool path(const std::vector<Segment>& segments) {
    if (!BeginPath(dc_)) return false;
    bool ok = true;
    for (const Segment& s : segments) {
      if (s.op == "move") ok = ok && MoveToEx(dc_, px(s.v[0]), py(s.v[1]), nullptr);
      else if (s.op == "line") ok = ok && LineTo(dc_, px(s.v[0]), py(s.v[1]));
      else if (s.op == "close") ok = ok && CloseFigure(dc_);
      else {
        const POINT b[3] = {{px(s.v[0]), py(s.v[1])}, {px(s.v[2]), py(s.v[3])}, {px(s.v[4]), py(s.v[5])}};
        ok = ok && PolyBezierTo(dc_, b, 3);
      }
    }
    // The path is ended whatever happened, so the DC does not go on recording.
    return EndPath(dc_) && ok;
  }

  bool shape(const Shape& s, std::string& what) {
    what = s.kind;
    Object pen(s.pen ? static_cast<HGDIOBJ>(make_pen(*s.pen)) : nullptr);
    Object brush(s.fill ? static_cast<HGDIOBJ>(make_brush(*s.fill)) : nullptr);
    if ((s.pen && !pen.h) || (s.fill && !brush.h)) return false;
    const HGDIOBJ use_pen = pen.h ? pen.h : GetStockObject(NULL_PEN);
    const HGDIOBJ use_brush = brush.h ? brush.h : GetStockObject(NULL_BRUSH);
    if (!use_pen || !use_brush) return false;
    HGDIOBJ old_pen = SelectObject(dc_, use_pen);
    if (!old_pen) return false;
    HGDIOBJ old_brush = SelectObject(dc_, use_brush);
    if (!old_brush) {
      SelectObject(dc_, old_pen);
      return false;
    }
    bool ok = background(s.fill ? s.fill->background : std::nullopt) &&
              SetPolyFillMode(dc_, s.winding ? WINDING : ALTERNATE) && draw_shape(s);
    // Both go back, whatever happened.
    ok = SelectObject(dc_, old_pen) && ok;
    ok = SelectObject(dc_, old_brush) && ok;
    return ok;
  }

  bool draw_shape(const Shape& s) {
    BOOL ok = FALSE;
    const int l = px(s.x), t = py(s.y), r = px(s.x + s.w), b = py(s.y + s.h);
    if (s.kind == "rect") ok = s.radius > 0 ? RoundRect(dc_, l, t, r, b, 2 * px(s.radius), 2 * py(s.radius))
                                            : Rectangle(dc_, l, t, r, b);
    else if (s.kind == "ellipse") ok = Ellipse(dc_, l, t, r, b);
    else if (s.kind == "line") {
      const auto pts = points(s.points);
      ok = Polyline(dc_, pts.data(), static_cast<int>(pts.size()));
    } else if (s.kind == "polygon") {
      const auto pts = points(s.points);
      ok = Polygon(dc_, pts.data(), static_cast<int>(pts.size()));
    } else {
      ok = path(s.segments) && (s.pen && s.fill ? StrokeAndFillPath(dc_) : s.fill ? FillPath(dc_) : StrokePath(dc_));
    }
    return ok;
  }

  bool image(const Image& im, std::string& what) {
    what = "image " + im.file.string();
    const Picture* pic = picture(im, what);
    if (!pic) return false;
    // Missing sides: from the other side and the picture's shape, or the
    // picture's own size at 96 pixels per inch.
    const double natural_w = pic->width * 25.4 / 96 / doc_.unit_mm, natural_h = pic->height * 25.4 / 96 / doc_.unit_mm;
    double w = im.w.value_or(0), h = im.h.value_or(0);
    if (!im.w && !im.h) {
      w = natural_w;
      h = natural_h;
    } else if (!im.w) {
      w = h * pic->width / pic->height;
    } else if (!im.h) {
      h = w * pic->height / pic->width;
    }
    // A side that follows from the other must lie within reach as the
    // document's own lengths do.
    if (im.w.has_value() != im.h.has_value()) {
      const double limit = doc_.reach(dpi());
      const auto beyond = [&](double x, double y) {
        const auto& m = matrix_;
        return !(std::abs(x) <= limit && std::abs(y) <= limit && std::abs(m[0] * x + m[2] * y + m[4]) <= limit &&
                 std::abs(m[1] * x + m[3] * y + m[5]) <= limit);
      };
      if (beyond(im.x + w, im.y) || beyond(im.x, im.y + h) || beyond(im.x + w, im.y + h)) {
        reach_fault_ = field_ + (im.w ? ".w" : ".h") + ": with the picture's shape, makes a " +
                       (im.w ? "height" : "width") + " that " + doc_.beyond_reach(dpi());
        out_of_reach_ = true;
        return false;
      }
    }
    const int x = px(im.x), y = py(im.y), dw = px(w), dh = py(h);
    if (out_of_reach_) return false;
    return StretchDIBits(dc_, x, y, dw, dh, 0, 0, pic->width, pic->height, pic->dib.bits.data(), pic->dib.bmi(),
                         DIB_RGB_COLORS, SRCCOPY) > 0;
  }

  // A picture file decoded once for the document, as an application keeps a
  // picture it draws on many pages; null (with why in `what`) when it cannot
  // be read.
  struct Picture {
    DepthDib dib;
    int width = 0, height = 0;
  };
  const Picture* picture(const Image& im, std::string& what) {
    const auto file = im.file.is_absolute() ? im.file : doc_.folder / im.file;
    const auto key = std::make_pair(file.string(), im.depth);
    if (auto it = pictures_.find(key); it != pictures_.end()) return &it->second;
    vplat::DibPicture pic;
    std::string why;
    if (!vplat::read_png(file, pic, &why)) {
      what += ": " + why;
      document_fault_ = true;
      return nullptr;
    }
    Picture made{dib_of_depth(pic, im.depth), pic.width(), pic.height()};
    return &pictures_.emplace(key, std::move(made)).first->second;
  }

  bool clip(const Clip& c, std::string& what) {
    what = "clip";
    if (c.kind == "none") return SelectClipRgn(dc_, nullptr) != RGN_ERROR;
    if (c.kind == "path") return path(c.segments) && SelectClipPath(dc_, RGN_COPY);
    Object rgn(c.kind == "rect" ? CreateRectRgn(px(c.x), py(c.y), px(c.x + c.w), py(c.y + c.h))
                                : CreateEllipticRgn(px(c.x), py(c.y), px(c.x + c.w), py(c.y + c.h)));
    return rgn.h && SelectClipRgn(dc_, static_cast<HRGN>(rgn.h)) != RGN_ERROR;
  }

  bool transform(const Transform& t, std::string& what) {
    what = "transform";
    if (!SetGraphicsMode(dc_, GM_ADVANCED)) return false;
    if (t.reset) {
      matrix_ = Transform{}.matrix;
      return ModifyWorldTransform(dc_, nullptr, MWT_IDENTITY);
    }
    const XFORM x{static_cast<FLOAT>(t.matrix[0]), static_cast<FLOAT>(t.matrix[1]), static_cast<FLOAT>(t.matrix[2]),
                  static_cast<FLOAT>(t.matrix[3]), static_cast<FLOAT>(px(t.matrix[4])),
                  static_cast<FLOAT>(py(t.matrix[5]))};
    if (out_of_reach_ || !SetWorldTransform(dc_, &x)) return false;
    matrix_ = t.matrix;
    return true;
  }

  HDC dc_;
  const Document& doc_;
  const Warning& warning_;
  std::string where_;
  std::set<std::string> warned_faces_;
  bool document_fault_ = false;
  mutable bool out_of_reach_ = false;
  std::string reach_fault_;
  std::array<double, 6> matrix_ = Transform{}.matrix;  // the page's transform, offsets in document units
  std::string field_;
  int dpi_x_ = 300, dpi_y_ = 300;
  std::map<std::pair<std::string, int>, Picture> pictures_;
};

// What the driver told the user in the message boxes it showed from the
// `from`th on: nobody sees the runner's boxes, so a question took its
// default answer, and that is the driver's reason for a job it stopped.
// Each box on one line, its blanks and control characters one space.
// Empty when it said nothing.
std::string driver_said(std::size_t from) {
  std::string out;
  const std::vector<vplat::MessageBoxRecord> boxes = vplat::message_boxes();
  for (std::size_t k = from; k < boxes.size(); ++k) {
    const vplat::MessageBoxRecord& box = boxes[k];
    std::string text;
    for (const char c : vplat::to_utf8(box.text)) {
      const bool blank = c == ' ' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
      if (blank && (text.empty() || text.back() == ' ')) continue;
      text += blank ? ' ' : c;
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    const UINT buttons = box.type & 0xF;
    std::string answer;
    if (buttons == MB_YESNO) answer = box.answer == IDYES ? "Yes" : box.answer == IDNO ? "No" : "";
    else if (buttons == MB_OKCANCEL) answer = box.answer == IDOK ? "OK" : box.answer == IDCANCEL ? "Cancel" : "";
    out += std::string(out.empty() ? "" : "; ") + "the driver " + (answer.empty() ? "said" : "asked") + " \"" +
           text + "\"" + (answer.empty() ? "" : " and took its default answer, " + answer);
  }
  return out;
}

// A failed step's message: what the driver said while the job printed
// (`boxes` is how many boxes were shown before it started), and the error
// the failed call or the driver gave.
std::string error_text(const std::string& what, std::size_t boxes) {
  const DWORD e = GetLastError();
  const std::string said = driver_said(boxes);
  std::string text = what + " failed";
  if (!said.empty()) {
    text += ": " + said;
  } else if (e != 0) {
    // Without the driver's words, the system's for the error: a number
    // alone tells the user nothing.
    WCHAR system[512] = {};
    if (FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, e, 0, system, 512,
                       nullptr) > 0) {
      std::string words = vplat::to_utf8(system);
      while (!words.empty() && (words.back() == '\n' || words.back() == '\r')) words.pop_back();
      text += ": " + words;
    }
  }
  // Without the driver's words the error is all there is to say, 0 too.
  if (e != 0 || said.empty()) text += " (error " + std::to_string(e) + ")";
  return text;
}

}  // namespace

std::optional<DWORD> print_document(const Document& doc, const std::string& printer,
                                    const std::vector<std::uint8_t>& devmode, const Progress& progress,
                                    std::string& error, bool* document_fault, const Warning& warning,
                                    const Started& started) {
  const std::size_t boxes = vplat::message_boxes().size();
  auto error_text = [&](const std::string& what) { return runner::error_text(what, boxes); };
  const std::u16string name = vplat::from_utf8(printer);
  HDC dc = CreateDCW(nullptr, name.c_str(), nullptr, reinterpret_cast<const DEVMODEW*>(devmode.data()));
  if (!dc) {
    error = error_text("making a DC for " + printer);
    return std::nullopt;
  }
  const std::u16string title = vplat::from_utf8(doc.title.empty() ? "Document" : doc.title);
  DOCINFOW di{sizeof(DOCINFOW), title.c_str(), nullptr, nullptr, 0};
  const int job = StartDocW(dc, &di);
  if (job <= 0) {
    error = error_text("starting the document");
    DeleteDC(dc);
    return std::nullopt;
  }
  if (started && !started(static_cast<DWORD>(job), error)) {
    AbortDoc(dc);
    DeleteDC(dc);
    return std::nullopt;
  }
  PageDrawer drawer(dc, doc, warning);
  if (!drawer.start()) {
    error = error_text("reading the device's resolution");
    AbortDoc(dc);
    DeleteDC(dc);
    return std::nullopt;
  }
  const std::size_t pages = doc.page_count();
  for (std::size_t p = 0; p < pages; ++p) {
    if (progress) progress(p + 1, pages);
    // One page is held at a time: read here, dropped at the end of the turn.
    const std::optional<Page> page = doc.read_page(p, error, drawer.dpi());
    if (!page) {
      if (document_fault) *document_fault = true;
      AbortDoc(dc);
      DeleteDC(dc);
      return std::nullopt;
    }
    const std::string where = "page " + std::to_string(p + 1);
    if (StartPage(dc) <= 0) {
      error = error_text(where + ": starting it");
      AbortDoc(dc);
      DeleteDC(dc);
      return std::nullopt;
    }
    if (!drawer.reset()) {
      error = error_text(where + ": its clip and transform");
      AbortDoc(dc);
      DeleteDC(dc);
      return std::nullopt;
    }
    for (std::size_t i = 0; i < page->items.size(); ++i) {
      std::string what;
      const std::string item = where + ", item " + std::to_string(i + 1);
      drawer.at(item, "pages[" + std::to_string(p) + "].items[" + std::to_string(i) + "]");
      const bool drawn = drawer.draw(page->items[i], what);
      if (!drawn || drawer.document_fault()) {
        // A fault of the document names no error of a call.
        if (drawer.document_fault() && document_fault) *document_fault = true;
        error = drawer.out_of_reach()    ? drawer.out_of_reach_text()
                : drawer.document_fault() ? item + " (" + what + ")"
                                          : error_text(item + " (" + what + ")");
        AbortDoc(dc);
        DeleteDC(dc);
        return std::nullopt;
      }
    }
    if (EndPage(dc) <= 0) {
      error = error_text(where + ": ending it");
      AbortDoc(dc);
      DeleteDC(dc);
      return std::nullopt;
    }
  }
  const int ended = EndDoc(dc);
  DeleteDC(dc);
  if (ended <= 0) {
    error = error_text("ending the document");
    return std::nullopt;
  }
  return static_cast<DWORD>(job);
}

}  // namespace runner
