// The sheet host: the sheet's state, its pages through compstui, and what
// OK stores.
#include "sheet/sheet_host.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "controls/control_event.h"
#include "controls/feature_slots.h"
#include "controls/open_checks.h"
#include "controls/page_data.h"
#include "controls/page_rows.h"
#include "controls/sheet_state.h"
#include "core/utilities/module_activation.h"
#include "pages/favourites/favourites.h"
#include "pages/shared/preview_tooltips.h"
#include "pages/shared/summary_icons.h"
#include "pclcommon/base/module_setup.h"
#include "pclcommon/base/resource_ids.h"
#include "pclcommon/base/text_services.h"
#include "pclcommon/defaults/default_settings.h"
#include "pclcommon/devmode/devmode_merge.h"
#include "pclcommon/devmode/printer_data_upgrade.h"
#include "pclcommon/model/model_context.h"
#include "pclcommon/model/model_records.h"
#include "pclcommon/papers/paper_slots.h"
#include "pclcommon/papers/papers_forms.h"
#include "pclcommon/settings/settings_records.h"
#include "pclcommon/stores/chunked_printer_data.h"
#include "pclcommon/stores/settings_snapshot.h"
#include "pclcommon/stores/user_setting_info.h"
#include "drivershared/handles.h"
#include "drivershared/last_error.h"
#include "pclshared/user_setting_record.h"
#include "sheet/page_assembly.h"

using vorl::DDMID;

namespace vorlui {
namespace {

// Passed to each ValidateSettingValue call below, where the answer is read three ways: below 0
// fails the whole operation, 0 means the caller's value is not used, above 0 means it is accepted.
constexpr std::uint16_t kValidateOperation = 2;
constexpr std::uint16_t kMergeFromSheet = 2;

// FORM_INFO_1W takes thousandths of a millimetre, so a custom paper's form is registered as 210 mm
// by 297 mm, whatever size its model record holds.
constexpr LONG kCustomFormWidthMicrometres = 210000;
constexpr LONG kCustomFormLengthMicrometres = 297000;
// Paper records hold tenths of a millimetre: a width of 2100 becomes 2100 * 100 = 210000, which is
// 210 mm.
constexpr LONG kMicrometresPerTenthMm = 100;
// The count includes the terminating zero, so a form name has at most 63 characters.
constexpr int kPaperNameChars = 64;

// The public part a DEVMODE of a caller without driver data is cut to.
constexpr std::size_t kPublicDevmodeBytes = kDevmodePublicSize;

constexpr const WCHAR* kDsDriverKey = u"DsDriver";
constexpr const WCHAR* kDuplexSupportedValue = u"printDuplexSupported";
constexpr const WCHAR* kStaplingSupportedValue = u"printStaplingSupported";

// Working buffers freed when they go out of scope.
struct WorkingBuffers {
  SettingsBuffers b;
  // The functions below leave early at many points; the destructor spares each of those returns
  // its own cleanup.
  ~WorkingBuffers() { FreeSettingsBuffers(b); }
};

// Whether the model's default of IdentityTextRequest is a number other than 0.
bool ModelDefaultSet(ModelContext* model) {
  std::uint16_t type = 0;
  std::int32_t size = 0;
  alignas(8) std::uint8_t slot[8] = {};
  // A default that cannot be read counts as not set, and there is then nothing to release.
  if (GetSettingDefault(model, DDMID::IdentityTextRequest, &type, &size, slot) != 1) return false;
  // The answer is worked out before the release below, because the slot's value must not be read
  // after it.
  const bool set = type == kValueInt32 && TypedValueToInt(type, slot) != 0;
  ReleaseSettingDefault(DDMID::IdentityTextRequest, slot, type);
  return set;
}

// The sheet's title: the printer name the caller gave, else the sheet's own.
LPWSTR SheetTitle(int sheet_type, const PROPSHEETUI_INFO* info, SheetState* sheet) {
  // The header behind lParamInit has a different layout for each sheet type, so sheet_type must
  // match the export that started the sheet.
  LPWSTR given = nullptr;
  if (sheet_type == kDocumentSheet) {
    if (const auto* h = reinterpret_cast<const DOCUMENTPROPERTYHEADER*>(info->lParamInit)) given = h->pszPrinterName;
  } else if (const auto* h = reinterpret_cast<const DEVICEPROPERTYHEADER*>(info->lParamInit)) {
    given = h->pszPrinterName;
  }
  // The text is not copied: the result points into the caller's header or into the SheetState, so
  // it is valid only as long as that owner.
  return given ? given : sheet->printer_name.data();
}

// A sheet that cannot be made or shown: the user is told why, and the
// failure's cause stays the last error.
void TellSheetNotShown() {
  // Read before anything else, since showing the message can change the last error. A cause of 0
  // is shown as ERROR_GEN_FAILURE, but the value put back is still 0.
  const DWORD error = GetLastError();
  TellNotShown(nullptr, error != ERROR_SUCCESS ? error : ERROR_GEN_FAILURE);
  SetLastError(error);
}

// Handles the INIT reason: makes the state, hands the pages to compstui, builds the feature table,
// then checks the settings. After a failed step `ok` keeps the later dependent steps from running,
// and a single exit at the end frees everything. A null lParamInit leaves `data` null and fails at
// once, which is why the header casts further down need no null check.
LONG InitSheet(int sheet_type, PROPSHEETUI_INFO* info) {
  PageData* data = nullptr;
  if (sheet_type == kDocumentSheet) {
    if (const auto* h = reinterpret_cast<const DOCUMENTPROPERTYHEADER*>(info->lParamInit))
      data = CreateSheetState(h->hPrinter, h->pdmIn, h->fMode, kDocumentSheet);
  } else if (const auto* h = reinterpret_cast<const DEVICEPROPERTYHEADER*>(info->lParamInit)) {
    data = CreateSheetState(h->hPrinter, nullptr, 0, kDeviceSheet);
  }
  if (!data) {
    TellSheetNotShown();
    return -1;
  }
  SheetState* sheet = data->sheet;
  // CreateSheetState closes the model it worked with, so the sheet opens one of its own here;
  // FreeSheetState closes it.
  if (!sheet->model) sheet->model = OpenModelDatabase(sheet->printer);
  sheet->compstui = info->pfnComPropSheet;
  sheet->compstui_handle = info->hComPropSheet;
  if (sheet_type == kDeviceSheet) {
    const auto* h = reinterpret_cast<const DEVICEPROPERTYHEADER*>(info->lParamInit);
    sheet->kind = kSheetDevice;
    // The flag says what is forbidden and may_edit what is allowed, hence the inversion.
    // SaveDeviceSheetSettings later passes may_edit on to SavePrinterData.
    sheet->may_edit = (h->Flags & DPS_NOPERMISSION) ? 0 : 1;
  } else {
    const auto* h = reinterpret_cast<const DOCUMENTPROPERTYHEADER*>(info->lParamInit);
    sheet->may_edit = (h->fMode & DM_NOPERMISSION) ? 0 : 1;
    sheet->kind = (h->fMode & DM_USER_DEFAULT) ? kSheetUserDefaults : kSheetDocument;
  }
  // The sheet fails with the cause of its first step that failed.
  FirstFailure first;
  bool ok = first.Note(sheet->model && sheet->compstui && ReadModelFeatures(sheet, sheet->model));
  LoadMeasureUnit(sheet);

  const PageListKind kind = sheet_type == kDeviceSheet ? PageListKind::kDevice : PageListKind::kDocument;
  // The pages and the feature table are both built from this one list, so they agree on which
  // variant of a page the sheet uses.
  const std::vector<const PageGroupEntry*> flat =
      ok ? CollectSheetPages(kind, sheet) : std::vector<const PageGroupEntry*>{};
  std::vector<PROPSHEETPAGEW> pages = ok ? BuildPropertyPages(flat, sheet) : std::vector<PROPSHEETPAGEW>{};
  ok = ok && first.Note(!pages.empty());
  {
    ScopedActivation activation;
    for (PROPSHEETPAGEW& p : pages) {
      if (!ok) break;
      p.dwFlags |= PSP_USECALLBACK;
      p.hInstance = GetResourceInstance();
      // Each page record carries the same PageData pointer, so the PageData has to outlive the
      // pages.
      p.lParam = reinterpret_cast<LPARAM>(data);
      p.pfnCallback = FollowPageMaking;
      HPROPSHEETPAGE page = CreatePropertySheetPageW(&p);
      const LONG_PTR added =
          first.Note(page != nullptr)
              ? sheet->compstui(sheet->compstui_handle, CPSFUNC_ADD_HPROPSHEETPAGE, reinterpret_cast<LPARAM>(page), 0)
              : 0;
      // Reached with 0 both when the page could not be created and when compstui refused it. Only
      // a refused page still belongs to this code and is destroyed here; those added before it are
      // compstui's.
      if (!first.Note(added != 0)) {
        if (page) DestroyPropertySheetPage(page);
        ok = false;
        break;
      }
      sheet->page_handles.push_back(added);
    }
  }
  LoadDriverHelpFile(sheet);
  // Without a table the sheet fails on the next line; on an earlier failure the null is harmless,
  // as `ok` is already false.
  sheet->feature_table = ok ? CreateFeatureTable(flat) : nullptr;
  ok = ok && first.Note(sheet->feature_table != nullptr);
  // The settings the sheet opens with are repaired before the user sees
  // them; what changed is told when the first page shows. A form the model
  // knows by name keeps its paper.
  ok = ok && first.Note(CheckSettingsOnOpen(sheet->printer, sheet->model, data->current.settings, data->current.priv,
                                            true, kOpenCheckRules | kOpenCheckOutputSize,
                                            (sheet->kind & kSheetKindDocumentBit) != 0,
                                            vorlres::id(vorlres::StringId::kAppliedChanges), nullptr, sheet->kind,
                                            sheet->pending) == 1);
  if (ok) {
    // The later reasons find the sheet through UserData. It is set only once every step has
    // succeeded, so a failed INIT never leaves a pointer to freed state behind.
    info->UserData = reinterpret_cast<ULONG_PTR>(data);
    info->Result = 0;
    return 1;
  }
  // The order matters: freeing can change the last error, so the recorded cause is restored after
  // it, and TellSheetNotShown reads that cause from the last error.
  FreeSheetState(data);
  first.Restore();
  TellSheetNotShown();
  return -1;
}

}  // namespace

// Layers the settings in working buffers: the printer's DEVMODE and private record first, then the
// caller's DEVMODE over them, then the custom paper slots, and last the extension the previous
// sheet kept. Only then is the PageData made from the result. Any early return frees the buffers,
// the model and the printer information through their owners.
PageData* CreateSheetState(HANDLE printer, const DEVMODEW* devmode, DWORD, int sheet_type) {
  UniqueModelContext model(OpenModelDatabase(printer));
  WorkingBuffers work;
  if (!model || !InitSettingsBuffers(work.b)) return nullptr;
  const SettingsView settings = SettingsView::OfBlock(work.b.settings, work.b.priv);

  std::int32_t size = static_cast<std::int32_t>(kDriverDevmodeBytes);
  std::int32_t converted = 0;
  // Fills the DEVMODE part of the working buffers and also returns the printer's information,
  // whose printer and port names are copied into the sheet below.
  GlobalPtr<PRINTER_INFO_2W> info(
      RefreshPrinterDevMode(printer, model.get(), reinterpret_cast<DEVMODEW*>(work.b.settings), &size, &converted));
  if (!info || !UpgradePrinterData(printer, work.b.priv, model.get())) return nullptr;

  // A caller's DEVMODE whose size is not one the driver knows is ignored;
  // one whose size cannot be read fails the sheet.
  auto* caller = const_cast<DEVMODEW*>(devmode);
  const int size_valid = caller ? ValidateSettingValue(model.get(), DDMID::Size, caller, nullptr, kValidateOperation) : 0;
  if (size_valid < 0) return nullptr;
  // 0 covers both no DEVMODE and one of unknown size; the sheet then opens with the printer's own
  // settings.
  if (size_valid) {
    // The public and driver parts together, as the caller states them: a dmSize of 220 with a
    // dmDriverExtra of 1312 gives 1532 bytes.
    const std::size_t bytes = static_cast<std::size_t>(caller->dmSize) + caller->dmDriverExtra;
    if (!MergeDevmodeSettings(model.get(), work.b.settings, caller, bytes, work.b.priv, printer, kMergeFromSheet))
      return nullptr;
  }
  // A user may open a sheet without the right to add forms; the sheet then
  // works with the forms there are.
  AddModelForms(printer, model.get());
  // One slot that fails ends the whole sheet, unlike a form that could not be added just above.
  for (unsigned n = 0; n < vorl::kCustomPaperSlots; ++n)
    if (!StoreCustomSlotSize(printer, static_cast<std::uint16_t>(n), settings)) return nullptr;

  // This and the registry path are the last things needed from the local model, so both are read
  // before reset() lets it go.
  const bool model_default = ModelDefaultSet(model.get());
  ModelText registry_path;
  const bool have_path = ReadModelRegistryPath(model->model, 0, registry_path) == kPclOk && registry_path.present();
  model.reset();

  // Until release() below, an early return deletes the SheetState by itself, without the cleanup
  // FreeSheetState does. Whatever is attached to it by then has to be freed by hand.
  std::unique_ptr<SheetState> sheet(new (std::nothrow) SheetState);
  if (!sheet) return nullptr;
  sheet->printer = printer;
  sheet->model_default = model_default;
  if (info->pPrinterName) sheet->printer_name = info->pPrinterName;
  if (have_path) sheet->registry_path = registry_path.view();
  if (info->pPortName) sheet->port_name = info->pPortName;

  // Has to follow the merge: it reads SnapshotFilePath and SettingsInUserStore from these buffers,
  // so the caller's DEVMODE decides which snapshot is loaded.
  if (!RestoreSheetSettings(printer, work.b, sheet_type)) return nullptr;

  if (!CreateFavouritesInfo(sheet.get())) return nullptr;
  PageData* data = CreatePageData(nullptr, sheet.get(), work.b, nullptr);
  if (!data) {
    // The unique_ptr deletes only the SheetState, so the favourites information made just before
    // is freed explicitly.
    FreeFavouritesInfo(sheet.get());
    return nullptr;
  }
  // From here the sheet is reached through data->sheet, and FreeSheetState deletes it together
  // with the PageData.
  sheet.release();
  return data;
}

// Accepts null, and a PageData without a sheet. The helpers that take the sheet read their
// resources from it, so they run before the delete.
void FreeSheetState(PageData* data) {
  if (!data) return;
  if (SheetState* sheet = data->sheet) {
    CloseModelDatabase(sheet->model);
    FreeFeatureTable(sheet->feature_table);
    FreeControlBackgrounds(sheet->backgrounds);
    FreePreviewTooltips(sheet);
    FreeSummaryIcons(sheet);
    FreeFavouritesInfo(sheet);
    for (HFONT& font : sheet->sample_fonts)
      if (font) DeleteObject(font);
    delete[] sheet->watermark_fonts;
    delete[] sheet->new_watermark_name;
    FreeSheetTitleStrings(sheet);
    // Matches the release() in CreateSheetState, which left the SheetState without another owner.
    delete sheet;
  }
  FreePageData(&data);
}

LONG HandlePropertySheetUi(int sheet_type, PROPSHEETUI_INFO* info, LPARAM lParam) {
  if (!info) return -1;
  // Handled before UserData is looked at, because INIT is the step that sets it. For every later
  // reason a null UserData means there is no sheet to act on.
  if (info->Reason == PROPSHEETUI_REASON_INIT) return InitSheet(sheet_type, info);
  auto* data = reinterpret_cast<PageData*>(info->UserData);
  if (!data) return -1;
  switch (info->Reason) {
    case PROPSHEETUI_REASON_GET_INFO_HEADER: {
      auto* header = reinterpret_cast<PROPSHEETUI_INFO_HEADER*>(lParam);
      if (!header) return -1;
      // The sheet keeps its Apply button: the pages' apply step keeps what
      // was applied, and Cancel after an Apply puts it back.
      header->Flags = PSUIHDRF_PROPTITLE;
      header->hInst = GetResourceInstance();
      header->IconID = vorlres::id(vorlres::IconId::kSheetIcon);
      // compstui gets a borrowed pointer here; the sheet's own name stays valid until DESTROY
      // frees the state.
      header->pTitle = SheetTitle(sheet_type, info, data->sheet);
      return 1;
    }
    case PROPSHEETUI_REASON_DESTROY:
      // Made, but never shown: its first page could not be made, or the
      // sheet around the pages.
      if (!data->first_page) TellSheetNotShown();
      // Only sheets whose kind has the document bit take part in saving a favourite. Null settings
      // tell the save that nothing was applied.
      if (data->sheet && (data->sheet->kind & kSheetKindDocumentBit)) {
        // After OK, or Cancel after an Apply (which puts the applied copy
        // back), the sheet's current settings are the applied ones.
        const bool applied = data->sheet->applied == 1 && AreSettingsBuffersValid(data->current);
        SaveSheetFavouriteOnClose(data->sheet, applied ? data->current.settings : nullptr,
                                  applied ? data->current.priv : nullptr);
      }
      // Comes after the favourite is saved, since that step reads both the sheet and its current
      // settings.
      FreeSheetState(data);
      // Cleared so that a further call for this sheet answers -1 instead of using the freed state.
      info->UserData = 0;
      return 1;
    case PROPSHEETUI_REASON_SET_RESULT:
      return 0;
    default:
      return -1;
  }
}

LONG RunCommonPropertySheet(HWND parent, PFNPROPSHEETUI function, LPARAM lParam, DWORD* result) {
  // Covers both the loading of compstui.dll and the whole run of the sheet, as it ends only when
  // the function returns.
  ScopedActivation activation;
  HMODULE compstui = LoadLibraryA("compstui.dll");
  if (!compstui) return -1;
  using Run = LONG(WINAPI*)(HWND, PFNPROPSHEETUI, LPARAM, LPDWORD);
  const auto run = reinterpret_cast<Run>(GetProcAddress(compstui, "CommonPropertySheetUIW"));
  // The call returns once the sheet is closed, so the module can be freed right after it. A
  // missing entry point takes the same path and frees the module too.
  const LONG answer = run ? run(parent, function, lParam, result) : -1;
  FreeLibrary(compstui);
  return answer;
}

// Works in three steps: get the best printer handle available, compare the stored record's version
// with the sheet's, then write the user settings and the record. The result becomes false when
// something that should have been stored was not; leaving a newer record alone still counts as
// success.
bool SaveDeviceSheetSettings(PageData* data) {
  if (!data || !data->sheet) return false;
  SheetState* sheet = data->sheet;
  std::uint8_t* priv = data->current.priv;
  // Without the printer's information nothing is stored: the user's OK
  // must not be reported as kept.
  GlobalPtr<PRINTER_INFO_2W> info(static_cast<PRINTER_INFO_2W*>(GetPrinterInfoAlloc(sheet->printer, 2)));
  bool stored_all = info != nullptr;
  if (info) {
    HANDLE own = nullptr;
    PRINTER_DEFAULTSW access{nullptr, nullptr, PRINTER_ALL_ACCESS};
    // Tries for full access by name. If that fails, the sheet's own handle is used and the writes
    // succeed or fail with whatever rights it has.
    if (!info->pPrinterName || !OpenPrinterW(info->pPrinterName, &own, &access)) own = nullptr;
    // Closes only the handle opened here; the sheet's handle is never given to it.
    UniquePrinter opened(own);
    const HANDLE printer = own ? own : sheet->printer;
    // A sheet opened before the stored record was last saved does not
    // overwrite it.
    void* stored = nullptr;
    std::int32_t stored_size = 0;
    bool save = true;
    // When no record can be read there is nothing newer to protect, and `save` stays true.
    if (ReadChunkedPrinterData(printer, &stored_size, static_cast<std::int32_t>(PrinterDataBlob::kPrinterData), &stored,
                               0)) {
      GlobalPtr<std::uint8_t> held(static_cast<std::uint8_t*>(stored));
      // A stored blob shorter than a full record is not looked into: its version becomes a failed
      // result, the comparison is skipped and the record is written.
      const auto stored_version = static_cast<std::size_t>(stored_size) >= kPrinterDataRecordBytes
                                      ? SettingsView::OfBlock(nullptr, held.get()).Unsigned(DDMID::RecordVersion2)
                                      : SettingResult<std::uint32_t>(SettingStatus::Failed);
      const auto own_version = SettingsView::OfBlock(nullptr, priv).Unsigned(DDMID::RecordVersion2);
      // Only the low 16 bits count. A stored 0x00010005 against an own 0x00020004 compares 5 with
      // 4 and is kept, although the whole number is smaller. Equal versions are written.
      if (stored_version && own_version && (*stored_version & 0xFFFF) > (*own_version & 0xFFFF)) save = false;
    }
    if (save) {
      // A user's choices that were not stored are not reported as kept.
      std::uint8_t user[kUserSettingInfoBytes] = {};
      stored_all = ExtractUserSettingInfo(printer, priv, user) &&
                   WriteUserSettingInfo(printer, user, kUserSettingInfoSectionB) == 1;
      // The save stands to the left of && so that it runs even if the user settings failed; the
      // other way round, one failure would also lose the record.
      stored_all = SavePrinterData(printer, priv, sheet->may_edit ? 1 : 0) == 1 && stored_all;
    }
  }
  // The directory service's copy only mirrors the record; a user who may not
  // administer the printer cannot write it.
  (void)WriteDsDriverCapabilities(sheet->printer, priv);
  return stored_all;
}

bool WriteDsDriverCapabilities(HANDLE printer, std::uint8_t* priv) {
  const SettingsView record = SettingsView::OfBlock(nullptr, priv);
  // A setting that cannot be read counts as 0, so the printer is then published as not having the
  // feature.
  BYTE duplex = record.Int(DDMID::DuplexUnit).value_or(0) != 0 ? 1 : 0;
  const bool stapler = record.Int(DDMID::Stapler).value_or(0) != 0 || record.Int(DDMID::StaplingUnit2).value_or(0) != 0;
  // Needs a stapling unit and a StapleFunction of exactly 1. With Stapler 0, StaplingUnit2 1 and
  // StapleFunction 1 the byte is 1; with StapleFunction 2 it is 0.
  BYTE stapling = stapler && record.Int(DDMID::StapleFunction).value_or(0) == 1 ? 1 : 0;
  // Each result is kept in its own variable so that the second value is written even when the
  // first fails.
  const bool wrote_duplex =
      SetPrinterDataExW(printer, kDsDriverKey, kDuplexSupportedValue, REG_BINARY, &duplex, 1) == ERROR_SUCCESS;
  const bool wrote_stapling =
      SetPrinterDataExW(printer, kDsDriverKey, kStaplingSupportedValue, REG_BINARY, &stapling, 1) == ERROR_SUCCESS;
  return wrote_duplex && wrote_stapling;
}

int AddModelForms(HANDLE printer, ModelContext* model) {
  if (!printer || !model) return 0;
  int result = 1;
  // Model records are counted from 1, and the first index without a record ends the walk. Papers
  // that are skipped or fail to be added do not end it.
  for (std::uint16_t index = 1;; ++index) {
    ModelRecordKind kind{};
    ModelRecordPtr record;
    if (GetModelRecordByIndex(false, model->model, model->base, DDMID::ModelPaper, index, kind, record) != kPclOk ||
        !record)
      break;
    const auto* paper = dynamic_cast<const ModelPaperRecord*>(record.get());
    if (!paper) continue;
    const std::uint16_t id = paper->key;
    const bool custom = IsCustomPaperId(id);
    WCHAR name[kPaperNameChars] = {};
    if (custom) {
      // A custom paper is named after its slot index rather than by the text in its record.
      if (!MakeUserDefinedPaperName(CustomPaperIdToIndex(id), name, kPaperNameChars)) continue;
    } else if (!paper->name.present() || paper->name.view().size() >= kPaperNameChars) {
      continue;
    } else {
      std::copy(paper->name.view().begin(), paper->name.view().end(), name);
    }
    DWORD needed = 0;
    // Asks with an empty buffer: ERROR_INSUFFICIENT_BUFFER means the spooler found a form of that
    // name and only lacked room to return it, so there is nothing to add.
    if (GetFormW(printer, name, 1, nullptr, 0, &needed) || GetLastError() == ERROR_INSUFFICIENT_BUFFER) continue;
    if (IsBuiltinForm(printer, PaperIdToFormIndex(id))) continue;
    FORM_INFO_1W form{};
    form.Flags = FORM_USER;
    form.pName = name;
    form.Size.cx = custom ? kCustomFormWidthMicrometres : paper->size.first.width * kMicrometresPerTenthMm;
    form.Size.cy = custom ? kCustomFormLengthMicrometres : paper->size.first.height * kMicrometresPerTenthMm;
    // The margins come as two corners: `first` holds left and bottom, `second` holds right and
    // top. The spooler wants edges measured from the top left, so right and bottom are subtracted
    // from the size. On a form 210000 wide with side margins of 42, left is 4200 and right is
    // 210000 - 4200 = 205800.
    form.ImageableArea.left = paper->margins.first.width * kMicrometresPerTenthMm;
    form.ImageableArea.top = paper->margins.second.height * kMicrometresPerTenthMm;
    form.ImageableArea.right = form.Size.cx - paper->margins.second.width * kMicrometresPerTenthMm;
    form.ImageableArea.bottom = form.Size.cy - paper->margins.first.height * kMicrometresPerTenthMm;
    // A refused form only turns the result to 0; the remaining papers are still tried.
    if (!AddFormW(printer, 1, reinterpret_cast<LPBYTE>(&form))) result = 0;
  }
  return result;
}

LONG MergeDocumentPropertiesSilently(DOCUMENTPROPERTYHEADER* header) {
  if (!header) return -1;
  // The caller's buffer holds what it said it holds, not what we answer.
  const DWORD room = header->cbOut;
  // Set before any check that can fail, so the caller learns the full size even when the call then
  // answers -1.
  header->cbOut = static_cast<DWORD>(kDriverDevmodeBytes);
  if (header->fMode == 0 || !header->pdmOut) return static_cast<LONG>(kDriverDevmodeBytes);
  // A mode with neither output bit asks for nothing to be written, so it is refused before the
  // model is opened.
  if (!(header->fMode & (DM_UPDATE | DM_COPY))) return -1;
  UniqueModelContext model(OpenModelDatabase(header->hPrinter));
  WorkingBuffers work;
  if (!model || !InitSettingsBuffers(work.b)) return -1;
  std::int32_t size = static_cast<std::int32_t>(kDriverDevmodeBytes);
  std::int32_t converted = 0;
  GlobalPtr<PRINTER_INFO_2W> info(RefreshPrinterDevMode(
      header->hPrinter, model.get(), reinterpret_cast<DEVMODEW*>(work.b.settings), &size, &converted));
  if (!info || !UpgradePrinterData(header->hPrinter, work.b.priv, model.get())) return -1;
  DEVMODEW* in = header->pdmIn;
  const int size_check = in ? ValidateSettingValue(model.get(), DDMID::Size, in, nullptr, kValidateOperation) : 0;
  if (size_check < 0) return -1;
  const bool size_valid = size_check > 0;
  // With DM_USER_DEFAULT, or with a DEVMODE of unknown size, the caller's settings are left out
  // and the printer's own are returned.
  if (in && !(header->fMode & DM_USER_DEFAULT) && size_valid) {
    const std::size_t bytes = static_cast<std::size_t>(in->dmSize) + in->dmDriverExtra;
    if (!MergeDevmodeSettings(model.get(), work.b.settings, in, bytes, work.b.priv, header->hPrinter, kMergeFromSheet))
      return -1;
  }
  // A caller without driver data of its own gets the public part only.
  std::size_t copy = kDriverDevmodeBytes;
  // SpecVersion is checked only in a DEVMODE whose size was accepted. The check also runs under
  // DM_USER_DEFAULT, so there the caller's DEVMODE still decides how much is copied back.
  const int version_valid =
      in && size_valid ? ValidateSettingValue(model.get(), DDMID::SpecVersion, in, nullptr, kValidateOperation) : 0;
  if (version_valid < 0) return -1;
  if (version_valid > 0) {
    const auto extra = SettingsView::OfDevmode(in, nullptr).Unsigned(DDMID::DriverExtra);
    // A DriverExtra that is missing or 0 marks a caller that knows only the public part. Without
    // an input DEVMODE the full size is copied.
    if (!extra || *extra == 0) copy = kPublicDevmodeBytes;
  }
  // Compared with the size chosen above, so a buffer for the public part alone is enough for such
  // a caller. A buffer of exactly that size fits.
  if (room < copy) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return -1;
  }
  std::memcpy(header->pdmOut, work.b.settings, copy);
  // The copied header still states the driver part's size, which was not copied. Setting it to 0
  // keeps a reader from looking for data past the end of the public part.
  if (copy == kPublicDevmodeBytes &&
      SettingsView::OfDevmode(header->pdmOut, nullptr).SetNumber(DDMID::DriverExtra, 0) != SettingStatus::Ok)
    return -1;
  return 1;
}

bool MayChangePrinterData(HANDLE printer) {
  GlobalPtr<PRINTER_INFO_2W> info(static_cast<PRINTER_INFO_2W*>(GetPrinterInfoAlloc(printer, 2)));
  if (!info || !info->pPrinterName) return false;
  // The given handle may have been opened with fewer rights, so the answer comes from opening the
  // printer again by name with full access. That handle is closed at once, as only the success of
  // the open matters.
  HANDLE admin = nullptr;
  PRINTER_DEFAULTSW access{nullptr, nullptr, PRINTER_ALL_ACCESS};
  if (!OpenPrinterW(info->pPrinterName, &admin, &access)) return false;
  ClosePrinter(admin);
  return true;
}

}  // namespace vorlui
