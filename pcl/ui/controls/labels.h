// Labels of the pages' controls: a setting's display name from the model
// with its mnemonic letter marked, and a suffix. The mnemonic string of a
// label (a resource string) holds a marker (string 5188) before the letter;
// the name's first letter equal to it gets the "&", otherwise the mnemonic
// string itself follows the name.
#pragma once

#include <cstdint>
#include <string>

#include "controls/engine_records.h"

namespace vorlui {

inline constexpr std::size_t kLabelChars = 256;

// Marks the mnemonic letter in `name`: true when the name holds it (the
// text with its "&"), false with the name unchanged.
bool InsertMnemonic(std::u16string_view name, std::u16string_view mnemonic, std::u16string_view marker,
                    std::u16string& out);
// The label: the name with its mnemonic, the extra text, the mnemonic string
// when the name did not hold the letter, and the suffix. String ids of -3
// stand for none; the mnemonic and suffix strings are read up to 15
// characters, the whole label up to 256.
std::u16string BuildMnemonicLabel(std::u16string_view name, std::int32_t mnemonic_id, std::int32_t suffix_id,
                                  std::u16string_view extra);
// The label built from the name in string `name_id` (up to 127 characters).
std::u16string LoadLabelAndBuild(std::int32_t name_id, std::int32_t mnemonic_id, std::int32_t suffix_id,
                                 std::u16string_view extra);
// The label of a setting's display name from the model of the sheet of the
// label's page, set as the label's text: 1; 0 when the name cannot be read.
int FormatSettingLabel(HWND label, vorl::DDMID id, std::int32_t mnemonic_id, std::int32_t suffix_id,
                       std::u16string_view extra);

}  // namespace vorlui
