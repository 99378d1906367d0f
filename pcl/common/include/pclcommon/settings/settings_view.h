// The settings of a job or of a property sheet, read and written by id.
//
// A SettingsView looks at the buffers a printer's settings live in: the
// driver's DEVMODE, with the settings extension directly behind it (together
// the 5368-byte SettingsBlock), and the printer's 4472-byte private settings
// record. A DEVMODE may also come alone (1532 bytes), or with only its public
// part, as the spooler and applications hand one over. The view owns nothing:
// the buffers belong to its maker and must outlive it; it is copied freely.
//
// Every access goes through vorldata, which knows where each setting lives.
// Before vorldata is asked, the view checks that the setting's field lies
// inside the buffers it was given, so no access reaches past them: a field of
// the DEVMODE's public part needs that part, any other DEVMODE field the whole
// 1532-byte DEVMODE (vorldata keeps some of those fields in step with each
// other), a field of the settings extension the whole SettingsBlock, and a
// field of the record the whole record. A setting that the view cannot place
// answers Failed, as vorldata itself does for a missing buffer.
//
// Reads hand values out as the setting hands them out (its exchange type
// when it has one); writes take a number in the setting's own type unless a
// type is given. Texts are UTF-16 and bounded by their field: a field without
// a terminator never reads past its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "vorldata/setting_ids.h"
#include "vplat/windows.h"

// The status of one access: vorldata's answer, or Failed when the setting
// cannot be placed in the view's buffers (or vorldata is not loaded).
using SettingStatus = vorl::DmaStatus;

// A value as a setting hands it out: its type (SettingValueType), its size in
// bytes and an 8-byte slot holding a number in its low bytes, or the address
// of a text or LOGFONTW inside the buffers it was read from.
struct SettingValue {
  std::uint16_t type = 0;
  std::int32_t size = 0;
  alignas(8) std::uint8_t slot[8] = {};

  [[nodiscard]] bool IsNumber() const;
  // The number sign- or zero-extended by its type; 0 for a text or font.
  [[nodiscard]] std::int32_t Int() const;
  std::uint32_t Unsigned() const { return static_cast<std::uint32_t>(Int()); }
  // The slot's eight bytes as one number, as they were handed out: a number
  // in its width without sign extension, a text or font its address.
  [[nodiscard]] std::uint64_t Bits() const;
  // A text's characters up to its terminator, never past the size read.
  [[nodiscard]] std::u16string_view Text() const;
  // The address a text or LOGFONTW value holds; null for a number.
  [[nodiscard]] const void* Address() const;
};

// A read's value, or the status of the read that failed.
template <typename T>
class [[nodiscard]] SettingResult {
 public:
  SettingResult(T value) : value_(value) {}
  SettingResult(SettingStatus status) : status_(status) {}

  [[nodiscard]] bool ok() const { return status_ == SettingStatus::Ok; }
  explicit operator bool() const { return ok(); }
  [[nodiscard]] SettingStatus status() const { return status_; }
  // The value; a value-initialised T after a failed read.
  [[nodiscard]] const T& value() const { return value_; }
  const T& operator*() const { return value_; }
  const T* operator->() const { return &value_; }
  [[nodiscard]] T value_or(T fallback) const { return ok() ? value_ : fallback; }

 private:
  T value_{};
  SettingStatus status_ = SettingStatus::Ok;
};

class SettingsView {
 public:
  // No buffers: every access fails.
  SettingsView() = default;
  // The DEVMODE as far as it was given (its public part, the 1532-byte
  // DEVMODE or the whole SettingsBlock) and the record (empty: none).
  SettingsView(std::span<std::uint8_t> devmode, std::span<std::uint8_t> record) : devmode_(devmode), record_(record) {}

  // A whole SettingsBlock and a whole record, as the Parts hand them on by
  // pointer; either may be null.
  [[nodiscard]] static SettingsView OfBlock(void* settings_block, void* record);
  // A 1532-byte DEVMODE without its settings extension, and a record.
  [[nodiscard]] static SettingsView OfDevmode(void* devmode, void* record);

  // The buffers, for those who pass them on whole.
  [[nodiscard]] std::span<std::uint8_t> devmode() const { return devmode_; }
  std::span<std::uint8_t> record() const { return record_; }
  [[nodiscard]] void* devmode_data() const { return devmode_.empty() ? nullptr : devmode_.data(); }
  void* record_data() const { return record_.empty() ? nullptr : record_.data(); }
  // The same DEVMODE with another record (empty: none).
  [[nodiscard]] SettingsView WithRecord(std::span<std::uint8_t> record) const { return SettingsView(devmode_, record); }

  // Whether the setting's field lies inside the buffers; no vorldata call.
  [[nodiscard]] bool Holds(vorl::DDMID id) const;

  // ---------------------------------------------------------------- reads
  [[nodiscard]] SettingResult<SettingValue> Read(vorl::DDMID id) const;
  // A number setting; TypeMismatch for a text or font.
  [[nodiscard]] SettingResult<std::int32_t> Int(vorl::DDMID id) const;
  [[nodiscard]] SettingResult<std::uint32_t> Unsigned(vorl::DDMID id) const;
  // A text setting, viewed in the buffers; TypeMismatch for any other type.
  [[nodiscard]] SettingResult<std::u16string_view> Text(vorl::DDMID id) const;
  // A stored LOGFONTW, copied; TypeMismatch for any other type.
  [[nodiscard]] SettingResult<LOGFONTW> Font(vorl::DDMID id) const;
  // The bytes of a text field as stored, its whole capacity (the 8-bit text
  // of setting JobText reads this way); TypeMismatch for a number or font.
  [[nodiscard]] SettingResult<std::span<std::uint8_t>> Field(vorl::DDMID id) const;

  // ---------------------------------------------------------------- writes
  // A value as read, from this view or another one.
  [[nodiscard]] SettingStatus Write(vorl::DDMID id, const SettingValue& value) const;
  // A number in the setting's own type and width (its low bytes).
  [[nodiscard]] SettingStatus SetNumber(vorl::DDMID id, std::int64_t value) const;
  // A number in the width of `type` (SettingValueType: 1, 4, 5 and 10 four
  // bytes, 2 and 3 two, 8 one); TypeMismatch for any other type.
  [[nodiscard]] SettingStatus SetTyped(vorl::DDMID id, std::uint16_t type, std::uint32_t value) const;
  // The whole text; TooLong when it does not fit the field with its terminator.
  [[nodiscard]] SettingStatus SetText(vorl::DDMID id, std::u16string_view text) const;
  // The text cut to what the field holds with its terminator.
  [[nodiscard]] SettingStatus SetTextCut(vorl::DDMID id, std::u16string_view text) const;
  [[nodiscard]] SettingStatus SetFont(vorl::DDMID id, const LOGFONTW& font) const;
  // The setting's value in `from`, written here.
  [[nodiscard]] SettingStatus CopyFrom(const SettingsView& from, vorl::DDMID id) const;

 private:
  // Ok when the setting has a row and its field lies inside the buffers;
  // else the lookup's status (NoRange, Failed) or Failed.
  [[nodiscard]] SettingStatus Check(vorl::DDMID id) const;

  std::span<std::uint8_t> devmode_;
  std::span<std::uint8_t> record_;
};
