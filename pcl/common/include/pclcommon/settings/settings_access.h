// Settings read and written by id (DDMID) through the data-access DLL
// vorldata, which the module loads from its own directory and binds by name
// on first use. A missing DLL or entry point makes every access answer
// kPclDataAccessMissing (16) and change nothing.
//
// A DEVMODE pointer given here points to the start of a whole SettingsBlock
// (the 1532-byte DEVMODE with its 3836-byte settings extension behind it), or
// to at least 1532 bytes when only DEVMODE settings are touched; the record
// pointer is the printer's 4472-byte PrinterDataRecord.
#pragma once

#include <cstdint>

#include "pclcommon/base/pcl_status.h"
#include "vorldata/setting_ids.h"
#include "vplat/windows.h"

// Counts one more reference to vorldata. The first call (count 0) with a
// non-null `module` loads vorldata with LoadLibraryW from the module
// directory joined with the module's string 32766, and answers 1 when it
// loaded, 0 when not. Every later call answers 1 without loading (also when
// the first load failed; settings access then answers 16). A first call with
// a null module answers 0 and still counts. vorldata is only ever loaded from
// the module directory: before the module paths are set up the first call
// fails.
[[nodiscard]] int LoadDataAccessLibrary(HMODULE module);

// Drops one reference; the last one frees vorldata and clears the bound entry
// points.
void UnloadDataAccessLibrary();

// Reads setting `id`. `value` has room for 8 bytes: a number arrives
// zero-extended in its exchange width; a text (type 6) or LOGFONTW (type 9)
// arrives as a pointer to the field inside the caller's buffers. 0, 16 when
// vorldata or its entry is missing, else vorldata's status. An exception
// thrown inside vorldata is contained: the trace line "An exception occurred
// in dma_GetValue. wFuncID[0x....]", *out_type 1 and 16.
[[nodiscard]] PclStatus GetSettingValue(vorl::DDMID id, void* devmode, void* record, std::uint16_t* out_type,
                                        std::int32_t* out_size, void* value);

// Writes setting `id` with vorldata's rules: `type` is the setting's stored
// or exchange type, `value` points to the number, or to a variable holding
// the address of the text or LOGFONTW.
[[nodiscard]] PclStatus SetSettingValue(vorl::DDMID id, void* devmode, void* record, std::uint16_t type,
                                        std::int32_t size, const void* value);

// The value of a setting as a 64-bit number (a text: its pointer), or 0 when
// `devmode` is null, `expected_type` is none of 1-6 and 8, the read fails, or
// the size read differs from the type's width (1, 4, 5: 4 bytes; 2, 3: 2;
// 8: 1; 6: any). A byte setting handed out as type 3 must be asked as type 3.
[[nodiscard]] std::uint64_t GetSettingNumber(void* devmode, void* record, vorl::DDMID id, std::uint16_t expected_type);

// Writes the 32-bit value in the
// width of `type`: 1, 4, 5: 4 bytes; 2, 3: 2; 8: 1; any other type writes
// nothing. -1 for a null `devmode`, otherwise 0 whatever the write's status.
[[nodiscard]] std::int32_t WriteSettingValueV(void* devmode, void* record, vorl::DDMID id, std::uint16_t type,
                                              std::int32_t value);

// Writes through SetSettingValue: 1 when it answered 0, else 0; 0 for a null
// `value`. A size of -1 is replaced by GetSettingValueSize of the value.
[[nodiscard]] int WriteSettingValue(vorl::DDMID id, void* devmode, void* record, std::int32_t size, std::uint16_t type,
                                    const void* value);
