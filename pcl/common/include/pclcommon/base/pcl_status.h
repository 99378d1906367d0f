// Status codes of the PCL common library. Its functions answer one of these as
// a u16; some results are the OR of several steps, so they stay plain numbers.
//
// The library's families answer the codes their callers in vorlui and vorlgfx
// are written against: a PclStatus (kPclOk, 0, is success), or the family's
// own codes named in its header (the resolver's, the PJL builder's negative
// results, the stores' 1 for success); a question answers bool. A function's
// header says which. These results are [[nodiscard]]: a caller that lets one
// go casts it to void and says why.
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
