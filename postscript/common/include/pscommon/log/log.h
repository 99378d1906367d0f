// The diagnostic log of a PostScript module: one text file per module in the
// temporary directory, named after the module's file with ".log" behind it,
// opened, appended to and closed for every line. Nothing is written unless
// the driver's machine-wide value "DebugLevel" (read at start-up) switches
// the log on; then a message is written when its level is at least that
// value. Writing never fails the caller: a line that cannot be written is
// lost. No secret (password, PIN) is ever passed to the log.
//
// A line: "2024/05/17 13:45:07 KVPS[WARN]: file.cpp(12): Context: message"
// and CR LF; everything after the time stamp is cut to 255 characters.
#pragma once

#include <cstdarg>

#include "vplat/windows.h"

namespace pscommon {

enum class LogLevel : int {
  None = 0,
  Info = 1,
  Notice = 2,
  Warn = 3,
  Error = 4,
  Assert = 5,
};

// The name written into a line ("NONE" ... "ASSERT"); null for a value
// outside the levels.
const char* LogLevelName(LogLevel level);

// The log's switch and file, set by the module start-up: the debug level
// (1 to 5 switch the log on; any other value turns it off) and the module's
// file name with its extension, which names the log file.
void SetDebugLevel(DWORD level);
int GetDebugLevel();
void SetLogModuleName(const WCHAR* module_file_name);

// Writes the message when the log is on and `level` is at least the debug
// level. `source_path` names the caller's source file (only its last
// component is written, with `line`); `context` names the function or class.
// Either may be null or empty and is then left out. -1 for a null format,
// else 0.
int LogMessage(LogLevel level, const char* source_path, int line, const char* context, const char* format, ...)
    __attribute__((format(printf, 5, 6)));
int LogMessageV(LogLevel level, const char* source_path, int line, const char* context, const char* format,
                va_list args) __attribute__((format(printf, 5, 0)));
// Appends the formatted message to the prefix and writes the line.
void LogFormatV(const char* prefix, const char* format, va_list args) __attribute__((format(printf, 2, 0)));
// Writes one finished line (a final line feed of it left out) behind its time
// stamp, and CR LF.
void AppendLogLine(const char* text);

}  // namespace pscommon

// Logs from the caller's own source line.
#define PS_LOG(level, context, ...) \
  ::pscommon::LogMessage(::pscommon::LogLevel::level, __FILE__, __LINE__, context, __VA_ARGS__)
