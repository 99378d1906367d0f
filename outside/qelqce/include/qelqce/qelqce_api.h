// The call interface of the maker's colour-conversion engine, as vorlgfx
// binds it by name: load an instance with its data file, gather a batch of
// images (begin, one call per image, end), convert each image of the batch,
// delete the batch, free the instance. Instances are 32-bit numbers, 0 for
// none; statuses are 16-bit, 0 for success.
#pragma once

#include "vplat/windows.h"

// QCE_CreateParam_End32: the batch needs no conversion.
inline constexpr WORD kQceNoConversion = 1;

using PFN_QCE_LoadQCE32 = DWORD(WINAPI*)(LPCWSTR data_path);
using PFN_QCE_FreeQCE32 = void(WINAPI*)(DWORD instance);
using PFN_QCE_CreateParam_Begin32 = WORD(WINAPI*)(DWORD instance, BYTE mode);
// Pixels are 24-bit, blue, green, red, rows packed; they are not changed.
using PFN_QCE_CreateParam32 = WORD(WINAPI*)(DWORD instance, const BYTE* pixels, WORD width, WORD height);
using PFN_QCE_CreateParam_End32 = WORD(WINAPI*)(DWORD instance);
using PFN_QCE_DeleteParam32 = WORD(WINAPI*)(DWORD instance);
// The destination has the source's size.
using PFN_QCE_ColorConvert32 = WORD(WINAPI*)(DWORD instance, const BYTE* source, BYTE* destination, WORD width,
                                              WORD height);

// The entry names, in the order the driver keeps them.
inline constexpr const char* kQceEntryNames[7] = {
    "QCE_LoadQCE32",         "QCE_FreeQCE32",     "QCE_CreateParam_Begin32", "QCE_CreateParam32",
    "QCE_CreateParam_End32", "QCE_DeleteParam32", "QCE_ColorConvert32"};
