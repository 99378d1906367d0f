// The test plug-in's user-interface object.
#include <cstring>
#include <vector>

#include "test_plugin.h"
#include "vplat/devcaps.h"
#include "vplat/gdi.h"

namespace vpstest {
namespace {

// UserData is read as the host's HOSTITEMDATA, so this is meant for host items only. A missing
// item, data or keyword gives "-", which keeps the log line complete.
const char* keyword_of(const OPTITEM* item) {
  const auto* data = item ? reinterpret_cast<const HOSTITEMDATA*>(item->UserData) : nullptr;
  return data && data->pszKeyword ? data->pszKeyword : "-";
}

// The option, type, page and sheet structures are members and not locals because the host receives
// their addresses and reads them after the call that filled them has returned.
// PublishDriverInterface has to come before the property sheets, since their work at INIT is
// skipped without core_, and the second CommonUIProp call supplies the host items that
// DevicePropertySheets searches.
class TestUi final : public vplat::com::Object<IPrintOemUI2, IID_IPrintOemUI2> {
 public:
  TestUi() { ++g_objects; }
  ~TestUi() override {
    if (core_) core_->Release();
    note("ui.destroyed");
    --g_objects;
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (riid == IID_IPrintOemUI2) {
      // With the fact set, the object passes for one that knows only IPrintOemUI; the refusal
      // clears the pointer and is not logged.
      if (fact("vpstest.v1") == "1") {
        if (ppv) *ppv = nullptr;
        return E_NOINTERFACE;
      }
      note("ui.QueryInterface IPrintOemUI2");
    }
    return Object::QueryInterface(riid, ppv);
  }

  HRESULT STDMETHODCALLTYPE GetInfo(DWORD dwMode, PVOID pBuffer, DWORD cbSize, PDWORD pcbNeeded) override {
    return info("ui", dwMode, pBuffer, cbSize, pcbNeeded);
  }
  HRESULT STDMETHODCALLTYPE DevMode(DWORD dwMode, POEMDMPARAM p) override { return devmode("ui", dwMode, p); }

  HRESULT STDMETHODCALLTYPE PublishDriverInterface(IUnknown* unknown) override {
    note("ui.PublishDriverInterface");
    if (!unknown) return E_INVALIDARG;
    // Starts as a non-null value so that the log can tell a host that clears the pointer on
    // refusal from one that leaves it untouched.
    void* wrong = reinterpret_cast<void*>(1);
    const HRESULT bad = unknown->QueryInterface(IID_IClassFactory, &wrong);
    note("ui.core answers IClassFactory " + hr_text(bad) + (wrong ? " with an object" : " with null"));
    // This reference is held until the destructor releases it.
    return unknown->QueryInterface(IID_IPrintCoreUI2, reinterpret_cast<void**>(&core_));
  }

  HRESULT STDMETHODCALLTYPE CommonUIProp(DWORD dwMode, POEMCUIPPARAM p) override {
    if (!p) return E_INVALIDARG;
    // The host calls twice. The first time there is no item array yet, and the plug-in answers
    // with the number of items it wants and its callback; the second time it fills the array the
    // host provides.
    if (!p->pOEMOptItems) {
      note("ui.CommonUIProp " + std::to_string(dwMode) + " first, host items " + std::to_string(p->cDrvOptItems));
      const std::string n = fact("vpstest.items");
      // A fact of "3" asks for three items, an unset one for a single item.
      p->cOEMOptItems = n.empty() ? 1 : static_cast<DWORD>(std::stoul(n));
      p->OEMCUIPCallback = &TestUi::callback;
      p->pOEMUserData = this;
      return S_OK;
    }
    note("ui.CommonUIProp " + std::to_string(dwMode) + " second, items " + std::to_string(p->cOEMOptItems));
    // Only the pointer is kept, not a copy, so DevicePropertySheets changes the host's own items,
    // and the array must still exist then.
    host_items_ = p->pDrvOptItems;
    host_count_ = p->cDrvOptItems;
    // Sized before data() is taken below, because a later assign could move the elements and leave
    // type_ pointing at old memory. Index 0 is "Off" and index 1 is "On", which are the values Sel
    // can take.
    params_.assign(2, OPTPARAM{});
    for (std::size_t i = 0; i < 2; ++i) {
      params_[i].cbSize = sizeof(OPTPARAM);
      params_[i].pData = const_cast<LPWSTR>(i == 0 ? u"Off" : u"On");
    }
    type_ = OPTTYPE{};
    type_.cbSize = sizeof type_;
    type_.Type = TVOT_LISTBOX;
    type_.Count = 2;
    type_.pOptParam = params_.data();
    // All items share the one type_ and its two choices. Fields not set here, Sel and UserData
    // among them, stay as the host passed them.
    for (DWORD i = 0; i < p->cOEMOptItems; ++i) {
      OPTITEM& item = p->pOEMOptItems[i];
      item.cbSize = sizeof item;
      item.Level = 1;
      item.Flags = OPTIF_CALLBACK;
      item.pName = const_cast<LPWSTR>(u"Test Option");
      item.pOptType = &type_;
    }
    return S_OK;
  }

  // Serves the plug-in's own sheet, whose single item is level_, so Sel is the number currently
  // chosen there.
  static LONG CALLBACK sheet_callback(PCPSUICBPARAM cb) {
    note("ui.sheet callback reason " + std::to_string(cb->Reason) + " level " + std::to_string(cb->pCurItem->Sel));
    return CPSUICB_ACTION_NONE;
  }

  static LONG APIENTRY callback(PCPSUICBPARAM cb, OEMCUIPPARAM* p) {
    // An item is the plug-in's own if its address lies in the array filled by CommonUIProp, end
    // excluded: with two items, base and base + 1 match and base + 2 does not. The test also
    // decides whether keyword_of may read UserData, since only host items carry HOSTITEMDATA.
    const bool ours = p && cb && cb->pCurItem >= p->pOEMOptItems && cb->pCurItem < p->pOEMOptItems + p->cOEMOptItems;
    // A null parameter block is logged as reason -1 with item "-".
    note("ui.callback reason " + std::to_string(cb ? cb->Reason : -1) + " item " +
         (ours ? std::string("(plug-in)") : std::string(keyword_of(cb ? cb->pCurItem : nullptr))));
    return CPSUICB_ACTION_NONE;
  }

  HRESULT STDMETHODCALLTYPE DocumentPropertySheets(PPROPSHEETUI_INFO info, LPARAM) override {
    if (!info) return E_INVALIDARG;
    note("ui.DocumentPropertySheets " + std::to_string(info->Reason));
    auto* uips = reinterpret_cast<POEMUIPSPARAM>(info->lParamInit);
    // At INIT the plug-in tries the host's core interface in turn: it reads a setting, sets the
    // option pair if the fact holds one, and then adds a sheet of its own. Without core_ or the
    // parameter block all of this is left out.
    if (info->Reason == PROPSHEETUI_REASON_INIT && uips && core_) {
      // Zeroed so that the line below logs an empty text if the host writes nothing.
      char option[64] = {};
      DWORD needed = 0, count = 0;
      HRESULT hr = core_->DrvGetDriverSetting(uips->poemuiobj, "Duplex", option, sizeof option, &needed, &count);
      note("ui.core Duplex " + hr_text(hr) + " " + option);
      const auto* part = static_cast<const TestDevmode*>(uips->pOEMDM);
      note("ui.sheet part value " + std::to_string(part ? part->value : 0));
      const std::string set = fact("vpstest.set");
      // Turns the pair into a list of null-terminated strings closed by an extra null: "Duplex
      // DuplexTumble" becomes "Duplex", null, "DuplexTumble", null, null. That is 19 characters
      // plus 2, and size() gives 21 because it counts the embedded nulls, where a C string length
      // would stop at 6. Just the first space is replaced, and a fact without a space sets
      // nothing.
      if (const auto space = set.find(' '); space != std::string::npos) {
        std::string list = set;
        list[space] = '\0';
        list.push_back('\0');
        list.push_back('\0');
        DWORD result = 0;
        hr = core_->SetOptions(uips->poemuiobj, SETOPTIONS_FLAG_KEEP_CONFLICT, list.data(),
                               static_cast<DWORD>(list.size()), &result);
        note("ui.core SetOptions " + hr_text(hr) + " result " + std::to_string(result));
      }
      // Its own sheet: one number on a tree page of its own.
      level_params_[0] = OPTPARAM{};
      level_params_[0].cbSize = sizeof(OPTPARAM);
      level_params_[0].pData = const_cast<LPWSTR>(u"steps");
      level_params_[1] = OPTPARAM{};
      level_params_[1].cbSize = sizeof(OPTPARAM);
      // For an up-down control the second parameter holds the range: IconID is the lowest value
      // and lParam the highest, so 1 to 5, with Sel starting at 3 below.
      level_params_[1].IconID = 1;
      level_params_[1].lParam = 5;
      level_type_ = OPTTYPE{};
      level_type_.cbSize = sizeof level_type_;
      level_type_.Type = TVOT_UDARROW;
      level_type_.Count = 2;
      level_type_.pOptParam = level_params_;
      level_ = OPTITEM{};
      level_.cbSize = sizeof level_;
      level_.Flags = OPTIF_CALLBACK;
      level_.pName = const_cast<LPWSTR>(u"Plug-in Level");
      level_.Sel = 3;
      level_.pOptType = &level_type_;
      page_ = DLGPAGE{};
      page_.cbSize = sizeof page_;
      page_.pTabName = const_cast<LPWSTR>(u"Plug-in");
      page_.DlgTemplateID = DP_STD_TREEVIEWPAGE;
      sheet_ = COMPROPSHEETUI{};
      sheet_.cbSize = sizeof sheet_;
      sheet_.Flags = CPSUIF_UPDATE_PERMISSION;
      sheet_.hInstCaller = static_cast<HINSTANCE>(uips->hModule);
      sheet_.pCallerName = const_cast<LPWSTR>(u"Test Plug-in");
      sheet_.pfnCallBack = &TestUi::sheet_callback;
      // The sheet points to level_, that to level_type_, and that to level_params_, so all four
      // must stay in place while the sheet is shown.
      sheet_.pOptItem = &level_;
      sheet_.cOptItem = 1;
      sheet_.pDlgPage = &page_;
      sheet_.cDlgPage = 1;
      sheet_.pOptItemName = const_cast<LPWSTR>(u"Test Plug-in Settings");
      LONG_PTR handle = 0;
      const LONG_PTR added = info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_PCOMPROPSHEETUIW,
                                                   reinterpret_cast<LPARAM>(&sheet_), reinterpret_cast<LPARAM>(&handle));
      note(std::string("ui.added its sheet ") + (added ? "yes" : "no"));
    }
    // The stored value is always 42, whatever level the user picked, so a test can tell it from
    // the default 7. Without a parameter block or a private part nothing is written.
    if (info->Reason == PROPSHEETUI_REASON_SET_RESULT) {
      // The plug-in's choice goes into its part of the DEVMODE.
      if (auto* part = static_cast<TestDevmode*>(uips ? uips->pOEMDM : nullptr)) part->value = 42;
    }
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE DevicePropertySheets(PPROPSHEETUI_INFO info, LPARAM) override {
    if (!info) return E_INVALIDARG;
    note("ui.DevicePropertySheets " + std::to_string(info->Reason));
    auto* uips = reinterpret_cast<POEMUIPSPARAM>(info->lParamInit);
    // The fact holds a keyword and a selection number. With "Tray 2" the space is at 4, the first
    // four characters are compared with each host item's whole keyword, so "Tray1" does not match,
    // and 2 becomes the new Sel.
    const std::string update = fact("vpstest.update");
    const auto space = update.find(' ');
    // Until CommonUIProp has made its second call host_count_ is 0, and the loop finds nothing to
    // change.
    if (info->Reason == PROPSHEETUI_REASON_INIT && uips && core_ && space != std::string::npos) {
      // The plug-in chooses an option of one of the host's items, as a
      // device query would.
      for (DWORD i = 0; i < host_count_; ++i)
        if (update.compare(0, space, keyword_of(&host_items_[i])) == 0) {
          // Set before the call to the host, which is given this item and can read the new
          // selection from it.
          host_items_[i].Sel = std::stoi(update.substr(space + 1));
          const HRESULT hr = core_->DrvUpdateUISetting(uips->poemuiobj, &host_items_[i], 0, OEMCUIP_PRNPROP);
          note("ui.core DrvUpdateUISetting " + hr_text(hr));
        }
    }
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE DevQueryPrintEx(POEMUIOBJ, PDEVQUERYPRINT_INFO, PDEVMODEW, PVOID) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE DeviceCapabilities(POEMUIOBJ, HANDLE, PWSTR, WORD cap, PVOID, PDEVMODEW, PVOID,
                                               DWORD dwOld, DWORD* dwResult) override {
    note("ui.DeviceCapabilities " + std::to_string(cap) + " host " + std::to_string(dwOld));
    // Only the number of copies is overridden, with 99 in place of the host's dwOld; E_NOTIMPL for
    // the rest says that the plug-in has no answer of its own.
    if (cap != DC_COPIES) return E_NOTIMPL;
    *dwResult = 99;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE UpgradePrinter(DWORD level, PBYTE) override {
    note("ui.UpgradePrinter " + std::to_string(level));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE PrinterEvent(PWSTR, INT event, DWORD, LPARAM) override {
    note("ui.PrinterEvent " + std::to_string(event));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DriverEvent(DWORD event, DWORD level, LPBYTE, LPARAM) override {
    note("ui.DriverEvent " + std::to_string(event) + " level " + std::to_string(level));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE QueryColorProfile(HANDLE, POEMUIOBJ, PDEVMODEW, PVOID, ULONG, PVOID, ULONG*,
                                              ULONG*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE FontInstallerDlgProc(HWND, UINT, WPARAM, LPARAM) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE UpdateExternalFonts(HANDLE, HANDLE, PWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE QueryJobAttributes(HANDLE, PDEVMODEW, DWORD, LPBYTE) override { return E_NOTIMPL; }

  HRESULT STDMETHODCALLTYPE HideStandardUI(DWORD mode) override {
    note("ui.HideStandardUI " + std::to_string(mode));
    // Hiding is the default: an unset fact answers S_OK for document properties, and only "0"
    // refuses. Any other mode gets E_NOTIMPL.
    return mode == OEMCUIP_DOCPROP && fact("vpstest.hide") != "0" ? S_OK : E_NOTIMPL;
  }

  HRESULT STDMETHODCALLTYPE DocumentEvent(HANDLE, HDC hdc, INT iEsc, ULONG, PVOID, ULONG, PVOID,
                                          INT* piResult) override {
    note("ui.DocumentEvent " + std::to_string(iEsc));
    // The failure travels in piResult while the call itself returns S_OK, so a caller has to look
    // at both.
    if (iEsc == DOCUMENTEVENT_CREATEDCPRE && failing("DocumentEvent")) {
      if (piResult) *piResult = DOCUMENTEVENT_FAILURE;
      return S_OK;
    }
    // Sent after the document has started. hook_Escape logs the five characters, which travel
    // without their terminator, and answers 1; a 0 in the log means that the escape was not
    // handled.
    if (iEsc == DOCUMENTEVENT_STARTDOCPOST) {
      // The user-interface plug-in speaks to its rendering plug-in by escape.
      const int answer = ExtEscape(hdc, 0x7E01, 5, "hello", 0, nullptr);
      note("ui.escape answered " + std::to_string(answer));
    }
    if (piResult) *piResult = DOCUMENTEVENT_SUCCESS;
    return S_OK;
  }

 private:
  // The first interface is accepted beside IPrintOemUI2, which is what the vpstest.v1 case falls
  // back on.
  bool answers(REFIID riid) const override { return riid == IID_IPrintOemUI; }

  IPrintCoreUI2* core_ = nullptr;
  std::vector<OPTPARAM> params_;
  OPTTYPE type_{};
  POPTITEM host_items_ = nullptr;
  DWORD host_count_ = 0;
  OPTPARAM level_params_[2] = {};
  OPTTYPE level_type_{};
  OPTITEM level_{};
  DLGPAGE page_{};
  COMPROPSHEETUI sheet_{};
};

}  // namespace

IUnknown* make_ui() { return static_cast<IPrintOemUI2*>(new TestUi); }

}  // namespace vpstest
