// The trace log: its switch, line format and file.
#include "pclcommon/log/trace_log.h"

#include <cstdarg>
#include <cstring>
#include <string>

#include "drivershared/last_error.h"
#include "pclcommon/base/module_setup.h"

namespace {

// Characters of the time and id prefix: "%m-%d-%Y %H:%M:%S " and
// "P[%08x] T[%08x] ".
constexpr int kPrefixChars = 20 + 24;
// The formatted text of TraceExit and TraceWrite must stay below this.
constexpr int kFormattedLimit = kTraceLineMaxChars + 1;
// A line converted to ANSI: two bytes a character at most, and CR LF.
constexpr int kAnsiLineBytes = 2 * kTraceLineMaxChars + 1;

constexpr const WCHAR* kSwitchFileName = u"vorl.cfg";
constexpr const WCHAR* kDebugLogRoot = u"c:\\DEBUG_LOG";

struct TraceState {
  std::uint32_t mask = 0;
  bool loaded = false;
  TraceLogFile file = TraceLogFile::UserInterface;
  WCHAR path[MAX_PATH] = {};  // empty until the first file is opened
  HANDLE handle = nullptr;    // the open file, or null
  LONG users = 0;
};

TraceState& State() {
  static TraceState state;
  return state;
}

// The mask of the switch file beside the module; false (mask 0) while the
// module's directory is not known yet, so that a later call reads it then.
bool ReadSwitch(std::uint32_t& mask) {
  mask = 0;
  WCHAR dir[MAX_PATH] = {};
  if (!GetModuleDirectory(dir, sizeof dir) || !dir[0]) return false;
  std::u16string path(dir);
  path += kSwitchFileName;
  if (path.size() >= MAX_PATH) return true;
  WCHAR value[256] = {};
  GetPrivateProfileStringW(u"DEFAULT", u"Log", u"0", value, 256, path.c_str());
  mask = ParseTraceLogSwitch(value);
  return true;
}

// "%m-%d-%Y %H:%M:%S P[%08x] T[%08x] " for now.
std::u16string LinePrefix() {
  WCHAR time_text[32] = {};
  const __time64_t now = _time64(nullptr);
  std::tm local{};
  if (_localtime64_s(&local, &now) != 0 || wcsftime(time_text, 32, u"%m-%d-%Y %H:%M:%S ", &local) == 0)
    time_text[0] = 0;
  WCHAR ids[32] = {};
  wsprintfW(ids, u"P[%08x] T[%08x] ", GetCurrentProcessId(), GetCurrentThreadId());
  return std::u16string(time_text) + ids;
}

// Formats into `out` (1024 characters, wvsprintfW's limit); false when the
// text is too long for a line.
bool FormatText(WCHAR (&out)[1024], const WCHAR* format, va_list args) {
  if (!format) return false;
  const int n = wvsprintfW(out, format, args);
  return n >= 0 && n < kFormattedLimit;
}

// Writes a line built from the prefix, the marker and the text.
int WriteMarkedLine(const WCHAR* marker, const WCHAR* text, const WCHAR* tail) {
  std::u16string line = LinePrefix();
  line += marker;
  line += text;
  line += tail;
  return WriteTraceLine(line.c_str());
}

// Opens the log under `name` unless the process already fixed its path.
int OpenLogFile(const WCHAR* name) {
  TraceState& s = State();
  if (!IsTraceLogOn() || (s.mask & kTraceToDebugger)) return 1;
  if (s.handle) {
    ++s.users;
    return 1;
  }
  if (!s.path[0]) {
    const std::u16string path = std::u16string(kTraceLogDirectory) + name;
    if (path.size() >= MAX_PATH) return 0;
    std::memcpy(s.path, path.c_str(), (path.size() + 1) * sizeof(WCHAR));
  }
  if (!EnsureDirectory(kDebugLogRoot) || !EnsureDirectory(kTraceLogDirectory)) return 0;
  const HANDLE h = CreateFileW(s.path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 0;
  s.handle = h;
  s.users = 1;
  return 1;
}

}  // namespace

void SelectTraceLogFile(TraceLogFile file) { State().file = file; }

std::uint32_t ParseTraceLogSwitch(const WCHAR* text) {
  if (!text) return 0;
  char ansi[512] = {};
  if (WideCharToMultiByte(CP_ACP, 0, text, -1, ansi, sizeof ansi, nullptr, nullptr) == 0) return 0;
  if (ansi[0] != '0' || ansi[1] != 'x') return 0;
  const char* digits = ansi + 2;
  const std::size_t count = std::strlen(digits);
  if (count == 0 || count > 8) return 0;
  std::uint32_t mask = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const char c = digits[i];
    std::uint32_t v = 0;
    if (c >= '0' && c <= '9') v = static_cast<std::uint32_t>(c - '0');
    else if (c >= 'a' && c <= 'f') v = static_cast<std::uint32_t>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F') v = static_cast<std::uint32_t>(c - 'A' + 10);
    else return 0;
    mask = (mask << 4) | v;
  }
  return mask;
}

int IsTraceLogOn() {
  const KeptLastError kept;
  TraceState& s = State();
  // Read once: every entry point asks, and a lookup of the switch file on
  // each call costs more than the work the entry point does.
  if (!s.loaded) ReloadTraceLogSwitch();
  return (s.mask & kTraceOn) ? 1 : 0;
}

std::uint32_t GetTraceLogMask() { return State().mask; }

int ReloadTraceLogSwitch() {
  TraceState& s = State();
  s.loaded = ReadSwitch(s.mask);
  return 1;
}

int TraceEnter(const WCHAR* text) {
  const KeptLastError kept;
  if (!IsTraceLogOn() || !(State().mask & kTraceEntryExit)) return 1;
  if (!text) text = u"";
  if (kPrefixChars + 5 + lstrlenW(text) > kTraceLineMaxChars) return 0;
  return WriteMarkedLine(u"IN <<", text, u"");
}

int TraceExit(const WCHAR* format, ...) {
  const KeptLastError kept;
  WCHAR text[1024];
  va_list args;
  va_start(args, format);
  const bool ok = FormatText(text, format, args);
  va_end(args);
  if (!ok) return 0;
  if (!IsTraceLogOn() || !(State().mask & kTraceEntryExit)) return 1;
  return WriteMarkedLine(u"OUT>>", text, u"\r\n");
}

int TraceWrite(const WCHAR* format, ...) {
  const KeptLastError kept;
  WCHAR text[1024];
  va_list args;
  va_start(args, format);
  const bool ok = FormatText(text, format, args);
  va_end(args);
  if (!ok) return 0;
  if (!IsTraceLogOn()) return 1;
  return WriteMarkedLine(u"", text, u"");
}

int WriteTraceLine(const WCHAR* text) {
  const KeptLastError kept;
  if (!text) return 0;
  const int length = lstrlenW(text);
  if (length > kTraceLineMaxChars) return 0;
  TraceState& s = State();

  if (s.mask & kTraceToDebugger) {
    std::u16string line(text);
    line += u"\r\n";
    OutputDebugStringW(line.c_str());
    return 1;
  }

  char ansi[kAnsiLineBytes + 2];
  int bytes = 0;
  if (length > 0) {
    bytes = WideCharToMultiByte(CP_ACP, 0, text, length, ansi, kAnsiLineBytes, nullptr, nullptr);
    if (bytes <= 0) return 0;
  }
  ansi[bytes++] = '\r';
  ansi[bytes++] = '\n';

  const bool own_open = s.handle == nullptr;
  if (own_open && (!OpenTraceLog() || !s.handle)) return 0;
  DWORD written = 0;
  const bool ok = SetFilePointer(s.handle, 0, nullptr, FILE_END) != INVALID_SET_FILE_POINTER &&
                  WriteFile(s.handle, ansi, static_cast<DWORD>(bytes), &written, nullptr) &&
                  written == static_cast<DWORD>(bytes);
  if (own_open) CloseTraceLog();
  return ok ? 1 : 0;
}

int OpenTraceLog() {
  return OpenLogFile(State().file == TraceLogFile::Graphics ? kTraceLogFileGraphics : kTraceLogFileUi);
}

int OpenSystemTraceLog() {
  TraceState& s = State();
  if (!OpenLogFile(kTraceLogFileUiSystem)) return 0;
  if (s.handle && SetFilePointer(s.handle, 0, nullptr, FILE_END) == INVALID_SET_FILE_POINTER) return 0;
  return 1;
}

int CloseTraceLog() {
  TraceState& s = State();
  if (!s.handle) return 1;
  if (--s.users > 0) return 1;
  const HANDLE h = s.handle;
  s.handle = nullptr;
  s.users = 0;
  return CloseHandle(h) ? 1 : 0;
}

int IsSystemUser() {
  WCHAR name[UNLEN + 1] = {};
  DWORD size = UNLEN + 1;
  if (!GetUserNameW(name, &size)) return -1;
  return _wcsicmp(name, u"system") == 0 ? 1 : 2;
}

int EnsureDirectory(const WCHAR* path) {
  if (!path) return 0;
  WIN32_FIND_DATAW found;
  const HANDLE h = FindFirstFileW(path, &found);
  if (h != INVALID_HANDLE_VALUE) {
    FindClose(h);
    return 1;
  }
  return CreateDirectoryW(path, nullptr) ? 1 : 0;
}

void ResetTraceLogState() {
  TraceState& s = State();
  if (s.handle) CloseHandle(s.handle);
  s = TraceState{};
}
