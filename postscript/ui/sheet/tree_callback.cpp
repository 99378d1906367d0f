// The tree sheet's callback.
#include "sheet/tree_callback.h"

#include "features/feature_model.h"
#include "sheet/sheet_context.h"

namespace tamsui {
namespace {

SheetContext* ContextOf(PCPSUICBPARAM param) {
  const auto* uips = param ? reinterpret_cast<const OEMUIPSPARAM*>(param->UserData) : nullptr;
  return uips ? static_cast<SheetContext*>(uips->pOEMUserData) : nullptr;
}

}  // namespace

LONG CALLBACK TreeSheetCallback(PCPSUICBPARAM param) {
  SheetContext* context = ContextOf(param);
  if (!context || !context->feature_model) return CPSUICB_ACTION_NONE;
  FeatureModel& model = *context->feature_model;
  switch (param->Reason) {
    case CPSUICB_REASON_SEL_CHANGED: {
      if (!context->permission || !param->pCurItem) return CPSUICB_ACTION_NONE;
      OPTITEM& item = *param->pCurItem;
      const auto* ref = reinterpret_cast<const KeywordRef*>(item.UserData);
      const KeywordInfo* info = ref ? model.FindKeywordInfo(ref->keyword) : nullptr;
      if (!info || !item.pOptType) return 1;
      bool taken = true;
      if (item.pOptType->Type == TVOT_LISTBOX) {
        const char* option = info->options.At(item.Sel);
        taken = option && model.SelectOption(info->keyword, option);
      } else if (item.pOptType->Type == TVOT_UDARROW) {
        taken = model.SetNumber(info->keyword, item.Sel);
      }
      if (!taken) item.Sel = param->OldSel;
      return 1;
    }
    case CPSUICB_REASON_ECB_CHANGED: {
      if (!context->permission || !param->pCurItem) return CPSUICB_ACTION_NONE;
      const auto* ref = reinterpret_cast<const KeywordRef*>(param->pCurItem->UserData);
      if (ref && ref->keyword && std::string_view(ref->keyword) == "#Copies")
        (void)model.SelectOption("Collate", (param->pCurItem->Flags & OPTIF_ECB_CHECKED) ? "True" : "False");
      return 1;
    }
    case CPSUICB_REASON_APPLYNOW:
      if (!context->permission) return CPSUICB_ACTION_NONE;
      if (!model.SavePrinterDataItems()) return CPSUICB_ACTION_NO_APPLY_EXIT;
      context->host_sheet_function(context->host_sheet, CPSFUNC_SET_RESULT, context->tree_sheet, CPSUI_OK);
      return CPSUICB_ACTION_ITEMS_APPLIED;
    case CPSUICB_REASON_SETACTIVE: {
      if (!context->permission) return CPSUICB_ACTION_NONE;
      const auto* uips = reinterpret_cast<const OEMUIPSPARAM*>(param->UserData);
      model.Initialize(param->hDlg, uips->dwFlags, context->new_common_controls);
      return 1;
    }
    default: return CPSUICB_ACTION_NONE;
  }
}

}  // namespace tamsui
