// Writing a favourite to its export file and reading one back. A file comes
// from outside: it is read and checked whole, and only then stored, so a
// damaged or hostile file changes nothing.
#include "pages/favourites/favourites_file.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "controls/button_actions.h"
#include "controls/control_event.h"
#include "controls/control_types.h"
#include "controls/file_choice.h"
#include "controls/open_checks.h"
#include "controls/page_data.h"
#include "controls/sheet_state.h"
#include "core/utilities/ansi_text.h"
#include "core/utilities/ui_text.h"
#include "drivershared/handles.h"
#include "pages/favourites/favourites.h"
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
constexpr std::size_t kModelNameChars = 31;
// Section names and the margins section are read into buffers of this many
// characters; a file that does not fit is refused, not cut.
constexpr DWORD kListChars = 2048;

// Never carried by a file: the device and form names, the flag words, the
// sheet's hand-over of its settings, the favourite's own place and the
// margins page's working settings.
constexpr DDMID kNotExported[] = {DDMID::DeviceName,
                                  DDMID::Fields,
                                  DDMID::FlagWord1,
                                  DDMID::FlagWord2,
                                  DDMID::SnapshotFilePath,
                                  DDMID::SettingsInUserStore,
                                  DDMID::SelectedFavourite,
                                  DDMID::MarginPaper,
                                  DDMID::MarginLeft,
                                  DDMID::MarginRight,
                                  DDMID::MarginTop,
                                  DDMID::MarginBottom};
// Settings that name a file or folder: a file from elsewhere must not
// point the driver at one.
constexpr DDMID kNamesAFile[] = {DDMID::JobCopyFileName, DDMID::ExportPath,   DDMID::JobCopyFileDirectory,
                                 DDMID::FaxDocumentPath, DDMID::TextGraphicsProfile, DDMID::ImageProfile};

// What an export file holds, read and checked whole before anything is
// stored.
struct FavouriteFileSetting {
  vorl::DDMID id = vorl::DDMID::None;
  bool is_text = false;
  std::int32_t number = 0;
  std::u16string text;
};
struct FavouriteFileMargin {
  std::u16string paper;  // the paper id in decimal
  std::int32_t caller[4] = {};  // top, bottom, right, left
};
struct FavouriteFile {
  std::u16string name;
  std::u16string comment;
  std::vector<FavouriteFileSetting> settings;
  std::vector<FavouriteFileMargin> margins;
};

bool Listed(DDMID id, std::span<const DDMID> list) { return std::find(list.begin(), list.end(), id) != list.end(); }

std::u16string Decimal(std::int64_t n) {
  const std::string s = std::to_string(n);
  return std::u16string(s.begin(), s.end());
}

// ---------------------------------------------------------------- writing

bool Write(const WCHAR* section, const WCHAR* key, const std::u16string& value, const WCHAR* path) {
  return WritePrivateProfileStringW(section, key, value.c_str(), path) != FALSE;
}

// A text as Size, String1..n and Num; the text after the last CR LF, even
// empty, is the last line.
bool WriteIniText(const WCHAR* section, const std::u16string& text, const WCHAR* path) {
  if (!Write(section, u"Size", Decimal(GetAnsiByteLength(text) + 1), path)) return false;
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
  if (Listed(row.id, kNotExported)) return false;
  if (IsCustomNameLinkedId(row.id) && favourite.Text(DDMID::WatermarkName).value_or(u"").empty()) return false;
  return true;
}


// Writes favourite `favourite` (its settings block, name and comment) as
// the differences from `baseline`. 1 when the whole file was written.
int ExportFavouriteFile(ModelContext* model, std::uint8_t* favourite, std::uint8_t* baseline, std::uint8_t* priv,
                        const std::u16string& name, const std::u16string& comment, HANDLE printer, int number,
                        const WCHAR* path) {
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
      !Write(kHeader, u"Lang", Decimal(GetUserDefaultLangID()), path) || !Write(kHeader, u"Sel Name", name, path) ||
      !WriteIniText(kCommentSection, comment, path))
    return 0;

  for (const vorl::SettingRangeEntry& entry : vorl::SettingTypeTable()) {
    if (!entry.rows) break;
    for (const vorl::SettingTypeRow* row = entry.rows; vorl::to_u16(row->id) != 0; ++row) {
      if (vorl::to_u16(row->id) < entry.first || vorl::to_u16(row->id) > entry.last) continue;
      if (!Exportable(*row, entry.store, f)) continue;
      const auto value = f.Read(row->id);
      const auto base = b.Read(row->id);
      if (!value || !base) return 0;
      const bool text = row->type == vorl::SettingValueType::Text;
      if (text ? value->Text() == base->Text() : value->Int() == base->Int()) continue;
      std::uint16_t old_id = 0;
      // A setting the earlier numbering lacks ends the file there.
      if (!MapCurrentSettingIdToOld(row->id, &old_id)) return 0;
      const std::u16string section = Decimal(old_id);
      if (text)
        (void)WriteIniText(section.c_str(), std::u16string(value->Text()), path);
      else
        (void)Write(section.c_str(), u"Data", Decimal(value->Int()), path);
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

// ---------------------------------------------------------------- reading


// A key's value; false when it is missing or longer than `max_chars`.
bool ReadKey(const WCHAR* section, const WCHAR* key, const WCHAR* path, std::size_t max_chars, std::u16string& out) {
  std::vector<WCHAR> buffer(max_chars + 2, 0);
  SetLastError(0);
  const DWORD n = GetPrivateProfileStringW(section, key, u"\x1", buffer.data(), static_cast<DWORD>(buffer.size()),
                                           path);
  if (n == 1 && buffer[0] == u'\x1') return false;
  if (n > max_chars) return false;
  out.assign(buffer.data(), n);
  return true;
}

bool ReadNumber(const WCHAR* section, const WCHAR* key, const WCHAR* path, std::int32_t& out) {
  std::u16string text;
  if (!ReadKey(section, key, path, 63, text)) return false;
  std::string ansi;
  return WideToAnsiAlloc(text, ansi) && ParseInt32Text(ansi.c_str(), out);
}

// A multi-line text of at most `max_bytes` ANSI bytes.
bool ReadIniText(const WCHAR* section, const WCHAR* path, std::size_t max_bytes, std::u16string& out) {
  std::int32_t size = 0, lines = 0;
  if (!ReadNumber(section, u"Size", path, size) || !ReadNumber(section, u"Num", path, lines)) return false;
  // Size counts the text and its terminator; each line but the last adds
  // its CR LF, so a text of Size - 1 bytes has at most Size / 2 + 1 lines.
  if (size <= 0 || static_cast<std::size_t>(size) > max_bytes + 1 || lines <= 0 || lines > size / 2 + 1) return false;
  out.clear();
  for (std::int32_t i = 1; i <= lines; ++i) {
    std::u16string line;
    if (!ReadKey(section, (u"String" + Decimal(i)).c_str(), path, static_cast<std::size_t>(size), line)) return false;
    if (i > 1) out += u"\r\n";
    out += line;
    if (GetAnsiByteLength(out) + 1u > static_cast<std::size_t>(size)) return false;
  }
  return true;
}

// The list of NUL-ended entries a profile call gave; false when it filled
// the buffer (the file has more than it can take).
bool SplitList(const std::vector<WCHAR>& buffer, DWORD n, std::vector<std::u16string>& out) {
  if (n + 2 >= buffer.size()) return false;
  for (std::size_t i = 0; i < n;) {
    const std::u16string item(buffer.data() + i);
    if (item.empty()) break;
    out.push_back(item);
    i += item.size() + 1;
  }
  return true;
}

// A decimal number without sign of at most `digits` digits.
bool ParseDigits(std::u16string_view text, std::size_t digits, std::int32_t& out) {
  if (text.empty() || text.size() > digits) return false;
  out = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') return false;
    out = out * 10 + (c - u'0');
  }
  return true;
}

// The number after `letter` up to the next comma.
bool ParseMarginField(std::u16string_view value, char16_t letter, std::int32_t& out) {
  const std::size_t at = value.find(letter);
  if (at == std::u16string_view::npos) return false;
  std::u16string_view digits = value.substr(at + 1);
  digits = digits.substr(0, digits.find(u','));
  std::int32_t n = 0;
  if (!ParseDigits(digits, 5, n)) return false;
  out = n;
  return true;
}

// Whether a number fits the setting's stored width and, for a flag, is 0
// or 1.
bool NumberFits(DDMID id, vorl::SettingValueType type, std::int32_t value) {
  std::uint32_t mask = 0;
  if (vorl::GetFlagMask(vorl::to_u16(id), mask)) return value == 0 || value == 1;
  switch (type) {
    case vorl::SettingValueType::Byte:
      return value >= 0 && value <= 0xFF;
    case vorl::SettingValueType::Short:
      return value >= -0x8000 && value <= 0x7FFF;
    case vorl::SettingValueType::UShort:
      return value >= 0 && value <= 0xFFFF;
    case vorl::SettingValueType::Int32:
    case vorl::SettingValueType::Long:
    case vorl::SettingValueType::ULong:
    case vorl::SettingValueType::FontLong:
      return true;
    case vorl::SettingValueType::None:
    case vorl::SettingValueType::Text:
    case vorl::SettingValueType::LogFont:
      return false;
  }
  return false;
}

bool Refuse(std::string& why, std::string reason) {
  why = std::move(reason);
  return false;
}


// Reads and checks a whole export file against the importing printer's
// settings: its model, header, names, every setting it carries (only
// settings a user may set; never one that names a file or the sheet's own
// hand-over) and its margins. Empty `why` on success; else the reason.
bool ReadFavouriteFile(const WCHAR* path, std::uint8_t* current, std::uint8_t* priv, FavouriteFile& out,
                       std::string& why) {
  out = FavouriteFile{};
  why.clear();
  if (!path || !current) return Refuse(why, "no file");
  const SettingsView view = SettingsView::OfBlock(current, priv);
  std::u16string model_name, name, text;
  std::int32_t drv = 0, ddm = 0;
  const auto own_model = view.Text(DDMID::ModelName);
  if (!own_model) return Refuse(why, "the printer's model name cannot be read");
  if (!ReadKey(kHeader, u"Model Name", path, kModelNameChars, model_name) || model_name != *own_model)
    return Refuse(why, "another printer model");
  if (!ReadNumber(kHeader, u"DRVVersion", path, drv) || !ReadNumber(kHeader, u"DDMVersion", path, ddm) ||
      ddm < 0 || ddm > 0xFFFF || drv < 0 || drv > 0xFFFF)
    return Refuse(why, "versions missing or out of range");
  // The name and comment take the rule of the ones a user types.
  if (!ReadKey(kHeader, u"Sel Name", path, kFavouriteNameBytes, name) || !IsFavouriteName(name))
    return Refuse(why, "name missing, too long or of characters a name cannot hold");
  if (!ReadIniText(kCommentSection, path, kFavouriteCommentBytes, out.comment))
    return Refuse(why, "comment missing, too long or cut short");
  out.name = name;

  std::vector<WCHAR> buffer(kListChars, 0);
  const DWORD n = GetPrivateProfileSectionNamesW(buffer.data(), kListChars, path);
  std::vector<std::u16string> sections;
  if (!SplitList(buffer, n, sections)) return Refuse(why, "too many sections");
  bool margins = false;
  for (const std::u16string& section : sections) {
    if (section == kHeader || section == kCommentSection) continue;
    // Sections after the margins are not read.
    if (section == kMarginSection) {
      margins = true;
      break;
    }
    std::int32_t old_id = 0;
    DDMID id = DDMID::None;
    if (!ParseDigits(section, 5, old_id) || old_id > 0xFFFF ||
        !MapOldSettingId(static_cast<std::uint16_t>(old_id), &id, static_cast<std::uint16_t>(ddm)))
      return Refuse(why, "unknown section");
    vorl::DmaStatus status{};
    const vorl::SettingRangeEntry* entry = nullptr;
    const vorl::SettingTypeRow* row = vorl::FindSettingRow(id, status, &entry);
    if (!row || !entry || status != vorl::DmaStatus::Ok || entry->store == vorl::SettingStore::PrinterData ||
        row->type == vorl::SettingValueType::LogFont || Listed(id, kNotExported) || Listed(id, kNamesAFile))
      return Refuse(why, "a setting that cannot be imported");
    FavouriteFileSetting setting;
    setting.id = id;
    if (row->type == vorl::SettingValueType::Text) {
      setting.is_text = true;
      const std::size_t chars = row->max_size / 2;
      if (chars == 0 || !ReadIniText(section.c_str(), path, chars - 1, setting.text) ||
          setting.text.size() + 1 > chars)
        return Refuse(why, "a text that is cut short or too long");
    } else if (!ReadNumber(section.c_str(), u"Data", path, setting.number) ||
               !NumberFits(id, row->type, setting.number)) {
      return Refuse(why, "a value missing or out of range");
    }
    out.settings.push_back(std::move(setting));
  }
  if (!margins) return true;

  std::fill(buffer.begin(), buffer.end(), 0);
  const DWORD m = GetPrivateProfileSectionW(kMarginSection, buffer.data(), kListChars, path);
  std::vector<std::u16string> lines;
  if (!SplitList(buffer, m, lines)) return Refuse(why, "too many margin lines");
  for (const std::u16string& line : lines) {
    const std::size_t equals = line.find(u'=');
    std::int32_t paper = 0;
    FavouriteFileMargin margin;
    if (equals == std::u16string::npos || !ParseDigits(std::u16string_view(line).substr(0, equals), 5, paper))
      return Refuse(why, "a margin line without its paper");
    const std::u16string_view value = std::u16string_view(line).substr(equals + 1);
    std::int32_t l = 0, r = 0, t = 0, b = 0;
    if (!ParseMarginField(value, u'L', l) || !ParseMarginField(value, u'R', r) || !ParseMarginField(value, u'T', t) ||
        !ParseMarginField(value, u'B', b))
      return Refuse(why, "a margin line that cannot be read");
    margin.paper = Decimal(paper);
    margin.caller[0] = t;
    margin.caller[1] = b;
    margin.caller[2] = r;
    margin.caller[3] = l;
    out.margins.push_back(margin);
  }
  return true;
}

// Stores a checked file as favourite `number`: favourite 1's settings (in
// `baseline`) with the file's values on top, the device name of `current`,
// then its margins. The block stored is left in `out` (a SettingsBlock). 1
// done.
int StoreImportedFavourite(HANDLE printer, const FavouriteFile& file, std::uint8_t* baseline, std::uint8_t* current,
                           std::uint8_t* priv, int number, std::uint8_t* out) {
  if (!baseline || !current || !out) return 0;
  CopySettingsBlock(out, baseline, kRecordKindSettingsBlock);
  const SettingsView n = SettingsView::OfBlock(out, priv);
  if (n.CopyFrom(SettingsView::OfBlock(current, priv), DDMID::DeviceName) != SettingStatus::Ok) return 0;
  for (const FavouriteFileSetting& s : file.settings) {
    const SettingStatus status = s.is_text ? n.SetText(s.id, s.text) : n.SetNumber(s.id, s.number);
    if (status != SettingStatus::Ok) return 0;
  }
  // The block stays in this driver's layout: its own version settings are
  // kept, whatever layout the file's ids came from.
  (void)DeleteFavoritePaperMargins(printer, number);
  const DWORD user = 1;
  if (!WriteFavorite(printer, number, out, file.name.c_str(), file.comment.c_str(), &user)) return 0;
  if (file.margins.empty()) return 1;
  const auto orientation = n.Int(DDMID::Orientation);
  if (!orientation) return 0;
  for (const FavouriteFileMargin& m : file.margins)
    if (!WriteFavoritePaperMargin(printer, number, *orientation, m.paper.c_str(), m.caller)) return 0;
  return WriteFavoritePaperMarginCount(printer, number, static_cast<DWORD>(file.margins.size()));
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
  FavouriteFile file;
  std::string why;
  std::vector<std::uint8_t> baseline;
  std::vector<std::uint8_t> imported(kSettingsBlockBytes, 0);
  const int number = FreeFavouriteNumber(info);
  const bool read = number != 0 && ReadFavouriteFile(path, current, priv, file, why) &&
                    ReadBaseline(sheet, current, priv, baseline);
  if (!read || !StoreImportedFavourite(sheet->printer, file, baseline.data(), current, priv, number, imported.data())) {
    ShowMessage(page, MB_ICONWARNING | MB_OK,
                FormatGivenTexts(vorlres::id(StringId::kFavouriteImportFailed), {std::u16string(path)}));
    return 0;
  }
  OpenNotices notices;
  if (!CheckSettingsOnOpen(sheet->printer, sheet->model, imported.data(), priv, false, kOpenCheckRules, true,
                           vorlres::id(StringId::kAppliedChanges), page, sheet->kind, notices))
    return 0;
  const std::u16string message = notices[0].empty() ? notices[1] : notices[0];
  if (!message.empty()) {
    const std::u16string what = LoadResourceText(vorlres::id(StringId::kFavouritesLabel));
    ShowMessage(page, MB_ICONWARNING | MB_OK,
                FormatGivenTexts(vorlres::id(StringId::kImportedFavouriteRepaired), {what, file.name, message}));
    if (!WriteFavorite(sheet->printer, number, imported.data(), nullptr, nullptr, nullptr)) return 0;
  }
  info->organised.push_back(FavouriteEntry{file.name, file.comment, true, number});
  SendDlgItemMessageW(page, kList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(file.name.c_str()));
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
    SetFocus(GetDlgItem(page, kRename));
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
    if (!path.empty() &&
        ReadFavouriteSettings(sheet, entry.number, current, priv, favourite.data(), nullptr, nullptr, nullptr) &&
        ReadBaseline(sheet, current, priv, baseline))
      (void)ExportFavouriteFile(sheet->model, favourite.data(), baseline.data(), priv,
                                DialogItemText(page, kRename, static_cast<int>(kFavouriteNameBytes)),
                                DialogItemText(page, kComment, static_cast<int>(kFavouriteCommentBytes)), sheet->printer,
                                entry.number, path.c_str());
  }
  return view.SetText(DDMID::ExportPath, u"") == SettingStatus::Ok ? result : 0;
}

}  // namespace vorlui
