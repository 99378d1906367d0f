// vorl-rooms: fails when folders of a source tree include from each other in
// a circle; otherwise lists which folder includes from which.
#include <iostream>
#include <sstream>
#include <string_view>

#include "help.h"
#include "rooms.h"

namespace {

// Turns the command line into a tree, include directories, core rooms and layers, has the graph
// read, and then checks it for circles and for includes against the layers. Both checks run and
// print their findings before the exit code is settled. It is 0 when all is well, 1 when a check
// fails and 2 when the arguments are wrong or the tree cannot be read, so a caller can tell a bad
// tree from a failed run.
constexpr std::string_view kUsage =
    "usage: vorl-rooms [-I DIR]... [--core ROOM,...] [--layers TOP,...] TREE\n"
    "Reads the #include lines of the sources under TREE, each folder a room, and fails (exit 1)\n"
    "when rooms include from each other in a circle, naming the includes that close it.\n"
    "  -I DIR            resolve include names in DIR too, as the compiler's -I (default: TREE itself)\n"
    "  --core ROOM,...   these rooms may form one circle among themselves; no other room may join it\n"
    "  --layers TOP,...  top folders from the top layer down: a room never includes from a layer\n"
    "                    above its own (rooms outside these folders are not bound)\n"
    "  -h, --help        print this and exit\n";

// Empty items are dropped: "a,,b" gives a and b.
std::vector<std::string> split_list(std::string_view list) {
  std::vector<std::string> items;
  std::stringstream in{std::string(list)};
  for (std::string item; std::getline(in, item, ',');)
    if (!item.empty()) items.push_back(item);
  return items;
}

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path tree;
  std::vector<std::filesystem::path> include_dirs;
  std::set<std::string> core;
  std::vector<std::string> layers;
  // Asked before the loop, which would take -h for an unknown option and return 2.
  if (vorl::tools::asks_for_help(argc, argv)) {
    std::cout << kUsage;
    return 0;
  }
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    // An option that comes last without its value matches no branch here and ends in the usage
    // message.
    if (a == "-I" && i + 1 < argc) {
      include_dirs.emplace_back(argv[++i]);
    } else if (a == "--core" && i + 1 < argc) {
      for (std::string& r : split_list(argv[++i])) core.insert(std::move(r));
    } else if (a == "--layers" && i + 1 < argc) {
      // A second --layers replaces the first, whereas -I and --core add up.
      layers = split_list(argv[++i]);
    } else if (!a.empty() && a[0] != '-' && tree.empty()) {
      tree = a;
    } else {
      std::cerr << kUsage;
      return 2;
    }
  }
  if (tree.empty()) {
    std::cerr << kUsage;
    return 2;
  }

  rooms::RoomGraph graph;
  std::string error;
  if (!rooms::read_graph(tree, include_dirs, graph, error)) {
    std::cerr << "vorl-rooms: " << error << "\n";
    return 2;
  }
  bool failed = false;
  for (const rooms::Circle& c : rooms::find_circles(graph)) {
    const bool allowed = rooms::circle_allowed(c, core);
    // Gathered with |= so that a later allowed circle does not clear an earlier failure.
    failed |= !allowed;
    std::cout << (allowed ? "core circle:" : "circle:");
    for (const std::string& r : c.rooms) std::cout << " " << r;
    std::cout << "\n";
    if (allowed) continue;
    for (const rooms::Include& i : c.includes) std::cout << "  " << i.from << " -> " << i.to << "\n";
  }
  // Without --layers the list is empty, no room has a layer and nothing is found wrong.
  const auto wrong = rooms::against_layers(graph, layers);
  if (!wrong.empty()) {
    failed = true;
    std::cout << "against the layers:\n";
    for (const rooms::Include& i : wrong) std::cout << "  " << i.from << " -> " << i.to << "\n";
  }
  if (failed) return 1;
  for (const std::string& room : graph.rooms) {
    std::cout << room << " ->";
    // Rooms that include from no other have no entry in edges and print with nothing after the
    // arrow.
    if (auto e = graph.edges.find(room); e != graph.edges.end())
      for (const auto& [to, includes] : e->second) std::cout << " " << to;
    std::cout << "\n";
  }
  return 0;
}
