// The fax job state, the destination list and the spool jobs of the
// recipients.
#include "fax/fax_job.h"

#include <optional>
#include <string>

#include "job/job.h"
#include "job/job_stream.h"
#include "output/output_channel.h"
#include "output/resource_texts.h"
#include "paths/transform_tracker.h"
#include "pclcommon/base/module_setup.h"
#include "pclcommon/base/resource_ids.h"
#include "pclcommon/fax/fax_temp_files.h"
#include "pclcommon/settings/applicability.h"
#include "pdev/pdev.h"
#include "replay/page_replay.h"
#include "vplat/bytes.h"

namespace vorlgfx {
namespace {

using vorl::DDMID;

// The entry's company text: at its byte 344, up to the end of the name field.
constexpr std::size_t kEntryCompanyOffset = 344;
constexpr std::size_t kEntryCompanyEnd = kFaxEntryRecipientOffset + kFaxEntryRecipientBytes;

// The fax settings the running job keeps across a reset.
constexpr DDMID kJobFaxSettings[] = {DDMID::FaxCoverSheet, DDMID::FaxCoverDocumentName, DDMID::FaxOneHeaderForAll,
                                     DDMID::FaxDestinationCount, DDMID::FaxCoverOnly, DDMID::SnapshotFilePath,
                                     DDMID::ExportPath};

std::int32_t Applicable(PrinterPdev& pdev, DDMID id) {
  const auto v = ReadApplicable(SettingsView::OfBlock(pdev.settings, pdev.record), id);
  return v ? v->Int() : 0;
}

// A UTF-16 text of the list block at `offset`, up to its terminator and
// never past `end`.
std::u16string ListText(const FaxJobState& f, std::size_t offset, std::size_t end) {
  const std::span<const std::uint8_t> list(static_cast<const std::uint8_t*>(f.list.get()), f.list_bytes);
  std::u16string out;
  if (end > list.size() || offset > end) return out;
  vbytes::ByteReader r(list.subspan(offset, end - offset));
  std::uint16_t c = 0;
  while (r.u16(c) && c != 0) out.push_back(static_cast<char16_t>(c));
  return out;
}

// String `id` with the numbers in place of its "%1d" and "%2d" (nothing else
// of a resource text is read as a format), or `fallback` without the string.
std::u16string FaxRefusalText(UINT id, std::u16string_view fallback, int counted, int held) {
  std::u16string text = LoadResourceText(GetResourceModule(), id);
  if (text.empty()) text = fallback;
  const auto put = [&](std::u16string_view field, int n) {
    const std::size_t at = text.find(field);
    if (at == std::u16string::npos) return;
    const std::string digits = std::to_string(n);
    text.replace(at, field.size(), std::u16string(digits.begin(), digits.end()));
  };
  put(u"%1d", counted);
  put(u"%2d", held);
  return text;
}

// A fax whose list does not hold the destinations its settings count is not
// sent to some of them in silence: the user is told, and the job fails.
int RefuseFax(const FaxJobState& f, std::optional<std::uint16_t> held) {
  const std::u16string text =
      held ? FaxRefusalText(vorlres::id(vorlres::StringId::kFaxListDiffers),
                            u"The fax is not sent: it is to go to %1d destinations, but its list of destinations "
                            u"holds %2d.",
                            f.recipient_count, *held)
           : FaxRefusalText(vorlres::id(vorlres::StringId::kFaxListMissing),
                            u"The fax is not sent: it is to go to %1d destinations, but no list of them was found.",
                            f.recipient_count, 0);
  std::u16string caption = LoadResourceText(GetResourceModule(), vorlres::id(vorlres::StringId::kWarningCaption));
  if (caption.empty()) caption = kWarningCaption;
  (void)MessageBoxW(GetActiveWindow(), text.c_str(), caption.c_str(), MB_SETFOREGROUND | MB_ICONSTOP | MB_OK);
  SetLastError(ERROR_INVALID_DATA);
  return -1;
}

}  // namespace

// ---------------------------------------------------------------- state and list

void LoadFaxJobSettings(PrinterPdev& pdev) {
  FaxJobState& f = pdev.fax;
  const FaxJobRouting routing = ReadFaxJobRouting(SettingsView::OfBlock(pdev.settings, pdev.record));
  f.cover_only = routing.cover_only;
  f.cover_sheet = Applicable(pdev, DDMID::FaxCoverSheet) == 1;
  f.cover_kind = !f.cover_sheet                                          ? kCoverNone
                 : Applicable(pdev, DDMID::FaxCoverDocumentName) != 0 ? kCoverDocumentName
                                                                        : kCoverFile;
  f.recipient_count = routing.destinations;
  // A header per destination is a job per destination, cover page or none:
  // a job carries one header.
  f.per_recipient_jobs = routing.job_per_destination;
}

int SetFaxRecipients(PrinterPdev& pdev, DWORD length, const void* data) {
  if (!pdev.fax_model) return 0;
  LoadFaxJobSettings(pdev);
  FaxJobState& f = pdev.fax;
  f.list.reset();
  f.list_bytes = 0;
  DWORD bytes = 0;
  void* list = LoadFaxDestinationList(pdev.options.handover.spooler_handle, 0, length, data, nullptr, &bytes);
  if (!list) return -1;
  f.list.reset(list);
  f.list_bytes = bytes;
  return 0;
}

void FreeFaxList(PrinterPdev& pdev) { pdev.fax = FaxJobState{}; }

int GetRecipient(PrinterPdev& pdev, std::uint16_t index, FaxRecipient& out) {
  const FaxJobState& f = pdev.fax;
  FaxListHeader header;
  out = FaxRecipient{};
  if (!f.list || !GetFaxListHeader(f.list.get(), f.list_bytes, &header) ||
      !GetFaxDestination(f.list.get(), f.list_bytes, index, &out.entry))
    return -1;
  const std::size_t entry = kFaxListHeaderBytes + std::size_t{index} * kFaxListEntryBytes;
  out.company = ListText(f, entry + kEntryCompanyOffset, entry + kEntryCompanyEnd);
  out.sender1 = header.sender_text1;
  out.sender2 = header.sender_text2;
  return 0;
}

bool FaxHeaderDestinations(PrinterPdev& pdev, unsigned index, PjlFaxDestinations& out) {
  const FaxJobState& f = pdev.fax;
  if (!pdev.fax_model || f.cover_only || !f.list || f.recipient_count == 0) return false;
  out.first = f.per_recipient_jobs ? static_cast<std::uint16_t>(index) : 0;
  out.last = f.per_recipient_jobs ? static_cast<std::uint16_t>(index) : static_cast<std::uint16_t>(f.recipient_count - 1);
  out.list = f.list.get();
  out.list_bytes = f.list_bytes;
  return true;
}

std::uint16_t FaxHeaderSetCount(const PrinterPdev& pdev) {
  if (!pdev.fax_model) return 0;
  return pdev.fax.per_recipient_jobs ? 1 : pdev.fax.recipient_count;
}

bool IsFaxCoverOnly(const PrinterPdev& pdev) { return pdev.fax_model && pdev.fax.cover_only; }

bool HasFaxRecipientJobs(const PrinterPdev& pdev) { return pdev.fax_model && pdev.fax.per_recipient_jobs; }

// ---------------------------------------------------------------- the job

int OpenFaxJobOutput(PrinterPdev& pdev) {
  FaxJobState& f = pdev.fax;
  JobState& j = pdev.job;
  // The settings the job prints with, whether a list came or not: they say
  // how many destinations the fax goes to, and the list must hold them all.
  LoadFaxJobSettings(pdev);
  if (!f.cover_only && f.recipient_count > 0) {
    FaxListHeader header;
    if (!f.list || !GetFaxListHeader(f.list.get(), f.list_bytes, &header)) return RefuseFax(f, std::nullopt);
    if (header.count != f.recipient_count) return RefuseFax(f, header.count);
  }
  if (f.per_recipient_jobs) {
    // The cover pages print on the paper the job starts with; the document's
    // sides are recorded and replayed into every recipient's job.
    f.paper = pdev.page.output;
    f.paper_code = pdev.output_paper.record ? GetPaperRecordSizeCode(pdev.output_paper.record.get())
                                            : kVariableSizeCode;
    pdev.options.replay_needed = 1;
    return 0;
  }
  int r = WriteJobHeader(pdev, 0);
  if (r == 0 && f.cover_sheet) {
    FaxRecipient recipient;
    r = GetRecipient(pdev, 0, recipient);
    if (r == 0) r = WriteFaxCoverPage(pdev, recipient);
  }
  if (r == 0 && f.cover_only) {
    // The job end is written for the cover page; what the application draws
    // goes nowhere.
    j.logical_pages = 1;
    static class : public XLByteSink {
      bool Write(const std::uint8_t*, std::size_t) override { return true; }
    } nowhere;
    j.sink.divert = &nowhere;
  }
  return r;
}

int RunPerRecipientJobs(PrinterPdev& pdev) {
  FaxJobState& f = pdev.fax;
  JobState& j = pdev.job;
  OutputChannel* channel = pdev.channel;
  const HANDLE printer = pdev.options.handover.spooler_handle;
  if (!pdev.tracker || !channel || !IsChannelOpen(channel)) return -1;
  // GDI's job takes the channel back once the others are done.
  const HANDLE gdi_job = channel->sink;
  const ChannelMode gdi_mode = channel->mode;
  // Every recipient's cover page writes its transform anew.
  const std::int32_t was_valid = SetTransformCacheValid(*pdev.tracker, 0);
  int result = 0;
  FaxRecipient recipient;
  for (std::uint16_t i = 0; i < f.recipient_count; ++i) {
    // The settings may count more destinations than the list holds: no job
    // is opened for one that is not there.
    if (f.cover_sheet && GetRecipient(pdev, i, recipient) != 0) {
      result = -1;
      break;
    }
    int r = 0;
    if (i > 0) {
      r |= OpenChannelOnSecondJob(channel, printer, pdev.options.handover.document_name);
      // A new job, a new session: the writer assumes nothing of the last.
      j.writer.failed = false;
      r |= ResetPageGraphicsState(&pdev, 1);
    }
    if (r == 0) r = WriteJobHeader(pdev, i);
    if (r == 0 && f.cover_sheet) r = WriteFaxCoverPage(pdev, recipient);
    if (r == 0) r = ReplayCopies(pdev);
    if (r == 0) r = EndJob(pdev);
    // The first recipient's job is GDI's, which the job's end closes.
    if (i == 0) r |= FlushChannel(channel);
    else if (IsChannelOpen(channel)) r |= CloseChannelSecondJob(channel, r != 0);
    result |= r;
  }
  channel->sink = gdi_job;
  channel->mode = gdi_mode;
  channel->fill = 0;
  SetTransformCacheValid(*pdev.tracker, was_valid);
  return result ? -1 : 0;
}

int DeleteFaxFile(PrinterPdev& pdev) {
  const auto v = ReadApplicable(SettingsView::OfBlock(pdev.settings, pdev.record), DDMID::ExportPath);
  if (!v || !v->Address()) return 0;
  const std::u16string path(v->Text());
  // Only the driver's own temporary file is the fax's to delete: the
  // setting may name any file.
  if (path.empty() || !IsOwnDocumentTempFile(path.c_str())) return 0;
  if (DeleteFileW(path.c_str())) return 0;
  return GetLastError() == ERROR_FILE_NOT_FOUND ? 0 : -1;
}

void CopyFaxSettings(PrinterPdev& fresh, PrinterPdev& old) {
  const SettingsView to = SettingsView::OfBlock(fresh.settings, fresh.record);
  const SettingsView from = SettingsView::OfBlock(old.settings, old.record);
  // Both views are whole PDEV buffers of the same layout.
  for (DDMID id : kJobFaxSettings) (void)to.CopyFrom(from, id);
}

}  // namespace vorlgfx
