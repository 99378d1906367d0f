// Reading and writing one setting by id in the caller's buffers: the work
// behind vorldata's dma_GetValue and dma_SetValue, which hand out the status
// as its number.
#pragma once

#include <cstdint>

#include "vorldata/setting_ids.h"

namespace vorl {

// Reads setting `id`. `devmode` is the DEVMODE with its settings extension
// behind it, `record` the printer's settings record; `value` has room for 8
// bytes. Numbers arrive in their exchange width, zero-extended; a text or
// LOGFONTW arrives as the field's 8-byte offset in its store.
[[nodiscard]] DmaStatus ReadSettingById(std::uint16_t id, void* devmode, void* record, std::uint16_t* out_type,
                                        std::int32_t* out_size, void* value, std::uint16_t* out_store) noexcept;

// Writes setting `id` and the settings linked to it. `type` is the row's
// value type or its exchange type; `value` points to the number, or to a
// variable holding the address of the text or LOGFONTW. A linked write
// stores both settings or neither.
[[nodiscard]] DmaStatus WriteSettingById(std::uint16_t id, void* devmode, void* record, std::uint16_t type,
                                         std::int32_t size, const void* value) noexcept;

}  // namespace vorl
