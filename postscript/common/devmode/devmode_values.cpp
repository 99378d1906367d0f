// Keyword values over a private part and the configuration.
#include "pscommon/devmode/devmode_values.h"

#include <array>

#include "pscommon/devmode/devmode_keywords.h"
#include "pscommon/devmode/private_devmode.h"

namespace pscommon {

// Reads and writes keyword values in a private part, with the configuration consulted first on
// reads. Get takes a matching configuration entry, else the value in the part, and converts it to
// the type asked for; Set converts the other way and writes to the part without looking at the
// configuration. The flag and number methods are thin wrappers over these two. If the caller gives
// an empty part, the object works on a block of its own, the same one that reads of defaults use.
DevmodeValues::DevmodeValues(std::span<std::uint8_t> part, const ConfigOverrides* overrides,
                             const PrinterDataStore* store)
    : part_(part), overrides_(overrides), store_(store) {
  if (part_.empty() && EnsureDevmode()) part_ = {owned_.get(), kPrivateDevmodeSize};
}

// Builds the default block on first need and keeps it for later calls. Without a store, the
// document name default is not set.
bool DevmodeValues::EnsureDevmode() {
  if (owned_) return true;
  void* block = nullptr;
  if (!AllocZeroedMemory(&block, kPrivateDevmodeSize)) return false;
  owned_.reset(static_cast<std::uint8_t*>(block));
  const std::span<std::uint8_t> part(owned_.get(), kPrivateDevmodeSize);
  // A part not made whole is not kept for the next call to take.
  if (!InitPrivateDevmode(part) || (store_ && !SetDefaultSpecifyDocName(*store_, part))) {
    owned_.reset();
    return false;
  }
  return true;
}

bool DevmodeValues::Get(const char* keyword, KeywordValueType wanted, void* buffer, std::size_t size, bool defaults) {
  if (!keyword || !buffer) return false;
  // What the administrator pinned cannot be known: no value is, for the
  // reason the configuration could not be read.
  if (overrides_ && overrides_->Incomplete()) {
    SetLastError(overrides_->Cause());
    return false;
  }
  if (overrides_) {
    const ConfigEntry* entry = overrides_->Find(keyword);
    // An enforced entry wins on every read; one that is not enforced only stands in for a default,
    // so an ordinary read goes on to the part.
    if (entry && (defaults || entry->enforced)) {
      // The value field may fill its 64 bytes: it is read within them.
      std::array<char, sizeof entry->value + 1> text{};
      std::copy(std::begin(entry->value), std::end(entry->value), text.begin());
      return ConvertKeywordValue(keyword, KeywordValueType::Text, text.data(), wanted, buffer, size);
    }
  }
  std::span<const std::uint8_t> part = part_;
  if (defaults) {
    if (!EnsureDevmode()) return false;
    part = {owned_.get(), kPrivateDevmodeSize};
  }
  // Only 254 of the 256 zeroed bytes are offered below, so the last two stay zero and end a narrow
  // or a wide text.
  alignas(8) std::array<std::uint8_t, 256> value{};
  KeywordValueType type{};
  if (!GetDevmodeValue(part, keyword, &type, value.data(), value.size() - 2)) return false;
  return ConvertKeywordValue(keyword, type, value.data(), wanted, buffer, size);
}

bool DevmodeValues::Set(const char* keyword, KeywordValueType given, const void* value) {
  KeywordValueType type{};
  // This first call only asks for the keyword's own type; an unknown keyword ends here.
  if (!value || !GetDevmodeValue(part_, keyword, &type, nullptr, 0)) return false;
  // Converting into a scratch buffer leaves the part untouched when the conversion fails.
  alignas(8) std::array<std::uint8_t, 256> converted{};
  return ConvertKeywordValue(keyword, given, value, type, converted.data(), converted.size()) &&
         SetDevmodeValue(part_, keyword, converted.data());
}

bool DevmodeValues::GetFlag(const char* keyword, bool* on, bool defaults) {
  DWORD value = 0;
  // The caller's variable is written only after a successful read, so it keeps its value on
  // failure.
  if (!on || !Get(keyword, KeywordValueType::Flag, &value, sizeof value, defaults)) return false;
  *on = value != 0;
  return true;
}

bool DevmodeValues::SetFlag(const char* keyword, bool on) {
  const DWORD value = on ? 1 : 0;
  return Set(keyword, KeywordValueType::Flag, &value);
}

bool DevmodeValues::GetNumber(const char* keyword, int* number, bool defaults) {
  std::int32_t value = 0;
  if (!number || !Get(keyword, KeywordValueType::Long, &value, sizeof value, defaults)) return false;
  *number = value;
  return true;
}

bool DevmodeValues::SetNumber(const char* keyword, int number) {
  const std::int32_t value = number;
  return Set(keyword, KeywordValueType::Long, &value);
}

}  // namespace pscommon
