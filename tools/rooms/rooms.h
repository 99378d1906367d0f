// The folders of a source tree as rooms, and the circles their includes make:
// a room includes from another when one of its files includes a file of the
// other. Includes resolve as the compiler resolves them: a quoted name first
// beside the including file, then in the include directories (the tree
// itself unless others are given); names that resolve outside the tree, or
// not at all, tie no rooms.
#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace rooms {

// One include between rooms, as paths relative to the tree.
struct Include {
  std::string from;
  std::string to;
  bool operator==(const Include&) const = default;
};

// The includes of a tree between its rooms. A room is named by its folder
// relative to the tree ("." for the tree's own top).
struct RoomGraph {
  std::set<std::string> rooms;
  // room -> the rooms it includes from, with the includes that tie them.
  std::map<std::string, std::map<std::string, std::vector<Include>>> edges;
};

// Reads every source file under `tree`. False with `error` set when the
// tree or a file cannot be read.
bool read_graph(const std::filesystem::path& tree, const std::vector<std::filesystem::path>& include_dirs,
                RoomGraph& graph, std::string& error);

// Rooms that include from each other, directly or round a longer loop: each
// circle's rooms in name order, and the includes among them.
struct Circle {
  std::vector<std::string> rooms;
  std::vector<Include> includes;
};
std::vector<Circle> find_circles(const RoomGraph& graph);

// True when every room of the circle is one of `core`: the rooms of a
// library's core that one record ties together may form one circle, no
// other room may join it.
bool circle_allowed(const Circle& circle, const std::set<std::string>& core);

// The includes that go against an order of layers. A layer is a top folder
// of the tree with the rooms below it; `layers` runs from the top layer
// down, and a room may include from its own layer and the layers below it,
// never from one above. Rooms outside every layer are not bound.
std::vector<Include> against_layers(const RoomGraph& graph, const std::vector<std::string>& layers);

}  // namespace rooms
