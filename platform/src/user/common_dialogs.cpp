// The common dialogs, answered by the test's script: the file dialogs and
// the colour dialog.
#include <deque>
#include <mutex>

#include "vplat/common_dialog_services.h"
#include "vplat/fault.h"
#include "vplat/machine.h"
#include "vplat/user/commdlg.h"

namespace vplat {
namespace {

// What the test has queued and what the dialogs were asked. The mutex guards both, as the test and
// the code under test may run on different threads.
struct Script {
  std::mutex m;
  std::deque<CommonDialogAnswer> answers;
  std::vector<CommonDialogRecord> shown;
};

Script& script() {
  // Never deleted, so it can still be used while static objects are destroyed at exit.
  static auto* s = new Script;
  return *s;
}

// Kept for each thread, so a dialog on one thread does not disturb the error another is about to
// read.
thread_local DWORD t_extended_error = 0;

// The next choice, recorded with what the dialog was asked.
CommonDialogAnswer take(CommonDialogRecord record) {
  // Answers are used in the order they were queued. With none left, the record's own default
  // answer stands. Answer and record are handled under one lock, so the records stay in the order
  // the answers were taken.
  Script& s = script();
  std::lock_guard g(s.m);
  if (!s.answers.empty()) {
    record.answer = std::move(s.answers.front());
    s.answers.pop_front();
  }
  s.shown.push_back(record);
  return record.answer;
}

BOOL failed(DWORD error) {
  t_extended_error = error;
  return FALSE;
}

std::vector<std::u16string> filter_texts(LPCWSTR filter) {
  std::vector<std::u16string> out;
  // The filter is a run of null-terminated texts ended by an empty one: "Text\0*.txt\0\0" gives
  // two entries. A null filter gives none.
  for (LPCWSTR p = filter; p && *p; p += out.back().size() + 1) out.emplace_back(wview(p));
  return out;
}

BOOL file_dialog(LPOPENFILENAMEW ofn, CommonDialogRecord::Kind kind) {
  // Cleared first, so a cancelled dialog returns FALSE with error 0, which tells it from a failed
  // one.
  t_extended_error = 0;
  // A request refused by these checks is not recorded and uses up no answer.
  if (!ofn || ofn->lStructSize != sizeof(OPENFILENAMEW)) return failed(CDERR_STRUCTSIZE);
  if (!ofn->lpstrFile || ofn->nMaxFile == 0) return failed(CDERR_INITIALIZATION);
  CommonDialogRecord r;
  r.kind = kind;
  r.owner = ofn->hwndOwner;
  r.flags = ofn->Flags;
  r.filter = filter_texts(ofn->lpstrFilter);
  r.filter_index = ofn->nFilterIndex;
  r.file = wview(ofn->lpstrFile);
  r.initial_dir = wview(ofn->lpstrInitialDir);
  r.title = wview(ofn->lpstrTitle);
  r.default_ext = wview(ofn->lpstrDefExt);
  r.max_file = ofn->nMaxFile;
  const CommonDialogAnswer a = take(std::move(r));
  if (a.kind == CommonDialogAnswer::Kind::kCancel) return FALSE;
  if (a.kind == CommonDialogAnswer::Kind::kFail) return failed(a.error);
  std::u16string path = a.file;
  // The index where the file name starts. For C:\data\report it is 8, and with the default
  // extension txt the dot lands at 14, so nFileExtension becomes 15.
  const std::size_t name = path.find_last_of(u"\\/") == std::u16string::npos ? 0 : path.find_last_of(u"\\/") + 1;
  std::size_t dot = path.find_last_of(u'.');
  // A name without an extension gets the default one.
  if ((dot == std::u16string::npos || dot < name) && ofn->lpstrDefExt && *ofn->lpstrDefExt) {
    path += u'.';
    path += wview(ofn->lpstrDefExt);
    dot = path.find_last_of(u'.');
  }
  if (path.size() + 1 > ofn->nMaxFile) {
    // The first character carries the size needed, with the terminating null, held to what 16 bits
    // can store; the rest of the buffer stays as it was.
    ofn->lpstrFile[0] = static_cast<WCHAR>(std::min<std::size_t>(path.size() + 1, 0xFFFF));
    return failed(FNERR_BUFFERTOOSMALL);
  }
  std::copy(path.begin(), path.end(), ofn->lpstrFile);
  ofn->lpstrFile[path.size()] = u'\0';
  ofn->nFileOffset = static_cast<WORD>(name);
  ofn->nFileExtension = dot != std::u16string::npos && dot >= name ? static_cast<WORD>(dot + 1) : 0;
  if (ofn->lpstrFileTitle && ofn->nMaxFileTitle > 0) {
    const std::u16string_view title = std::u16string_view(path).substr(name);
    // A title too long is cut and still terminated: a buffer of 6 gets "repor" from "report.txt".
    const std::size_t n = std::min<std::size_t>(title.size(), ofn->nMaxFileTitle - 1);
    std::copy_n(title.begin(), n, ofn->lpstrFileTitle);
    ofn->lpstrFileTitle[n] = u'\0';
  }
  return TRUE;
}

// A fail point's failure: the code goes to CommDlgExtendedError.
struct FailDialog {
  BOOL operator()(DWORD error) const { return failed(error); }
};

}  // namespace

std::vector<CommonDialogRecord> common_dialogs() {
  Script& s = script();
  std::lock_guard g(s.m);
  return s.shown;
}

void clear_common_dialogs() {
  Script& s = script();
  std::lock_guard g(s.m);
  s.shown.clear();
  s.answers.clear();
}

void answer_common_dialogs(std::vector<CommonDialogAnswer> answers) {
  Script& s = script();
  std::lock_guard g(s.m);
  // Replaces the queue: answers left from an earlier call are dropped, while the records stay.
  s.answers.assign(answers.begin(), answers.end());
}

}  // namespace vplat

using namespace vplat;

extern "C" {

BOOL WINAPI GetOpenFileNameW(LPOPENFILENAMEW ofn) {
  VPLAT_FAIL_POINT("GetOpenFileNameW", CDERR_DIALOGFAILURE, FailDialog{});
  return file_dialog(ofn, CommonDialogRecord::Kind::kOpenFile);
}

BOOL WINAPI GetSaveFileNameW(LPOPENFILENAMEW ofn) {
  VPLAT_FAIL_POINT("GetSaveFileNameW", CDERR_DIALOGFAILURE, FailDialog{});
  return file_dialog(ofn, CommonDialogRecord::Kind::kSaveFile);
}

BOOL WINAPI ChooseColorW(LPCHOOSECOLORW cc) {
  VPLAT_FAIL_POINT("ChooseColorW", CDERR_DIALOGFAILURE, FailDialog{});
  t_extended_error = 0;
  if (!cc || cc->lStructSize != sizeof(CHOOSECOLORW)) return failed(CDERR_STRUCTSIZE);
  CommonDialogRecord r;
  r.kind = CommonDialogRecord::Kind::kColour;
  r.owner = cc->hwndOwner;
  r.flags = cc->Flags;
  // The caller's colour counts only with CC_RGBINIT; otherwise 0, black, is recorded.
  r.colour = (cc->Flags & CC_RGBINIT) ? cc->rgbResult : 0;
  const CommonDialogAnswer a = take(std::move(r));
  // On cancel or failure, rgbResult keeps the caller's value.
  if (a.kind == CommonDialogAnswer::Kind::kCancel) return FALSE;
  if (a.kind == CommonDialogAnswer::Kind::kFail) return failed(a.error);
  cc->rgbResult = a.colour;
  return TRUE;
}

// Reading does not clear the code; it stands until the next dialog call on this thread sets it.
DWORD WINAPI CommDlgExtendedError() { return t_extended_error; }

}  // extern "C"
