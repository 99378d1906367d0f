// Stand-in of the maker's colour-conversion engine. Its conversion is a
// levels stretch over a whole batch: the engine gathers the darkest and the
// lightest value of each channel over every image of the batch, and when a
// channel does not reach the mode's dark and light limits, stretches it
// over 0..255 in every image of the batch. A batch whose channels all reach
// them needs no conversion (the end of the batch answers 1).
//
// The data file is text, one setting a line ('#' starts a comment):
//   QCD 1
//   mode <1-255> levels <dark 0-255> <light 0-255> [fail begin|param|end|convert]
// "fail" makes that call of the mode answer an error, for tests of the
// driver's failure paths. A file that is missing, longer than 64 KiB or has
// a line the engine does not understand loads no engine (instance 0).
//
// The stand-in keeps a log of the calls it was given, which tests read with
// QCE_StandIn_TakeLog; the driver knows nothing of it.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "qelqce/qelqce_api.h"

namespace {

constexpr DWORD kMaxDataFile = 64 * 1024;

// Statuses beside 0 and kQceNoConversion.
constexpr WORD kQceBadInstance = 2;
constexpr WORD kQceBadOrder = 3;
constexpr WORD kQceUnknownMode = 4;
constexpr WORD kQceFailed = 5;

enum class Step { Begin, Param, End, Convert };

struct Mode {
  int dark = 0;
  int light = 255;
  bool fails[4] = {};
};

struct Batch {
  bool open = false;   // between Begin and DeleteParam
  bool ended = false;  // End was called
  int mode = 0;
  int low[3] = {255, 255, 255};
  int high[3] = {0, 0, 0};
  bool stretch[3] = {};
};

struct Instance {
  std::map<int, Mode> modes;
  Batch batch;
};

std::mutex g_lock;
std::map<DWORD, Instance> g_instances;
DWORD g_next = 1;
std::string g_log;

void Log(const std::string& line) { g_log += line + "\n"; }

std::string Narrow(LPCWSTR text) {
  std::string out;
  for (; text && *text; ++text) out += *text < 128 ? static_cast<char>(*text) : '?';
  return out;
}

// The file's text, read within the size limit; false when it cannot be read.
bool ReadDataFile(LPCWSTR path, std::string& text) {
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  std::vector<char> buffer(kMaxDataFile + 1);
  DWORD total = 0;
  bool ok = true;
  for (;;) {
    DWORD n = 0;
    if (!ReadFile(file, buffer.data() + total, kMaxDataFile + 1 - total, &n, nullptr)) {
      ok = false;
      break;
    }
    if (n == 0) break;
    total += n;
    if (total > kMaxDataFile) {
      ok = false;
      break;
    }
  }
  CloseHandle(file);
  if (ok) text.assign(buffer.data(), total);
  return ok;
}

bool ReadLevel(std::istringstream& words, int& out) {
  std::string w;
  if (!(words >> w) || w.empty() || w.size() > 3 || !std::all_of(w.begin(), w.end(), [](unsigned char c) { return c >= '0' && c <= '9'; })) return false;
  out = std::stoi(w);
  return out <= 255;
}

// The modes of a data file; false for a file the engine does not understand.
bool ParseDataFile(const std::string& text, std::map<int, Mode>& modes) {
  std::istringstream lines(text);
  std::string line;
  bool header = false;
  while (std::getline(lines, line)) {
    line = line.substr(0, line.find('#'));
    std::istringstream words(line);
    std::string first;
    if (!(words >> first)) continue;
    if (!header) {
      std::string version;
      if (first != "QCD" || !(words >> version) || version != "1") return false;
      header = true;
      continue;
    }
    Mode m;
    int number = 0;
    std::string kind;
    if (first != "mode" || !ReadLevel(words, number) || number == 0 || !(words >> kind) || kind != "levels" ||
        !ReadLevel(words, m.dark) || !ReadLevel(words, m.light))
      return false;
    std::string word;
    while (words >> word) {
      std::string step;
      if (word != "fail" || !(words >> step)) return false;
      static const char* kSteps[4] = {"begin", "param", "end", "convert"};
      const auto* found = std::find(std::begin(kSteps), std::end(kSteps), step);
      if (found == std::end(kSteps)) return false;
      m.fails[found - std::begin(kSteps)] = true;
    }
    modes[number] = m;
  }
  return header;
}

Instance* Find(DWORD instance) {
  auto it = g_instances.find(instance);
  return it == g_instances.end() ? nullptr : &it->second;
}

bool Fails(const Instance& in, Step step) {
  auto it = in.modes.find(in.batch.mode);
  return it != in.modes.end() && it->second.fails[static_cast<int>(step)];
}

WORD Answer(const char* call, DWORD instance, const std::string& detail, WORD status) {
  Log(std::string(call) + " " + std::to_string(instance) + (detail.empty() ? "" : " " + detail) + " -> " +
      std::to_string(status));
  return status;
}

std::string Size(WORD width, WORD height) { return std::to_string(width) + "x" + std::to_string(height); }

}  // namespace

VPLAT_EXPORT DWORD QCE_LoadQCE32(LPCWSTR data_path) {
  std::lock_guard g(g_lock);
  std::string text;
  std::map<int, Mode> modes;
  DWORD instance = 0;
  if (data_path && ReadDataFile(data_path, text) && ParseDataFile(text, modes)) {
    instance = g_next++;
    g_instances[instance].modes = std::move(modes);
  }
  Log("Load " + Narrow(data_path) + " -> " + std::to_string(instance));
  return instance;
}

VPLAT_EXPORT void QCE_FreeQCE32(DWORD instance) {
  std::lock_guard g(g_lock);
  Log("Free " + std::to_string(instance));
  g_instances.erase(instance);
}

VPLAT_EXPORT WORD QCE_CreateParam_Begin32(DWORD instance, BYTE mode) {
  std::lock_guard g(g_lock);
  const std::string detail = "mode " + std::to_string(mode);
  Instance* in = Find(instance);
  if (!in) return Answer("Begin", instance, detail, kQceBadInstance);
  if (in->batch.open) return Answer("Begin", instance, detail, kQceBadOrder);
  if (!in->modes.count(mode)) return Answer("Begin", instance, detail, kQceUnknownMode);
  in->batch = Batch{};
  in->batch.mode = mode;
  if (Fails(*in, Step::Begin)) return Answer("Begin", instance, detail, kQceFailed);
  in->batch.open = true;
  return Answer("Begin", instance, detail, 0);
}

VPLAT_EXPORT WORD QCE_CreateParam32(DWORD instance, const BYTE* pixels, WORD width, WORD height) {
  std::lock_guard g(g_lock);
  const std::string detail = Size(width, height);
  Instance* in = Find(instance);
  if (!in) return Answer("Param", instance, detail, kQceBadInstance);
  Batch& b = in->batch;
  if (!b.open || b.ended || !pixels) return Answer("Param", instance, detail, kQceBadOrder);
  if (Fails(*in, Step::Param)) return Answer("Param", instance, detail, kQceFailed);
  const std::size_t count = std::size_t{width} * height;
  for (std::size_t i = 0; i < count; ++i)
    for (int c = 0; c < 3; ++c) {
      b.low[c] = std::min<int>(b.low[c], pixels[3 * i + c]);
      b.high[c] = std::max<int>(b.high[c], pixels[3 * i + c]);
    }
  return Answer("Param", instance, detail, 0);
}

VPLAT_EXPORT WORD QCE_CreateParam_End32(DWORD instance) {
  std::lock_guard g(g_lock);
  Instance* in = Find(instance);
  if (!in) return Answer("End", instance, "", kQceBadInstance);
  Batch& b = in->batch;
  if (!b.open || b.ended) return Answer("End", instance, "", kQceBadOrder);
  b.ended = true;
  if (Fails(*in, Step::End)) return Answer("End", instance, "", kQceFailed);
  const Mode& m = in->modes[b.mode];
  bool any = false;
  for (int c = 0; c < 3; ++c) {
    b.stretch[c] = (b.low[c] > m.dark || b.high[c] < m.light) && b.high[c] > b.low[c];
    any = any || b.stretch[c];
  }
  return Answer("End", instance, "", any ? 0 : kQceNoConversion);
}

#ifndef QELQCE_WITHOUT_CONVERT
VPLAT_EXPORT WORD QCE_ColorConvert32(DWORD instance, const BYTE* source, BYTE* destination, WORD width, WORD height) {
  std::lock_guard g(g_lock);
  const std::string detail = Size(width, height);
  Instance* in = Find(instance);
  if (!in) return Answer("Convert", instance, detail, kQceBadInstance);
  const Batch& b = in->batch;
  if (!b.open || !b.ended || !source || !destination) return Answer("Convert", instance, detail, kQceBadOrder);
  if (Fails(*in, Step::Convert)) return Answer("Convert", instance, detail, kQceFailed);
  const std::size_t count = std::size_t{width} * height;
  for (std::size_t i = 0; i < count; ++i)
    for (int c = 0; c < 3; ++c) {
      const int v = source[3 * i + c];
      destination[3 * i + c] = b.stretch[c]
                                   ? static_cast<BYTE>(std::clamp((v - b.low[c]) * 255 / (b.high[c] - b.low[c]), 0, 255))
                                   : static_cast<BYTE>(v);
    }
  return Answer("Convert", instance, detail, 0);
}
#endif

VPLAT_EXPORT WORD QCE_DeleteParam32(DWORD instance) {
  std::lock_guard g(g_lock);
  Instance* in = Find(instance);
  if (!in) return Answer("Delete", instance, "", kQceBadInstance);
  in->batch = Batch{};
  return Answer("Delete", instance, "", 0);
}

// For tests: the calls since the last take, one a line ("Begin 1 mode 1 -> 0").
VPLAT_EXPORT DWORD QCE_StandIn_TakeLog(char* buffer, DWORD size) {
  std::lock_guard g(g_lock);
  const DWORD needed = static_cast<DWORD>(g_log.size() + 1);
  if (!buffer || size < needed) return needed;
  std::memcpy(buffer, g_log.c_str(), needed);
  g_log.clear();
  return needed;
}
