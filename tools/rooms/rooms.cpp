// Rooms of a source tree and the circles of their includes.
#include "rooms.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>

namespace fs = std::filesystem;

namespace rooms {
namespace {

// Builds a graph of folders from the #include lines of a source tree and answers questions about
// it. read_graph takes each directive through include_directive, resolve and inside, and records
// an edge when the file found lies in another room of the tree. find_circles and against_layers
// then work on the finished graph alone and do not touch the disk. Paths are made canonical before
// they are compared, because inside compares them by their text.
bool is_source(const fs::path& p) {
  static const std::set<std::string> kExtensions = {".h", ".hh", ".hpp", ".hxx", ".inl",
                                                    ".c", ".cc", ".cpp", ".cxx"};
  return kExtensions.count(p.extension().string()) != 0;
}

// "a/inner/x.h" gives "a/inner", and "top.h", which has no folder, gives ".".
std::string room_of(const std::string& relative_file) {
  const fs::path folder = fs::path(relative_file).parent_path();
  return folder.empty() ? "." : folder.generic_string();
}

struct Directive {
  std::string name;
  bool quoted;
};

// Matches line by line from the line's start, so a directive behind // is passed over. Conditions
// are not evaluated: includes in both branches of an #if count.
std::optional<Directive> include_directive(const std::string& line) {
  static const std::regex kInclude(R"(^\s*#\s*include\s*(["<])([^">]+)[">])");
  std::smatch m;
  if (!std::regex_search(line, m, kInclude)) return std::nullopt;
  return Directive{m[2].str(), m[1].str() == "\""};
}

// The file an include names, as the compiler finds it; nullopt when none.
std::optional<fs::path> resolve(const Directive& d, const fs::path& including_file,
                                const std::vector<fs::path>& include_dirs) {
  std::vector<fs::path> places;
  if (d.quoted) places.push_back(including_file.parent_path());
  places.insert(places.end(), include_dirs.begin(), include_dirs.end());
  for (const fs::path& dir : places) {
    std::error_code ec;
    const fs::path candidate = dir / d.name;
    // The first hit wins, so the order of places decides. An error while looking counts as not
    // found, and the canonical form removes any ".." that the include name brought in.
    if (fs::is_regular_file(candidate, ec)) return fs::weakly_canonical(candidate, ec);
  }
  return std::nullopt;
}

// The path of `file` relative to `tree`; nullopt when it lies outside.
std::optional<std::string> inside(const fs::path& file, const fs::path& tree) {
  const fs::path rel = file.lexically_relative(tree);
  // For the tree /t/src, /t/include/x.h becomes "../include/x.h" and is refused. The empty test
  // comes first because an empty path has no first part to look at.
  if (rel.empty() || *rel.begin() == "..") return std::nullopt;
  return rel.generic_string();
}

}  // namespace

bool read_graph(const fs::path& tree_arg, const std::vector<fs::path>& include_dirs_arg, RoomGraph& graph,
                std::string& error) {
  std::error_code ec;
  const fs::path tree = fs::canonical(tree_arg, ec);
  if (ec || !fs::is_directory(tree)) {
    error = "cannot read the tree " + tree_arg.string();
    return false;
  }
  std::vector<fs::path> include_dirs;
  for (const fs::path& d : include_dirs_arg) include_dirs.push_back(fs::weakly_canonical(d, ec));
  if (include_dirs.empty()) include_dirs.push_back(tree);

  std::vector<fs::path> files;
  // The error_code forms keep an unreadable folder from throwing; a failure at the start or on the
  // way ends the loop and is reported after it.
  for (auto it = fs::recursive_directory_iterator(tree, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (it->is_regular_file() && is_source(it->path())) files.push_back(it->path());
  }
  if (ec) {
    error = "cannot read the tree " + tree.string() + ": " + ec.message();
    return false;
  }
  // Directory order is unspecified; sorting gives the includes of an edge the same order on every
  // run.
  std::sort(files.begin(), files.end());

  graph = RoomGraph{};
  for (const fs::path& file : files) {
    // Cannot be nullopt: the walk started from the canonical tree, so its path is a prefix of the
    // file's.
    const std::string from = *inside(file, tree);
    // Added before any include is looked at, so that a room without ties is still in the graph.
    graph.rooms.insert(room_of(from));
    std::ifstream in(file);
    if (!in) {
      error = "cannot read " + file.string();
      return false;
    }
    for (std::string line; std::getline(in, line);) {
      const auto directive = include_directive(line);
      if (!directive) continue;
      const auto target = resolve(*directive, file, include_dirs);
      if (!target) continue;
      const auto to = inside(*target, tree);
      // Dropping includes within a room means that no room has an edge to itself.
      if (!to || room_of(*to) == room_of(from)) continue;
      graph.edges[room_of(from)][room_of(*to)].push_back(Include{from, *to});
    }
  }
  return true;
}

std::vector<Circle> find_circles(const RoomGraph& graph) {
  // Tarjan's strongly connected components over the rooms.
  std::map<std::string, int> index, low;
  std::vector<std::string> stack;
  std::set<std::string> on_stack;
  std::vector<Circle> circles;
  int next = 0;
  // Rooms a -> b -> c -> a get the indexes 0, 1, 2. c finds a on the stack and takes low 0, which
  // passes back through b to a; a alone has low equal to index, so it pops all three as one
  // circle.
  std::function<void(const std::string&)> visit = [&](const std::string& room) {
    index[room] = low[room] = next++;
    stack.push_back(room);
    on_stack.insert(room);
    if (auto e = graph.edges.find(room); e != graph.edges.end()) {
      for (const auto& [to, includes] : e->second) {
        if (!index.count(to)) {
          visit(to);
          low[room] = std::min(low[room], low[to]);
        } else if (on_stack.count(to)) {
          // A room already visited but off the stack belongs to a finished group and must not
          // lower this one.
          low[room] = std::min(low[room], index[to]);
        }
      }
    }
    if (low[room] != index[room]) return;
    std::set<std::string> members;
    std::string r;
    do {
      r = stack.back();
      stack.pop_back();
      on_stack.erase(r);
      members.insert(r);
    } while (r != room);
    // A room that no loop passes through comes out as a group of one.
    if (members.size() < 2) return;
    Circle c;
    c.rooms.assign(members.begin(), members.end());
    for (const std::string& m : members) {
      auto e = graph.edges.find(m);
      if (e == graph.edges.end()) continue;
      // Edges that leave the group are skipped, since they do not help close the circle.
      for (const auto& [to, includes] : e->second)
        if (members.count(to)) c.includes.insert(c.includes.end(), includes.begin(), includes.end());
    }
    circles.push_back(std::move(c));
  };
  for (const std::string& room : graph.rooms)
    if (!index.count(room)) visit(room);
  // Groups come out in the order they close; sorting by room names gives a steady report.
  std::sort(circles.begin(), circles.end(), [](const Circle& a, const Circle& b) { return a.rooms < b.rooms; });
  return circles;
}

// With an empty core no circle from find_circles passes.
bool circle_allowed(const Circle& circle, const std::set<std::string>& core) {
  return std::all_of(circle.rooms.begin(), circle.rooms.end(), [&](const std::string& r) { return core.count(r); });
}

std::vector<Include> against_layers(const RoomGraph& graph, const std::vector<std::string>& layers) {
  // The layer of a room: the place of its top folder in `layers`.
  const auto layer_of = [&](const std::string& room) -> std::optional<std::size_t> {
    // "core/utilities" gives "core"; without a slash find returns npos and the whole name is kept.
    const std::string top = room.substr(0, room.find('/'));
    const auto it = std::find(layers.begin(), layers.end(), top);
    if (it == layers.end()) return std::nullopt;
    return static_cast<std::size_t>(it - layers.begin());
  };
  std::vector<Include> wrong;
  for (const auto& [from, targets] : graph.edges) {
    const auto from_layer = layer_of(from);
    if (!from_layer) continue;
    for (const auto& [to, includes] : targets) {
      const auto to_layer = layer_of(to);
      // A smaller place is a higher layer: with entry, pages, core, an include from core (2) to
      // pages (1) is wrong, one from entry (0) to pages is fine. Equal places pass, as do targets
      // outside the layers.
      if (to_layer && *to_layer < *from_layer) wrong.insert(wrong.end(), includes.begin(), includes.end());
    }
  }
  return wrong;
}

}  // namespace rooms
