// The credentials a job's settings ask for at print time: a modal dialog
// with a procedure of its own that edits the job owner's user identity (user
// ID, PIN and a third text) or account (account ID and PIN) in a copy of the
// job's settings. OK hands the copy back; Cancel cancels the job.
//
// PINs are masked whatever the settings say, and are kept only in their
// encoded form: the settings hold the scrambled text, the edit shows the
// plain text and nothing else does.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "vplat/windows.h"

struct ModelContext;

namespace vorlui {

// The dialog's lParam, kept in DWLP_USER.
struct CredentialsDialogData {
  HANDLE printer = nullptr;
  std::uint8_t* settings = nullptr;  // the job's SettingsBlock copy the dialog edits
  std::uint8_t* priv = nullptr;      // the job's PrinterDataRecord
  ModelContext* model = nullptr;
  bool fax_prompt = false;  // a direct-fax job that sends more than the cover page
  int variant = 0;          // 1: the prompt comes from OwnerPrompt, 0: from AccountOwnerPrompt
  // Kept by the dialog: each field's last accepted value as stored (PINs
  // encoded), which a refused text gives way to.
  std::array<std::u16string, 5> accepted;
};

// The dialog procedure of template 3550. EndDialog answers TRUE for OK and
// FALSE for Cancel.
INT_PTR CALLBACK CredentialsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Runs the dialog over the active window: 1 OK, 0 Cancel, -1 when it could
// not be shown.
int RunCredentialsDialog(CredentialsDialogData* data);

}  // namespace vorlui
