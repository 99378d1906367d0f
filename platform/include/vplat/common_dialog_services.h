// For tests: the common dialogs shown in this process (user/commdlg.h), in
// order, and the user's choices the next ones answer with. Deliverables never
// include this header.
#pragma once

#include <string>
#include <vector>

#include "vplat/types.h"

namespace vplat {

// A user's choice in a common dialog.
struct CommonDialogAnswer {
  enum class Kind { kChoose, kCancel, kFail };
  Kind kind = Kind::kCancel;
  std::u16string file;  // the full path chosen in a file dialog
  COLORREF colour = 0;  // the colour chosen in a colour dialog
  DWORD error = 0;      // kFail: what CommDlgExtendedError tells

  static CommonDialogAnswer choose_file(std::u16string path) { return {Kind::kChoose, std::move(path), 0, 0}; }
  static CommonDialogAnswer choose_colour(COLORREF c) { return {Kind::kChoose, {}, c, 0}; }
  static CommonDialogAnswer cancel() { return {}; }
  static CommonDialogAnswer fail(DWORD error) { return {Kind::kFail, {}, 0, error}; }
};

// What a common dialog was asked, and how it ended.
struct CommonDialogRecord {
  enum class Kind { kOpenFile, kSaveFile, kColour };
  Kind kind = Kind::kOpenFile;
  HWND owner = nullptr;
  DWORD flags = 0;
  // File dialogs: the filter's texts in order (name, pattern, name, ...),
  // the filter chosen at first, the name proposed, the directory, title and
  // default extension, and the buffer's characters.
  std::vector<std::u16string> filter;
  DWORD filter_index = 0;
  std::u16string file;
  std::u16string initial_dir;
  std::u16string title;
  std::u16string default_ext;
  DWORD max_file = 0;
  // The colour dialog: the colour proposed.
  COLORREF colour = 0;
  CommonDialogAnswer answer;
};

VPLAT_API std::vector<CommonDialogRecord> common_dialogs();
// Forgets the dialogs shown and the choices scripted.
VPLAT_API void clear_common_dialogs();
// The choices of the next common dialogs, in order; a dialog without one is
// cancelled.
VPLAT_API void answer_common_dialogs(std::vector<CommonDialogAnswer> answers);

}  // namespace vplat
