// The RPC runtime's UUID calls: making a UUID and its text form
// ("xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx", lower-case hex, no braces).
#pragma once

#include "vplat/types.h"

using UUID = GUID;
using RPC_STATUS = LONG;
using RPC_WSTR = WCHAR*;

constexpr RPC_STATUS RPC_S_OK = 0;
constexpr RPC_STATUS RPC_S_OUT_OF_MEMORY = 14;
constexpr RPC_STATUS RPC_S_INVALID_ARG = 87;
constexpr RPC_STATUS RPC_S_INVALID_STRING_UUID = 1705;
constexpr RPC_STATUS RPC_S_UUID_LOCAL_ONLY = 1824;
constexpr RPC_STATUS RPC_S_UUID_NO_ADDRESS = 1739;

extern "C" {

// A new random UUID (version 4, variant 10). RPC_S_OK; a UUID that is unique
// only on this computer is answered with RPC_S_UUID_LOCAL_ONLY, which callers
// accept as a success.
VPLAT_API RPC_STATUS WINAPI UuidCreate(UUID* uuid);
// The text form of a UUID in a string that RpcStringFreeW frees.
VPLAT_API RPC_STATUS WINAPI UuidToStringW(const UUID* uuid, RPC_WSTR* string_uuid);
// Parses the text form (36 characters, hex digits of either case, no braces);
// a null text gives the nil UUID. RPC_S_INVALID_STRING_UUID for anything else.
VPLAT_API RPC_STATUS WINAPI UuidFromStringW(RPC_WSTR string_uuid, UUID* uuid);
// Frees a string of UuidToStringW and clears the caller's pointer.
VPLAT_API RPC_STATUS WINAPI RpcStringFreeW(RPC_WSTR* string);

}  // extern "C"
