// The host's document and device property sheets, as compstui asks for
// them through DrvDocumentPropertySheets and DrvDevicePropertySheets.
//
// At PROPSHEETUI_REASON_INIT a sheet, in this order: reads the printer's
// PPD and installable options; loads the user-interface plug-in; builds the
// DEVMODE (the caller's merged into the defaults, with the plug-in's part:
// OEMDM_SIZE, OEMDM_DEFAULT, OEMDM_MERGE); asks HideStandardUI (document
// sheet); builds its own items; calls CommonUIProp twice (first to learn the
// plug-in's item count, then to let it fill its items); adds the item tree
// with CPSFUNC_ADD_PCOMPROPSHEETUIW through compstui's pfnComPropSheet; and
// calls the plug-in's DocumentPropertySheets or DevicePropertySheets with
// PROPSHEETUI_REASON_INIT, handing it the same pfnComPropSheet. compstui
// then asks the sheet's title (PROPSHEETUI_REASON_GET_INFO_HEADER), calls
// the tree's callback as the user works, and the sheet function with
// PROPSHEETUI_REASON_SET_RESULT and PROPSHEETUI_REASON_DESTROY, which the
// sheet hands on to the plug-in. A document sheet that ends with
// CPSUI_OK writes the DEVMODE to the caller's pdmOut; a device sheet writes
// the installable options to printer data when its items are applied.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "pshost/ui/core_ui.h"
#include "pshost/ui/ui_plugin.h"
#include "vplat/driver_ui.h"

namespace vplat::pshost {

class Sheet {
 public:
  enum class Kind { kDocument, kDevice };

  // Null (with the last error set) when the printer's driver or PPD cannot
  // be read.
  static std::unique_ptr<Sheet> open(Kind kind, PPROPSHEETUI_INFO info, LPARAM lParam);
  ~Sheet();
  Sheet(const Sheet&) = delete;
  Sheet& operator=(const Sheet&) = delete;

  // PROPSHEETUI_REASON_GET_INFO_HEADER: the sheet's title is the printer's
  // name with " Properties"; a document sheet has no Apply button.
  LONG info_header(LPARAM lParam);
  // PROPSHEETUI_REASON_SET_RESULT: the result goes on to the caller's
  // sheet function (PROPSHEETUI_INFO.Result); an OK whose DEVMODE cannot be
  // handed back is a failure (ERR_CPSUI_GETLASTERROR).
  LONG set_result(PPROPSHEETUI_INFO info, LPARAM lParam);
  LONG destroy();

  // The tree's callback (COMPROPSHEETUI.pfnCallBack).
  static LONG CALLBACK tree_callback(PCPSUICBPARAM param);

 private:
  Sheet() = default;
  bool build(PPROPSHEETUI_INFO info, LPARAM lParam);
  void build_items();
  void add_item(BYTE level, const HostFeature* feature, std::u16string_view header);
  // False when the plug-in cannot give its items.
  bool common_ui_prop();
  LONG forward_to_plugin(PCPSUICBPARAM param);
  bool apply_item(const OPTITEM& item);
  void refresh();
  void changed();
  LONG call_plugin_sheets(WORD reason, LPARAM lParam);
  // Marks the options of the host's items that the current options rule
  // out (and an item whose option is ruled out).
  void mark_constraints();
  const HostFeature* feature_of(const OPTITEM& item) const;
  // Refuses a choice that the current options rule out: a message names
  // what rules it out and the item goes back to `old_sel`.
  bool refuse_constrained(OPTITEM& item, LONG old_sel, HWND window);

  Kind kind_ = Kind::kDocument;
  UiContext ctx_;
  std::unique_ptr<UiPlugin> plugin_;
  PDOCUMENTPROPERTYHEADER document_ = nullptr;
  std::u16string printer_name_;
  bool permission_ = true;
  DWORD flags_ = 0;
  HANDLE heap_ = nullptr;
  std::vector<std::uint8_t> devmode_;
  bool standard_ui_hidden_ = false;
  std::vector<std::uint8_t> printer_defaults_;

  // The items: the host's first, then the plug-in's.
  std::vector<OPTITEM> items_;
  std::size_t host_items_ = 0;
  std::deque<OPTTYPE> types_;
  std::deque<std::vector<OPTPARAM>> params_;
  std::deque<HOSTITEMDATA> item_data_;
  std::deque<std::u16string> texts_;
  EXTPUSH custom_size_push_{};
  std::vector<DLGPAGE> pages_;
  COMPROPSHEETUI tree_{};

  OEMCUIPPARAM cuip_{};
  OEMUIPSPARAM uips_{};
  PROPSHEETUI_INFO plugin_info_{};
};

}  // namespace vplat::pshost
