// The UserSettingInfo record: extraction from and application to the
// PrinterDataRecord, defaults, and its two stores.
#include "pclcommon/base/resource_ids.h"
#include "pclcommon/stores/user_setting_info.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/global_text.h"
#include "drivershared/handles.h"
#include "pclcommon/base/module_setup.h"
#include "pclcommon/settings/settings_records.h"
#include "pclcommon/settings/settings_view.h"
#include "pclcommon/stores/chunked_printer_data.h"
#include "pclcommon/stores/user_store.h"
#include "stores/store_internal.h"
#include "vorldata/user_setting_fields.h"
#include "vplat/bytes.h"

using vorl::DDMID;
using vorl::UserSettingField;
using vorl::UserSettingFieldRows;
using vorl::kUserSettingHeaderFields;
using vorl::kUserSettingFieldsA;
using vorl::kUserSettingFieldsB;

namespace {

// The printer's PrinterDataRecord alone.
SettingsView RecordView(void* printer_data) { return SettingsView::OfBlock(nullptr, printer_data); }

// A number setting's bytes as it is handed out, zero-extended; false when
// the read fails.
bool ReadRecordNumber(const SettingsView& settings, DDMID id, std::uint32_t& out) {
  const SettingResult<SettingValue> v = settings.Read(id);
  // The output is written only after a good read, so on false it still holds the caller's starting
  // value.
  if (!v) return false;
  out = static_cast<std::uint32_t>(v->Bits());
  return true;
}

// Copies a text into a field of `width` bytes, cut to fit with its
// terminator; the rest of the field is cleared.
void PutText(std::uint8_t* field, std::size_t width, std::u16string_view text) {
  // Clearing the whole field first supplies the terminator and leaves no bytes of an earlier,
  // longer text behind the new one.
  std::memset(field, 0, width);
  // The width is in bytes and must be at least 2, or the subtraction wraps. A field of 66 bytes
  // holds 33 units, so at most 32 characters are copied.
  const std::size_t chars = std::min(text.size(), width / 2 - 1);
  for (std::size_t i = 0; i < chars; ++i) vbytes::store_u16(field + 2 * i, static_cast<std::uint16_t>(text[i]));
}

// Stores the value low byte first: 0x1234 in a field of 2 bytes becomes 34 12. Higher bytes that
// do not fit are dropped. The width may not exceed 4, because the shift must stay below 32 bits.
void PutNumber(std::uint8_t* field, std::size_t width, std::uint32_t value) {
  for (std::size_t i = 0; i < width; ++i) field[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Reads each listed setting and stores it at the row's offset, as text or number by the row's
// type. It stops at the first setting that cannot be read, so after false the record is only
// partly filled.
bool ExtractFields(const SettingsView& settings, std::uint8_t* record, std::span<const UserSettingField> list) {
  for (const UserSettingField& f : UserSettingFieldRows(list)) {
    const SettingResult<SettingValue> v = settings.Read(f.setting);
    if (!v) return false;
    // A stored text may lack its terminator: it is read within its field.
    if (f.type == kValueText)
      PutText(record + f.offset, f.size, v->Text());
    else
      PutNumber(record + f.offset, f.size, static_cast<std::uint32_t>(v->Bits()));
  }
  return true;
}

// Writes one field of the record into the PrinterDataRecord.
bool ApplyField(const SettingsView& settings, const std::uint8_t* record, const UserSettingField& f) {
  if (f.type == kValueText) {
    // The stored text may lack its terminator; it is cut to its field.
    std::vector<WCHAR> text(f.size / 2, u'\0');
    // The loop stops one unit short of the end, so the last unit stays zero and the text is always
    // terminated. A field of 8 bytes has 4 units, of which at most 3 are taken from the record.
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
      text[i] = static_cast<WCHAR>(vbytes::load_u16(record + f.offset + 2 * i));
      if (text[i] == 0) break;
    }
    // The view is built from the pointer alone, so it ends at the first zero and does not include
    // the padding of the vector.
    return settings.SetText(f.setting, std::u16string_view(text.data())) == SettingStatus::Ok;
  }
  SettingValue value;
  value.type = f.type;
  value.size = static_cast<std::int32_t>(f.size);
  // The copy is bounded by the value's slot as well as by the field, so a wide field cannot run
  // past the slot.
  std::memcpy(value.slot, record + f.offset, std::min(f.size, sizeof value.slot));
  return settings.Write(f.setting, value) == SettingStatus::Ok;
}

// Clears only the bytes that the rows of the list cover. The version, the section lengths and
// whatever lies between the fields keep their contents.
void ClearFields(std::uint8_t* record, std::span<const UserSettingField> list) {
  for (const UserSettingField& f : UserSettingFieldRows(list)) std::memset(record + f.offset, 0, f.size);
}

// Finds the field by its setting, so callers need no offsets. A setting that is not in the list
// leaves the record unchanged, without an error.
void PutFieldNumber(std::uint8_t* record, std::span<const UserSettingField> list, DDMID setting,
                    std::uint32_t value) {
  for (const UserSettingField& f : UserSettingFieldRows(list))
    if (f.setting == setting) PutNumber(record + f.offset, f.size, value);
}

// The text counterpart of PutFieldNumber: PutText cuts the text to the row's size and clears the
// rest of the field.
void PutFieldText(std::uint8_t* record, std::span<const UserSettingField> list, DDMID setting,
                  const WCHAR* text) {
  for (const UserSettingField& f : UserSettingFieldRows(list))
    if (f.setting == setting) PutText(record + f.offset, f.size, TextView(text));
}

// A record of defaults: version 3, the section lengths and the default values.
void MakeDefaultRecord(HANDLE printer, std::uint8_t* record) {
  // The whole record is cleared here because FillDefaultUserSettingInfo clears only the fields of
  // sections A and B and two flag bytes. The header fields and the model name would otherwise keep
  // old contents.
  std::memset(record, 0, kUserSettingInfoBytes);
  vbytes::store_u16(record + kUsiVersionOffset, kUserSettingInfoVersion);
  vbytes::store_u16(record + kUsiSectionALengthOffset, kUsiSectionALength);
  vbytes::store_u16(record + kUsiSectionBLengthOffset, kUsiSectionBLength);
  FillDefaultUserSettingInfo(printer, record);
}

// The stored record's bytes: 1 when read, 0 when there is none, -1 when the
// model database cannot be read.
int ReadStoredBytes(HANDLE printer, int source, std::vector<std::uint8_t>& out) {
  out.clear();
  // The user's own value is tried first unless the caller asks for the printer's copy. When the
  // user has none, control falls through to the printer's copy below.
  if (source != kUserSettingInfoFromPrinterData) {
    std::uint8_t buffer[kUserSettingInfoBytes] = {};
    DWORD size = 0;
    // The buffer is exactly one current record long. A longer stored value comes back as missing,
    // so the printer's copy is used instead.
    const int s = ReadPrinterUserValueEx(printer, buffer, sizeof buffer, nullptr, kUserSettingInfoValue, &size,
                                         nullptr);
    // A missing model database is reported separately and does not fall back, so callers can tell
    // it from a user who has stored nothing.
    if (s == kUserStoreNoModel) return -1;
    if (s == kUserStoreOk) {
      // Only the bytes really stored are kept, not the zero padding of the buffer, so that
      // UpgradeUserSettingInfo sees the true length of an older record.
      out.assign(buffer, buffer + size);
      return 1;
    }
  }
  std::int32_t size = 0;
  void* data = nullptr;
  // The pointer goes in as null and comes back pointing to a block that this function owns. It is
  // copied and then released with GlobalFree.
  if (!ReadChunkedPrinterData(printer, &size, static_cast<std::int32_t>(PrinterDataBlob::kUserSettingInfo), &data,
                              0))
    return 0;
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  out.assign(bytes, bytes + size);
  GlobalFree(data);
  return 1;
}

}  // namespace

// Builds a record from the printer's settings: version and section lengths, the three field lists,
// then the model name and the LastDeviceOption flag. Any failure returns 0 and may leave the
// record partly filled, so its contents count only after 1.
int ExtractUserSettingInfo(HANDLE printer, void* printer_data, std::uint8_t* record) {
  if (!printer_data || !record) return 0;
  std::memset(record, 0, kUserSettingInfoBytes);
  vbytes::store_u16(record + kUsiVersionOffset, kUserSettingInfoVersion);
  vbytes::store_u16(record + kUsiSectionALengthOffset, kUsiSectionALength);
  vbytes::store_u16(record + kUsiSectionBLengthOffset, kUsiSectionBLength);
  const SettingsView settings = RecordView(printer_data);
  if (!ExtractFields(settings, record, kUserSettingHeaderFields) ||
      !ExtractFields(settings, record, kUserSettingFieldsA) || !ExtractFields(settings, record, kUserSettingFieldsB))
    return 0;
  // The model name comes from the model database and not from the settings, so extraction fails
  // without that database even when all fields were read.
  UniqueModelContext model(OpenModelDatabase(printer));
  if (!model) return 0;
  const ModelText name = GetModelName(model.get(), nullptr);
  if (!name.present()) return 0;
  PutText(record + kUsiModelNameOffset, kUsiModelNameBytes, TextView(name.get()));
  std::uint32_t bit = 0;
  if (!ReadRecordNumber(settings, DDMID::LastDeviceOption, bit)) return 0;
  // Any value other than zero is stored as 1. ApplyUserSettingInfo later compares this byte with
  // the current setting to notice a change.
  record[kUsiRecordFlagBitOffset] = bit ? 1 : 0;
  return 1;
}

// Resets sections A and B to their defaults in place and leaves the version and lengths to the
// caller. It returns 0 only for a null record; a missing resource or unreadable printer data just
// leaves the plainer defaults.
int FillDefaultUserSettingInfo(HANDLE printer, std::uint8_t* record) {
  if (!record) return 0;
  ClearFields(record, kUserSettingFieldsA);
  ClearFields(record, kUserSettingFieldsB);
  // Starts empty, so without a resource module both owner names become empty texts. The array
  // holds 32 characters and the terminator.
  WCHAR owner[33] = {};
  if (HMODULE resources = GetResourceModule())
    LoadStringW(resources, vorlres::id(vorlres::StringId::kDefaultOwnerText), owner, 33);
  PutFieldText(record, kUserSettingFieldsB, DDMID::AccountOwnerName, owner);
  PutFieldText(record, kUserSettingFieldsB, DDMID::IdentityUserName, owner);
  for (DDMID flag : {DDMID::AccountPromptStartsFromDefaults, DDMID::AccountMasked1, DDMID::AccountMasked2})
    PutFieldNumber(record, kUserSettingFieldsB, flag, 1);
  // Both flags are set before the printer's data is read, so they stay 0 when the allocation or
  // the read fails.
  record[kUsiUserInfoFlagOffset] = 0;
  record[kUsiRecordFlagBitOffset] = 0;

  GlobalPtr<std::uint8_t> stored = GlobalAllocZeroed<std::uint8_t>(kPrinterDataRecordBytes);
  // The read takes the address of a pointer, so it gets this copy while the smart pointer keeps
  // ownership of the block.
  void* buffer = stored.get();
  std::int32_t size = static_cast<std::int32_t>(kPrinterDataRecordBytes);
  if (buffer && ReadChunkedPrinterData(printer, &size, static_cast<std::int32_t>(PrinterDataBlob::kPrinterData),
                                       &buffer, 1))
    record[kUsiUserInfoFlagOffset] = GetUserInfoFlag(buffer) ? 1 : 0;
  return 1;
}

// Tells whether black and white applies to this user, from the setting for everyone and the user's
// own. A failed read of either one counts as no.
bool GetUserInfoFlag(void* printer_data) {
  if (!printer_data) return false;
  const SettingsView settings = RecordView(printer_data);
  std::uint32_t every_user = 0;
  std::uint32_t this_user = 0;
  if (!ReadRecordNumber(settings, DDMID::BlackAndWhiteOnly, every_user) ||
      !ReadRecordNumber(settings, DDMID::UserBlackAndWhiteOnly, this_user))
    return false;
  // Only the low bytes count. A setting for everyone of 1 decides alone, 0 leaves the decision to
  // the user's own setting, and another value such as 2 gives false whatever the user's setting
  // holds.
  return (every_user & 0xFF) == 1 || ((every_user & 0xFF) == 0 && (this_user & 0xFF) == 1);
}

// Lays the stored bytes over a record of defaults. With nothing stored it still returns 1 and the
// caller gets the defaults; only a null record or an unreadable model database returns 0, and then
// the record is untouched.
int ReadUserSettingInfo(HANDLE printer, std::uint8_t* record, int source) {
  if (!record) return 0;
  std::vector<std::uint8_t> stored;
  const int read = ReadStoredBytes(printer, source, stored);
  if (read < 0) return 0;
  MakeDefaultRecord(printer, record);
  if (read > 0) UpgradeUserSettingInfo(stored, record);
  return 1;
}

// Writes the record to the printer's data, or to the user's key either whole or for one section.
// In the section modes the other section is first copied from the stored record into the caller's
// record, so the caller's buffer changes too.
int WriteUserSettingInfo(HANDLE printer, std::uint8_t* record, int mode) {
  if (!record) return 0;
  if (mode == kUserSettingInfoFromPrinterData)
    return WriteChunkedPrinterData(printer, record, static_cast<std::int32_t>(kUserSettingInfoBytes),
                                   static_cast<std::int32_t>(PrinterDataBlob::kUserSettingInfo));
  if (mode != kUserSettingInfoWhole) {
    std::uint8_t buffer[kUserSettingInfoBytes] = {};
    DWORD size = 0;
    const int s =
        ReadPrinterUserValueEx(printer, buffer, sizeof buffer, nullptr, kUserSettingInfoValue, &size, nullptr);
    // Without the model database it is unknown what is stored, so nothing is written.
    if (s == kUserStoreNoModel) return 0;
    std::uint8_t stored[kUserSettingInfoBytes];
    // An older stored layout is first brought to the current one.
    MakeDefaultRecord(printer, stored);
    // When there is no stored value, or it cannot be upgraded, there is no other section to keep
    // and the caller's record is written as it stands.
    if (s == kUserStoreOk && UpgradeUserSettingInfo(std::span<const std::uint8_t>(buffer, size), stored)) {
      // Saving section B keeps the stored A, and saving section A keeps the stored B.
      const bool keep_a = mode == kUserSettingInfoSectionB;
      const std::size_t length_at = keep_a ? kUsiSectionALengthOffset : kUsiSectionBLengthOffset;
      const std::size_t start = keep_a ? kUsiSectionAOffset : kUsiSectionBOffset;
      const std::size_t limit = keep_a ? kUsiSectionALength : kUsiSectionBLength;
      // The caller's length is bounded by the section, never past the record.
      const std::size_t length = std::min<std::size_t>(vbytes::load_u16(record + length_at), limit);
      std::memcpy(record + start, stored + start, length);
    }
  }
  return WritePrinterUserValue(printer, record, kUserSettingInfoBytes, REG_BINARY, nullptr, kUserSettingInfoValue);
}

// Writes the record's fields into the printer's settings. Section modes apply their own section,
// the printer data mode applies A only, and other modes apply both. It stops at the first field
// that fails, and the fields before it stay applied.
int ApplyUserSettingInfo(HANDLE printer, void* printer_data, std::uint8_t* record, int mode) {
  if (!printer_data || !record) return 0;
  const SettingsView settings = RecordView(printer_data);
  const bool apply_a = mode != kUserSettingInfoSectionB;
  const bool apply_b = mode != kUserSettingInfoSectionA && mode != kUserSettingInfoFromPrinterData;
  if (apply_a)
    for (const UserSettingField& f : UserSettingFieldRows(kUserSettingFieldsA))
      if (!ApplyField(settings, record, f)) return 0;
  if (!apply_b) return 1;
  for (const UserSettingField& f : UserSettingFieldRows(kUserSettingFieldsB)) {
    // This check must run before the row is applied: GetUserInfoFlag reads the user's black and
    // white setting from the printer data, and ApplyField below overwrites it.
    if (f.setting == DDMID::UserBlackAndWhiteOnly) {
      // Zero-filled, so that after a failed read the comparison below works against a flag of 0.
      std::uint8_t stored[kUserSettingInfoBytes] = {};
      const int read = ReadUserSettingInfo(printer, stored, kUserSettingInfoWhole);
      std::uint32_t bit = 0;
      if (!ReadRecordNumber(settings, DDMID::LastDeviceOption, bit)) return 0;
      const std::uint8_t bit_byte = bit ? 1 : 0;
      // A difference means LastDeviceOption has changed since the record was stored. With a stored
      // byte of 0 and a setting of 4, bit_byte is 1, so both flags are renewed.
      if (stored[kUsiRecordFlagBitOffset] != bit_byte) {
        const std::uint8_t flag = GetUserInfoFlag(printer_data) ? 1 : 0;
        record[kUsiRecordFlagBitOffset] = bit_byte;
        record[kUsiUserInfoFlagOffset] = flag;
        // If the stored record could not be read, only the caller's record gets the new flags;
        // writing the zero-filled buffer would replace the user's settings.
        if (read) {
          stored[kUsiRecordFlagBitOffset] = bit_byte;
          stored[kUsiUserInfoFlagOffset] = flag;
          // The stored copy only follows the caller's record; the answer is the caller's.
          (void)WritePrinterUserValue(printer, stored, kUserSettingInfoBytes, REG_BINARY, nullptr,
                                      kUserSettingInfoValue);
        }
      }
    }
    if (!ApplyField(settings, record, f)) return 0;
  }
  return 1;
}
