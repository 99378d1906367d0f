// Writing a favourite to its export file and importing one. A file comes
// from outside: it is read once and checked whole (favourite_file_reader),
// its values held to what the model offers, and only then stored, so a
// damaged or hostile file changes nothing.
#include "pages/favourites/favourites_file.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "controls/button_actions.h"
#include "controls/conflict_notices.h"
#include "controls/control_event.h"
#include "controls/control_types.h"
#include "controls/file_choice.h"
#include "controls/margin_checks.h"
#include "controls/open_checks.h"
#include "controls/page_data.h"
#include "controls/sheet_state.h"
#include "core/utilities/ansi_text.h"
#include "core/utilities/ui_text.h"
#include "drivershared/handles.h"
#include "pages/colour/colour_profile.h"
#include "pages/favourites/favourite_file_reader.h"
#include "pages/favourites/favourites.h"
#include "pages/margins/margin_page.h"
#include "pclcommon/base/resource_ids.h"
#include "pclcommon/devmode/devmode_compare.h"
#include "pclcommon/model/model_context.h"
#include "pclcommon/model/model_file.h"
#include "pclcommon/model/model_records.h"
#include "pclcommon/settings/old_setting_ids.h"
#include "pclcommon/settings/settings_records.h"
#include "pclcommon/settings/settings_view.h"
#include "pclcommon/stores/favourites_store.h"
#include "vorldata/setting_table.h"
#include "vplat/files.h"
#include "vplat/kernel/sysinfo.h"
#include "vplat/machine.h"

using vorl::DDMID;

namespace vorlui {
namespace {

constexpr const WCHAR* kHeader = u"Header";
constexpr const WCHAR* kCommentSection = u"Sel Comment";
constexpr const WCHAR* kMarginSection = u"Paper Margin";

std::u16string Decimal(std::int64_t n) {
  const std::string s = std::to_string(n);
  return std::u16string(s.begin(), s.end());
}

// ---------------------------------------------------------------- writing

// A value as the profile functions read it back: they drop the blanks at
// its ends and a pair of quotes around it, so a value with either (a name
// or a comment line as the user typed it) goes into quotes of its own.
std::u16string AsReadBack(const std::u16string& value) {
  const auto blank = [](char16_t c) { return c == u' ' || c == u'\t'; };
  const bool quoted = value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
                      value.back() == value.front();
  if (value.empty() || (!blank(value.front()) && !blank(value.back()) && !quoted)) return value;
  return u'"' + value + u'"';
}

bool Write(const WCHAR* section, const WCHAR* key, const std::u16string& value, const WCHAR* path) {
  return WritePrivateProfileStringW(section, key, AsReadBack(value).c_str(), path) != FALSE;
}

// A text the file holds in the ANSI code page, converted as the checks of a
// typed name and comment convert it: a character the code page lacks is
// never written as another. False with that character in `lost`, or when
// the write fails (`lost` empty).
bool WriteText(const WCHAR* section, const WCHAR* key, const std::u16string& text, const WCHAR* path,
               std::u16string& lost) {
  std::string bytes;
  return WideToAnsiExact(text, bytes, &lost) && Write(section, key, text, path);
}

// A text as Size, String1..n and Num, converted as WriteText converts it;
// the text after the last CR LF, even empty, is the last line.
bool WriteIniText(const WCHAR* section, const std::u16string& text, const WCHAR* path, std::u16string& lost) {
  std::string bytes;
  if (!WideToAnsiExact(text, bytes, &lost) || !Write(section, u"Size", Decimal(bytes.size() + 1), path)) return false;
  std::size_t from = 0;
  int n = 0;
  for (;;) {
    const std::size_t end = text.find(u"\r\n", from);
    const std::u16string line = text.substr(from, end == std::u16string::npos ? std::u16string::npos : end - from);
    if (!Write(section, (u"String" + Decimal(++n)).c_str(), line, path)) return false;
    if (end == std::u16string::npos) break;
    from = end + 2;
  }
  return Write(section, u"Num", Decimal(n), path);
}

bool Exportable(const vorl::SettingTypeRow& row, vorl::SettingStore store, const SettingsView& favourite) {
  if (store == vorl::SettingStore::PrinterData || row.type == vorl::SettingValueType::LogFont) return false;
  if (IsNeverExported(row.id)) return false;
  if (IsCustomNameLinkedId(row.id) && favourite.Text(DDMID::WatermarkName).value_or(u"").empty()) return false;
  return true;
}


// Writes favourite `favourite` (its settings block, name and comment) as
// the differences from `baseline`. 1 when the whole file was written; 0
// when it was not, with the character in `lost` when a text holds one the
// file cannot.
int ExportFavouriteFile(ModelContext* model, std::uint8_t* favourite, std::uint8_t* baseline, std::uint8_t* priv,
                        const std::u16string& name, const std::u16string& comment, HANDLE printer, int number,
                        const WCHAR* path, std::u16string& lost) {
  lost.clear();
  if (!favourite || !baseline || !path) return 0;
  (void)DeleteFileW(path);
  const SettingsView f = SettingsView::OfBlock(favourite, priv);
  const SettingsView b = SettingsView::OfBlock(baseline, priv);
  const auto model_name = f.Text(DDMID::ModelName);
  const auto drv = f.Int(DDMID::DRVVersion);
  const auto ddm = f.Int(DDMID::DDMVersion);
  if (!model_name || !drv || !ddm) return 0;
  if (!Write(kHeader, u"Model Name", std::u16string(*model_name), path) ||
      !Write(kHeader, u"DRVVersion", Decimal(static_cast<std::uint16_t>(*drv)), path) ||
      !Write(kHeader, u"DDMVersion", Decimal(static_cast<std::uint16_t>(*ddm)), path))
    return 0;
  std::unique_ptr<ModelFileHeader> header;
  if (model && model->model && ReadModelFileHeader(model->model, header) == kPclOk && header) {
    const auto packed = static_cast<std::int32_t>(PackModelVersion(header->major, header->minor, header->build));
    if (!Write(kHeader, u"DDDVersion", Decimal(packed), path)) return 0;
  }
  if (!Write(kHeader, u"FavoriteFileVersion", u"100", path) ||
      !Write(kHeader, u"Lang", Decimal(GetUserDefaultLangID()), path) ||
      !WriteText(kHeader, u"Sel Name", name, path, lost) || !WriteIniText(kCommentSection, comment, path, lost))
    return 0;

  for (const vorl::SettingRangeEntry& entry : vorl::SettingTypeTable()) {
    if (!entry.rows) break;
    for (const vorl::SettingTypeRow* row = entry.rows; vorl::to_u16(row->id) != 0; ++row) {
      if (vorl::to_u16(row->id) < entry.first || vorl::to_u16(row->id) > entry.last) continue;
      if (!Exportable(*row, entry.store, f)) continue;
      const bool text = row->type == vorl::SettingValueType::Text;
      const auto value = f.Read(row->id);
      const auto base = b.Read(row->id);
      const auto value_text = text ? SettingFileText(f, row->id) : std::nullopt;
      const auto base_text = text ? SettingFileText(b, row->id) : std::nullopt;
      if (!value || !base || (text && (!value_text || !base_text))) return 0;
      if (text ? *value_text == *base_text : value->Int() == base->Int()) continue;
      std::uint16_t old_id = 0;
      // A setting the earlier numbering lacks cannot be named in the file;
      // the settings after it still are.
      if (!MapCurrentSettingIdToOld(row->id, &old_id)) continue;
      const std::u16string section = Decimal(old_id);
      if (text) {
        // A failed write of a setting goes unnoticed, but a text the file
        // cannot hold ends the export: its import would change it.
        if (!WriteIniText(section.c_str(), *value_text, path, lost) && !lost.empty()) return 0;
      } else {
        (void)Write(section.c_str(), u"Data", Decimal(value->Int()), path);
      }
    }
  }

  if (f.Int(DDMID::PaperMarginsInUse).value_or(0) != 1) return 1;
  const auto orientation = f.Int(DDMID::Orientation);
  if (!orientation) return 0;
  std::vector<FavoritePaperMargin> papers;
  if (!ReadFavoritePaperMargins(printer, number, *orientation, papers)) return 0;
  for (const FavoritePaperMargin& paper : papers) {
    const std::int32_t* m = paper.margins;
    if (!Write(kMarginSection, paper.paper.c_str(),
               u"L" + Decimal(m[3]) + u",R" + Decimal(m[2]) + u",T" + Decimal(m[0]) + u",B" + Decimal(m[1]), path))
      return 0;
  }
  return 1;
}

// ---------------------------------------------------------------- the organise dialog's buttons


using vorlres::StringId;

constexpr std::int32_t kList = 1707;
constexpr std::int32_t kRename = 1705;
constexpr std::int32_t kComment = 1702;

// Favourite 1 of this printer, the baseline of every file.
bool ReadBaseline(SheetState* sheet, std::uint8_t* current, std::uint8_t* priv, std::vector<std::uint8_t>& out) {
  out.assign(kSettingsBlockBytes, 0);
  return ReadFavouriteSettings(sheet, 1, current, priv, out.data(), nullptr, nullptr, nullptr) != 0;
}

void ShowMessage(HWND page, UINT type, const std::u16string& text) {
  (void)ShowResourceMessageBox(page, vorlres::id(StringId::kMessageCaption), nullptr, type, kGivenText,
                               text.c_str());
}

// A favourite read from a file and stored.
struct ImportedFavourite {
  std::u16string name;
  std::u16string comment;
  int number = 0;
  // The settings whose values the model does not offer, put back to their
  // defaults, and the settings block as the file gave it before that.
  std::vector<std::uint16_t> repaired;
  std::vector<std::uint8_t> as_read;
  // The file names of the colour profiles this machine does not take.
  std::vector<std::u16string> profiles_left_out;
};

// The colour profiles the file names that this machine cannot use are left
// out as the profile page leaves out one whose file went away; their file
// names go to `left_out`. False when a setting cannot be written.
bool LeaveOutUnusableProfiles(const SettingsView& settings, const FavouriteFile& file,
                              std::vector<std::u16string>& left_out) {
  for (const FavouriteFileSetting& s : file.settings) {
    if (s.id != DDMID::TextGraphicsProfile && s.id != DDMID::ImageProfile) continue;
    if (s.text.empty() || IsUsableProfile(s.text.c_str())) continue;
    if (!DropProfile(settings, s.id)) return false;
    const std::size_t slash = s.text.rfind(u'\\');
    left_out.push_back(slash == std::u16string::npos ? s.text : s.text.substr(slash + 1));
  }
  return true;
}

// The favourite of the file at `path`, stored as a new user favourite under
// the smallest number no item of the organise dialog's list uses: favourite
// 1's settings with the file's values on top and this printer's name; each
// number the file sets held to what a user may choose in the sheet (one the
// model does not offer takes its default); a colour profile only where this
// machine can use it; its margins only when each is one the margins page
// would take. 1 with its settings in `settings` (a SettingsBlock); 0 when
// the file is refused or cannot be stored, and nothing of it is listed.
int ImportFavouriteFile(const ControlEvent* event, const WCHAR* path, std::uint8_t* settings,
                        ImportedFavourite& out) {
  SheetState* sheet = GetSheetState(EventGetPage(event));
  FavouritesInfo* info = GetStateFavouritesInfo(sheet);
  std::uint8_t* current = nullptr;
  std::uint8_t* priv = nullptr;
  if (!sheet || !info || !settings || !EventGetSettings(event, &current, &priv) || !current) return 0;
  out = ImportedFavourite{};
  out.number = FreeFavouriteNumber(info);
  std::vector<std::uint8_t> bytes, baseline;
  FavouriteFile file;
  std::string why;
  if (out.number == 0 || !ReadFavouriteFileBytes(path, bytes) ||
      !ReadFavouriteFile(bytes, SettingsView::OfBlock(current, priv), file, why) ||
      !ReadBaseline(sheet, current, priv, baseline))
    return 0;

  CopySettingsBlock(settings, baseline.data(), kRecordKindSettingsBlock);
  const SettingsContext context{sheet->model, SettingsView::OfBlock(settings, priv)};
  const SettingsView& n = context.settings;
  if (n.CopyFrom(SettingsView::OfBlock(current, priv), DDMID::DeviceName) != SettingStatus::Ok) return 0;
  std::vector<DDMID> numbers;
  for (const FavouriteFileSetting& s : file.settings) {
    const bool stored =
        s.is_text ? SetSettingFileText(n, s.id, s.text) : n.SetNumber(s.id, s.number) == SettingStatus::Ok;
    if (!stored) return 0;
    if (!s.is_text) numbers.push_back(s.id);
  }
  if (!LeaveOutUnusableProfiles(n, file, out.profiles_left_out)) return 0;
  out.as_read.assign(settings, settings + kSettingsBlockBytes);
  if (RepairUnofferedValues(sheet->printer, context, numbers, out.repaired) != 0) return 0;
  // The margins are read for the favourite's orientation, as the margins
  // page shows them.
  for (const FavouriteFileMargin& m : file.margins) {
    const std::array<std::int32_t, 4> page_order{m.caller[3], m.caller[0], m.caller[2], m.caller[1]};
    if (CheckMarginsAsTyped(sheet->printer, context, m.paper_id, page_order) != kMarginsFit) return 0;
  }
  const auto orientation = n.Int(DDMID::Orientation);
  if (!orientation) return 0;

  // The block stays in this driver's layout: its own version settings are
  // kept, whatever layout the file's ids came from.
  (void)DeleteFavoritePaperMargins(sheet->printer, out.number);
  const DWORD user = 1;
  if (!WriteFavorite(sheet->printer, out.number, settings, file.name.c_str(), file.comment.c_str(), &user)) return 0;
  for (const FavouriteFileMargin& m : file.margins)
    if (!WriteFavoritePaperMargin(sheet->printer, out.number, *orientation, m.paper.c_str(), m.caller)) return 0;
  if (!file.margins.empty() &&
      !WriteFavoritePaperMarginCount(sheet->printer, out.number, static_cast<DWORD>(file.margins.size())))
    return 0;
  out.name = std::move(file.name);
  out.comment = std::move(file.comment);
  return 1;
}

// The open dialog's check: the chosen file imported as a new favourite, or
// the dialog shown again after saying why not.
int ImportFavouriteCallback(ControlEvent* event, const WCHAR* path, std::uint16_t, std::uint16_t) {
  HWND page = EventGetPage(event);
  SheetState* sheet = GetSheetState(page);
  FavouritesInfo* info = GetStateFavouritesInfo(sheet);
  std::uint8_t* current = nullptr;
  std::uint8_t* priv = nullptr;
  EventGetSettings(event, &current, &priv);
  if (!sheet || !info || !current) return 0;
  std::vector<std::uint8_t> imported(kSettingsBlockBytes, 0);
  ImportedFavourite favourite;
  if (!ImportFavouriteFile(event, path, imported.data(), favourite)) {
    ShowMessage(page, MB_ICONWARNING | MB_OK,
                FormatGivenTexts(vorlres::id(StringId::kFavouriteImportFailed), {std::u16string(path)}));
    return 0;
  }
  OpenNotices notices;
  if (!CheckSettingsOnOpen(sheet->printer, sheet->model, imported.data(), priv, false, kOpenCheckRules, true,
                           vorlres::id(StringId::kAppliedChanges), page, sheet->kind, notices, favourite.repaired,
                           favourite.as_read.data()))
    return 0;
  std::u16string message = notices[0].empty() ? notices[1] : notices[0];
  // The values put back are told even where the rules could not be asked.
  if (message.empty() && !favourite.repaired.empty()) {
    NoticeStyle style;
    style.tray_ranges = true;
    message = FormatChangeNotice(
        vorlres::id(StringId::kAppliedChanges),
        BuildChangedSettingLines(SettingsContext{sheet->model, SettingsView::OfBlock(favourite.as_read.data(), priv)},
                                 SettingsContext{sheet->model, SettingsView::OfBlock(imported.data(), priv)},
                                 favourite.repaired, style));
  }
  for (const std::u16string& profile : favourite.profiles_left_out) {
    if (!message.empty() && message.back() != u'\n') message += u"\r\n";
    message += FormatGivenTexts(vorlres::id(StringId::kProfileLeftOut), {profile});
  }
  if (!message.empty()) {
    const std::u16string what = LoadResourceText(vorlres::id(StringId::kFavouritesLabel));
    ShowMessage(page, MB_ICONWARNING | MB_OK,
                FormatGivenTexts(vorlres::id(StringId::kImportedFavouriteRepaired), {what, favourite.name, message}));
    if (!WriteFavorite(sheet->printer, favourite.number, imported.data(), nullptr, nullptr, nullptr)) return 0;
  }
  info->organised.push_back(FavouriteListItem{favourite.name, favourite.comment, true, favourite.number});
  SendDlgItemMessageW(page, kList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(favourite.name.c_str()));
  return 1;
}

constexpr FileChoiceDescriptor kImportChoice{
    vorlres::id(StringId::kFavouriteFileFilterName), vorlres::id(StringId::kFavouriteFileFilter), 1, 128, 128, 0,
    kNone, 0, DDMID::None, kNone, DDMID::None, vorlres::id(StringId::kImportFavouriteTitle), -1,
    vorlres::id(StringId::kFavouriteFileExtension), &ImportFavouriteCallback, DDMID::None, DDMID::None, DDMID::None,
    kCheckFileLength | kCheckDirectoryLength, nullptr, nullptr};
constexpr FileChoiceDescriptor kExportChoice{
    vorlres::id(StringId::kFavouriteFileFilterName), vorlres::id(StringId::kFavouriteFileFilter), 1, 128, 128, 0,
    kNone, 0, DDMID::ExportPath, kNone, DDMID::None, vorlres::id(StringId::kExportFavouriteTitle), -1,
    vorlres::id(StringId::kFavouriteFileExtension), nullptr, DDMID::None, DDMID::None, DDMID::ExportPath,
    kCheckFileLength | kCheckDirectoryLength, nullptr, nullptr};

}  // namespace

const ButtonAction kImportFavouriteAction{ButtonActionCode::kOpenFile, &kImportChoice};
const ButtonAction kExportFavouriteAction{ButtonActionCode::kSaveFile, &kExportChoice};

INT_PTR ImportFavouriteHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                            const void* extra) {
  const INT_PTR result = PushButtonControlProc(event, message, wParam, lParam, item, extra);
  FavouritesInfo* info = GetFavouritesInfo(EventGetPage(event));
  if (message != WM_COMMAND || !info || EventGetResult(event) != static_cast<std::uint32_t>(kFileStored) ||
      info->organised.empty())
    return result;
  HWND page = EventGetPage(event);
  const auto last = static_cast<int>(info->organised.size()) - 1;
  SendDlgItemMessageW(page, kList, LB_SETCURSEL, static_cast<WPARAM>(last), 0);
  SendMessageW(page, WM_COMMAND, MAKEWPARAM(kList, LBN_SELCHANGE),
               reinterpret_cast<LPARAM>(GetDlgItem(page, kList)));
  const FavouriteEntry& added = info->organised.back();
  const bool taken = std::any_of(info->organised.begin(), info->organised.end() - 1,
                                 [&](const FavouriteEntry& e) { return e.name == added.name; });
  if (taken) {
    // The user renames it before the list can be kept.
    const std::u16string what = LoadResourceText(vorlres::id(StringId::kFavouritesLabel));
    const ULONG_PTR args[] = {reinterpret_cast<ULONG_PTR>(what.c_str()),
                              reinterpret_cast<ULONG_PTR>(added.name.c_str())};
    WCHAR text[512] = {};
    if (FormatResourceString(text, static_cast<int>(std::size(text)), vorlres::id(StringId::kFavouriteNameTaken),
                             args))
      ShowMessage(page, MB_ICONWARNING | MB_OK, text);
    FocusRefusedEntry(GetDlgItem(page, kRename));
  }
  return result;
}

INT_PTR ExportFavouriteHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                            const void* extra) {
  if (message != WM_COMMAND) return PushButtonControlProc(event, message, wParam, lParam, item, extra);
  HWND page = EventGetPage(event);
  SheetState* sheet = GetSheetState(page);
  FavouritesInfo* info = GetStateFavouritesInfo(sheet);
  const auto selected = static_cast<int>(SendDlgItemMessageW(page, kList, LB_GETCURSEL, 0, 0));
  if (!sheet || !info || selected < 0 || selected >= static_cast<int>(info->organised.size())) return 0;
  const FavouriteEntry entry = info->organised[static_cast<std::size_t>(selected)];
  std::uint8_t* current = nullptr;
  std::uint8_t* priv = nullptr;
  EventGetSettings(event, &current, &priv);
  const SettingsView view = EventSettingsView(event);

  // The proposed file name is the favourite's name without the characters
  // a file name cannot hold.
  std::string ansi;
  std::u16string proposed;
  if (WideToAnsiAlloc(entry.name, ansi)) {
    RemoveCharacters(ansi, "\\/:,;*?\"<>|");
    (void)AnsiToWideAlloc(ansi, proposed);
  }
  if (view.SetTextCut(DDMID::ExportPath, proposed) != SettingStatus::Ok) return 0;
  // The initial folder comes from the model but is never made from it.
  const INT_PTR result = PushButtonControlProc(event, message, wParam, lParam, item, extra);
  if (EventGetResult(event) == static_cast<std::uint32_t>(kFileStored)) {
    const std::u16string path(view.Text(DDMID::ExportPath).value_or(u""));
    std::vector<std::uint8_t> favourite(kSettingsBlockBytes, 0);
    std::vector<std::uint8_t> baseline;
    std::u16string lost;
    if (!path.empty() &&
        ReadFavouriteSettings(sheet, entry.number, current, priv, favourite.data(), nullptr, nullptr, nullptr) &&
        ReadBaseline(sheet, current, priv, baseline))
      (void)ExportFavouriteFile(sheet->model, favourite.data(), baseline.data(), priv,
                                DialogItemText(page, kRename, static_cast<int>(kFavouriteNameBytes)),
                                DialogItemText(page, kComment, static_cast<int>(kFavouriteCommentBytes)), sheet->printer,
                                entry.number, path.c_str(), lost);
    // A favourite stored before its texts were held to the file's code page,
    // or a text setting, may hold such a character: the user is told which,
    // and no file is left whose import would change or lack that text.
    if (!lost.empty()) {
      (void)DeleteFileW(path.c_str());
      const std::u16string character = CharacterForMessage(lost);
      const ULONG_PTR args[] = {reinterpret_cast<ULONG_PTR>(path.c_str()),
                                reinterpret_cast<ULONG_PTR>(character.c_str())};
      WCHAR text[768] = {};
      if (FormatResourceString(text, static_cast<int>(std::size(text)), vorlres::id(StringId::kFavouriteNotExported),
                               args))
        ShowMessage(page, MB_ICONWARNING | MB_OK, text);
    }
  }
  return view.SetText(DDMID::ExportPath, u"") == SettingStatus::Ok ? result : 0;
}

}  // namespace vorlui
