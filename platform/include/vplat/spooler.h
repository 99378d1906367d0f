// The print spooler: drivers and printers, printer handles with access rights,
// printer data, forms, printer and driver information, and spool jobs.
//
// The printer database lives in the machine database; spool jobs are files in
// the machine's spool directory. Records handed to callers (PRINTER_INFO_2,
// DRIVER_INFO_3, FORM_INFO_1, JOB_INFO_2, ...) are written as the platform
// writes them: the fixed records first, their strings and DEVMODEs packed
// behind them in the same buffer, pointers into that buffer. A buffer that is
// too small gets nothing and the size it needs.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vplat/devmode.h"
#include "vplat/errors.h"
#include "vplat/registry.h"  // the value types of printer data
#include "vplat/types.h"

using PSECURITY_DESCRIPTOR = void*;
using LPHANDLE = HANDLE*;

// Printer access rights.
constexpr ACCESS_MASK SERVER_ACCESS_ADMINISTER = 0x00000001;
constexpr ACCESS_MASK SERVER_ACCESS_ENUMERATE = 0x00000002;
constexpr ACCESS_MASK PRINTER_ACCESS_ADMINISTER = 0x00000004;
constexpr ACCESS_MASK PRINTER_ACCESS_USE = 0x00000008;
constexpr ACCESS_MASK PRINTER_ALL_ACCESS = STANDARD_RIGHTS_REQUIRED | PRINTER_ACCESS_ADMINISTER | PRINTER_ACCESS_USE;
constexpr ACCESS_MASK PRINTER_READ = STANDARD_RIGHTS_READ | PRINTER_ACCESS_USE;
constexpr ACCESS_MASK PRINTER_WRITE = STANDARD_RIGHTS_WRITE | PRINTER_ACCESS_USE;
constexpr ACCESS_MASK PRINTER_EXECUTE = STANDARD_RIGHTS_EXECUTE | PRINTER_ACCESS_USE;
static_assert(PRINTER_ALL_ACCESS == 0x000F000C);

// Printer attributes.
constexpr DWORD PRINTER_ATTRIBUTE_QUEUED = 0x00000001;
constexpr DWORD PRINTER_ATTRIBUTE_DIRECT = 0x00000002;
constexpr DWORD PRINTER_ATTRIBUTE_DEFAULT = 0x00000004;
constexpr DWORD PRINTER_ATTRIBUTE_SHARED = 0x00000008;
constexpr DWORD PRINTER_ATTRIBUTE_NETWORK = 0x00000010;
constexpr DWORD PRINTER_ATTRIBUTE_HIDDEN = 0x00000020;
constexpr DWORD PRINTER_ATTRIBUTE_LOCAL = 0x00000040;
constexpr DWORD PRINTER_ATTRIBUTE_ENABLE_DEVQ = 0x00000080;
constexpr DWORD PRINTER_ATTRIBUTE_KEEPPRINTEDJOBS = 0x00000100;
constexpr DWORD PRINTER_ATTRIBUTE_DO_COMPLETE_FIRST = 0x00000200;
constexpr DWORD PRINTER_ATTRIBUTE_WORK_OFFLINE = 0x00000400;
constexpr DWORD PRINTER_ATTRIBUTE_ENABLE_BIDI = 0x00000800;
constexpr DWORD PRINTER_ATTRIBUTE_RAW_ONLY = 0x00001000;
constexpr DWORD PRINTER_ATTRIBUTE_PUBLISHED = 0x00002000;

// EnumPrinters flags.
constexpr DWORD PRINTER_ENUM_DEFAULT = 0x00000001;
constexpr DWORD PRINTER_ENUM_LOCAL = 0x00000002;
constexpr DWORD PRINTER_ENUM_CONNECTIONS = 0x00000004;
constexpr DWORD PRINTER_ENUM_FAVORITE = 0x00000004;
constexpr DWORD PRINTER_ENUM_NAME = 0x00000008;
constexpr DWORD PRINTER_ENUM_REMOTE = 0x00000010;
constexpr DWORD PRINTER_ENUM_SHARED = 0x00000020;
constexpr DWORD PRINTER_ENUM_NETWORK = 0x00000040;
constexpr DWORD PRINTER_ENUM_ICON8 = 0x00800000;

// Form flags.
constexpr DWORD FORM_USER = 0x00000000;
constexpr DWORD FORM_BUILTIN = 0x00000001;
constexpr DWORD FORM_PRINTER = 0x00000002;

// Job status bits.
constexpr DWORD JOB_STATUS_PAUSED = 0x00000001;
constexpr DWORD JOB_STATUS_ERROR = 0x00000002;
constexpr DWORD JOB_STATUS_DELETING = 0x00000004;
constexpr DWORD JOB_STATUS_SPOOLING = 0x00000008;
constexpr DWORD JOB_STATUS_PRINTING = 0x00000010;
constexpr DWORD JOB_STATUS_OFFLINE = 0x00000020;
constexpr DWORD JOB_STATUS_PAPEROUT = 0x00000040;
constexpr DWORD JOB_STATUS_PRINTED = 0x00000080;
constexpr DWORD JOB_STATUS_DELETED = 0x00000100;
constexpr DWORD JOB_STATUS_COMPLETE = 0x00001000;
constexpr DWORD DEF_PRIORITY = 1;

// ---------------------------------------------------------------- records

struct PRINTER_DEFAULTSW {
  LPWSTR pDatatype;
  LPDEVMODEW pDevMode;
  ACCESS_MASK DesiredAccess;
};

struct PRINTER_INFO_1W {
  DWORD Flags;
  LPWSTR pDescription;
  LPWSTR pName;
  LPWSTR pComment;
};

struct PRINTER_INFO_2W {
  LPWSTR pServerName;
  LPWSTR pPrinterName;
  LPWSTR pShareName;
  LPWSTR pPortName;
  LPWSTR pDriverName;
  LPWSTR pComment;
  LPWSTR pLocation;
  LPDEVMODEW pDevMode;
  LPWSTR pSepFile;
  LPWSTR pPrintProcessor;
  LPWSTR pDatatype;
  LPWSTR pParameters;
  PSECURITY_DESCRIPTOR pSecurityDescriptor;
  DWORD Attributes;
  DWORD Priority;
  DWORD DefaultPriority;
  DWORD StartTime;
  DWORD UntilTime;
  DWORD Status;
  DWORD cJobs;
  DWORD AveragePPM;
};

// The printer's default DEVMODE (level 8) and the user's own (level 9).
struct PRINTER_INFO_8W {
  LPDEVMODEW pDevMode;
};
struct PRINTER_INFO_9W {
  LPDEVMODEW pDevMode;
};

struct PRINTER_INFO_4W {
  LPWSTR pPrinterName;
  LPWSTR pServerName;
  DWORD Attributes;
};

struct PRINTER_INFO_5W {
  LPWSTR pPrinterName;
  LPWSTR pPortName;
  DWORD Attributes;
  DWORD DeviceNotSelectedTimeout;
  DWORD TransmissionRetryTimeout;
};

struct DRIVER_INFO_1W {
  LPWSTR pName;
};

struct DRIVER_INFO_2W {
  DWORD cVersion;
  LPWSTR pName;
  LPWSTR pEnvironment;
  LPWSTR pDriverPath;
  LPWSTR pDataFile;
  LPWSTR pConfigFile;
};

struct DRIVER_INFO_3W {
  DWORD cVersion;
  LPWSTR pName;
  LPWSTR pEnvironment;
  LPWSTR pDriverPath;
  LPWSTR pDataFile;
  LPWSTR pConfigFile;
  LPWSTR pHelpFile;
  LPWSTR pDependentFiles;  // names separated by NULs, ended by an empty name
  LPWSTR pMonitorName;
  LPWSTR pDefaultDataType;
};

struct FORM_INFO_1W {
  DWORD Flags;
  LPWSTR pName;
  SIZEL Size;           // micrometres
  RECTL ImageableArea;  // micrometres
};

struct DOC_INFO_1W {
  LPWSTR pDocName;
  LPWSTR pOutputFile;
  LPWSTR pDatatype;
};

struct JOB_INFO_1W {
  DWORD JobId;
  LPWSTR pPrinterName;
  LPWSTR pMachineName;
  LPWSTR pUserName;
  LPWSTR pDocument;
  LPWSTR pDatatype;
  LPWSTR pStatus;
  DWORD Status;
  DWORD Priority;
  DWORD Position;
  DWORD TotalPages;
  DWORD PagesPrinted;
  SYSTEMTIME Submitted;
};

struct JOB_INFO_2W {
  DWORD JobId;
  LPWSTR pPrinterName;
  LPWSTR pMachineName;
  LPWSTR pUserName;
  LPWSTR pDocument;
  LPWSTR pNotifyName;
  LPWSTR pDatatype;
  LPWSTR pPrintProcessor;
  LPWSTR pParameters;
  LPWSTR pDriverName;
  LPDEVMODEW pDevMode;
  LPWSTR pStatus;
  PSECURITY_DESCRIPTOR pSecurityDescriptor;
  DWORD Status;
  DWORD Priority;
  DWORD Position;
  DWORD StartTime;
  DWORD UntilTime;
  DWORD TotalPages;
  DWORD Size;
  SYSTEMTIME Submitted;
  DWORD Time;
  DWORD PagesPrinted;
};

struct PRINTER_ENUM_VALUESW {
  LPWSTR pValueName;
  DWORD cbValueName;  // bytes, terminator included
  DWORD dwType;
  LPBYTE pData;
  DWORD cbData;
};

// The platform's 64-bit layouts.
static_assert(sizeof(PRINTER_DEFAULTSW) == 24);
static_assert(sizeof(PRINTER_INFO_1W) == 32);
static_assert(sizeof(PRINTER_INFO_2W) == 136);
static_assert(sizeof(PRINTER_INFO_4W) == 24);
static_assert(sizeof(PRINTER_INFO_5W) == 32);
static_assert(sizeof(DRIVER_INFO_1W) == 8);
static_assert(sizeof(DRIVER_INFO_2W) == 48);
static_assert(sizeof(DRIVER_INFO_3W) == 80);
static_assert(sizeof(FORM_INFO_1W) == 40);
static_assert(sizeof(DOC_INFO_1W) == 24);
static_assert(sizeof(JOB_INFO_1W) == 96);
static_assert(sizeof(JOB_INFO_2W) == 160);
static_assert(sizeof(PRINTER_ENUM_VALUESW) == 32);

using PRINTER_DEFAULTS = PRINTER_DEFAULTSW;
using PPRINTER_DEFAULTSW = PRINTER_DEFAULTSW*;
using LPPRINTER_DEFAULTSW = PRINTER_DEFAULTSW*;
using PRINTER_INFO_1 = PRINTER_INFO_1W;
using PRINTER_INFO_2 = PRINTER_INFO_2W;
using PRINTER_INFO_4 = PRINTER_INFO_4W;
using PRINTER_INFO_5 = PRINTER_INFO_5W;
using PPRINTER_INFO_1W = PRINTER_INFO_1W*;
using PPRINTER_INFO_2W = PRINTER_INFO_2W*;
using PPRINTER_INFO_4W = PRINTER_INFO_4W*;
using PPRINTER_INFO_5W = PRINTER_INFO_5W*;
using DRIVER_INFO_1 = DRIVER_INFO_1W;
using DRIVER_INFO_2 = DRIVER_INFO_2W;
using DRIVER_INFO_3 = DRIVER_INFO_3W;
using PDRIVER_INFO_2W = DRIVER_INFO_2W*;
using PDRIVER_INFO_3W = DRIVER_INFO_3W*;
using FORM_INFO_1 = FORM_INFO_1W;
using PFORM_INFO_1W = FORM_INFO_1W*;
using DOC_INFO_1 = DOC_INFO_1W;
using JOB_INFO_1 = JOB_INFO_1W;
using JOB_INFO_2 = JOB_INFO_2W;
using PJOB_INFO_2W = JOB_INFO_2W*;
using PRINTER_ENUM_VALUES = PRINTER_ENUM_VALUESW;
using PPRINTER_ENUM_VALUESW = PRINTER_ENUM_VALUESW*;

extern "C" {

// ---------------------------------------------------------------- installation

// Adds (or updates) a driver, levels 2 and 3. Its files must already be in the
// driver directory; only their file names count.
VPLAT_API BOOL WINAPI AddPrinterDriverW(LPWSTR pName, DWORD Level, LPBYTE pDriverInfo);
// Adds a local printer (level 2) and answers a handle with all access.
VPLAT_API HANDLE WINAPI AddPrinterW(LPWSTR pName, DWORD Level, LPBYTE pPrinter);
// Deletes the printer of a handle opened with DELETE access (PRINTER_ALL_ACCESS).
VPLAT_API BOOL WINAPI DeletePrinter(HANDLE hPrinter);

// ---------------------------------------------------------------- handles

// Opens a printer by name (a null name opens the local print server). Without
// defaults the handle may use the printer; administering it needs rights.
VPLAT_API BOOL WINAPI OpenPrinterW(LPWSTR pPrinterName, LPHANDLE phPrinter, LPPRINTER_DEFAULTSW pDefault);
VPLAT_API BOOL WINAPI ClosePrinter(HANDLE hPrinter);

// ---------------------------------------------------------------- information

// Levels 1, 2, 4 and 5, and the stored DEVMODEs: level 8 the printer's
// default, level 9 the current user's own (a null pDevMode where there is
// none). Level 2's pDevMode is what the user's documents start from: the
// user's own, else the printer's.
VPLAT_API BOOL WINAPI GetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD cbBuf, LPDWORD pcbNeeded);
VPLAT_API BOOL WINAPI EnumPrintersW(DWORD Flags, LPWSTR Name, DWORD Level, LPBYTE pPrinterEnum, DWORD cbBuf,
                                    LPDWORD pcbNeeded, LPDWORD pcReturned);
VPLAT_API BOOL WINAPI GetPrinterDriverW(HANDLE hPrinter, LPWSTR pEnvironment, DWORD Level, LPBYTE pDriverInfo,
                                        DWORD cbBuf, LPDWORD pcbNeeded);
VPLAT_API BOOL WINAPI GetPrinterDriverDirectoryW(LPWSTR pName, LPWSTR pEnvironment, DWORD Level,
                                                 LPBYTE pDriverDirectory, DWORD cbBuf, LPDWORD pcbNeeded);

// Level 8: the printer's default DEVMODE, for a handle that may administer
// the printer. Level 9: the current user's own DEVMODE, for a handle that
// may use the printer; the user's documents start from it rather than from
// the printer's, and a null pDevMode removes it.
VPLAT_API BOOL WINAPI SetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD Command);

// ---------------------------------------------------------------- the driver's user interface
// Through the user-interface DLL of the printer's driver (its configuration
// file), loaded for the call; failures of the load answer -1 and FALSE.

// DocumentPropertiesW's modes.
constexpr DWORD DM_UPDATE = 1;
constexpr DWORD DM_COPY = 2;
constexpr DWORD DM_PROMPT = 4;
constexpr DWORD DM_MODIFY = 8;
constexpr DWORD DM_OUT_BUFFER = DM_COPY;
constexpr DWORD DM_IN_PROMPT = DM_PROMPT;
constexpr DWORD DM_IN_BUFFER = DM_MODIFY;

// An application's document settings: with fMode 0 (or no output) the size
// of the driver's DEVMODE; with DM_IN_PROMPT the driver's document sheet,
// shown through compstui over hWnd, IDOK or IDCANCEL; otherwise the driver
// merges pDevModeInput (DM_IN_BUFFER) and writes pDevModeOutput
// (DM_OUT_BUFFER) without a sheet. Without an input DEVMODE the driver is
// given the user's defaults (GetPrinterW level 2's) as its input, so that an
// application starts from the user's Printing Preferences. A null hPrinter
// opens pDeviceName.
VPLAT_API LONG WINAPI DocumentPropertiesW(HWND hWnd, HANDLE hPrinter, LPWSTR pDeviceName, PDEVMODEW pDevModeOutput,
                                          PDEVMODEW pDevModeInput, DWORD fMode);
// The printer's device sheet through compstui (DPS_NOPERMISSION for a
// handle that may not administer the printer); TRUE when it ended with OK.
VPLAT_API BOOL WINAPI PrinterPropertiesW(HWND hWnd, HANDLE hPrinter);

// ---------------------------------------------------------------- printer data
// The result is the error code. The plain forms use the key "PrinterDriverData".

VPLAT_API DWORD WINAPI GetPrinterDataW(HANDLE hPrinter, LPWSTR pValueName, LPDWORD pType, LPBYTE pData, DWORD nSize,
                                       LPDWORD pcbNeeded);
VPLAT_API DWORD WINAPI GetPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName, LPDWORD pType,
                                         LPBYTE pData, DWORD nSize, LPDWORD pcbNeeded);
VPLAT_API DWORD WINAPI SetPrinterDataW(HANDLE hPrinter, LPWSTR pValueName, DWORD Type, LPBYTE pData, DWORD cbData);
VPLAT_API DWORD WINAPI SetPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName, DWORD Type,
                                         LPBYTE pData, DWORD cbData);
VPLAT_API DWORD WINAPI DeletePrinterDataW(HANDLE hPrinter, LPWSTR pValueName);
VPLAT_API DWORD WINAPI DeletePrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName);
// Values by index; with cbValueName and cbData both 0 the answer is
// ERROR_MORE_DATA with the largest name and data sizes of the key.
VPLAT_API DWORD WINAPI EnumPrinterDataW(HANDLE hPrinter, DWORD dwIndex, LPWSTR pValueName, DWORD cbValueName,
                                        LPDWORD pcbValueName, LPDWORD pType, LPBYTE pData, DWORD cbData,
                                        LPDWORD pcbData);
VPLAT_API DWORD WINAPI EnumPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPBYTE pEnumValues, DWORD cbEnumValues,
                                          LPDWORD pcbEnumValues, LPDWORD pnEnumValues);

// ---------------------------------------------------------------- forms

// Level 1: the built-in forms in DMPAPER order (the 1-based index of a
// built-in form is its DMPAPER value), then the forms that were added.
VPLAT_API BOOL WINAPI EnumFormsW(HANDLE hPrinter, DWORD Level, LPBYTE pForm, DWORD cbBuf, LPDWORD pcbNeeded,
                                 LPDWORD pcReturned);
VPLAT_API BOOL WINAPI GetFormW(HANDLE hPrinter, LPWSTR pFormName, DWORD Level, LPBYTE pForm, DWORD cbBuf,
                               LPDWORD pcbNeeded);
VPLAT_API BOOL WINAPI AddFormW(HANDLE hPrinter, DWORD Level, LPBYTE pForm);
VPLAT_API BOOL WINAPI SetFormW(HANDLE hPrinter, LPWSTR pFormName, DWORD Level, LPBYTE pForm);
VPLAT_API BOOL WINAPI DeleteFormW(HANDLE hPrinter, LPWSTR pFormName);

// ---------------------------------------------------------------- jobs

// Starts a spool job (level 1, datatype "RAW") and answers its id, 0 on failure.
VPLAT_API DWORD WINAPI StartDocPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pDocInfo);
VPLAT_API BOOL WINAPI StartPagePrinter(HANDLE hPrinter);
// Appends the bytes to the job's spool file.
VPLAT_API BOOL WINAPI WritePrinter(HANDLE hPrinter, LPVOID pBuf, DWORD cbBuf, LPDWORD pcWritten);
VPLAT_API BOOL WINAPI EndPagePrinter(HANDLE hPrinter);
VPLAT_API BOOL WINAPI EndDocPrinter(HANDLE hPrinter);
// Ends the handle's job and throws it away with its spool file.
VPLAT_API BOOL WINAPI AbortPrinter(HANDLE hPrinter);
VPLAT_API BOOL WINAPI GetJobW(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD cbBuf, LPDWORD pcbNeeded);

}  // extern "C"

// ---------------------------------------------------------------- the stand-in's own service
// For tools and tests: what the spooler holds, and the rights of its users.

namespace vplat {

// One spool job of a printer, as the spooler keeps it.
struct SpoolJob {
  DWORD id = 0;
  std::u16string printer;
  std::u16string document;
  std::u16string user;
  std::u16string datatype;
  bool finished = false;  // EndDocPrinter ran
  DWORD pages = 0;
  std::uint64_t size = 0;  // bytes in the spool file
};

// The jobs of a printer in queue order; empty when it has none or is unknown.
VPLAT_API std::vector<SpoolJob> spool_jobs(std::u16string_view printer);
// The host path of a finished job's spool file; nullopt while the job is
// still spooling or when there is no such job.
VPLAT_API std::optional<std::filesystem::path> spool_file_of_job(DWORD job_id);
// Hands the bytes this process took for a job still spooling, which gather
// until its page ends, to its spool file, for a reader of the file meanwhile.
// False when this process spools no such job or the disk failed.
VPLAT_API bool flush_spool_job(DWORD job_id);
// The port has sent a finished job: the job leaves the queue with its spool
// file, as a printed job does, unless its printer keeps printed jobs
// (PRINTER_ATTRIBUTE_KEEPPRINTEDJOBS). False when there is no such finished
// job or its record cannot be removed.
VPLAT_API bool job_printed(DWORD job_id);
// A finished job that will never be sent (the process that was to send it
// went before it did): it leaves the queue with its spool file, whatever
// the printer keeps. ERROR_SUCCESS once it is gone (or when there is no
// such job), ERROR_BUSY while it is still spooling, ERROR_GEN_FAILURE when
// its record cannot be removed.
VPLAT_API DWORD remove_unsent_job(DWORD job_id);
// The byte counts of the WritePrinter calls made on a job, in order (calls of
// this process only). A machine fact "SpoolFileLimit" (bytes) makes the spool
// disk full once a job's spool file holds that many: WritePrinter then writes
// what fits and fails with ERROR_DISK_FULL.
VPLAT_API std::vector<DWORD> write_printer_sizes(DWORD job_id);

// The rights `user` has on `printer`, replacing what the user's administrator
// status gives (fact "IsAdmin": an administrator may do all, another user may
// use the printer). False when the printer is unknown.
VPLAT_API bool set_printer_access(std::u16string_view printer, std::string_view user, ACCESS_MASK rights);
VPLAT_API bool clear_printer_access(std::u16string_view printer, std::string_view user);

// What the spooler and the printers folder ask of a printer's user-interface
// DLL, as they ask it; each loads the DLL for the call. A DLL or entry that
// cannot be found answers failure with the last error.

// DrvConvertDevMode(printer, in, out, needed, mode): the driver's answer.
VPLAT_API BOOL convert_devmode(std::u16string_view printer, const DEVMODEW* in, DEVMODEW* out, LONG* needed,
                               DWORD mode);
// DevQueryPrintEx for a job's DEVMODE before it prints: the driver's answer,
// and the reason it gave for a refusal.
VPLAT_API BOOL query_print(std::u16string_view printer, const DEVMODEW* devmode, std::u16string* reason = nullptr);
// DrvUpgradePrinter level 1 for a printer whose driver was replaced.
VPLAT_API BOOL upgrade_printer(std::u16string_view printer, std::u16string_view old_driver_directory);

// The printers folder's two document sheets of a printer, through compstui
// over `owner`: "<printer> Printing Preferences" (the user's settings) and
// "<printer> Printing Defaults" (the printer's, for a user who may
// administer it, else shown without permission). The driver's sheet gets
// DM_IN_BUFFER, DM_OUT_BUFFER and DM_USER_DEFAULT, from the user's defaults
// (GetPrinterW level 2) or the printer's (level 8); the DEVMODE it answers
// with OK becomes the user's own (SetPrinterW level 9) or the printer's
// (level 8). Answers compstui's answer (CPSUI_OK, CPSUI_CANCEL, or below 0).
VPLAT_API LONG open_printing_preferences(HWND owner, std::u16string_view printer);
VPLAT_API LONG open_printing_defaults(HWND owner, std::u16string_view printer);

}  // namespace vplat
