// The favourites combo box of the first document page with its add and
// organise buttons, and the rows and hooks of the two dialogs.
#include "pages/favourites/favourites_pages.h"

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "controls/button_actions.h"
#include "controls/control_event.h"
#include "controls/control_types.h"
#include "controls/edit_boxes.h"
#include "controls/feature_slots.h"
#include "controls/message_routing.h"
#include "controls/open_checks.h"
#include "controls/option_lists.h"
#include "controls/page_data.h"
#include "controls/page_rows.h"
#include "controls/sheet_state.h"
#include "controls/tooltip_tools.h"
#include "core/handover/settings_handover.h"
#include "core/utilities/ansi_text.h"
#include "core/utilities/ui_text.h"
#include "pages/favourites/favourite_details.h"
#include "pages/favourites/favourites.h"
#include "pages/favourites/favourites_file.h"
#include "pages/margins/margin_page.h"
#include "pages/watermark/stamp_settings.h"
#include "pclcommon/base/resource_ids.h"
#include "pclcommon/defaults/option_lists.h"
#include "pclcommon/model/model_context.h"
#include "pclcommon/model/model_records.h"
#include "pclcommon/devmode/devmode_compare.h"
#include "pclcommon/settings/settings_records.h"
#include "pclcommon/stores/favourites_store.h"

using vorl::DDMID;

namespace vorlui {
namespace {

using vorlres::StringId;

// The combo with id 1013 sits on the document page. The name combo and comment edit belong to the
// add dialog, and the remaining ids to the organise dialog.
constexpr std::int32_t kFavouriteCombo = 1013;
constexpr std::int32_t kNameCombo = 1698;
constexpr std::int32_t kCommentEdit = 1700;
constexpr std::int32_t kList = 1707;
constexpr std::int32_t kMoveUp = 1710;
constexpr std::int32_t kMoveDown = 1709;
constexpr std::int32_t kDelete = 1708;
constexpr std::int32_t kRename = 1705;
constexpr std::int32_t kComment = 1702;
constexpr std::int32_t kNameLabel = 1703;
constexpr std::int32_t kCommentLabel = 1704;
constexpr std::int32_t kImport = 1715;
constexpr std::int32_t kExport = 1716;
constexpr std::int32_t kDetails = 1759;

// The result can be null, so the hooks test it before they touch the shared state. That state
// carries names, comments and flags between the page and its two dialogs.
FavouritesInfo* Info(const ControlEvent* event) { return GetFavouritesInfo(EventGetPage(event)); }

// The permitted length is given as a range from 1 to limit. Id 425 is used for building the
// arguments and for loading the text, so both places must change together. If formatting fails, no
// box appears.
void ShowLengthMessage(HWND page, std::size_t limit) {
  const auto args = RangeMessageArguments(425, 1, static_cast<std::int32_t>(limit));
  WCHAR text[512] = {};
  if (FormatResourceString(text, static_cast<int>(std::size(text)), 425, args.data()))
    (void)ShowResourceMessageBox(page, vorlres::id(StringId::kMessageCaption), nullptr, MB_ICONWARNING | MB_OK,
                                 kGivenText, text);
}

// A message of two texts, the label of a box and what it holds.
void ShowLabelled(HWND page, StringId message, StringId label, const std::u16string& text) {
  // The argument array holds bare pointers into this string and the caller's text. Both strings
  // must therefore stay alive until FormatResourceString has filled the buffer.
  const std::u16string what = LoadResourceText(vorlres::id(label));
  const ULONG_PTR args[] = {reinterpret_cast<ULONG_PTR>(what.c_str()), reinterpret_cast<ULONG_PTR>(text.c_str())};
  WCHAR shown[512] = {};
  if (FormatResourceString(shown, static_cast<int>(std::size(shown)), vorlres::id(message), args))
    (void)ShowResourceMessageBox(page, vorlres::id(StringId::kMessageCaption), nullptr, MB_ICONWARNING | MB_OK,
                                 kGivenText, shown);
}

// Says why a typed name or comment is refused: the character it cannot
// hold, by name, or else its length.
void ShowRefusal(HWND page, StringId label, std::size_t limit, const FavouriteTextCheck& check) {
  // An empty character means that no single character is to blame, so the length is reported
  // instead. Otherwise the fault decides between the two messages about a character.
  if (check.character.empty()) {
    ShowLengthMessage(page, limit);
    return;
  }
  ShowLabelled(page,
               check.fault == FavouriteTextFault::kNotKept ? StringId::kFavouriteCharacterNotKept
                                                           : StringId::kCharacterRefused,
               label, CharacterForMessage(check.character));
}

void ShowNameTaken(HWND page, StringId label, const std::u16string& name) {
  ShowLabelled(page, StringId::kFavouriteNameTaken, label, name);
}

// ---------------------------------------------------------------- the combo box

void SetComboTip(HWND page, FavouritesInfo* info) {
  // The tool is identified by the combo's window handle, so the id and flags must match those used
  // when FavouriteComboHook added it. Before the tooltip window is known this does nothing; the
  // comment kept in info then serves as the first text.
  if (info->tooltip)
    (void)SetTooltipText(page, info->tooltip, reinterpret_cast<UINT_PTR>(GetDlgItem(page, kFavouriteCombo)),
                         TTF_IDISHWND | TTF_SUBCLASS, info->comment.c_str());
}

// Favourite 1 is searched for by its number and not taken from the first row, because organising
// the list can put it anywhere. If it is absent, the selection, flag and comment stay as they
// were.
void SelectFirstFavourite(ControlEvent* event, FavouritesInfo* info, bool modified) {
  const auto first = std::find_if(info->entries.begin(), info->entries.end(),
                                  [](const FavouriteEntry& e) { return e.number == 1; });
  if (first == info->entries.end()) return;
  // The SelectedFavourite setting holds a position in entries, not a favourite's number. With
  // numbers 4, 2, 1 in the list, favourite 1 is stored as 2.
  const auto index = static_cast<int>(first - info->entries.begin());
  HWND page = EventGetPage(event);
  SendDlgItemMessageW(page, kFavouriteCombo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  (void)EventSettingsView(event).SetNumber(DDMID::SelectedFavourite, index);
  info->modified = modified;
  info->comment = first->comment;
  SetComboTip(page, info);
}

// Rebuilds the rows and then selects from the SelectedFavourite setting, since emptying the box
// also drops its selection. The message matters for kMsgRefresh alone; the button hooks pass
// WM_COMMAND to skip that part.
void FillFavouriteCombo(ControlEvent* event, FavouritesInfo* info, UINT message) {
  HWND page = EventGetPage(event);
  HWND combo = GetDlgItem(page, kFavouriteCombo);
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  // A refresh caused by another control means the settings may have left the favourite, so the
  // changed mark is set. The combo's own change is excluded because applying a favourite refreshes
  // the page as well.
  if (message == kMsgRefresh) {
    const ControlItem* changed = EventGetItem(event);
    if (changed && changed->control_id != kFavouriteCombo) {
      if (changed->control_id == kDefaultsButton) {
        // A result of 1 from the defaults button goes back to favourite 1 without the mark; other
        // results leave selection and mark alone. The box is still empty at this point, so the
        // visible selection comes from the setting read further down.
        if (EventGetResult(event) == 1) SelectFirstFavourite(event, info, false);
      } else {
        info->modified = true;
      }
    }
  }
  for (const FavouriteEntry& entry : info->entries)
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.name.c_str()));

  const SettingsView view = EventSettingsView(event);
  int selected = view.Int(DDMID::SelectedFavourite).value_or(0);
  // A stored position can lie outside the list, for example 5 when there are 4 entries. Favourite
  // 1 is chosen instead, and the setting is read again because that choice rewrites it.
  if (selected < 0 || selected >= static_cast<int>(info->entries.size())) {
    SelectFirstFavourite(event, info, false);
    selected = view.Int(DDMID::SelectedFavourite).value_or(0);
  }
  // This still fails when the list is empty or has no favourite 1. The combo then stays without a
  // selection and the comment is left unchanged.
  if (selected < 0 || selected >= static_cast<int>(info->entries.size())) return;
  const FavouriteEntry& entry = info->entries[static_cast<std::size_t>(selected)];
  // An unmarked selection is compared with its stored settings, so a difference that came from
  // elsewhere is noticed too. The test can set the mark but not clear it, and a favourite that
  // cannot be read leaves it unset.
  if (!info->modified) {
    std::uint8_t* settings = nullptr;
    std::uint8_t* priv = nullptr;
    EventGetSettings(event, &settings, &priv);
    std::vector<std::uint8_t> stored(kSettingsBlockBytes);
    if (ReadFavouriteSettings(GetSheetState(page), entry.number, settings, priv, stored.data(), nullptr, nullptr,
                              nullptr) &&
        !CompareDevmodes(stored.data(), settings, priv))
      info->modified = true;
  }
  // The rows are in place by now, so the position can be selected. Comment and tooltip follow from
  // the same entry to keep the three in step.
  SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
  info->comment = entry.comment;
  SetComboTip(page, info);
}

// Applies the selected favourite: its settings checked as at a sheet's
// opening, the user asked to keep the repairs in the favourite.
void ApplySelectedFavourite(ControlEvent* event, FavouritesInfo* info, const ControlItem* item) {
  HWND page = EventGetPage(event);
  SheetState* sheet = GetSheetState(page);
  const auto index = static_cast<int>(SendDlgItemMessageW(page, kFavouriteCombo, CB_GETCURSEL, 0, 0));
  std::uint8_t* settings = nullptr;
  std::uint8_t* priv = nullptr;
  EventGetSettings(event, &settings, &priv);
  // From here on the favourite's values are written into the page's settings, and its margins, the
  // opening checks and the refresh build on them. Each step that fails ends the method before
  // SelectedFavourite is changed.
  if (!sheet || !CopyFavouriteIntoSettings(sheet, info, index, settings, priv)) return;
  // This is a copy and not a reference, so number, name and comment stay usable whatever happens
  // to entries while the message boxes below are open.
  const FavouriteEntry entry = info->entries[static_cast<std::size_t>(index)];
  if (!ApplyFavouriteMargins(sheet, entry.number, MarginsGoToUserStore(event, sheet), settings, priv)) return;

  OpenNotices notices;
  if (!CheckSettingsOnOpen(sheet->printer, sheet->model, settings, priv, false, kOpenCheckRules, true,
                           vorlres::id(StringId::kAppliedChanges), page, sheet->kind, notices))
    return;
  // One message is shown at most: the first notice wins, and the second is used when the first is
  // empty. If both are empty, nothing was reported and the user is not asked.
  const std::u16string message = notices[0].empty() ? notices[1] : notices[0];
  if (!message.empty()) {
    const std::u16string what = LoadResourceText(vorlres::id(StringId::kFavouritesLabel));
    // A user favourite can take the repairs: OK writes them back, while Cancel keeps the stored
    // version and marks the selection as changed. Any other answer, such as a box that could not
    // be shown, stops before the selection is recorded.
    if (entry.user) {
      // The name is passed twice because the placeholders are filled strictly in order. A text
      // that mentions the name in two places needs it in the list twice.
      const std::u16string text = FormatGivenTexts(vorlres::id(StringId::kFavouriteRepaired),
                                                   {what, entry.name, message, entry.name});
      const int answer = ShowResourceMessageBox(page, vorlres::id(StringId::kMessageCaption), nullptr,
                                                MB_ICONINFORMATION | MB_OKCANCEL, kGivenText, text.c_str());
      if (answer == IDOK) {
        // The repaired settings are written under the favourite's number and not its row. If
        // writing fails, the selection setting, comment and refresh below are skipped.
        if (!WriteFavorite(sheet->printer, entry.number, settings, nullptr, nullptr, nullptr)) return;
      } else if (answer == IDCANCEL) {
        info->modified = true;
      } else {
        return;
      }
    } else {
      const std::u16string text =
          FormatGivenTexts(vorlres::id(StringId::kPresetRepaired), {what, entry.name, message});
      if (ShowResourceMessageBox(page, vorlres::id(StringId::kMessageCaption), nullptr, MB_ICONWARNING | MB_OK,
                                 kGivenText, text.c_str()) != IDOK)
        return;
      // A preset is not rewritten, so the repaired settings now differ from it and the selection
      // carries the changed mark.
      info->modified = true;
    }
  }
  (void)EventSettingsView(event).SetNumber(DDMID::SelectedFavourite, index);
  // The favourite's watermark may since have been changed or deleted in
  // the user's store: the user decides which one the document keeps.
  (void)CheckStoredWatermark(page);
  info->comment = entry.comment;
  SetComboTip(page, info);
  // Every control shows the favourite's settings.
  const ControlItem* items = nullptr;
  std::int32_t count = 0;
  GetSlotItemsAndCount(page, EventGetPageIndex(event), &items, &count);
  // Collects the setting ids of this page's controls without repeats, leaving out the page pseudo
  // settings. Controls with the options 5, 7 and 7, 9 give 5, 7, 9.
  std::vector<std::uint16_t> ids;
  for (std::int32_t i = 0; items && i < count; ++i)
    for (std::int32_t k = 0; k < items[i].option_count; ++k)
      if (!vorl::is_page_pseudo_setting(items[i].options[k].id) &&
          std::find(ids.begin(), ids.end(), vorl::to_u16(items[i].options[k].id)) == ids.end())
        ids.push_back(vorl::to_u16(items[i].options[k].id));
  // The list is handed over without a length, so the closing 0 marks its end and must be added
  // last.
  ids.push_back(0);
  // The change is announced with the combo as its source for the length of the refresh and
  // withdrawn afterwards. FillFavouriteCombo looks at that source to tell a newly applied
  // favourite from an edit in another control.
  EventSetChange(event, 1, nullptr, item);
  RefreshPage(event, ids.data());
  EventSetChange(event, 0, nullptr, nullptr);
}

// A row of the combo box or of the organise dialog's list: the favourite's
// icon and name; the combo's edit part marks a changed selection.
void DrawFavouriteItem(ControlEvent* event, const ControlItem* item, FavouritesInfo* info,
                       const std::vector<FavouriteEntry>& entries, const DRAWITEMSTRUCT* draw, bool combo) {
  // Drawing requests that concern just the focus are ignored; full draws and selection changes are
  // handled.
  if (!draw || !item || (draw->itemAction != ODA_DRAWENTIRE && draw->itemAction != ODA_SELECT)) return;
  // Windows sends -1 as the item when an owner-drawn list is empty. The second test covers a row
  // that the given entries no longer have.
  if (draw->itemID == static_cast<UINT>(-1) || draw->itemID >= entries.size()) return;
  const FavouriteEntry& entry = entries[draw->itemID];
  std::u16string text = entry.name;
  if (combo) {
    // The prefix appears in the closed combo's edit part, not in the rows of its open list. It
    // goes in front of the name before the text is cut to the byte limit, so a long name loses its
    // end and not the mark.
    if ((draw->itemState & ODS_COMBOBOXEDIT) && info->modified)
      text = LoadResourceText(vorlres::id(StringId::kFavouriteChanged)) + text;
    TruncateAnsiBytes(kFavouriteNameBytes, text);
  }
  HICON icon = FavouriteIconOf(GetSheetState(EventGetPage(event)), info, entry);
  static constexpr ListDescriptor kRowLook{kListSettings, 0, 0, kListStateIcons, nullptr, nullptr, nullptr};
  DrawListItem(event, item, &kRowLook, draw, static_cast<std::int32_t>(draw->itemID), nullptr, text,
               reinterpret_cast<ULONG_PTR>(icon));
}

}  // namespace

// Fills each %s with the next text, turns %% into % and copies any other % unchanged. "%s: %d
// 100%%" with the text "A" gives "A: %d 100%". Missing texts leave nothing in their place and
// surplus ones are ignored. Inserted texts are not scanned again, so a favourite's name may itself
// contain %s.
std::u16string FormatGivenTexts(UINT id, std::initializer_list<std::u16string> texts) {
  const std::u16string format = LoadResourceText(id, 1024);
  std::u16string out;
  auto next = texts.begin();
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] == u'%' && i + 1 < format.size() && format[i + 1] == u's') {
      if (next != texts.end()) out += *next++;
      ++i;
    } else if (format[i] == u'%' && i + 1 < format.size() && format[i + 1] == u'%') {
      out += u'%';
      ++i;
    } else {
      out += format[i];
    }
  }
  return out;
}

// Loads the favourites when the page is created and fills the box when it becomes active or is
// refreshed. A user's choice goes through the drop-down flags before ApplySelectedFavourite is
// called.
INT_PTR FavouriteComboHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                           const void*) {
  HWND page = EventGetPage(event);
  FavouritesInfo* info = Info(event);
  if (!info) return 0;
  if (message == WM_INITDIALOG) {
    std::uint8_t* settings = nullptr;
    std::uint8_t* priv = nullptr;
    EventGetSettings(event, &settings, &priv);
    (void)LoadFavourites(GetSheetState(page), info, settings, priv);
  } else if (IsNotify(message, lParam, PSN_SETACTIVE)) {
    // The tool is added once, although the page can become active many times. If the tooltip
    // window is missing or adding fails, the flag stays false and the next activation tries again.
    if (!info->tooltip_added) {
      info->tooltip = GetTooltipWindow(GetSheetState(page), kSheetPage);
      info->tooltip_added = info->tooltip &&
                            AddTooltipTool(page, info->tooltip,
                                           reinterpret_cast<UINT_PTR>(GetDlgItem(page, kFavouriteCombo)),
                                           TTF_IDISHWND | TTF_SUBCLASS, info->comment.c_str());
    }
    // The flags describe one opening of the drop-down list. Anything left from an earlier visit to
    // the page would wrongly suppress the next choice.
    info->apply_suppressed = info->selection_cancelled = info->dropdown_open = false;
    FillFavouriteCombo(event, info, message);
  } else if (message == kMsgRefresh) {
    FillFavouriteCombo(event, info, message);
  } else if (message == WM_COMMAND) {
    // The flags carry a cancelled choice from one notification to the next. Opening sets
    // dropdown_open, a cancel sets selection_cancelled, and closing with both set raises
    // apply_suppressed. The next CBN_SELCHANGE is then skipped and clears the flag, so just one
    // change is swallowed.
    switch (HIWORD(wParam)) {
      case CBN_DROPDOWN:
        info->dropdown_open = true;
        info->selection_cancelled = info->apply_suppressed = false;
        break;
      case CBN_SELENDCANCEL:
        info->selection_cancelled = true;
        break;
      case CBN_CLOSEUP:
        // Esc after moving the highlight chooses nothing.
        if (info->dropdown_open && info->selection_cancelled) info->apply_suppressed = true;
        // These two end with the list, while apply_suppressed must outlive it until the selection
        // change arrives.
        info->dropdown_open = info->selection_cancelled = false;
        break;
      case CBN_SELCHANGE:
        // With the list closed, for instance when the arrow keys are used, no suppression is
        // raised and the choice is applied at once.
        if (!info->apply_suppressed) ApplySelectedFavourite(event, info, item);
        info->apply_suppressed = false;
        break;
      default:
        break;
    }
  } else if (message == WM_DRAWITEM) {
    DrawFavouriteItem(event, item, info, info->entries, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam), true);
  }
  return 0;
}

// Prepares the add dialog's first texts, runs the dialog through PushButtonControlProc and then
// rebuilds the combo. Messages other than a command go straight to the push button code.
INT_PTR AddFavouriteButtonHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam,
                               const ControlItem* item, const void* extra) {
  FavouritesInfo* info = Info(event);
  if (message != WM_COMMAND || !info) return PushButtonControlProc(event, message, wParam, lParam, item, extra);
  const auto selected = static_cast<int>(SendDlgItemMessageW(EventGetPage(event), kFavouriteCombo, CB_GETCURSEL, 0, 0));
  info->name.clear();
  info->comment.clear();
  if (selected >= 0 && selected < static_cast<int>(info->entries.size())) {
    const FavouriteEntry& entry = info->entries[static_cast<std::size_t>(selected)];
    // A preset's name is not offered, because the name box refuses preset names. Its comment is
    // still a usable starting point.
    if (entry.user) info->name = entry.name;
    info->comment = entry.comment;
  }
  const INT_PTR result = PushButtonControlProc(event, message, wParam, lParam, item, extra);
  // Clearing the mark makes FillFavouriteCombo compare the settings with the selected favourite
  // again. If the user cancelled and the settings still differ, the comparison brings the mark
  // back.
  info->modified = false;
  FillFavouriteCombo(event, info, WM_COMMAND);
  return result;
}

// Runs the organise dialog on temporary data and rebuilds the combo afterwards, since order, names
// and selection may have changed.
INT_PTR OrganiseFavouritesButtonHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam,
                                     const ControlItem* item, const void* extra) {
  FavouritesInfo* info = Info(event);
  if (message != WM_COMMAND || !info) return PushButtonControlProc(event, message, wParam, lParam, item, extra);
  const auto selected = static_cast<int>(SendDlgItemMessageW(EventGetPage(event), kFavouriteCombo, CB_GETCURSEL, 0, 0));
  // Without a selected favourite the dialog is not opened at all.
  if (selected < 0) return 0;
  // This is the row the dialog's list starts on. When the settings have moved away from the
  // selected favourite, the first row is used instead.
  info->selected = info->modified ? 0 : selected;
  // The settings buffer exists for the length of the dialog: it is allocated zeroed before the
  // button code runs and released after it. The organised list is dropped at the same time,
  // whichever button closed the dialog.
  info->dialog_settings.assign(kSettingsBlockBytes, 0);
  const INT_PTR result = PushButtonControlProc(event, message, wParam, lParam, item, extra);
  info->dialog_settings.clear();
  info->organised.clear();
  FillFavouriteCombo(event, info, WM_COMMAND);
  return result;
}

// ---------------------------------------------------------------- the add dialog

namespace {

// Checks the name when the box loses the focus and again when AddFavouriteOkHook calls it with
// kMsgSubDialogOk. An accepted name goes into info->name; a nonzero result tells the OK hook to
// stop.
INT_PTR FavouriteNameComboHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM,
                               const ControlItem*, const void*) {
  HWND page = EventGetPage(event);
  FavouritesInfo* info = Info(event);
  if (!info) return 0;
  HWND combo = GetDlgItem(page, kNameCombo);
  if (message == WM_INITDIALOG) {
    for (const FavouriteEntry& entry : info->entries)
      if (entry.user) SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.name.c_str()));
    // This limit counts characters, whereas a favourite's name is limited in ANSI bytes.
    // Characters that take two bytes can pass here and still be too long, which is why
    // CBN_EDITCHANGE measures the text again.
    SendMessageW(combo, CB_LIMITTEXT, kFavouriteNameBytes, 0);
    SetWindowTextW(combo, info->name.c_str());
    return 0;
  }
  const bool kill_focus = message == WM_COMMAND && HIWORD(wParam) == CBN_KILLFOCUS;
  if (message == WM_COMMAND && HIWORD(wParam) == CBN_EDITCHANGE) {
    std::u16string text = DialogItemText(page, kNameCombo, 64);
    if (GetAnsiByteLength(text) > kFavouriteNameBytes) {
      TruncateAnsiBytes(kFavouriteNameBytes, text);
      SetWindowTextW(combo, text.c_str());
    }
    return 0;
  }
  if (!kill_focus && message != kMsgSubDialogOk) return 0;
  // Nothing is checked while the user leaves for Cancel or the dialog closes.
  if (kill_focus && LeavesUnchecked(page)) return 0;
  const std::u16string text = DialogItemText(page, kNameCombo, static_cast<int>(kFavouriteNameBytes));
  // The second argument is given for this check alone. AddFavouriteOkHook checks the name once
  // more without it before anything is added.
  const FavouriteTextCheck check = CheckFavouriteName(text, true);
  // Names of presets are refused, but the name of an existing user favourite passes; those are the
  // names the box offers in its list.
  const bool preset = std::any_of(info->entries.begin(), info->entries.end(),
                                  [&](const FavouriteEntry& e) { return !e.user && e.name == text; });
  if (check.taken() && !preset) {
    info->name = text;
    return 0;
  }
  if (kill_focus) {
    if (!check.taken())
      ShowRefusal(page, StringId::kFavouriteNameLabel, kFavouriteNameBytes, check);
    else
      ShowNameTaken(page, StringId::kFavouriteNameLabel, text);
    // info->name still holds the last accepted name, so a refused entry falls back to that and not
    // to an empty box.
    SetWindowTextW(combo, info->name.c_str());
    FocusRefusedEntry(combo);
    return 0;
  }
  // No message is shown on this path. If the name box has the focus, as when OK is chosen with
  // Enter, moving it away raises CBN_KILLFOCUS. That pass through this hook explains the refusal
  // and restores the old name, unless LeavesUnchecked holds.
  SetFocus(GetDlgItem(page, kCommentEdit));
  return 1;
}

// A comment box of either dialog: `store` takes an accepted text.
template <typename Store>
INT_PTR CommentBox(ControlEvent* event, UINT message, WPARAM wParam, int id, const std::u16string& shown,
                   Store store) {
  HWND page = EventGetPage(event);
  HWND box = GetDlgItem(page, id);
  // A change that makes the text too long in bytes is taken back with the edit box's own undo.
  // Emptying the undo buffer after each change keeps the next undo down to the latest change, so
  // earlier accepted typing is not lost with it.
  if (message == WM_COMMAND && HIWORD(wParam) == EN_CHANGE) {
    const std::u16string text = DialogItemText(page, id, 1024);
    if (GetAnsiByteLength(text) > kFavouriteCommentBytes && SendMessageW(box, EM_CANUNDO, 0, 0))
      SendMessageW(box, EM_UNDO, 0, 0);
    SendMessageW(box, EM_EMPTYUNDOBUFFER, 0, 0);
    return 0;
  }
  const bool kill_focus = message == WM_COMMAND && HIWORD(wParam) == EN_KILLFOCUS;
  // Text is checked when the box loses the focus and on OK. The OK hooks ask for this directly,
  // since a box that still has the focus has not been checked yet.
  if (!kill_focus && message != kMsgSubDialogOk) return 0;
  if (kill_focus && LeavesUnchecked(page)) return 0;
  const std::u16string text = DialogItemText(page, id, static_cast<int>(kFavouriteCommentBytes));
  const FavouriteTextCheck check = CheckFavouriteComment(text);
  if (check.taken()) {
    store(text);
    return 0;
  }
  // On OK a refused comment is reported through the result 1 alone, which keeps the dialog open.
  // The message and the return to the earlier text belong to the loss of focus.
  if (!kill_focus) return 1;
  ShowRefusal(page, StringId::kFavouriteCommentLabel, kFavouriteCommentBytes, check);
  // shown refers to the stored comment itself, so this puts back the last accepted text.
  SetWindowTextW(box, shown.c_str());
  FocusRefusedEntry(box);
  return 0;
}

// Starts the box with the comment prepared by AddFavouriteButtonHook. Accepted text goes back into
// info->comment, from where AddFavourite can take it.
INT_PTR FavouriteCommentEditHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM, const ControlItem*,
                                 const void*) {
  FavouritesInfo* info = Info(event);
  if (!info) return 0;
  HWND page = EventGetPage(event);
  if (message == WM_INITDIALOG) {
    SendDlgItemMessageW(page, kCommentEdit, EM_LIMITTEXT, kFavouriteCommentBytes, 0);
    SetDlgItemTextW(page, kCommentEdit, info->comment.c_str());
    return 0;
  }
  return CommentBox(event, message, wParam, kCommentEdit, info->comment,
                    [info](const std::u16string& text) { info->comment = text; });
}

// The order is check, store, close. Both boxes are checked first, then the favourite is added, and
// the button's own action runs last; an earlier return leaves the dialog open.
INT_PTR AddFavouriteOkHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                           const void* extra) {
  if (message != WM_COMMAND) return PushButtonControlProc(event, message, wParam, lParam, item, extra);
  HWND page = EventGetPage(event);
  FavouritesInfo* info = Info(event);
  if (!info) return 0;
  if (FavouriteNameComboHook(event, kMsgSubDialogOk, 0, 0, item, extra) != 0 ||
      FavouriteCommentEditHook(event, kMsgSubDialogOk, 0, 0, item, extra) != 0)
    return 0;
  // The name hook has accepted this name with its extra argument set. This second check without it
  // has the final say before anything is stored.
  if (const FavouriteTextCheck check = CheckFavouriteName(info->name); !check.taken()) {
    ShowRefusal(page, StringId::kFavouriteNameLabel, kFavouriteNameBytes, check);
    FocusRefusedEntry(GetDlgItem(page, kNameCombo));
    return 0;
  }
  std::uint8_t* settings = nullptr;
  std::uint8_t* priv = nullptr;
  EventGetSettings(event, &settings, &priv);
  // A result of 1 means the favourite was added, and -1 that the list is full, which is explained
  // with the maximum count. Any other value leaves the dialog open without a message here.
  const int added = AddFavourite(GetSheetState(page), info, settings, priv);
  if (added == -1) {
    const std::u16string what = LoadResourceText(vorlres::id(StringId::kFavouritesLabel));
    const ULONG_PTR args[] = {reinterpret_cast<ULONG_PTR>(what.c_str()), static_cast<ULONG_PTR>(info->max_count)};
    WCHAR text[512] = {};
    if (FormatResourceString(text, static_cast<int>(std::size(text)), vorlres::id(StringId::kFavouritesFull), args))
      (void)ShowResourceMessageBox(page, vorlres::id(StringId::kMessageCaption), nullptr, MB_ICONWARNING | MB_OK,
                                   kGivenText, text);
    FocusRefusedEntry(GetDlgItem(page, kNameCombo));
    return 0;
  }
  if (added != 1) return 0;
  return PushButtonControlProc(event, message, wParam, lParam, item, extra);
}

// The OK action is shared by both dialogs, while the cancel action serves the organise dialog.
constexpr ButtonAction kOkAction{ButtonActionCode::kSubDialogOk, nullptr};
constexpr ButtonAction kCancelAction{ButtonActionCode::kSubDialogCancel, nullptr};

// Each row ties a control of the add dialog to its hook. kAddFavouriteSlot publishes the table
// together with its size.
constexpr std::array<ControlItem, 3> kAddItems = {{
    {kNameCombo, 0, nullptr, kTypeHookOnly, &FavouriteNameComboHook, nullptr, kNone, kNone, nullptr},
    {kCommentEdit, 0, nullptr, kTypeHookOnly, &FavouriteCommentEditHook, nullptr, kNone, kNone, nullptr},
    {kOkButton, 0, nullptr, kTypePushButton, &AddFavouriteOkHook, &kOkAction, kNone, kNone, nullptr},
}};
static_assert(kAddItems.size() == 3);

// ---------------------------------------------------------------- the organise dialog

int SelectedItem(HWND page) { return static_cast<int>(SendDlgItemMessageW(page, kList, LB_GETCURSEL, 0, 0)); }

// Emptying the list drops the selection, so the row has to be passed in; -1 leaves nothing
// selected. LB_SETCURSEL sends no LBN_SELCHANGE, so callers must update the buttons and boxes
// themselves when the selected row changes.
void FillList(HWND page, const FavouritesInfo* info, int select) {
  HWND list = GetDlgItem(page, kList);
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  for (const FavouriteEntry& entry : info->organised)
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.name.c_str()));
  SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(select), 0);
}

// Sets the buttons from the selected row. In a list of 3 with row 2 selected, up is enabled and
// down is not, because 2 + 1 is not below 3.
void UpdateFavouriteButtons(HWND page, const FavouritesInfo* info) {
  const int s = SelectedItem(page);
  const auto n = static_cast<int>(info->organised.size());
  const bool user = s >= 0 && s < n && info->organised[static_cast<std::size_t>(s)].user;
  // A preset cannot be renamed, given another comment, deleted or exported, so these controls
  // follow the user flag. Moving is decided by position alone.
  for (int id : {kRename, kCommentLabel, kComment, kNameLabel, kDelete, kExport}) EnableWindow(GetDlgItem(page, id), user);
  EnableWindow(GetDlgItem(page, kMoveUp), s > 0);
  EnableWindow(GetDlgItem(page, kMoveDown), s >= 0 && s + 1 < n);
  // Import adds to the list, so it is offered while the working list is below the maximum.
  // Deleting an entry can make it available again without closing the dialog.
  EnableWindow(GetDlgItem(page, kImport), n < info->max_count);
  // With nothing selected the boxes and the details tree would go on showing the previous
  // favourite, so they are cleared.
  if (s < 0) {
    SetDlgItemTextW(page, kRename, u"");
    SetDlgItemTextW(page, kComment, u"");
    SendDlgItemMessageW(page, kDetails, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
  }
}

// The selected favourite's name, comment and details.
void ShowSelected(ControlEvent* event, FavouritesInfo* info) {
  HWND page = EventGetPage(event);
  const int s = SelectedItem(page);
  if (s >= 0 && s < static_cast<int>(info->organised.size())) {
    // Name and comment come from the working list and so include edits not yet stored. The details
    // are looked up by the favourite's number, which moving and renaming leave alone.
    const FavouriteEntry& entry = info->organised[static_cast<std::size_t>(s)];
    (void)ShowFavouriteDetails(event, page, nullptr, entry.number, kDetails);
    SetDlgItemTextW(page, kRename, entry.name.c_str());
    SetDlgItemTextW(page, kComment, entry.comment.c_str());
  }
  UpdateFavouriteButtons(page, info);
}

INT_PTR FavouriteListHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                          const void*) {
  FavouritesInfo* info = Info(event);
  if (!info) return 0;
  HWND page = EventGetPage(event);
  if (message == WM_INITDIALOG) {
    // The dialog works on this copy. Moves, renames, comments and deletions stay in organised
    // until OrganiseOkHook hands it to the store, which lets Cancel simply discard them.
    info->organised = info->entries;
    FillList(page, info, info->selected);
    SendDlgItemMessageW(page, kRename, EM_LIMITTEXT, kFavouriteNameBytes, 0);
    SendDlgItemMessageW(page, kComment, EM_LIMITTEXT, kFavouriteCommentBytes, 0);
    ShowSelected(event, info);
  } else if (IsNotify(message, lParam, PSN_SETACTIVE) ||
             (message == WM_COMMAND && HIWORD(wParam) == LBN_SELCHANGE)) {
    ShowSelected(event, info);
  } else if (message == WM_DRAWITEM) {
    DrawFavouriteItem(event, item, info, info->organised, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam), false);
  }
  return 0;
}

// Moves the selected item one place by `step`, presets as user favourites;
// the focus goes to the button that can still move it.
void MoveSelectedFavourite(ControlEvent* event, int step) {
  FavouritesInfo* info = Info(event);
  if (!info) return;
  HWND page = EventGetPage(event);
  const int s = SelectedItem(page);
  // Both ends are tested, so moving up from the first row or down from the last does nothing, as
  // does having no selection.
  const int to = s + step;
  const auto n = static_cast<int>(info->organised.size());
  if (s < 0 || to < 0 || to >= n) return;
  // Whole entries change places and each keeps its number. OrganiseOkHook relies on this to find
  // the favourite selected in the combo again.
  std::swap(info->organised[static_cast<std::size_t>(s)], info->organised[static_cast<std::size_t>(to)]);
  FillList(page, info, to);
  UpdateFavouriteButtons(page, info);
  // The button just pressed has been disabled if the item reached an end, and a disabled button
  // would hold the keyboard focus uselessly. In a list of 2, moving the first item down gives the
  // focus to the up button.
  if (to == 0) SetFocus(GetDlgItem(page, kMoveDown));
  if (to == n - 1) SetFocus(GetDlgItem(page, kMoveUp));
}

INT_PTR MoveFavouriteUpHook(ControlEvent* event, UINT message, WPARAM, LPARAM, const ControlItem*, const void*) {
  if (message == WM_COMMAND) MoveSelectedFavourite(event, -1);
  return 0;
}

INT_PTR MoveFavouriteDownHook(ControlEvent* event, UINT message, WPARAM, LPARAM, const ControlItem*, const void*) {
  if (message == WM_COMMAND) MoveSelectedFavourite(event, 1);
  return 0;
}

// Removes a user favourite from the working list after a confirmation. The stored favourites are
// untouched until the dialog's OK.
INT_PTR DeleteFavouriteHook(ControlEvent* event, UINT message, WPARAM, LPARAM, const ControlItem*, const void*) {
  FavouritesInfo* info = Info(event);
  if (message != WM_COMMAND || !info) return 0;
  HWND page = EventGetPage(event);
  const int s = SelectedItem(page);
  if (s < 0 || s >= static_cast<int>(info->organised.size()) || !info->organised[static_cast<std::size_t>(s)].user)
    return 1;
  const std::u16string name = info->organised[static_cast<std::size_t>(s)].name;
  const ULONG_PTR args[] = {reinterpret_cast<ULONG_PTR>(name.c_str())};
  WCHAR text[512] = {};
  if (!FormatResourceString(text, static_cast<int>(std::size(text)), vorlres::id(StringId::kDeleteWatermark), args))
    return 0;
  if (ShowResourceMessageBox(page, vorlres::id(StringId::kMessageCaption), nullptr, MB_ICONINFORMATION | MB_OKCANCEL,
                             kGivenText, text) != IDOK)
    return 0;
  info->organised.erase(info->organised.begin() + s);
  // The selection returns to favourite 1, wherever it now stands. If it is not in the list, -1
  // clears the selection and ShowSelected empties the boxes.
  const auto first = std::find_if(info->organised.begin(), info->organised.end(),
                                  [](const FavouriteEntry& e) { return e.number == 1; });
  FillList(page, info, first == info->organised.end() ? -1 : static_cast<int>(first - info->organised.begin()));
  // The focus moves to the list before ShowSelected, because that call disables the delete button
  // when the newly selected entry is a preset.
  SetFocus(GetDlgItem(page, kList));
  ShowSelected(event, info);
  return 0;
}

// Checks and stores a new name for the selected entry, on loss of focus or when OrganiseOkHook
// calls it. A nonzero result stops the OK.
INT_PTR FavouriteRenameHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM, const ControlItem*,
                            const void*) {
  FavouritesInfo* info = Info(event);
  if (!info) return 0;
  HWND page = EventGetPage(event);
  HWND box = GetDlgItem(page, kRename);
  const int s = SelectedItem(page);
  if (s < 0 || s >= static_cast<int>(info->organised.size())) return 0;
  FavouriteEntry& entry = info->organised[static_cast<std::size_t>(s)];
  if (message == WM_COMMAND && HIWORD(wParam) == EN_CHANGE) {
    // The length is measured in ANSI bytes, which the character limit set in FavouriteListHook
    // cannot guarantee. An overlong change is undone, as in CommentBox.
    if (GetAnsiByteLength(DialogItemText(page, kRename, 64)) > kFavouriteNameBytes && SendMessageW(box, EM_CANUNDO, 0, 0))
      SendMessageW(box, EM_UNDO, 0, 0);
    SendMessageW(box, EM_EMPTYUNDOBUFFER, 0, 0);
    return 0;
  }
  const bool kill_focus = message == WM_COMMAND && HIWORD(wParam) == EN_KILLFOCUS;
  if (!kill_focus && message != kMsgSubDialogOk) return 0;
  if (kill_focus && LeavesUnchecked(page)) return 0;
  // The box is disabled for presets, but OK runs this check for whichever row is selected. Leaving
  // here keeps a preset's name from being tested or changed.
  if (!entry.user) return 0;
  const std::u16string text = DialogItemText(page, kRename, static_cast<int>(kFavouriteNameBytes));
  const FavouriteTextCheck check = CheckFavouriteName(text);
  const bool valid = check.taken();
  bool taken = false;
  // The name must differ from all other entries, presets included; the entry's own row is skipped
  // so that an unchanged name passes. With A and B in the list, B may stay B but cannot become A.
  for (std::size_t i = 0; i < info->organised.size(); ++i)
    taken = taken || (static_cast<int>(i) != s && info->organised[i].name == text);
  if (valid && !taken) {
    // The list is rebuilt just for a real change, since it holds its own copy of the strings. The
    // same row is selected again.
    if (text != entry.name) {
      entry.name = text;
      FillList(page, info, s);
    }
    return 0;
  }
  if (!kill_focus) {
    // As in the add dialog, moving the focus out of the name box raises EN_KILLFOCUS, and that
    // pass shows the message and restores the name.
    SetFocus(GetDlgItem(page, kComment));
    return 1;
  }
  if (!valid)
    ShowRefusal(page, StringId::kFavouriteNameLabel, kFavouriteNameBytes, check);
  else
    ShowNameTaken(page, StringId::kFavouritesLabel, text);
  SetWindowTextW(box, entry.name.c_str());
  FocusRefusedEntry(box);
  return 0;
}

// Edits the comment of the selected user favourite in the working list. For a preset or an empty
// selection it returns 0, so it does not hold up OK.
INT_PTR FavouriteCommentHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM, const ControlItem*,
                             const void*) {
  FavouritesInfo* info = Info(event);
  if (!info) return 0;
  const int s = SelectedItem(EventGetPage(event));
  if (s < 0 || s >= static_cast<int>(info->organised.size()) || !info->organised[static_cast<std::size_t>(s)].user)
    return 0;
  FavouriteEntry& entry = info->organised[static_cast<std::size_t>(s)];
  return CommentBox(event, message, wParam, kComment, entry.comment,
                    [&entry](const std::u16string& text) { entry.comment = text; });
}

// Takes over pending edits, stores the working list and then corrects the combo's selection before
// the dialog closes.
INT_PTR OrganiseOkHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                       const void* extra) {
  if (message != WM_COMMAND) return PushButtonControlProc(event, message, wParam, lParam, item, extra);
  FavouritesInfo* info = Info(event);
  if (!info) return 0;
  if (FavouriteRenameHook(event, kMsgSubDialogOk, 0, 0, item, extra) != 0 ||
      FavouriteCommentHook(event, kMsgSubDialogOk, 0, 0, item, extra) != 0)
    return 0;
  // The favourite chosen in the combo keeps its selection at its new place;
  // a deleted one gives way to favourite 1.
  const SettingsView view = EventSettingsView(event);
  // The setting is a position in the old order, so it is turned into a favourite's number and then
  // into a position in the new order. With entries 1, 2, 3 and position 2 selected, the number is
  // 3; if the new order is 3, 1, 2, the setting becomes 0.
  const int was = view.Int(DDMID::SelectedFavourite).value_or(0);
  int number = was >= 0 && was < static_cast<int>(info->entries.size())
                   ? info->entries[static_cast<std::size_t>(was)].number
                   : 1;
  auto at = std::find_if(info->organised.begin(), info->organised.end(),
                         [number](const FavouriteEntry& e) { return e.number == number; });
  if (at == info->organised.end())
    at = std::find_if(info->organised.begin(), info->organised.end(),
                      [](const FavouriteEntry& e) { return e.number == 1; });
  // If storing fails, the selection setting stays as it was and the dialog remains open. The
  // iterator found above is used again after this call, so organised must keep its elements in
  // place during it.
  if (!StoreOrganisedFavourites(GetSheetState(EventGetPage(event)), info)) return 0;
  if (at != info->organised.end())
    (void)view.SetNumber(DDMID::SelectedFavourite, static_cast<std::int32_t>(at - info->organised.begin()));
  // After the dialog has closed, OrganiseFavouritesButtonHook refills the combo from the setting
  // written here.
  return PushButtonControlProc(event, message, wParam, lParam, item, extra);
}

// Cancel keeps nothing of the organised list.
INT_PTR OrganiseCancelHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                           const void* extra) {
  // The list is cleared before the button code closes the dialog; other messages pass through
  // without touching it.
  if (message == WM_COMMAND)
    if (FavouritesInfo* info = Info(event)) info->organised.clear();
  return PushButtonControlProc(event, message, wParam, lParam, item, extra);
}

// The import and export rows take their hooks and actions from favourites_file.h. The other hooks
// are defined above and share the working list through FavouritesInfo.
constexpr std::array<ControlItem, 10> kOrganiseItems = {{
    {kList, 0, nullptr, kTypeHookOnly, &FavouriteListHook, nullptr, kNone, kNone, nullptr},
    {kMoveUp, 0, nullptr, kTypeHookOnly, &MoveFavouriteUpHook, nullptr, kNone, kNone, nullptr},
    {kMoveDown, 0, nullptr, kTypeHookOnly, &MoveFavouriteDownHook, nullptr, kNone, kNone, nullptr},
    {kDelete, 0, nullptr, kTypeHookOnly, &DeleteFavouriteHook, nullptr, kNone, kNone, nullptr},
    {kRename, 0, nullptr, kTypeHookOnly, &FavouriteRenameHook, nullptr, kNone, kNone, nullptr},
    {kComment, 0, nullptr, kTypeHookOnly, &FavouriteCommentHook, nullptr, kNone, kNone, nullptr},
    {kImport, 0, nullptr, kTypePushButton, &ImportFavouriteHook, &kImportFavouriteAction, kNone, kNone, nullptr},
    {kExport, 0, nullptr, kTypePushButton, &ExportFavouriteHook, &kExportFavouriteAction, kNone, kNone, nullptr},
    {kOkButton, 0, nullptr, kTypePushButton, &OrganiseOkHook, &kOkAction, kNone, kNone, nullptr},
    {kCancelButton, 0, nullptr, kTypePushButton, &OrganiseCancelHook, &kCancelAction, kNone, kNone, nullptr},
}};
static_assert(kOrganiseItems.size() == 10);

// A dialog procedure has no parameter for the page's index, so each dialog has its own thin
// procedure with the index fixed as a template argument.
INT_PTR CALLBACK AddFavouriteDialogProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  return RoutePageMessage<kAddFavouriteIndex, kModalDialog>(page, message, wParam, lParam);
}
INT_PTR CALLBACK OrganiseFavouritesDialogProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  return RoutePageMessage<kOrganiseFavouritesIndex, kModalDialog>(page, message, wParam, lParam);
}

// Joins the dialog resource with its procedure and page index. The index here must equal the one
// in the procedure, or messages would be routed with another page's index.
constexpr SubPageDescriptor kAddDialog{vorlres::id(vorlres::DialogId::kAddFavourite), AddFavouriteDialogProc,
                                       kAddFavouriteIndex, kNone, DDMID::None};
constexpr SubPageDescriptor kOrganiseDialog{vorlres::id(vorlres::DialogId::kOrganiseFavourites),
                                            OrganiseFavouritesDialogProc, kOrganiseFavouritesIndex, kNone, DDMID::None};
constexpr SubDialogAction kOpenAdd{&kAddDialog, 0, DDMID::None};
constexpr SubDialogAction kOpenOrganise{&kOrganiseDialog, 0, DDMID::None};

}  // namespace

// The button on the page reaches its dialog through a chain: this action names a modal dialog,
// kOpenAdd points to the descriptor, and that gives the resource and procedure.
const ButtonAction kAddFavouriteAction{ButtonActionCode::kModalDialog, &kOpenAdd};
const ButtonAction kOrganiseFavouritesAction{ButtonActionCode::kModalDialog, &kOpenOrganise};

// The slots hand each dialog's table over as pointer and count, both taken from the same array so
// that they cannot drift apart.
FeatureSlot kAddFavouriteSlot{kAddItems.data(), kAddItems.size(), 0, nullptr, nullptr, 0};
FeatureSlot kOrganiseFavouritesSlot{kOrganiseItems.data(), kOrganiseItems.size(), 0, nullptr, nullptr, 0};

}  // namespace vorlui
