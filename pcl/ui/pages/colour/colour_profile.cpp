// The colour profile page: its control table, the profile check and the
// hooks of the two profile combos.
#include "pages/colour/colour_profile.h"

#include <array>
#include <string>

#include "controls/button_actions.h"
#include "controls/control_event.h"
#include "controls/control_types.h"
#include "controls/file_choice.h"
#include "controls/message_routing.h"
#include "controls/option_lists.h"
#include "controls/page_caches.h"
#include "core/utilities/ui_text.h"
#include "pages/colour/colour_page.h"
#include "pclcommon/base/colour_adjust.h"
#include "pclcommon/base/module_setup.h"
#include "pclcommon/base/resource_ids.h"

using vorl::DDMID;

namespace vorlui {
namespace {

using vorlres::label;
using vorlres::StringId;

// A profile path is handed on in the ANSI code page, in at most this many
// bytes.
constexpr int kProfilePathBytes = 128;
// Upper bound on the characters loaded for a fixed entry's text.
constexpr int kComboTextChars = 255;

// The text comes ready made (kGivenText), so a caller can add a path or a file name to a loaded
// string. The box has only an OK button, so its answer is dropped.
void Warn(HWND window, const std::u16string& text) {
  (void)ShowResourceMessageBox(window, static_cast<int>(vorlres::id(StringId::kMessageCaption)), nullptr,
                               MB_ICONWARNING, kGivenText, text.c_str());
}

// Cuts after the last backslash: "C:\color\a.icm" gives "a.icm". Text without a backslash comes
// back whole, and a path ending in one gives an empty string.
std::u16string FileNamePart(std::u16string_view path) {
  const std::size_t slash = path.rfind(u'\\');
  return std::u16string(slash == std::u16string_view::npos ? path : path.substr(slash + 1));
}

// A profile combo: its fixed entries, then the file name of its path
// setting; each entry stands for values of its switch settings.
struct ProfileCombo {
  // Also the index of the path entry, which follows the fixed ones both in the combo and in the
  // rows of values.
  std::int32_t fixed_count;
  StringId fixed[2];
  DDMID path;
  // Only this many columns of switches and values are read; what lies beyond is filler.
  std::int32_t switch_count;
  DDMID switches[2];
  std::int32_t values[3][2];  // by entry
};

// Entry 0 stands for the switch at 0, and entry 1, the profile's file name, for the switch at 1.
// The second string, the second column and the last row only fill the arrays.
constexpr ProfileCombo kFirstCombo{1,
                                   {StringId::kProfileNoneEntry, StringId::kProfileNoneEntry},
                                   DDMID::TextGraphicsProfile,
                                   1,
                                   {DDMID::ProfileForTextGraphics, DDMID::None},
                                   {{0, 0}, {1, 0}, {1, 0}}};
// Entry 0 sets both switches to 1, entry 1 sets both to 0, and entry 2, the file name, sets
// ProfileForImages to 1 and ImagesUseTextGraphicsProfile to 0. The pair 0, 1 belongs to no entry.
constexpr ProfileCombo kSecondCombo{2,
                                    {StringId::kProfileSameEntry, StringId::kProfileNoneEntry},
                                    DDMID::ImageProfile,
                                    2,
                                    {DDMID::ProfileForImages, DDMID::ImagesUseTextGraphicsProfile},
                                    {{1, 1}, {0, 0}, {1, 0}}};

// An entry matches only as a whole. With the second combo and now at {1, 0}, entry 0 fails on the
// second switch, entry 1 on the first, and entry 2 matches.
bool EntryMatches(const ProfileCombo& c, std::int32_t entry, const std::int32_t (&now)[2]) {
  for (std::int32_t i = 0; i < c.switch_count; ++i)
    if (c.values[entry][i] != now[i]) return false;
  return true;
}

// Stops at the first failed write; the switches written before it keep their new values.
bool WriteEntry(const SettingsView& settings, const ProfileCombo& c, std::int32_t entry) {
  for (std::int32_t i = 0; i < c.switch_count; ++i)
    if (settings.SetNumber(c.switches[i], c.values[entry][i]) != SettingStatus::Ok) return false;
  return true;
}

// Serves both combos on three occasions: the dialog's creation, the show message and a command
// from the combo itself. A run rebuilds the path entry, settles on a selection and writes that
// entry's switch values back, so combo and switches agree when it finishes. A setting that cannot
// be read or written ends it with 1; 0 means either a finished run or a message it does not
// handle.
INT_PTR RunProfileCombo(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                        const ProfileCombo& c) {
  const bool init = message == WM_INITDIALOG;
  const bool show = IsShowMessage(message, lParam);
  const bool command = message == WM_COMMAND && item && static_cast<std::int32_t>(LOWORD(wParam)) == item->control_id;
  if (!item || (!init && !show && !command)) return 0;
  HWND page = EventGetPage(event);
  HWND combo = GetDlgItem(page, item->control_id);
  if (!combo) return 0;
  const SettingsView settings = EventSettingsView(event);
  std::int32_t now[2] = {};
  // The switches are read before anything is changed, as DropProfile and WriteEntry below write
  // these same settings. The matches further down compare with the values found here.
  for (std::int32_t i = 0; i < c.switch_count; ++i) {
    const auto v = settings.Int(c.switches[i]);
    if (!v) return 1;
    now[i] = *v;
  }
  const std::int32_t path_entry = c.fixed_count;
  if (init) {
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    std::int32_t initial = 0;
    for (std::int32_t e = 0; e < c.fixed_count; ++e) {
      const std::u16string text = LoadResourceText(vorlres::id(c.fixed[e]), kComboTextChars);
      SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
      // Entry 0 is the fallback and needs no test. In the second combo {0, 0} picks entry 1 here;
      // {1, 0} stays at 0 for now, because the path entry has no string yet.
      if (e > 0 && EntryMatches(c, e, now)) initial = e;
    }
    SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(initial), 0);
  }
  const auto path = settings.Text(c.path);
  if (!path) return 1;
  const LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
  // The name left by an earlier run goes first, so the combo holds at most one file name.
  if (count > path_entry) SendMessageW(combo, CB_DELETESTRING, static_cast<WPARAM>(path_entry), 0);
  if (!path->empty()) {
    const std::u16string name = FileNamePart(*path);
    // The name must land at path_entry, which holds only while the combo does not sort its
    // strings.
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    if (init) {
      // A profile that went away (or was never one) since it was chosen
      // is dropped with the user told which.
      const std::u16string full(*path);
      // Asked only while the dialog is being set up, so that later show messages and commands do
      // not raise the message box again.
      if (!CheckProfileFile(page, full.c_str())) {
        // DropProfile moves the settings to entry 0; the two messages after it bring the combo
        // into line.
        if (!DropProfile(settings, c.path)) return 1;
        SendMessageW(combo, CB_DELETESTRING, static_cast<WPARAM>(path_entry), 0);
        SendMessageW(combo, CB_SETCURSEL, 0, 0);
      } else if (EntryMatches(c, path_entry, now)) {
        SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(path_entry), 0);
      }
    }
  }
  // Deleting the selected string clears a combo's selection, so the show run sets it again from
  // the switches. The count is tested because an empty path leaves no string at that index.
  if (show && EntryMatches(c, path_entry, now) && SendMessageW(combo, CB_GETCOUNT, 0, 0) > path_entry)
    SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(path_entry), 0);
  LRESULT selected = SendMessageW(combo, CB_GETCURSEL, 0, 0);
  // A combo without a selection answers -1, which becomes entry 0. The bound also keeps the index
  // inside the three rows of values.
  if (selected < 0 || selected > path_entry) selected = 0;
  if (!WriteEntry(settings, c, static_cast<std::int32_t>(selected))) return 1;
  SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
  if (show && SetOptionSelection(page, item, 0)) ApplyControlState(page, item, nullptr);
  return 0;
}

// Shared by the two file buttons. CheckProfileFile tells the user itself why a file is refused, so
// 0 needs no message here. An accepted file gets the switch values of the path entry, the row at
// fixed_count, and then its path; the change flag is raised only after both writes succeeded.
int AcceptProfile(ControlEvent* event, const WCHAR* path, DDMID path_setting, const ProfileCombo& c) {
  if (!event || !CheckProfileFile(EventGetPage(event), path)) return 0;
  const SettingsView settings = EventSettingsView(event);
  if (!WriteEntry(settings, c, c.fixed_count) || settings.SetText(path_setting, path) != SettingStatus::Ok) return 0;
  EventSetChangeFlag(event, 1);
  return 1;
}

// ---------------------------------------------------------------- the page's table

constexpr ControlOption kMatching[] = {{DDMID::ColorMatchingMethod, kEvalAlways}};
constexpr ControlOption kWhitePoint[] = {{DDMID::WhitePoint, kEvalAlways}};
constexpr ControlOption kGamma[] = {{DDMID::Gamma, kEvalAlways}};
constexpr ControlOption kFirstSwitch[] = {{DDMID::ProfileForTextGraphics, kEvalAlways}};
constexpr ControlOption kSecondSwitch[] = {{DDMID::ProfileForImages, kEvalAlways}};
// The lengths of this list and the next are repeated by hand in rows 1081 and 1082 of
// kProfileItems, so a setting added here needs its count raised there.
constexpr ControlOption kFirstComboSettings[] = {{DDMID::ProfileForTextGraphics, kEvalAlways},
                                         {DDMID::TextGraphicsProfile, kEvalAlways}};
constexpr ControlOption kSecondComboSettings[] = {{DDMID::ProfileForImages, kEvalAlways},
                                          {DDMID::ImagesUseTextGraphicsProfile, kEvalAlways},
                                          {DDMID::ImageProfile, kEvalAlways}};

// The three buttons share one group; the 3 in kMatchingButtons must equal the length of this list.
constexpr std::int32_t kMatchingButtonControls[] = {1190, 1191, 1192};
constexpr ValueButtons kMatchingButtons{3, kMatchingButtonControls};
constexpr ListDescriptor kValueList{kListValues, 0, 0, 0, nullptr, nullptr, nullptr};
constexpr StaticDescriptor kStateOnly{kStaticStateOnly, 0};

// The two file buttons differ only in their check callback and path setting. The path limit is the
// constant that ProfileFileAnswer sizes its buffer by, so a change to it reaches both.
constexpr FileChoiceDescriptor ProfileFileChoice(FileChoiceCheck check, DDMID path_setting) {
  return FileChoiceDescriptor{label(StringId::kProfileFilterName),
                              label(StringId::kProfileFilterPattern),
                              1,
                              0,
                              0,
                              kProfilePathBytes,
                              label(StringId::kProfilePathTooLong),
                              0,
                              DDMID::None,
                              label(StringId::kProfileFolder),
                              DDMID::None,
                              label(StringId::kProfileDialogTitle),
                              -1,
                              label(StringId::kProfileExtension),
                              check,
                              DDMID::None,
                              DDMID::None,
                              path_setting,
                              kCheckPathLength,
                              nullptr,
                              nullptr};
}
// Each callback stores its path itself, so the setting named beside it has to be the one it
// writes.
constexpr FileChoiceDescriptor kFirstProfileChoice = ProfileFileChoice(&AcceptFirstProfile, DDMID::TextGraphicsProfile);
constexpr FileChoiceDescriptor kSecondProfileChoice = ProfileFileChoice(&AcceptSecondProfile, DDMID::ImageProfile);
constexpr ButtonAction kFirstProfileButton{ButtonActionCode::kOpenFile, &kFirstProfileChoice};
constexpr ButtonAction kSecondProfileButton{ButtonActionCode::kOpenFile, &kSecondProfileChoice};
constexpr ButtonAction kDefaultsAction{ButtonActionCode::kDefaults, nullptr};

// The second number of a row is the length of the settings list after it; row 1090 has none.
constexpr std::array<ControlItem, 14> kProfileItems = {{
    {1190, 1, kMatching, kTypeValueButtons, nullptr, &kMatchingButtons, kNone, kNone, nullptr},
    {1191, 1, kMatching, kTypeValueButtons, nullptr, &kMatchingButtons, kNone, kNone, nullptr},
    {1192, 1, kMatching, kTypeValueButtons, nullptr, &kMatchingButtons, kNone, kNone, nullptr},
    {1196, 1, kWhitePoint, kTypeCombo, nullptr, &kValueList, kNone, kNone, nullptr},
    {1195, 1, kGamma, kTypeCombo, nullptr, &kValueList, kNone, kNone, nullptr},
    {1000, 1, kFirstSwitch, kTypePushButton, nullptr, &kFirstProfileButton, kNone, kNone, nullptr},
    {1001, 1, kSecondSwitch, kTypePushButton, nullptr, &kSecondProfileButton, kNone, kNone, nullptr},
    {1081, 2, kFirstComboSettings, kTypeCombo, &FirstProfileComboHook, &kValueList, kNone, kNone, nullptr},
    {1082, 3, kSecondComboSettings, kTypeCombo, &SecondProfileComboHook, &kValueList, kNone, kNone, nullptr},
    {1193, 1, kWhitePoint, kTypeStatic, nullptr, &kStateOnly, 1193, kNone, nullptr},
    {1194, 1, kGamma, kTypeStatic, nullptr, &kStateOnly, 1194, kNone, nullptr},
    {1076, 1, kFirstSwitch, kTypeStatic, &ProfileStateHook, &kStateOnly, kNone, kNone, nullptr},
    {1078, 1, kSecondSwitch, kTypeStatic, &ProfileStateHook, &kStateOnly, kNone, kNone, nullptr},
    {1090, 0, nullptr, kTypePushButton, &ProfileDefaultsHook, &kDefaultsAction, kNone, kNone, nullptr},
}};

// Read in twos: a control id and its help number. A label shares the number of its control, as
// 1193 and 1196 both have 2730. The table is handed on without its length, so the closing 0, 0
// must stay last.
constexpr std::uint32_t kProfileHelpPairs[] = {1190, 2700, 1191, 2710, 1192, 2720, 1193, 2730, 1196, 2730,
                                               1194, 2740, 1195, 2740, 1076, 2750, 1081, 2750, 1000, 2760,
                                               1078, 2770, 1082, 2770, 1001, 2760, 1090, 1540, 0,    0};

}  // namespace

// Defined outside the unnamed namespace because colour_page.h declares it extern.
FeatureSlot kColourProfilePageSlot{kProfileItems.data(), kProfileItems.size(), 8888, kProfileHelpPairs, nullptr, 0};

namespace {

// What a profile path gives: the header check's answer (kIccProfileOk for a
// profile that may be used), or one of these before it.
constexpr int kProfilePathTooLongAnswer = 1;
// Both values travel in the same int as the kIcc answers and must stay distinct from them.
constexpr int kProfileOutsideFoldersAnswer = 2;

// Tests the length, then the folder, and reads the header only of a path that passed both. It
// shows nothing itself, which lets CheckProfileFile warn and IsUsableProfile stay silent.
int ProfileFileAnswer(const WCHAR* path) {
  if (!path) return kIccNullPath;
  char ansi[kProfilePathBytes + 1] = {};
  // The length -1 converts the terminator too, and a buffer too small makes the call return 0. A
  // path of 128 bytes and its terminator just fill the 129; one of 129 bytes is answered as too
  // long.
  if (WideCharToMultiByte(CP_ACP, 0, path, -1, ansi, kProfilePathBytes + 1, nullptr, nullptr) <= 0)
    return kProfilePathTooLongAnswer;
  WCHAR driver_directory[MAX_PATH] = {};
  if (!GetModuleDirectory(driver_directory, sizeof driver_directory)) driver_directory[0] = 0;
  // A file elsewhere is never opened.
  if (!IsProfilePathAllowed(path, driver_directory)) return kProfileOutsideFoldersAnswer;
  return CheckIccProfileHeader(ansi);
}

}  // namespace

// A null path is refused without a message; each other refusal shows one.
int CheckProfileFile(HWND window, const WCHAR* path) {
  if (!path) return 0;
  switch (const int answer = ProfileFileAnswer(path)) {
    case kIccProfileOk:
      return 1;
    case kProfilePathTooLongAnswer:
      Warn(window, LoadResourceText(vorlres::id(StringId::kProfilePathTooLong)));
      return 0;
    case kProfileOutsideFoldersAnswer:
      // Shows the full path, as the folder is what is wrong; the next case needs only the file
      // name.
      Warn(window, LoadResourceText(vorlres::id(StringId::kProfileOutsideFolders)) + u"\n" + path);
      return 0;
    case kIccCannotOpen:
      Warn(window, LoadResourceText(vorlres::id(StringId::kProfileCannotOpen)) + u"\n" + FileNamePart(path));
      return 0;
    // Collects whatever other answers the header check gives under one message.
    default:
      (void)answer;
      Warn(window, LoadResourceText(vorlres::id(StringId::kProfileNotRgb)));
      return 0;
  }
}

bool IsUsableProfile(const WCHAR* path) { return ProfileFileAnswer(path) == kIccProfileOk; }

// The chain runs in order: a known setting, the path emptied, the switches at entry 0. For
// ImageProfile that leaves both switches at 1, for TextGraphicsProfile the one switch at 0. When
// the path cannot be emptied, the switches are left alone.
int DropProfile(const SettingsView& settings, DDMID path_setting) {
  const ProfileCombo* combo = path_setting == kFirstCombo.path    ? &kFirstCombo
                              : path_setting == kSecondCombo.path ? &kSecondCombo
                                                                  : nullptr;
  return combo && settings.SetText(path_setting, u"") == SettingStatus::Ok && WriteEntry(settings, *combo, 0) ? 1 : 0;
}

// The two offsets belong to the callback's signature and are not needed, as the whole path is
// stored.
int AcceptFirstProfile(ControlEvent* event, const WCHAR* path, std::uint16_t, std::uint16_t) {
  return AcceptProfile(event, path, DDMID::TextGraphicsProfile, kFirstCombo);
}

int AcceptSecondProfile(ControlEvent* event, const WCHAR* path, std::uint16_t, std::uint16_t) {
  return AcceptProfile(event, path, DDMID::ImageProfile, kSecondCombo);
}

INT_PTR FirstProfileComboHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam,
                              const ControlItem* item, const void*) {
  return RunProfileCombo(event, message, wParam, lParam, item, kFirstCombo);
}

INT_PTR SecondProfileComboHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam,
                               const ControlItem* item, const void*) {
  return RunProfileCombo(event, message, wParam, lParam, item, kSecondCombo);
}

// The second call is skipped when the first fails, and a failure of either gives 1.
INT_PTR ProfileStateHook(ControlEvent* event, UINT message, WPARAM, LPARAM lParam, const ControlItem* item,
                         const void*) {
  if (!IsShowMessage(message, lParam) || !item) return 0;
  HWND page = EventGetPage(event);
  return SetOptionSelection(page, item, 0) && ApplyControlState(page, item, nullptr) ? 0 : 1;
}

INT_PTR ProfileDefaultsHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam,
                            const ControlItem* item, const void* extra) {
  if (message != WM_COMMAND) return 0;
  // The defaults action runs first and its answer is what the hook returns. The combos are moved
  // afterwards; CB_SETCURSEL sends no selection notice, so this does not start their hooks.
  const INT_PTR result = RunNextHandler(event, message, wParam, lParam, item, extra);
  HWND page = EventGetPage(event);
  SendDlgItemMessageW(page, 1081, CB_SETCURSEL, 0, 0);
  SendDlgItemMessageW(page, 1082, CB_SETCURSEL, 0, 0);
  return result;
}

INT_PTR CALLBACK ColourProfilePageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  return RoutePageMessage<kColourProfilePageIndex, kNestedPage>(page, message, wParam, lParam);
}

}  // namespace vorlui
