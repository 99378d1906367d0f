// Version information: the blocks of a version resource, read through the
// bounds-checked reader, and the VERSION.dll calls over them.
#include <algorithm>
#include <cstring>
#include <vector>

#include "vplat/bytes.h"
#include "vplat/fault.h"
#include "vplat/kernel/version.h"
#include "vplat/machine.h"
#include "vplat/modules.h"
#include "vplat/resource_format.h"

namespace vplat::rsrc {
namespace {

constexpr std::size_t align4(std::size_t v) { return (v + 3) & ~std::size_t{3}; }

}  // namespace

std::optional<VersionBlock> read_version_block(std::span<const std::uint8_t> data, std::size_t offset) {
  vbytes::ByteReader r(data);
  std::uint16_t length = 0, value_length = 0, type = 0;
  if (!r.seek(offset) || !r.u16(length) || !r.u16(value_length) || !r.u16(type)) return std::nullopt;
  if (type > 1 || length < kVersionBlockHeaderSize || !vbytes::in_bounds(data.size(), offset, length))
    return std::nullopt;
  VersionBlock b;
  b.end = offset + length;
  b.text = type == 1;
  b.value_length = value_length;
  for (;;) {
    std::uint16_t c = 0;
    if (r.pos() + 2 > b.end || !r.u16(c)) return std::nullopt;
    if (c == 0) break;
    b.key.push_back(static_cast<char16_t>(c));
  }
  b.value_offset = align4(r.pos());
  b.value_size = b.text ? std::size_t{value_length} * 2 : value_length;
  if (b.value_offset > b.end || b.value_size > b.end - b.value_offset) {
    // A block without a value may end right after its key.
    if (b.value_size != 0) return std::nullopt;
    b.value_offset = b.end;
  }
  b.children_offset = std::min(align4(b.value_offset + b.value_size), b.end);
  return b;
}

std::optional<std::vector<VersionBlock>> version_children(std::span<const std::uint8_t> data,
                                                          const VersionBlock& parent) {
  std::vector<VersionBlock> out;
  std::size_t at = parent.children_offset;
  while (at < parent.end) {
    auto b = read_version_block(data, at);
    if (!b || b->end > parent.end) return std::nullopt;
    at = align4(b->end);
    out.push_back(std::move(*b));
  }
  return out;
}

}  // namespace vplat::rsrc

namespace vplat {
namespace {

// The version resource of a module file, copied; nullopt with the last
// error set when the file or the resource is missing.
std::optional<std::vector<std::uint8_t>> version_resource(LPCWSTR file) {
  if (!file || !*file) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return std::nullopt;
  }
  HMODULE m = LoadLibraryExW(file, nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!m) {
    // The loader's "no such module" for a file that is not there is that
    // file's absence; any other failure keeps its cause.
    std::error_code ec;
    const auto path = map_path(wview(file));
    if (GetLastError() == ERROR_MOD_NOT_FOUND && (!path || !std::filesystem::exists(*path, ec)))
      SetLastError(ERROR_FILE_NOT_FOUND);
    return std::nullopt;
  }
  std::optional<std::vector<std::uint8_t>> out;
  // A step that fails names the cause; a resource that is not there (the
  // module has none, or none of this type or name) or is empty is a missing
  // version resource.
  const DWORD before = GetLastError();
  SetLastError(ERROR_SUCCESS);
  if (HRSRC r = FindResourceW(m, MAKEINTRESOURCEW(1), RT_VERSION)) {
    HGLOBAL loaded = LoadResource(m, r);
    const auto* p = loaded ? static_cast<const std::uint8_t*>(LockResource(loaded)) : nullptr;
    const DWORD n = p ? SizeofResource(m, r) : 0;
    if (p && n) out.emplace(p, p + n);
  }
  DWORD why = out ? before : GetLastError();
  if (!out && (why == ERROR_SUCCESS || why == ERROR_RESOURCE_DATA_NOT_FOUND || why == ERROR_RESOURCE_NAME_NOT_FOUND))
    why = ERROR_RESOURCE_TYPE_NOT_FOUND;
  FreeLibrary(m);
  SetLastError(why);
  return out;
}

std::vector<std::u16string> path_parts(std::u16string_view path) {
  std::vector<std::u16string> parts;
  std::size_t at = 0;
  while (at < path.size()) {
    const std::size_t cut = path.find(u'\\', at);
    const std::size_t end = cut == std::u16string_view::npos ? path.size() : cut;
    if (end > at) parts.emplace_back(path.substr(at, end - at));
    at = end + 1;
  }
  return parts;
}

}  // namespace
}  // namespace vplat

using namespace vplat;

extern "C" {

DWORD WINAPI GetFileVersionInfoSizeW(LPCWSTR file, LPDWORD handle) {
  VPLAT_FAIL_POINT("GetFileVersionInfoSizeW", ERROR_RESOURCE_TYPE_NOT_FOUND, 0u);
  if (handle) *handle = 0;
  auto data = version_resource(file);
  return data ? static_cast<DWORD>(data->size()) : 0;
}

BOOL WINAPI GetFileVersionInfoW(LPCWSTR file, DWORD, DWORD size, LPVOID data) {
  VPLAT_FAIL_POINT("GetFileVersionInfoW", ERROR_RESOURCE_TYPE_NOT_FOUND, FALSE);
  auto v = version_resource(file);
  if (!v) return FALSE;
  // A cut copy would hold blocks that say they reach further than it does.
  if (!data || size < v->size()) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(data, v->data(), v->size());
  return TRUE;
}

BOOL WINAPI VerQueryValueW(LPCVOID block, LPCWSTR sub_block, LPVOID* buffer, UINT* length) {
  VPLAT_FAIL_POINT("VerQueryValueW", ERROR_RESOURCE_TYPE_NOT_FOUND, FALSE);
  auto not_found = [] {
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return FALSE;
  };
  if (!block || !sub_block || !buffer || !length) return not_found();
  // The root block's own length bounds everything read.
  const auto* bytes = static_cast<const std::uint8_t*>(block);
  const std::size_t total = std::size_t{bytes[0]} | std::size_t{bytes[1]} << 8;
  const std::span<const std::uint8_t> data(bytes, total);
  auto b = rsrc::read_version_block(data, 0);
  if (!b || b->key != rsrc::kVersionRootKey) return not_found();
  for (const std::u16string& part : path_parts(wview(sub_block))) {
    auto children = rsrc::version_children(data, *b);
    if (!children) return not_found();
    const auto it = std::find_if(children->begin(), children->end(),
                                 [&](const rsrc::VersionBlock& c) { return equal_nocase(c.key, part); });
    if (it == children->end()) return not_found();
    b = std::move(*it);
  }
  *buffer = const_cast<std::uint8_t*>(bytes + b->value_offset);
  *length = b->value_length;
  return TRUE;
}

}  // extern "C"
