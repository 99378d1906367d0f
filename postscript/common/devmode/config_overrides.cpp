// The configuration file of the '$' keywords: its section, the expansion of
// macros, the translation of mapped names and value aliases, and the
// entries.
#include "pscommon/devmode/config_overrides.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "drivershared/handles.h"
#include "pscommon/log/log.h"
#include "pscommon/module/module.h"
#include "pscommon/printerdata/printer_values.h"
#include "pscommon/text/string_list.h"

namespace pscommon {
namespace {

// Each piece of a line is at most this long.
constexpr std::size_t kMaxPiece = 63;
constexpr std::size_t kMaxDriverName = 127;

struct Alias {
  std::string_view alias;
  std::string_view number;
};
constexpr std::array<Alias, 15> kAliases = {{
    {"on", "1"}, {"true", "1"}, {"off", "0"}, {"false", "0"},
    {"auto_color", "0"}, {"gray", "1"}, {"color", "2"},
    {"hide", "0"}, {"dimout", "1"}, {"show", "2"},
    {"normal_print", "0"}, {"secure_print", "1"}, {"sample_print", "2"}, {"box_print", "3"}, {"delay_print", "4"},
}};

struct MappedValue {
  std::string_view number;
  std::string_view option;
};
struct MappedName {
  std::string_view name;
  std::string_view keyword;
  std::array<MappedValue, 4> values;
};
constexpr std::array<MappedName, 2> kMappedNames = {{
    {"JobType", "$JobType", {{{"0", "Normal"}, {"1", "Secure"}, {"2", "Proof"}, {"4", "Delay"}}}},
    {"Option_HardDisk", "KVHardDisk", {{{"0", "False"}, {"1", "True"}, {}, {}}}},
}};

struct Macro {
  std::string_view name;
  std::array<std::string_view, 3> lines;
};
constexpr std::array<Macro, 1> kMacros = {{
    {"SECURE_PRINT", {"Option_HardDisk.default=on", "JobType.display=dimout", "JobType.enforced=secure_print"}},
}};

constexpr std::string_view kEnforced = "enforced";
constexpr std::string_view kDefault = "default";
constexpr std::string_view kDisplay = "display";

struct Line {
  std::string name;
  std::string attribute;
  std::string value;
};

// "name[.attribute]=value"; false for a line without '=' or with a piece
// longer than 63 characters.
bool Parse(std::string_view text, Line& line) {
  const std::size_t equals = text.find('=');
  if (equals == std::string_view::npos) return false;
  const std::string_view head = text.substr(0, equals);
  const std::size_t dot = head.find('.');
  const std::string_view name = head.substr(0, dot);
  const std::string_view attribute = dot == std::string_view::npos ? kEnforced : head.substr(dot + 1);
  const std::string_view value = text.substr(equals + 1);
  if (name.empty() || name.size() > kMaxPiece || attribute.size() > kMaxPiece || value.size() > kMaxPiece)
    return false;
  line = {std::string(name), std::string(attribute), std::string(value)};
  return true;
}

std::string_view AliasOf(std::string_view value) {
  for (const Alias& alias : kAliases)
    if (EqualsIgnoringCase(alias.alias, value)) return alias.number;
  return value;
}

const Macro* FindMacro(std::string_view name) {
  for (const Macro& macro : kMacros)
    if (EqualsIgnoringCase(macro.name, name)) return &macro;
  return nullptr;
}

const MappedName* FindMapped(std::string_view name) {
  for (const MappedName& mapped : kMappedNames)
    if (EqualsIgnoringCase(mapped.name, name)) return &mapped;
  return nullptr;
}

// Pass 1: a macro set to 1 gives way to its lines, which are walked too.
void ExpandMacros(std::vector<std::string>& lines) {
  std::size_t at = 0;
  // Each expansion removes a macro line; a bound keeps a damaged file from
  // growing without end.
  std::size_t expansions = 0;
  while (at < lines.size()) {
    Line line;
    const Macro* macro = Parse(lines[at], line) ? FindMacro(line.name) : nullptr;
    if (macro && AliasOf(line.value) == "1" && expansions < 64) {
      lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(at));
      for (std::string_view added : macro->lines) lines.emplace_back(added);
      ++expansions;
      continue;
    }
    ++at;
  }
}

// Pass 2: aliases become numbers, mapped names their keywords and options.
void Translate(std::vector<std::string>& lines) {
  for (std::string& text : lines) {
    Line line;
    if (!Parse(text, line)) continue;
    if (EqualsIgnoringCase(line.attribute, kDisplay)) {
      line.value = AliasOf(line.value);
    } else {
      const MappedName* mapped = FindMapped(line.name);
      if (mapped || FindMacro(line.name)) line.value = AliasOf(line.value);
      if (mapped) {
        for (const MappedValue& value : mapped->values)
          if (!value.number.empty() && value.number == line.value) line.value = value.option;
        line.name = mapped->keyword;
      }
    }
    text = line.name + "." + line.attribute + "=" + line.value;
  }
}

DisplayState DisplayOf(std::string_view value) {
  if (value == "0") return DisplayState::Hide;
  if (value == "1") return DisplayState::Dim;
  if (value == "2") return DisplayState::Show;
  return DisplayState::None;
}

// The driver's name as the section is named: at most 127 characters, with
// blanks, slashes and hyphens as underscores; empty when it cannot be read.
std::string SectionName(HANDLE printer) {
  const auto info = QueryPrinterDriverInfo(printer, 1, sizeof(DRIVER_INFO_1W));
  const auto* driver = InfoRecord<DRIVER_INFO_1W>(info);
  char name[kMaxDriverName + 1] = {};
  if (!driver || !driver->pName || WideToAnsi(name, driver->pName, sizeof name) == 0) return {};
  std::string section(name);
  for (char& c : section)
    if (c == ' ' || c == '/' || c == '-') c = '_';
  return section;
}

// A section of the file into `lines`: its length, 0 for a section the file
// lacks; nullopt when the read failed. A missing section is answered with
// an empty list, a failed read leaves the buffer as it was.
std::optional<DWORD> ReadSection(const char* name, std::vector<char>& lines, const char* path) {
  lines.assign(lines.size(), '\0');
  lines[0] = '\x01';
  const DWORD got = GetPrivateProfileSectionA(name, lines.data(), static_cast<DWORD>(lines.size()), path);
  if (got == 0 && lines[0] != '\0') return std::nullopt;
  return got;
}

// The lines of the printer's section, else of "DEFAULT"; empty when the
// file or both sections are missing, nullopt when the file is there but
// cannot be read.
std::optional<std::vector<char>> ReadConfiguration(HANDLE printer) {
  char path[MAX_PATH] = {};
  if (!GetPrinterModuleFilePathA(path, sizeof path, ".cfg")) return std::nullopt;
  const UniqueHandle file(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!file || file.get() == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return std::vector<char>();
    return std::nullopt;
  }
  const DWORD size = GetFileSize(file.get(), nullptr);
  if (size == INVALID_FILE_SIZE) return std::nullopt;
  if (size == 0) return std::vector<char>();
  std::vector<char> lines(static_cast<std::size_t>(size) + 2, '\0');
  const std::string name = SectionName(printer);
  if (name.empty()) return std::nullopt;
  std::optional<DWORD> got = ReadSection(name.c_str(), lines, path);
  if (got && *got == 0) got = ReadSection("DEFAULT", lines, path);
  if (!got) return std::nullopt;
  if (*got == 0) return std::vector<char>();
  return lines;
}

}  // namespace

ConfigOverrides::ConfigOverrides(HANDLE printer) {
  if (!printer) return;
  const auto lines = ReadConfiguration(printer);
  // A file that cannot be read may pin any value: none can be known.
  if (!lines) {
    cause_ = GetLastError();
    PS_LOG(Error, "ConfigOverrides", "The configuration file cannot be read: no keyword value can be known.");
    incomplete_ = true;
    return;
  }
  if (!lines->empty()) Load(lines->data());
}

std::unique_ptr<ConfigOverrides> ConfigOverrides::FromSection(const char* lines) {
  std::unique_ptr<ConfigOverrides> overrides(new ConfigOverrides());
  if (lines) overrides->Load(lines);
  return overrides;
}

void ConfigOverrides::Load(const char* section) {
  // The section's lines as the list holds them: a longer section is not taken.
  const StringList taken(section);
  std::vector<std::string> lines;
  for (int i = 0; i < taken.Count(); ++i) lines.emplace_back(taken.At(i));
  if (lines.empty()) return;
  ExpandMacros(lines);
  Translate(lines);

  void* block = nullptr;
  if (AllocZeroedMemory(&block, static_cast<DWORD>(lines.size() * sizeof(ConfigEntry)))) {
    entries_.reset(static_cast<ConfigEntry*>(block));
    entry_count_ = static_cast<int>(lines.size());
  } else {
    cause_ = GetLastError();
    incomplete_ = true;
  }
  for (const std::string& text : lines) {
    Line line;
    if (!Parse(text, line)) continue;
    int index = keywords_.IndexOf(line.name.c_str());
    if (index < 0) {
      // A keyword lost here would let its pinned value pass unseen.
      if (!keywords_.Append(line.name.c_str())) {
        if (!incomplete_) cause_ = GetLastError();
        incomplete_ = true;
        continue;
      }
      index = keywords_.Count() - 1;
    }
    if (!entries_ || index >= entry_count_) continue;
    ConfigEntry& entry = entries_.get()[index];
    if (EqualsIgnoringCase(line.attribute, kEnforced)) {
      std::snprintf(entry.value, sizeof entry.value, "%s", line.value.c_str());
      entry.enforced = 1;
      entry.display = DisplayState::Dim;
    } else if (EqualsIgnoringCase(line.attribute, kDefault)) {
      std::snprintf(entry.value, sizeof entry.value, "%s", line.value.c_str());
    } else if (EqualsIgnoringCase(line.attribute, kDisplay)) {
      entry.display = DisplayOf(line.value);
    }
  }
}

const ConfigEntry* ConfigOverrides::Find(const char* keyword) const {
  if (!keyword || !entries_) return nullptr;
  const int index = keywords_.IndexOf(keyword);
  return index >= 0 && index < entry_count_ ? &entries_.get()[index] : nullptr;
}

}  // namespace pscommon
