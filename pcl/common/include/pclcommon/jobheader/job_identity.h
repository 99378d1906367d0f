// The job identity step: when a job's settings ask for an identity text (the
// text of value id 8201 in the PJL job header), the job start gathers the
// job's identity into a record and hands it to the identity hook, which may
// leave a text in the caller's buffer. The hook of this driver keeps nothing
// and reports no result, so no job gets an identity text and the caller's
// buffer is never written.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vplat/windows.h"

struct ModelContext;

// What the caller knows of the job (fields in the order the callers fill
// them). Pointers may be null where noted.
struct JobIdentityRequest {
  HMODULE resource_module = nullptr;
  HANDLE printer = nullptr;
  ModelContext* model = nullptr;
  void* settings = nullptr;       // the job's SettingsBlock
  void* printer_data = nullptr;   // the printer's PrinterDataRecord
  std::int32_t is_fax = 0;
  const WCHAR* user_name = nullptr;     // may be null
  const WCHAR* document_name = nullptr;
  const WCHAR* port_name = nullptr;     // may be null: taken from the printer
  const WCHAR* printer_name = nullptr;  // may be null: taken from the printer
  const void* user_name_record = nullptr;  // not read
  const void* fax_list = nullptr;          // the loaded FaxSendList, may be null
  DWORD fax_list_bytes = 0;
  std::uint16_t set_index = 0;  // the fax destination (0 for an ordinary job)
  std::uint16_t set_count = 0;  // destinations named together
};

// Size of the identity block handed to the hook, and of the caller's text.
inline constexpr std::size_t kJobIdentityRecordBytes = 1056;
inline constexpr std::size_t kJobIdentityTextBytes = 64;

// The identity hook: receives its result slot (cleared to 0 beforehand), the
// caller's text buffer and the identity block, and answers 1. It writes
// neither the slot nor the buffer.
[[nodiscard]] int NotifyJobIdentity(std::uint32_t* result, char* text, const void* record);

// Builds the identity block and calls the hook. Answers what the hook left in
// the result slot when it answered 1, else 0; 0 without calling the hook for
// a null request or text, or when the block cannot be allocated. Callers take
// 0 as "no identity text".
[[nodiscard]] std::uint32_t BuildJobIdentityRecord(const JobIdentityRequest* request, char* text);
