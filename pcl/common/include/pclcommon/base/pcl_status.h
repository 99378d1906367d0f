// Status codes of the PCL common library. Its functions answer one of these as
// a u16; some results are the OR of several steps, so they stay plain numbers.
#pragma once

#include <cstdint>

using PclStatus = std::uint16_t;

inline constexpr PclStatus kPclOk = 0;
// A bad argument, a file that is not loaded, or a read that failed (also a
// length or offset that points outside its file).
inline constexpr PclStatus kPclBadArgument = 1;
// Not found, or out of range.
inline constexpr PclStatus kPclNotFound = 2;
inline constexpr PclStatus kPclOutOfMemory = 4;
// A model file whose version lies outside the packed range.
inline constexpr PclStatus kPclBadVersion = 8;
// The data-access DLL or one of its entries is missing, or a setting that it
// cannot place.
inline constexpr PclStatus kPclDataAccessMissing = 16;
