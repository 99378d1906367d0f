// The escape dispatch: the standard codes, and the private codes with their
// size rules as a table.
#include "escape/escape_receiver.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "blt/blt.h"
#include "blt/image_job.h"
#include "escape/header_table.h"
#include "escape/image_passthrough.h"
#include "escape/private_escapes.h"
#include "escape/vendor_escapes.h"
#include "job/job.h"
#include "paths/transform_tracker.h"
#include "pclcommon/jobheader/pjl_header.h"
#include "pclcommon/model/model_query.h"
#include "pdev/pdev.h"
#include "vplat/bytes.h"
#include "vplat/gdi/print.h"

namespace vorlgfx {
namespace {

using Code = PrivateEscapeCode;

// As a ULONG the failure is 0xFFFFFFFF, so a test for below zero works only after a cast to a
// signed type.
constexpr ULONG kFailed = static_cast<ULONG>(-1);
constexpr ULONG kUnsupported = 0;
constexpr ULONG kDone = 1;
constexpr ULONG kCopyCountAnswer = 999;
constexpr ULONG kTechnologyAnswer = 4209;
constexpr std::uint8_t kCopiesLimitItem = 4;
// Blocks kept for applications are bounded: an escape cannot make the
// driver hold more memory than this.
constexpr std::size_t kMaxKeptBlockBytes = 1u << 20;

// One escape call: the PDEV and the caller's buffers, bounded by the sizes
// the caller declared (a null buffer is an empty one).
struct Call {
  // Null while QUERYESCSUPPORT is answered; ReceiveEscape fills it before any handler runs, so
  // handlers use it without a test.
  PrinterPdev* pdev;
  std::span<const std::uint8_t> in;
  // Kept apart from the size: a non-null pointer with size 0 is a buffer that was given but is
  // empty.
  bool has_in;
  std::span<std::uint8_t> out;
  bool has_out;
};

// What a code needs of a buffer.
enum class Need : std::uint8_t {
  Nothing,  // the handler decides
  Given,    // a buffer
  Exact,    // a buffer of exactly `bytes`
  AtLeast,  // a buffer of at least `bytes`
};
struct Rule {
  Need need = Need::Nothing;
  std::size_t bytes = 0;
};
constexpr Rule kNothing{};
constexpr Rule Given() { return {Need::Given, 0}; }
constexpr Rule Exact(std::size_t n) { return {Need::Exact, n}; }
constexpr Rule AtLeast(std::size_t n) { return {Need::AtLeast, n}; }

// A null buffer meets only `Nothing`. `Given` accepts an empty buffer, so ApplicationData with a
// size of 0 passes and leaves its block empty.
bool Met(Rule r, bool given, std::size_t size) {
  switch (r.need) {
    case Need::Nothing: return true;
    case Need::Given: return given;
    case Need::Exact: return given && size == r.bytes;
    case Need::AtLeast: return given && size >= r.bytes;
  }
  return false;
}

// How a failed size rule is answered.
enum class Bad : std::uint8_t { Failed, InvalidParameter };

// A row serves both the dispatch and QUERYESCSUPPORT, since both look codes up with FindRow:
// adding a row also reports the code as supported.
struct Row {
  Code code;
  Rule in;
  Rule out;
  bool lockable;  // answered 1 without effect while the transfer lock is set
  Bad bad;
  ULONG (*handle)(Call&);
};

// Turns the int convention of the helpers into an escape answer: 0 and 1 both become 1, -1 becomes
// kFailed.
ULONG Answer(int r) { return r < 0 ? kFailed : kDone; }

// Input too short for four bytes reads as 0, the same as a real 0. Where that matters the size is
// settled first, by the row or by the handler.
std::uint32_t InU32(const Call& c) {
  vbytes::ByteReader r(c.in);
  std::uint32_t v = 0;
  return r.u32(v) ? v : 0;
}

// Whether the value fitted is not reported, so callers make sure of four bytes beforehand, through
// the row's rule or their own size test.
void OutU32(Call& c, std::uint32_t v) { vbytes::ByteWriter(c.out).u32(v); }

// Keeps a copy of the input in `block` (an old one is dropped first).
ULONG KeepBlock(const Call& c, std::vector<std::uint8_t>& block) {
  block.clear();
  block.shrink_to_fit();
  // The old block is already gone here, so a refused call leaves the block empty, not unchanged.
  // Exactly 1048576 bytes are still accepted.
  if (c.in.size() > kMaxKeptBlockBytes) return kFailed;
  block.assign(c.in.begin(), c.in.end());
  return kDone;
}

ULONG PageFrame(Call& c) {
  // Only a 4-byte input holding 1 means the document's end; no input, another size or another
  // value means a page's end.
  const int when = c.in.size() == 4 ? static_cast<int>(InU32(c)) : 0;
  return Answer(BuildPageFrame(*c.pdev, when == 1 ? 1 : 0, c.out));
}

ULONG ReadSettings(Call& c) {
  // The copy has no check of its own: the row's Exact rule guarantees that `out` is there and has
  // this very size.
  std::memcpy(c.out.data(), c.pdev->settings, kSettingsBlockEscapeBytes);
  return kDone;
}

// The second drawing pass of escapes 0x5003 (watermark) and 0x5008
// (annotation): the pass before the change is answered.
ULONG SecondPass(Call& c, bool watermark) {
  PrinterPdev& p = *c.pdev;
  if (c.has_out && c.out.size() == 4)
    OutU32(c, watermark ? static_cast<std::uint32_t>(IsSecondPassMode(&p)) : p.job.stamp_pass);
  // Without a 4-byte input the call is a pure query: the state stays as it is and the answer is
  // still 1.
  if (!c.has_in || c.in.size() != 4) return kDone;
  const bool begin = InU32(c) == 1;
  // Each call passes 0 for the other kind of pass. An input value other than 1 ends the pass.
  return Answer(watermark ? SetSecondPassMode(&p, begin, 0) : SetSecondPassMode(&p, 0, begin));
}
ULONG WatermarkPass(Call& c) { return SecondPass(c, true); }
ULONG AnnotationPass(Call& c) { return SecondPass(c, false); }

ULONG OverlayOffset(Call& c) {
  // Input of any other size moves nothing and still counts as success.
  if (!c.has_in || c.in.size() != 8) return kDone;
  vbytes::ByteReader r(c.in);
  std::int32_t dx = 0, dy = 0;
  if (!r.i32(dx) || !r.i32(dy)) return kDone;
  PrinterPdev& p = *c.pdev;
  // Everything begun under the old transform is finished first: an open passthrough image is
  // ended, the logical page is opened if need be and queued images are sent. Only then may the
  // transform change, or earlier drawing would land at the new offset.
  if (EndPassthroughImage(&p) != 0) return kFailed;
  if (!(p.job.flags & kJobLogicalPageOpen) && StartLogicalPage(&p) != 0) return kFailed;
  // Images the colour engine still holds were placed under the transform
  // before the move; a failed send is the drawing's, not the offset's.
  (void)FlushQueuedImages(&p, true);
  Transform2D t;
  if (!p.tracker || ComputeOffsetTransform(p, &t, dx, dy, IsPageTurned(&p) != 0) != 0) return kFailed;
  if (UpdatePageTransform(*p.tracker, t) != 0 || ClearClipToPage(*p.tracker) != 0) return kFailed;
  return kDone;
}

ULONG WriteSettings(Call& c) {
  std::memcpy(c.pdev->settings, c.in.data(), kSettingsBlockEscapeBytes);
  return kDone;
}

ULONG ReadAnnotations(Call& c) { return Answer(AnswerAnnotationBlock(*c.pdev, c.out)); }
ULONG WriteAnnotations(Call& c) { return Answer(KeepAnnotationBlock(*c.pdev, c.in)); }

ULONG FaxModel(Call& c) {
  OutU32(c, c.pdev->fax_model ? 1 : 0);
  return kDone;
}

ULONG SidesDone(Call& c) {
  // The output is optional: with less than four bytes of room the call succeeds without an answer.
  if (c.has_out && c.out.size() >= 4) OutU32(c, c.pdev->job.sides_done);
  return kDone;
}

ULONG WritePrinterRecord(Call& c) {
  std::memcpy(c.pdev->record, c.in.data(), kPrinterRecordEscapeBytes);
  return kDone;
}

ULONG PageSetup(Call& c) {
  vbytes::ByteReader r(c.in);
  std::int16_t paper = 0, left = 0, right = 0, top = 0, bottom = 0;
  if (!r.i16(paper) || !r.i16(left) || !r.i16(right) || !r.i16(top) || !r.i16(bottom)) return kFailed;
  // The record takes its fields in another order than the payload: the paper comes first in the
  // bytes and last here. It is stored only after all five values were read.
  c.pdev->page.escape_page = EscapePageRecord{left, right, top, bottom, paper};
  return kDone;
}

ULONG JobActive(Call& c) {
  c.pdev->job_active = true;
  return kDone;
}

// 0 sets the lock, 1 clears it, and other values change nothing. No input is a success, but input
// too short for a 16-bit word fails.
ULONG TransferLock(Call& c) {
  if (!c.has_in) return kDone;
  vbytes::ByteReader r(c.in);
  std::uint16_t v = 0;
  if (!r.u16(v)) return kFailed;
  PrinterPdev& p = *c.pdev;
  // The hand-over that follows DrvStartDoc, before the output opens, is
  // the job's own: it is never locked out.
  const bool before_output = (p.job.flags & (kJobStarted | kJobOutputOpen)) == kJobStarted;
  if (v == 0 && !before_output) p.options.handover.transfer_lock = true;
  if (v == 1) p.options.handover.transfer_lock = false;
  return kDone;
}

ULONG DocumentName(Call& c) {
  WCHAR* name = c.pdev->options.handover.document_name;
  // Copying stops at a zero, at kJobNameChars characters or when no whole 16-bit unit is left: the
  // bytes 41 00 42 00 43 give "AB", and a single byte gives an empty name.
  vbytes::ByteReader r(c.in);
  std::size_t n = 0;
  std::uint16_t ch = 0;
  while (n < kJobNameChars && r.u16(ch) && ch != 0) name[n++] = static_cast<WCHAR>(ch);
  // `n` may have reached kJobNameChars, so the array needs one element more than that for the
  // terminator.
  name[n] = 0;
  return kDone;
}

ULONG FaxSendList(Call& c) {
  if (!c.has_in || c.in.empty()) return kDone;
  // The row is not marked lockable, so the lock is tested here; a locked call answers 1 and keeps
  // the recipients as they were.
  if (c.pdev->options.handover.transfer_lock) return kDone;
  return Answer(SetFaxRecipientsFromEscape(c.pdev, static_cast<DWORD>(c.in.size()), c.in.data()));
}

ULONG HeaderTable(Call& c) {
  PrinterPdev& p = *c.pdev;
  const int max_header = GetPjlHeaderMaxSize(p.model, p.base);
  if (max_header <= 0) return kFailed;
  // Each entry starts with a 4-byte length word, hence the 4 on top of the header's limit: a limit
  // of 1000 allows a stride of 1004. A table that is refused leaves the one kept earlier in place.
  const HeaderTableResult kept = KeepPjlHeaderTable(p.escapes, c.in, static_cast<std::uint32_t>(max_header) + 4,
                                                    JobHeaderPlaceholderWidth(p.model));
  if (kept == HeaderTableResult::Kept) return kDone;
  // The job fails with the escape: its error says why.
  SetLastError(HeaderTableError(kept));
  return kFailed;
}

ULONG ReadJobMode(Call& c) {
  const EscapeOverrides& e = c.pdev->overrides;
  // Two 32-bit words and one 16-bit word, ten bytes in all. WriteJobMode reads the same order, so
  // the two must change together.
  vbytes::ByteWriter(c.out).u32(e.vendor_escapes_enabled).u32(e.page_mode_on).u16(e.page_mode);
  return kDone;
}

ULONG WriteJobMode(Call& c) {
  vbytes::ByteReader r(c.in);
  EscapeOverrides& e = c.pdev->overrides;
  std::uint32_t enabled = 0, on = 0;
  std::uint16_t mode = 0;
  // All three values are read before any override is touched, so a failed read changes nothing.
  if (!r.u32(enabled) || !r.u32(on) || !r.u16(mode)) return kFailed;
  e.vendor_escapes_enabled = enabled;
  e.page_mode_on = on;
  e.page_mode = mode;
  return kDone;
}

// `job_active` turns the answer round. When it is set, a started job gives 0 and one not started
// gives 1, both with success. When it is clear, a started job gives 1, and one not started gives 0
// together with kFailed.
ULONG CopyFileQuestion(Call& c) {
  const bool started = (c.pdev->job.flags & kJobStarted) != 0;
  if (c.pdev->job_active) {
    OutU32(c, started ? 0 : 1);
    return kDone;
  }
  OutU32(c, started ? 1 : 0);
  return started ? kDone : kFailed;
}

ULONG CopyFileWarned(Call& c) {
  c.pdev->options.handover.copy_file_warned = InU32(c);
  return kDone;
}

ULONG PrivateBlock(Call& c) { return KeepBlock(c, c.pdev->escapes.private_block); }
ULONG ApplicationData(Call& c) { return KeepBlock(c, c.pdev->escapes.application_data); }
ULONG PrivateData(Call& c) { return KeepBlock(c, c.pdev->escapes.private_data); }

// Meant for two calls: selector 0 with a 4-byte buffer gives the length, say 300, then selector 1
// needs a buffer of exactly 300 bytes. With nothing kept, selector 0 answers 0 and selector 1
// fails.
ULONG ApplicationDataQuery(Call& c) {
  vbytes::ByteReader r(c.in);
  std::uint16_t selector = 0;
  if (!r.u16(selector)) return kFailed;
  const std::vector<std::uint8_t>& block = c.pdev->escapes.application_data;
  if (selector == 0 && c.out.size() == 4) {
    OutU32(c, static_cast<std::uint32_t>(block.size()));
    return kDone;
  }
  if (selector == 1 && !block.empty() && c.out.size() == block.size()) {
    std::copy(block.begin(), block.end(), c.out.begin());
    return kDone;
  }
  return kFailed;
}

ULONG PrivateWords(Call& c) {
  // The row's exact size is the only bound on this copy; kPrivateWordsBytes must not exceed the
  // destination.
  std::copy(c.in.begin(), c.in.end(), c.pdev->options.handover.escape_5030);
  return kDone;
}

// Only the first byte counts; the row's AtLeast(1) makes reading it valid.
ULONG PaperRegion(Call& c) { return Answer(ApplyPaperRegion(*c.pdev, c.in[0])); }

constexpr Row kPrivateRows[] = {
    {Code::PageFrame, kNothing, Exact(kPageFrameBytes), false, Bad::Failed, PageFrame},
    {Code::ReadSettings, kNothing, Exact(kSettingsBlockEscapeBytes), false, Bad::Failed, ReadSettings},
    {Code::WatermarkPass, kNothing, kNothing, false, Bad::Failed, WatermarkPass},
    {Code::OverlayOffset, kNothing, kNothing, false, Bad::Failed, OverlayOffset},
    {Code::WriteSettings, Exact(kSettingsBlockEscapeBytes), kNothing, true, Bad::Failed, WriteSettings},
    {Code::ReadAnnotations, kNothing, Exact(kAnnotationBlockBytes), false, Bad::Failed, ReadAnnotations},
    {Code::WriteAnnotations, Exact(kAnnotationBlockBytes), kNothing, true, Bad::Failed, WriteAnnotations},
    {Code::AnnotationPass, kNothing, kNothing, false, Bad::Failed, AnnotationPass},
    {Code::FaxModel, kNothing, AtLeast(4), false, Bad::InvalidParameter, FaxModel},
    {Code::SidesDone, kNothing, kNothing, false, Bad::Failed, SidesDone},
    {Code::WritePrinterRecord, Exact(kPrinterRecordEscapeBytes), kNothing, true, Bad::Failed, WritePrinterRecord},
    {Code::PageSetup, Exact(kPageSetupBytes), kNothing, false, Bad::Failed, PageSetup},
    {Code::JobActive, kNothing, kNothing, false, Bad::Failed, JobActive},
    {Code::TransferLock, kNothing, kNothing, false, Bad::Failed, TransferLock},
    {Code::DocumentName, AtLeast(1), kNothing, true, Bad::Failed, DocumentName},
    {Code::FaxSendList, kNothing, kNothing, false, Bad::Failed, FaxSendList},
    {Code::PjlHeaderTable, AtLeast(kPjlHeaderTableHead), kNothing, true, Bad::Failed, HeaderTable},
    {Code::ReadJobMode, kNothing, Exact(kJobModeBytes), false, Bad::Failed, ReadJobMode},
    {Code::WriteJobMode, Exact(kJobModeBytes), kNothing, false, Bad::Failed, WriteJobMode},
    {Code::CopyFileQuestion, kNothing, Exact(4), false, Bad::Failed, CopyFileQuestion},
    {Code::CopyFileWarned, Exact(4), kNothing, false, Bad::Failed, CopyFileWarned},
    {Code::PrivateBlock, Exact(kPrivateBlockBytes), kNothing, false, Bad::Failed, PrivateBlock},
    {Code::ApplicationData, Given(), kNothing, false, Bad::Failed, ApplicationData},
    {Code::ApplicationDataQuery, Exact(2), Given(), false, Bad::Failed, ApplicationDataQuery},
    {Code::PrivateData, Given(), kNothing, false, Bad::Failed, PrivateData},
    {Code::PrivateWords, Exact(kPrivateWordsBytes), kNothing, false, Bad::Failed, PrivateWords},
    {Code::PaperRegion, AtLeast(1), kNothing, false, Bad::Failed, PaperRegion},
};
static_assert(std::size(kPrivateRows) == 27);

// The first match wins, so a second row with the same code would not be reached.
const Row* FindRow(ULONG code) {
  for (const Row& r : kPrivateRows)
    if (to_u32(r.code) == code) return &r;
  return nullptr;
}

// The order of the tests decides the answer. A required input that is null is refused even under
// the lock; after that the lock answers 1 before any size is judged. WriteSettings with a wrong
// size therefore gets 1 while locked and kFailed otherwise.
ULONG Private(const Row& row, Call& c) {
  const bool in_ok = Met(row.in, c.has_in, c.in.size());
  const bool out_ok = Met(row.out, c.has_out, c.out.size());
  const auto bad = [&] {
    if (row.bad == Bad::Failed) return kFailed;
    SetLastError(ERROR_INVALID_PARAMETER);
    return kUnsupported;
  };
  if (row.in.need != Need::Nothing && !c.has_in) return bad();
  if (row.lockable && c.pdev->options.handover.transfer_lock) return kDone;
  if (!in_ok || !out_ok) return bad();
  return row.handle(c);
}

ULONG QueryAnswer(std::uint16_t asked) {
  switch (asked) {
    case SETCOPYCOUNT: return kCopyCountAnswer;
    case GETTECHNOLOGY: return kTechnologyAnswer;
    default: break;
  }
  // Support follows from the table alone; neither the lock nor the job's state plays a part.
  return FindRow(asked) ? kDone : kUnsupported;
}

ULONG SetCopyCount(Call& c) {
  vbytes::ByteReader r(c.in);
  std::uint32_t asked = 0;
  if (!r.u32(asked)) return kFailed;
  PrinterPdev& p = *c.pdev;
  const std::uint32_t limit = ReadModelHeaderValue(p.model, kCopiesLimitItem, 2, 0);
  // With a limit of 20, a request for 50 becomes 20. A limit of 0 leaves the earlier count
  // standing and ignores the request.
  if (limit != 0) p.copies = static_cast<std::int32_t>(std::min(asked, limit));
  // Catches a request for 0 as well as a count that was not set before.
  if (p.copies == 0) p.copies = 1;
  if (c.has_out && c.out.size() >= 4) OutU32(c, static_cast<std::uint32_t>(p.copies));
  return kDone;
}

ULONG Technology(Call& c) {
  if (!c.has_in || !c.has_out) return kUnsupported;
  // "PCL6" and its terminator take five bytes, so four are too few.
  if (c.out.size() <= 4) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return kUnsupported;
  }
  std::memcpy(c.out.data(), "PCL6", 5);
  return kDone;
}

}  // namespace

ULONG ReceiveEscape(SURFOBJ* pso, ULONG code, ULONG cj_in, PVOID in, ULONG cj_out, PVOID out) {
  if (!pso) return kFailed;
  Call c{nullptr,
         in ? std::span<const std::uint8_t>(static_cast<const std::uint8_t*>(in), cj_in)
            : std::span<const std::uint8_t>(),
         in != nullptr,
         out ? std::span<std::uint8_t>(static_cast<std::uint8_t*>(out), cj_out) : std::span<std::uint8_t>(),
         out != nullptr};
  // Answered before the PDEV is required and before the colour settings are dropped, so a query
  // has no effect on the job.
  if (code == QUERYESCSUPPORT) {
    vbytes::ByteReader r(c.in);
    std::uint16_t asked = 0;
    if (!r.u16(asked)) return kFailed;
    if (IsVendorEscape(asked)) return QueryVendorEscape(PdevOfSurface(pso), asked);
    return QueryAnswer(asked);
  }
  c.pdev = PdevOfSurface(pso);
  if (!c.pdev) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return kUnsupported;
  }
  // An escape may change the settings the colours were converted with.
  ForgetColorSettings(*c.pdev);
  switch (code) {
    case SETCOPYCOUNT: return SetCopyCount(c);
    case GETTECHNOLOGY: return Technology(c);
    default: break;
  }
  // Standard codes go first, then vendor codes, then the table: a private code that IsVendorEscape
  // also claims would not reach its row.
  if (IsVendorEscape(code)) return ReceiveVendorEscape(*c.pdev, code, c.in, c.has_in, c.out, c.has_out);
  const Row* row = FindRow(code);
  return row ? Private(*row, c) : kUnsupported;
}

}  // namespace vorlgfx
