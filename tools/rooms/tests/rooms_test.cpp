// The room checker over small trees written out in each test: which includes
// tie rooms, and which ties close a circle.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <utility>

#include "rooms.h"

namespace {

namespace fs = std::filesystem;

// A fresh directory that goes with the object.
class TempTree {
 public:
  TempTree() {
    std::string tmpl = (fs::temp_directory_path() / "vorl-rooms-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp");
    root_ = tmpl;
  }
  ~TempTree() {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  const fs::path& root() const { return root_; }
  void write(const std::string& file, const std::string& text) const {
    fs::create_directories((root_ / file).parent_path());
    std::ofstream(root_ / file) << text;
  }

 private:
  fs::path root_;
};

using Files = std::vector<std::pair<std::string, std::string>>;

std::vector<rooms::Circle> circles_of(const TempTree& t, const std::string& tree = ".",
                                      const std::vector<fs::path>& include_dirs = {}) {
  rooms::RoomGraph graph;
  std::string error;
  EXPECT_TRUE(rooms::read_graph(t.root() / tree, include_dirs, graph, error)) << error;
  return rooms::find_circles(graph);
}

struct Case {
  const char* name;
  Files files;
  std::vector<std::vector<std::string>> circles;  // the rooms of each
};

TEST(Rooms, FindsTheCirclesOfATree) {
  const Case cases[] = {
      {"one way down", {{"gdi/dc.cpp", "#include \"engine/surface.h\"\n#include \"kernel/k.h\"\n"},
                        {"engine/surface.h", "#include \"kernel/k.h\"\n#include <vector>\n"},
                        {"kernel/k.h", "#include \"vplat/types.h\"\n"}},
       {}},
      {"two rooms", {{"gdi/dc.h", "#include \"engine/surface.h\"\n"}, {"engine/surface.h", "#include \"gdi/dc.h\"\n"}},
       {{"engine", "gdi"}}},
      {"three rooms round", {{"a/x.h", "#include \"b/y.h\"\n"}, {"b/y.h", "#include \"c/z.h\"\n"},
                             {"c/z.h", "  #  include \"../a/x.h\"  // relative to the file\n"}},
       {{"a", "b", "c"}}},
      {"the tree's top is a room", {{"top.h", "#include \"a/x.h\"\n"}, {"a/x.h", "#include \"top.h\"\n"}},
       {{".", "a"}}},
      {"nested folders are rooms of their own",
       {{"a/inner/x.h", "#include \"a/y.h\"\n"}, {"a/y.h", "#include \"a/inner/x.h\"\n"}},
       {{"a", "a/inner"}}},
      {"two circles apart", {{"a/x.h", "#include \"b/y.h\"\n"}, {"b/y.h", "#include \"a/x.h\"\n"},
                             {"c/x.h", "#include \"d/y.h\"\n"}, {"d/y.h", "#include \"c/x.h\"\n"}},
       {{"a", "b"}, {"c", "d"}}},
      // A quoted name is found beside the including file first, as the
      // compiler finds it: a's "y.h" is a/y.h, not the top's y.h.
      {"a header beside the file wins",
       {{"a/x.h", "#include \"y.h\"\n"}, {"a/y.h", ""}, {"y.h", "#include \"a/x.h\"\n"}},
       {}},
      {"a commented or missing include ties nothing",
       {{"a/x.h", "// #include \"b/y.h\" was here\n#include \"b/gone.h\"\n"}, {"b/y.h", "#include \"a/x.h\"\n"}},
       {}},
      {"includes inside one room", {{"a/x.cpp", "#include \"a/x.h\"\n#include \"x.h\"\n"}, {"a/x.h", "\n"}}, {}},
      {"other files are not read", {{"a/x.h", "#include \"b/y.h\"\n"}, {"b/notes.txt", "#include \"a/x.h\"\n"}, {"b/y.h", ""}},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempTree t;
    for (const auto& [file, text] : c.files) t.write(file, text);
    std::vector<std::vector<std::string>> got;
    for (const rooms::Circle& circle : circles_of(t)) got.push_back(circle.rooms);
    EXPECT_EQ(got, c.circles);
  }
}

TEST(Rooms, NamesTheIncludesThatCloseACircle) {
  TempTree t;
  t.write("gdi/dc.h", "#include \"engine/surface.h\"\n");
  t.write("gdi/dc.cpp", "#include \"gdi/dc.h\"\n#include \"kernel/k.h\"\n");
  t.write("engine/surface.cpp", "#include \"engine/surface.h\"\n#include \"gdi/dc.h\"\n");
  t.write("engine/surface.h", "");
  t.write("kernel/k.h", "");
  const auto circles = circles_of(t);
  ASSERT_EQ(circles.size(), 1u);
  const std::vector<rooms::Include> expected = {{"engine/surface.cpp", "gdi/dc.h"}, {"gdi/dc.h", "engine/surface.h"}};
  EXPECT_EQ(circles[0].includes, expected);
}

// Names that resolve outside the tree tie nothing; the include directories
// given replace the tree as the place names are looked up.
TEST(Rooms, ResolvesThroughTheIncludeDirectoriesGiven) {
  TempTree t;
  t.write("src/a/x.cpp", "#include <lib/b/y.h>\n");
  t.write("src/lib/b/y.h", "#include \"a/x.h\"\n");
  t.write("src/a/x.h", "");
  t.write("include/a/x.h", "");
  // Looked up under src/: a circle between a and lib/b.
  ASSERT_EQ(circles_of(t, "src").size(), 1u);
  // Looked up under include/ first: lib/b's "a/x.h" is a header outside the tree.
  EXPECT_TRUE(circles_of(t, "src", {t.root() / "include", t.root() / "src"}).empty());
}

rooms::RoomGraph graph_of(const TempTree& t) {
  rooms::RoomGraph graph;
  std::string error;
  EXPECT_TRUE(rooms::read_graph(t.root(), {}, graph, error)) << error;
  return graph;
}

// A library's core may be one circle; a room outside it that joins the
// circle makes the whole circle wrong.
TEST(Rooms, AllowsACircleOfTheCoreAlone) {
  TempTree t;
  t.write("pdev/pdev.h", "#include \"job/job.h\"\n#include \"output/channel.h\"\n");
  t.write("job/job.h", "#include \"pdev/pdev.h\"\n");
  t.write("output/channel.h", "");
  const std::set<std::string> core = {"job", "pdev"};
  auto circles = rooms::find_circles(graph_of(t));
  ASSERT_EQ(circles.size(), 1u);
  EXPECT_TRUE(rooms::circle_allowed(circles[0], core));

  t.write("output/channel.h", "#include \"pdev/pdev.h\"\n");
  circles = rooms::find_circles(graph_of(t));
  ASSERT_EQ(circles.size(), 1u);
  EXPECT_EQ(circles[0].rooms, (std::vector<std::string>{"job", "output", "pdev"}));
  EXPECT_FALSE(rooms::circle_allowed(circles[0], core));
}

TEST(Rooms, FindsTheIncludesAgainstTheLayers) {
  TempTree t;
  t.write("entry/exports.cpp", "#include \"pages/layout/page.h\"\n#include \"core/jobs/record.h\"\n");
  t.write("pages/layout/page.h", "#include \"controls/engine.h\"\n#include \"core/jobs/record.h\"\n");
  t.write("controls/engine.h", "#include \"core/utilities/text.h\"\n");
  t.write("core/jobs/record.h", "#include \"core/utilities/text.h\"\n");
  t.write("core/utilities/text.h", "");
  t.write("tests/page_test.cpp", "#include \"pages/layout/page.h\"\n");
  const std::vector<std::string> layers = {"entry", "sheet", "pages", "controls", "core"};
  EXPECT_TRUE(rooms::against_layers(graph_of(t), layers).empty());

  // The core reaching up to a page, a control up to the entry.
  t.write("core/utilities/text.h", "#include \"pages/layout/page.h\"\n");
  t.write("controls/engine.h", "#include \"entry/exports.h\"\n");
  t.write("entry/exports.h", "");
  const std::vector<rooms::Include> expected = {{"controls/engine.h", "entry/exports.h"},
                                                {"core/utilities/text.h", "pages/layout/page.h"}};
  EXPECT_EQ(rooms::against_layers(graph_of(t), layers), expected);
}

TEST(Rooms, AMissingTreeIsAnError) {
  rooms::RoomGraph graph;
  std::string error;
  EXPECT_FALSE(rooms::read_graph("/nonexistent/vorl-rooms", {}, graph, error));
  EXPECT_NE(error.find("/nonexistent/vorl-rooms"), std::string::npos);
}

}  // namespace
