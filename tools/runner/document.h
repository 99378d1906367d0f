// The documents the print runner prints: pages of text, shapes, paths,
// pictures, clips and transforms, with job settings by name, read from a
// small JSON format of the project's own (README.md in this folder).
#pragma once

#include <array>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace runner {

// How far a page reaches: the printer takes a page's coordinates as 16-bit
// numbers of its dots, 32767 either way from the page's corner. Lengths and
// coordinates past them, as written and once the page's transform turns
// them, and fonts whose em is larger are faults of the document. A page is
// held to the resolution it prints at; read without a printer, to 1200 dots
// per inch, the finest the drivers' printers offer.
inline constexpr double kLargestPageCoordinate = 32767;  // printer dots
inline constexpr int kFinestResolution = 1200;           // dots per inch

// Colours as 0xRRGGBB.
using Rgb = unsigned;

struct Pen {
  Rgb color = 0;
  double width = 0;  // document units; 0: the thinnest line of the device
  std::string style = "solid";  // solid, dash, dot, dashdot, dashdotdot, null
  std::string join = "round";   // round, bevel, miter
  std::string cap = "round";    // round, square, flat
};

struct Fill {
  Rgb color = 0;
  std::string hatch;              // empty: solid; else horizontal, vertical, fdiagonal, bdiagonal, cross, diagcross
  std::optional<Rgb> background;  // behind a hatch; none: transparent
};

struct Font {
  std::string face = "DejaVu Sans";
  double size = 12;  // points
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strikeout = false;
  double angle = 0;  // degrees, counter-clockwise
};

// One step of a path: move, line (x y), bezier (x1 y1 x2 y2 x y) or close.
struct Segment {
  std::string op;
  std::vector<double> v;
};

struct Text {
  double x = 0, y = 0;
  std::string text;  // UTF-8
  Font font;
  Rgb color = 0;
  std::string align = "left";    // left, center, right
  std::string valign = "top";    // top, baseline, bottom
  std::optional<Rgb> background;
};

struct Shape {
  std::string kind;  // rect, ellipse, line, polygon, path
  double x = 0, y = 0, w = 0, h = 0, radius = 0;
  std::vector<std::array<double, 2>> points;
  std::vector<Segment> segments;
  std::optional<Pen> pen;
  std::optional<Fill> fill;
  bool winding = false;
};

struct Image {
  std::filesystem::path file;  // a PNG, relative paths from the document's folder
  double x = 0, y = 0;
  std::optional<double> w, h;  // missing: from the other side and the picture's shape, or 96 pixels per inch
  int depth = 32;              // bits per pixel of the bitmap handed to GDI: 1, 4, 8, 16, 24 or 32
};

// A clip for the items after it on its page: none, a rectangle, an ellipse or a path.
struct Clip {
  std::string kind;  // none, rect, ellipse, path
  double x = 0, y = 0, w = 0, h = 0;
  std::vector<Segment> segments;
};

// A world transform for the items after it on its page (replacing the last
// one): a turn about a point, a matrix, or none.
struct Transform {
  bool reset = false;
  std::array<double, 6> matrix{1, 0, 0, 1, 0, 0};  // m11 m12 m21 m22 dx dy, offsets in document units
};

using Item = std::variant<Text, Shape, Image, Clip, Transform>;

struct Page {
  std::vector<Item> items;
};

// A job setting's value as the document or the command line gives it.
using SettingValue = std::variant<bool, long, std::string>;

// A document's bytes, read into memory.
class DocumentText;

// A document's head, read whole, and its pages, read one at a time from
// the text when asked for, so that a long document is never held whole.
class Document {
 public:
  std::string title;
  double unit_mm = 1;  // millimetres per document unit
  std::string units = "mm";
  std::map<std::string, SettingValue> settings;
  std::filesystem::path folder;  // for relative picture paths

  std::size_t page_count() const { return pages_.size(); }
  // Page `k` (from 0) for a printer of `dpi` dots per inch (the larger of
  // its two); nullopt with a message naming the place of its first fault
  // ("pages[3].items[2].font.size: must be a positive number").
  std::optional<Page> read_page(std::size_t k, std::string& error, int dpi = kFinestResolution) const;

  // How far the page's coordinates reach at `dpi`, in the document's units,
  // and a message's words for a point past them ("lies beyond the printer's
  // page coordinates, which reach 693.5 mm at 1200 dots per inch from the
  // page's corner").
  double reach(int dpi) const { return kLargestPageCoordinate / dpi * 25.4 / unit_mm; }
  std::string beyond_reach(int dpi) const;

 private:
  friend struct DocumentReader;
  std::shared_ptr<const DocumentText> text_;
  std::vector<std::pair<std::size_t, std::size_t>> pages_;  // each page's bytes [first, second) of the text
};

// Reads a document's head and finds its pages; nullopt with a message naming
// the place of the first fault (for example "document.units: must be one of
// mm, pt, in"). Faults inside a page are found when the page is read.
std::optional<Document> parse_document(std::string json, const std::filesystem::path& folder, std::string& error);
std::optional<Document> read_document(const std::filesystem::path& file, std::string& error);

// Every page of the document in order; nullopt with the first fault.
std::optional<std::vector<Page>> read_every_page(const Document& doc, std::string& error);

// A setting from the command line ("name=value"); numbers and true/false
// become numbers and flags.
std::optional<std::pair<std::string, SettingValue>> parse_setting(const std::string& arg, std::string& error);

}  // namespace runner
