// A graphics DLL for tests that stands between the engine and another
// graphics DLL (the machine fact "vtap.target" names it; default
// "vorlgfx.dll"): every call goes through to it, and every escape and every
// DrvTextOut is recorded on its way in. A test may answer escapes itself instead: the handler set
// with vtap_set_handler sees each escape first and answers it, or lets it go
// through by answering nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "vplat/windows.h"

namespace vtap {

// The code of a recorded DrvTextOut among the escapes: its input is the
// text's UTF-16 bytes.
inline constexpr ULONG kTextOut = 0xFFFF0001;

// One escape (or DrvTextOut) as the graphics DLL received it.
struct Call {
  ULONG code = 0;
  std::vector<std::uint8_t> in;  // the input bytes as sent
  ULONG out_size = 0;
  int answer = 0;
  std::vector<std::uint8_t> out;  // the output bytes after the answer
};

// Answers an escape in place of the graphics DLL; nullopt lets it through.
using Handler =
    std::function<std::optional<int>(ULONG code, std::span<const std::uint8_t> in, std::span<std::uint8_t> out)>;

// The exports, found by name in the loaded tap.
// Answers through an out-parameter: a C-linkage export returns no C++ type.
using CallsFn = void (*)(std::vector<Call>*);
using ClearFn = void (*)();
using SetHandlerFn = void (*)(Handler);
using DevmodeFn = void (*)(std::vector<std::uint8_t>*);

inline constexpr const char* kCalls = "vtap_calls";
inline constexpr const char* kClear = "vtap_clear";
inline constexpr const char* kSetHandler = "vtap_set_handler";
inline constexpr const char* kLastDevmode = "vtap_last_devmode";

}  // namespace vtap
