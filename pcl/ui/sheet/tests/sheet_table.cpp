#include "sheet_table.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "controls/control_types.h"
#include "controls/engine_records.h"
#include "controls/option_lists.h"
#include "drivershared/base64.h"
#include "drivershared/scrambler.h"
#include "pages/colour/colour_page.h"
#include "pages/device/device_pages.h"
#include "pclcommon/devmode/printer_data_upgrade.h"
#include "pclcommon/model/model_query.h"
#include "pclcommon/papers/papers_forms.h"
#include "pclcommon/settings/settings_records.h"
#include "pclcommon/stores/chunked_printer_data.h"
#include "pclcommon/stores/settings_snapshot.h"
#include "pclcommon/stores/user_setting_info.h"
#include "pclcommon/stores/user_store.h"
#include "sheet/page_assembly.h"
#include "sheet_steps.h"
#include "sheet_table_user.h"
#include "vplat/driver_ui.h"
#include "vplat/machine.h"
#include "vplat/message_box_services.h"
#include "vplat/module_services.h"
#include "vplat/registry.h"
#include "vplat/user.h"
#include "vplat/user/driver.h"
#include "xl_decoder.h"

namespace vorlui_test {
namespace {

namespace ui = vplat::ui;
using vorl::DDMID;

// The engine's own message: a page writes its page index at lParam.
constexpr UINT kAskPageIndex = 2529;

// The control rows of a page index as the driver's tables hold them (the
// colour page's variant by the template the page was made from).
const vorlui::FeatureSlot* SlotOf(int page_index, int template_id) {
  if (page_index == vorlui::kColourPageIndex && template_id == 537) return &vorlui::kMonochromeColourPageSlot;
  if (page_index == vorlui::kDeviceOwnerButtonPageIndex) return &vorlui::kDeviceFeaturePageSlot;
  if (page_index == vorlui::kOwnerDialogIndex) return &vorlui::kOwnerDialogSlot;
  for (const auto kind : {vorlui::PageListKind::kDocument, vorlui::PageListKind::kDevice})
    for (const vorlui::PageGroupEntry* e : vorlui::CollectSheetPages(kind, nullptr))
      if (e->page_index == page_index && e->slot) return e->slot;
  return nullptr;
}

}  // namespace

// The scrambler's key, known here so that a scrambled code reads back.
constexpr std::array<std::uint8_t, 4> kKey = {1, 2, 3, 4};

void TableFixture::SetUp() {
  SheetFixture::SetUp();
  if (HasFatalFailure()) return;
  LoadDriverSettings();
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, kScramblerKeyPath, 0, nullptr, 0, KEY_WRITE, nullptr,
                                           &key, nullptr));
  EXPECT_EQ(ERROR_SUCCESS, RegSetValueExW(key, kScramblerKeyValue, 0, REG_BINARY, kKey.data(), 4));
  RegCloseKey(key);
}

std::u16string TableFixture::Unscrambled(std::u16string_view stored) {
  const std::string encoded = Utf8(std::u16string(stored));
  std::vector<std::uint8_t> bytes(3 * ((encoded.size() + 3) / 4) + 3);
  std::int32_t length = 0;
  if (Base64Decode(encoded.data(), static_cast<std::int32_t>(encoded.size()), bytes.data(), &length,
                   static_cast<std::int32_t>(bytes.size())) != 0)
    return u"?";
  std::u16string text;
  for (std::size_t i = 0; i < static_cast<std::size_t>(length); ++i)
    text.push_back(static_cast<char16_t>(bytes[i] ^ kKey[i % 4]));
  return text;
}

void TableFixture::TearDown() {
  model_.reset();
  SheetFixture::TearDown();
}

namespace {

// A page or dialog read against the control rows of its page index: the
// controls a user can reach now, with the settings behind them.
std::optional<TableTarget> ReadTarget(HWND window, int template_id, bool dialog, const WalkWay& way) {
  std::int32_t index = -1;
  SendMessageW(window, kAskPageIndex, 0, reinterpret_cast<LPARAM>(&index));
  const vorlui::FeatureSlot* slot = index >= 0 ? SlotOf(index, template_id) : nullptr;
  if (!slot) return std::nullopt;
  TableTarget t;
  t.template_id = template_id;
  t.page_index = index;
  t.dialog = dialog;
  t.way = way;
  std::set<const void*> groups;  // value buttons by their descriptor
  for (std::uint16_t i = 0; i < slot->item_count; ++i) {
    const vorlui::ControlItem& item = slot->items[i];
    if (item.control_id == vorlui::kNone || item.option_count <= 0 || !item.options) continue;
    const HWND control = GetDlgItem(window, item.control_id);
    if (!Usable(control)) continue;
    // A box that only shows a value takes none.
    if (item.control_type == vorlui::kTypeEdit && (StyleOf(control) & ES_READONLY)) continue;
    TableControl c;
    c.template_id = template_id;
    c.id = item.control_id;
    for (std::int32_t k = 0; k < item.option_count; ++k) c.settings.push_back(item.options[k].id);
    c.setting = c.settings.front();
    switch (item.control_type) {
      case vorlui::kTypeCombo:
        c.kind = (StyleOf(control) & 0x3) == CBS_DROPDOWN ? ControlKind::kEditCombo : ControlKind::kCombo;
        break;
      case vorlui::kTypeList: {
        const auto* list = static_cast<const vorlui::ListDescriptor*>(item.extra);
        c.kind = list && list->kind == vorlui::kListSettings ? ControlKind::kRows : ControlKind::kList;
        if (c.kind == ControlKind::kRows) {
          c.setting = DDMID::None;
          // The combo box over the same settings shows the chosen row's values.
          for (std::uint16_t j = 0; j < slot->item_count; ++j)
            if (j != i && slot->items[j].options == item.options && slot->items[j].control_type == vorlui::kTypeCombo)
              c.companion = slot->items[j].control_id;
          if (!c.companion) continue;
        }
        break;
      }
      case vorlui::kTypeValueButtons: {
        const auto* buttons = static_cast<const vorlui::ValueButtons*>(item.extra);
        if (!buttons || !groups.insert(buttons).second) continue;
        c.kind = ControlKind::kRadios;
        c.buttons.assign(buttons->control_ids, buttons->control_ids + buttons->count);
        c.id = c.buttons.front();
        break;
      }
      case vorlui::kTypeCheckBox: c.kind = ControlKind::kCheck; break;
      case vorlui::kTypeEdit: c.kind = ControlKind::kEdit; break;
      case vorlui::kTypeSpin: c.kind = ControlKind::kSpin; break;
      case vorlui::kTypeTrackBar: c.kind = ControlKind::kTrack; break;
      case vorlui::kTypeScrollBar: c.kind = ControlKind::kScroll; break;
      default: continue;
    }
    t.controls.push_back(c);
  }
  // A combo box that shows what a list of settings chose is played
  // through that list.
  std::set<int> companions;
  for (const TableControl& c : t.controls)
    if (c.kind == ControlKind::kRows) companions.insert(c.companion);
  std::erase_if(t.controls,
                [&](const TableControl& c) { return c.kind != ControlKind::kRows && companions.count(c.id); });
  return t;
}

}  // namespace

void TableFixture::Discover(const std::string& model, const std::string& walk, const WalkTabs& tabs) {
  targets_.clear();
  // The sheets are walked once a process: every test starts from the same
  // machine.
  static std::map<std::string, std::vector<TableTarget>> walked;
  const std::string key = model + "/" + walk;
  if (const auto known = walked.find(key); known != walked.end()) targets_ = known->second;
  if (targets_.empty()) {
    WalkSheets(printer_, [&](const WalkVisit& v) {
      if (auto t = ReadTarget(v.window, v.template_id, v.dialog, v.way)) targets_.push_back(std::move(*t));
    }, tabs);
    // A dialog in a state its controls show only in (the layout dialog with
    // a booklet) is read again in that state, as a target of its own.
    const std::size_t walked_count = targets_.size();
    for (const StateRow& state : States())
      for (std::size_t i = 0; i < walked_count; ++i) {
        if (targets_[i].template_id != state.template_id) continue;
        WalkWay way = targets_[i].way;
        way.levels.back().insert(way.levels.back().end(), state.steps.begin(), state.steps.end());
        vplat::clear_message_boxes();
        vplat::answer_message_boxes(std::vector<int>(8, IDYES));
        std::optional<TableTarget> read;
        OpenAt(printer_, way, [&](HWND target, HWND) -> std::optional<Leave> {
          read = ReadTarget(target, state.template_id, targets_[i].dialog, way);
          return Leave::kCancel;
        });
        if (!read) continue;
        // Only what the state shows is played in it; the rest was played
        // without it.
        std::erase_if(read->controls, [&](const TableControl& c) {
          return std::any_of(targets_[i].controls.begin(), targets_[i].controls.end(),
                             [&](const TableControl& plain) { return plain.id == c.id; });
        });
        if (read->controls.empty()) continue;
        read->state = state.name;
        targets_.push_back(std::move(*read));
      }
    walked[key] = targets_;
  }
  KeepBase(model);
}

void TableFixture::KeepBase(const std::string& model) {
  model_name_ = model;
  // What OK keeps of an untouched sheet is the state each control's rows
  // start from.
  OpenAt(printer_, WalkWay{WalkSheet::kPreferences, {{}}}, [](HWND, HWND) { return Leave::kOk; });
  model_.reset();
  HANDLE printer = OpenPrinter(PRINTER_ACCESS_USE);
  model_.reset(OpenModelDatabase(printer));
  ClosePrinter(printer);
  ASSERT_NE(model_, nullptr);
  base_ = ReadStored();
  base_.record = Record();
}

TableFixture::Stored TableFixture::ReadStored() {
  Stored s;
  // The record as a job reads it: the printer's with the user's own
  // settings over it.
  s.record.assign(kPrinterDataRecordBytes, 0);
  {
    HANDLE printer = OpenPrinter(PRINTER_ACCESS_USE);
    if (!model_ || !UpgradePrinterData(printer, s.record.data(), model_.get())) s.record = Record();
    // The user's own settings as the per-user store holds them, raw.
    s.user.assign(kUserSettingInfoBytes * 2, 0);
    DWORD size = 0;
    if (ReadPrinterUserValueEx(printer, s.user.data(), static_cast<DWORD>(s.user.size()), nullptr,
                               kUserSettingInfoValue, &size, nullptr) == 0)
      s.user.resize(size);
    else
      s.user.clear();
    ClosePrinter(printer);
  }
  const Bytes dm = StoredDevmode();
  s.block.assign(kDriverDevmodeBytes + kSnapshotDeviceBlockBytes, 0);
  std::memcpy(s.block.data(), dm.data(), std::min(dm.size(), static_cast<std::size_t>(kDriverDevmodeBytes)));
  HANDLE printer = OpenPrinter(PRINTER_ACCESS_USE);
  const SettingsView devmode = SettingsView::OfDevmode(s.block.data(), nullptr);
  const std::u16string path(devmode.Text(DDMID::SnapshotFilePath).value_or(u""));
  const std::int32_t store = devmode.Int(DDMID::SettingsInUserStore).value_or(0) == 1 ? kSnapshotInUserRegistry
                                                                                       : kSnapshotInPrinterData;
  if (!LoadSettingsSnapshot(printer, path.empty() ? nullptr : path.c_str(), store, nullptr,
                            s.block.data() + kDriverDevmodeBytes, nullptr, nullptr))
    ADD_FAILURE() << "the settings extension cannot be read";
  ClosePrinter(printer);
  if (s.record.size() < kPrinterDataRecordBytes) s.record.resize(kPrinterDataRecordBytes);
  return s;
}

void TableFixture::RestoreBase() {
  HANDLE admin = OpenPrinter(PRINTER_ALL_ACCESS);
  ASSERT_NE(admin, nullptr);
  Bytes dm(base_.block.begin(), base_.block.begin() + kDriverDevmodeBytes);
  PRINTER_INFO_9W info{reinterpret_cast<PDEVMODEW>(dm.data())};
  EXPECT_TRUE(SetPrinterW(admin, 9, reinterpret_cast<LPBYTE>(&info), 0));
  EXPECT_EQ(SaveSettingsSnapshot(admin, nullptr, kSnapshotInUserRegistry, nullptr, 0,
                                 base_.block.data() + kDriverDevmodeBytes, nullptr, 0),
            1);
  Bytes record = base_.record;
  EXPECT_TRUE(WriteChunkedPrinterData(admin, record.data(), static_cast<std::int32_t>(record.size()),
                                      static_cast<std::int32_t>(PrinterDataBlob::kPrinterData)));
  if (!base_.user.empty()) {
    EXPECT_EQ(WritePrinterUserValue(admin, base_.user.data(), static_cast<DWORD>(base_.user.size()), REG_BINARY, nullptr,
                                    kUserSettingInfoValue),
              1);
  } else {
    HKEY key = nullptr;
    if (OpenPrinterUserKey(admin, nullptr, &key) == 1) {
      RegDeleteValueW(key, kUserSettingInfoValue);
      RegCloseKey(key);
    }
  }
  ClosePrinter(admin);
}

std::u16string TableFixture::ValueText(DDMID id, const SettingValue& value) {
  if (!model_) return {};
  ModelText text;
  alignas(8) std::uint8_t slot[8] = {};
  const void* v = slot;
  if (value.IsNumber()) {
    const std::uint64_t bits = value.Bits();
    std::memcpy(slot, &bits, sizeof bits);
  } else {
    v = value.Address();
  }
  if (GetModelRecordText(model_->model, model_->base, id, v, text) != kPclOk || !text.present()) {
    // A paper size is a form index: the model names the paper it stands for.
    std::uint16_t paper = 0;
    if (id != DDMID::PaperSize || !value.IsNumber()) return {};
    HANDLE printer = OpenPrinter(PRINTER_ACCESS_USE);
    const int mapped = FormIndexToPaperId(model_.get(), printer, value.Unsigned(), &paper);
    ClosePrinter(printer);
    alignas(8) std::uint8_t paper_slot[8] = {};
    std::memcpy(paper_slot, &paper, sizeof paper);
    if (!mapped || GetModelRecordText(model_->model, model_->base, id, paper_slot, text) != kPclOk || !text.present())
      return {};
  }
  std::u16string s(text.view());
  if (const auto cr = s.rfind(u'\r'); cr != std::u16string::npos) s.resize(cr);
  return s;
}

std::vector<TableFixture::ModelOption> TableFixture::ModelOptions(DDMID id) {
  std::vector<ModelOption> out;
  std::uint8_t kind = 0;
  std::uint16_t count = 0;
  const WCHAR* name = nullptr;
  ModelRecordPtr record;
  if (!model_ || !GetFeatureInfo(model_.get(), id, kind, count, name, record, nullptr)) return out;
  for (std::uint16_t i = 1; i <= count; ++i) {
    std::unique_ptr<ModelOptionValueCopy> copy;
    if (!GetFeatureOption(model_.get(), id, i, copy, nullptr)) continue;
    const void* value = nullptr;
    const WCHAR* text = nullptr;
    std::uint16_t type = 0;
    const ModelBlobCopy* blob = nullptr;
    if (!GetFeatureOptionFields(copy.get(), value, text, type, blob)) continue;
    ModelOption o;
    if (value && type != model_type::kText) {
      const auto* b = static_cast<const std::uint8_t*>(value);
      switch (type) {
        case model_type::kByte: o.value = b[0]; break;
        case model_type::kInt16: o.value = static_cast<std::int16_t>(b[0] | b[1] << 8); break;
        case model_type::kUInt16: o.value = static_cast<std::uint16_t>(b[0] | b[1] << 8); break;
        default: {
          std::int32_t v = 0;
          std::memcpy(&v, value, 4);
          o.value = v;
        }
      }
    }
    if (text) {
      o.text = text;
      if (const auto cr = o.text.rfind(u'\r'); cr != std::u16string::npos) o.text.resize(cr);
    }
    out.push_back(o);
  }
  (void)ReleaseModelRecord(record);
  return out;
}

DDMID TableFixture::RowSetting(const TableControl& control, const std::u16string& name) {
  for (const DDMID id : control.settings) {
    std::uint8_t kind = 0;
    std::uint16_t count = 0;
    const WCHAR* text = nullptr;
    ModelRecordPtr record;
    if (!GetFeatureInfo(model_.get(), id, kind, count, text, record, nullptr) || !text) continue;
    std::u16string n(text);
    (void)ReleaseModelRecord(record);
    std::erase(n, u'\n');
    if (n == name) return id;
  }
  return DDMID::None;
}

std::string TableFixture::StoreDisagrees(const TableControl& c, const std::u16string& shown, Stored& stored) {
  const SettingsView view = stored.View();
  auto number = [&](DDMID id) -> std::optional<long long> {
    const auto v = view.Int(id);
    return v ? std::optional<long long>(*v) : std::nullopt;
  };
  const bool listed = c.kind == ControlKind::kCombo || c.kind == ControlKind::kEditCombo ||
                      c.kind == ControlKind::kList || c.kind == ControlKind::kRows || c.kind == ControlKind::kRadios ||
                      c.kind == ControlKind::kCheck;
  auto stored_text = [&](DDMID id) {
    const auto v = view.Read(id);
    if (!v) return std::string("(unreadable)");
    const std::u16string t = ValueText(id, *v);
    if (listed && !t.empty() && v->IsNumber()) return "\"" + Utf8(t) + "\"";
    return v->IsNumber() ? std::to_string(v->Int()) : "\"" + Utf8(std::u16string(v->Text())) + "\"";
  };
  auto says = [&](DDMID id) {
    return "it shows \"" + Utf8(shown) + "\" and stores setting " + std::to_string(vorl::to_u16(id)) + " as " +
           stored_text(id);
  };
  switch (c.kind) {
    case ControlKind::kCombo:
    case ControlKind::kList:
    case ControlKind::kEditCombo: {
      if (const ShownAs* as = FindShownAs(c.template_id, c.id, shown)) {
        for (const auto& [id, value] : as->stores)
          if (number(id) != value) return says(id) + " (" + as->why + ")";
        for (const auto& [id, text] : as->stores_text)
          if (const auto t = view.Text(id); !t || *t != std::u16string_view(text)) return says(id) + " (" + as->why + ")";
        return {};
      }
      for (const DDMID id : c.settings) {
        const auto v = view.Read(id);
        if (v && (ValueText(id, *v) == shown || (!v->IsNumber() && v->Text() == shown))) return {};
      }
      if (c.kind == ControlKind::kEditCombo)
        if (const EntryRow* e = FindEntry(c.setting, c.template_id, model_name_); e && e->scale) {
          const auto p = Parse(shown, e->scale);
          if (p && *p + e->offset == number(c.setting)) return {};
        }
      // A paper of the user's own size shows its size after its name.
      if (c.setting == DDMID::PaperSize)
        if (const auto v = view.Read(c.setting)) {
          const std::u16string name = ValueText(c.setting, *v);
          if (!name.empty() && shown.starts_with(name + u" ") && shown.ends_with(u" mm")) return {};
        }
      return says(c.setting);
    }
    case ControlKind::kRows: {
      const DDMID id = RowSetting(c, BeforeTab(shown));
      if (id == DDMID::None) return "no setting of the list is named \"" + Utf8(BeforeTab(shown)) + "\"";
      const auto v = view.Read(id);
      if (v && ValueText(id, *v) == AfterTab(shown)) return {};
      return says(id);
    }
    case ControlKind::kRadios:
    case ControlKind::kCheck: {
      const std::vector<ModelOption> options = ModelOptions(c.setting);
      std::size_t k = 0;
      if (c.kind == ControlKind::kCheck) k = shown == u"checked" ? 0 : 1;
      else if (auto p = Parse(shown, 1)) k = static_cast<std::size_t>(*p);
      else return "it shows no value (setting " + std::to_string(vorl::to_u16(c.setting)) + " is stored as " +
                  stored_text(c.setting) + ")";
      if (k >= options.size())
        return "the model has no value " + std::to_string(k) + " for setting " + std::to_string(vorl::to_u16(c.setting));
      if (number(c.setting) == options[k].value) return {};
      return "it shows \"" + Utf8(options[k].text) + "\" and stores setting " +
             std::to_string(vorl::to_u16(c.setting)) + " as " + stored_text(c.setting);
    }
    case ControlKind::kEdit:
    case ControlKind::kSpin: {
      const EntryRow* e = FindEntry(c.setting, c.template_id, model_name_);
      if (!e) return "the table of entries has no row for setting " + std::to_string(vorl::to_u16(c.setting));
      if (e->scale == 0) {
        for (const DDMID id : c.settings) {
          const auto t = view.Text(id);
          if (!t) continue;
          if (std::u16string(*t) == shown) return {};
          // A code kept scrambled is read as the printer reads it.
          if (e->scrambled && Unscrambled(*t) == shown) return {};
        }
        return says(c.setting);
      }
      for (const DDMID id : c.settings) {
        const auto p = Parse(shown, e->scale);
        if (!p) continue;
        const long long expected = e->doubling ? (*p >= 0 ? e->offset << *p : e->offset >> -*p) : *p + e->offset;
        const auto held = number(id);
        if (held && expected == (*held >> e->shift)) return {};
      }
      return says(c.setting);
    }
    case ControlKind::kTrack:
    case ControlKind::kScroll: {
      const BarRow* b = FindBar(c.setting);
      if (!b) return "the table of bars has no row for setting " + std::to_string(vorl::to_u16(c.setting));
      const auto p = Parse(shown, 1);
      for (const DDMID id : c.settings)
        if (p && *p * b->scale + b->offset == number(id)) return {};
      return says(c.setting);
    }
  }
  return "?";
}

std::string TableFixture::JobDisagrees(Stored& stored, const Bytes& job) {
  if (job.empty()) return "no job was printed";
  const vtest::xl::JobResult decoded = vtest::xl::DecodeJob(job);
  if (!decoded.ok) return "the job does not decode: " + decoded.error;
  std::string text;
  for (const auto& line : decoded.job.header) text += line.text + "\n";
  for (const std::string& line : vtest::xl::Listing(decoded.job.ops)) text += line + "\n";
  const SettingsView view = stored.View();
  std::string out;
  for (const DDMID id : JobSettings()) {
    if (!ReachesJob(id)) continue;
    const auto v = view.Read(id);
    if (!v) continue;
    const std::u16string value = ValueText(id, *v);
    if (value.empty()) continue;  // the model does not have the setting
    const std::vector<const JobRow*> rows = JobRowsOf(id);
    auto row = std::find_if(rows.begin(), rows.end(), [&](const JobRow* r) { return r->value && value == r->value; });
    if (row == rows.end()) row = std::find_if(rows.begin(), rows.end(), [&](const JobRow* r) { return !r->value; });
    if (row == rows.end()) {
      out += "; the table of jobs has no row for setting " + std::to_string(vorl::to_u16(id)) + " \"" + Utf8(value) +
             "\"";
      continue;
    }
    const bool applies = std::all_of((*row)->when.begin(), (*row)->when.end(), [&](const auto& w) {
      const auto other = view.Read(w.first);
      return other && ValueText(w.first, *other) == w.second;
    });
    if (!applies) continue;
    if ((*row)->grey)
      for (const vtest::xl::Operation& op : decoded.job.ops)
        if (const vtest::xl::Value* rgb = op.get(vorlgfx::XLAttribute::RGBColor);
            rgb && rgb->count() >= 3 && (rgb->num(0) != rgb->num(1) || rgb->num(1) != rgb->num(2))) {
          out += std::string("; setting ") + std::to_string(vorl::to_u16(id)) + " \"" + Utf8(value) +
                 "\": the job sets the colour " + op.name() + " " + rgb->str();
          break;
        }
    for (const char* carried : (*row)->carries) {
      const bool absent = carried[0] == '!';
      const bool found = text.find(absent ? carried + 1 : carried) != std::string::npos;
      if (found == absent)
        out += std::string("; setting ") + std::to_string(vorl::to_u16(id)) + " \"" + Utf8(value) + "\": the job " +
               (absent ? "holds " : "lacks ") + (absent ? carried + 1 : carried);
    }
  }
  return out.empty() ? out : out.substr(2);
}

std::string TableFixture::RenderedDisagrees(Stored& stored, const Bytes& job) {
  // Without GhostPCL no sample is rendered.
  if (!render_samples_ || !vtest::RendererMissing().empty()) return {};
  const SettingsView view = stored.View();
  const auto text = [&](DDMID id) {
    const auto v = view.Read(id);
    return v ? ValueText(id, *v) : std::u16string();
  };
  const bool grey = text(DDMID::ColorMode) == u"Grayscale" || text(DDMID::PrintColor) == u"Black and White";
  bool& done = grey ? rendered_grey_ : rendered_colour_;
  if (done) return {};
  done = true;
  vplat::DibPicture page;
  const std::string failure =
      RenderOnePage(job, "rendered_" + model_name_ + (grey ? "_grey" : "_colour") + ".png", page);
  if (!failure.empty()) return failure;
  // A pixel of colour: its channels far apart.
  std::size_t coloured = 0;
  for (std::size_t i = 0; i + 3 < page.bits.size(); i += 4) {
    const int a = page.bits[i], b = page.bits[i + 1], c = page.bits[i + 2];
    if (std::max({a, b, c}) - std::min({a, b, c}) > 60) ++coloured;
  }
  if (grey && coloured) return std::to_string(coloured) + " pixels of the grey job are coloured";
  if (!grey && !coloured) return "the colour job's red square is not red";
  return {};
}

bool TableFixture::Sampled(const TableTarget& target, const TableControl& control) const {
#ifdef VORL_SANITIZED_BUILD
  // The sanitizer build plays a fixed share: the controls where faults were
  // found, and every fifth control by its id.
  (void)target;
  static const std::set<int> kFound = {1006, 1012, 1615, 1513, 1190, 1036, 1437, 1557, 1558, 3300, 1046};
  return kFound.count(control.id) || control.id % 5 == 0;
#else
  (void)target;
  (void)control;
  return true;
#endif
}

bool TableFixture::SampledRow(std::size_t index, std::size_t count) {
#ifdef VORL_SANITIZED_BUILD
  // Of a long list every fourth value and the last.
  return count <= 6 || index % 4 == 0 || index + 1 == count;
#else
  (void)index;
  (void)count;
  return true;
#endif
}

}  // namespace vorlui_test
