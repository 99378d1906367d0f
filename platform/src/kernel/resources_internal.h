// Resource lookups shared by the resource calls (strings and data, bitmaps
// and icons). The caller holds the loader lock. Internal.
#pragma once

#include <optional>
#include <string_view>

#include "kernel/module_table.h"

namespace vplat::loader {

// A type or name as the calls take it: MAKEINTRESOURCEW(id), "#id", or a
// text (compared in upper case). nullopt for id 0 or an empty text.
std::optional<rsrc::ResourceKey> key_of(LPCWSTR name);

// The index of a resource in the module's directory. Language 0 chooses:
// neutral, the user's UI language, English (United States), then the first
// present. Sets the last error when there is none.
std::optional<std::size_t> find_resource(const Module& m, const rsrc::ResourceKey& type,
                                         const rsrc::ResourceKey& name, WORD language);

HRSRC resource_handle(const Module& m, std::size_t index);
// The entry behind a resource handle; null for a handle that names none now.
const rsrc::ResourceEntry* entry_of(HMODULE module, HRSRC resource);

// String `id` of a module, in place; nullopt with the last error when the
// module has none (an empty string is answered as one).
std::optional<std::u16string_view> load_string(HINSTANCE module, UINT id);

}  // namespace vplat::loader
