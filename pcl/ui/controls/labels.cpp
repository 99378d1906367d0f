// The label builders, and the labels of a page's items with their states.
#include "controls/labels.h"

#include <algorithm>
#include <vector>

#include "controls/button_actions.h"
#include "controls/control_event.h"
#include "controls/feature_slots.h"
#include "controls/page_caches.h"
#include "controls/page_data.h"
#include "controls/page_rows.h"
#include "core/utilities/ui_text.h"
#include "pclcommon/base/resource_ids.h"
#include "pclcommon/constraints/constraint_resolver.h"
#include "pclcommon/defaults/option_lists.h"
#include "pclcommon/model/model_context.h"

using vorl::DDMID;

namespace vorlui {
namespace {

// Composes label texts and sets labels and controls to match conflict states and the page's edit
// permission. RefreshLabels walks the items, takes a label's name from the current option list or,
// for a page command, from its display name, and passes the state to ApplyLabelState.
// BuildMnemonicLabel puts the text together and marks the access key inside the name when
// InsertMnemonic finds its letter there. LockPage disables a page's controls; without edit
// permission a following label copies its control's enabled state, so the control must be set
// before the label.
constexpr int kMnemonicChars = 15;
constexpr int kNameChars = 127;

std::u16string LoadString(std::int32_t id, int chars) {
  return id == kNone || id <= 0 ? std::u16string() : LoadResourceText(static_cast<UINT>(id), chars);
}

// Folds the letters A to Z only; any other character matches only itself.
char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

bool IsLabelledPseudo(DDMID id) {
  return vorl::is_page_pseudo_setting(id) && vorl::to_u16(id) <= vorl::to_u16(DDMID::LastLabelledPseudo);
}

std::u16string DisplayName(ModelContext* model, DDMID id) {
  return FeatureDisplayName(model, id);
}

void SetLabel(HWND label, const std::u16string& text) {
  const std::u16string cut = text.substr(0, kLabelChars - 1);
  SetWindowTextW(label, cut.c_str());
}

bool HasFlag(const ControlItem& item, std::uint32_t flag) { return item.flags && (*item.flags & flag); }

void LockItems(HWND page, const ControlItem* items, std::int32_t count) {
  for (std::int32_t i = 0; items && i < count; ++i) {
    const ControlItem& item = items[i];
    if (item.control_id == kNone) continue;
    const HWND control = GetDlgItem(page, item.control_id);
    if (!control) continue;
    // Items without flags are disabled, those with kItemStaysEnabled are enabled outright, and
    // other flagged items keep the state they have.
    if (!item.flags) {
      // A control that is already disabled is left alone, so it is not hidden here even if its
      // state is kHidden.
      if (!IsWindowEnabled(control)) continue;
      EnableWindow(control, FALSE);
      std::int16_t state = 0;
      if (GetSelectedItemState(page, &item, &state) && state == conflict_kind::kHidden) ShowWindow(control, SW_HIDE);
    } else if (HasFlag(item, kItemStaysEnabled)) {
      EnableWindow(control, TRUE);
    }
  }
}

void LockExtraControls(HWND page, const FeatureSlot* slot) {
  if (!slot || !slot->extra_controls) return;
  for (const std::int32_t* id = slot->extra_controls; *id != kNone; ++id) {
    const HWND control = GetDlgItem(page, *id);
    if (!control || !IsWindowEnabled(control)) continue;
    ShowWindow(control, SW_SHOW);
    EnableWindow(control, FALSE);
  }
}

}  // namespace

bool InsertMnemonic(std::u16string_view name, std::u16string_view mnemonic, std::u16string_view marker,
                    std::u16string& out) {
  out.assign(name);
  if (marker.empty()) return false;
  // With marker "&" and mnemonic "(&S)" the letter is S; in "Paper Size" its first match,
  // regardless of case, is at index 6, which gives "Paper &Size". When false is returned, out
  // still holds the plain name.
  const std::size_t at = mnemonic.find(marker);
  if (at == std::u16string_view::npos || at + marker.size() >= mnemonic.size()) return false;
  const char16_t letter = Lower(mnemonic[at + marker.size()]);
  const auto hit = std::find_if(name.begin(), name.end(), [letter](char16_t c) { return Lower(c) == letter; });
  if (hit == name.end()) return false;
  out.insert(static_cast<std::size_t>(hit - name.begin()), 1, u'&');
  return true;
}

std::u16string BuildMnemonicLabel(std::u16string_view name, std::int32_t mnemonic_id, std::int32_t suffix_id,
                                  std::u16string_view extra) {
  const std::u16string mnemonic = LoadString(mnemonic_id, kMnemonicChars + 1);
  const std::u16string suffix = LoadString(suffix_id, kMnemonicChars + 1);
  const std::u16string marker = LoadResourceText(vorlres::id(vorlres::StringId::kMnemonicMarker), kMnemonicChars + 1);
  std::u16string label;
  const bool marked = InsertMnemonic(name, mnemonic, marker, label);
  label += extra;
  // A name without the letter gets the whole mnemonic, placed after extra: "Format" with "(&K)",
  // extra " 2" and suffix ":" becomes "Format 2(&K):".
  if (!marked) label += mnemonic;
  label += suffix;
  // The cut leaves room for the terminating null and takes from the end, so the suffix is lost
  // first.
  if (label.size() >= kLabelChars) label.resize(kLabelChars - 1);
  return label;
}

std::u16string LoadLabelAndBuild(std::int32_t name_id, std::int32_t mnemonic_id, std::int32_t suffix_id,
                                 std::u16string_view extra) {
  return BuildMnemonicLabel(LoadString(name_id, kNameChars + 1), mnemonic_id, suffix_id, extra);
}

int FormatSettingLabel(HWND label, DDMID id, std::int32_t mnemonic_id, std::int32_t suffix_id,
                       std::u16string_view extra) {
  const SheetState* sheet = label ? GetSheetState(GetParent(label)) : nullptr;
  const std::u16string name = DisplayName(sheet ? sheet->model : nullptr, id);
  if (name.empty()) return 0;
  SetLabel(label, BuildMnemonicLabel(name, mnemonic_id, suffix_id, extra));
  return 1;
}

void ApplyLabelState(HWND label, const ControlItem* item, std::uint32_t may_edit, std::int16_t state) {
  if (!label || !item) return;
  if (may_edit) {
    ShowWindow(label, state == conflict_kind::kHidden ? SW_HIDE : SW_SHOW);
    // The refused and disabled-but-available states leave the label visible but greyed; only
    // kHidden takes it off the page.
    EnableWindow(label, state != conflict_kind::kRefused && state != conflict_kind::kDisabledButAvailable &&
                            state != conflict_kind::kHidden);
    return;
  }
  // Without edit permission, the label of an item that stays enabled, or of a flagged item whose
  // label does not follow, is left as it is.
  if (HasFlag(*item, kItemStaysEnabled) || (item->flags && !HasFlag(*item, kItemLabelFollows))) return;
  ShowWindow(label, state == conflict_kind::kHidden ? SW_HIDE : SW_SHOW);
  const HWND control = item->control_id == kNone ? nullptr : GetDlgItem(GetParent(label), item->control_id);
  // An item without flags gives false here, so its label is greyed even while its control is still
  // enabled.
  const bool enabled = item->flags && control && IsWindowEnabled(control);
  EnableWindow(label, enabled ? TRUE : FALSE);
}

void RefreshLabels(ControlEvent* event, const ControlItem* items, std::int32_t count, bool only_changed) {
  if (!event || !items) return;
  const HWND page = event->page;
  const SheetState* sheet = GetSheetState(page);
  for (std::int32_t i = 0; i < count; ++i) {
    const ControlItem& item = items[i];
    if (item.label_id == kNone) continue;
    const HWND label = GetDlgItem(page, item.label_id);
    if (!label) continue;
    std::int16_t state = conflict_kind::kNone;
    const SettingValueRecord* selected = GetCurrentOptionEntry(page, &item);
    const DDMID id = selected ? selected->id : DDMID::None;
    // A partial refresh skips items with a negative option count, and a single-option item whose
    // setting is not among the changed ones. With several options the current one may have
    // switched, so the item is refreshed without asking.
    if (only_changed) {
      if (item.option_count < 0) continue;
      if (item.option_count == 1 && !EventItemChanged(event, id)) continue;
    }
    const OptionList* list = GetCurrentOptionList(page, &item);
    const bool has_state = list && GetItemState(page, id, &state);
    if (has_state) {
      // The old text is kept only when three things meet: a partial refresh, a hidden state and no
      // mnemonic string.
      const bool relabel = !(only_changed && state == conflict_kind::kHidden) || item.label_string != kNone;
      if (relabel && GetListData(list)) {
        const std::int32_t suffix =
            item.control_type == kTypeCheckBox ? kNone : vorlres::id(vorlres::StringId::kLabelSuffix);
        SetLabel(label, BuildMnemonicLabel(GetListData(list), item.label_string, suffix, {}));
      }
    } else if (id == DDMID::NoSetting) {
      SetWindowTextW(label, u"");
    } else if (IsLabelledPseudo(id) && sheet) {
      // The pages' commands have no list: the resolver says whether they
      // may be used.
      if (ChangeResult* result = AllocChangeResult()) {
        // On any answer but kResolveOk, or without a result record, state stays kNone and the
        // command still gets its label text.
        if (ApplySettingChange(kResolveNormal, sheet->printer, event->model, event->settings, event->priv, nullptr, id,
                               0, nullptr, result, nullptr, 0) == kResolveOk)
          state = static_cast<std::int16_t>(result->conflict_kind);
        FreeChangeResult(result);
      }
      if (state != conflict_kind::kHidden) {
        const std::int32_t suffix = item.control_type == kTypePushButton
                                        ? vorlres::id(vorlres::StringId::kButtonLabelSuffix)
                                    : item.control_type == kTypeCheckBox ? kNone
                                                                         : vorlres::id(vorlres::StringId::kLabelSuffix);
        FormatSettingLabel(label, id, item.label_string, suffix, {});
      }
    }
    ApplyLabelState(label, &item, event->may_edit, state);
  }
}

void LockPage(ControlEvent* event, const ControlItem* items, std::int32_t count) {
  if (!event) return;
  const FeatureSlot* slot = GetFeatureSlot(event->page, event->page_index);
  // A common button that the page lists with flags of its own is the
  // page's to enable or disable.
  std::vector<ControlItem> common;
  for (const ControlItem& button : kCommonButtons) {
    // A negative count is taken as an empty array, since the end of the range must not lie before
    // its start.
    const bool own = items && std::any_of(items, items + std::max(count, 0), [&](const ControlItem& item) {
      return item.control_id == button.control_id && item.flags;
    });
    if (!own) common.push_back(button);
  }
  LockItems(event->page, common.data(), static_cast<std::int32_t>(common.size()));
  // The extra controls are locked twice. This pass disables them, so that the next LockItems skips
  // those that are also items without flags and does not hide them; the pass after it disables
  // again any that LockItems enabled because of kItemStaysEnabled.
  LockExtraControls(event->page, slot);
  LockItems(event->page, items, count);
  LockExtraControls(event->page, slot);
}

}  // namespace vorlui
