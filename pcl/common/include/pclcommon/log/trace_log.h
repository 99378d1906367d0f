// The diagnostic trace log of the PCL DLLs. It is off unless the file
// "vorl.cfg" in the module directory says otherwise:
//
//   [DEFAULT]
//   Log=0x3
//
// The value counts only in the form "0x" and one to eight hexadecimal digits;
// any other form, and 0x0, turn the log off. Bit 0 turns it on, bit 1 adds the
// entry and exit lines of the exported entry points, bit 31 sends the lines
// to the debugger instead of the file.
//
// Each DLL writes its own file under c:\DEBUG_LOG\WIN2000, in the ANSI code
// page with CR LF; a line is the local time ("%m-%d-%Y %H:%M:%S "), the
// process and thread ids ("P[%08x] T[%08x] "), then "IN <<" and the caller's
// text, "OUT>>" and the caller's formatted result (followed by an empty
// line), or for other lines the formatted text alone. A line holds at most
// 513 characters; a longer one is not written. Without an open file, the file
// is opened and closed around each line.
//
// The state (mask, path, open file, use count) is per module and not locked;
// lines of several threads may interleave, which the file's shared write
// access allows. Callers never pass a secret in the clear.
#pragma once

#include <cstdint>

#include "vplat/windows.h"

// The longest line written, in characters without the terminator.
inline constexpr int kTraceLineMaxChars = 513;

// Mask bits of the switch.
inline constexpr std::uint32_t kTraceOn = 0x1;
inline constexpr std::uint32_t kTraceEntryExit = 0x2;
inline constexpr std::uint32_t kTraceToDebugger = 0x80000000u;

// The log directory and the file names of the modules.
inline constexpr const WCHAR* kTraceLogDirectory = u"c:\\DEBUG_LOG\\WIN2000";
inline constexpr const WCHAR* kTraceLogFileUi = u"\\DDI_PRNUI_TRACE_LOG.txt";
inline constexpr const WCHAR* kTraceLogFileGraphics = u"\\DDI_UM_TRACE_LOG.txt";
inline constexpr const WCHAR* kTraceLogFileUiSystem = u"\\DDI_PRNUI_SYSTEM_TRACE_LOG.txt";

// Which file OpenTraceLog names: vorlui's (the default) or vorlgfx's. The
// DLL entry of vorlgfx selects its own before the first line.
enum class TraceLogFile : std::uint8_t { UserInterface = 0, Graphics = 1 };
void SelectTraceLogFile(TraceLogFile file);

// Parses a switch value: the mask for "0x" and 1-8 hexadecimal digits (read
// on the ANSI form of the text), else 0.
[[nodiscard]] std::uint32_t ParseTraceLogSwitch(const WCHAR* text);

// Bit 0 of the mask. The first call reads the switch file; later calls answer
// from the cached mask until ReloadTraceLogSwitch reads the file again.
[[nodiscard]] int IsTraceLogOn();
// The cached mask (0 while the log is off or before the first read).
[[nodiscard]] std::uint32_t GetTraceLogMask();
// Reads the switch file again: 1.
int ReloadTraceLogSwitch();

// An entry line "IN <<" + `text` (written unchanged) when the log is on with
// bit 1. 1 when nothing is to be written or the line was written; 0 when the
// line would be too long or the write failed.
int TraceEnter(const WCHAR* text);
// An exit line "OUT>>" + the text formatted with wvsprintfW + CR LF, as
// TraceEnter. The formatted text must stay below 514 characters, else 0.
int TraceExit(const WCHAR* format, ...);
// A line of formatted text when the log is on (bit 1 not needed): 1 when the
// log is off or the line was written; 0 when it is too long or the write
// failed.
int TraceWrite(const WCHAR* format, ...);
// Writes one finished line (CR LF is appended): 0 for a text of 514
// characters or more or a failed write. To the debugger in debugger mode,
// else to the open file, or to the module's file opened for this line.
[[nodiscard]] int WriteTraceLine(const WCHAR* text);

// Opens the module's log file, or counts one more user of the open file. 1
// when the log is off or goes to the debugger (nothing opened), or the file
// is open; 0 when the directory or the file cannot be made. The first file
// name used in a process fixes the path for the rest of its life.
[[nodiscard]] int OpenTraceLog();
// vorlui at process attach in the system account: with the log on and not in
// debugger mode, opens the system log file and keeps it open; 1 when the log
// is off, else whether the file is open.
[[nodiscard]] int OpenSystemTraceLog();
// Counts one user less and closes the file at the last user: 1, or 0 when
// closing fails; 1 when no file is open.
int CloseTraceLog();

// 1 when GetUserNameW gives "system" (without regard to case), 2 for any
// other user, -1 when the name cannot be read.
[[nodiscard]] int IsSystemUser();
// 1 when the directory exists or was created, else 0.
[[nodiscard]] int EnsureDirectory(const WCHAR* path);

// Forgets the mask, the path and the selected file, and closes the file: a
// process's fresh state, for tests.
void ResetTraceLogState();
