/*
 * Small stateless helpers that cut and bound UTF-16 text, create and probe directories, scale
 * design lengths to a device context and test for registry write access. The functions that return
 * views hand back part of the caller's text, so that text must outlive the result.
 */
#include "core/utilities/file_services.h"

#include <vector>

#include "drivershared/handles.h"

namespace vorlui {

std::u16string_view GetFileNamePart(std::u16string_view path) {
  const std::size_t slash = path.rfind(u'\\');
  return slash == std::u16string_view::npos ? path : path.substr(slash + 1);
}

std::u16string_view CutAtParenthesis(std::u16string_view text) {
  const std::size_t at = text.rfind(u'(');
  return at == std::u16string_view::npos ? text : text.substr(0, at);
}

bool ExtractDelimitedText(std::u16string_view text, char16_t open, char16_t close, std::u16string& out) {
  if (text.size() < 2) return false;
  const std::size_t first = text.find(open), last = text.rfind(close);
  if (first == std::u16string_view::npos || last == std::u16string_view::npos || last <= first) return false;
  out.assign(text.substr(first + 1, last - first - 1));
  return true;
}

void AppendStringBounded(std::u16string& text, std::u16string_view addition, std::size_t capacity) {
  if (capacity == 0 || text.size() >= capacity - 1) return;
  // One unit stays free for the terminator: capacity 8 with 5 units present takes at most 2 more.
  text.append(addition.substr(0, capacity - 1 - text.size()));
}

void CreateDirectoryPath(const std::u16string& path) {
  // The search starts past the first backslash, so for "C:\a\b" the loop makes "C:\a" and the last
  // call makes "C:\a\b".
  const std::size_t first = path.find(u'\\');
  for (std::size_t at = first == std::u16string::npos ? first : path.find(u'\\', first + 1); at != std::u16string::npos;
       at = path.find(u'\\', at + 1))
    CreateDirectoryW(path.substr(0, at).c_str(), nullptr);
  CreateDirectoryW(path.c_str(), nullptr);
}

bool IsDirectoryUsable(const std::u16string& path) {
  std::vector<WCHAR> current(MAX_PATH + 1, 0);
  const DWORD n = GetCurrentDirectoryW(MAX_PATH + 1, current.data());
  if (n == 0 || n > MAX_PATH) return false;
  if (!SetCurrentDirectoryW(path.c_str())) return false;
  // The current directory belongs to the whole process, so it must be restored before returning.
  SetCurrentDirectoryW(current.data());
  return true;
}

int ScaleByDpi(HDC dc, int number, int axis) {
  // MulDiv rounds to nearest: 10 at 144 dpi gives 15.
  return MulDiv(number, GetDeviceCaps(dc, axis == LOGPIXELSX ? LOGPIXELSX : LOGPIXELSY), 96);
}

bool CanWriteMachineRegistry() {
  HKEY raw = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, nullptr, 0, KEY_SET_VALUE, &raw) != ERROR_SUCCESS) return false;
  UniqueRegKey key(raw);
  return true;
}

}  // namespace vorlui
