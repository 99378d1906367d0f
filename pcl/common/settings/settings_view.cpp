// The settings view: where a setting's field lies, whether the view's
// buffers hold it, and the typed reads and writes through vorldata.
#include "pclcommon/settings/settings_view.h"

#include <algorithm>
#include <cstring>

#include "base/global_text.h"
#include "pclcommon/settings/settings_records.h"
#include "settings/vorldata_calls.h"
#include "vorldata/setting_table.h"
#include "vplat/bytes.h"

using vorl::DDMID;
using vorl::SettingStore;
using vorl::SettingValueType;

namespace {

// The end of dmYResolution: the resolution pair is read and written through
// dmPrintQuality and dmYResolution, which its row does not cover.
constexpr std::size_t kResolutionPairEnd = 98;

// The type a setting is handed out and taken in: its exchange type when it
// has one, else its stored type.
SettingValueType OwnType(const vorl::SettingTypeRow& row) {
  // Used for the number SetNumber hands over. The stored type still decides the field's width in
  // NeededBytes and whether Field and SetTextCut accept the setting.
  return row.exchange != SettingValueType::None ? row.exchange : row.type;
}

// Width in bytes of a number of `type`; 0 for a text, a font and no type.
std::int32_t NumberWidth(std::uint16_t type) {
  switch (static_cast<SettingValueType>(type)) {
    case SettingValueType::Int32:
    case SettingValueType::Long:
    case SettingValueType::ULong:
    case SettingValueType::FontLong: return 4;
    case SettingValueType::Short:
    case SettingValueType::UShort: return 2;
    case SettingValueType::Byte: return 1;
    case SettingValueType::None:
    case SettingValueType::Text:
    case SettingValueType::LogFont: return 0;
  }
  // Reached by a raw number that matches none of the cases, as the cast does not check it; it then
  // counts as no number.
  return 0;
}

// Where a setting lives: its row of the setting type table and its store.
struct Place {
  // Null when the lookup found no row; NeededBytes dereferences it, so Check tests it first.
  const vorl::SettingTypeRow* row = nullptr;
  SettingStore store = SettingStore::Devmode;
  vorl::DmaStatus status = vorl::DmaStatus::Ok;  // when there is no row
};

Place Locate(DDMID id) {
  Place p;
  const vorl::SettingRangeEntry* entry = nullptr;
  p.row = vorl::FindSettingRow(id, p.status, &entry);
  // The store comes from the range entry the id was found in, not from the row. Without an entry
  // it stays Devmode.
  if (p.row && entry) p.store = entry->store;
  return p;
}

// The bytes of its buffer that an access of the setting may touch, counted
// from the buffer's start; 0 when the row's type has no width.
std::size_t NeededBytes(DDMID id, const Place& place) {
  const vorl::SettingTypeRow& row = *place.row;
  switch (place.store) {
    // Asks for the whole block, as these settings lie behind the DEVMODE. A view made by OfDevmode
    // is too short, so Check answers Failed for them.
    case SettingStore::DeviceSettings: return vorl::kSettingsBlockSize;
    case SettingStore::PrinterData: return vorl::kPrinterDataRecordSize;
    case SettingStore::Devmode: break;
  }
  // A private field needs the whole driver DEVMODE, while a public one needs just the bytes up to
  // its own end.
  if (row.offset >= kDevmodePublicSize) return vorl::kDriverDevmodeSize;
  if (id == DDMID::ResolutionPair) return kResolutionPairEnd;
  const bool field = row.type == SettingValueType::Text || row.type == SettingValueType::LogFont;
  const std::uint64_t width = field ? row.max_size : static_cast<std::uint64_t>(NumberWidth(vorl::to_u16(row.type)));
  // A Short at offset 40 needs 42 bytes. A row without a width must give 0 and not its bare
  // offset, since 0 is what Check refuses.
  return width == 0 ? 0 : static_cast<std::size_t>(row.offset + width);
}

}  // namespace

// ---------------------------------------------------------------- values

bool SettingValue::IsNumber() const { return NumberWidth(type) != 0; }

// Gives 0 for a text or a font as well, so a caller that must tell that from a stored 0 tests
// IsNumber first.
std::int32_t SettingValue::Int() const { return IsNumber() ? TypedValueToInt(type, slot) : 0; }

std::uint64_t SettingValue::Bits() const {
  // Joins both halves of the slot whatever the type: words 1 and 2 give 0x200000001. A text yields
  // its address this way, and nothing is sign-extended.
  return vbytes::load_u32(slot) | (static_cast<std::uint64_t>(vbytes::load_u32(slot + 4)) << 32);
}

std::u16string_view SettingValue::Text() const {
  if (type != kValueText) return {};
  // The characters are not copied; the view is good only while the buffer behind the address
  // lives.
  return SettingTextView(static_cast<const WCHAR*>(Address()), size);
}

const void* SettingValue::Address() const {
  if (type != kValueText && type != kValueLogFont) return nullptr;
  const void* p = nullptr;
  // The slot holds a pointer, not the text or font itself: ReadThroughVorldata has already turned
  // the store offset into an address.
  std::memcpy(&p, slot, sizeof p);
  return p;
}

// ---------------------------------------------------------------- the view

SettingsView SettingsView::OfBlock(void* settings_block, void* record) {
  auto* block = static_cast<std::uint8_t*>(settings_block);
  auto* rec = static_cast<std::uint8_t*>(record);
  // The lengths are taken on trust from the caller, who must pass a full settings block and a full
  // record. A null pointer becomes an empty span, which Check refuses for settings of that store.
  return SettingsView(block ? std::span<std::uint8_t>(block, vorl::kSettingsBlockSize) : std::span<std::uint8_t>(),
                      rec ? std::span<std::uint8_t>(rec, vorl::kPrinterDataRecordSize) : std::span<std::uint8_t>());
}

SettingsView SettingsView::OfDevmode(void* devmode, void* record) {
  auto* dm = static_cast<std::uint8_t*>(devmode);
  auto* rec = static_cast<std::uint8_t*>(record);
  // The shorter length is the only difference from OfBlock; it keeps accesses from running into an
  // extension that is not there.
  return SettingsView(dm ? std::span<std::uint8_t>(dm, vorl::kDriverDevmodeSize) : std::span<std::uint8_t>(),
                      rec ? std::span<std::uint8_t>(rec, vorl::kPrinterDataRecordSize) : std::span<std::uint8_t>());
}

SettingStatus SettingsView::Check(DDMID id) const {
  const Place place = Locate(id);
  if (!place.row) return place.status;
  const std::size_t needed = NeededBytes(id, place);
  // devmode_ serves two stores, since the device settings follow the DEVMODE in the same block.
  const std::span<std::uint8_t> buffer = place.store == SettingStore::PrinterData ? record_ : devmode_;
  // The zero test is needed on its own: 0 is never greater than the buffer size, so a row without
  // a width would otherwise pass.
  if (needed == 0 || buffer.empty() || needed > buffer.size()) return SettingStatus::Failed;
  return SettingStatus::Ok;
}

bool SettingsView::Holds(DDMID id) const { return Check(id) == SettingStatus::Ok; }

SettingResult<SettingValue> SettingsView::Read(DDMID id) const {
  // Must come before the call, because vorldata receives bare pointers without their lengths.
  if (const SettingStatus s = Check(id); s != SettingStatus::Ok) return s;
  SettingValue v;
  // For a text or font the slot ends up holding an address inside this view's buffers, so the
  // value must not outlive them.
  const SettingStatus s = ReadThroughVorldata(id, devmode_data(), record_data(), &v.type, &v.size, v.slot);
  if (s != SettingStatus::Ok) return s;
  return v;
}

SettingResult<std::int32_t> SettingsView::Int(DDMID id) const {
  const SettingResult<SettingValue> v = Read(id);
  if (!v) return v.status();
  // An error rather than the 0 that SettingValue::Int would give, so a real 0 stays distinct.
  if (!v->IsNumber()) return SettingStatus::TypeMismatch;
  return v->Int();
}

SettingResult<std::uint32_t> SettingsView::Unsigned(DDMID id) const {
  const SettingResult<std::int32_t> v = Int(id);
  if (!v) return v.status();
  // Undoes the signed step in Int: a ULong of 0xFFFFFFFF passes through as -1 and returns to
  // 0xFFFFFFFF.
  return static_cast<std::uint32_t>(*v);
}

SettingResult<std::u16string_view> SettingsView::Text(DDMID id) const {
  const SettingResult<SettingValue> v = Read(id);
  if (!v) return v.status();
  if (v->type != kValueText) return SettingStatus::TypeMismatch;
  return v->Text();
}

SettingResult<LOGFONTW> SettingsView::Font(DDMID id) const {
  const SettingResult<SettingValue> v = Read(id);
  if (!v) return v.status();
  // The address is tested as well because the copy below reads through it. The font is returned by
  // value and, unlike a text, does not depend on the buffer afterwards.
  if (v->type != kValueLogFont || !v->Address()) return SettingStatus::TypeMismatch;
  LOGFONTW font{};
  std::memcpy(&font, v->Address(), sizeof font);
  return font;
}

SettingResult<std::span<std::uint8_t>> SettingsView::Field(DDMID id) const {
  vorl::DmaStatus status{};
  const vorl::SettingTypeRow* row = vorl::FindSettingRow(id, status);
  if (!row) return status;
  // Goes by the stored type, as max_size below is used as the length of a text field.
  if (row->type != SettingValueType::Text) return SettingStatus::TypeMismatch;
  const SettingResult<SettingValue> v = Read(id);
  if (!v) return v.status();
  auto* start = static_cast<std::uint8_t*>(const_cast<void*>(v->Address()));
  if (!start) return SettingStatus::Failed;
  // Spans the field's full capacity in bytes, not just the current text, and writes through it
  // change the buffer directly.
  return std::span<std::uint8_t>(start, static_cast<std::size_t>(row->max_size));
}

SettingStatus SettingsView::Write(DDMID id, const SettingValue& value) const {
  if (const SettingStatus s = Check(id); s != SettingStatus::Ok) return s;
  return WriteThroughVorldata(id, devmode_data(), record_data(), value.type, value.size, value.slot);
}

SettingStatus SettingsView::SetNumber(DDMID id, std::int64_t value) const {
  vorl::DmaStatus status{};
  const vorl::SettingTypeRow* row = vorl::FindSettingRow(id, status);
  if (!row) return status;
  // Keeps the low 32 bits: -1 becomes 0xFFFFFFFF and 4294967297 becomes 1. A setting whose own
  // type is a text or font gets TypeMismatch from SetTyped.
  return SetTyped(id, vorl::to_u16(OwnType(*row)), static_cast<std::uint32_t>(value));
}

SettingStatus SettingsView::SetTyped(DDMID id, std::uint16_t type, std::uint32_t value) const {
  const std::int32_t width = NumberWidth(type);
  // Tested before the id, so an unusable type gives TypeMismatch even for an unknown setting.
  if (width == 0) return SettingStatus::TypeMismatch;
  if (const SettingStatus s = Check(id); s != SettingStatus::Ok) return s;
  std::uint8_t bytes[8] = {};
  vbytes::store_u32(bytes, value);
  return WriteThroughVorldata(id, devmode_data(), record_data(), type, width, bytes);
}

SettingStatus SettingsView::SetText(DDMID id, std::u16string_view text) const {
  if (const SettingStatus s = Check(id); s != SettingStatus::Ok) return s;
  // A string_view need not end in a NUL, so a terminated copy is made; it lives until the call
  // below has returned.
  const std::u16string terminated(text);
  const WCHAR* address = terminated.c_str();
  // Bytes, with the closing NUL: three units give 8.
  const auto size = static_cast<std::int32_t>(2 * (terminated.size() + 1));
  return WriteThroughVorldata(id, devmode_data(), record_data(), kValueText, size, &address);
}

SettingStatus SettingsView::SetTextCut(DDMID id, std::u16string_view text) const {
  vorl::DmaStatus status{};
  const vorl::SettingTypeRow* row = vorl::FindSettingRow(id, status);
  if (!row) return status;
  // Below two bytes not even the NUL fits, and the room computed next would drop below zero and
  // turn into a huge size_t.
  if (row->type != SettingValueType::Text || row->max_size < 2) return SettingStatus::TypeMismatch;
  // Units left once the NUL is set aside: a 64-byte field takes 31, and 31 units plus the NUL fill
  // it exactly.
  const std::size_t room = static_cast<std::size_t>(row->max_size / 2 - 1);
  return SetText(id, text.substr(0, std::min(room, text.size())));
}

SettingStatus SettingsView::SetFont(DDMID id, const LOGFONTW& font) const {
  if (const SettingStatus s = Check(id); s != SettingStatus::Ok) return s;
  // vorldata takes a font as it takes a text, through a pointer to its address, hence the extra
  // variable.
  const LOGFONTW* address = &font;
  return WriteThroughVorldata(id, devmode_data(), record_data(), kValueLogFont,
                              static_cast<std::int32_t>(sizeof font), &address);
}

SettingStatus SettingsView::CopyFrom(const SettingsView& from, DDMID id) const {
  const SettingResult<SettingValue> v = from.Read(id);
  if (!v) return v.status();
  // Type and size travel as they were read. A text or font is still an address in the source's
  // buffers, so those must stay alive and unchanged until this write is done.
  return Write(id, *v);
}
