// Reading model sources: JSON with comments, laid over the sources they extend.
#include <algorithm>
#include <fstream>
#include <sstream>

#include "modelc.h"
#include "values.h"

namespace modelc {

namespace {

// A record's key as the records read it; -1 for none (a label, no key, or
// a key that is no number, which the record's own compile reports).
long long KeyNumber(const json& record) {
  if (!record.is_object() || !record.contains("key")) return -1;
  try {
    return number(record["key"], 0, 0xFFFF, "key");
  } catch (const CompileError&) {
    return -1;
  }
}

}  // namespace

json merge_over(json base, const json& patch) {
  if (!patch.is_object() || !base.is_object()) return patch;
  for (auto it = patch.begin(); it != patch.end(); ++it) {
    const std::string& key = it.key();
    if (key == "extends") continue;
    if (key.size() > 1 && key.back() == '+') {
      const std::string target = key.substr(0, key.size() - 1);
      if (!it.value().is_array()) throw CompileError("\"" + key + "\" must hold an array");
      json& dst = base[target];
      if (dst.is_null()) dst = json::array();
      if (!dst.is_array()) throw CompileError("\"" + key + "\" appends to \"" + target + "\", which is no array");
      for (const auto& v : it.value()) {
        // A record with the key of one it extends takes that one's place.
        const long long key = KeyNumber(v);
        auto same = std::find_if(dst.begin(), dst.end(), [&](const json& d) { return key >= 0 && KeyNumber(d) == key; });
        if (same != dst.end())
          *same = v;
        else
          dst.push_back(v);
      }
      continue;
    }
    if (it.value().is_object() && base.contains(key) && base[key].is_object())
      base[key] = merge_over(base[key], it.value());
    else
      base[key] = it.value();
  }
  return base;
}

namespace {

json parse_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw CompileError("cannot open " + path.string());
  std::stringstream text;
  text << in.rdbuf();
  try {
    return json::parse(text.str(), nullptr, true, /*ignore_comments=*/true);
  } catch (const json::parse_error& e) {
    throw CompileError(path.string() + ": " + e.what());
  }
}

json load_chain(const std::filesystem::path& path, int depth) {
  if (depth > 8) throw CompileError("\"extends\" nests too deep at " + path.string());
  json src = parse_file(path);
  if (!src.is_object()) throw CompileError(path.string() + ": a model source is a JSON object");
  if (!src.contains("extends")) return src;
  if (!src["extends"].is_string()) throw CompileError(path.string() + ": \"extends\" names a file");
  const auto base_path = path.parent_path() / src["extends"].get<std::string>();
  return merge_over(load_chain(base_path, depth + 1), src);
}

}  // namespace

json load_source(const std::filesystem::path& path) { return load_chain(path, 0); }

}  // namespace modelc
