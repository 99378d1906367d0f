// Reading the administrator policy file of a model with the profile
// functions, and finding the file beside the model database.
#include "pclcommon/model/policy_file.h"

#include <algorithm>
#include <memory>
#include <new>

#include "drivershared/handles.h"
#include "pclcommon/base/module_setup.h"
#include "pclcommon/log/trace_log.h"
#include "pclcommon/model/model_context.h"

namespace {

// What a profile read gives for a key that is missing.
constexpr const WCHAR* kNoData = u"NODATA";
// The longest value, in characters; the read buffer holds one more.
constexpr std::size_t kValueChars = 31;
// The longest key shown in a trace line.
constexpr std::size_t kTracedKeyChars = 64;
// A section listing larger than this is cut (no policy file comes near it).
constexpr DWORD kMaxSectionChars = 1u << 20;

// Folds only A to Z, whatever the locale; other letters must match exactly.
char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + (u'a' - u'A')) : c; }

std::u16string LowerCase(std::u16string_view s) {
  std::u16string out(s);
  std::transform(out.begin(), out.end(), out.begin(), Lower);
  return out;
}

// The sizes are compared first, because std::equal reads as many characters from b as a has.
bool EqualNoCase(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char16_t x, char16_t y) { return Lower(x) == Lower(y); });
}

// The value words and what they read as.
struct ValueWord {
  std::u16string_view word;
  std::int32_t value;
};
// One table serves every key, and the lookup never sees which key it is for: "gray" under a switch
// reads as 1 just as "on" does.
constexpr std::array<ValueWord, 15> kValueWords = {{
    {u"on", 1},           {u"off", 0},          {u"true", 1},          {u"false", 0},
    {u"auto_color", 0},   {u"gray", 1},         {u"color", 2},         {u"hide", 0},
    {u"dimout", 1},       {u"show", 2},         {u"normal_print", 0},  {u"secure_print", 1},
    {u"sample_print", 2}, {u"box_print", 3},    {u"delay_print", 4},
}};
static_assert(kValueWords.size() == 15);

// The suffixes of a feature's keys.
constexpr std::u16string_view kEnforced = u"enforced";
constexpr std::u16string_view kDefault = u"default";
constexpr std::u16string_view kDisplay = u"display";

std::u16string FeatureKey(std::u16string_view feature, std::u16string_view suffix) {
  std::u16string key(feature);
  key += u'.';
  key += suffix;
  return key;
}

// The key is copied because a view need not end in a zero, which %s relies on.
void Trace(const WCHAR* what, std::u16string_view key) {
  const std::u16string shown(key.substr(0, kTracedKeyChars));
  TraceWrite(u"Policy file: %s: %s", what, shown.c_str());
}

// What the key of a line is to the policy.
enum class KeyKind { Unknown, Value, Display, Switch };

// Switch names are tried first, so a name that is also a feature key counts as a switch. Case does
// not matter.
KeyKind KindOfKey(std::u16string_view key) {
  for (const PolicySwitchName& s : kPolicySwitches)
    if (EqualNoCase(key, s.name)) return KeyKind::Switch;
  for (const PolicyFeature& f : kPolicyFeatures) {
    if (EqualNoCase(key, FeatureKey(f.name, kEnforced)) || EqualNoCase(key, FeatureKey(f.name, kDefault)))
      return KeyKind::Value;
    if (EqualNoCase(key, FeatureKey(f.name, kDisplay))) return KeyKind::Display;
  }
  return KeyKind::Unknown;
}

// The result is a view into the caller's text, which must outlive it; a text of blanks alone gives
// an empty view.
std::u16string_view Trim(std::u16string_view s) {
  while (!s.empty() && (s.front() == u' ' || s.front() == u'\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == u' ' || s.back() == u'\t')) s.remove_suffix(1);
  return s;
}

// The value as the profile functions hand it out: one pair of quotes removed.
std::u16string_view Unquoted(std::u16string_view v) {
  // Both ends must carry the same quote, and a lone quote character stays as it is.
  if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
    return v.substr(1, v.size() - 2);
  return v;
}

// The section's lines as the profile functions list them: "key=value", or
// "key" for a line without '='.
std::vector<std::u16string> SectionLines(const std::u16string& section, const WCHAR* path) {
  // The listing call cannot say how much room it needs, so the buffer starts at 1024 characters
  // and doubles until the listing fits or the limit is reached.
  std::vector<std::u16string> lines;
  std::vector<WCHAR> buffer(1024);
  for (;;) {
    const DWORD size = static_cast<DWORD>(buffer.size());
    const DWORD got = GetPrivateProfileSectionW(section.c_str(), buffer.data(), size, path);
    // A cut listing returns exactly size - 2, so anything shorter is complete: with 1024, a result
    // of 1021 is taken and 1022 leads to another try with 2048.
    if (got + 2 < size || size >= kMaxSectionChars) {
      // The lines stand one after another, each ended by a zero. For "a=1" and "b=2" the index
      // goes 0, 4, 8, and 8 is the returned length.
      for (DWORD i = 0; i < got && buffer[i] != 0;) {
        const std::u16string line(buffer.data() + i);
        i += static_cast<DWORD>(line.size()) + 1;
        lines.push_back(line);
      }
      return lines;
    }
    buffer.assign(static_cast<std::size_t>(size) * 2, 0);
  }
}

// Traces the lines that are malformed or that the policy ignores, and gives
// the keys (in lower case) whose first line is malformed: their reads count
// as missing.
std::vector<std::u16string> CheckSectionLines(const std::u16string& section, const WCHAR* path) {
  std::vector<std::u16string> broken;
  std::vector<std::u16string> seen;
  for (const std::u16string& line : SectionLines(section, path)) {
    const std::size_t eq = line.find(u'=');
    // Without '=', eq is npos and the substr takes the whole line as the key.
    const std::u16string_view key = Trim(std::u16string_view(line).substr(0, eq));
    if (key.empty()) {
      Trace(u"line without a key skipped", line);
      continue;
    }
    const std::u16string lower = LowerCase(key);
    // The profile functions answer with the first line of a key, so only that one is judged.
    // Testing for repeats before the checks below keeps a malformed second line from discarding a
    // good first one.
    if (std::find(seen.begin(), seen.end(), lower) != seen.end()) {
      Trace(u"repeated key ignored", key);
      continue;
    }
    seen.push_back(lower);
    const KeyKind kind = KindOfKey(key);
    if (eq == std::u16string::npos) {
      Trace(u"line without '=' skipped", key);
      // A broken key reads as missing, so a malformed "enforced" line lets the feature's "default"
      // line apply.
      broken.push_back(lower);
      continue;
    }
    const std::u16string_view value = Unquoted(Trim(std::u16string_view(line).substr(eq + 1)));
    // The read would cut a longer value to 31 characters and hand the rest of the policy a text
    // nobody wrote, so the key is dropped instead.
    if (value.size() > kValueChars) {
      Trace(u"value longer than 31 characters skipped", key);
      broken.push_back(lower);
      continue;
    }
    // Stays true for unknown and display keys. A value that does not parse is only traced, not
    // added to broken: Parse still uses it, as 0.
    bool known = true;
    switch (kind) {
      case KeyKind::Unknown:
        Trace(u"unknown key ignored", key);
        break;
      case KeyKind::Display:
        if (!EqualNoCase(value, u"hide") && !EqualNoCase(value, u"dimout") && !EqualNoCase(value, u"show"))
          Trace(u"display value ignored", key);
        break;
      case KeyKind::Value:
      case KeyKind::Switch:
        (void)ParsePolicyValue(value, &known);  // only whether it reads
        if (!known) Trace(u"value read as 0", key);
        break;
    }
  }
  return broken;
}

// Reads keys of one section, leaving out those CheckSectionLines found broken. The path is
// borrowed and must outlive the reader.
class PolicyReader {
 public:
  PolicyReader(std::u16string section, const WCHAR* path, std::vector<std::u16string> broken)
      : section_(std::move(section)), path_(path), broken_(std::move(broken)) {}

  // The key's value text; false when the key is missing or its line broken.
  bool Read(const std::u16string& key, std::u16string& out) const {
    // Checked before the read, since the profile function knows nothing of these rules and could
    // still return a text. The list is in lower case, so the key is lowered too.
    if (std::find(broken_.begin(), broken_.end(), LowerCase(key)) != broken_.end()) return false;
    WCHAR value[kValueChars + 1] = {};
    GetPrivateProfileStringW(section_.c_str(), key.c_str(), kNoData, value, kValueChars + 1, path_);
    // Only the fallback text means missing. A key with nothing after '=' gives an empty text and
    // returns true.
    if (std::u16string_view(value) == kNoData) return false;
    out = value;
    return true;
  }

 private:
  std::u16string section_;
  const WCHAR* path_;
  std::vector<std::u16string> broken_;
};

// A null key name asks for the names of all keys. Any result above 0 proves there is one, so a
// listing cut at 64 characters does no harm.
bool SectionHasKeys(const std::u16string& section, const WCHAR* path) {
  WCHAR names[64] = {};
  return GetPrivateProfileStringW(section.c_str(), nullptr, u"", names, 64, path) > 0;
}

// Builds the record by asking for each known feature and switch by name, so unknown keys in the
// section have no effect.
std::unique_ptr<PolicyRecord> Parse(std::u16string_view model_name, const WCHAR* path) {
  std::u16string section = PolicySectionName(model_name);
  // The fallback replaces the whole section; keys are never merged from both. If "default" has no
  // keys either, the record comes back empty, not null.
  if (section.empty() || !SectionHasKeys(section, path)) section = u"default";
  PolicyReader reader(section, path, CheckSectionLines(section, path));

  auto record = std::make_unique<PolicyRecord>();
  std::u16string text;
  for (const PolicyFeature& f : kPolicyFeatures) {
    PolicyFeatureEntry e;
    e.setting = f.setting;
    std::u16string kept;
    // "enforced" wins: "default" is read only when there is no usable "enforced" line, so an entry
    // never carries both flags.
    if (reader.Read(FeatureKey(f.name, kEnforced), text)) {
      e.flags |= kPolicyEnforced;
      kept = text;
    } else if (reader.Read(FeatureKey(f.name, kDefault), text)) {
      e.flags |= kPolicyDefault;
      kept = text;
    }
    // Display is independent of the value, so a feature may have an entry for its display alone.
    // An unknown word sets no flag.
    if (reader.Read(FeatureKey(f.name, kDisplay), text)) {
      if (EqualNoCase(text, u"hide"))
        e.flags |= kPolicyHide;
      else if (EqualNoCase(text, u"dimout"))
        e.flags |= kPolicyDimOut;
      else if (EqualNoCase(text, u"show"))
        e.flags |= kPolicyShow;
    }
    if (e.flags == 0) continue;
    // With a display flag alone, kept is empty and the value becomes 0; the flags tell this from a
    // 0 given in the file.
    e.value = ParsePolicyValue(kept);
    record->features.push_back(e);
  }
  for (const PolicySwitchName& s : kPolicySwitches) {
    // A switch that is missing gets no entry, which keeps it distinct from one set to 0.
    if (!reader.Read(std::u16string(s.name), text)) continue;
    record->switches.push_back(PolicySwitchEntry{static_cast<std::int16_t>(s.id), ParsePolicyValue(text)});
  }
  // The record holds the entries in the reverse of the reading order.
  std::reverse(record->features.begin(), record->features.end());
  std::reverse(record->switches.begin(), record->switches.end());
  return record;
}

}  // namespace

// Words are tried first, then leading decimal digits: "12abc" gives 12, while "-5" and an empty
// text give 0 with known false.
std::int32_t ParsePolicyValue(std::u16string_view text, bool* known) {
  for (const ValueWord& w : kValueWords) {
    if (EqualNoCase(text, w.word)) {
      if (known) *known = true;
      return w.value;
    }
  }
  std::int64_t value = 0;
  std::size_t digits = 0;
  // Clamping after each digit keeps the 64-bit sum from overflowing however long the text is:
  // "4000000000" gives 2147483647.
  for (; digits < text.size() && text[digits] >= u'0' && text[digits] <= u'9'; ++digits)
    value = std::min<std::int64_t>(value * 10 + (text[digits] - u'0'), INT32_MAX);
  if (known) *known = digits > 0;
  return static_cast<std::int32_t>(value);
}

// Gives the section name for a model: "A-1 B/C" becomes "A_1_B_C". Other characters are kept.
std::u16string PolicySectionName(std::u16string_view model_name) {
  std::u16string section(model_name);
  for (char16_t& c : section)
    if (c == u' ' || c == u'/' || c == u'-') c = u'_';
  return section;
}

// Takes the model's base file name, swaps its extension for "cfg" and puts it in the module's
// directory. Every failure leaves out empty.
bool GetPolicyFilePath(ModelContext* model, std::u16string& out) {
  out.clear();
  if (!model || !model->model) return false;
  std::unique_ptr<ModelFileHeader> header;
  if (ReadModelFileHeader(model->model, header) != kPclOk || !header->base_name.present()) return false;
  const std::u16string_view base = header->base_name.view();
  // The name comes from the model file: only a plain file name beside it.
  if (base.empty() || base == u"." || base == u".." || base.find_first_of(u"\\/:") != std::u16string_view::npos)
    return false;

  WCHAR directory[MAX_PATH] = {};
  if (!GetModuleDirectory(directory, sizeof directory) || directory[0] == 0) return false;
  std::u16string path(directory);
  // Only the last extension is replaced: "a.b.dat" gives "a.b.cfg", and "model" gives "model.cfg".
  const std::size_t dot = base.rfind(u'.');
  path += dot == std::u16string_view::npos ? std::u16string(base) + u"." : std::u16string(base.substr(0, dot + 1));
  path += u"cfg";
  // Leaves room for a terminator within MAX_PATH, so 259 characters is the longest path accepted.
  if (path.size() >= MAX_PATH) return false;
  out = std::move(path);
  return true;
}

// Ownership passes to the caller, who releases the record with FreePolicy.
PolicyRecord* ParsePolicyFile(std::u16string_view model_name, const WCHAR* path) {
  if (!path) return nullptr;
  try {
    return Parse(model_name, path).release();
  } catch (const std::bad_alloc&) {
    return nullptr;  // out of memory drops the whole policy
  }
}

// Looks for the file first because the profile functions answer for a missing file with their
// fallbacks, which would yield an empty record instead of null.
PolicyRecord* LoadPolicyFile(std::u16string_view model_name, const WCHAR* path) {
  if (!path) return nullptr;
  WIN32_FIND_DATAW found{};
  const UniqueFindHandle find(FindFirstFileW(path, &found));
  if (!find || find.get() == INVALID_HANDLE_VALUE) return nullptr;
  ReloadTraceLogSwitch();
  return ParsePolicyFile(model_name, path);
}

// An empty model name is no obstacle: Parse then goes to the "default" section.
PolicyRecord* LoadModelPolicy(ModelContext* model) {
  std::u16string path;
  if (!GetPolicyFilePath(model, path)) return nullptr;
  std::uint16_t error = 0;
  const ModelText name = GetModelName(model, &error);
  return LoadPolicyFile(name.view(), path.c_str());
}

// Null is accepted, as delete ignores it.
int FreePolicy(PolicyRecord* policy) {
  delete policy;
  return 1;
}
