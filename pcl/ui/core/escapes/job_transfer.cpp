// The transfer of a job's settings and texts to the graphics DLL, and the
// table of ready-made PJL job headers it carries.
#include "core/escapes/job_transfer.h"

#include "core/escapes/escape_sender.h"
#include "core/jobs/job_records.h"
#include "drivershared/handles.h"
#include "drivershared/last_error.h"
#include "pclcommon/base/utilities.h"
#include "pclcommon/fax/fax_send_list.h"
#include "pclcommon/jobheader/driver_copies.h"
#include "pclcommon/jobheader/pjl_header.h"
#include "pclcommon/model/model_context.h"
#include "vplat/bytes.h"

using vorl::DDMID;

namespace vorlui {
namespace {

// The bytes of a text in its UTF-16 field of `chars` units.
std::span<const std::uint8_t> FieldBytes(const WCHAR* text, std::size_t chars) {
  return {reinterpret_cast<const std::uint8_t*>(text), chars * sizeof(WCHAR)};
}

}  // namespace

int BuildPjlHeaderTable(HANDLE printer, HDC dc, std::span<const std::uint8_t> fax_list) {
  JobRecord* job = FindJobRecord(printer);
  if (!job) return 1;
  const SettingsView settings = SettingsView::OfBlock(job->settings.data(), job->record.data());
  if (settings.Int(DDMID::UiBuildsPjlHeaders).value_or(0) == 0) return 1;
  std::uint32_t direct_fax = 0;
  if (!ReadEscapeU32(dc, PrivateEscapeCode::FaxModel, direct_fax)) return 1;
  UniqueModelContext model(OpenModelDatabase(printer));
  if (!model) return 1;

  PjlJobInfo info;
  info.settings = settings;
  info.document_name = job->document_name;
  info.printer = printer;
  info.use_job_attribute_library = 1;

  // A direct-fax job names its destinations as the graphics DLL's own
  // headers do: one header for all of them, or one per destination, which
  // the graphics DLL sends as a job of its own; none in cover-only mode.
  std::uint32_t count = 1;
  bool one_header_for_all = true;
  PjlFaxDestinations range;
  const FaxJobRouting routing = direct_fax != 0 ? ReadFaxJobRouting(settings) : FaxJobRouting{};
  if (routing.destinations > 0 && !routing.cover_only) {
    // Without a list that holds them all no header can name them: the
    // graphics DLL builds its own from the list it is handed, or refuses
    // the job saying why.
    FaxListHeader list;
    if (!GetFaxListHeader(fax_list.data(), static_cast<DWORD>(fax_list.size()), &list) ||
        list.count != routing.destinations)
      return 1;
    one_header_for_all = !routing.job_per_destination;
    if (!one_header_for_all) count = routing.destinations;
    range.list = fax_list.data();
    range.list_bytes = static_cast<DWORD>(fax_list.size());
    range.first = 0;
    range.last = static_cast<std::uint16_t>(routing.destinations - 1);
    info.destinations = &range;
  }

  const int bound = GetPjlHeaderMaxSize(model->model, model->base);
  if (bound < 0 || count == 0) return 1;
  const std::uint32_t entry_size = PjlTableEntrySize(static_cast<std::uint32_t>(bound));
  const std::uint64_t send_bytes = escape::PjlTableSendBytes(count, entry_size);
  if (send_bytes == 0) return 1;
  GlobalPtr<std::uint8_t> table = GlobalAllocZeroed<std::uint8_t>(static_cast<SIZE_T>(send_bytes));
  if (!table) return 1;
  std::uint8_t* t = table.get();
  const std::uint64_t placeholders = escape::kPjlHeaderTableHead + std::uint64_t{entry_size} * count;
  vbytes::store_u32(t + escape::kPjlTableCount, count);
  vbytes::store_u32(t + escape::kPjlTableEntrySize, entry_size);
  vbytes::store_u32(t + escape::kPjlTableFirstEntry, static_cast<std::uint32_t>(escape::kPjlHeaderTableHead));
  vbytes::store_u32(t + escape::kPjlTablePlaceholders, static_cast<std::uint32_t>(placeholders));

  // Copies vorlgfx makes by replaying the pages are not asked of the
  // printer again: the headers are built for one copy, and the job's own
  // count goes back for vorlgfx once they are.
  ModelFeatureBits features{};
  const bool driver_copies = ReadModelFeatureBits(model->model, features) && DriverMakesCollatedCopies(settings, features);
  const std::int32_t copies = settings.Int(DDMID::Copies).value_or(1);
  if (driver_copies && settings.SetNumber(DDMID::Copies, 1) != SettingStatus::Ok) return 1;
  int built = 0;
  for (std::uint32_t i = 0; i < count && built >= 0; ++i) {
    if (!one_header_for_all) range.first = range.last = static_cast<std::uint16_t>(i);
    info.placeholder_offset = 0;
    std::uint8_t* entry = t + escape::kPjlHeaderTableHead + std::uint64_t{entry_size} * i;
    char* header = reinterpret_cast<char*>(entry + escape::kPjlEntryLengthBytes);
    built = BuildPjlJobHeader(model->model, model->base, &info, header, entry_size - escape::kPjlEntryLengthBytes);
    if (built < 0) break;
    vbytes::store_u32(entry, static_cast<std::uint32_t>(built));
    vbytes::store_u32(t + placeholders + 4ull * i, info.placeholder_offset);
  }
  if (driver_copies && settings.SetNumber(DDMID::Copies, copies) != SettingStatus::Ok) built = -1;
  if (built < 0) {
    ResetJobRecordBuffers(job);
    return -1;
  }
  job->pjl_table = std::move(table);
  job->pjl_table_bytes = static_cast<std::uint32_t>(send_bytes);
  return 1;
}

int SendJobSettings(HANDLE printer, HDC dc) {
  JobRecord* job = FindJobRecord(printer);
  if (!job) return -1;
  if (job->active == 0) return 1;
  // The graphics DLL's settings as they stand; its answer is not needed.
  (void)ReadEscape(dc, PrivateEscapeCode::ReadSettings, job->settings);
  // A direct-fax job's destinations, as the printer keeps them: the graphics
  // DLL learns them from no one else when the application sends none.
  DWORD fax_bytes = 0;
  GlobalPtr<void> fax_list;
  if (job->direct_fax != 0) fax_list.reset(LoadFaxDestinationList(printer, 0, 0, nullptr, nullptr, &fax_bytes));
  const std::span<const std::uint8_t> fax{static_cast<const std::uint8_t*>(fax_list.get()), fax_list ? fax_bytes : 0};
  FirstFailure first;
  const int table = BuildPjlHeaderTable(printer, dc, fax);
  first.Note(table >= 0);

  bool ok = first.Note(SendEscapeU16(dc, PrivateEscapeCode::TransferLock, escape::kLockBefore));
  if (UniqueModelContext model{OpenModelDatabase(printer)}) {
    const int enabled = HasModelFeature(model->model, ModelFeature::kLetterPaperRegion) ? 1 : 0;
    const auto region = static_cast<std::uint16_t>(GetCountryPaperRegion(enabled));
    ok = first.Note(SendEscapeU16(dc, PrivateEscapeCode::PaperRegion, region)) && ok;
  } else {
    ok = first.Note(false);
  }
  int result = ok ? table : -1;

  // Every escape of the hand-over is sent, whatever failed before it.
  auto send = [&](PrivateEscapeCode code, std::span<const std::uint8_t> in) { return first.Note(SendEscape(dc, code, in)); };
  bool sent = send(PrivateEscapeCode::DocumentName, FieldBytes(job->document_name, kDocumentNameChars));
  sent = send(PrivateEscapeCode::WriteSettings, job->settings) && sent;
  sent = send(PrivateEscapeCode::WritePrinterRecord, job->record) && sent;
  sent = send(PrivateEscapeCode::WriteAnnotations, job->annotation) && sent;
  sent = send(PrivateEscapeCode::WriteJobMode, job->job_identification) && sent;
  if (job->warning_shown != 0)
    sent = first.Note(SendEscapeU32(dc, PrivateEscapeCode::CopyFileWarned, job->warning_shown)) && sent;
  if (!fax.empty()) sent = send(PrivateEscapeCode::FaxSendList, fax) && sent;
  if (job->pjl_table) sent = send(PrivateEscapeCode::PjlHeaderTable, {job->pjl_table.get(), job->pjl_table_bytes}) && sent;
  if (!sent) result = -1;
  if (!first.Note(SendEscapeU16(dc, PrivateEscapeCode::TransferLock, escape::kLockAfter))) result = -1;
  first.Restore();
  return result;
}

}  // namespace vorlui
