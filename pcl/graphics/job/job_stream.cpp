// The job's own bytes in the stream: header, page brackets, comments and
// trailer.
#include "job/job_stream.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "drivershared/pjl_safe_text.h"
#include "escape/escape_store.h"
#include "escape/header_table.h"
#include "fax/fax_job.h"
#include "output/output_channel.h"
#include "output/pjl_trailer.h"
#include "pclcommon/jobheader/job_identity.h"
#include "pclcommon/jobheader/pjl_header.h"
#include "pclcommon/model/model_context.h"
#include "pclcommon/model/model_query.h"
#include "pclcommon/settings/settings_view.h"
#include "pdev/pdev.h"
#include "replay/page_replay.h"
#include "xl/xl_ops.h"

namespace vorlgfx {
namespace {

using vorl::DDMID;

// Produces the job's own bytes: the PJL header and PCL XL line that open the stream, the start and
// end of pages, quoted comments and the trailer. WriteJobHeader fixes the opening order: PJL
// header, stream line, BeginSession, data source, job stamp. A page start is first worked out as a
// SidePageStart, which the page store flags then send either into the store or out as BeginPage;
// WritePageEnd reads the same flags and the marks left by the start. The bytes go through the
// job's writer, and a step that fails answers nonzero or an empty optional.
constexpr std::size_t kEventTextBytes = 261;
constexpr std::int16_t kCustomMediaCode = 0x51;  // 'Q'
constexpr std::size_t kJobTextUserOffset = 50;
constexpr std::uint32_t kBlankPageCommentProtocol = 0x01020000;

int Put(PrinterPdev& pdev, const void* bytes, std::size_t n) { return XLPutRawBytes(pdev.job.writer, bytes, n); }

int PutText(PrinterPdev& pdev, const std::string& s) { return Put(pdev, s.data(), s.size()); }

// The ANSI form of a text, at most `limit` characters of it; nothing when
// it cannot be converted.
std::optional<std::string> Ansi(std::u16string_view text, std::size_t limit = kJobNameChars) {
  // The cut comes before the conversion, so the limit counts UTF-16 units and not ANSI bytes.
  text = text.substr(0, std::min(text.size(), limit));
  if (text.empty()) return std::string();
  // The conversion is given length -1 and reads up to a terminating null, which a view need not
  // have; hence the copy.
  const std::u16string copy(text);
  const int n = WideCharToMultiByte(CP_ACP, 0, copy.c_str(), -1, nullptr, 0, nullptr, nullptr);
  // The count includes the terminator: "Doc" gives 4 and is resized to 3 below. A count of 1 from
  // a text that is not empty means nothing was converted, and is a failure like 0.
  if (n <= 1) return std::nullopt;
  std::string out(static_cast<std::size_t>(n), '\0');
  if (WideCharToMultiByte(CP_ACP, 0, copy.c_str(), -1, out.data(), n, nullptr, nullptr) != n) return std::nullopt;
  out.resize(static_cast<std::size_t>(n - 1));
  return out;
}

// '"' time name elapsed event '"', the event text at most 261 bytes.
int Comment(PrinterPdev& pdev, const std::string& time, const std::string& name, const std::string& elapsed,
            std::string event) {
  // Only the event is cut; time, name, elapsed and the two quotes come on top of the limit.
  if (event.size() > kEventTextBytes) event.resize(kEventTextBytes);
  return XLComment(pdev.job.writer, "\"" + time + name + elapsed + event + "\"");
}

// Nothing when the printer's information cannot be read.
std::optional<std::u16string> PortName(HANDLE printer) {
  DWORD needed = 0;
  // This call has no buffer and only asks for the size. If it sets none, needed stays 0 and the
  // next test ends the function.
  GetPrinterW(printer, 5, nullptr, 0, &needed);
  if (needed < sizeof(PRINTER_INFO_5W)) return std::nullopt;
  std::vector<std::uint8_t> buf(needed);
  if (!GetPrinterW(printer, 5, buf.data(), needed, &needed)) return std::nullopt;
  // pPortName points into buf, so the text is copied out before buf is released. A null name gives
  // an empty string, which WriteJobStamp accepts, unlike nullopt.
  const auto* p5 = reinterpret_cast<const PRINTER_INFO_5W*>(buf.data());
  return p5->pPortName ? std::u16string(p5->pPortName) : std::u16string();
}

// The header built here, from the settings saved when the output opened.
int BuildAndWritePjlHeader(PrinterPdev& pdev, unsigned index, std::int16_t booklet_sides) {
  JobState& j = pdev.job;
  const int capacity = GetPjlHeaderMaxSize(pdev.model, pdev.base);
  if (capacity <= 0) return -1;
  PjlJobInfo info;
  info.settings = SettingsView::OfBlock(j.saved_settings, pdev.record);
  info.document_name = pdev.options.handover.document_name;
  info.use_job_attribute_library = 1;
  info.printer = pdev.options.handover.spooler_handle;
  info.booklet_tray_number = booklet_sides;
  // info keeps only a pointer to this object, so it must live until BuildPjlJobHeader has run.
  PjlFaxDestinations destinations;
  if (FaxHeaderDestinations(pdev, index, destinations)) info.destinations = &destinations;
  WCHAR user[kPjlUserNameChars + 1] = {};
  if (GetPjlUserName(user) != 0) return -1;
  // The user name is copied as raw WCHAR bytes from byte 50 on, cut where job_text ends. This
  // comes before BuildJobIdentityRecord is given the same buffer.
  std::memcpy(info.job_text + kJobTextUserOffset, user,
              std::min(sizeof user, sizeof info.job_text - kJobTextUserOffset));
  if (GetPdevSetting32(pdev, DDMID::IdentityTextRequest) != 0 && GetPdevSetting32(pdev, DDMID::JobTextSent) != 0) {
    info.text_given = 1;
    ModelContext context{pdev.model, pdev.base, nullptr};
    JobIdentityRequest request;
    request.printer = pdev.options.handover.spooler_handle;
    request.model = &context;
    request.settings = j.saved_settings;
    request.printer_data = pdev.record;
    request.is_fax = pdev.fax_model;
    request.fax_list = destinations.list;
    request.fax_list_bytes = destinations.list_bytes;
    request.set_index = static_cast<std::uint16_t>(index);
    request.set_count = FaxHeaderSetCount(pdev);
    request.document_name = pdev.options.handover.document_name;
    // The answer is only kept in the identity pair; it does not stop the header.
    j.identity.second = BuildJobIdentityRecord(&request, info.job_text);
  }
  std::vector<char> header(static_cast<std::size_t>(capacity));
  const int n = BuildPjlJobHeader(pdev.model, pdev.base, &info, header.data(), header.size());
  if (n < 0) return -1;
  // The same frame as a header handed over by the user interface, refused
  // alike: without its switch into PCL XL the printer would read the stream
  // as PJL.
  const std::span<const std::uint8_t> built(reinterpret_cast<const std::uint8_t*>(header.data()),
                                            static_cast<std::size_t>(n));
  // The check runs before Put, so a refused header leaves no byte in the stream.
  if (!HasJobHeaderFrame(built, info.placeholder_offset, JobHeaderPlaceholderWidth(pdev.model))) {
    SetLastError(HeaderTableError(HeaderTableResult::BreaksFrame));
    return -1;
  }
  return Put(pdev, header.data(), static_cast<std::size_t>(n));
}

// A header handed over for this index wins; one is built only when the table has no entry. With
// booklet_sides at 0 or below the entry goes out unchanged.
int WritePjlHeader(PrinterPdev& pdev, unsigned index, std::int16_t booklet_sides) {
  std::span<const std::uint8_t> entry;
  if (!HeaderTableEntry(pdev.escapes, index, entry)) return BuildAndWritePjlHeader(pdev, index, booklet_sides);
  if (booklet_sides <= 0) return Put(pdev, entry.data(), entry.size());
  // A booklet set of its own carries its side count in the header's place
  // for it.
  std::vector<std::uint8_t> header(entry.begin(), entry.end());
  // The patch works on the copy, so the stored entry stays as it was handed over. Any answer but 1
  // fails before anything is written.
  if (PatchBookletSetAttribute(pdev.model, pdev.base, static_cast<std::uint16_t>(booklet_sides),
                               HeaderTablePlaceholder(pdev.escapes, index), reinterpret_cast<char*>(header.data()),
                               header.size()) != 1)
    return -1;
  return Put(pdev, header.data(), header.size());
}

int WriteStreamHeaderLine(PrinterPdev& pdev) {
  const std::uint32_t p = pdev.options.protocol_version;
  char first[64];
  // Only the low three bytes of the protocol word are printed: 0x02010000 gives "1.0.0", without
  // its leading 2.
  std::snprintf(first, sizeof first, ") HP-PCL XL;2;1;KVVPL2-%u.%u.%u,", (p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
  OSVERSIONINFOW v{};
  v.dwOSVersionInfoSize = sizeof v;
  // The line names the system it was made on: without the version, no line.
  if (!GetVersionExW(&v)) return -1;
  char second[64];
  // The system version is printed in hexadecimal, so a major version of 10 appears as "a". The
  // line end closes the text line; the binary operators follow it.
  std::snprintf(second, sizeof second, "%s%x.%x,%s%s%c", "WINNT-", static_cast<unsigned>(v.dwMajorVersion),
                static_cast<unsigned>(v.dwMinorVersion), "VPL2DRV-", kDriverVersion, '\n');
  return PutText(pdev, first) || PutText(pdev, second) ? -1 : 0;
}

int WriteJobStamp(PrinterPdev& pdev) {
  SYSTEMTIME t{};
  GetLocalTime(&t);
  char time[40];
  std::snprintf(time, sizeof time, "[%04d,%02d/%02d,%02d:%02d:%02d]", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                t.wSecond);
  const std::optional<std::u16string> port = PortName(pdev.options.handover.spooler_handle);
  std::optional<std::string> document = Ansi(pdev.options.handover.document_name);
  std::optional<std::string> port_text = port ? Ansi(*port) : std::nullopt;
  // Empty names pass. A port that cannot be read or a text that cannot be converted fails the
  // stamp, and with it WriteJobHeader.
  if (!document || !port_text) return -1;
  // The names come from the application and the spooler: neutralised as in
  // the PJL header, so that no line end, quote or universal exit of theirs
  // reaches the printer, which may watch the bytes for the exit.
  NeutralisePjlText(*document);
  NeutralisePjlText(*port_text);
  const std::string name = "[" + *document + "][" + *port_text + "]";
  return Comment(pdev, time, name, "", "");
}

}  // namespace

// Three outcomes are kept apart: nullopt when the record cannot be read, kXLOmit when the tray has
// no record or a zero code, else the low byte of the code.
std::optional<std::uint16_t> TrayMediaSource(PrinterPdev& pdev, std::int16_t tray) {
  ModelRecordPtr r;
  const PclStatus s =
      FindModelRecord(false, pdev.model, pdev.base, ModelRecordKind::kInputTray, static_cast<std::uint16_t>(tray), 0, r);
  if (s != kPclOk && s != kPclNotFound) return std::nullopt;
  if (!r) return kXLOmit;
  const auto* t = static_cast<const ModelTrayRecord*>(r.get());
  return t->code ? static_cast<std::uint16_t>(t->code & 0xFF) : kXLOmit;
}

int WriteJobHeader(PrinterPdev& pdev, unsigned index, std::int16_t booklet_sides) {
  JobState& j = pdev.job;
  if (WritePjlHeader(pdev, index, booklet_sides) || WriteStreamHeaderLine(pdev)) return -1;
  const std::uint16_t ux = GetPdevSetting16(pdev, DDMID::PrintQuality);
  const std::uint16_t uy = GetPdevSetting16(pdev, DDMID::YResolution);
  const std::uint8_t error_report = GetPdevSetting32(pdev, DDMID::ErrorReportOn) ? 3 : 0;
  if (XLBeginSession(j.writer, ux, uy, XLMeasure::Inch, error_report)) return -1;
  // Set as soon as BeginSession is out, so it stays true even if a later step here fails.
  j.session_open = true;
  if (XLOpenDataSource(j.writer, XLSourceType::Default, XLDataOrg::BinaryLowByteFirst)) return -1;
  return WriteJobStamp(pdev);
}

SidePageStart SidePageOfSize(unsigned color_code, std::uint16_t media_source, std::int16_t size_code,
                             const PageRecord& paper) {
  SidePageStart s;
  s.color_code = color_code;
  s.media_source = media_source;
  // A paper of variable size goes out as a custom size in millimetres.
  if (size_code == kVariableSizeCode || size_code == kCustomMediaCode) {
    // kXLOmit is also the sign by which WriteSidePageStart chooses the custom size. The lengths
    // are tenths of a millimetre: a width of 2100 becomes 210.0.
    s.media_size = kXLOmit;
    s.custom_width_mm = static_cast<float>(paper.width) / 10.0f;
    s.custom_height_mm = static_cast<float>(paper.height) / 10.0f;
  } else {
    s.media_size = static_cast<std::uint16_t>(size_code & 0xFF);
  }
  return s;
}

// The size code comes from the PDEV's output paper record, but the measurements come from `paper`.
// Without a record the code is the variable one, so the sheet goes out with its measurements.
std::optional<SidePageStart> SidePageValues(PrinterPdev& pdev, unsigned color_code, std::int16_t tray,
                                            const PageRecord& paper) {
  // The media size code of the output paper's model record.
  const std::int16_t code =
      pdev.output_paper.record ? GetPaperRecordSizeCode(pdev.output_paper.record.get()) : kVariableSizeCode;
  const std::optional<std::uint16_t> source = TrayMediaSource(pdev, tray);
  if (!source) return std::nullopt;
  return SidePageOfSize(color_code, *source, code, paper);
}

int WriteSidePageStart(PrinterPdev& pdev, const SidePageStart& s) {
  JobState& j = pdev.job;
  // The colour comment must precede BeginPage. Only the low four bits are compared, and a code
  // that is neither monochrome nor colour writes no comment.
  const unsigned comment = s.color_code & 0xF;
  if (comment == kSideMonochrome || comment == kSideColor) {
    if (XLVendorCommentPC(j.writer, comment == kSideMonochrome ? 1 : 3)) return -1;
  }
  // True only when the channel leads out of the driver's page store; without a channel it is
  // false.
  j.side_begun = j.sink.channel && j.sink.channel->mode != ChannelMode::PageStore;
  XLPageSetup page;
  page.orientation = 0;
  page.media_source = s.media_source;
  page.media_size = s.media_size;
  if (s.media_size == kXLOmit) {
    page.custom_width = s.custom_width_mm;
    page.custom_height = s.custom_height_mm;
    page.custom_units = 1;
  }
  return XLBeginPage(j.writer, page);
}

// A page start is recorded when all bits of 0x8005 are set. An open recorded page of kind 4 has
// 0x8000 | 1 | 4 = 0x8005 and matches; kind 2 has 0x8003 and is written directly.
int WriteBeginPage(PrinterPdev& pdev, unsigned color_code, std::int16_t tray, const PageRecord& paper) {
  const std::optional<SidePageStart> s = SidePageValues(pdev, color_code, tray, paper);
  if (!s) return -1;
  // Set only after the values are found, so a failed lookup keeps the tray of the previous page.
  pdev.job.tray_value = tray;
  // A recorded side keeps its page start as an entry, which the replay turns
  // into BeginPage once its colour is known.
  if ((pdev.job.page_store_flags & kStorePageStartEntry) == kStorePageStartEntry)
    return RecordPageStart(pdev, *s, paper);
  return WriteSidePageStart(pdev, *s);
}

int WritePageEnd(PrinterPdev& pdev) {
  XLWriter& w = pdev.job.writer;
  // A side whose start was recorded pushed the graphics state after it; its
  // end pops it, whatever became of its recording.
  const bool pushed = pdev.job.side_pushed_gs;
  // Both marks are cleared before anything is written, so a failure below cannot lead to a second
  // pop.
  pdev.job.side_pushed_gs = false;
  pdev.job.side_begun = false;
  if (pushed && XLPopGS(w)) return -1;
  // Kind 62 gives 0x803F, which holds all bits of 0x8009, so its end is recorded. Kind 38 gives
  // 0x8027, which lacks bit 8, so its EndPage is written though its start was recorded.
  if ((pdev.job.page_store_flags & kStorePageEndEntry) == kStorePageEndEntry) return RecordPageEnd(pdev);
  return XLEndPage(w, 0);
}

int WriteEventComment(PrinterPdev& pdev, const char* event) {
  char elapsed[24];
  // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 is 32
  // ms.
  std::snprintf(elapsed, sizeof elapsed, "[%ldms]", static_cast<long>(GetTickCount() - pdev.job.start_tick));
  return Comment(pdev, "", "", elapsed, event);
}

int WriteRoutingComment(PrinterPdev& pdev) {
  return XLVendorCommentSR(pdev.job.writer, pdev.options.routing_bit0 ? 1 : 0, pdev.options.routing_bit1 ? 1 : 0);
}

int WriteTrailer(PrinterPdev& pdev) {
  if (pdev.options.two_piece_trailer) {
    std::vector<char> uel(static_cast<std::size_t>(PjlUelSize()));
    std::vector<char> eoj(static_cast<std::size_t>(PjlEojLineSize(pdev.model, pdev.base)));
    // Both pieces are built before either is written, so a failed build leaves no half trailer.
    // The universal exit goes first, then the end-of-job line.
    const int a = WritePjlUelOnly(uel.data(), uel.size());
    const int b = WritePjlEojLine(pdev.model, pdev.base, eoj.data(), eoj.size());
    if (a < 0 || b < 0) return -1;
    return Put(pdev, uel.data(), static_cast<std::size_t>(a)) || Put(pdev, eoj.data(), static_cast<std::size_t>(b))
               ? -1
               : 0;
  }
  std::vector<char> t(static_cast<std::size_t>(PjlTrailerSize(pdev.model, pdev.base)));
  const int n = WritePjlTrailer(pdev.model, pdev.base, t.data(), t.size());
  // The size asked for above is only the room; just the n bytes built are sent.
  return n < 0 ? -1 : Put(pdev, t.data(), static_cast<std::size_t>(n));
}

bool BlankPageCommentWanted(PrinterPdev& pdev) {
  // This reads the setting itself and not options.protocol_version. 0x01010000 answers false,
  // 0x01020000 true; WriteBlankPage then ends its page with a vendor comment and a direct EndPage
  // instead of WritePageEnd.
  return GetPdevSetting32(pdev, DDMID::ProtocolVersion) >= kBlankPageCommentProtocol;
}

}  // namespace vorlgfx
