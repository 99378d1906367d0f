// The tests' own reading of a PPD and of a job's feature comments.
#include "ppd_table.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace vorl_test {
namespace {

std::string trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return {};
  const auto e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

std::vector<std::string> words(const std::string& s) {
  std::istringstream in(s);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

std::string unstar(const std::string& s) { return !s.empty() && s[0] == '*' ? s.substr(1) : s; }

// "Keyword/Display" split at the slash.
std::pair<std::string, std::string> name_and_display(const std::string& s) {
  // Without a slash the keyword serves as the display text too; "Tray1/Upper Tray" gives "Tray1"
  // and "Upper Tray".
  const auto slash = s.find('/');
  if (slash == std::string::npos) return {s, s};
  return {s.substr(0, slash), s.substr(slash + 1)};
}

}  // namespace

const PpdOption* PpdFeature::find(const std::string& option) const {
  for (const PpdOption& o : options)
    if (o.keyword == option) return &o;
  return nullptr;
}

const PpdFeature* PpdTable::find(const std::string& keyword) const {
  for (const PpdFeature& f : features)
    if (f.keyword == keyword) return &f;
  return nullptr;
}

// Looks only at constraints that name `feature` as their second half, so a pair listed in one
// direction is not found from its first feature.
std::vector<PpdConstraint> PpdTable::blocking(const std::string& feature, const std::string& option,
                                              const std::map<std::string, std::string>& chosen) const {
  // An explicit choice wins over the PPD's default, and a feature known to neither leaves
  // `current` empty. With no option named, the condition holds for any value that is set and not
  // off.
  auto holds = [&](const std::string& f, const std::string& o) {
    std::string current;
    if (auto it = chosen.find(f); it != chosen.end()) current = it->second;
    else if (const PpdFeature* pf = find(f)) current = pf->default_option;
    return o.empty() ? !current.empty() && !is_off(current) : current == o;
  };
  std::vector<PpdConstraint> out;
  for (const PpdConstraint& c : constraints) {
    if (c.feature2 != feature) continue;
    // An empty option2 rules out every setting except the off ones, so choosing None, False or Off
    // is not blocked by it.
    if (c.option2.empty() ? is_off(option) : c.option2 != option) continue;
    if (holds(c.feature1, c.option1)) out.push_back(c);
  }
  return out;
}

PpdTable read_ppd(const std::filesystem::path& file, std::string* error) {
  PpdTable t;
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    if (error) *error = "cannot read " + file.string();
    return t;
  }
  bool installable_group = false;
  PpdFeature* open = nullptr;
  std::string pending;  // a quoted value over several lines
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("*%", 0) == 0 || line.empty() || line[0] != '*') continue;
    const auto colon = line.find(':');
    const std::string head = line.substr(1, colon == std::string::npos ? std::string::npos : colon - 1);
    const std::string value = colon == std::string::npos ? std::string() : trim(line.substr(colon + 1));
    const std::vector<std::string> head_words = words(head);
    if (head_words.empty()) continue;
    const std::string& key = head_words[0];
    if (key == "OpenGroup") {
      installable_group = value.rfind("InstallableOptions", 0) == 0;
    } else if (key == "CloseGroup") {
      installable_group = false;
    } else if (key == "OpenUI" || key == "JCLOpenUI") {
      // "*OpenUI *Keyword/Display: PickOne"
      const auto [name, display] = name_and_display(unstar(trim(head.substr(key.size()))));
      t.features.push_back({name, display, {}, installable_group, {}});
      // push_back may move the vector's elements, so the pointer is taken after it. Nothing else
      // may add to features while `open` is in use.
      open = &t.features.back();
    } else if (key == "CloseUI" || key == "JCLCloseUI") {
      open = nullptr;
    } else if (key == "UIConstraints") {
      const std::vector<std::string> w = words(value);
      PpdConstraint c;
      std::size_t i = 0;
      // Each call moves the shared index past one feature and, if the next word has no star, its
      // option. For "*Duplex *Tray Upper" the first call leaves option1 empty and the second takes
      // Tray and Upper, so the calls must run in this order.
      auto take = [&](std::string& f, std::string& o) {
        if (i >= w.size() || w[i][0] != '*') return false;
        f = unstar(w[i++]);
        if (i < w.size() && w[i][0] != '*') o = w[i++];
        return true;
      };
      if (take(c.feature1, c.option1) && take(c.feature2, c.option2)) t.constraints.push_back(c);
    } else if (open && key == "Default" + open->keyword) {
      open->default_option = value;
    } else if (open && key == open->keyword && head_words.size() >= 2) {
      // "*F Option/Display: "code"", the code possibly over several lines.
      const std::string option_part = trim(head.substr(key.size()));
      const auto [name, display] = name_and_display(option_part);
      std::string code = value;
      if (!code.empty() && code[0] == '"') {
        // The opening quote goes first so that the search below finds the closing one.
        // Continuation lines are drawn from the same stream, which keeps the outer loop from
        // taking a code line that starts with a star for a keyword.
        code.erase(0, 1);
        while (code.find('"') == std::string::npos && std::getline(in, pending)) code += "\n" + pending;
        code.erase(code.find('"'));
      }
      open->options.push_back({name, display, code});
    }
  }
  return t;
}

std::map<std::string, std::string> job_features(const std::string& job) {
  std::map<std::string, std::string> out;
  const std::string mark = "%%BeginFeature: *";
  for (std::size_t at = job.find(mark); at != std::string::npos; at = job.find(mark, at + 1)) {
    const std::size_t end = job.find('\n', at);
    // On a last line without a newline `end` is npos; the count is then far larger than the rest
    // of the job, and substr stops at the job's end.
    const std::vector<std::string> w = words(job.substr(at + mark.size(), end - at - mark.size()));
    if (w.size() >= 2) out[w[0]] = w[1];
  }
  return out;
}

std::filesystem::path package_without_feature(const std::filesystem::path& package, const std::filesystem::path& ppd,
                                              const std::string& feature, const std::filesystem::path& dir) {
  auto read = [](const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  };
  std::istringstream lines(read(ppd));
  std::string without;
  // The name is matched anywhere in a line, so lines where it is part of a longer word are dropped
  // as well.
  for (std::string line; std::getline(lines, line);)
    if (line.find(feature) == std::string::npos) without += line + "\n";
  const std::filesystem::path ppd_file = dir / ("without_" + feature + ".ppd");
  std::ofstream(ppd_file, std::ios::binary) << without;
  std::string text = read(package);
  const std::size_t at = text.find(ppd.string());
  // By now the reduced PPD is already written; only the package is left out when its text does not
  // contain the path exactly as `ppd` spells it.
  if (at == std::string::npos) return {};
  text.replace(at, ppd.string().size(), ppd_file.string());
  const std::filesystem::path package_file = dir / ("without_" + feature + ".json");
  std::ofstream(package_file, std::ios::binary) << text;
  return package_file;
}

}  // namespace vorl_test
