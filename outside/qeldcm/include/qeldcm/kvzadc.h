// The call interface of the maker's device-communication module (qeldcm):
// a device is opened, given attributes, selected by its port and identity,
// asked for option values by name and closed. Every call but the open
// answers 0 for success and the module's own non-zero code otherwise.
//
// This stand-in answers from the SNMP device probe (qelprobe3): it selects
// the device at the address of a port "IP_<address>", where a test agent on
// a port of its own is reached as "IP_127.0.0.1:<UDP port>", and answers the
// probe's option names and the module's own "_KVZADC_NetworkAddress". The
// identity handed to the selection is checked against the device only when
// it is an object id (the drivers hand on what their model names). Texts
// are read into a buffer of the size the caller gives (the module the
// drivers were written for takes none and fills up to 256 bytes).
#pragma once

#include <cstddef>
#include <cstdint>

#include "vplat/windows.h"

namespace kvzadc {

using DeviceHandle = std::uint64_t;

using OpenDeviceProc = DeviceHandle (*)(const char* aux_module, const char* probe_module, DWORD reserved);
using CloseDeviceProc = DWORD (*)(DeviceHandle device);
using SelectDeviceProc = DWORD (*)(DeviceHandle device, HWND owner, const char* port, const char* model,
                                   const char* identity);
using SetAttributeProc = DWORD (*)(DeviceHandle device, const char* name, const void* value);
using GetValueBooleanProc = DWORD (*)(DeviceHandle device, const char* name, WORD index, WORD* value);
using GetValueIntegerProc = DWORD (*)(DeviceHandle device, const char* name, WORD index, LONG* value);
using GetValueUIntegerProc = DWORD (*)(DeviceHandle device, const char* name, WORD index, DWORD* value);
// The text into the caller's buffer of kValueStringBytes bytes: at most 255
// bytes and the terminator.
inline constexpr std::size_t kValueStringBytes = 256;
using GetValueStringProc = DWORD (*)(DeviceHandle device, const char* name, WORD index, char* buffer);

inline constexpr const char* kOpenDevice = "KVZADC_OpenDevice";
inline constexpr const char* kCloseDevice = "KVZADC_CloseDevice";
inline constexpr const char* kSelectDevice = "KVZADC_SelectDevice";
inline constexpr const char* kSetAttribute = "KVZADC_SetAttribute";
inline constexpr const char* kGetValueBoolean = "KVZADC_GetValueBoolean";
inline constexpr const char* kGetValueInteger = "KVZADC_GetValueInteger";
inline constexpr const char* kGetValueUInteger = "KVZADC_GetValueUInteger";
inline constexpr const char* kGetValueString = "KVZADC_GetValueString";

// Names the module answers itself and attributes it takes.
inline constexpr const char* kNetworkAddress = "_KVZADC_NetworkAddress";
inline constexpr const char* kLangId = "_KVZADC_LangId";      // a WORD
inline constexpr const char* kMode = "_KVZADC_Mode";          // a WORD: 1 option query, 2 web page
inline constexpr const char* kTryAddress = "_KVZADC_EWSTryAddress";  // an ANSI address

// The stand-in's codes beyond 0.
inline constexpr DWORD kNoDevice = 2;
inline constexpr DWORD kNotSelected = 3;
inline constexpr DWORD kUnknownName = 4;
inline constexpr DWORD kNoRoom = 5;
inline constexpr DWORD kProbeFailed = 6;

}  // namespace kvzadc
