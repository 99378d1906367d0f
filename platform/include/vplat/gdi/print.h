// Printing on a printer DC: documents and pages, resetting the DC between
// pages, escapes to the graphics DLL, and the document events that GDI sends
// to the printer's user-interface DLL (DrvDocumentEvent).
#pragma once

#include "vplat/devmode.h"
#include "vplat/types.h"

// A document to print (StartDocW).
struct DOCINFOW {
  int cbSize;
  LPCWSTR lpszDocName;
  LPCWSTR lpszOutput;    // a file to print to instead of the printer's port
  LPCWSTR lpszDatatype;  // null or "RAW"
  DWORD fwType;
};
using LPDOCINFOW = DOCINFOW*;
static_assert(sizeof(DOCINFOW) == 40);

constexpr int SP_ERROR = -1;

// Escape codes.
constexpr int NEWFRAME = 1;
constexpr int ABORTDOC = 2;
constexpr int NEXTBAND = 3;
constexpr int QUERYESCSUPPORT = 8;
constexpr int SETABORTPROC = 9;
constexpr int STARTDOC = 10;
constexpr int ENDDOC = 11;
constexpr int GETPHYSPAGESIZE = 12;
constexpr int GETPRINTINGOFFSET = 13;
constexpr int SETCOPYCOUNT = 17;
constexpr int PASSTHROUGH = 19;
constexpr int GETTECHNOLOGY = 20;

// Document events, in the order GDI sends them over a DC's life.
constexpr int DOCUMENTEVENT_CREATEDCPRE = 1;
constexpr int DOCUMENTEVENT_CREATEDCPOST = 2;
constexpr int DOCUMENTEVENT_RESETDCPRE = 3;
constexpr int DOCUMENTEVENT_RESETDCPOST = 4;
constexpr int DOCUMENTEVENT_STARTDOC = 5;
constexpr int DOCUMENTEVENT_STARTDOCPRE = 5;
constexpr int DOCUMENTEVENT_STARTPAGE = 6;
constexpr int DOCUMENTEVENT_ENDPAGE = 7;
constexpr int DOCUMENTEVENT_ENDDOC = 8;
constexpr int DOCUMENTEVENT_ENDDOCPRE = 8;
constexpr int DOCUMENTEVENT_ABORTDOC = 9;
constexpr int DOCUMENTEVENT_DELETEDC = 10;
constexpr int DOCUMENTEVENT_ESCAPE = 11;
constexpr int DOCUMENTEVENT_ENDDOCPOST = 12;
constexpr int DOCUMENTEVENT_STARTDOCPOST = 13;
// Asked once, before the others: which events the driver wants at all.
constexpr int DOCUMENTEVENT_QUERYFILTER = 14;

// Answers of DrvDocumentEvent.
constexpr int DOCUMENTEVENT_SUCCESS = 1;
constexpr int DOCUMENTEVENT_UNSUPPORTED = 0;
constexpr int DOCUMENTEVENT_FAILURE = -1;

// Input of DOCUMENTEVENT_CREATEDCPRE. The output is a DEVMODEW* the driver
// may set to a DEVMODE of its own, which GDI then uses and hands back at
// DOCUMENTEVENT_CREATEDCPOST (input: a pointer to that pointer) to be freed.
struct DOCEVENT_CREATEDCPRE {
  PWSTR pszDriver;
  PWSTR pszDevice;
  PDEVMODEW pdm;
  BOOL bIC;
};
static_assert(sizeof(DOCEVENT_CREATEDCPRE) == 32);

// Input of DOCUMENTEVENT_ESCAPE.
struct DOCEVENT_ESCAPE {
  int iEscape;
  int cjInput;
  PVOID pvInData;
};
static_assert(sizeof(DOCEVENT_ESCAPE) == 16);

// Output of DOCUMENTEVENT_QUERYFILTER: room for cElementsAllocated event
// numbers, of which the driver fills cElementsReturned.
struct DOCEVENT_FILTER {
  UINT cElementsAllocated;
  UINT cElementsReturned;
  DWORD aDocEventCall[1];
};
static_assert(sizeof(DOCEVENT_FILTER) == 12);

// The user-interface DLL's export.
using PFN_DrvDocumentEvent = int (*)(HANDLE hPrinter, HDC hdc, int iEsc, ULONG cbIn, PVOID pvIn, ULONG cbOut,
                                     PVOID pvOut);

// Called between bands and pages to ask whether the job goes on.
using ABORTPROC = BOOL(CALLBACK*)(HDC hdc, int error);

extern "C" {

// Starts a document: answers the spool job's id, or SP_ERROR.
VPLAT_API int WINAPI StartDocW(HDC hdc, const DOCINFOW* lpdi);
// Ends the document (ending an open page first); answers a positive value or SP_ERROR.
VPLAT_API int WINAPI EndDoc(HDC hdc);
VPLAT_API int WINAPI StartPage(HDC hdc);
VPLAT_API int WINAPI EndPage(HDC hdc);
// Throws the document away.
VPLAT_API int WINAPI AbortDoc(HDC hdc);
VPLAT_API int WINAPI SetAbortProc(HDC hdc, ABORTPROC proc);
// Gives the DC a new DEVMODE between pages: the graphics DLL makes a new
// device and takes the job over from the old one.
VPLAT_API HDC WINAPI ResetDCW(HDC hdc, const DEVMODEW* lpdm);
// Sends an escape to the graphics DLL (DrvEscape); answers its answer.
VPLAT_API int WINAPI ExtEscape(HDC hdc, int iEscape, int cjInput, LPCSTR lpInData, int cjOutput, LPSTR lpOutData);
// The old form: STARTDOC, ENDDOC, NEWFRAME and ABORTDOC become the document
// calls; any other code goes to the driver with no output size.
VPLAT_API int WINAPI Escape(HDC hdc, int iEscape, int cjIn, LPCSTR pvIn, LPVOID pvOut);

}  // extern "C"
