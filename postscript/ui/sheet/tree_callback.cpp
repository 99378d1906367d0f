// The tree sheet's callback.
#include "sheet/tree_callback.h"

#include <string_view>

#include "core/dialog_helpers.h"
#include "core/resource_ids.h"
#include "core/sheet_context.h"
#include "features/feature_model.h"
#include "pages/about_dialog.h"
#include "pages/page.h"
#include "vplat/user/shell.h"

namespace tamsui {
namespace {

// Handles what the user does on the tree sheet and passes it to the feature model.
// TreeSheetCallback finds the SheetContext through the OEMUIPSPARAM in param->UserData, lets
// AnswerTreeSheet act on the reason, then checks whether a read of the printer's data has failed.
// Each tree item carries a KeywordRef in its own UserData, and its keyword leads to the model's
// options. The shared push button takes a second path: activation subclasses it, the focus case
// leaves the item's KeywordRef on the root window, and SharedButtonProc reads its label from
// there.
constexpr DWORD kTreeHelpTopic = 11100;
constexpr int kButtonTextChars = 64;

// The UserData here is the sheet's, not an item's: null at either step gives a null context, which
// TreeSheetCallback answers with no action.
SheetContext* ContextOf(PCPSUICBPARAM param) {
  const auto* uips = param ? reinterpret_cast<const OEMUIPSPARAM*>(param->UserData) : nullptr;
  return uips ? static_cast<SheetContext*>(uips->pOEMUserData) : nullptr;
}

void ShowAbout(const SheetContext& context, HWND owner, const OEMUIPSPARAM* uips) {
  (void)DialogBoxParamW(context.resource_module, MAKEINTRESOURCEW(res::kAboutTemplate), owner, PluginAboutDialogProc,
                        reinterpret_cast<LPARAM>(uips));
}

// Buttons are told apart by the text they show, compared with the module's string resource. An id
// that does not load matches nothing, whatever the name is.
bool NameIs(const SheetContext& context, const WCHAR* name, UINT id) {
  WCHAR text[256] = {};
  return name && LoadStringW(context.resource_module, id, text, 256) > 0 && std::u16string_view(name) == text;
}

// Every item that calls back, and "Collate", back to their defaults.
void RestoreTreeDefaults(FeatureModel& model, const PCPSUICBPARAM param) {
  std::vector<std::string> keywords;
  for (WORD i = 0; param->pOptItem && i < param->cOptItem; ++i) {
    const OPTITEM& item = param->pOptItem[i];
    const auto* ref = reinterpret_cast<const KeywordRef*>(item.UserData);
    if ((item.Flags & OPTIF_CALLBACK) && ref && ref->keyword) keywords.emplace_back(ref->keyword);
  }
  // Collate is switched by the check box of the "#Copies" item, so the walk over item keywords
  // does not rely on finding it and it is added by hand.
  keywords.emplace_back("Collate");
  (void)model.RestoreDefaults(keywords);
  (void)ApplyCopiesCollateRule(model);
}

// compstui's shared push button shows the text of the focused item's record.
LRESULT CALLBACK SharedButtonProc(HWND button, UINT message, WPARAM wParam, LPARAM lParam) {
  // Fetched before WM_DESTROY removes the property, so that message still reaches the button's
  // former procedure at the end.
  const auto previous = reinterpret_cast<WNDPROC>(GetPropW(button, kOldProcProperty));
  HWND root = GetAncestor(button, GA_ROOT);
  // Null until an item with a KeywordRef has had the focus; the button then keeps compstui's own
  // text and width.
  const auto* ref = static_cast<const KeywordRef*>(GetPropW(root, kButtonInfoProperty));
  WCHAR text[kButtonTextChars + 1] = {};
  if (message == WM_DESTROY) {
    RemovePropW(button, kOldProcProperty);
    RemovePropW(root, kButtonInfoProperty);
  } else if (message == WM_SETTEXT && ref && LoadResourceString(ref->button_text_id, text, kButtonTextChars)) {
    // Only the pointer is swapped; the local buffer stays alive through the CallWindowProcW call
    // below, which handles the message.
    lParam = reinterpret_cast<LPARAM>(text);
  } else if (message == WM_WINDOWPOSCHANGING && ref && lParam &&
             LoadResourceString(ref->button_text_id, text, kButtonTextChars)) {
    // The label is measured in the button's own font, because a fresh device context has another
    // one selected. DT_CALCRECT draws nothing and only fills the rectangle: a text 52 pixels wide
    // gives cx 52, with no margin added.
    HDC dc = GetDC(button);
    HGDIOBJ old_font = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(button, WM_GETFONT, 0, 0)));
    RECT size{};
    DrawTextW(dc, text, -1, &size, DT_CALCRECT);
    SelectObject(dc, old_font);
    ReleaseDC(button, dc);
    reinterpret_cast<WINDOWPOS*>(lParam)->cx = size.right - size.left;
  }
  return previous ? CallWindowProcW(previous, button, message, wParam, lParam) : 0;
}

struct PageAdjustment {
  const SheetContext* context;
};

// Runs for each window below the page and returns TRUE so the enumeration goes on. The tree view
// fills its parent less a border of 5: a client area of 300 by 200 gives a tree of 290 by 190.
BOOL CALLBACK AdjustChild(HWND child, LPARAM lParam) {
  const auto& adjust = *reinterpret_cast<const PageAdjustment*>(lParam);
  WCHAR name[64] = {};
  GetClassNameW(child, name, 64);
  const std::u16string_view kind(name);
  if (kind == u"SysTreeView32") {
    RECT client{};
    GetClientRect(GetParent(child), &client);
    MoveWindow(child, 5, 5, client.right - 10, client.bottom - 10, TRUE);
  } else if (kind == u"Button") {
    WCHAR text[81] = {};
    GetWindowTextW(child, text, 81);
    // Activation can come many times. Without the procedure check a second pass would store
    // SharedButtonProc as its own predecessor, and each message would then call itself without
    // end.
    if (NameIs(*adjust.context, text, res::kSharedButtonText) &&
        GetWindowLongPtrW(child, GWLP_WNDPROC) != reinterpret_cast<LONG_PTR>(&SharedButtonProc)) {
      const LONG_PTR previous = SetWindowLongPtrW(child, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SharedButtonProc));
      SetPropW(child, kOldProcProperty, reinterpret_cast<HANDLE>(previous));
    }
  }
  return TRUE;
}

// A read of the printer's data failed while the sheet was open: what it
// shows may not be the printer's settings, so the sheet is given up (the
// user told once, the sheet closed as its Cancel closes it). True then.
bool GiveUpAfterFailedRead(SheetContext& context, HWND page) {
  const DWORD error = context.feature_model ? context.feature_model->ReadError() : 0;
  if (context.read_failure_told || error == 0) return false;
  // Set before the message and the Cancel, since the sent Cancel can lead back into this callback;
  // a nested call then returns false instead of telling the user again.
  context.read_failure_told = true;
  TellNotShown(page, error);
  SendMessageW(GetParent(page), PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
  return true;
}

LONG AnswerTreeSheet(SheetContext* context, PCPSUICBPARAM param);

}  // namespace

LONG CALLBACK TreeSheetCallback(PCPSUICBPARAM param) {
  SheetContext* context = ContextOf(param);
  if (!context || !context->feature_model) return CPSUICB_ACTION_NONE;
  const LONG answer = AnswerTreeSheet(context, param);
  // Checked after the answer, because answering may itself be what reads the data. The left
  // operand runs for each reason; only an Apply has its answer replaced.
  if (GiveUpAfterFailedRead(*context, param->hDlg) && param->Reason == CPSUICB_REASON_APPLYNOW)
    return CPSUICB_ACTION_NO_APPLY_EXIT;
  return answer;
}

namespace {

LONG AnswerTreeSheet(SheetContext* context, PCPSUICBPARAM param) {
  FeatureModel& model = *context->feature_model;
  const auto* uips = reinterpret_cast<const OEMUIPSPARAM*>(param->UserData);
  switch (param->Reason) {
    case CPSUICB_REASON_SEL_CHANGED: {
      // Without permission the model is left alone.
      if (!context->permission || !param->pCurItem) return CPSUICB_ACTION_NONE;
      OPTITEM& item = *param->pCurItem;
      const auto* ref = reinterpret_cast<const KeywordRef*>(item.UserData);
      const KeywordInfo* info = ref ? model.FindKeywordInfo(ref->keyword) : nullptr;
      if (info && item.pOptType) {
        bool taken = true;
        if (item.pOptType->Type == TVOT_LISTBOX) {
          // Sel is the index into the keyword's options, so the list must show them in the same
          // order. A null option counts as refused.
          const char* option = info->options.At(item.Sel);
          taken = option && model.SelectOption(info->keyword, option);
        } else if (item.pOptType->Type == TVOT_UDARROW) {
          taken = model.SetNumber(info->keyword, item.Sel);
        }
        // A refused choice goes back, so the tree shows what the model holds: a move from 2 to 5
        // that is not taken leaves Sel at 2.
        if (!taken) item.Sel = param->OldSel;
      }
      (void)ApplyCopiesCollateRule(model);
      // 1 is CPSUICB_ACTION_OPTIF_CHANGED: compstui then refreshes the items flagged as changed,
      // not just the current one.
      return 1;
    }
    case CPSUICB_REASON_PUSHBUTTON: {
      const WCHAR* name = param->pCurItem ? param->pCurItem->pName : nullptr;
      if (NameIs(*context, name, res::kAboutButtonName)) {
        ShowAbout(*context, param->hDlg, uips);
      } else if (NameIs(*context, name, res::kDefaultsButtonName)) {
        RestoreTreeDefaults(model, param);
        return 1;
      } else if (NameIs(*context, name, res::kHelpButtonName)) {
        HtmlHelpW(param->hDlg, context->help_file, HH_HELP_CONTEXT, kTreeHelpTopic);
      }
      return CPSUICB_ACTION_NONE;
    }
    case CPSUICB_REASON_ECB_CHANGED: {
      if (!context->permission || !param->pCurItem) return CPSUICB_ACTION_NONE;
      const auto* ref = reinterpret_cast<const KeywordRef*>(param->pCurItem->UserData);
      // The check box on the copies item stands for another keyword: ticked selects "True" for
      // Collate, cleared selects "False".
      if (ref && ref->keyword && std::string_view(ref->keyword) == "#Copies")
        (void)model.SelectOption("Collate", (param->pCurItem->Flags & OPTIF_ECB_CHECKED) ? "True" : "False");
      return 1;
    }
    case CPSUICB_REASON_APPLYNOW:
      if (!context->permission) return CPSUICB_ACTION_NONE;
      // Settings shown from a read that failed are not kept.
      if (context->read_failure_told || model.ReadError()) return CPSUICB_ACTION_NO_APPLY_EXIT;
      // A write that fails keeps the sheet open, told with its error: OK
      // may try again.
      if (!model.SavePrinterDataItems()) {
        // The error is read straight after the failed save, before another call can replace it.
        TellNotKept(param->hDlg, GetLastError());
        return CPSUICB_ACTION_NO_APPLY_EXIT;
      }
      // The result becomes OK only once the save has succeeded; the earlier returns leave the
      // host's result as it was.
      context->host_sheet_function(context->host_sheet, CPSFUNC_SET_RESULT, context->tree_sheet, CPSUI_OK);
      return CPSUICB_ACTION_ITEMS_APPLIED;
    // The record goes on the root window because SharedButtonProc looks for it there, starting
    // from the button.
    case CPSUICB_REASON_OPTITEM_SETFOCUS:
      if (param->pCurItem)
        SetPropW(GetAncestor(param->hDlg, GA_ROOT), kButtonInfoProperty,
                 reinterpret_cast<HANDLE>(param->pCurItem->UserData));
      return CPSUICB_ACTION_NONE;
    case CPSUICB_REASON_ITEMS_REVERTED:
      if (context->permission) (void)ApplyCopiesCollateRule(model);
      return CPSUICB_ACTION_NONE;
    case CPSUICB_REASON_ABOUT:
      ShowAbout(*context, param->hDlg, uips);
      return CPSUICB_ACTION_NONE;
    case CPSUICB_REASON_SETACTIVE: {
      // The adjustment can live on the stack, as EnumChildWindows returns only after the last
      // child. The layout is done even without permission; only the model's setup is held back.
      PageAdjustment adjust{context};
      EnumChildWindows(param->hDlg, AdjustChild, reinterpret_cast<LPARAM>(&adjust));
      if (!context->permission) return CPSUICB_ACTION_NONE;
      model.Initialize(param->hDlg, uips->dwFlags, context->new_common_controls);
      return 1;
    }
    default: return CPSUICB_ACTION_NONE;
  }
}

}  // namespace
}  // namespace tamsui
