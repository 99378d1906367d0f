// One printer handle's document-event context: the job's DEVMODE as the
// DC was made or reset with it, the printer's values and configuration, the
// job information built at the document's start, and the job-accounting
// details the accounting component gave.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "pscommon/devmode/config_overrides.h"
#include "pscommon/job/job_info.h"
#include "pscommon/module/memory.h"
#include "pscommon/printerdata/printer_data_store.h"
#include "pscommon/text/field_text.h"
#include "vplat/windows.h"

struct IJobAccountInput;

namespace tamsui {

struct DocEventContext {
  explicit DocEventContext(HANDLE printer);
  ~DocEventContext();
  DocEventContext(const DocEventContext&) = delete;
  DocEventContext& operator=(const DocEventContext&) = delete;

  // The stored DEVMODE (public part and driver extra); empty when none.
  std::span<std::uint8_t> Devmode() const { return {devmode.get(), devmode_used}; }

  HANDLE printer;
  pscommon::UniqueBlock<std::uint8_t> devmode;
  std::size_t devmode_size = 0;  // allocated
  std::size_t devmode_used = 0;
  std::span<std::uint8_t> private_part;  // inside `devmode`, empty when none
  bool devmode_lost = false;  // the job's DEVMODE could not be copied
  // Why a part of the context could not be made or read (its DEVMODE, its
  // configuration): the cause a check that refuses the job for it gives.
  DWORD failure = NO_ERROR;
  pscommon::JobInfo job;
  bool sent = false;
  // The user allowed this document's stored job to print as a normal one.
  bool normal_allowed = false;
  pscommon::PrinterDataStore store;
  pscommon::ModuleObject<pscommon::ConfigOverrides> overrides;
  pscommon::PrinterDataHolder holder;
  bool accounting = false;
  WCHAR user_id[33] = {};
  WCHAR password[17] = {};
  WCHAR account_id[33] = {};
  HMODULE self = nullptr;  // the module's extra load while the context lives
  DocEventContext* next = nullptr;
};

// Copies the DEVMODE into the context (its buffer grown when too small) and
// finds the private part in the copy. A null DEVMODE, or one without a
// driver part, is not stored (true); false when memory is short, the
// context then without a copy.
bool StoreJobDevmode(DocEventContext& context, const DEVMODEW* devmode);

// STARTDOC: the stored-job checks and the prompts; 1 or -1.
int OnStartDoc(DocEventContext& context, const void* in);
// Whether the job's type can be printed, asking the user to print it as a
// normal job where it cannot.
bool CheckJobTypeBeforePrint(DocEventContext& context, HWND owner);

// The job-accounting input component's prompt, when the printer uses it:
// false when it was not used; `answer` becomes -1 when it refused the
// rules, was cancelled or answered what does not fit.
bool PromptJobAccounting(DocEventContext& context, HWND owner, int& answer);
// Hands the component the rules of one of its fields; true when taken.
bool BuildAccountingFieldRules(WORD id, const pscommon::FieldRuleRecord* rules, IJobAccountInput* component);

// The "Enter User Details" prompt when the printer's settings ask for it:
// true when nothing was to be asked or the user's answer was kept; false
// after Cancel.
bool PromptJobOwner(DocEventContext& context, HWND owner);

// STARTDOCPOST: the job information built and sent; 1 or -1.
int OnStartDocPost(DocEventContext& context, HDC dc, ULONG in_size, const void* in);
[[nodiscard]] bool BuildJobInfo(DocEventContext& context, DWORD job_id);
// False when the block could not be made.
bool SendJobInfoEscape(const DocEventContext& context, HDC dc);

}  // namespace tamsui
