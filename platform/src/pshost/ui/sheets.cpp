// The host's property sheets.
#include "pshost/ui/sheets.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <optional>
#include <set>

#include "pshost/core/bpd.h"
#include "pshost/ui/recording_ui.h"
#include "vplat/bytes.h"
#include "vplat/machine.h"
#include "vplat/windows.h"

namespace vplat::pshost {
namespace {

// String resources of this module: the paper size item and its button.
constexpr WORD kPaperSizeName = 418;
constexpr WORD kCustomSizeButton = 417;
// compstui's own text of the heading of installable options, which the
// plug-ins know the heading by.
constexpr WORD kInstallableOptions = 64798;
// The icon of an option in the tree; the custom page size option has none,
// which tells it apart.
constexpr ULONG_PTR kOptionIcon = 64072;
// The most items a plug-in may add to the host's tree.
constexpr DWORD kMaxPluginItems = 1024;

// Ties a feature's keyword to the DEVMODE field its tree item stands for.
struct PublicItem {
  std::string_view keyword;
  BYTE dm_pub_id;
};
constexpr PublicItem kPublicItems[] = {
    {"%Orientation", DMPUB_ORIENTATION}, {"PageSize", DMPUB_FORMNAME},      {"InputSlot", DMPUB_DEFSOURCE},
    {"Resolution", DMPUB_PRINTQUALITY},   {"Duplex", DMPUB_DUPLEX},          {"MediaType", DMPUB_MEDIATYPE},
    {"%PagePerSheet", DMPUB_NUP},
};
// Document features shown with the document options rather than the
// printer's own features.
constexpr std::string_view kDocumentOptions[] = {"PageSize", "InputSlot", "MediaType", "Duplex",
                                                 "Collate",  "Resolution", "OutputBin"};

// The match is exact. "Duplex" gives DMPUB_DUPLEX; "Collate" has no entry and gives DMPUB_NONE.
BYTE dm_pub_id(std::string_view keyword) {
  for (const PublicItem& p : kPublicItems)
    if (p.keyword == keyword) return p.dm_pub_id;
  return DMPUB_NONE;
}

// Addresses of the sheets that are open. The tree callback gets only a bare pointer back and looks
// it up here before it follows it. The mutex guards the set, not the sheets themselves.
struct Sheets {
  std::mutex m;
  std::set<const void*> live;
};

Sheets& sheets() {
  // A plain static: it goes with this module when the module is unloaded.
  static Sheets s;
  return s;
}

// The printer's own DEVMODE (its document defaults): empty when it has
// none, nullopt when the spooler's answer cannot be read.
std::optional<std::vector<std::uint8_t>> printer_devmode(HANDLE printer) {
  DWORD needed = 0;
  // With no buffer the call is expected to fail with ERROR_INSUFFICIENT_BUFFER and leave the size
  // in `needed`; any other error means there is no answer to read.
  if (!GetPrinterW(printer, 2, nullptr, 0, &needed) && GetLastError() != ERROR_INSUFFICIENT_BUFFER) return std::nullopt;
  // Anything shorter than the fixed structure would make the copy below read past the buffer.
  if (needed < sizeof(PRINTER_INFO_2W)) return std::nullopt;
  std::vector<std::uint8_t> buf(needed);
  if (!GetPrinterW(printer, 2, buf.data(), needed, &needed)) return std::nullopt;
  PRINTER_INFO_2W info{};
  // The structure is copied out, but its pDevMode still points into buf, so buf must live until
  // the DEVMODE has been copied too.
  std::memcpy(&info, buf.data(), sizeof info);
  // The DEVMODE within the answer's buffer only.
  const auto* first = reinterpret_cast<const std::uint8_t*>(info.pDevMode);
  // A null or outside pointer counts as "no DEVMODE" and gives an empty vector, with which the
  // sheet still opens; nullopt would stop it.
  if (!first || first < buf.data() || first > buf.data() + buf.size()) return std::vector<std::uint8_t>{};
  const std::span<const std::uint8_t> rest(first, static_cast<std::size_t>(buf.data() + buf.size() - first));
  WORD size = 0, extra = 0;
  const vbytes::ByteReader r(rest);
  // Both sizes come from the data itself, so they are checked against what is left of the buffer.
  // The sum is made as size_t, so two large WORDs cannot wrap: 220 and 65500 ask for 65720 bytes.
  if (!r.peek_at(offsetof(DEVMODEW, dmSize), size) || !r.peek_at(offsetof(DEVMODEW, dmDriverExtra), extra) ||
      !vbytes::in_bounds(rest.size(), 0, static_cast<std::size_t>(size) + extra))
    return std::vector<std::uint8_t>{};
  return std::vector<std::uint8_t>(rest.begin(), rest.begin() + size + extra);
}

// Finds the module by the address of one of its own functions, since GetModuleHandle(nullptr)
// would name the process's executable. The reference count is left alone, so the handle must not
// be freed.
HMODULE this_module() {
  HMODULE h = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&Sheet::tree_callback), &h);
  return h;
}

}  // namespace

// A sheet enters the register only once it is fully built; until then the tree callback answers
// CPSUICB_ACTION_NONE for it. If build fails, the half-made sheet is destroyed here and the caller
// gets null.
std::unique_ptr<Sheet> Sheet::open(Kind kind, PPROPSHEETUI_INFO info, LPARAM lParam) {
  std::unique_ptr<Sheet> s(new Sheet);
  s->kind_ = kind;
  if (!s->build(info, lParam)) return nullptr;
  Sheets& all = sheets();
  std::lock_guard g(all.m);
  all.live.insert(s.get());
  return s;
}

Sheet::~Sheet() {
  {
    // Leaves the register before anything is torn down, so a late callback no longer finds the
    // sheet. For a sheet that was never entered the erase does nothing.
    Sheets& all = sheets();
    std::lock_guard g(all.m);
    all.live.erase(this);
  }
  // The plug-in goes before the heap it was given.
  plugin_.reset();
  if (heap_) HeapDestroy(heap_);
}

// Sets the sheet up in a fixed order: the caller's header, the printer's features and settings,
// the plug-in, the DEVMODE, the items, the host's tree, and last the plug-in's own sheets. Each
// step uses what the earlier ones left in the members. On false the members may be half filled and
// the sheet must be dropped.
bool Sheet::build(PPROPSHEETUI_INFO info, LPARAM lParam) {
  HANDLE printer = nullptr;
  std::span<const std::uint8_t> input;
  if (kind_ == Kind::kDocument) {
    auto* h = reinterpret_cast<PDOCUMENTPROPERTYHEADER>(info->lParamInit);
    if (!h || h->cbSize < sizeof *h || !h->hPrinter) return SetLastError(ERROR_INVALID_PARAMETER), false;
    // Borrowed from the caller and read again in set_result, so the header must stay valid until
    // then.
    document_ = h;
    printer = h->hPrinter;
    printer_name_ = std::u16string(wview(h->pszPrinterName));
    flags_ = h->fMode;
    permission_ = (h->fMode & DM_NOPERMISSION) == 0;
    // The caller's DEVMODE counts only when DM_IN_BUFFER says so; otherwise input stays empty.
    if ((h->fMode & DM_IN_BUFFER) && h->pdmIn) input = devmode_bytes(h->pdmIn);
  } else {
    auto* h = reinterpret_cast<PDEVICEPROPERTYHEADER>(info->lParamInit);
    if (!h || h->cbSize < sizeof *h || !h->hPrinter) return SetLastError(ERROR_INVALID_PARAMETER), false;
    printer = h->hPrinter;
    printer_name_ = std::u16string(wview(h->pszPrinterName));
    flags_ = h->Flags;
    permission_ = (h->Flags & DPS_NOPERMISSION) == 0;
    // Installable options are weighed against the printer's own document
    // defaults: a duplex unit is not taken away from a printer that prints
    // two-sided by default. Without them the sheet does not open: weighed
    // against the PPD's defaults, it would let the unit be taken away.
    auto defaults = printer_devmode(printer);
    if (!defaults) return false;
    printer_defaults_ = std::move(*defaults);
    // Only a view, so it looks at the member, which outlives this block, and not at the local
    // copy.
    input = printer_defaults_;
  }
  const auto files = driver_files(printer);
  auto features = files ? load_feature_set(files->ppd) : nullptr;
  if (!features) return false;
  ensure_bpd(*features, files->ppd);
  ctx_.printer = printer;
  ctx_.printer_sheet = kind_ == Kind::kDevice;
  ctx_.settings = std::make_unique<Settings>(features, printer_name_);
  ctx_.settings->load_installed(printer);
  // These functions capture the sheet's address, so a sheet must never be moved; it lives on the
  // heap behind a unique_ptr.
  ctx_.refresh = [this] { refresh(); };
  ctx_.changed = [this] { changed(); };
  ctx_.update_item = [this](const OPTITEM* item, DWORD) {
    // The address is tested before the item is read: the plug-in's own items, which follow the
    // host's in the same array, and foreign pointers are answered with E_INVALIDARG.
    const bool ours = item >= items_.data() && item < items_.data() + host_items_;
    if (!ours || !apply_item(*item)) return E_INVALIDARG;
    changed();
    return S_OK;
  };
  // A maximum of 0 makes the heap growable; 0x10000 bytes are committed at the start.
  heap_ = HeapCreate(0, 0x10000, 0);
  plugin_ = UiPlugin::load(files->ui_plugin);
  const DevModeCall call = plugin_ ? plugin_->devmode_call() : DevModeCall();
  devmode_ = full_devmode(*ctx_.settings, plugin_ ? &call : nullptr, plugin_ ? plugin_->module() : nullptr, printer,
                          &ctx_.obj, input, false);
  // The plug-in is given pointers into devmode_ and may keep them while the sheet is open, so
  // after this the buffer may be overwritten in place but not resized.
  auto* pub = reinterpret_cast<PDEVMODEW>(devmode_.data());
  auto part = plugin_part(devmode_);
  if (kind_ == Kind::kDocument && plugin_ && plugin_->ui2())
    standard_ui_hidden_ = plugin_->ui2()->HideStandardUI(OEMCUIP_DOCPROP) == S_OK;

  // Items come first because common_ui_prop may move the whole array while it makes room for the
  // plug-in's; only after that may tree_ take its address and count.
  build_items();
  common_ui_prop();

  mark_constraints();
  pages_.clear();
  // Only S_OK from HideStandardUI hides the two standard pages. A document sheet then has three
  // pages, or one if they are hidden; a printer sheet has just the tree view.
  if (kind_ == Kind::kDocument && !standard_ui_hidden_) {
    pages_.push_back(DLGPAGE{sizeof(DLGPAGE), 0, nullptr, nullptr, 0, {DP_STD_DOCPROPPAGE1}});
    pages_.push_back(DLGPAGE{sizeof(DLGPAGE), 0, nullptr, nullptr, 0, {DP_STD_DOCPROPPAGE2}});
  }
  pages_.push_back(DLGPAGE{sizeof(DLGPAGE), 0, nullptr, nullptr, 0, {DP_STD_TREEVIEWPAGE}});
  texts_.push_back(u"PostScript Driver");
  // This pointer is kept while texts_ grows again on the next line, so texts_ must be a container
  // whose elements stay in place.
  LPWSTR caller = texts_.back().data();
  texts_.push_back(printer_name_);
  tree_.cbSize = sizeof tree_;
  tree_.Flags = permission_ ? CPSUIF_UPDATE_PERMISSION : 0;
  tree_.hInstCaller = this_module();
  tree_.pCallerName = caller;
  // Comes back as param->UserData in tree_callback, which is static and finds its sheet by it.
  tree_.UserData = reinterpret_cast<ULONG_PTR>(this);
  tree_.pfnCallBack = &Sheet::tree_callback;
  tree_.pOptItem = items_.data();
  tree_.cOptItem = static_cast<WORD>(items_.size());
  tree_.pDlgPage = pages_.data();
  tree_.cDlgPage = static_cast<WORD>(pages_.size());
  tree_.pOptItemName = texts_.back().data();
  tree_.CallerVersion = 0x0100;
  // A plug-in that hides the standard pages shows the document's items in
  // its own sheet: the host's tree would show them twice.
  if (info->pfnComPropSheet && !standard_ui_hidden_) {
    LONG_PTR result = 0;
    info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_PCOMPROPSHEETUIW, reinterpret_cast<LPARAM>(&tree_),
                          reinterpret_cast<LPARAM>(&result));
  }

  uips_.cbSize = sizeof uips_;
  uips_.poemuiobj = &ctx_.obj;
  uips_.hPrinter = printer;
  uips_.pPrinterName = printer_name_.data();
  uips_.hModule = plugin_ ? plugin_->module() : nullptr;
  uips_.hOEMHeap = heap_;
  // A printer sheet edits no document settings, so the plug-in gets neither the public nor the
  // private DEVMODE there.
  uips_.pPublicDM = kind_ == Kind::kDocument ? pub : nullptr;
  uips_.pOEMDM = kind_ == Kind::kDocument && !part.empty() ? part.data() : nullptr;
  uips_.dwFlags = flags_;
  // The copy stays in the sheet for the later reasons. Only Reason changes from call to call, so
  // what the plug-in leaves in UserData at INIT is still there at SET_RESULT and DESTROY.
  plugin_info_ = *info;
  plugin_info_.cbSize = sizeof plugin_info_;
  plugin_info_.lParamInit = reinterpret_cast<LPARAM>(&uips_);
  plugin_info_.UserData = 0;
  plugin_info_.Result = 0;
  call_plugin_sheets(PROPSHEETUI_REASON_INIT, lParam);
  return true;
}

// Without a feature it adds a group heading; with one, a list box of the feature's options. The
// item holds bare pointers into texts_, item_data_, types_ and params_, so growing these must not
// move what is already in them.
void Sheet::add_item(BYTE level, const HostFeature* f, std::u16string_view header) {
  OPTITEM item{};
  item.cbSize = sizeof item;
  item.Level = level;
  if (!f) {
    texts_.emplace_back(header);
    item.pName = texts_.back().data();
    // The null keyword is how feature_of and changed tell a heading from an option.
    item_data_.push_back(HOSTITEMDATA{sizeof(HOSTITEMDATA), HOSTITEM_KIND_GROUP, nullptr});
    item.UserData = reinterpret_cast<ULONG_PTR>(&item_data_.back());
    items_.push_back(item);
    return;
  }
  item.Flags = OPTIF_CALLBACK;
  // The keyword is borrowed from the feature set, which must outlive the items.
  item_data_.push_back(HOSTITEMDATA{sizeof(HOSTITEMDATA), HOSTITEM_KIND_FEATURE, f->keyword.c_str()});
  item.UserData = reinterpret_cast<ULONG_PTR>(&item_data_.back());
  texts_.push_back(f->display);
  item.pName = texts_.back().data();
  std::vector<OPTPARAM> params;
  // One entry for each option in the same order, so that Sel is directly an index into f->options.
  for (const HostOption& o : f->options) {
    OPTPARAM p{};
    p.cbSize = sizeof p;
    texts_.push_back(o.display);
    p.pData = texts_.back().data();
    p.IconID = o.keyword == kCustomPageSizeOption ? 0 : kOptionIcon;
    params.push_back(p);
  }
  params_.push_back(std::move(params));
  OPTTYPE type{};
  type.cbSize = sizeof type;
  type.Type = TVOT_LISTBOX;
  type.Count = static_cast<WORD>(params_.back().size());
  type.pOptParam = params_.back().data();
  types_.push_back(type);
  item.pOptType = &types_.back();
  // An option the feature does not know has a negative index and is shown as the first one, as a
  // list box needs a valid selection.
  item.Sel = std::max(0, f->option_index(ctx_.settings->option(*f)));
  item.DMPubID = dm_pub_id(f->keyword);
  if (f->keyword == "PageSize" && ctx_.settings->features().find("%CustomPageSize")) {
    // The paper size item names itself by resource and carries the custom
    // page size button.
    item.pName = reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(kPaperSizeName));
    custom_size_push_.cbSize = sizeof custom_size_push_;
    // A resource number stands in the place of the string pointer; it is looked up in the module
    // given as hInstCaller.
    custom_size_push_.pTitle = reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(kCustomSizeButton));
    item.pExtPush = &custom_size_push_;
    // The extra control shares its place in OPTITEM with a check box; this flag tells that it is a
    // push button.
    item.Flags |= OPTIF_EXT_IS_EXTPUSH;
  }
  items_.push_back(item);
}

// Headings are at level 0 and their features at level 1, and the tree follows the order of the
// array. The document sheet therefore goes through the features twice, once for each heading.
void Sheet::build_items() {
  const FeatureSet& fs = ctx_.settings->features();
  auto in_document_options = [](const HostFeature& f) {
    return !f.is_ppd() || std::find(std::begin(kDocumentOptions), std::end(kDocumentOptions), f.keyword) !=
                              std::end(kDocumentOptions);
  };
  // Installable features belong to the printer sheet and all others to the document sheet. A
  // feature without options would make an empty list, and PageRegion is left out on both.
  auto shown = [&](const HostFeature& f) {
    if (f.options.empty() || f.keyword == "PageRegion") return false;
    return kind_ == Kind::kDevice ? f.installable : !f.installable;
  };
  if (kind_ == Kind::kDevice) {
    add_item(0, nullptr, {});
    // Puts the resource number in place of the empty text add_item has just stored; the plug-ins
    // look for this number.
    items_.back().pName = reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(kInstallableOptions));
    for (const HostFeature& f : fs.features())
      if (shown(f)) add_item(1, &f, {});
  } else {
    add_item(0, nullptr, u"Document Options");
    for (const HostFeature& f : fs.features())
      if (shown(f) && in_document_options(f)) add_item(1, &f, {});
    add_item(0, nullptr, u"Printer Features");
    for (const HostFeature& f : fs.features())
      if (shown(f) && !in_document_options(f)) add_item(1, &f, {});
  }
  // From here on this is the border in items_: entries below it are the host's, entries from it on
  // the plug-in's. Every test of whose item it is rests on it.
  host_items_ = items_.size();
}

void Sheet::common_ui_prop() {
  if (!plugin_) return;
  auto part = plugin_part(devmode_);
  cuip_.cbSize = sizeof cuip_;
  cuip_.poemuiobj = &ctx_.obj;
  cuip_.hPrinter = ctx_.printer;
  cuip_.pPrinterName = printer_name_.data();
  cuip_.hModule = plugin_->module();
  cuip_.hOEMHeap = heap_;
  cuip_.pPublicDM = kind_ == Kind::kDocument ? reinterpret_cast<PDEVMODEW>(devmode_.data()) : nullptr;
  cuip_.pOEMDM = kind_ == Kind::kDocument && !part.empty() ? part.data() : nullptr;
  cuip_.dwFlags = flags_;
  cuip_.pDrvOptItems = items_.data();
  cuip_.cDrvOptItems = static_cast<DWORD>(host_items_);
  const DWORD mode = kind_ == Kind::kDocument ? OEMCUIP_DOCPROP : OEMCUIP_PRNPROP;
  // First the plug-in tells how many items it adds, then it fills them.
  // The second call comes also for no items of its own: in it the plug-in
  // may change the host's items.
  if (FAILED(plugin_->ui()->CommonUIProp(mode, &cuip_)) || cuip_.cOEMOptItems > kMaxPluginItems) {
    // A failed count, or one above the limit (1025, say), leaves the sheet with the host's items
    // alone; the second call is not made.
    cuip_.cOEMOptItems = 0;
    return;
  }
  // Room for one more, so that the plug-in's items have an address even
  // when there are none.
  items_.reserve(host_items_ + cuip_.cOEMOptItems + 1);
  items_.resize(host_items_ + cuip_.cOEMOptItems, OPTITEM{});
  // The reserve may have moved the array, so the address given for the first call is no longer
  // good.
  cuip_.pDrvOptItems = items_.data();
  cuip_.pOEMOptItems = items_.data() + host_items_;
  if (FAILED(plugin_->ui()->CommonUIProp(mode, &cuip_))) {
    // Takes out the plug-in's items again: the tree shows the whole of items_, and these may be
    // only half filled.
    items_.resize(host_items_);
    cuip_.pDrvOptItems = items_.data();
    cuip_.pOEMOptItems = nullptr;
    cuip_.cOEMOptItems = 0;
  }
}

// No plug-in counts as success. The plug-in's HRESULT becomes the 1 or 0 that property sheet
// functions answer with.
LONG Sheet::call_plugin_sheets(WORD reason, LPARAM lParam) {
  if (!plugin_) return 1;
  plugin_info_.Reason = reason;
  IPrintOemUI* ui = plugin_->ui();
  const HRESULT hr = kind_ == Kind::kDocument ? ui->DocumentPropertySheets(&plugin_info_, lParam)
                                              : ui->DevicePropertySheets(&plugin_info_, lParam);
  return SUCCEEDED(hr) ? 1 : 0;
}

// Writes the item's selection to the settings only; the caller must call changed() to bring it to
// the DEVMODE and the tree. Headings and selections out of range give false and change nothing.
bool Sheet::apply_item(const OPTITEM& item) {
  const HostFeature* f = feature_of(item);
  if (!f || item.Sel < 0 || static_cast<std::size_t>(item.Sel) >= f->options.size()) return false;
  return ctx_.settings->set_option(*f, f->options[static_cast<std::size_t>(item.Sel)].keyword);
}

// The plug-in writes straight into devmode_, so the settings must take it in before anything is
// read from them.
void Sheet::refresh() { ctx_.settings->merge(devmode_); }

// The way back from refresh: the settings are written to the DEVMODE, then to each host item's
// selection, and last the warning marks are made anew.
void Sheet::changed() {
  const auto host = ctx_.settings->devmode();
  // The host's bytes bring their own dmDriverExtra and would overwrite the one of the full
  // DEVMODE, which also has the plug-in's part behind them. The old value is kept and put back
  // after the copy.
  const WORD extra = vbytes::load_u16(devmode_.data() + offsetof(DEVMODEW, dmDriverExtra));
  std::copy(host.begin(), host.end(), devmode_.begin());
  vbytes::store_u16(devmode_.data() + offsetof(DEVMODEW, dmDriverExtra), extra);
  for (std::size_t i = 0; i < host_items_; ++i) {
    const auto* data = reinterpret_cast<const HOSTITEMDATA*>(items_[i].UserData);
    // Headings have no keyword and nothing to select.
    if (!data->pszKeyword) continue;
    if (const HostFeature* f = ctx_.settings->features().find(data->pszKeyword))
      items_[i].Sel = std::max(0, f->option_index(ctx_.settings->option(*f)));
  }
  mark_constraints();
}

// Puts a warning icon on each option that the current choices rule out, and on the item itself if
// such an option is selected. If option 1 is ruled out, it alone is marked while Sel is 0; with
// Sel at 1 the item is marked too.
void Sheet::mark_constraints() {
  for (std::size_t i = 0; i < host_items_; ++i) {
    OPTITEM& item = items_[i];
    const HostFeature* f = feature_of(item);
    if (!f || !f->is_ppd() || !item.pOptType) continue;
    const auto ruled_out = ctx_.settings->constrained_options(*f);
    bool current = false;
    for (WORD o = 0; o < item.pOptType->Count && o < f->options.size(); ++o) {
      const bool out = std::find(ruled_out.begin(), ruled_out.end(), f->options[o].keyword) != ruled_out.end();
      BYTE& flags = item.pOptType->pOptParam[o].Flags;
      // Clears as well as sets, since an option ruled out before may be allowed again.
      flags = out ? flags | OPTPF_OVERLAY_WARNING_ICON : flags & ~OPTPF_OVERLAY_WARNING_ICON;
      if (out && o == item.Sel) current = true;
    }
    item.Flags = current ? item.Flags | OPTIF_OVERLAY_WARNING_ICON : item.Flags & ~OPTIF_OVERLAY_WARNING_ICON;
  }
}

// Only for the host's items: the plug-in's items have a UserData of its own, which would be
// misread as HOSTITEMDATA. Callers check the range first.
const HostFeature* Sheet::feature_of(const OPTITEM& item) const {
  const auto* data = reinterpret_cast<const HOSTITEMDATA*>(item.UserData);
  if (!data || data->dwKind != HOSTITEM_KIND_FEATURE || !data->pszKeyword) return nullptr;
  return ctx_.settings->features().find(data->pszKeyword);
}

// True means the choice was refused: the user has been told and the old selection is back. It must
// run before apply_item, so that the settings still hold the other choices without this one. A
// selection out of range is not refused here; apply_item turns it down.
bool Sheet::refuse_constrained(OPTITEM& item, LONG old_sel, HWND window) {
  const HostFeature* f = feature_of(item);
  if (!f || item.Sel < 0 || static_cast<std::size_t>(item.Sel) >= f->options.size()) return false;
  const HostOption& chosen = f->options[static_cast<std::size_t>(item.Sel)];
  const auto why = ctx_.settings->reasons(*f, chosen.keyword);
  if (why.empty()) return false;
  // "Feature: option" of the choice and of what rules it out.
  auto named = [&](const std::string& feature, const std::string& option) {
    const HostFeature* g = ctx_.settings->features().find(feature);
    // A feature or option with no display text to be found is shown by its keyword, widened
    // character by character.
    if (!g) return std::u16string(option.begin(), option.end());
    const int at = g->option_index(option);
    return g->display + u": " +
           (at >= 0 ? g->options[static_cast<std::size_t>(at)].display : std::u16string(option.begin(), option.end()));
  };
  // Two reasons give a text like "Duplex: On cannot be used with Paper Size: Envelope or Media
  // Type: Labels."
  std::u16string text = named(f->keyword, chosen.keyword) + u" cannot be used with ";
  for (std::size_t i = 0; i < why.size(); ++i)
    text += (i ? u" or " : u"") + named(why[i].first, why[i].second);
  text += u".";
  MessageBoxW(window, text.c_str(), printer_name_.c_str(), MB_OK | MB_ICONWARNING);
  item.Sel = old_sel;
  return true;
}

LONG Sheet::forward_to_plugin(PCPSUICBPARAM param) {
  // The plug-in sets its callback in CommonUIProp; without one it has nothing to say about the
  // tree.
  if (!plugin_ || !cuip_.OEMCUIPCallback) return CPSUICB_ACTION_NONE;
  const LONG answer = cuip_.OEMCUIPCallback(param, &cuip_);
  record_item_callback(param->Reason, answer);
  return answer;
}

LONG CALLBACK Sheet::tree_callback(PCPSUICBPARAM param) {
  if (!param) return CPSUICB_ACTION_NONE;
  auto* sheet = reinterpret_cast<Sheet*>(param->UserData);
  {
    Sheets& all = sheets();
    // The lock is held for the lookup alone. What follows may show a message box or run the
    // plug-in, and a callback coming in meanwhile on this thread would lock the same non-recursive
    // mutex again.
    std::lock_guard g(all.m);
    if (!all.live.count(sheet)) return CPSUICB_ACTION_NONE;
  }
  Sheet& s = *sheet;
  const OPTITEM* item = param->pCurItem;
  const bool host_item = item >= s.items_.data() && item < s.items_.data() + s.host_items_;
  switch (param->Reason) {
    case CPSUICB_REASON_SEL_CHANGED:
      if (host_item) {
        // Takes in the plug-in's latest changes first, so that the new choice is weighed against
        // the present state.
        s.refresh();
        // A choice the current options rule out is refused, as the PPD asks.
        if (s.refuse_constrained(*param->pCurItem, param->OldSel, param->hDlg)) return CPSUICB_ACTION_OPTIF_CHANGED;
        if (s.apply_item(*item)) {
          // The DEVMODE and the items are brought up to date before the plug-in hears of the
          // change, so its callback sees the new choice.
          s.changed();
          // The marks of what the new choice rules out show at once.
          const LONG answer = s.forward_to_plugin(param);
          return answer == CPSUICB_ACTION_NONE ? CPSUICB_ACTION_OPTIF_CHANGED : answer;
        }
      }
      // Reached by the plug-in's own items and by host items whose selection could not be applied.
      return s.forward_to_plugin(param);
    case CPSUICB_REASON_APPLYNOW: {
      // The plug-in applies first; then the host takes every item of its own.
      s.forward_to_plugin(param);
      // The merge comes between the plug-in's changes and the tree's selections: the selections
      // are laid over it, so for the host's items the tree has the last word.
      s.refresh();
      for (std::size_t i = 0; i < s.host_items_; ++i) s.apply_item(s.items_[i]);
      s.changed();
      // Installed options belong to the printer, so they are saved from its own sheet only, and
      // only if the caller may change it.
      if (s.kind_ == Kind::kDevice && s.permission_) s.ctx_.settings->save_installed(s.ctx_.printer);
      return CPSUICB_ACTION_ITEMS_APPLIED;
    }
    default: return s.forward_to_plugin(param);
  }
}

// The title points into the sheet's own name, so the sheet must outlive the use of the header. A
// document sheet has no Apply button.
LONG Sheet::info_header(LPARAM lParam) {
  auto* h = reinterpret_cast<PPROPSHEETUI_INFO_HEADER>(lParam);
  if (!h) return -1;
  h->Flags = PSUIHDRF_PROPTITLE | (kind_ == Kind::kDocument ? PSUIHDRF_NOAPPLYNOW : 0);
  h->pTitle = printer_name_.data();
  h->hInst = this_module();
  return 1;
}

LONG Sheet::set_result(LPARAM lParam) {
  // The plug-in hears the result first, so what it still writes to its DEVMODE is merged by the
  // refresh below and goes out with the rest.
  call_plugin_sheets(PROPSHEETUI_REASON_SET_RESULT, lParam);
  const auto* r = reinterpret_cast<const SETRESULT_INFO*>(lParam);
  if (kind_ == Kind::kDocument && r && r->Result == CPSUI_OK && document_ && (document_->fMode & DM_OUT_BUFFER) &&
      document_->pdmOut) {
    refresh();
    changed();
    // The DEVMODE goes out whole or not at all: a buffer smaller than the public, host and plug-in
    // parts together is left untouched.
    if (document_->cbOut >= devmode_.size()) std::memcpy(document_->pdmOut, devmode_.data(), devmode_.size());
  }
  return 1;
}

// Only tells the plug-in; the sheet, its heap and the plug-in's module stay until the object
// itself is deleted, which must come after this.
LONG Sheet::destroy() { return call_plugin_sheets(PROPSHEETUI_REASON_DESTROY, 0); }

}  // namespace vplat::pshost
