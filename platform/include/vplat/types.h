// Base types of the platform as the driver code sees them: the 64-bit Windows
// model (LLP64), so LONG and DWORD are 32-bit, WCHAR is UTF-16 and handles are
// pointer-sized. Everything the drivers exchange with the platform uses these.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(VPLAT_BUILDING_PLATFORM)
// Default visibility keeps a symbol exported even when the library is compiled with hidden
// visibility. Code that only uses the header needs no mark, so there the macro is empty.
#define VPLAT_API __attribute__((visibility("default")))
#else
#define VPLAT_API
#endif

// Marks a deliverable's exported entry point.
#define VPLAT_EXPORT extern "C" __attribute__((visibility("default")))

// Calling-convention markers of the platform's declarations; one convention here.
#define WINAPI
#define APIENTRY
#define CALLBACK
#define STDMETHODCALLTYPE
#define CDECL

using BYTE = std::uint8_t;
using UCHAR = std::uint8_t;
using CHAR = char;
using WORD = std::uint16_t;
using USHORT = std::uint16_t;
using SHORT = std::int16_t;
using WCHAR = char16_t;
using DWORD = std::uint32_t;
using ULONG = std::uint32_t;
using LONG = std::int32_t;
using UINT = std::uint32_t;
using INT = std::int32_t;
using BOOL = std::int32_t;
using BOOLEAN = std::uint8_t;
using FLOAT = float;
using LONGLONG = std::int64_t;
using ULONGLONG = std::uint64_t;
using DWORD64 = std::uint64_t;
using INT_PTR = std::intptr_t;
using UINT_PTR = std::uintptr_t;
using LONG_PTR = std::intptr_t;
using ULONG_PTR = std::uintptr_t;
using DWORD_PTR = std::uintptr_t;
using SIZE_T = std::size_t;
using SSIZE_T = std::ptrdiff_t;
using HRESULT = std::int32_t;
using LCID = DWORD;
using LANGID = WORD;
using ATOM = WORD;
using COLORREF = DWORD;
using ACCESS_MASK = DWORD;
using REGSAM = ACCESS_MASK;
using WPARAM = UINT_PTR;
using LPARAM = LONG_PTR;
using LRESULT = LONG_PTR;

using PVOID = void*;
using LPVOID = void*;
using LPCVOID = const void*;
using PBYTE = BYTE*;
using LPBYTE = BYTE*;
using PWORD = WORD*;
using PDWORD = DWORD*;
using LPDWORD = DWORD*;
using PLONG = LONG*;
using PULONG = ULONG*;
using LPLONG = LONG*;
using LPINT = int*;
using LPBOOL = BOOL*;
using LPSTR = CHAR*;
using LPCSTR = const CHAR*;
using PSTR = CHAR*;
using PCSTR = const CHAR*;
using LPWSTR = WCHAR*;
using LPCWSTR = const WCHAR*;
using PWSTR = WCHAR*;
using PCWSTR = const WCHAR*;
using PWCHAR = WCHAR*;

// A host compiler's long may be 8 bytes, so the aliases above use fixed-width types. These checks
// stop the build if a change to them breaks the record layouts below.
static_assert(sizeof(WCHAR) == 2 && sizeof(LONG) == 4 && sizeof(DWORD) == 4);
static_assert(sizeof(LONG_PTR) == 8 && sizeof(void*) == 8, "the platform model is 64-bit");

// Gives each handle its own struct tag, so passing an HWND where an HDC is wanted does not
// compile. Handles declared as void*, such as HGDIOBJ, accept any of them without a cast, but
// converting back needs one.
#define VPLAT_DECLARE_HANDLE(name) \
  struct name##__ {                 \
    int unused;                     \
  };                                \
  using name = name##__*

using HANDLE = void*;
VPLAT_DECLARE_HANDLE(HINSTANCE);
using HMODULE = HINSTANCE;
VPLAT_DECLARE_HANDLE(HKEY);
VPLAT_DECLARE_HANDLE(HWND);
VPLAT_DECLARE_HANDLE(HDC);
VPLAT_DECLARE_HANDLE(HICON);
using HCURSOR = HICON;
VPLAT_DECLARE_HANDLE(HBITMAP);
VPLAT_DECLARE_HANDLE(HBRUSH);
VPLAT_DECLARE_HANDLE(HPEN);
VPLAT_DECLARE_HANDLE(HFONT);
VPLAT_DECLARE_HANDLE(HPALETTE);
VPLAT_DECLARE_HANDLE(HRGN);
VPLAT_DECLARE_HANDLE(HMENU);
VPLAT_DECLARE_HANDLE(HRSRC);
VPLAT_DECLARE_HANDLE(HIMAGELIST);
VPLAT_DECLARE_HANDLE(HPROPSHEETPAGE);
using HGDIOBJ = void*;
using HGLOBAL = HANDLE;
using HLOCAL = HANDLE;
using HFILE = int;
using PHANDLE = HANDLE*;
using PHKEY = HKEY*;

// A procedure address of GetProcAddress. Declared without arguments or result
// so that casting it to the procedure's real type draws no warning.
using FARPROC = void (*)();
using PROC = FARPROC;

// All bits set, so a test against null does not catch it. It is const rather than constexpr
// because reinterpret_cast is not allowed in a constant expression.
inline const HANDLE INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1));

// BOOL is an integer and any non-zero value counts as true, so test results against FALSE, not for
// equality with TRUE.
constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;
// Counts the terminating null: a buffer of this size holds 259 characters of path.
constexpr unsigned MAX_PATH = 260;

// Predefined registry roots.
inline const HKEY HKEY_CLASSES_ROOT = reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000000u));
// The unsigned value is zero-extended: the pointer is 0x0000000080000001, with its upper half
// clear.
inline const HKEY HKEY_CURRENT_USER = reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000001u));
inline const HKEY HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000002u));
inline const HKEY HKEY_USERS = reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000003u));

// ---------------------------------------------------------------- geometry

struct POINT {
  LONG x;
  LONG y;
};
using POINTL = POINT;
using PPOINT = POINT*;
using LPPOINT = POINT*;
using PPOINTL = POINT*;

struct POINTS {
  SHORT x;
  SHORT y;
};

struct SIZE {
  LONG cx;
  LONG cy;
};
using SIZEL = SIZE;
using PSIZEL = SIZE*;
using LPSIZE = SIZE*;

// By convention right and bottom lie just outside the area, so width is right - left: 10 to 30 is
// 20 wide.
struct RECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};
using RECTL = RECT;
using PRECT = RECT*;
using LPRECT = RECT*;
using LPCRECT = const RECT*;
using PRECTL = RECT*;

static_assert(sizeof(POINT) == 8 && sizeof(SIZE) == 8 && sizeof(RECT) == 16);

// ---------------------------------------------------------------- time

struct FILETIME {
  // Two DWORDs need only 4-byte alignment, so copy the halves into a ULARGE_INTEGER rather than
  // casting the pointer to a 64-bit one.
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
};
using PFILETIME = FILETIME*;
using LPFILETIME = FILETIME*;

struct SYSTEMTIME {
  WORD wYear;
  WORD wMonth;
  // The weekday (Sunday is 0) stands before the day of the month, which matters when the record is
  // filled by position.
  WORD wDayOfWeek;
  WORD wDay;
  WORD wHour;
  WORD wMinute;
  WORD wSecond;
  WORD wMilliseconds;
};
using PSYSTEMTIME = SYSTEMTIME*;
using LPSYSTEMTIME = SYSTEMTIME*;

// The halves overlay QuadPart, low half first, as on a little-endian machine. HighPart carries the
// sign: -1 reads as LowPart 0xFFFFFFFF and HighPart -1.
union LARGE_INTEGER {
  struct {
    DWORD LowPart;
    LONG HighPart;
  } u;
  LONGLONG QuadPart;
};
union ULARGE_INTEGER {
  struct {
    DWORD LowPart;
    DWORD HighPart;
  } u;
  ULONGLONG QuadPart;
};

static_assert(sizeof(FILETIME) == 8 && sizeof(SYSTEMTIME) == 16 && sizeof(LARGE_INTEGER) == 8);

// ---------------------------------------------------------------- COM basics

struct GUID {
  DWORD Data1;
  WORD Data2;
  WORD Data3;
  BYTE Data4[8];
};
static_assert(sizeof(GUID) == 16);
using IID = GUID;
using CLSID = GUID;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

// IID and CLSID are aliases of GUID, so this one operator serves them too.
inline bool operator==(const GUID& a, const GUID& b) {
  if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
  for (int i = 0; i < 8; ++i)
    if (a.Data4[i] != b.Data4[i]) return false;
  return true;
}
inline bool IsEqualGUID(const GUID& a, const GUID& b) { return a == b; }
inline bool IsEqualIID(const IID& a, const IID& b) { return a == b; }
inline bool IsEqualCLSID(const CLSID& a, const CLSID& b) { return a == b; }

constexpr HRESULT S_OK = 0;
// A success code although it is not 0: SUCCEEDED(S_FALSE) is true, while a comparison with S_OK
// fails.
constexpr HRESULT S_FALSE = 1;
// The failure codes have the top bit set, so the cast to a signed HRESULT makes them negative,
// which is what FAILED tests.
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT E_ABORT = static_cast<HRESULT>(0x80004004u);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFFu);
constexpr HRESULT E_ACCESSDENIED = static_cast<HRESULT>(0x80070005u);
constexpr HRESULT E_HANDLE = static_cast<HRESULT>(0x80070006u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110u);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = static_cast<HRESULT>(0x80040111u);
constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);

constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }
// Keeps the low 16 bits of a Win32 code and adds the failure bit and facility 7: 5 becomes
// 0x80070005, which is E_ACCESSDENIED. Do not pass an HRESULT: 0x80004005 would turn into
// 0x80074005.
constexpr HRESULT HRESULT_FROM_WIN32(DWORD e) {
  return e == 0 ? S_OK : static_cast<HRESULT>((e & 0x0000FFFFu) | 0x80070000u);
}

// ---------------------------------------------------------------- small macros

constexpr WORD LOWORD(DWORD_PTR v) { return static_cast<WORD>(v & 0xFFFF); }
// Takes bits 16 to 31 and ignores the upper half of a 64-bit value. The result is unsigned, so a
// signed coordinate needs a cast to SHORT: -5 arrives as 65531.
constexpr WORD HIWORD(DWORD_PTR v) { return static_cast<WORD>((v >> 16) & 0xFFFF); }
constexpr BYTE LOBYTE(DWORD_PTR v) { return static_cast<BYTE>(v & 0xFF); }
constexpr BYTE HIBYTE(DWORD_PTR v) { return static_cast<BYTE>((v >> 8) & 0xFF); }
// hi is widened before the shift; as a promoted int, 0x8000 << 16 would not fit.
constexpr DWORD MAKELONG(WORD lo, WORD hi) { return static_cast<DWORD>(lo) | (static_cast<DWORD>(hi) << 16); }
constexpr WORD MAKEWORD(BYTE lo, BYTE hi) { return static_cast<WORD>(lo | (hi << 8)); }
// The DWORD is zero-extended: two words of 0xFFFF give 0x00000000FFFFFFFF, not -1.
constexpr LPARAM MAKELPARAM(WORD lo, WORD hi) { return static_cast<LPARAM>(MAKELONG(lo, hi)); }
constexpr WPARAM MAKEWPARAM(WORD lo, WORD hi) { return static_cast<WPARAM>(MAKELONG(lo, hi)); }
// Red is the lowest byte: RGB(255, 128, 0) is 0x000080FF.
constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
  return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) | (static_cast<COLORREF>(b) << 16);
}
constexpr BYTE GetRValue(COLORREF c) { return static_cast<BYTE>(c & 0xFF); }
constexpr BYTE GetGValue(COLORREF c) { return static_cast<BYTE>((c >> 8) & 0xFF); }
constexpr BYTE GetBValue(COLORREF c) { return static_cast<BYTE>((c >> 16) & 0xFF); }

// A resource named by number instead of by text.
inline LPCWSTR MAKEINTRESOURCEW(WORD id) {
  // The number itself becomes the pointer value, so the result must not be read as text; check
  // with IS_INTRESOURCE first.
  return reinterpret_cast<LPCWSTR>(static_cast<ULONG_PTR>(id));
}
inline LPCSTR MAKEINTRESOURCEA(WORD id) { return reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(id)); }
// True for values up to 0xFFFF, which includes null, so a caller that treats null differently must
// test it beforehand.
inline bool IS_INTRESOURCE(const void* p) { return (reinterpret_cast<ULONG_PTR>(p) >> 16) == 0; }

struct SECURITY_ATTRIBUTES {
  DWORD nLength;
  LPVOID lpSecurityDescriptor;
  BOOL bInheritHandle;
};
using PSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

struct OVERLAPPED {
  ULONG_PTR Internal;
  ULONG_PTR InternalHigh;
  // Low and high halves of a 64-bit file position: 0x100000010 is Offset 0x10, OffsetHigh 1.
  DWORD Offset;
  DWORD OffsetHigh;
  HANDLE hEvent;
};
using LPOVERLAPPED = OVERLAPPED*;

// DLL entry reasons.
constexpr DWORD DLL_PROCESS_DETACH = 0;
constexpr DWORD DLL_PROCESS_ATTACH = 1;
// Threads already running when the DLL is loaded do not bring this notice.
constexpr DWORD DLL_THREAD_ATTACH = 2;
constexpr DWORD DLL_THREAD_DETACH = 3;

// Generic access rights.
constexpr DWORD GENERIC_READ = 0x80000000u;
constexpr DWORD GENERIC_WRITE = 0x40000000u;
constexpr DWORD GENERIC_EXECUTE = 0x20000000u;
constexpr DWORD GENERIC_ALL = 0x10000000u;
constexpr DWORD MAXIMUM_ALLOWED = 0x02000000u;
constexpr DWORD DELETE = 0x00010000u;
constexpr DWORD READ_CONTROL = 0x00020000u;
constexpr DWORD WRITE_DAC = 0x00040000u;
constexpr DWORD WRITE_OWNER = 0x00080000u;
constexpr DWORD SYNCHRONIZE = 0x00100000u;
// The sum of DELETE, READ_CONTROL, WRITE_DAC and WRITE_OWNER; STANDARD_RIGHTS_ALL adds
// SYNCHRONIZE.
constexpr DWORD STANDARD_RIGHTS_REQUIRED = 0x000F0000u;
constexpr DWORD STANDARD_RIGHTS_READ = READ_CONTROL;
// Equal to the read and execute sets, so these bits alone cannot tell which access was asked for.
constexpr DWORD STANDARD_RIGHTS_WRITE = READ_CONTROL;
constexpr DWORD STANDARD_RIGHTS_EXECUTE = READ_CONTROL;
constexpr DWORD STANDARD_RIGHTS_ALL = 0x001F0000u;
