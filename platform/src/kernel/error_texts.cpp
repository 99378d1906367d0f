// The system's texts of the error codes the stand-in gives, as
// FormatMessageW hands them to an application that shows a failure.
#include <algorithm>
#include <array>
#include <string_view>

#include "vplat/errors.h"
#include "vplat/fault.h"

namespace {

// Turns a system error code into its English text by binary search in a constant table. The table
// is sorted by code, and a compile-time check holds it to that, because the search depends on the
// order. FormatMessageW checks its arguments, finds the entry, and writes the text, a line end and
// a terminator into the caller's buffer. Its refusals set the last error and return 0 before the
// buffer is touched. The table is never modified, so concurrent calls need no lock around the
// lookup.
struct ErrorText {
  // The search key: it must be greater than the code of the entry before it, so a new entry goes
  // at its sorted place and not at the end.
  DWORD code;
  // A view of a string literal, which lives as long as the program, so an entry owns nothing. The
  // text carries no line end, since FormatMessageW adds one; writing it here as well would double
  // it. A "%1" in a text is plain characters to this code and reaches the caller unchanged.
  std::u16string_view text;
};

// In code order.
constexpr std::array kTexts = std::to_array<ErrorText>({
    {ERROR_SUCCESS, u"The operation completed successfully."},
    {ERROR_INVALID_FUNCTION, u"Incorrect function."},
    {ERROR_FILE_NOT_FOUND, u"The system cannot find the file specified."},
    {ERROR_PATH_NOT_FOUND, u"The system cannot find the path specified."},
    {ERROR_TOO_MANY_OPEN_FILES, u"The system cannot open the file."},
    {ERROR_ACCESS_DENIED, u"Access is denied."},
    {ERROR_INVALID_HANDLE, u"The handle is invalid."},
    {ERROR_NOT_ENOUGH_MEMORY, u"Not enough memory resources are available to process this command."},
    {ERROR_BAD_FORMAT, u"An attempt was made to load a program with an incorrect format."},
    {ERROR_INVALID_ACCESS, u"The access code is invalid."},
    {ERROR_INVALID_DATA, u"The data is invalid."},
    {ERROR_OUTOFMEMORY, u"Not enough memory resources are available to complete this operation."},
    {ERROR_INVALID_DRIVE, u"The system cannot find the drive specified."},
    {ERROR_NO_MORE_FILES, u"There are no more files."},
    {ERROR_WRITE_FAULT, u"The system cannot write to the specified device."},
    {ERROR_READ_FAULT, u"The system cannot read from the specified device."},
    {ERROR_GEN_FAILURE, u"A device attached to the system is not functioning."},
    {ERROR_SHARING_VIOLATION, u"The process cannot access the file because it is being used by another process."},
    {ERROR_LOCK_VIOLATION,
     u"The process cannot access the file because another process has locked a portion of the file."},
    {ERROR_HANDLE_EOF, u"Reached the end of the file."},
    {ERROR_HANDLE_DISK_FULL, u"The disk is full."},
    {ERROR_NOT_SUPPORTED, u"The request is not supported."},
    {ERROR_BAD_NETPATH, u"The network path was not found."},
    {ERROR_PRINTQ_FULL, u"The printer queue is full."},
    {ERROR_NO_SPOOL_SPACE, u"Space to store the file waiting to be printed is not available on the server."},
    {ERROR_PRINT_CANCELLED, u"Your file waiting to be printed was deleted."},
    {ERROR_FILE_EXISTS, u"The file exists."},
    {ERROR_CANNOT_MAKE, u"The directory or file cannot be created."},
    {ERROR_INVALID_PARAMETER, u"The parameter is incorrect."},
    {ERROR_BROKEN_PIPE, u"The pipe has been ended."},
    {ERROR_OPEN_FAILED, u"The system cannot open the device or file specified."},
    {ERROR_BUFFER_OVERFLOW, u"The file name is too long."},
    {ERROR_DISK_FULL, u"There is not enough space on the disk."},
    {ERROR_BAD_DRIVER_LEVEL, u"The system does not support the command requested."},
    {ERROR_CALL_NOT_IMPLEMENTED, u"This function is not supported on this system."},
    {ERROR_INSUFFICIENT_BUFFER, u"The data area passed to a system call is too small."},
    {ERROR_INVALID_NAME, u"The filename, directory name, or volume label syntax is incorrect."},
    {ERROR_INVALID_LEVEL, u"The system call level is not correct."},
    {ERROR_MOD_NOT_FOUND, u"The specified module could not be found."},
    {ERROR_PROC_NOT_FOUND, u"The specified procedure could not be found."},
    {ERROR_NEGATIVE_SEEK, u"An attempt was made to move the file pointer before the beginning of the file."},
    {ERROR_SEEK_ON_DEVICE, u"The file pointer cannot be set on the specified device or file."},
    {ERROR_DIR_NOT_EMPTY, u"The directory is not empty."},
    {ERROR_DISCARDED, u"The segment is already discarded and cannot be locked."},
    {ERROR_NOT_LOCKED, u"The segment is already unlocked."},
    {ERROR_BAD_ARGUMENTS, u"One or more arguments are not correct."},
    {ERROR_BAD_PATHNAME, u"The specified path is invalid."},
    {ERROR_BUSY, u"The requested resource is in use."},
    {ERROR_ALREADY_EXISTS, u"Cannot create a file when that file already exists."},
    {ERROR_BAD_EXE_FORMAT, u"%1 is not a valid application."},
    {ERROR_ENVVAR_NOT_FOUND, u"The system could not find the environment option that was entered."},
    {ERROR_FILENAME_EXCED_RANGE, u"The filename or extension is too long."},
    {ERROR_MORE_DATA, u"More data is available."},
    {ERROR_NO_MORE_ITEMS, u"No more data is available."},
    {ERROR_DIRECTORY, u"The directory name is invalid."},
    {ERROR_MR_MID_NOT_FOUND, u"The system cannot find message text for message number %1 in the message file."},
    {ERROR_INVALID_ADDRESS, u"Attempt to access invalid address."},
    {ERROR_NOACCESS, u"Invalid access to memory location."},
    {ERROR_INVALID_FLAGS, u"Invalid flags."},
    {ERROR_FILE_INVALID, u"The volume for a file has been externally altered so that the opened file is no longer valid."},
    {ERROR_NO_TOKEN, u"An attempt was made to reference a token that does not exist."},
    {ERROR_BADDB, u"The configuration registry database is corrupt."},
    {ERROR_BADKEY, u"The configuration registry key is invalid."},
    {ERROR_CANTOPEN, u"The configuration registry key could not be opened."},
    {ERROR_CANTREAD, u"The configuration registry key could not be read."},
    {ERROR_CANTWRITE, u"The configuration registry key could not be written."},
    {ERROR_REGISTRY_CORRUPT, u"The registry is corrupted."},
    {ERROR_KEY_DELETED, u"Illegal operation attempted on a registry key that has been marked for deletion."},
    {ERROR_NO_UNICODE_TRANSLATION, u"No mapping for the Unicode character exists in the target multi-byte code page."},
    {ERROR_DLL_INIT_FAILED, u"A dynamic link library (DLL) initialization routine failed."},
    {ERROR_MAPPED_ALIGNMENT, u"The base address or the file offset specified does not have the proper alignment."},
    {ERROR_OLD_WIN_VERSION, u"The specified program requires a newer version of the system."},
    {ERROR_NOT_FOUND, u"Element not found."},
    {ERROR_CANCELLED, u"The operation was canceled by the user."},
    {ERROR_USER_MAPPED_FILE, u"The requested operation cannot be performed on a file with a user-mapped section open."},
    {ERROR_NO_IMPERSONATION_TOKEN,
     u"An attempt has been made to operate on an impersonation token by a thread that is not currently "
     u"impersonating a client."},
    {ERROR_NO_SUCH_USER, u"The specified account does not exist."},
    {ERROR_INVALID_SID, u"The security ID structure is invalid."},
    {ERROR_INVALID_WINDOW_HANDLE, u"Invalid window handle."},
    {ERROR_INVALID_MENU_HANDLE, u"Invalid menu handle."},
    {ERROR_INVALID_CURSOR_HANDLE, u"Invalid cursor handle."},
    {ERROR_INVALID_GW_COMMAND, u"Invalid GW_* command."},
    {ERROR_TLW_WITH_WSCHILD, u"Cannot create a top-level child window."},
    {ERROR_CANNOT_FIND_WND_CLASS, u"Cannot find window class."},
    {ERROR_WINDOW_OF_OTHER_THREAD, u"Invalid window; it belongs to other thread."},
    {ERROR_CLASS_ALREADY_EXISTS, u"Class already exists."},
    {ERROR_CLASS_DOES_NOT_EXIST, u"Class does not exist."},
    {ERROR_CLASS_HAS_WINDOWS, u"Class still has open windows."},
    {ERROR_INVALID_INDEX, u"Invalid index."},
    {ERROR_WINDOW_NOT_DIALOG, u"The window is not a valid dialog window."},
    {ERROR_CONTROL_ID_NOT_FOUND, u"Control ID not found."},
    {ERROR_NO_SCROLLBARS, u"The window does not have scroll bars."},
    {ERROR_INVALID_SCROLLBAR_RANGE, u"Scroll bar range cannot be greater than MAXLONG."},
    {ERROR_NO_SYSTEM_RESOURCES, u"Insufficient system resources exist to complete the requested service."},
    {ERROR_TIMEOUT, u"This operation returned because the timeout period expired."},
    {RPC_S_SERVER_UNAVAILABLE, u"The RPC server is unavailable."},
    {ERROR_UNKNOWN_PORT, u"The specified port is unknown."},
    {ERROR_UNKNOWN_PRINTER_DRIVER, u"The printer driver is unknown."},
    {ERROR_UNKNOWN_PRINTPROCESSOR, u"The print processor is unknown."},
    {ERROR_INVALID_PRINTER_NAME, u"The printer name is invalid."},
    {ERROR_PRINTER_ALREADY_EXISTS, u"The printer already exists."},
    {ERROR_INVALID_PRINTER_COMMAND, u"The printer command is invalid."},
    {ERROR_INVALID_DATATYPE, u"The specified datatype is invalid."},
    {ERROR_INVALID_ENVIRONMENT, u"The environment specified is invalid."},
    {ERROR_RESOURCE_DATA_NOT_FOUND, u"The specified image file did not contain a resource section."},
    {ERROR_RESOURCE_TYPE_NOT_FOUND, u"The specified resource type cannot be found in the image file."},
    {ERROR_RESOURCE_NAME_NOT_FOUND, u"The specified resource name cannot be found in the image file."},
    {ERROR_RESOURCE_LANG_NOT_FOUND, u"The specified resource language ID cannot be found in the image file."},
    {ERROR_NOT_ENOUGH_QUOTA, u"Not enough quota is available to process this command."},
    {ERROR_INVALID_FORM_NAME, u"The specified form name is invalid."},
    {ERROR_INVALID_FORM_SIZE, u"The specified form size is invalid."},
    {ERROR_PRINTER_DELETED, u"The specified printer has been deleted."},
    {ERROR_INVALID_PRINTER_STATE, u"The state of the printer is invalid."},
    {ERROR_SPL_NO_STARTDOC, u"StartDocPrinter was not called."},
    {ERROR_SPL_NO_ADDJOB, u"AddJob was not called."},
});

// Compares each entry with the one before it. The test is >= and not >, so a code entered twice
// fails just as a misplaced one does: for codes 2, 3, 3 the last pair compares 3 >= 3 and the
// answer is false. Being constexpr, it can run inside the static_assert below and costs nothing at
// run time.
constexpr bool InCodeOrder() {
  // Starts at 1 because each step looks back at i - 1; starting at 0 would wrap the index around.
  for (std::size_t i = 1; i < kTexts.size(); ++i)
    if (kTexts[i - 1].code >= kTexts[i].code) return false;
  return true;
}
// Stops the build when an entry is out of place. Without it, a binary search over an unsorted
// table could miss codes that are present, and FormatMessageW would report them as unknown.
// Putting ERROR_PATH_NOT_FOUND (3) ahead of ERROR_FILE_NOT_FOUND (2), for example, fails here.
static_assert(InCodeOrder(), "the texts are looked up by code");

}  // namespace

extern "C" {

// Serves only the system-message form of the call. The unnamed parameters, which are the message
// source, the language and the insert arguments, are ignored, so the text is the same for any
// language asked for. `size` counts WCHARs, terminator included, while the result counts them
// without it. A result of 0 means failure.
DWORD WINAPI FormatMessageW(DWORD flags, LPCVOID, DWORD code, DWORD, LPWSTR buffer, DWORD size, void*) {
  VPLAT_FAIL_POINT("FormatMessageW", ERROR_NOT_ENOUGH_MEMORY, 0);
  // The mask leaves any flag beyond the two known ones. For 0x1300, which adds
  // FORMAT_MESSAGE_ALLOCATE_BUFFER (0x100) to the pair, 0x100 remains and the call is refused.
  // That matters because with that flag `buffer` would be the address of a pointer, and text must
  // not be copied over it. FORMAT_MESSAGE_IGNORE_INSERTS may be given or left out with the same
  // result, as inserts are not expanded here.
  if ((flags & ~(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS)) != 0 ||
      (flags & FORMAT_MESSAGE_FROM_SYSTEM) == 0 || !buffer) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Finds the first entry whose code is not below the wanted one. The comparison takes an entry on
  // the left and a bare code on the right, so no dummy ErrorText has to be built for the search.
  const auto* found = std::lower_bound(kTexts.begin(), kTexts.end(), code,
                                       [](const ErrorText& t, DWORD c) { return t.code < c; });
  // A lower bound is not yet a match. Code 7 has no entry, so the search stops at
  // ERROR_NOT_ENOUGH_MEMORY (8), and only the comparison of codes tells them apart. The end test
  // must come first, because for a code above the last entry there is nothing to read.
  if (found == kTexts.end() || found->code != code) {
    // This code has an entry of its own in the table, so a caller can format the failure in turn.
    SetLastError(ERROR_MR_MID_NOT_FOUND);
    return 0;
  }
  constexpr std::u16string_view kLineEnd = u"\r\n";
  // Length without the terminator. "Access is denied." has 17 characters, so with the line end it
  // comes to 19.
  const std::size_t length = found->text.size() + kLineEnd.size();
  // The extra one is the terminator: the 19 characters of "Access is denied." and its line end
  // need a size of at least 20. The text is refused whole and not cut, so a caller never receives
  // part of a message.
  if (size < length + 1) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::copy(found->text.begin(), found->text.end(), buffer);
  // The line end goes directly behind the text, at positions 17 and 18 in the example above.
  std::copy(kLineEnd.begin(), kLineEnd.end(), buffer + found->text.size());
  // Neither copy brings a terminator, since string views do not count one, so it is written
  // separately at position `length`, the last one the size check has allowed for.
  buffer[length] = u'\0';
  return static_cast<DWORD>(length);
}

}  // extern "C"
