// The job records of vorlui: one per printer handle that made a printer DC,
// from DOCUMENTEVENT_CREATEDCPRE to DOCUMENTEVENT_DELETEDC. A record holds
// what the document events hand to the graphics DLL: the job's settings
// block and private record, the document and user names, the annotation
// block, the PJL header table and the graphics DLL's job identification.
//
// The records form one process-wide list, newest first, guarded by one lock.
// A record is used by the thread of its DC between lookups; only the list
// itself is shared.
#pragma once

#include <array>
#include <cstdint>

#include "drivershared/handles.h"
#include "pclcommon/model/model_context.h"
#include "pclshared/private_escapes.h"
#include "vorldata/setting_ids.h"
#include "vplat/windows.h"

namespace vorlui {

// The private escapes' vocabulary, shared with vorlgfx.
namespace escape = vorl::escape;

inline constexpr std::size_t kDocumentNameChars = escape::kDocumentNameEscapeBytes / sizeof(WCHAR);
inline constexpr std::size_t kUserNameChars = 257;

struct JobRecord {
  HANDLE printer = nullptr;
  // vorlui loaded once more by its own path while the record lives.
  HMODULE self_pin = nullptr;
  // 1 once DOCUMENTEVENT_STARTDOC began for the record.
  std::uint32_t active = 0;
  // Answer of escape 0x5009: non-zero for a direct-fax model.
  std::uint32_t direct_fax = 0;
  // Answer of escape 0x502A.
  std::uint32_t warning_answer = 0;
  // 1 when the shared-printer warning was shown and accepted.
  std::uint32_t warning_shown = 0;
  alignas(8) std::array<std::uint8_t, vorl::kSettingsBlockSize> settings{};
  alignas(8) std::array<std::uint8_t, vorl::kPrinterDataRecordSize> record{};
  WCHAR document_name[kDocumentNameChars] = {};
  WCHAR user_name[kUserNameChars] = {};
  std::array<std::uint8_t, escape::kAnnotationBlockBytes> annotation{};
  // The job's PJL header table and the bytes it is sent with.
  GlobalPtr<std::uint8_t> pjl_table;
  std::uint32_t pjl_table_bytes = 0;
  std::array<std::uint8_t, escape::kJobModeBytes> job_identification{};
  // The printer's model database from DOCUMENTEVENT_STARTDOC to
  // DOCUMENTEVENT_ENDDOC, so that pages do not open it again.
  UniqueModelContext model;
  // While the model database is open: the page set-up sent for the last
  // page and the form and margin store it was found for, sent again for
  // the next page of that form without enumerating the forms once more.
  struct KeptPageSetup {
    bool valid = false;
    std::uint32_t form = 0;
    std::uint32_t user_store = 0;
    std::array<std::uint8_t, escape::kPageSetupBytes> bytes{};
  } page_setup;
  // True while vorlui starts and ends a page of its own at ENDDOC to carry
  // the overlays of an unfinished sheet: that page's events are its own,
  // not the application's.
  bool own_page = false;
  JobRecord* next = nullptr;
};

// A new record for the printer handle at the head of the list, with vorlui
// pinned; null when memory is short.
[[nodiscard]] JobRecord* AddJobRecord(HANDLE printer);
// The newest record of the printer handle; null when there is none.
[[nodiscard]] JobRecord* FindJobRecord(HANDLE printer);
// Removes the newest record of the printer handle, frees its buffers and
// releases its pin; false when there was none.
[[nodiscard]] bool RemoveJobRecord(HANDLE printer);
// Frees the record's PJL header table: 1.
int ResetJobRecordBuffers(JobRecord* record);
// The number of records in the list, for tests.
[[nodiscard]] std::size_t CountJobRecords();

}  // namespace vorlui
