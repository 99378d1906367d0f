// The log: level filter, line prefix and the append of each line to the
// module's log file in the temporary directory.
#include "pscommon/log/log.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

#include "drivershared/handles.h"
#include "drivershared/last_error.h"

namespace pscommon {
namespace {

// Lines are built in buffers of this size, so that a line without its time
// stamp holds at most 255 characters.
constexpr std::size_t kLineBuffer = 256;
// The temporary path is asked with a buffer of this many characters.
constexpr DWORD kTempPathBuffer = 259;

std::atomic<int> g_debug_level{0};
// The module's file name in the ANSI code page; empty until start-up.
char g_module_name[MAX_PATH] = {};

// The text after the last separator of a path. The build gives source paths
// with '/', the system's own tools with '\'.
const char* LastComponent(const char* path) {
  const char* last = path;
  for (const char* p = path; *p; ++p)
    if (*p == '\\' || *p == '/') last = p + 1;
  return last;
}

// Appends to `buffer` (of `size` bytes, holding a terminated text) what
// fits of the formatted text.
void AppendFormatted(char* buffer, std::size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
void AppendFormatted(char* buffer, std::size_t size, const char* format, ...) {
  const std::size_t used = std::strlen(buffer);
  if (used + 1 >= size) return;
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer + used, size - used, format, args);
  va_end(args);
}

// The log file opened for appending; none when it cannot be opened or when a
// link (symbolic or a second hard link) stands at its place, which could send
// the lines into another file.
UniqueHandle OpenLogFile(const std::string& path) {
  UniqueHandle file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!file || file.get() == INVALID_HANDLE_VALUE) return nullptr;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file.get(), &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
      info.nNumberOfLinks != 1)
    return nullptr;
  return file;
}

}  // namespace

const char* LogLevelName(LogLevel level) {
  switch (level) {
    case LogLevel::None: return "NONE";
    case LogLevel::Info: return "INFO";
    case LogLevel::Notice: return "NOTICE";
    case LogLevel::Warn: return "WARN";
    case LogLevel::Error: return "ERROR";
    case LogLevel::Assert: return "ASSERT";
  }
  return nullptr;
}

void SetDebugLevel(DWORD level) { g_debug_level = level >= 1 && level <= 5 ? static_cast<int>(level) : 0; }

int GetDebugLevel() { return g_debug_level; }

void SetLogModuleName(const WCHAR* module_file_name) {
  g_module_name[0] = '\0';
  if (!module_file_name || !module_file_name[0]) return;
  if (WideCharToMultiByte(CP_ACP, 0, module_file_name, -1, g_module_name, sizeof g_module_name, nullptr, nullptr) ==
      0)
    g_module_name[0] = '\0';
}

int LogMessage(LogLevel level, const char* source_path, int line, const char* context, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int result = LogMessageV(level, source_path, line, context, format, args);
  va_end(args);
  return result;
}

int LogMessageV(LogLevel level, const char* source_path, int line, const char* context, const char* format,
                va_list args) {
  if (!format) return -1;
  const int debug_level = g_debug_level;
  const char* name = LogLevelName(level);
  if (debug_level == 0 || static_cast<int>(level) < debug_level || !name) return 0;

  char prefix[kLineBuffer] = {};
  AppendFormatted(prefix, sizeof prefix, "KVPS[%s]: ", name);
  if (source_path && source_path[0]) AppendFormatted(prefix, sizeof prefix, "%s(%d): ", LastComponent(source_path), line);
  if (context && context[0]) AppendFormatted(prefix, sizeof prefix, "%s: ", context);
  prefix[sizeof prefix - 1] = '\0';
  LogFormatV(prefix, format, args);
  return 0;
}

void LogFormatV(const char* prefix, const char* format, va_list args) {
  if (!format) return;
  char line[kLineBuffer] = {};
  if (prefix) std::snprintf(line, sizeof line, "%s", prefix);
  const std::size_t used = std::strlen(line);
  if (used + 1 < sizeof line) std::vsnprintf(line + used, sizeof line - used, format, args);
  line[sizeof line - 1] = '\0';
  AppendLogLine(line);
}

void AppendLogLine(const char* text) {
  if (!text || !g_module_name[0]) return;
  const KeptLastError kept;
  SYSTEMTIME now{};
  GetLocalTime(&now);
  char stamp[48] = {};
  std::snprintf(stamp, sizeof stamp, "%04d/%02d/%02d %02d:%02d:%02d ", now.wYear, now.wMonth, now.wDay, now.wHour,
                now.wMinute, now.wSecond);

  char temp[kTempPathBuffer] = {};
  const DWORD temp_length = GetTempPathA(kTempPathBuffer, temp);
  if (temp_length == 0 || temp_length >= kTempPathBuffer) return;
  std::string path(temp, temp_length);
  path += g_module_name;
  path += ".log";
  if (path.size() >= MAX_PATH) return;

  std::string out = stamp;
  out += text;
  if (!out.empty() && out.back() == '\n') out.pop_back();
  out += "\r\n";

  const UniqueHandle file = OpenLogFile(path);
  if (!file) return;
  if (SetFilePointer(file.get(), 0, nullptr, FILE_END) == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR)
    return;
  DWORD written = 0;
  // A line the log file does not take is lost; logging never fails its caller.
  (void)WriteFile(file.get(), out.data(), static_cast<DWORD>(out.size()), &written, nullptr);
}

}  // namespace pscommon
