// The fax job state, the destination list, the recorded document and the
// spool jobs of the recipients.
#include "fax_job.h"

#include <algorithm>
#include <array>

#include "files.h"
#include "job.h"
#include "job_stream.h"
#include "output_channel.h"
#include "pclcommon/fax/fax_temp_files.h"
#include "pclcommon/settings/applicability.h"
#include "pdev.h"
#include "transform_tracker.h"
#include "vplat/bytes.h"

namespace vorlgfx {
namespace {

using vorl::DDMID;

// The record's writes are gathered into pieces of this size.
constexpr std::size_t kRecordBuffer = 64 * 1024;
// The entry's company text: at its byte 344, up to the end of the name field.
constexpr std::size_t kEntryCompanyOffset = 344;
constexpr std::size_t kEntryCompanyEnd = kFaxEntryRecipientOffset + kFaxEntryRecipientBytes;

// The fax settings the running job keeps across a reset.
constexpr DDMID kJobFaxSettings[] = {DDMID::FaxCoverSheet, DDMID::FaxCoverDocumentName, DDMID::FaxOneJobForAll,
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

}  // namespace

// ---------------------------------------------------------------- the document record

FaxDocumentRecord::~FaxDocumentRecord() {
  if (file_ != INVALID_HANDLE_VALUE) CloseFileHandle(file_);
  if (!path_.empty()) DeleteFileW(path_.c_str());
}

std::unique_ptr<FaxDocumentRecord> FaxDocumentRecord::Create() {
  WCHAR path[MAX_PATH] = {};
  if (!MakeTempFileName(path)) return nullptr;
  std::unique_ptr<FaxDocumentRecord> r(new FaxDocumentRecord);
  r->path_ = path;
  r->file_ = OpenFileHandle(path, 0);
  if (r->file_ == INVALID_HANDLE_VALUE) return nullptr;
  r->buffer_.reserve(kRecordBuffer);
  return r;
}

bool FaxDocumentRecord::Write(const std::uint8_t* data, std::size_t size) {
  if (failed_) return false;
  if (buffer_.size() + size > kRecordBuffer && Finish() != 0) return false;
  if (size > kRecordBuffer) {
    DWORD done = 0;
    failed_ = !WriteFileHandle(file_, data, static_cast<DWORD>(size), &done);
    return !failed_;
  }
  buffer_.insert(buffer_.end(), data, data + size);
  return true;
}

int FaxDocumentRecord::Finish() {
  if (!failed_ && !buffer_.empty()) {
    DWORD done = 0;
    failed_ = !WriteFileHandle(file_, buffer_.data(), static_cast<DWORD>(buffer_.size()), &done);
  }
  buffer_.clear();
  return failed_ ? -1 : 0;
}

int FaxDocumentRecord::CopyTo(XLWriter& writer) {
  if (Finish() != 0 || SeekFileHandle(file_, 0) != 0) return -1;
  std::vector<std::uint8_t> piece(kRecordBuffer);
  for (;;) {
    DWORD n = 0;
    if (!ReadFileHandle(file_, piece.data(), static_cast<DWORD>(piece.size()), &n)) return -1;
    if (n == 0) break;
    if (XLPutRawBytes(writer, piece.data(), n) != 0) return -1;
  }
  // Later writes go on at the end.
  LARGE_INTEGER zero{}, end{};
  return SetFilePointerEx(file_, zero, &end, FILE_END) ? 0 : -1;
}

// ---------------------------------------------------------------- state and list

int LoadFaxJobSettings(PrinterPdev& pdev) {
  FaxJobState& f = pdev.fax;
  f.cover_only = Applicable(pdev, DDMID::FaxCoverOnly) == 1;
  f.cover_sheet = Applicable(pdev, DDMID::FaxCoverSheet) == 1;
  f.cover_kind = !f.cover_sheet                                          ? kCoverNone
                 : Applicable(pdev, DDMID::FaxCoverDocumentName) != 0 ? kCoverDocumentName
                                                                        : kCoverFile;
  f.recipient_count = static_cast<std::uint16_t>(Applicable(pdev, DDMID::FaxDestinationCount));
  f.per_recipient_jobs = Applicable(pdev, DDMID::FaxOneJobForAll) == 0 && f.recipient_count >= 2 && f.cover_sheet &&
                         !f.cover_only;
  return 0;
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
  const std::size_t entry = kFaxListHeaderBytes + std::size_t{index} * kFaxEntryBytes;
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
  if (f.per_recipient_jobs) {
    // The cover pages print on the paper the job starts with; the document
    // is written once and copied into every recipient's job.
    f.paper = pdev.page.output;
    f.paper_code = GetPaperRecordSizeCode(pdev.output_paper.record.get());
    if (!pdev.output_paper.record) f.paper_code = -1;
    pdev.options.replay_needed = 1;
    f.record = FaxDocumentRecord::Create();
    if (!f.record) return -1;
    j.sink.divert = f.record.get();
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
  j.sink.divert = nullptr;
  if (!f.record || !pdev.tracker || !channel) return -1;
  int result = f.record->Finish();
  // Every recipient's cover page writes its transform anew.
  const std::int32_t was_valid = SetTransformCacheValid(*pdev.tracker, 0);
  FaxRecipient recipient;
  for (std::uint16_t i = 0; i < f.recipient_count; ++i) {
    int r = 0;
    if (f.cover_sheet) r = GetRecipient(pdev, i, recipient);
    if (i > 0) {
      r |= OpenChannelOnSecondJob(channel, printer, pdev.options.handover.document_name);
      // A new job, a new session: the writer assumes nothing of the last.
      j.writer.failed = false;
      r |= ResetPageGraphicsState(&pdev, 1);
    }
    if (r == 0) r = WriteJobHeader(pdev, i);
    if (r == 0 && f.cover_sheet) r = WriteFaxCoverPage(pdev, recipient);
    if (r == 0) r = f.record->CopyTo(j.writer);
    if (r == 0) r = WriteJobEnd(pdev);
    // The first recipient's job is GDI's, which the job's end closes.
    if (i == 0) r |= FlushChannel(channel);
    else if (IsChannelOpen(channel)) r |= CloseChannelSecondJob(channel);
    result |= r;
  }
  if (f.recipient_count > 1 && OpenChannelOnSpooler(channel, printer) != 0) result = -1;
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
  for (DDMID id : kJobFaxSettings) (void)to.CopyFrom(from, id);
}

}  // namespace vorlgfx
