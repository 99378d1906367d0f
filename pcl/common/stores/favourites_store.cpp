// Favourites in the printer's per-user key.
#include "pclcommon/stores/favourites_store.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "drivershared/handles.h"
#include "pclcommon/model/model_context.h"
#include "pclcommon/model/model_query.h"
#include "pclcommon/settings/settings_records.h"
#include "pclcommon/settings/settings_view.h"
#include "pclcommon/stores/chunked_printer_data.h"
#include "pclcommon/stores/paper_margins.h"
#include "pclcommon/stores/user_store.h"
#include "stores/store_hooks.h"
#include "stores/store_internal.h"
#include "vplat/bytes.h"

using vorl::DDMID;

namespace {

// Keeps a printer's favourites in the current user's registry, one subkey each for the settings
// block, name, comment and flag, with a further subkey for paper margins and an index of 16-bit
// numbers on the parent key. Presets are favourites built from model records on top of default
// settings and carry flag 0. Reading a flag-0 favourite that belongs to another model rebuilds the
// presets first and then reads it again. Building needs the default-settings hook and reading a
// block needs the conversion hook; without them these operations fail. Paper margins are turned
// between the caller's order and the stored one on every write and read.
constexpr std::size_t kModelNameChars = 32;
constexpr const WCHAR* kDevmodeValue = u"DEVMODE";
constexpr const WCHAR* kNameValue = u"Name";
constexpr const WCHAR* kCommentValue = u"Comment";
constexpr const WCHAR* kFlagValue = u"Flag";
constexpr const WCHAR* kPaperMarginSubkey = u"PaperMargin";
constexpr const WCHAR* kMarginCountValue = u"Num";
// Four margins of 32 bits each.
constexpr DWORD kMarginValueBytes = 16;
// Room for a value name with its terminator; ReadMarginValueAt expects its caller's name buffer to
// be this long.
constexpr DWORD kMarginNameChars = 256;

// Reads a REG_SZ value into `out` of `chars` characters; a text that does
// not fit with its terminator fails.
bool ReadText(HANDLE printer, const std::u16string& subkey, const WCHAR* value, WCHAR* out, DWORD chars) {
  if (chars == 0) return false;
  DWORD size = 0;
  // The store counts in bytes and the callers in characters.
  const DWORD capacity = chars * sizeof(WCHAR);
  if (ReadPrinterUserValueEx(printer, out, capacity, subkey.c_str(), value, &size, nullptr) != kUserStoreOk)
    return false;
  const DWORD units = size / sizeof(WCHAR);
  // SetText stores the terminator, so this is the usual case.
  if (units > 0 && out[units - 1] == 0) return true;
  // Four characters without a terminator fill a buffer of 4 and fail; three of them get their
  // terminator at position 3. An empty value becomes an empty text.
  if (units >= chars) return false;  // no room left for the terminator
  out[units] = 0;
  return true;
}

bool ReadDword(HANDLE printer, const std::u16string& subkey, const WCHAR* value, DWORD& out) {
  std::uint8_t bytes[4] = {};
  DWORD size = 0;
  // `out` is set only on success, so a caller's initial value survives a missing value or one that
  // is not 4 bytes long.
  if (ReadPrinterUserValueEx(printer, bytes, sizeof bytes, subkey.c_str(), value, &size, nullptr) !=
          kUserStoreOk ||
      size != sizeof bytes)
    return false;
  out = vbytes::load_u32(bytes);
  return true;
}

// The settings block of favourite n, converted to the current layout.
bool ReadFavoriteBlock(HANDLE printer, const std::u16string& subkey, void* settings) {
  // Bytes that the stored value does not reach are then zero instead of what the caller's buffer
  // held before.
  std::memset(settings, 0, kSettingsBlockBytes);
  if (ReadPrinterUserValue(printer, settings, static_cast<DWORD>(kSettingsBlockBytes), subkey.c_str(),
                           kDevmodeValue) != kUserStoreOk)
    return false;
  const StoreHooks& hooks = GetStoreHooks();
  // The stored block is not handed out unconverted: without the hook the read fails, though
  // `settings` already holds the raw bytes.
  if (!hooks.convert_settings_block) return false;
  // The conversion wants the printer's name, which comes from the level 2 information.
  GlobalPtr<PRINTER_INFO_2W> info(static_cast<PRINTER_INFO_2W*>(GetPrinterInfoAlloc(printer, 2)));
  if (!info) return false;
  // The conversion works in place, so after a failure the contents of `settings` are not to be
  // used.
  return hooks.convert_settings_block(printer, info->pPrinterName, settings) != 0;
}

// The model name (ModelName) of a settings block, at most its field's 32
// characters (a stored block need not terminate it); empty when unreadable.
std::u16string ModelNameOf(void* settings) {
  const SettingResult<SettingValue> name = SettingsView::OfBlock(settings, nullptr).Read(DDMID::ModelName);
  const auto* text = name ? static_cast<const WCHAR*>(name->Address()) : nullptr;
  if (!text) return {};
  // The length is bounded by the field, as a name of the full 32 characters has no terminator to
  // stop at.
  return std::u16string(text, wcsnlen(text, kModelNameChars));
}

// Applies the entries of preset record `key` to the settings block.
bool ApplyPreset(ModelContext* model, std::uint16_t key, void* settings) {
  ModelRecordPtr preset;
  // `key` is the record's key and not its position among the presets.
  if (FindModelRecord(true, model->model, model->base, ModelRecordKind::kPreset, key, 0, preset) != kPclOk)
    return false;
  std::uint16_t count = 0;
  if (GetPresetCount(preset.get(), count) != kPclOk) return false;
  const SettingsView block = SettingsView::OfBlock(settings, nullptr);
  // Entries are numbered from 1.
  for (std::uint16_t i = 1; i <= count; ++i) {
    DDMID setting = DDMID::None;
    std::uint16_t length = 0;
    std::uint16_t type = 0;
    const void* value = nullptr;
    if (GetPresetEntry(preset.get(), i, setting, length, type, value) != kPclOk) return false;
    // The entry's 8-byte slot: a number, or the address of its text.
    SettingValue entry;
    entry.type = type;
    entry.size = length;
    std::memcpy(entry.slot, value, sizeof entry.slot);
    // A failure leaves the entries before it applied, so the caller must drop the block.
    if (block.Write(setting, entry) != SettingStatus::Ok) return false;
  }
  return true;
}

// "UserSel" and the favourite's number with two digits.
std::u16string FavoriteName(int n) {
  std::u16string name = u"UserSel";
  // 3 gives "UserSel03", 12 gives "UserSel12" and 100 gives "UserSel100". A negative number gives
  // "UserSel0", which is distinct from favourite 0, "UserSel00".
  if (n >= 0 && n < 10) name.push_back(u'0');
  return name + DecimalName(static_cast<unsigned long>(n < 0 ? 0 : n));
}

bool SetValue(HKEY key, const WCHAR* name, DWORD type, const void* data, DWORD size) {
  return RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size) == ERROR_SUCCESS;
}

bool SetText(HKEY key, const WCHAR* name, const WCHAR* text) {
  // The size is in bytes and includes the terminator: "Abc" is stored as 8 bytes.
  return SetValue(key, name, REG_SZ, text, static_cast<DWORD>((wcslen(text) + 1) * sizeof(WCHAR)));
}

// Writes the given parts of a favourite into its open key (WriteFavorite).
bool WriteFavoriteValues(HKEY key, void* settings, const WCHAR* name, const WCHAR* comment, const DWORD* flag) {
  // Null parts are skipped and keep their stored values. The caller's own block may change here:
  // when its PrintColor is 1, Color is set to 1 before the block is stored. An unreadable
  // PrintColor counts as 0 and leaves Color alone.
  if (settings) {
    const SettingsView block = SettingsView::OfBlock(settings, nullptr);
    // PrintColor was read from the same block, which holds Color too.
    if (block.Int(DDMID::PrintColor).value_or(0) == 1) (void)block.SetTyped(DDMID::Color, kValueShort, 1);
    if (!SetValue(key, kDevmodeValue, REG_BINARY, settings, static_cast<DWORD>(kSettingsBlockBytes))) return false;
  }
  if (name && !SetText(key, kNameValue, name)) return false;
  if (comment && !SetText(key, kCommentValue, comment)) return false;
  if (flag) {
    std::uint8_t bytes[4];
    vbytes::store_u32(bytes, *flag);
    if (!SetValue(key, kFlagValue, REG_DWORD, bytes, sizeof bytes)) return false;
  }
  return true;
}

// "UserIndex" of count x 2 bytes into the open "Favorite" key.
bool WriteIndexValue(HKEY favorites, const std::uint16_t* list, int count) {
  // The count must not be negative, as the cast would make it huge; both callers check that. A
  // count of 0 stores an empty value.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count) * 2);
  for (int i = 0; i < count; ++i) vbytes::store_u16(bytes.data() + 2 * i, list[i]);
  return SetValue(favorites, kFavoriteIndexValue, REG_BINARY, bytes.data(), static_cast<DWORD>(bytes.size()));
}

// CreatePresetFavorites into the open key `favorites`.
bool FillPresetFavorites(HKEY favorites, ModelContext* model, const WCHAR* device_name, std::uint16_t* index,
                         std::uint8_t* flag_out, int count) {
  if (!model || !model->model || !index || !flag_out || count <= 0) return false;
  const StoreHooks& hooks = GetStoreHooks();
  if (!hooks.build_default_settings) return false;
  GlobalPtr<std::uint8_t> defaults(static_cast<std::uint8_t*>(AllocSettingsBlock(kRecordKindSettingsBlock)));
  // No printer data record is wanted here, hence the null.
  if (!defaults || !hooks.build_default_settings(model, defaults.get(), nullptr, device_name)) return false;

  std::uint8_t list_kind = 0;
  std::uint16_t options = 0;
  const WCHAR* list_name = nullptr;
  ModelRecordPtr feature;
  if (!GetFeatureInfo(model, DDMID::Presets, list_kind, options, list_name, feature, nullptr)) return false;
  // Favourites 1 to options - 1 and the closing 0 must fit the index.
  if (options == 0 || options > count) return false;

  GlobalPtr<std::uint8_t> settings(static_cast<std::uint8_t*>(AllocSettingsBlock(kRecordKindSettingsBlock)));
  if (!settings) return false;
  // Option i becomes favourite i, and the loop stops before `options`, so 4 options give
  // favourites 1 to 3.
  for (std::uint16_t i = 1; i < options; ++i) {
    std::unique_ptr<ModelOptionValueCopy> option;
    if (!GetFeatureOption(model, DDMID::Presets, i, option, nullptr)) return false;
    const void* value = nullptr;
    const WCHAR* text = nullptr;
    std::uint16_t type = 0;
    const ModelBlobCopy* blob = nullptr;
    if (!GetFeatureOptionFields(option.get(), value, text, type, blob) || !value) return false;
    const std::u16string_view whole = WideView(text);
    // An option's text is the name and the comment parted by the last carriage return:
    // "Draft\rFast" gives the name "Draft" and the comment "Fast". Without one the whole text is
    // the name and the comment is empty.
    const std::size_t cr = whole.rfind(u'\r');
    const std::u16string name(cr == std::u16string_view::npos ? whole : whole.substr(0, cr));
    const std::u16string comment(cr == std::u16string_view::npos ? std::u16string_view() : whole.substr(cr + 1));

    // Each preset starts from a fresh copy of the defaults; otherwise the settings of one preset
    // would carry over into the next.
    CopySettingsBlock(settings.get(), defaults.get(), kRecordKindSettingsBlock);
    // The option's value is the key of the preset record to apply.
    if (!ApplyPreset(model, TypedValueToShort(type, value), settings.get())) return false;
    // Flag 0 marks the favourite as a preset, which is what allows ReadFavorite to replace it for
    // another model.
    const DWORD preset_flag = 0;
    HKEY raw = nullptr;
    // An existing subkey is opened instead of created, so making the presets again overwrites
    // their values in place.
    if (RegCreateKeyExW(favorites, FavoriteName(i).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                        nullptr, &raw, nullptr) != ERROR_SUCCESS)
      return false;
    const UniqueRegKey favorite(raw);
    if (!WriteFavoriteValues(favorite.get(), settings.get(), name.c_str(), comment.c_str(), &preset_flag))
      return false;
    index[i - 1] = i;
  }
  // With 4 options the index now starts 1, 2, 3, 0.
  index[options - 1] = 0;
  *flag_out = 0;
  // All `count` entries are stored, including those after the closing 0 as the caller passed them.
  // The index is written last, so its presence tells MakePresetFavorites that the favourites
  // before it were written.
  return WriteIndexValue(favorites, index, count);
}

}  // namespace

// With a suffix the path goes one level deeper, as for the paper margins below a favourite.
std::u16string FavoriteSubkey(int n, const WCHAR* suffix) {
  std::u16string key = std::u16string(kFavoriteKey) + u"\\" + FavoriteName(n);
  if (suffix) {
    key.push_back(u'\\');
    key.append(WideView(suffix));
  }
  return key;
}

int WriteFavorite(HANDLE printer, int n, void* settings, const WCHAR* name, const WCHAR* comment,
                  const DWORD* flag) {
  HKEY raw = nullptr;
  if (!OpenPrinterUserKey(printer, FavoriteSubkey(n).c_str(), &raw)) return 0;
  // Owns the key from here on, so it is closed on success and failure alike.
  const UniqueRegKey key(raw);
  return WriteFavoriteValues(key.get(), settings, name, comment, flag) ? 1 : 0;
}

int ReadFavorite(HANDLE printer, void* current_settings, void* /*printer_data*/, int n, void* settings,
                 WCHAR* name, DWORD name_chars, WCHAR* comment, DWORD comment_chars, DWORD* flag,
                 int preset_count) {
  // The parts are optional, and only a request for the settings compares the models; name, comment
  // and flag alone are read as they stand.
  const std::u16string subkey = FavoriteSubkey(n);
  if (settings) {
    if (!current_settings || !ReadFavoriteBlock(printer, subkey, settings)) return 0;
    const std::u16string current_model = ModelNameOf(current_settings);
    if (ModelNameOf(settings) != current_model) {
      // Starts at 1, the value that refuses a rebuild.
      DWORD stored_flag = 1;
      // Only a favourite with flag 0 is replaced. One with another flag, or whose flag can't be
      // read, makes the call fail and stays as stored.
      if (!ReadDword(printer, subkey, kFlagValue, stored_flag) || stored_flag != 0) return 0;
      // A preset of another model: the presets are made again for this
      // model, and the re-made favourite is what the caller gets.
      UniqueModelContext model(OpenModelDatabase(printer));
      // `preset_count` sizes the index that the rebuild fills, so without it no rebuild is
      // possible.
      if (!model || preset_count <= 0) return 0;
      // The index and the flag only satisfy the call below; the rebuild stores the index itself
      // and these copies are dropped.
      std::vector<std::uint16_t> index(static_cast<std::size_t>(preset_count), 0);
      std::uint8_t made_flag = 0;
      GlobalPtr<PRINTER_INFO_2W> info(static_cast<PRINTER_INFO_2W*>(GetPrinterInfoAlloc(printer, 2)));
      if (!info || !CreatePresetFavorites(printer, model.get(), info->pPrinterName, index.data(), &made_flag,
                                          preset_count))
        return 0;
      if (!ReadFavoriteBlock(printer, subkey, settings)) return 0;
    }
  }
  // The texts and the flag are read after a possible rebuild, so they belong to the same favourite
  // as the settings.
  if (name && !ReadText(printer, subkey, kNameValue, name, name_chars)) return 0;
  if (comment && !ReadText(printer, subkey, kCommentValue, comment, comment_chars)) return 0;
  if (flag && !ReadDword(printer, subkey, kFlagValue, *flag)) return 0;
  return 1;
}

int WriteFavoriteIndex(HANDLE printer, const std::uint16_t* list, int count) {
  // A null list means there is nothing to do and counts as success, here and in ReadFavoriteIndex.
  if (!list) return 1;
  if (count < 0) return 0;
  HKEY raw = nullptr;
  if (!OpenPrinterUserKey(printer, kFavoriteKey, &raw)) return 0;
  const UniqueRegKey favorites(raw);
  return WriteIndexValue(favorites.get(), list, count) ? 1 : 0;
}

int ReadFavoriteIndex(HANDLE printer, std::uint16_t* list, int capacity) {
  if (!list) return 1;
  if (capacity <= 0) return 0;
  // Zeroed, so that entries beyond a shorter stored index read as 0, the value that closes the
  // list.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(capacity) * 2, 0);
  DWORD size = 0;
  if (ReadPrinterUserValueEx(printer, bytes.data(), static_cast<DWORD>(bytes.size()), kFavoriteKey,
                             kFavoriteIndexValue, &size, nullptr) != kUserStoreOk)
    return 0;
  // Copied only after a successful read; on failure the caller's list is untouched.
  for (int i = 0; i < capacity; ++i) list[i] = vbytes::load_u16(bytes.data() + 2 * i);
  return 1;
}

int CreatePresetFavorites(HANDLE printer, ModelContext* model, const WCHAR* device_name, std::uint16_t* index,
                          std::uint8_t* flag_out, int count) {
  HKEY raw = nullptr;
  // Fills the favourites key in place, so a failure midway leaves the presets written up to then.
  if (!OpenPrinterUserKey(printer, kFavoriteKey, &raw)) return 0;
  const UniqueRegKey favorites(raw);
  return FillPresetFavorites(favorites.get(), model, device_name, index, flag_out, count) ? 1 : 0;
}

int MakePresetFavorites(HANDLE printer, ModelContext* model, const WCHAR* device_name, std::uint16_t* index,
                        std::uint8_t* flag_out, int count) {
  if (!index || !flag_out || count <= 0) return 0;
  *flag_out = 0;
  std::u16string path;
  if (BuildPrinterUserKeyPath(printer, kFavoriteKey, true, path) != kUserStoreOk) return 0;
  HKEY raw = nullptr;
  // The lambda fills the key it is handed, not the one at `path`, and reports failure by returning
  // false.
  const WholeKey made = MakeWholeUserKey(
      path, [&](HKEY favorites) { return FillPresetFavorites(favorites, model, device_name, index, flag_out, count); },
      &raw);
  // Wrapped before the result is looked at, so that an opened key is closed on every way out.
  const UniqueRegKey favorites(raw);
  if (made != WholeKey::kOpened) return 0;
  // Ours, or those another process moved in first, whose index is the one in
  // force; a key without an index, made before by other means, is filled
  // where it stands.
  std::fill(index, index + count, std::uint16_t{0});
  // Reading back replaces what the lambda put into `index` with what is really stored.
  if (ReadFavoriteIndex(printer, index, count)) return 1;
  return CreatePresetFavorites(printer, model, device_name, index, flag_out, count);
}

int WriteFavoritePaperMargin(HANDLE printer, int n, int order_kind, const WCHAR* value_name,
                             const std::int32_t* margins) {
  if (!margins || !value_name) return 0;
  std::int32_t stored[4];
  // Converted before anything is written, so an order kind that is refused leaves the stored value
  // alone.
  if (MarginsToStored(order_kind, margins, stored) != kMarginOk) return 0;
  std::uint8_t bytes[kMarginValueBytes];
  // The cast keeps the bit pattern, so a negative margin survives: -1 is stored as 0xFFFFFFFF and
  // the readers cast it back.
  for (int i = 0; i < 4; ++i) vbytes::store_u32(bytes + 4 * i, static_cast<std::uint32_t>(stored[i]));
  return WritePrinterUserValue(printer, bytes, sizeof bytes, REG_BINARY, FavoriteSubkey(n, kPaperMarginSubkey).c_str(),
                               value_name);
}

int WriteFavoritePaperMarginCount(HANDLE printer, int n, DWORD count) {
  std::uint8_t bytes[4];
  vbytes::store_u32(bytes, count);
  // The count sits in the same key as the margins, which is why the enumeration has to step over
  // it by name.
  return WritePrinterUserValue(printer, bytes, sizeof bytes, REG_DWORD, FavoriteSubkey(n, kPaperMarginSubkey).c_str(),
                               kMarginCountValue);
}

DWORD ReadFavoritePaperMarginCount(HANDLE printer, int n) {
  DWORD count = 0;
  // A missing or malformed count reads as 0, which ApplyFavoritePaperMargins takes as nothing to
  // apply.
  return ReadDword(printer, FavoriteSubkey(n, kPaperMarginSubkey), kMarginCountValue, count) ? count : 0;
}

int DeleteFavoritePaperMargins(HANDLE printer, int n) {
  return DeletePrinterUserKey(printer, FavoriteSubkey(n, kPaperMarginSubkey).c_str());
}

int OpenFavoritePaperMarginKey(HANDLE printer, HKEY* key, int n) {
  // On success the caller owns the key and closes it.
  return OpenPrinterUserKey(printer, FavoriteSubkey(n, kPaperMarginSubkey).c_str(), key);
}

int ReadMarginValueAt(HANDLE, void*, HKEY key, DWORD index, int order_kind, WCHAR* name, std::int32_t* margins) {
  if (!key || !name || !margins) return 0;
  // In characters with the terminator on entry; a longer value name makes the enumeration fail.
  DWORD name_chars = kMarginNameChars;
  std::uint8_t bytes[kMarginValueBytes] = {};
  DWORD size = sizeof bytes;
  DWORD type = 0;
  // The length check also rejects the 4-byte count value, should `index` fall on it.
  if (RegEnumValueW(key, index, name, &name_chars, nullptr, &type, bytes, &size) != ERROR_SUCCESS ||
      size != sizeof bytes)
    return 0;
  std::int32_t stored[4];
  for (int i = 0; i < 4; ++i) stored[i] = static_cast<std::int32_t>(vbytes::load_u32(bytes + 4 * i));
  return TransformMarginOrder(kMarginToCaller, order_kind, stored, margins) == kMarginOk ? 1 : 0;
}

int ReadMarginValue(HANDLE, void*, HKEY key, const WCHAR* name, int order_kind, std::int32_t* margins) {
  if (!key || !name || !margins) return 0;
  std::uint8_t bytes[kMarginValueBytes] = {};
  DWORD size = sizeof bytes;
  // A longer value fails in the query itself and a shorter one at the length check; `margins` is
  // untouched in both cases.
  if (RegQueryValueExW(key, name, nullptr, nullptr, bytes, &size) != ERROR_SUCCESS || size != sizeof bytes)
    return 0;
  std::int32_t stored[4];
  for (int i = 0; i < 4; ++i) stored[i] = static_cast<std::int32_t>(vbytes::load_u32(bytes + 4 * i));
  return TransformMarginOrder(kMarginToCaller, order_kind, stored, margins) == kMarginOk ? 1 : 0;
}

int ReadFavoritePaperMargins(HANDLE printer, int n, int order_kind, std::vector<FavoritePaperMargin>& out) {
  out.clear();
  HKEY key = nullptr;
  if (!OpenFavoritePaperMarginKey(printer, &key, n)) return 0;
  bool ok = true;
  // Nothing in the loop changes the key, so index i names the same value in both enumeration
  // calls.
  for (DWORD i = 0; ok; ++i) {
    WCHAR name[kMarginNameChars] = {};
    DWORD chars = kMarginNameChars;
    // Asks for the name only, so the count value can be recognised before its data is read as
    // margins.
    const LSTATUS found = RegEnumValueW(key, i, name, &chars, nullptr, nullptr, nullptr, nullptr);
    if (found == ERROR_NO_MORE_ITEMS) break;
    if (found == ERROR_SUCCESS && std::u16string_view(name) == kMarginCountValue) continue;
    FavoritePaperMargin paper;
    // One value that is not a set of margins fails the whole read.
    ok = found == ERROR_SUCCESS && ReadMarginValueAt(printer, nullptr, key, i, order_kind, name, paper.margins);
    if (ok) {
      paper.paper = name;
      out.push_back(std::move(paper));
    }
  }
  RegCloseKey(key);
  // The caller gets all papers or none.
  if (!ok) out.clear();
  return ok ? 1 : 0;
}

int ApplyFavoritePaperMargins(HANDLE printer, int n, int order_kind, bool user_store,
                              const WCHAR* machine_base_path) {
  // A favourite without stored margins is a success and leaves the printer's margins as they are.
  if (ReadFavoritePaperMarginCount(printer, n) == 0) return 1;
  if (user_store && (!machine_base_path || !*machine_base_path)) return 0;
  std::vector<FavoritePaperMargin> papers;
  if (!ReadFavoritePaperMargins(printer, n, order_kind, papers)) return 0;
  // The user store is written paper by paper and needs no array. Otherwise the changes are
  // collected in memory and saved once at the end, so a bad entry leaves the stored array
  // unchanged.
  std::unique_ptr<PaperMarginArray, decltype(&FreePaperMarginArray)> array(
      user_store ? nullptr : LoadPaperMarginArray(printer), &FreePaperMarginArray);
  if (!user_store && !array) return 0;
  for (const FavoritePaperMargin& m : papers) {
    // A value name is a paper id in decimal, nothing else.
    std::uint32_t paper = 0;
    // Five digits are enough for 65535 and keep the sum far from overflowing 32 bits.
    if (m.paper.empty() || m.paper.size() > 5) return 0;
    for (char16_t c : m.paper) {
      if (c < u'0' || c > u'9') return 0;
      // "258" runs through 2, 25 and 258.
      paper = paper * 10 + static_cast<std::uint32_t>(c - u'0');
    }
    // Five digits can still exceed a 16-bit id, as "70000" does.
    if (paper > 0xFFFF) return 0;
    const auto id = static_cast<std::uint16_t>(paper);
    const std::int16_t stored =
        user_store ? WritePaperMarginHkcu(printer, id, m.margins, machine_base_path, order_kind)
                   : SetPaperMarginInArray(printer, id, m.margins, array.get(), order_kind);
    if (stored != kMarginOk) return 0;
  }
  // In the user store everything is already written, and the save is not called.
  return user_store || SavePaperMarginArray(printer, array.get()) == kMarginOk ? 1 : 0;
}

int WriteFavoritePaperMargins(HANDLE printer, ModelContext* model, std::uint32_t use_user_margins, int n,
                              int order_kind) {
  if (!model || !model->model) return 0;
  std::int32_t defaults[4];
  // The defaults, the base path and the array are obtained before the old key is deleted, so a
  // failure in any of them keeps the favourite's previous margins.
  if (GetDefaultPaperMargins(defaults, order_kind) != kMarginOk) return 0;
  std::u16string machine_base;
  if (!ReadModelBasePath(model, 0, machine_base)) return 0;
  std::unique_ptr<PaperMarginArray, decltype(&FreePaperMarginArray)> array(LoadPaperMarginArray(printer),
                                                                           &FreePaperMarginArray);
  if (!array) return 0;

  // The key is replaced whole.
  std::u16string path;
  if (BuildPrinterUserKeyPath(printer, FavoriteSubkey(n, kPaperMarginSubkey).c_str(), true, path) !=
          kUserStoreOk ||
      !DeleteRegistryTree(HKEY_CURRENT_USER, path.c_str()))
    return 0;

  DWORD written = 0;
  const std::uint16_t papers = GetModelRecordCount(model->model, ModelRecordKind::kPaper);
  // Papers are fetched by position from 1, while the margins are looked up and stored under the
  // record's key.
  for (std::uint16_t i = 1; i <= papers; ++i) {
    ModelRecordPtr paper;
    if (GetModelRecord(false, model->model, model->base, ModelRecordKind::kPaper, i, paper) != kPclOk) return 0;
    std::int32_t margins[4];
    if (LookupPaperMargins(printer, paper->key, margins, machine_base.c_str(), array.get(), use_user_margins,
                           order_kind) != kMarginOk)
      return 0;
    // Margins equal to the defaults in all four values are not stored, which keeps the key small;
    // such papers are not counted either.
    if (std::memcmp(margins, defaults, sizeof margins) == 0) continue;
    // The value name is the key in plain decimal, the form ApplyFavoritePaperMargins parses.
    if (!WriteFavoritePaperMargin(printer, n, order_kind, DecimalName(paper->key).c_str(), margins)) return 0;
    ++written;
  }
  // Written last and also when it is 0. The old count went with the deleted key, so a set broken
  // off halfway reads as count 0 and is not applied.
  return WriteFavoritePaperMarginCount(printer, n, written);
}
