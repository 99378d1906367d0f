// vorl-rooms: fails when folders of a source tree include from each other in
// a circle; otherwise lists which folder includes from which.
#include <iostream>
#include <string_view>

#include "help.h"
#include "rooms.h"

namespace {

constexpr std::string_view kUsage =
    "usage: vorl-rooms [-I DIR]... TREE\n"
    "Reads the #include lines of the sources under TREE, each folder a room, and fails (exit 1)\n"
    "when rooms include from each other in a circle, naming the includes that close it.\n"
    "  -I DIR      resolve include names in DIR too, as the compiler's -I (default: TREE itself)\n"
    "  -h, --help  print this and exit\n";

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path tree;
  std::vector<std::filesystem::path> include_dirs;
  if (vorl::tools::asks_for_help(argc, argv)) {
    std::cout << kUsage;
    return 0;
  }
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a == "-I" && i + 1 < argc) {
      include_dirs.emplace_back(argv[++i]);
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
  const auto circles = rooms::find_circles(graph);
  for (const rooms::Circle& c : circles) {
    std::cout << "circle:";
    for (const std::string& r : c.rooms) std::cout << " " << r;
    std::cout << "\n";
    for (const rooms::Include& i : c.includes) std::cout << "  " << i.from << " -> " << i.to << "\n";
  }
  if (!circles.empty()) return 1;
  for (const std::string& room : graph.rooms) {
    std::cout << room << " ->";
    if (auto e = graph.edges.find(room); e != graph.edges.end())
      for (const auto& [to, includes] : e->second) std::cout << " " << to;
    std::cout << "\n";
  }
  return 0;
}
