// vorldata's functions for outside tools that read and write the per-user
// record UserSettingInfo (layout version 3, 980 bytes) from and into the
// printer's settings record.
#include <algorithm>
#include <cstring>
#include <span>
#include <vector>

#include "dma_tools_internal.h"
#include "pclshared/user_setting_record.h"
#include "setting_access.h"
#include "vorldata/dma_tools.h"
#include "vorldata/user_setting_fields.h"
#include "vplat/bytes.h"
#include "vplat/windows.h"

namespace {

using vorl::SettingValueType;
using vorl::UserSettingField;
using vorl::UserSettingFieldRows;
using vorl::kUserSettingHeaderFields;
using vorl::kUserSettingFieldsA;
using vorl::kUserSettingFieldsB;

constexpr std::size_t kNameChars = kUsiModelNameBytes / 2;  // with the terminator
constexpr std::size_t kTextChars = 268;  // the work buffer of one text field

// The stored size of a record of each layout version, read from its first
// word: the upgrade never reads past it.
std::size_t LayoutBytes(std::uint16_t version) {
  // An unknown version gives 0, which DMA_SetUserSettingInfo takes as a reason to refuse the
  // record.
  switch (version) {
    case 1: return 484;
    case 2: return kUserSettingInfoV2Bytes;
    case 3: return kUserSettingInfoBytes;
    default: return 0;
  }
}

// The order matters: DMA_SetUserSettingInfo picks lists 1 and 2 by index to leave out the header,
// while DMA_GetUserSettingInfo goes through all three.
const std::span<const UserSettingField> kLists[] = {
    UserSettingFieldRows(kUserSettingHeaderFields),
    UserSettingFieldRows(kUserSettingFieldsA),
    UserSettingFieldRows(kUserSettingFieldsB),
};

std::uint64_t LoadU64(const std::uint8_t* p) {
  std::uint64_t v = 0;
  // Starts at the highest byte, p[7], so p[0] ends up lowest; going byte by byte, it needs no
  // alignment.
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

// Reads one field from the printer's record into the user record.
bool ReadField(const UserSettingField& row, void* printer_data, std::uint8_t* out) {
  // The type reported by the read, not the one in the row, decides how the slot is understood. No
  // DEVMODE is passed, as the listed settings belong to the printer's record.
  std::uint16_t type = 0, store = 0;
  std::int32_t size = 0;
  std::uint8_t slot[8] = {};
  if (vorl::ReadSettingById(vorl::to_u16(row.setting), nullptr, printer_data, &type, &size, slot, &store) !=
      vorl::DmaStatus::Ok)
    return false;
  if (row.offset + row.size > kUserSettingInfoBytes) return false;
  if (type != vorl::to_u16(SettingValueType::Text)) {
    // A number lies in the slot itself, which has 8 bytes; a wider row would keep zeros in its
    // remainder, since the record was cleared beforehand.
    std::memcpy(out + row.offset, slot, std::min<std::size_t>(row.size, sizeof slot));
    return true;
  }
  // A text arrives as its offset in the record.
  const std::uint64_t offset = LoadU64(slot);
  // The offset comes from the setting access, so the whole field is checked to lie inside the
  // printer's record before it is copied.
  if (!vbytes::in_bounds(vorl::kPrinterDataRecordSize, offset, row.size)) return false;
  std::memcpy(out + row.offset, static_cast<const std::uint8_t*>(printer_data) + offset, row.size);
  return true;
}

// The counterpart of ReadField. Here the row's own type chooses the way: a number is passed as a
// pointer straight into the user record, a text as the address of a pointer to a terminated copy.
bool WriteField(const UserSettingField& row, void* printer_data, const std::uint8_t* record) {
  if (row.offset + row.size > kUserSettingInfoBytes) return false;
  if (row.type != vorl::to_u16(SettingValueType::Text))
    return vorl::WriteSettingById(vorl::to_u16(row.setting), nullptr, printer_data, row.type,
                                  static_cast<std::int32_t>(row.size), record + row.offset) == vorl::DmaStatus::Ok;
  WCHAR text[kTextChars] = {};
  // At most 267 characters are copied into the zeroed buffer of 268, so a terminator follows even
  // when the field in the record has none. A row of 26 bytes copies 13 and finds its zero at
  // text[13].
  const std::size_t chars = std::min<std::size_t>(row.size / 2, kTextChars - 1);
  for (std::size_t i = 0; i < chars; ++i)
    text[i] = static_cast<WCHAR>(record[row.offset + 2 * i] | (record[row.offset + 2 * i + 1] << 8));
  const WCHAR* address = text;
  return vorl::WriteSettingById(vorl::to_u16(row.setting), nullptr, printer_data, row.type,
                                static_cast<std::int32_t>(row.size), &address) == vorl::DmaStatus::Ok;
}

}  // namespace

// Fills the record in steps: cleared, version, model name, then the three field lists. A failure
// after the clearing leaves it partly filled, so its contents count only when the result is
// kDmaOk. The size query needs no context.
VPLAT_EXPORT int DMA_GetUserSettingInfo(const DmaContext* context, WCHAR* record, DWORD* length) {
  if (!length) return kDmaFailed;
  if (!record && *length == 0) {
    *length = kDmaUserSettingInfoBytes;
    return kDmaBufferTooSmall;
  }
  if (!record || !context) return kDmaFailed;
  if (*length < kDmaUserSettingInfoBytes) return kDmaBufferTooSmall;
  auto* out = reinterpret_cast<std::uint8_t*>(record);
  std::memset(out, 0, kUserSettingInfoBytes);
  vbytes::store_u16(out + kUsiVersionOffset, kUserSettingInfoVersion);

  // The name must end inside its field.
  const std::size_t name_bytes = strnlen(context->name, sizeof context->name);
  if (name_bytes == sizeof context->name) return kDmaFailed;
  // An empty name is no error; its field just stays zero.
  if (name_bytes > 0) {
    WCHAR name[kNameChars] = {};
    const int n = MultiByteToWideChar(CP_ACP, 0, context->name, static_cast<int>(name_bytes), nullptr, 0);
    if (n <= 0) return kDmaFailed;
    std::vector<WCHAR> wide(static_cast<std::size_t>(n));
    MultiByteToWideChar(CP_ACP, 0, context->name, static_cast<int>(name_bytes), wide.data(), n);
    // One character less than the field holds is copied, so a longer name is cut and the zeroed
    // `name` still ends in a terminator.
    std::memcpy(name, wide.data(), std::min<std::size_t>(wide.size(), kNameChars - 1) * sizeof(WCHAR));
    std::memcpy(out + kUsiModelNameOffset, name, sizeof name);
  }
  if (!context->printer_data) return kDmaFailed;
  for (const auto& list : kLists)
    for (const UserSettingField& row : list)
      if (!ReadField(row, context->printer_data, out)) return kDmaFailed;
  return kDmaOk;
}

// The record may be of an older layout: its version word gives its size, it is upgraded into
// `work`, and the fields are written from there. Writing stops at the first field that fails, and
// the fields before it stay changed.
VPLAT_EXPORT int DMA_SetUserSettingInfo(const DmaContext* context, const void* record) {
  if (!record || !context || !context->printer_data) return kDmaFailed;
  const auto* stored = static_cast<const std::uint8_t*>(record);
  // The call has no length parameter, so the caller's buffer must really be as long as its version
  // implies, for instance 484 bytes for version 1.
  const std::size_t bytes = LayoutBytes(vbytes::load_u16(stored));
  if (bytes == 0) return kDmaFailed;
  std::vector<std::uint8_t> work(kUserSettingInfoBytes, 0);
  if (!UpgradeUserSettingInfo(std::span<const std::uint8_t>(stored, bytes), work.data())) return kDmaFailed;
  // The header list is not written back.
  for (const auto& list : {kLists[1], kLists[2]})
    for (const UserSettingField& row : list)
      if (!WriteField(row, context->printer_data, work.data())) return kDmaFailed;
  return kDmaOk;
}
