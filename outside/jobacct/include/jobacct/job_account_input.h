// The maker's job-accounting input component: an in-process COM class that
// asks the user for the job's user id, password and account id with its
// own dialog, checking each field by the rules the driver hands it.
#pragma once

#include "vplat/com/unknown.h"
#include "vplat/windows.h"

// {F2A5AEC9-686E-4C95-BD6D-DD58DD40E3A7}
inline constexpr CLSID CLSID_JobAccountInput = {
    0xF2A5AEC9, 0x686E, 0x4C95, {0xBD, 0x6D, 0xDD, 0x58, 0xDD, 0x40, 0xE3, 0xA7}};
// {F8CEAD2F-BF3E-4DA0-A961-297414CFCA4C}
inline constexpr IID IID_IJobAccountInput = {
    0xF8CEAD2F, 0xBF3E, 0x4DA0, {0xA9, 0x61, 0x29, 0x74, 0x14, 0xCF, 0xCA, 0x4C}};

// Slots after IUnknown's: SetLanguage, Reserved, SetFieldRules, RunDialog.
struct IJobAccountInput : IUnknown {
  // The language of the dialog's texts (a language id such as 1036).
  virtual HRESULT STDMETHODCALLTYPE SetLanguage(DWORD language) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved() = 0;
  // A field's rules as an ANSI multi-string of "CodeRange=...",
  // "ValidLength=min-max" and "NullValid=True|False"; S_OK when taken.
  virtual HRESULT STDMETHODCALLTYPE SetFieldRules(const char* field, const char* rules) = 0;
  // Runs the dialog over `owner`, starting at `first_field`. After OK
  // (S_OK) `answer` holds an ANSI multi-string of "field=value" texts,
  // within `size` bytes; S_FALSE after Cancel.
  virtual HRESULT STDMETHODCALLTYPE RunDialog(HWND owner, const char* first_field, char* answer, DWORD size) = 0;
};
