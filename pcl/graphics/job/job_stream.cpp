// The job's own bytes in the stream: header, page brackets, comments and
// trailer.
#include "job_stream.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "pclcommon/model/model_query.h"
#include "output_channel.h"
#include "pdev.h"
#include "pclcommon/settings/settings_view.h"
#include "pclcommon/jobheader/pjl_header.h"
#include "pjl_trailer.h"
#include "xl_ops.h"

namespace vorlgfx {
namespace {

using vorl::DDMID;

constexpr std::uint32_t kProtocolLow = 0x02000000;
constexpr std::uint32_t kProtocolHigh = 0x02010000;
constexpr std::size_t kEventTextBytes = 261;
constexpr std::uint16_t kCustomMediaCode = 0x51;  // 'Q'
constexpr std::size_t kJobTextUserOffset = 50;

int Put(PrinterPdev& pdev, const void* bytes, std::size_t n) {
  return XLPutRawBytes(pdev.job.writer, bytes, n);
}

int PutText(PrinterPdev& pdev, const std::string& s) { return Put(pdev, s.data(), s.size()); }

std::string Ansi(const WCHAR* text) {
  if (!text || !*text) return {};
  const int n = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1) return {};
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, text, -1, out.data(), n, nullptr, nullptr);
  out.resize(static_cast<std::size_t>(n - 1));
  return out;
}

std::uint32_t JobProtocol(PrinterPdev& pdev) {
  const std::uint32_t v = GetPdevSetting32(pdev, DDMID::ProtocolVersion);
  return std::clamp(v, kProtocolLow, kProtocolHigh);
}

// '"' time name elapsed event '"', the event text at most 261 bytes.
int Comment(PrinterPdev& pdev, const std::string& time, const std::string& name, const std::string& elapsed,
            std::string event) {
  if (event.size() > kEventTextBytes) event.resize(kEventTextBytes);
  return XLComment(pdev.job.writer, "\"" + time + name + elapsed + event + "\"");
}

std::u16string PortName(HANDLE printer) {
  DWORD needed = 0;
  GetPrinterW(printer, 5, nullptr, 0, &needed);
  if (needed < sizeof(PRINTER_INFO_5W)) return {};
  std::vector<std::uint8_t> buf(needed);
  if (!GetPrinterW(printer, 5, buf.data(), needed, &needed)) return {};
  const auto* p5 = reinterpret_cast<const PRINTER_INFO_5W*>(buf.data());
  return p5->pPortName ? std::u16string(p5->pPortName) : std::u16string();
}

int WritePjlHeader(PrinterPdev& pdev) {
  const int capacity = GetPjlHeaderMaxSize(pdev.model, pdev.base);
  if (capacity <= 0) return -1;
  // The builder reads the settings as they were when the output opened.
  std::vector<std::uint8_t> saved(pdev.settings, pdev.settings + kSettingsBlockBytes);
  PjlJobInfo info;
  info.settings = SettingsView::OfBlock(saved.data(), pdev.record);
  info.document_name = pdev.job.document;
  info.use_job_attribute_library = 1;
  info.printer = pdev.printer;
  WCHAR user[kPjlUserNameChars + 1] = {};
  if (GetPjlUserName(user) != 0) return -1;
  std::memcpy(info.job_text + kJobTextUserOffset, user,
              std::min(sizeof user, sizeof info.job_text - kJobTextUserOffset));
  std::vector<char> header(static_cast<std::size_t>(capacity));
  const int n = BuildPjlJobHeader(pdev.model, pdev.base, &info, header.data(), header.size());
  if (n < 0) return -1;
  return Put(pdev, header.data(), static_cast<std::size_t>(n));
}

int WriteStreamHeaderLine(PrinterPdev& pdev) {
  const std::uint32_t p = pdev.job.protocol;
  char first[64];
  std::snprintf(first, sizeof first, ") HP-PCL XL;2;1;KVVPL2-%u.%u.%u,", (p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
  OSVERSIONINFOW v{};
  v.dwOSVersionInfoSize = sizeof v;
  DWORD major = 5, minor = 0;
  if (GetVersionExW(&v)) {
    major = v.dwMajorVersion;
    minor = v.dwMinorVersion;
  }
  char second[64];
  std::snprintf(second, sizeof second, "%s%x.%x,%s%s%c", "WINNT-", static_cast<unsigned>(major),
                static_cast<unsigned>(minor), "VPL2DRV-", kDriverVersion, '\n');
  return PutText(pdev, first) || PutText(pdev, second) ? -1 : 0;
}

int WriteJobStamp(PrinterPdev& pdev) {
  SYSTEMTIME t{};
  GetLocalTime(&t);
  char time[40];
  std::snprintf(time, sizeof time, "[%04d,%02d/%02d,%02d:%02d:%02d]", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                t.wSecond);
  const std::u16string port = PortName(pdev.printer);
  const std::string name = "[" + Ansi(pdev.job.document) + "][" + Ansi(port.c_str()) + "]";
  return Comment(pdev, time, name, "", "");
}

// The tray's code, from the input tray setting's record; none when the
// model has no record for it.
std::uint16_t MediaSource(PrinterPdev& pdev) {
  const std::uint16_t tray = GetPdevSetting16(pdev, DDMID::InputTray);
  ModelRecordPtr r;
  if (FindModelRecord(false, pdev.model, pdev.base, ModelRecordKind::kInputTray, tray, 0, r) != kPclOk || !r)
    return kXLOmit;
  const auto* t = static_cast<const ModelTrayRecord*>(r.get());
  return t->code ? t->code : kXLOmit;
}

}  // namespace

int WriteJobHeader(PrinterPdev& pdev) {
  JobState& j = pdev.job;
  j.protocol = JobProtocol(pdev);
  j.two_piece_trailer = HasModelFeature(pdev.model, kFeaturePjlEoj) != 0;
  if (WritePjlHeader(pdev) || WriteStreamHeaderLine(pdev)) return -1;
  const std::uint16_t ux = GetPdevSetting16(pdev, DDMID::PrintQuality);
  const std::uint16_t uy = GetPdevSetting16(pdev, DDMID::YResolution);
  const std::uint8_t error_report = GetPdevSetting32(pdev, DDMID::ErrorReportOn) ? 3 : 0;
  if (XLBeginSession(j.writer, ux, uy, XLMeasure::Inch, error_report)) return -1;
  j.session_open = true;
  if (XLOpenDataSource(j.writer, XLSourceType::Default, XLDataOrg::BinaryLowByteFirst)) return -1;
  return WriteJobStamp(pdev);
}

int WriteSideBeginPage(PrinterPdev& pdev) {
  JobState& j = pdev.job;
  // Without a page store the colour of a page cannot be held back until it
  // is known: an automatic colour mode prints the side as a colour side.
  const std::uint32_t mode = GetPdevSetting32(pdev, DDMID::ColorMode);
  if (XLVendorCommentPC(j.writer, mode == 1 ? 1 : 3)) return -1;
  XLPageSetup page;
  page.orientation = 0;
  page.media_source = MediaSource(pdev);
  const PaperDescription& out = pdev.output_paper;
  const std::int16_t code = GetPaperRecordSizeCode(out.record.get());
  if (!out.record || code == -1 || code == static_cast<std::int16_t>(kCustomMediaCode)) {
    page.media_size = kXLOmit;
    page.custom_width = static_cast<float>((UnitsToMicrons(out.width) + 50) / 100) / 10.0f;
    page.custom_height = static_cast<float>((UnitsToMicrons(out.height) + 50) / 100) / 10.0f;
    page.custom_units = 1;
  } else {
    page.media_size = static_cast<std::uint16_t>(code);
  }
  return XLBeginPage(j.writer, page);
}

int WriteLogicalPageStart(PrinterPdev& pdev) {
  const unsigned first = GetPdevSetting32(pdev, DDMID::SideReportFirst) == 1 ? 1 : 0;
  const unsigned second = GetPdevSetting32(pdev, DDMID::SideReportSecond) == 1 ? 1 : 0;
  return WriteEventComment(pdev, "StartPage") || XLVendorCommentSR(pdev.job.writer, first, second) ? -1 : 0;
}

int WriteEventComment(PrinterPdev& pdev, const char* event) {
  char elapsed[24];
  std::snprintf(elapsed, sizeof elapsed, "[%ldms]", static_cast<long>(GetTickCount() - pdev.job.start_tick));
  return Comment(pdev, "", "", elapsed, event);
}

int WriteTrailer(PrinterPdev& pdev) {
  if (pdev.job.two_piece_trailer) {
    std::vector<char> uel(static_cast<std::size_t>(PjlUelSize()));
    std::vector<char> eoj(static_cast<std::size_t>(PjlEojLineSize(pdev.model, pdev.base)));
    const int a = WritePjlUelOnly(uel.data(), uel.size());
    const int b = WritePjlEojLine(pdev.model, pdev.base, eoj.data(), eoj.size());
    if (a < 0 || b < 0) return -1;
    return Put(pdev, uel.data(), static_cast<std::size_t>(a)) || Put(pdev, eoj.data(), static_cast<std::size_t>(b))
               ? -1
               : 0;
  }
  std::vector<char> t(static_cast<std::size_t>(PjlTrailerSize(pdev.model, pdev.base)));
  const int n = WritePjlTrailer(pdev.model, pdev.base, t.data(), t.size());
  return n < 0 ? -1 : Put(pdev, t.data(), static_cast<std::size_t>(n));
}

}  // namespace vorlgfx
