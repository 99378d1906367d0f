// Reading print documents: the items of each kind, units, and a clear message
// naming the place of a fault.
#include <gtest/gtest.h>

#include "document.h"

namespace {

using runner::parse_document;

std::string fault_of(const std::string& json) {
  std::string error;
  EXPECT_FALSE(parse_document(json, ".", error)) << json;
  return error;
}

TEST(Documents, ItemsOfEveryKind) {
  std::string error;
  const auto d = parse_document(R"({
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
                                "/docs", error);
  ASSERT_TRUE(d) << error;
  EXPECT_EQ("T", d->title);
  EXPECT_NEAR(25.4 / 72, d->unit_mm, 1e-12);
  ASSERT_EQ(2u, d->pages.size());
  ASSERT_EQ(7u, d->pages[0].items.size());
  EXPECT_TRUE(d->pages[1].items.empty());
  EXPECT_EQ(3, std::get<long>(d->settings.at("copies")));
  EXPECT_FALSE(std::get<bool>(d->settings.at("collate")));
  const auto& text = std::get<runner::Text>(d->pages[0].items[0]);
  EXPECT_TRUE(text.font.bold);
  EXPECT_EQ("DejaVu Serif", text.font.face);
  const auto& rect = std::get<runner::Shape>(d->pages[0].items[1]);
  EXPECT_EQ(0x102030u, rect.fill->color);
  EXPECT_EQ("vertical", rect.fill->hatch);
  EXPECT_FALSE(rect.pen);  // a filled shape has no outline unless it asks
  EXPECT_TRUE(std::get<runner::Shape>(d->pages[0].items[2]).pen);  // neither: a thin outline
  EXPECT_TRUE(std::get<runner::Shape>(d->pages[0].items[2]).winding);
  // A quarter turn about (10, 0): (10, 0) stays, (11, 0) goes to (10, -1).
  const auto& m = std::get<runner::Transform>(d->pages[0].items[6]).matrix;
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
      {"{not json", "document: not valid JSON"},
      // Pages are read while the rest is parsed; faults still come in the
      // order of the fields, and a page's own fault after the others.
      {"{\"pages\": [{\"items\": 5}], \"units\": \"furlong\"}", "document.units: must be one of mm, pt, in"},
      {"{\"pages\": [{}, 7, {\"items\": 5}]}", "pages[1]: must be an object"},
      {"{\"pages\": [{}, [1]]}", "pages[1]: must be an object"},
      {"{\"pages\": {\"items\": []}}", "document.pages: must be a list of at least one page"},
      {"{\"pages\": [{\"items\": 5}], \"colour\": 1}", "pages[0].items: must be a list"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(c.error, fault_of(c.json));
  }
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
