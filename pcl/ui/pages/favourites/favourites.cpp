// The sheet's list of favourites and what is stored when one is added,
// organised, or when the sheet closes.
#include "pages/favourites/favourites.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "controls/control_event.h"
#include "controls/open_checks.h"
#include "controls/sheet_state.h"
#include "pclcommon/devmode/devmode_compare.h"
#include "drivershared/handles.h"
#include "pclcommon/defaults/option_lists.h"
#include "pclcommon/model/model_context.h"
#include "pclcommon/model/model_records.h"
#include "pclcommon/settings/settings_records.h"
#include "pclcommon/settings/settings_view.h"
#include "pclcommon/stores/favourites_store.h"
#include "pclcommon/stores/paper_margins.h"
#include "core/utilities/ansi_text.h"
#include "core/utilities/ui_text.h"
#include "pclcommon/base/resource_ids.h"
#include "vorldata/setting_ids.h"

using vorl::DDMID;

namespace vorlui {
namespace {

// Both sizes leave room for the terminator: 32 + 1 = 33 for a name. The comment's is 255 + 2 =
// 257, one more than its text and terminator need.
constexpr DWORD kNameChars = kFavouriteNameBytes + 1;
constexpr DWORD kCommentChars = kFavouriteCommentBytes + 2;

// The index of M numbers; a missing index is an empty vector.
std::vector<std::uint16_t> ReadIndex(HANDLE printer, int count) {
  std::vector<std::uint16_t> index(static_cast<std::size_t>(count), 0);
  // An index that was read keeps its full length of `count`, with zeros after the last favourite.
  // So an empty vector can only mean that there was nothing to read: LoadFavourites then writes
  // the presets, and AddFavourite refuses.
  if (count <= 0 || !ReadFavoriteIndex(printer, index.data(), count)) return {};
  return index;
}

bool PaperMarginsInUse(const SettingsView& view) { return view.Int(DDMID::PaperMarginsInUse).value_or(0) == 1; }

// Writes favourite n's own paper margins, or removes them.
bool StoreFavouriteMargins(SheetState* sheet, int n, const SettingsView& view) {
  // The removal matters because numbers are used again: AddFavourite takes the smallest free one,
  // and margins left under it by an earlier favourite would otherwise come back with the new one.
  if (!PaperMarginsInUse(view)) {
    // A favourite without margins of its own may have no key to delete.
    (void)DeleteFavoritePaperMargins(sheet->printer, n);
    return true;
  }
  const auto in_user_store = view.Int(DDMID::MarginsInUserStore);
  const auto orientation = view.Int(DDMID::Orientation);
  // Both settings are needed to say which margins to copy. AddFavourite gives up on false before
  // it writes the index; the save at the sheet's close ignores it.
  if (!in_user_store || !orientation) return false;
  return WriteFavoritePaperMargins(sheet->printer, sheet->model, static_cast<std::uint32_t>(*in_user_store), n,
                                   *orientation) != 0;
}

}  // namespace

namespace {

using vorlres::StringId;

// The character tables of names and comments.
constexpr UINT kNameSingle[] = {vorlres::id(StringId::kIdDigitRange), vorlres::id(StringId::kLetterRanges),
                                vorlres::id(StringId::kNameSymbolRanges), vorlres::id(StringId::kBeyondAsciiRanges),
                                0};
constexpr UINT kCommentSingle[] = {vorlres::id(StringId::kCommentRanges), vorlres::id(StringId::kIdDigitRange),
                                   vorlres::id(StringId::kLetterRanges), vorlres::id(StringId::kNameSymbolRanges),
                                   vorlres::id(StringId::kBeyondAsciiRanges), 0};
constexpr UINT kDoubleRanges[] = {vorlres::id(StringId::kDoubleByteRanges), 0};

// The UTF-16 units of the character at `at`, which must be inside the text. A high surrogate (D800
// to DBFF) with a unit after it counts two; one at the very end counts one, so a caller's step
// never passes the end.
std::size_t CharacterUnits(std::u16string_view text, std::size_t at) {
  return text[at] >= 0xD800 && text[at] < 0xDC00 && at + 1 < text.size() ? 2 : 1;
}

// Checks one line of text, from the plainest fault to the most specific: control characters,
// conversion, length, then the tables. The later steps work on the converted bytes, so they rely
// on the conversion having succeeded.
FavouriteTextCheck CheckText(std::u16string_view text, bool comment, std::uint32_t flags) {
  using enum FavouriteTextFault;
  for (std::size_t at = 0; at < text.size(); at += CharacterUnits(text, at))
    if (IsControlOrPrivate(text[at])) return {kCharacter, std::u16string(text.substr(at, 1))};
  // The export file's writer converts the text so: what it cannot hold is
  // refused here, by name.
  std::string bytes;
  std::u16string lost;
  if (!WideToAnsiExact(text, bytes, &lost)) return {kNotKept, lost};
  const std::size_t limit = comment ? kFavouriteCommentBytes : kFavouriteNameBytes;
  // The limit counts bytes, not characters: on a double-byte code page 17 two-byte characters make
  // 34 bytes and are too long for a name of 32.
  if (bytes.size() > limit) return {kLength, {}};
  const std::vector<std::uint8_t> single = LoadHexByteList(comment ? kCommentSingle : kNameSingle);
  const std::vector<std::uint8_t> wide = LoadHexByteList(kDoubleRanges);
  const CharacterTables tables{single, wide, {}, {}};
  if (ValidateAnsiText(bytes, tables, flags, limit)) return {};
  // The validation only says yes or no, so the bytes are searched again for the character to name.
  // When the tables refuse none of them, the text failed as a whole, as an empty or blank one does
  // where `flags` forbid it, and that is reported as a length fault.
  const std::size_t refused = FindRefusedCharacter(bytes, tables);
  if (refused == std::string::npos) return {kLength, {}};
  // A lead byte is taken together with the byte after it, so that the message names the whole
  // double-byte character and not half of it.
  const std::size_t width = refused + 1 < bytes.size() && IsDBCSLeadByte(static_cast<BYTE>(bytes[refused])) ? 2 : 1;
  std::u16string character;
  (void)AnsiToWideAlloc(std::string_view(bytes).substr(refused, width), character);
  return {kCharacter, character};
}

}  // namespace

FavouriteTextCheck CheckFavouriteName(std::u16string_view name, bool while_typing) {
  return CheckText(name, false, while_typing ? kTextEmptyAllowed : kTextRefuseBlanks);
}

FavouriteTextCheck CheckFavouriteComment(std::u16string_view comment) {
  // The comment boxes are multi-line and the export file keeps a line a
  // key: a line break (CR LF, as those boxes make it) is no character of
  // the table, but the comment's own. A CR or LF alone is refused.
  if (comment.size() > kFavouriteCommentBytes) return {FavouriteTextFault::kLength, {}};
  // The loop below measures one line at a time, so the total is tested here. Two lines of 80
  // double-byte characters are 162 units and 160 bytes each, which pass singly, but 322 bytes
  // together are refused. A failed conversion is passed over here, because CheckText finds it
  // again and names the character.
  std::string bytes;
  if (WideToAnsiExact(comment, bytes) && bytes.size() > kFavouriteCommentBytes)
    return {FavouriteTextFault::kLength, {}};
  for (;;) {
    // Without a further line break `end` is npos and the rest of the comment is the last line. An
    // empty comment is thus one empty line, and "a" followed by CR LF is two lines, "a" and an
    // empty one; both are taken.
    const std::size_t end = comment.find(u"\r\n");
    FavouriteTextCheck line = CheckText(comment.substr(0, end), true, kTextEmptyAllowed);
    if (!line.taken() || end == std::u16string_view::npos) return line;
    comment.remove_prefix(end + 2);
  }
}

std::u16string CharacterForMessage(std::u16string_view character) { return TypedCharacterName(character); }

FavouriteIcon::~FavouriteIcon() {
  if (icon) DestroyIcon(icon);
  if (palette) DeleteObject(palette);
}

HICON FavouriteIconOf(const SheetState* sheet, FavouritesInfo* info, const FavouriteEntry& entry) {
  if (!sheet || !info) return nullptr;
  // A preset's number is also its option in the model's list, counted from 1. With 5 options,
  // preset 3 shows the picture of option 3, and a user favourite numbered 9 that of option 5.
  const int option = entry.user ? info->preset_count : entry.number;
  if (option <= 0 || option > info->preset_count) return nullptr;
  // Slot 0 stays unused, so that the option number can index the vector directly. `held` refers
  // into the vector, which must not be resized again before the function returns.
  if (info->icons.size() <= static_cast<std::size_t>(option)) info->icons.resize(static_cast<std::size_t>(option) + 1);
  std::unique_ptr<FavouriteIcon>& held = info->icons[static_cast<std::size_t>(option)];
  // The slot being filled, not the icon being there, marks an option as already looked up; the
  // icon returned may be null.
  if (held) return held->icon;
  // A model without a picture for the option is asked once too.
  held = std::make_unique<FavouriteIcon>();
  std::unique_ptr<ModelOptionValueCopy> copy;
  const void* value = nullptr;
  const WCHAR* text = nullptr;
  std::uint16_t type = 0;
  const ModelBlobCopy* blob = nullptr;
  if (!GetFeatureOption(sheet->model, DDMID::Presets, static_cast<std::uint16_t>(option), copy, nullptr) ||
      !GetFeatureOptionFields(copy.get(), value, text, type, blob) || !blob || blob->data.empty())
    return nullptr;
  // A picture that cannot be made leaves no handle behind.
  if (!CreateIconFromDib(GetResourceInstance(), blob->data.data(), blob->data.size(), &held->icon, &held->palette))
    held = std::make_unique<FavouriteIcon>();
  return held->icon;
}

int CreateFavouritesInfo(SheetState* sheet) {
  if (!sheet) return 0;
  // The new record is allocated before the old one is freed, so running out of memory leaves the
  // sheet with the record it had.
  auto* info = new (std::nothrow) FavouritesInfo;
  if (!info) return 0;
  FreeFavouritesInfo(sheet);
  return SetFavouritesInfo(sheet, info);
}

void FreeFavouritesInfo(SheetState* sheet) {
  if (!sheet || !sheet->favourites) return;
  delete sheet->favourites;
  // The pointer is cleared so that a second call, or a new record created later, does not delete
  // the same one twice.
  sheet->favourites = nullptr;
}

int ReadFavouriteSettings(SheetState* sheet, int number, std::uint8_t* current, std::uint8_t* priv,
                          std::uint8_t* out, std::u16string* name, std::u16string* comment, bool* user) {
  // The record is the sheet's own, not a parameter. LoadFavourites and BuildFavouriteEntries must
  // therefore be given that same record, with `max_count` already set, since the read below
  // depends on it.
  FavouritesInfo* info = GetStateFavouritesInfo(sheet);
  if (!info || !current || !out) return 0;
  WCHAR name_text[kNameChars] = {};
  WCHAR comment_text[kCommentChars] = {};
  DWORD flag = 0;
  if (!ReadFavorite(sheet->printer, current, priv, number, out, name_text, kNameChars, comment_text, kCommentChars,
                    &flag, info->max_count))
    return 0;
  // The caller's texts and flag are set only after a successful read; on failure they keep what
  // they held.
  if (name) *name = name_text;
  if (comment) *comment = comment_text;
  if (user) *user = flag != 0;
  return 1;
}

int LoadFavourites(SheetState* sheet, FavouritesInfo* info, std::uint8_t* settings, std::uint8_t* priv) {
  if (!sheet || !info || !settings) return 0;
  info->modified = false;
  // The list is emptied first, so a load that fails later shows no entries of an earlier one.
  info->entries.clear();
  std::uint8_t list_kind = 0;
  std::uint16_t options = 0;
  const WCHAR* list_name = nullptr;
  ModelRecordPtr feature;
  if (!GetFeatureInfo(sheet->model, DDMID::Presets, list_kind, options, list_name, feature, nullptr) || options == 0)
    return 0;
  info->preset_count = options;
  // With P = 5 options, presets take numbers 1 to 4 and the last option is the user favourites'
  // picture. M = 5 + 23 = 28 then leaves 24 numbers for the user.
  info->max_count = options + kUserFavouriteRoom;

  std::vector<std::uint16_t> index = ReadIndex(sheet->printer, info->max_count);
  const SettingsView view = SettingsView::OfBlock(settings, priv);
  if (index.empty()) {
    // MakePresetFavorites fills this zeroed index in place, and it is used below without being
    // read again. The selection goes back to the first entry, because an old position means
    // nothing in a new list.
    index.assign(static_cast<std::size_t>(info->max_count), 0);
    const std::u16string device(view.Text(DDMID::DeviceName).value_or(u""));
    std::uint8_t flag = 0;
    if (!MakePresetFavorites(sheet->printer, sheet->model, device.c_str(), index.data(), &flag, info->max_count) ||
        view.SetNumber(DDMID::SelectedFavourite, 0) != SettingStatus::Ok)
      return 0;
  }

  return BuildFavouriteEntries(sheet, info, index, settings, priv);
}

int BuildFavouriteEntries(SheetState* sheet, FavouritesInfo* info, std::span<const std::uint16_t> index,
                          std::uint8_t* settings, std::uint8_t* priv) {
  if (!info) return 0;
  info->entries.clear();
  // One scratch block serves every read. The settings in it are dropped, and only name, comment,
  // kind and number are kept.
  GlobalPtr<std::uint8_t> block(static_cast<std::uint8_t*>(AllocSettingsBlock(kRecordKindSettingsBlock)));
  if (!block) return 0;
  const auto count = std::min(index.size(), static_cast<std::size_t>(std::max(info->max_count, 0)));
  for (std::uint16_t number : index.first(count)) {
    // Zero ends the list: an index of 1, 2, 9, 0 gives at most three entries. As unreadable ones
    // are skipped, an entry's position here can differ from its place in the index, so the two are
    // matched by number.
    if (number == 0) break;
    FavouriteEntry entry;
    entry.number = number;
    // A favourite that cannot be read is left out.
    if (!ReadFavouriteSettings(sheet, number, settings, priv, block.get(), &entry.name, &entry.comment, &entry.user))
      continue;
    info->entries.push_back(std::move(entry));
  }
  return 1;
}

int CopyFavouriteIntoSettings(SheetState* sheet, FavouritesInfo* info, int index, std::uint8_t* settings,
                              std::uint8_t* priv) {
  if (!sheet || !info || index < 0 || index >= static_cast<int>(info->entries.size())) return 0;
  // The favourite is read into a block of its own, so a failed read leaves the sheet's settings as
  // they were.
  GlobalPtr<std::uint8_t> block(static_cast<std::uint8_t*>(AllocSettingsBlock(kRecordKindSettingsBlock)));
  if (!block ||
      !ReadFavouriteSettings(sheet, info->entries[static_cast<std::size_t>(index)].number, settings, priv, block.get(),
                             nullptr, nullptr, nullptr))
    return 0;
  // The device name is the printer's, never the favourite's.
  const SettingsView from = SettingsView::OfBlock(settings, priv);
  const SettingsView to = SettingsView::OfBlock(block.get(), priv);
  // The name must be put into the scratch block before the copy below, which replaces the sheet's
  // block.
  if (to.CopyFrom(from, DDMID::DeviceName) != SettingStatus::Ok) return 0;
  CopySettingsBlock(settings, block.get(), kRecordKindSettingsBlock);
  info->modified = false;
  // `from` still views the sheet's block, which now holds the favourite's values. The selection is
  // written after the copy, which would otherwise overwrite it. It is a position in the entry
  // list, not a favourite number.
  return from.SetNumber(DDMID::SelectedFavourite, index) == SettingStatus::Ok ? 1 : 0;
}

int ApplyFavouriteMargins(SheetState* sheet, int number, bool user_store, std::uint8_t* settings, std::uint8_t* priv) {
  if (!sheet || ReadFavoritePaperMarginCount(sheet->printer, number) == 0) return 1;
  const SettingsView view = SettingsView::OfBlock(settings, priv);
  const auto orientation = view.Int(DDMID::Orientation);
  if (!orientation || sheet->registry_path.empty()) return 0;
  if (!ApplyFavoritePaperMargins(sheet->printer, number, *orientation, user_store, sheet->registry_path.c_str()))
    return 0;
  // The setting is changed only once the margins are in their new place; after a failure it still
  // names the store used before.
  return view.SetNumber(DDMID::MarginsInUserStore, user_store ? 1 : 0) == SettingStatus::Ok ? 1 : 0;
}

int AddFavourite(SheetState* sheet, FavouritesInfo* info, std::uint8_t* settings, std::uint8_t* priv) {
  if (!sheet || !info || !settings || info->max_count <= 0) return 0;
  std::vector<std::uint16_t> index = ReadIndex(sheet->printer, info->max_count);
  if (index.empty()) return 0;

  // A user favourite of the same name gives way; a preset's name is not
  // taken.
  const auto same = std::find_if(info->entries.begin(), info->entries.end(),
                                 [&](const FavouriteEntry& e) { return e.name == info->name; });
  // The work is done on copies of the list and the index, so that a return before the end leaves
  // the record's entries unchanged.
  std::vector<FavouriteEntry> entries = info->entries;
  if (same != info->entries.end()) {
    if (!same->user) return 0;
    const auto at = std::find(index.begin(), index.end(), static_cast<std::uint16_t>(same->number));
    if (at != index.end()) {
      // Removing the number and adding a zero keeps the index at M numbers, the length in which it
      // is written. The freed number can be chosen again below.
      index.erase(at);
      index.push_back(0);
    }
    entries.erase(entries.begin() + (same - info->entries.begin()));
  }
  if (static_cast<int>(entries.size()) >= info->max_count) return -1;

  int number = 0;
  // The index is searched and not the entries, because a favourite that could not be read is
  // missing from the entries but still holds its number.
  for (int n = 1; n <= info->max_count && number == 0; ++n)
    if (std::find(index.begin(), index.end(), static_cast<std::uint16_t>(n)) == index.end()) number = n;
  if (number == 0) return -1;

  const DWORD user_flag = 1;
  if (!WriteFavorite(sheet->printer, number, settings, info->name.c_str(), info->comment.c_str(), &user_flag))
    return 0;
  const SettingsView view = SettingsView::OfBlock(settings, priv);
  if (!StoreFavouriteMargins(sheet, number, view)) return 0;
  // The index is written last, so that a favourite that failed half way is
  // never listed.
  index.insert(index.begin(), static_cast<std::uint16_t>(number));
  // This restores the length of M. As long as the index holds distinct numbers from 1 to M with
  // its zeros last, a free number means that the one dropped is a zero.
  index.pop_back();
  if (!WriteFavoriteIndex(sheet->printer, index.data(), info->max_count)) return 0;

  entries.insert(entries.begin(), FavouriteEntry{info->name, info->comment, true, number});
  info->entries = std::move(entries);
  info->modified = false;
  // Position 0 is the favourite just put first in both the index and the entries.
  return view.SetNumber(DDMID::SelectedFavourite, 0) == SettingStatus::Ok ? 1 : 0;
}

int FreeFavouriteNumber(const FavouritesInfo* info) {
  if (!info) return 0;
  for (int n = 1; n <= info->max_count; ++n) {
    // The open dialog's own list counts, since favourites imported there are not yet in the index.
    // Numbers 1, 2 and 4 in use give 3.
    const bool used = std::any_of(info->organised.begin(), info->organised.end(),
                                  [n](const FavouriteEntry& e) { return e.number == n; });
    if (!used) return n;
  }
  return 0;
}

int StoreOrganisedFavourites(SheetState* sheet, FavouritesInfo* info) {
  // The size is checked here because each item gets a slot of the index below. Slots beyond the
  // last item stay zero and end the list.
  if (!sheet || !info || info->max_count <= 0 || static_cast<int>(info->organised.size()) > info->max_count) return 0;
  std::vector<std::uint16_t> index(static_cast<std::size_t>(info->max_count), 0);
  for (std::size_t i = 0; i < info->organised.size(); ++i) {
    const FavouriteEntry& item = info->organised[i];
    if (!WriteFavorite(sheet->printer, item.number, nullptr, item.name.c_str(), item.comment.c_str(), nullptr))
      return 0;
    index[i] = static_cast<std::uint16_t>(item.number);
  }
  // The index follows the names and comments, so if one of those writes fails, the old list and
  // order still stand.
  if (!WriteFavoriteIndex(sheet->printer, index.data(), info->max_count)) return 0;
  info->entries = info->organised;
  return 1;
}

std::u16string DialogItemText(HWND dialog, int id, int max_chars) {
  std::u16string text(static_cast<std::size_t>(max_chars) + 1, u'\0');
  // GetDlgItemTextW returns the characters copied without the terminator, so this cuts the buffer
  // to the text itself. An empty control, or a call that fails, returns 0 and gives an empty
  // string.
  text.resize(GetDlgItemTextW(dialog, id, text.data(), max_chars + 1));
  return text;
}

void SaveSheetFavouriteOnClose(SheetState* sheet, std::uint8_t* applied_settings, std::uint8_t* applied_priv) {
  if (sheet && applied_settings && applied_priv) {
    const SettingsContext context{sheet->model, SettingsView::OfBlock(applied_settings, applied_priv)};
    (void)FixUpPaperSize(sheet->printer, context);
    // The paper size is fixed up first, so that any change it makes to the applied settings is
    // stored too. Margins follow only when the favourite itself was written; a failure here is not
    // reported and does not keep the record from being freed.
    if (WriteFavorite(sheet->printer, 2, applied_settings, nullptr, nullptr, nullptr))
      (void)StoreFavouriteMargins(sheet, 2, context.settings);
  }
  FreeFavouritesInfo(sheet);
}

}  // namespace vorlui
