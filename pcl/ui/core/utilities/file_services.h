// Small file, window and registry services of vorlui's pages.
#pragma once

#include <string>

#include "vplat/windows.h"

namespace vorlui {

// The part of a path after its last backslash, or the whole text.
[[nodiscard]] std::u16string_view GetFileNamePart(std::u16string_view path);
// The text up to its last "(" (the whole text without one).
[[nodiscard]] std::u16string_view CutAtParenthesis(std::u16string_view text);
// The text between the first `open` and the last `close` character: true
// with it (possibly empty); false for a text shorter than two characters or
// without both characters in that order.
[[nodiscard]] bool ExtractDelimitedText(std::u16string_view text, char16_t open, char16_t close, std::u16string& out);
// Appends `addition` to `text`, as much of it as fits a buffer of `capacity`
// characters with the terminator.
void AppendStringBounded(std::u16string& text, std::u16string_view addition, std::size_t capacity);
// Creates every directory along the path (from its second backslash on) and
// then the path itself; directories that cannot be made are passed over.
void CreateDirectoryPath(const std::u16string& path);
// Whether the process can change into the directory; the current directory
// is put back.
[[nodiscard]] bool IsDirectoryUsable(const std::u16string& path);
// `number` in the DC's pixels for a design at 96 dots per inch: across for
// axis 88 (LOGPIXELSX), down for any other.
[[nodiscard]] int ScaleByDpi(HDC dc, int number, int axis);
// Whether the user may write machine-wide registry values: HKEY_LOCAL_MACHINE
// opened for writing. Nothing is written to find out.
[[nodiscard]] bool CanWriteMachineRegistry();

}  // namespace vorlui
