// Reading print documents from JSON, with the place of every fault named.
#include "document.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "document_split.h"

namespace runner {
namespace {

using json = nlohmann::json;

// A NUL cannot pass where the text goes (a document name, a face, a file
// name): the rest would be cut off, so it is refused wherever it stands.
constexpr const char* kNoNul = "must not hold a NUL (\\u0000)";
bool holds_nul(const std::string& s) { return s.find('\0') != std::string::npos; }

// Reads the fields of one JSON object, refusing keys it does not know.
class Obj {
 public:
  Obj(const json& j, std::string path, std::string& error) : j_(j), path_(std::move(path)), error_(error) {
    if (!j_.is_object()) fail(path_, "must be an object");
  }

  bool ok() const { return error_.empty(); }
  bool fail(const std::string& where, const std::string& what) {
    if (error_.empty()) error_ = where + ": " + what;
    return false;
  }
  std::string at(const std::string& key) const { return path_ + "." + key; }
  bool has(const std::string& key) {
    known_.insert(key);
    return j_.is_object() && j_.contains(key);
  }
  const json& get(const std::string& key) { return j_[key]; }

  void number(const std::string& key, double& out, bool required = false, bool positive = false) {
    if (!has(key)) {
      if (required) fail(at(key), "is missing");
      return;
    }
    const json& v = j_[key];
    if (!v.is_number() || !std::isfinite(v.get<double>()) || (positive && v.get<double>() <= 0)) {
      fail(at(key), positive ? "must be a positive number" : "must be a number");
      return;
    }
    out = v.get<double>();
  }
  void text(const std::string& key, std::string& out, bool required = false) {
    if (!has(key)) {
      if (required) fail(at(key), "is missing");
      return;
    }
    if (!j_[key].is_string()) fail(at(key), "must be a string");
    else if (holds_nul(j_[key].get_ref<const std::string&>())) fail(at(key), kNoNul);
    else out = j_[key].get<std::string>();
  }
  void choice(const std::string& key, std::string& out, std::initializer_list<const char*> allowed) {
    std::string v = out;
    text(key, v);
    for (const char* a : allowed)
      if (v == a) {
        out = v;
        return;
      }
    std::string list;
    for (const char* a : allowed) list += std::string(list.empty() ? "" : ", ") + a;
    fail(at(key), "must be one of " + list);
  }
  void flag(const std::string& key, bool& out) {
    if (!has(key)) return;
    if (!j_[key].is_boolean()) fail(at(key), "must be true or false");
    else out = j_[key].get<bool>();
  }
  bool colour(const std::string& key, Rgb& out, bool required = false) {
    if (!has(key)) {
      if (required) fail(at(key), "is missing");
      return false;
    }
    const json& v = j_[key];
    if (!v.is_string() || v.get<std::string>().size() != 7 || v.get<std::string>()[0] != '#' ||
        v.get<std::string>().find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos)
      return fail(at(key), "must be a colour written #RRGGBB");
    out = static_cast<Rgb>(std::stoul(v.get<std::string>().substr(1), nullptr, 16));
    return true;
  }
  // Faults any key that no reader asked about.
  void done() {
    if (!j_.is_object()) return;
    for (auto it = j_.begin(); it != j_.end(); ++it)
      if (!known_.count(it.key())) {
        fail(at(it.key()), "is not a known field");
        return;
      }
  }

 private:
  const json& j_;
  std::string path_;
  std::string& error_;
  std::set<std::string> known_;
};

// A limit as messages give it: to a tenth, rounded down to lie within.
std::string shown_limit(double v) {
  const auto tenths = static_cast<long long>(std::floor(v * 10));
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

// How far a page's coordinates may go, in the document's units, and the
// world transform its items stand under: every point must lie within reach
// as the document gives it (GDI takes it so) and once the transform turns it
// (the device takes it so).
class Reach {
 public:
  Reach(const Document& doc, int dpi) : doc_(doc), limit_(doc.reach(dpi)), units_(doc.units), dpi_(dpi) {}

  void turn(const std::array<double, 6>& m) { m_ = m; }

  // (x, y) as given (`fx` names x's field, `fy` y's) and, when `turned`, as
  // the transform places it (named by the field of the axis that goes past).
  // The names are made only for a fault: pages hold many points.
  template <typename NameX, typename NameY>
  bool point(Obj& o, const NameX& fx, const NameY& fy, double x, double y, bool turned = true) const {
    if (!within(x)) return o.fail(fx(), beyond());
    if (!within(y)) return o.fail(fy(), beyond());
    if (!turned) return true;
    if (!within(m_[0] * x + m_[2] * y + m_[4])) return o.fail(fx(), beyond() + " once the page's transform turns it");
    if (!within(m_[1] * x + m_[3] * y + m_[5])) return o.fail(fy(), beyond() + " once the page's transform turns it");
    return true;
  }
  // A point of the item's fields `kx` and `ky`.
  bool fields(Obj& o, const char* kx, const char* ky, double x, double y, bool turned = true) const {
    return point(o, [&] { return o.at(kx); }, [&] { return o.at(ky); }, x, y, turned);
  }
  // The corners of the box x, y, w, h, named by the fields that make them.
  bool box(Obj& o, double x, double y, double w, double h, bool turned = true) const {
    return fields(o, "x", "y", x, y, turned) && fields(o, "w", "h", x + w, y + h, turned) &&
           fields(o, "w", "w", x + w, y, turned) && fields(o, "h", "h", x, y + h, turned);
  }
  // A length as given and as the transform stretches it at most.
  bool length(Obj& o, const std::string& field, double v) const {
    if (!within(v) || !within(v * stretch()))
      return o.fail(field, "is longer than the printer's page coordinates reach (" + reach() + ")");
    return true;
  }
  // A font's size in points, whose em the transform stretches too.
  bool font_size(Obj& o, const std::string& field, double pt) const {
    const double limit = kLargestPageCoordinate / dpi_ * 72;
    if (!(pt <= limit) || !(pt * stretch() <= limit))
      return o.fail(field, "is larger than the printer's page coordinates reach (" + shown_limit(limit) + " pt at " +
                               std::to_string(dpi_) + " dots per inch)");
    return true;
  }
  bool points(Obj& o, const std::string& key, const std::vector<std::array<double, 2>>& pts) const {
    for (std::size_t i = 0; i < pts.size(); ++i) {
      const auto f = [&] { return o.at(key) + "[" + std::to_string(i) + "]"; };
      if (!point(o, f, f, pts[i][0], pts[i][1])) return false;
    }
    return true;
  }
  bool segments(Obj& o, const std::string& key, const std::vector<Segment>& segs) const {
    for (std::size_t i = 0; i < segs.size(); ++i) {
      const auto f = [&] { return o.at(key) + "[" + std::to_string(i) + "]"; };
      for (std::size_t k = 0; k + 1 < segs[i].v.size(); k += 2)
        if (!point(o, f, f, segs[i].v[k], segs[i].v[k + 1])) return false;
    }
    return true;
  }
  // The longest a unit length becomes under the transform.
  double stretch() const { return std::max(std::hypot(m_[0], m_[1]), std::hypot(m_[2], m_[3])); }

 private:
  bool within(double v) const { return std::abs(v) <= limit_; }
  std::string reach() const { return shown_limit(limit_) + " " + units_ + " at " + std::to_string(dpi_) + " dots per inch"; }
  std::string beyond() const { return doc_.beyond_reach(dpi_); }

  const Document& doc_;
  double limit_;
  std::string units_;
  int dpi_;
  std::array<double, 6> m_{1, 0, 0, 1, 0, 0};
};

void read_pen(const json& j, const std::string& path, std::string& error, Pen& pen) {
  Obj o(j, path, error);
  o.colour("color", pen.color);
  o.number("width", pen.width);
  if (pen.width < 0) o.fail(o.at("width"), "must not be negative");
  o.choice("style", pen.style, {"solid", "dash", "dot", "dashdot", "dashdotdot", "null"});
  o.choice("join", pen.join, {"round", "bevel", "miter"});
  o.choice("cap", pen.cap, {"round", "square", "flat"});
  o.done();
}

void read_fill(const json& j, const std::string& path, std::string& error, Fill& fill) {
  Obj o(j, path, error);
  o.colour("color", fill.color, true);
  if (o.has("hatch")) {
    fill.hatch = "cross";
    o.choice("hatch", fill.hatch, {"horizontal", "vertical", "fdiagonal", "bdiagonal", "cross", "diagcross"});
  }
  Rgb bk = 0xFFFFFF;
  if (o.colour("background", bk)) fill.background = bk;
  o.done();
}

void read_points(Obj& o, const std::string& key, std::vector<std::array<double, 2>>& out, std::size_t min) {
  if (!o.has(key)) {
    o.fail(o.at(key), "is missing");
    return;
  }
  const json& v = o.get(key);
  if (!v.is_array() || v.size() < min) {
    o.fail(o.at(key), "must be a list of at least " + std::to_string(min) + " points");
    return;
  }
  for (std::size_t i = 0; i < v.size(); ++i) {
    const json& p = v[i];
    if (!p.is_array() || p.size() != 2 || !p[0].is_number() || !p[1].is_number() ||
        !std::isfinite(p[0].get<double>()) || !std::isfinite(p[1].get<double>())) {
      o.fail(o.at(key) + "[" + std::to_string(i) + "]", "must be a point [x, y]");
      return;
    }
    out.push_back({p[0].get<double>(), p[1].get<double>()});
  }
}

void read_segments(Obj& o, const std::string& key, std::vector<Segment>& out) {
  if (!o.has(key)) {
    o.fail(o.at(key), "is missing");
    return;
  }
  const json& v = o.get(key);
  if (!v.is_array() || v.empty()) {
    o.fail(o.at(key), "must be a list of steps");
    return;
  }
  for (std::size_t i = 0; i < v.size(); ++i) {
    const std::string where = o.at(key) + "[" + std::to_string(i) + "]";
    const json& s = v[i];
    if (!s.is_array() || s.empty() || !s[0].is_string()) {
      o.fail(where, "must be a step such as [\"line\", x, y]");
      return;
    }
    Segment seg{s[0].get<std::string>(), {}};
    const std::size_t need = seg.op == "move" || seg.op == "line" ? 2 : seg.op == "bezier" ? 6 : seg.op == "close" ? 0 : 99;
    if (need == 99) {
      o.fail(where, "step must be move, line, bezier or close");
      return;
    }
    if (s.size() != need + 1) {
      o.fail(where, seg.op + " takes " + std::to_string(need) + " numbers");
      return;
    }
    for (std::size_t k = 1; k < s.size(); ++k) {
      if (!s[k].is_number() || !std::isfinite(s[k].get<double>())) {
        o.fail(where, "must hold numbers");
        return;
      }
      seg.v.push_back(s[k].get<double>());
    }
    if (i == 0 && seg.op != "move") {
      o.fail(where, "a path starts with move");
      return;
    }
    out.push_back(std::move(seg));
  }
}

// A matrix as the device takes it: four factors of single precision whose
// determinant is not 0 (a singular one would flatten what follows to a line
// or a point, and the device refuses it), and offsets within reach.
void check_matrix(Obj& o, const Reach& reach, const std::array<double, 6>& m) {
  for (std::size_t i = 0; i < 4; ++i)
    if (std::abs(m[i]) > FLT_MAX) {
      o.fail(o.at("matrix"), "must have factors of at most 3.4e38");
      return;
    }
  const auto f = [&](std::size_t i) { return static_cast<double>(static_cast<float>(m[i])); };
  if (f(0) * f(3) - f(1) * f(2) == 0) {
    o.fail(o.at("matrix"), "is singular (its determinant is 0): it flattens what follows to a line or a point");
    return;
  }
  reach.fields(o, "matrix", "matrix", m[4], m[5], false);
}

std::optional<Item> read_item(const json& j, const std::string& path, std::string& error, Reach& reach) {
  Obj o(j, path, error);
  std::string type;
  o.text("type", type, true);
  if (!o.ok()) return std::nullopt;
  if (type == "text") {
    Text t;
    o.number("x", t.x, true);
    o.number("y", t.y, true);
    o.text("text", t.text, true);
    o.colour("color", t.color);
    o.choice("align", t.align, {"left", "center", "right"});
    o.choice("valign", t.valign, {"top", "baseline", "bottom"});
    Rgb bk = 0;
    if (o.colour("background", bk)) t.background = bk;
    if (o.has("font")) {
      Obj f(o.get("font"), o.at("font"), error);
      f.text("face", t.font.face);
      f.number("size", t.font.size, false, true);
      f.flag("bold", t.font.bold);
      f.flag("italic", t.font.italic);
      f.flag("underline", t.font.underline);
      f.flag("strikeout", t.font.strikeout);
      f.number("angle", t.font.angle);
      f.done();
      if (o.ok()) reach.font_size(f, f.at("size"), t.font.size);
    }
    if (o.ok()) reach.fields(o, "x", "y", t.x, t.y);
    o.done();
    return o.ok() ? std::optional<Item>(t) : std::nullopt;
  }
  if (type == "rect" || type == "ellipse" || type == "line" || type == "polygon" || type == "path") {
    Shape s;
    s.kind = type;
    if (type == "rect" || type == "ellipse") {
      o.number("x", s.x, true);
      o.number("y", s.y, true);
      o.number("w", s.w, true, true);
      o.number("h", s.h, true, true);
      if (type == "rect") o.number("radius", s.radius);
    } else if (type == "path") {
      read_segments(o, "segments", s.segments);
    } else {
      read_points(o, "points", s.points, 2);
    }
    if (o.has("pen")) read_pen(o.get("pen"), o.at("pen"), error, s.pen.emplace());
    if (o.has("fill")) {
      if (type == "line") o.fail(o.at("fill"), "a line has no fill");
      else read_fill(o.get("fill"), o.at("fill"), error, s.fill.emplace());
    }
    std::string rule = "alternate";
    o.choice("rule", rule, {"alternate", "winding"});
    s.winding = rule == "winding";
    if (!s.pen && !s.fill && o.ok()) s.pen = Pen{};
    if (o.ok()) {
      if (type == "rect" || type == "ellipse") reach.box(o, s.x, s.y, s.w, s.h);
      else if (type == "path") reach.segments(o, "segments", s.segments);
      else reach.points(o, "points", s.points);
    }
    if (o.ok() && s.radius > 0) reach.length(o, o.at("radius"), 2 * s.radius);
    if (o.ok() && s.pen) reach.length(o, o.at("pen") + ".width", s.pen->width);
    o.done();
    return o.ok() ? std::optional<Item>(s) : std::nullopt;
  }
  if (type == "image") {
    Image im;
    std::string file;
    o.text("file", file, true);
    im.file = file;
    o.number("x", im.x, true);
    o.number("y", im.y, true);
    double v = 0;
    if (o.has("w")) {
      o.number("w", v, true, true);
      im.w = v;
    }
    if (o.has("h")) {
      o.number("h", v, true, true);
      im.h = v;
    }
    if (o.has("depth")) {
      double d = 0;
      o.number("depth", d, true);
      im.depth = d >= 0 && d <= 32 ? static_cast<int>(d) : 0;
      if (o.ok() && (d != im.depth || (im.depth != 1 && im.depth != 4 && im.depth != 8 && im.depth != 16 &&
                                      im.depth != 24 && im.depth != 32)))
        o.fail(o.at("depth"), "must be 1, 4, 8, 16, 24 or 32");
    }
    // A missing side follows the picture, which the printing finds out.
    if (o.ok()) reach.box(o, im.x, im.y, im.w.value_or(0), im.h.value_or(0));
    o.done();
    return o.ok() ? std::optional<Item>(im) : std::nullopt;
  }
  if (type == "clip") {
    Clip c;
    c.kind = "none";
    o.choice("shape", c.kind, {"none", "rect", "ellipse", "path"});
    if (c.kind == "rect" || c.kind == "ellipse") {
      o.number("x", c.x, true);
      o.number("y", c.y, true);
      o.number("w", c.w, true, true);
      o.number("h", c.h, true, true);
    } else if (c.kind == "path") {
      read_segments(o, "segments", c.segments);
    }
    // Rectangles and ellipses are not turned by the transform; paths are.
    if (o.ok() && (c.kind == "rect" || c.kind == "ellipse")) reach.box(o, c.x, c.y, c.w, c.h, false);
    if (o.ok() && c.kind == "path") reach.segments(o, "segments", c.segments);
    o.done();
    return o.ok() ? std::optional<Item>(c) : std::nullopt;
  }
  if (type == "transform") {
    Transform t;
    o.flag("reset", t.reset);
    if (o.has("rotate")) {
      double deg = 0, ax = 0, ay = 0;
      o.number("rotate", deg);
      if (o.has("about")) {
        const json& a = o.get("about");
        if (!a.is_array() || a.size() != 2 || !a[0].is_number() || !a[1].is_number() ||
            !std::isfinite(a[0].get<double>()) || !std::isfinite(a[1].get<double>())) {
          o.fail(o.at("about"), "must be a point [x, y]");
        } else {
          ax = a[0].get<double>();
          ay = a[1].get<double>();
        }
      }
      // A turn counter-clockwise on the page (y runs down) about (ax, ay).
      const double r = deg * 3.14159265358979323846 / 180, c = std::cos(r), s = std::sin(r);
      t.matrix = {c, -s, s, c, ax - ax * c - ay * s, ay + ax * s - ay * c};
      if (o.ok()) reach.fields(o, "about", "about", t.matrix[4], t.matrix[5], false);
    } else if (o.has("matrix")) {
      const json& m = o.get("matrix");
      if (!m.is_array() || m.size() != 6) {
        o.fail(o.at("matrix"), "must be six numbers m11 m12 m21 m22 dx dy");
      } else {
        for (std::size_t i = 0; i < 6; ++i) {
          if (!m[i].is_number() || !std::isfinite(m[i].get<double>())) {
            o.fail(o.at("matrix"), "must be six numbers m11 m12 m21 m22 dx dy");
            break;
          }
          t.matrix[i] = m[i].get<double>();
        }
      }
      if (o.ok()) check_matrix(o, reach, t.matrix);
    } else if (!t.reset) {
      o.fail(path, "a transform needs rotate, matrix or reset");
    }
    o.done();
    if (o.ok()) reach.turn(t.reset ? Transform{}.matrix : t.matrix);
    return o.ok() ? std::optional<Item>(t) : std::nullopt;
  }
  o.fail(o.at("type"), "unknown item type '" + type + "'");
  return std::nullopt;
}

// Where a text stops being JSON, found by the parser without building
// anything: "line L, column C" (columns count characters), or nothing when
// the parser takes it whole.
class FaultFinder : public nlohmann::json_sax<json> {
 public:
  std::optional<std::size_t> at;  // the byte the parser stopped at, from 0

  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return true; }
  bool key(string_t&) override { return true; }
  bool end_object() override { return true; }
  bool start_array(std::size_t) override { return true; }
  bool end_array() override { return true; }
  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception&) override {
    at = position > 0 ? position - 1 : 0;
    return false;
  }
};

std::optional<std::string> json_fault_place(std::string_view t) {
  FaultFinder finder;
  json::sax_parse(t.begin(), t.end(), &finder);
  if (!finder.at) return std::nullopt;
  const std::size_t at = std::min(*finder.at, t.size());
  std::size_t line = 1, column = 1;
  for (std::size_t i = 0; i < at; ++i) {
    const auto c = static_cast<unsigned char>(t[i]);
    if (c == '\n') {
      ++line;
      column = 1;
    } else if ((c & 0xC0) != 0x80) {
      ++column;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

std::optional<SettingValue> setting_of(const json& v) {
  if (v.is_boolean()) return SettingValue(v.get<bool>());
  if (v.is_number_integer()) return SettingValue(static_cast<long>(v.get<long long>()));
  if (v.is_string()) return SettingValue(v.get<std::string>());
  return std::nullopt;
}

}  // namespace

namespace {

// A page read from its JSON value; the first fault found is kept in `error`.
Page read_page(const json& value, const std::string& pp, const Document& doc, int dpi, std::string& error) {
  Obj page(value, pp, error);
  Page p;
  // Transforms start afresh on every page.
  Reach reach(doc, dpi);
  if (page.has("items")) {
    const json& items = page.get("items");
    if (!items.is_array()) page.fail(page.at("items"), "must be a list");
    else {
      p.items.reserve(items.size());
      for (std::size_t k = 0; k < items.size() && page.ok(); ++k)
        if (auto item = read_item(items[k], pp + ".items[" + std::to_string(k) + "]", error, reach))
          p.items.push_back(std::move(*item));
    }
  }
  page.done();
  return p;
}

}  // namespace

// The bytes of a document, copied into memory: the file may change or
// shrink while the job prints, which a mapping of it would show the later
// pages (or end in SIGBUS), while a copy keeps what was read.
class DocumentText {
 public:
  explicit DocumentText(std::string held) : held_(std::move(held)), view_(held_) {}
  ~DocumentText() {
    if (block_) ::munmap(block_, block_size_);
  }
  DocumentText(const DocumentText&) = delete;
  DocumentText& operator=(const DocumentText&) = delete;

  std::string_view view() const { return view_; }

  // The file's bytes; null when it cannot be read. A long regular file goes
  // into memory of large pages: a 32 MB document read into small ones took
  // some eight thousand page faults, and most of its job's system time
  // outside the output's writing.
  static std::shared_ptr<const DocumentText> of_file(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st {};
    const std::size_t size =
        ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 ? static_cast<std::size_t>(st.st_size) : 0;
    std::shared_ptr<DocumentText> text;
    if (size >= kLargePage * 2) text = read_into_large_pages(fd, size);
    if (!text) {
      std::string held;
      held.reserve(size);
      if (!read_all(fd, held)) {
        ::close(fd);
        return nullptr;
      }
      text = std::make_shared<DocumentText>(std::move(held));
    }
    ::close(fd);
    return text;
  }

 private:
  static constexpr std::size_t kLargePage = std::size_t{2} << 20;

  DocumentText() = default;

  // Appends what is left of `fd` to `held`; false on a read error.
  static bool read_all(int fd, std::string& held) {
    std::vector<char> block(std::size_t{1} << 16);
    for (;;) {
      const ssize_t got = ::read(fd, block.data(), block.size());
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return false;
      if (got == 0) return true;
      held.append(block.data(), static_cast<std::size_t>(got));
    }
  }

  // The file's `size` bytes read into a block aligned to large pages (the
  // kernel may still give small ones); null when the block cannot be had or
  // the file turns out longer, for the plain read to take it.
  static std::shared_ptr<DocumentText> read_into_large_pages(int fd, std::size_t size) {
    const std::size_t rounded = (size + kLargePage - 1) / kLargePage * kLargePage;
    const std::size_t total = rounded + kLargePage;
    void* block = ::mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) return nullptr;
    std::shared_ptr<DocumentText> text(new DocumentText());
    text->block_ = block;
    text->block_size_ = total;
    const auto start = (reinterpret_cast<std::uintptr_t>(block) + kLargePage - 1) / kLargePage * kLargePage;
    char* data = reinterpret_cast<char*>(start);
    ::madvise(data, rounded, MADV_HUGEPAGE);
    // One byte more than the file had: a file grown meanwhile is read whole
    // by the plain read instead.
    std::size_t done = 0;
    bool failed = false;
    while (done <= size) {
      const ssize_t got = ::read(fd, data + done, size + 1 - done);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) failed = true;
      if (got <= 0) break;
      done += static_cast<std::size_t>(got);
    }
    if (failed || done > size) {
      ::lseek(fd, 0, SEEK_SET);
      return nullptr;
    }
    text->view_ = std::string_view(data, done);
    return text;
  }

  void* block_ = nullptr;
  std::size_t block_size_ = 0;
  std::string held_;
  std::string_view view_;
};

// Reads the head of a document's text and finds its pages in it.
struct DocumentReader {
  static std::optional<Document> read(std::shared_ptr<const DocumentText> text, const std::filesystem::path& folder,
                                      std::string& error) {
    error.clear();
    const std::string_view t = text->view();
    std::vector<Member> members;
    const Split split = split_document(t, members);
    if (split != Split::object) {
      // Anything but an object is refused; what is no JSON at all says so.
      if (split == Split::other && json::accept(t.begin(), t.end())) {
        error = "document: must be an object";
        return std::nullopt;
      }
      return invalid(error, t);
    }
    // Every key and value is parsed as the parser would parse them in the
    // whole text; a key written twice keeps its last value. The pages wait
    // until each is read.
    std::vector<std::string> keys;
    std::map<std::string, std::size_t> last;
    for (std::size_t m = 0; m < members.size(); ++m) {
      const json key = parse(t, members[m].key);
      if (key.is_discarded()) return invalid(error, t);
      keys.push_back(key.get<std::string>());
      last[keys.back()] = m;
    }
    json head = json::object();
    Document d;
    for (std::size_t m = 0; m < members.size(); ++m) {
      const Member& member = members[m];
      const Span v = member.value;
      if (last[keys[m]] != m) {
        if (!json::accept(t.begin() + v.begin, t.begin() + v.end)) return invalid(error, t);
      } else if (keys[m] == "pages" && t[v.begin] == '[') {
        head["pages"] = json::array();
        for (const Span& e : member.elements) d.pages_.emplace_back(e.begin, e.end);
      } else {
        json value = parse(t, v);
        if (value.is_discarded()) return invalid(error, t);
        head[keys[m]] = std::move(value);
      }
    }
    d.folder = folder;
    d.text_ = std::move(text);
    Obj o(head, "document", error);
    o.text("title", d.title);
    std::string units = "mm";
    o.choice("units", units, {"mm", "pt", "in"});
    d.unit_mm = units == "mm" ? 1.0 : units == "pt" ? 25.4 / 72 : 25.4;
    d.units = units;
    if (o.has("settings")) {
      const json& s = o.get("settings");
      if (!s.is_object()) o.fail(o.at("settings"), "must be an object");
      else
        for (auto it = s.begin(); it != s.end(); ++it) {
          // A whole number past a long would come back as another.
          if (it.value().is_number_unsigned() &&
              it.value().get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<long>::max())) {
            o.fail(o.at("settings") + "." + it.key(), "is larger than any setting takes");
            break;
          }
          auto v = setting_of(it.value());
          if (!v) {
            o.fail(o.at("settings") + "." + it.key(), "must be a string, a whole number or true/false");
            break;
          }
          const auto* text = std::get_if<std::string>(&*v);
          if (holds_nul(it.key()) || (text && holds_nul(*text))) {
            o.fail(o.at("settings") + "." + it.key(), kNoNul);
            break;
          }
          d.settings[it.key()] = *v;
        }
    }
    if (!o.has("pages") || !o.get("pages").is_array() || d.pages_.empty())
      o.fail(o.at("pages"), "must be a list of at least one page");
    o.done();
    if (!o.ok()) return std::nullopt;
    return d;
  }

  static json parse(std::string_view t, std::size_t begin, std::size_t end) {
    return json::parse(t.begin() + begin, t.begin() + end, nullptr, false);
  }
  static json parse(std::string_view t, Span s) { return parse(t, s.begin, s.end); }

  // The text is no JSON: the message names the line and column where the
  // parser gives up on the whole text (the first fault, wherever the reader
  // met one).
  static std::nullopt_t invalid(std::string& error, std::string_view t) {
    error = "document: not valid JSON";
    if (const auto place = json_fault_place(t)) error += " at " + *place;
    return std::nullopt;
  }
};

std::optional<Page> Document::read_page(std::size_t k, std::string& error, int dpi) const {
  error.clear();
  const json value = DocumentReader::parse(text_->view(), pages_.at(k).first, pages_[k].second);
  if (value.is_discarded()) return DocumentReader::invalid(error, text_->view());
  Page p = runner::read_page(value, "pages[" + std::to_string(k) + "]", *this, dpi, error);
  if (!error.empty()) return std::nullopt;
  return p;
}

std::string Document::beyond_reach(int dpi) const {
  return "lies beyond the printer's page coordinates, which reach " + shown_limit(reach(dpi)) + " " + units + " at " +
         std::to_string(dpi) + " dots per inch from the page's corner";
}

std::optional<Document> parse_document(std::string text, const std::filesystem::path& folder, std::string& error) {
  return DocumentReader::read(std::make_shared<const DocumentText>(std::move(text)), folder, error);
}

std::optional<Document> read_document(const std::filesystem::path& file, std::string& error) {
  auto text = DocumentText::of_file(file);
  if (!text) {
    error = "cannot read " + file.string();
    return std::nullopt;
  }
  return DocumentReader::read(std::move(text), file.parent_path(), error);
}

std::optional<std::vector<Page>> read_every_page(const Document& doc, std::string& error) {
  std::vector<Page> pages;
  for (std::size_t k = 0; k < doc.page_count(); ++k) {
    auto page = doc.read_page(k, error);
    if (!page) return std::nullopt;
    pages.push_back(std::move(*page));
  }
  return pages;
}

std::optional<std::pair<std::string, SettingValue>> parse_setting(const std::string& arg, std::string& error) {
  const std::size_t eq = arg.find('=');
  if (eq == std::string::npos || eq == 0) {
    error = "a setting is written name=value: '" + arg + "'";
    return std::nullopt;
  }
  const std::string name = arg.substr(0, eq), value = arg.substr(eq + 1);
  if (value == "true" || value == "false") return std::make_pair(name, SettingValue(value == "true"));
  char* end = nullptr;
  const long n = std::strtol(value.c_str(), &end, 10);
  if (!value.empty() && end && *end == 0) return std::make_pair(name, SettingValue(n));
  return std::make_pair(name, SettingValue(value));
}

}  // namespace runner
