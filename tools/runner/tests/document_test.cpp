// Reading print documents: the items of each kind, units, and a clear message
// naming the place of a fault.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "document.h"

namespace {

using runner::parse_document;

// The document with every page read.
struct Read {
  std::optional<runner::Document> doc;
  std::vector<runner::Page> pages;
};
std::optional<Read> read_whole(const std::string& json, std::string& error, const std::filesystem::path& folder = ".") {
  Read r;
  r.doc = parse_document(json, folder, error);
  if (!r.doc) return std::nullopt;
  auto pages = runner::read_every_page(*r.doc, error);
  if (!pages) return std::nullopt;
  r.pages = std::move(*pages);
  return r;
}

std::string fault_of(const std::string& json) {
  std::string error;
  EXPECT_FALSE(read_whole(json, error)) << json;
  return error;
}

TEST(Documents, ItemsOfEveryKind) {
  std::string error;
  const auto r = read_whole(R"({
    "title": "T", "units": "pt",
    "settings": {"copies": 3, "collate": false, "paper": "A5"},
    "pages": [{"items": [
      {"type": "text", "x": 1, "y": 2, "text": "a", "font": {"face": "DejaVu Serif", "size": 9, "bold": true}},
      {"type": "rect", "x": 0, "y": 0, "w": 5, "h": 6, "fill": {"color": "#102030", "hatch": "vertical"}},
      {"type": "polygon", "points": [[0, 0], [1, 0], [1, 1]], "rule": "winding"},
      {"type": "path", "segments": [["move", 0, 0], ["bezier", 1, 1, 2, 2, 3, 3], ["close"]]},
      {"type": "image", "file": "p.png", "x": 0, "y": 0, "w": 10},
      {"type": "clip", "shape": "ellipse", "x": 0, "y": 0, "w": 4, "h": 4},
      {"type": "transform", "rotate": 90, "about": [10, 0]}
    ]}, {}]})",
                            error, "/docs");
  ASSERT_TRUE(r) << error;
  const auto& d = r->doc;
  EXPECT_EQ("T", d->title);
  EXPECT_NEAR(25.4 / 72, d->unit_mm, 1e-12);
  ASSERT_EQ(2u, r->pages.size());
  EXPECT_EQ(2u, d->page_count());
  ASSERT_EQ(7u, r->pages[0].items.size());
  EXPECT_TRUE(r->pages[1].items.empty());
  EXPECT_EQ(3, std::get<long>(d->settings.at("copies")));
  EXPECT_FALSE(std::get<bool>(d->settings.at("collate")));
  const auto& text = std::get<runner::Text>(r->pages[0].items[0]);
  EXPECT_TRUE(text.font.bold);
  EXPECT_EQ("DejaVu Serif", text.font.face);
  const auto& rect = std::get<runner::Shape>(r->pages[0].items[1]);
  EXPECT_EQ(0x102030u, rect.fill->color);
  EXPECT_EQ("vertical", rect.fill->hatch);
  EXPECT_FALSE(rect.pen);  // a filled shape has no outline unless it asks
  EXPECT_TRUE(std::get<runner::Shape>(r->pages[0].items[2]).pen);  // neither: a thin outline
  EXPECT_TRUE(std::get<runner::Shape>(r->pages[0].items[2]).winding);
  // A quarter turn about (10, 0): (10, 0) stays, (11, 0) goes to (10, -1).
  const auto& m = std::get<runner::Transform>(r->pages[0].items[6]).matrix;
  EXPECT_NEAR(10.0, 10 * m[0] + 0 * m[2] + m[4], 1e-9);
  EXPECT_NEAR(0.0, 10 * m[1] + 0 * m[3] + m[5], 1e-9);
  EXPECT_NEAR(-1.0, 11 * m[1] + m[5], 1e-9);
  EXPECT_EQ(std::filesystem::path("/docs"), d->folder);
}

TEST(Documents, FaultsNameTheirPlace) {
  struct Case {
    const char* json;
    const char* error;
  };
  const Case cases[] = {
      {"[1]", "document: must be an object"},
      {"{\"pages\": []}", "document.pages: must be a list of at least one page"},
      {"{\"pages\": [{}], \"colour\": 1}", "document.colour: is not a known field"},
      {"{\"pages\": [{\"items\": [{\"type\": \"circle\"}]}]}", "pages[0].items[0].type: unknown item type 'circle'"},
      {"{\"pages\": [{\"items\": [{\"type\": \"text\", \"x\": 1, \"y\": 2}]}]}", "pages[0].items[0].text: is missing"},
      {"{\"pages\": [{\"items\": [{\"type\": \"text\", \"x\": 1, \"y\": 2, \"text\": \"a\", \"font\": {\"size\": 0}}]}]}",
       "pages[0].items[0].font.size: must be a positive number"},
      {"{\"pages\": [{}, {\"items\": [{\"type\": \"rect\", \"x\": 0, \"y\": 0, \"w\": 1, \"h\": 1, "
       "\"fill\": {\"color\": \"red\"}}]}]}",
       "pages[1].items[0].fill.color: must be a colour written #RRGGBB"},
      {"{\"pages\": [{\"items\": [{\"type\": \"line\", \"points\": [[0, 0]]}]}]}",
       "pages[0].items[0].points: must be a list of at least 2 points"},
      {"{\"pages\": [{\"items\": [{\"type\": \"path\", \"segments\": [[\"line\", 0, 0]]}]}]}",
       "pages[0].items[0].segments[0]: a path starts with move"},
      {"{\"pages\": [{\"items\": [{\"type\": \"path\", \"segments\": [[\"move\", 0, 0], [\"bezier\", 1, 2]]}]}]}",
       "pages[0].items[0].segments[1]: bezier takes 6 numbers"},
      {"{\"pages\": [{\"items\": [{\"type\": \"line\", \"points\": [[0, 0], [1, 1]], \"pen\": {\"style\": \"wavy\"}}]}]}",
       "pages[0].items[0].pen.style: must be one of solid, dash, dot, dashdot, dashdotdot, null"},
      {"{\"pages\": [{\"items\": [{\"type\": \"transform\"}]}]}", "pages[0].items[0]: a transform needs rotate, matrix or reset"},
      {"{\"settings\": {\"copies\": 1.5}, \"pages\": [{}]}",
       "document.settings.copies: must be a string, a whole number or true/false"},
      {"{not json", "document: not valid JSON at line 1, column 3"},
      // The head is read first, in the order of its fields; a page's own
      // fault is found when the page is read.
      {"{\"pages\": [{\"items\": 5}], \"units\": \"furlong\"}", "document.units: must be one of mm, pt, in"},
      {"{\"pages\": [{}, 7, {\"items\": 5}]}", "pages[1]: must be an object"},
      {"{\"pages\": [{}, [1]]}", "pages[1]: must be an object"},
      {"{\"pages\": {\"items\": []}}", "document.pages: must be a list of at least one page"},
      {"{\"pages\": [{\"items\": 5}], \"colour\": 1}", "document.colour: is not a known field"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(c.error, fault_of(c.json));
  }
}

// The pages are found in the text and read one at a time: a page's fault,
// of its fields or of its JSON, is met only when that page is read.
TEST(Documents, PagesAreReadWhenAskedFor) {
  std::string error;
  const auto d = parse_document(R"({"pages": [
      {"items": [{"type": "text", "x": 1, "y": 2, "text": "one"}]},
      {"items": [{"type": "ellipse", "x": 0, "y": 0, "w": -1, "h": 1}]},
      {"items": [01]},
      {"items": [{"type": "rect", "x": 0, "y": 0, "w": 1, "h": 1}]}]})",
                                ".", error);
  ASSERT_TRUE(d) << error;
  ASSERT_EQ(4u, d->page_count());
  auto page = d->read_page(0, error);
  ASSERT_TRUE(page) << error;
  EXPECT_EQ("one", std::get<runner::Text>(page->items.at(0)).text);
  EXPECT_FALSE(d->read_page(1, error));
  EXPECT_EQ("pages[1].items[0].w: must be a positive number", error);
  EXPECT_FALSE(d->read_page(2, error));
  EXPECT_EQ("document: not valid JSON at line 4, column 19", error);
  page = d->read_page(3, error);
  ASSERT_TRUE(page) << error;
  EXPECT_EQ("rect", std::get<runner::Shape>(page->items.at(0)).kind);
  // A second reading of a page reads the same.
  EXPECT_FALSE(d->read_page(1, error));
  EXPECT_EQ("pages[1].items[0].w: must be a positive number", error);
}

// The reader splits the text itself; what it takes for JSON is
// still exactly what the parser takes as a whole text, and a document that
// is no JSON is refused as such, wherever the fault is.
TEST(Documents, WhatIsJsonIsWhatTheParserTakes) {
  using namespace std::string_literals;
  struct Case {
    std::string text;
    bool json;
  };
  const Case cases[] = {
      {"{\"pages\": [{}]}", true},
      {"\xEF\xBB\xBF{\"pages\": [{}]}", true},  // a byte order mark at the start
      {" \r\n\t{\"pages\"\t:\n[ {} , {\"items\":[ ]} ] }\n ", true},
      {R"({"pages": [{"items": [{"type": "text", "x": 1, "y": 2, "text": "]}\"\\[{,:"}]}]})", true},
      {R"({"pag\u0065s": [{}], "title": "\u00e9\ud83d\ude00"})", true},
      {R"({"title": "a", "title": "b", "pages": [{}]})", true},
      {"{\"pages\": [{}]} x", false},
      {"{\"pages\": [{}]}}", false},
      {"{\"pages\": [{}]", false},
      {"{\"pages\": [{}", false},
      {"{\"pages\": [{}],}", false},
      {"{\"pages\": [{},]}", false},
      {"{\"pages\" [{}]}", false},
      {"{\"pages\": [{}] \"title\": \"a\"}", false},
      {"{\"pages\": [{}}]}", false},
      {"{\"pages\": [{\"items\": [}]}]}", false},
      {"{\"pages\": [{\"items\": [{\"type\": \"rect\" \"x\": 1}]}]}", false},
      {"{pages: [{}]}", false},
      {"{\"pages\": [{}], \"title\": \"a\\q\"}", false},
      {"{\"pages\": [{}], \"title\": \"a", false},
      {"{\"pages\": [{}], \"title\": \"a\\\"}", false},  // the quote is escaped: no end
      {"{\"pages\": [{}], \"title\": \"tab\there\"}", false},
      {"{\"pages\": [{}], \"title\": \"\xC3\"}", false},
      {"{\"pages\": [{}], \"title\": \"a\0b\"}"s, false},
      // The parser takes a zero byte for the end of the text.
      {"{\"pages\": [{}]} \0 and anything after"s, true},
      {"{\"pages\": [{}], \"n\": 1\0}"s, false},
      {"{\"pages\": [{}\0]}"s, false},
      {"{\"pages\": [{\"items\": [1\0]}]}"s, false},
      {"\0{\"pages\": [{}]}"s, false},
      {"{\"a\\q\": 1, \"pages\": [{}]}", false},
      {"{\"pages\": [{}], \"units\": \xEF\xBB\xBF\"mm\"}", false},
      {"{\"pages\": [{}], \"n\": \xEF\xBB\xBF" "1}", false},  // a mark the parser would skip at a range's start
      {"{\"pages\": [\xEF\xBB\xBF{}]}", false},
      {"\xEF\xBB{\"pages\": [{}]}", false},
      {"{\"pages\": [{\"items\": [01]}]}", false},
      {"{\"pages\": [{}, tru]}", false},
      {"{\"pages\": [{}], \"n\": 1 2}", false},
      {"{\"pages\": [{}], \"n\": -}", false},
      {"{\"pages\": [{}], \"n\": 1.}", false},
      {"{\"pages\": [{}] /* a comment */}", false},
      {"{\"pages\": [{\"items\": [01]}], \"pages\": [{}]}", false},  // a value written over is still parsed
      {"", false},
      {"  ", false},
      {"[", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.text));
    ASSERT_EQ(c.json, nlohmann::json::accept(c.text.begin(), c.text.end()));
    std::string error;
    const auto r = read_whole(c.text, error);
    if (c.json) EXPECT_TRUE(r) << error;
    else EXPECT_EQ(0u, error.rfind("document: not valid JSON", 0)) << error;
  }
  // Strings may hold any structural byte; the page gets its text whole.
  std::string error;
  const auto r = read_whole(cases[3].text, error);
  ASSERT_TRUE(r) << error;
  EXPECT_EQ("]}\"\\[{,:", std::get<runner::Text>(r->pages.at(0).items.at(0)).text);
}

// Text that is no JSON is named by the line and column (in characters)
// where the parser stopped, in the head or in a page read later.
TEST(Documents, InvalidJsonNamesItsLineAndColumn) {
  struct Case {
    const char* what;
    std::string text;
    const char* error;
  };
  const Case cases[] = {
      {"a comma too many", "{\n  \"title\": \"a\",\n  \"pages\": [{}],,\n}", "line 3, column 17"},
      {"a missing value", "{\"title\": , \"pages\": [{}]}", "line 1, column 11"},
      {"characters of two bytes before the fault", "{\"title\": \"\xC3\xA9\xC3\xA9\" x, \"pages\": [{}]}",
       "line 1, column 16"},
      {"a page cut short", "{\"pages\": [{},\n{\"items\": [{\"type\": \"text\"", "line 2, column 27"},
      {"a line end of a carriage return and a line feed", "{\r\n\"pages\": [{}] 1}", "line 2, column 15"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ("document: not valid JSON at " + std::string(c.error), fault_of(c.text));
  }
}

// Brackets nested far deeper than a call stack could follow are split and
// read without recursion.
TEST(Documents, DeepNestingIsReadWithoutRecursion) {
  const std::size_t depth = 200000;
  const std::string deep = std::string(depth, '[') + std::string(depth, ']');
  EXPECT_EQ("document.x: is not a known field", fault_of("{\"pages\": [{}], \"x\": " + deep + "}"));
  EXPECT_EQ("pages[1].items[0]: must be an object", fault_of("{\"pages\": [{}, {\"items\": [" + deep + "]}]}"));
  EXPECT_EQ(0u, fault_of("{\"pages\": [{\"items\": [" + std::string(depth, '[') + "]}]}").rfind("document: not valid JSON", 0));
  EXPECT_EQ(0u, fault_of("{\"pages\": [" + std::string(depth, '{') + "]}").rfind("document: not valid JSON", 0));
}

// As the parser keeps a key written twice: the last value counts, for the
// pages as for any other field.
TEST(Documents, AKeyWrittenTwiceKeepsItsLastValue) {
  std::string error;
  auto r = read_whole(R"({"title": "first", "pages": [{"items": 5}, {}], "title": "last",
                          "settings": {"copies": 1, "copies": 2}, "pages": [{}]})",
                      error);
  ASSERT_TRUE(r) << error;
  EXPECT_EQ("last", r->doc->title);
  EXPECT_EQ(1u, r->doc->page_count());
  EXPECT_EQ(2, std::get<long>(r->doc->settings.at("copies")));
  r = read_whole(R"({"pag\u0065s": [{}, {}], "pages": [{}, {}, {}]})", error);
  ASSERT_TRUE(r) << error;
  EXPECT_EQ(3u, r->doc->page_count());
  EXPECT_EQ("document.pages: must be a list of at least one page", fault_of(R"({"pages": [{}], "pages": []})"));
  EXPECT_EQ("document.pages: must be a list of at least one page", fault_of(R"({"pages": [{}], "pages": 3})"));
  EXPECT_EQ("pages[1]: must be an object", fault_of(R"({"pages": [{}, {}, 5], "pages": [{}, 5]})"));
}

// A document file is read whatever it is: a file, a long one, an empty one,
// a pipe; a folder or a missing file cannot be read. Pages are read from the
// text the document keeps, even once the file is cut short and written
// anew.
TEST(Documents, ReadFromFilesAndPipes) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("vorl_document_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string text =
      R"({"title": "Piped", "pages": [{}, {"items": [{"type": "text", "x": 1, "y": 2, "text": "b"}]}]})";
  std::ofstream(dir / "doc.json") << text;
  // Long files take another way into memory: one of an odd length, and one
  // of a whole number of large pages.
  std::ofstream(dir / "long.json") << text.substr(0, text.size() - 1) << std::string(5'000'001, ' ') << '}';
  std::ofstream(dir / "long6.json") << text.substr(0, text.size() - 1)
                                    << std::string((std::size_t{6} << 20) - text.size(), '\n') << '}';
  ASSERT_EQ(std::size_t{6} << 20, fs::file_size(dir / "long6.json"));
  std::ofstream(dir / "empty.json").flush();
  ASSERT_EQ(0, ::mkfifo((dir / "pipe").c_str(), 0600));
  std::thread writer([&] { std::ofstream(dir / "pipe") << text; });
  struct Case {
    const char* name;
    const char* error;  // empty: read
  };
  const Case cases[] = {
      {"pipe", ""},         {"doc.json", ""}, {"long.json", ""}, {"long6.json", ""}, {"empty.json", "document: not valid JSON"},
      {".", "cannot read "}, {"missing.json", "cannot read "}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    auto d = runner::read_document(dir / c.name, error);
    if (*c.error) {
      EXPECT_FALSE(d);
      EXPECT_EQ(0u, error.find(c.error)) << error;
      continue;
    }
    // No assertion stops the loop before the pipe's writer is done.
    EXPECT_TRUE(d) << error;
    if (!d) continue;
    EXPECT_EQ(dir, d->folder);
    EXPECT_EQ("Piped", d->title);
    if (c.name != std::string("pipe")) std::ofstream(dir / c.name) << "{}";
    const auto pages = runner::read_every_page(*d, error);
    EXPECT_TRUE(pages && pages->size() == 2) << error;
    if (pages && pages->size() == 2) EXPECT_EQ("b", std::get<runner::Text>(pages->at(1).items.at(0)).text);
  }
  writer.join();
  fs::remove_all(dir);
}

// The items of a one-page document in the given units.
std::string page_of(const std::string& items, const char* units = "mm") {
  return std::string("{\"units\": \"") + units + "\", \"pages\": [{\"items\": [" + items + "]}]}";
}

// Lengths, sizes and coordinates the printer's page coordinates cannot hold
// (16-bit numbers of its dots: 693.5 mm at 1200 dots per inch) as the
// document gives them and as its transform turns them, NUL characters and
// transforms the device cannot invert are faults of the document, each
// named by its field.
TEST(Documents, WhatThePrinterCannotHoldIsNamedByItsField) {
  const std::string reach = "693.5 mm at 1200 dots per inch";
  const std::string beyond = ": lies beyond the printer's page coordinates, which reach " + reach + " from the page's corner";
  const std::string turned = beyond + " once the page's transform turns it";
  const std::string longer = ": is longer than the printer's page coordinates reach (" + reach + ")";
  const std::string font = ": is larger than the printer's page coordinates reach (1966.0 pt at 1200 dots per inch)";
  const std::string nul = ": must not hold a NUL (\\u0000)";
  const std::string singular = ": is singular (its determinant is 0): it flattens what follows to a line or a point";
  const std::string scale = R"({"type": "transform", "matrix": [10, 0, 0, 10, 0, 0]})";
  struct Case {
    std::string document;
    std::string error;
  };
  const Case cases[] = {
      {page_of(R"({"type": "text", "x": 1, "y": 1, "text": "a", "font": {"size": 1e30}})"),
       "pages[0].items[0].font.size" + font},
      {page_of(R"({"type": "text", "x": 1, "y": 1, "text": "a", "font": {"size": 1967}})"),
       "pages[0].items[0].font.size" + font},
      {page_of(R"({"type": "text", "x": 1, "y": 1, "text": "a", "font": {"size": 197}}, )" + scale +
               R"(, {"type": "text", "x": 1, "y": 1, "text": "a", "font": {"size": 197}})"),
       "pages[0].items[2].font.size" + font},
      {page_of(R"({"type": "image", "file": "ramp.png", "x": 0, "y": 0, "w": 1e8, "h": 1e8})"),
       "pages[0].items[0].w" + beyond},
      {page_of(R"({"type": "image", "file": "ramp.png", "x": 0, "y": 0, "h": 1e12})"), "pages[0].items[0].h" + beyond},
      {page_of(R"({"type": "image", "file": "ramp.png", "x": -1e10, "y": 0})"), "pages[0].items[0].x" + beyond},
      {page_of(R"({"type": "rect", "x": 0, "y": 0, "w": 1, "h": 1}, {"type": "rect", "x": 10, "y": 1e9, "w": 1, "h": 1})"),
       "pages[0].items[1].y" + beyond},
      {page_of(R"({"type": "ellipse", "x": 0, "y": 0, "w": 1, "h": 28})", "in"),
       "pages[0].items[0].h: lies beyond the printer's page coordinates, which reach 27.3 in at 1200 dots per inch "
       "from the page's corner"},
      {page_of(R"({"type": "rect", "x": 0, "y": 0, "w": 5, "h": 5, "radius": 350})"), "pages[0].items[0].radius" + longer},
      {page_of(R"({"type": "line", "points": [[0, 0], [1, 1], [0, -700]]})"), "pages[0].items[0].points[2]" + beyond},
      {page_of(R"({"type": "line", "points": [[0, 0], [1, 1]], "pen": {"width": 694}})"),
       "pages[0].items[0].pen.width" + longer},
      {page_of(R"({"type": "path", "segments": [["move", 0, 0], ["bezier", 1, 1, 700, 1, 3, 3]]})"),
       "pages[0].items[0].segments[1]" + beyond},
      {page_of(R"({"type": "clip", "shape": "rect", "x": 0, "y": 0, "w": 1e300, "h": 1})"),
       "pages[0].items[0].w" + beyond},
      {page_of(R"({"type": "clip", "shape": "path", "segments": [["move", 0, 0], ["line", 0, 1e7]]})"),
       "pages[0].items[0].segments[1]" + beyond},
      // Within reach as given, beyond once turned.
      {page_of(scale + R"(, {"type": "rect", "x": 0, "y": 0, "w": 70, "h": 1})"), "pages[0].items[1].w" + turned},
      {page_of(scale + R"(, {"type": "line", "points": [[0, 0], [0, 70]]})"), "pages[0].items[1].points[1]" + turned},
      {page_of(scale + R"(, {"type": "text", "x": 0, "y": -70, "text": "a"})"), "pages[0].items[1].y" + turned},
      {page_of(scale + R"(, {"type": "line", "points": [[0, 0], [0, 1]], "pen": {"width": 70}})"),
       "pages[0].items[1].pen.width" + longer},
      {page_of(R"({"type": "transform", "rotate": 90, "about": [0, 700]})"), "pages[0].items[0].about" + beyond},
      {page_of(R"({"type": "transform", "matrix": [1, 0, 0, 1, 1e7, 0]})"), "pages[0].items[0].matrix" + beyond},
      // Transforms the device cannot invert, in the single precision it keeps them in.
      {page_of(R"({"type": "transform", "matrix": [0, 0, 0, 0, 0, 0]})"), "pages[0].items[0].matrix" + singular},
      {page_of(R"({"type": "transform", "matrix": [1, 2, 2, 4, 10, 10]})"), "pages[0].items[0].matrix" + singular},
      {page_of(R"({"type": "transform", "matrix": [1e-46, 0, 0, 1, 0, 0]})"), "pages[0].items[0].matrix" + singular},
      {page_of(R"({"type": "transform", "matrix": [1e39, 0, 0, 1, 0, 0]})"),
       "pages[0].items[0].matrix: must have factors of at most 3.4e38"},
      {page_of(R"({"type": "image", "file": "ramp.png", "x": 0, "y": 0, "depth": 1e30})"),
       "pages[0].items[0].depth: must be 1, 4, 8, 16, 24 or 32"},
      // NUL characters, which a name, a face or a file name cannot carry.
      {R"({"title": "a\u0000b", "pages": [{}]})", "document.title" + nul},
      {page_of(R"({"type": "image", "file": "ramp.png\u0000.txt", "x": 0, "y": 0})"), "pages[0].items[0].file" + nul},
      {page_of(R"({"type": "text", "x": 1, "y": 1, "text": "a", "font": {"face": "DejaVu Sans\u0000Bold"}})"),
       "pages[0].items[0].font.face" + nul},
      {page_of(R"({"type": "text", "x": 1, "y": 1, "text": "a\u0000"})"), "pages[0].items[0].text" + nul},
      {page_of(R"({"type": "text\u0000", "x": 1, "y": 1, "text": "a"})"), "pages[0].items[0].type" + nul},
      {R"({"settings": {"watermark_text": "Draft\u0000"}, "pages": [{}]})", "document.settings.watermark_text" + nul},
      {"{\"settings\": {\"copies\\u0000\": 2}, \"pages\": [{}]}", std::string("document.settings.copies\0", 25) + nul},
      // 2^64 - 600, which a long would take for -600.
      {R"({"settings": {"watermark_size": 18446744073709551016}, "pages": [{}]})",
       "document.settings.watermark_size: is larger than any setting takes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.document);
    EXPECT_EQ(c.error, fault_of(c.document));
  }
}

// What lies just within the printer's page coordinates reads, in every
// unit; a page is held to the resolution it prints at; a transform holds
// for the rest of its page only.
TEST(Documents, TheLimitsOfThePrintersPageRead) {
  const char* const within[] = {
      R"({"type": "rect", "x": -693.5, "y": 0, "w": 1387, "h": 693.5})",
      R"({"type": "text", "x": 693.5, "y": -693.5, "text": "a", "font": {"size": 1966}})",
      R"({"type": "line", "points": [[0, 0], [693.5, 693.5]], "pen": {"width": 693.5}})",
      R"({"type": "transform", "matrix": [10, 0, 0, 10, 0, 0]}, {"type": "rect", "x": 0, "y": 0, "w": 69.3, "h": 69.3},
         {"type": "clip", "shape": "rect", "x": 0, "y": 0, "w": 693.5, "h": 1})",
      R"({"type": "transform", "matrix": [1e-30, 0, 0, 1e-30, 0, 0]})",
  };
  for (const char* items : within) {
    SCOPED_TRACE(items);
    std::string error;
    EXPECT_TRUE(read_whole(page_of(items), error)) << error;
  }
  std::string error;
  EXPECT_TRUE(read_whole(page_of(R"({"type": "rect", "x": 0, "y": 0, "w": 27.3, "h": 27.3})", "in"), error)) << error;
  EXPECT_TRUE(read_whole(page_of(R"({"type": "rect", "x": 0, "y": 0, "w": 1966, "h": 1})", "pt"), error)) << error;
  EXPECT_EQ("pages[0].items[0].w: lies beyond the printer's page coordinates, which reach 1966.0 pt at 1200 dots per "
            "inch from the page's corner",
            fault_of(page_of(R"({"type": "rect", "x": 0, "y": 0, "w": 1967, "h": 1})", "pt")));
  const std::string far = page_of(R"({"type": "text", "x": 693.6, "y": 0, "text": "a"})");
  EXPECT_EQ("pages[0].items[0].x: lies beyond the printer's page coordinates, which reach 693.5 mm at 1200 dots per "
            "inch from the page's corner",
            fault_of(far));
  // At 600 dots per inch the page reaches twice as far.
  const auto doc = parse_document(far, ".", error);
  ASSERT_TRUE(doc) << error;
  EXPECT_TRUE(doc->read_page(0, error, 600)) << error;
  EXPECT_FALSE(doc->read_page(0, error, 1200));
  EXPECT_FALSE(parse_document(page_of(R"({"type": "text", "x": 1387.2, "y": 0, "text": "a"})"), ".", error)
                   ->read_page(0, error, 600));
  EXPECT_EQ("pages[0].items[0].x: lies beyond the printer's page coordinates, which reach 1387.1 mm at 600 dots per "
            "inch from the page's corner",
            error);
  // The next page starts without the first one's transform, as does the
  // rest of a page after a reset.
  EXPECT_TRUE(read_whole(R"({"pages": [{"items": [{"type": "transform", "matrix": [10, 0, 0, 10, 0, 0]}]},
                                       {"items": [{"type": "rect", "x": 0, "y": 0, "w": 600, "h": 1}]}]})",
                         error))
      << error;
  EXPECT_TRUE(read_whole(page_of(R"({"type": "transform", "matrix": [10, 0, 0, 10, 0, 0]},
                                    {"type": "transform", "reset": true},
                                    {"type": "rect", "x": 0, "y": 0, "w": 600, "h": 1})"),
                         error))
      << error;
}

TEST(Documents, SettingsFromTheCommandLine) {
  std::string error;
  auto s = runner::parse_setting("copies=4", error);
  ASSERT_TRUE(s);
  EXPECT_EQ(4, std::get<long>(s->second));
  s = runner::parse_setting("collate=true", error);
  EXPECT_TRUE(std::get<bool>(s->second));
  s = runner::parse_setting("paper=Letter", error);
  EXPECT_EQ("Letter", std::get<std::string>(s->second));
  EXPECT_FALSE(runner::parse_setting("=3", error));
  EXPECT_FALSE(runner::parse_setting("copies", error));
}

}  // namespace
