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
