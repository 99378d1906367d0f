// One cover page of a fax job: the model's fax paper as its logical page,
// the cover file or the document's name, and the recipient's cover block.
#include <algorithm>

#include "blt/image_job.h"
#include "fax/fax_job.h"
#include "fonts/device_fonts.h"
#include "fonts/font_record.h"
#include "job/job.h"
#include "job/job_stream.h"
#include "job/page_geometry.h"
#include "output/files.h"
#include "output/resource_texts.h"
#include "pclcommon/base/module_setup.h"
#include "pclcommon/model/model_query.h"
#include "pclcommon/settings/applicability.h"
#include "pdev/pdev.h"
#include "util/driver_files.h"
#include "xl/xl_writer.h"

namespace vorlgfx {
namespace {

using vorl::DDMID;

// The model paper a cover page is laid out on.
constexpr std::uint16_t kCoverPaperNumber = 9;
// The resolution the cover file is drawn at.
constexpr std::uint16_t kCoverResolution = 600;
// Header items: the device fonts of the cover lines, the cover file.
constexpr std::uint8_t kCoverFontsItem = 27;
constexpr std::uint8_t kCoverFileItem = 28;
// The cover file goes into the stream in pieces, each read in small parts.
constexpr std::size_t kCoverFilePiece = 16 * 1024;
constexpr DWORD kCoverFileRead = 512;

// The model's fax paper as a page record (margins: left and bottom from the
// record's first pair, right and top from its second) and its media size
// code; -1 without the record.
int CoverPaper(PrinterPdev& pdev, PageRecord& out, std::int16_t& code) {
  ModelRecordPtr record;
  if (FindPaperRecordById(pdev.model, pdev.base, kCoverPaperNumber, record) != 0 || !record ||
      record->kind != static_cast<std::uint16_t>(ModelRecordKind::kPaper))
    return -1;
  const auto& p = static_cast<const ModelPaperRecord&>(*record);
  out = PageRecord{};
  out.paper = static_cast<std::int16_t>(kCoverPaperNumber);
  out.width = static_cast<std::int16_t>(p.size.first.width);
  out.height = static_cast<std::int16_t>(p.size.first.height);
  out.printable_width = static_cast<std::int16_t>(p.printable.first.width);
  out.printable_height = static_cast<std::int16_t>(p.printable.first.height);
  out.offset_x = static_cast<std::int16_t>((out.width - out.printable_width + 1) / 2);
  out.offset_y = static_cast<std::int16_t>((out.height - out.printable_height + 1) / 2);
  out.left = static_cast<std::int16_t>(p.margins.first.width);
  out.bottom = static_cast<std::int16_t>(p.margins.first.height);
  out.right = static_cast<std::int16_t>(p.margins.second.width);
  out.top = static_cast<std::int16_t>(p.margins.second.height);
  out.flag = 1;
  code = GetPaperRecordSizeCode(record.get());
  return 0;
}

std::u16string Text(PrinterPdev& pdev, DDMID id, std::size_t chars) {
  const auto v = ReadApplicable(SettingsView::OfBlock(pdev.settings, pdev.record), id);
  if (!v || !v->Address()) return {};
  return std::u16string(v->Text().substr(0, chars));
}

std::int16_t Number(PrinterPdev& pdev, DDMID id) {
  const auto v = ReadApplicable(SettingsView::OfBlock(pdev.settings, pdev.record), id);
  return v ? static_cast<std::int16_t>(v->Int()) : 0;
}

FaxCoverSettings CoverSettings(PrinterPdev& pdev) {
  FaxCoverSettings s;
  s.layout = Number(pdev, DDMID::FaxCoverLayout);
  s.pages = Text(pdev, DDMID::FaxCoverPages, 5);
  s.broadcast = pdev.fax.recipient_count >= 2 ? Number(pdev, DDMID::FaxOneHeaderForAll) : 0;
  s.broadcast_name = Text(pdev, DDMID::FaxCoverBroadcastName, 29);
  s.recipient_title = Number(pdev, DDMID::FaxCoverRecipientTitle);
  s.company_title = Number(pdev, DDMID::FaxCoverCompanyTitle);
  s.number_prefix = Number(pdev, DDMID::FaxCoverNumberPrefix);
  s.sender_name = Text(pdev, DDMID::FaxSenderName, 41);
  s.sender_address = Text(pdev, DDMID::FaxSenderAddress, 209);
  s.sender_phone = Text(pdev, DDMID::FaxSenderPhone, 31);
  s.sender_fax = Text(pdev, DDMID::FaxSenderFax, 31);
  return s;
}

// The device fonts of the two font kinds (header item 27) with their width
// tables; a font the model does not have stays unresolved.
CoverFonts CoverFontsOf(PrinterPdev& pdev, GlyphWidthTable (&tables)[2]) {
  CoverFonts fonts;
  fonts.resolution_x = GetPdevSetting16(pdev, DDMID::PrintQuality);
  fonts.resolution_y = GetPdevSetting16(pdev, DDMID::YResolution);
  const DeviceFontTable* table = pdev.device_fonts;
  for (std::uint16_t slot = 0; slot < 2; ++slot) {
    fonts.font_id[slot] = static_cast<std::uint16_t>(ReadModelHeaderValue(pdev.model, kCoverFontsItem, 2, slot));
    if (!table || fonts.font_id[slot] == 0) continue;
    const int index = FindDeviceFontById(table, fonts.font_id[slot]);
    if (index < 0 || static_cast<std::size_t>(index) >= table->records.size()) continue;
    if (OpenGlyphWidthTable(table->records[static_cast<std::size_t>(index)], tables[slot]) == 0)
      fonts.widths[slot] = &tables[slot];
  }
  return fonts;
}

int WriteCoverBlock(PrinterPdev& pdev, const FaxRecipient& recipient) {
  FaxNumberPrefixes prefixes;
  prefixes.first = Text(pdev, DDMID::FaxPrefix1, 6);
  prefixes.second = Text(pdev, DDMID::FaxPrefix2, 6);
  const HMODULE resources = GetResourceModule();
  const std::vector<CoverLine> lines = BuildCoverLines(
      recipient, CoverSettings(pdev), prefixes, [&](std::uint16_t id) { return LoadResourceText(resources, id); });
  GlyphWidthTable tables[2];
  const std::vector<std::uint8_t> block = BuildCoverBlock(lines, CoverFontsOf(pdev, tables));
  if (block.empty()) return -1;
  return XLPutRawBytes(pdev.job.writer, block);
}

int WriteDocumentName(PrinterPdev& pdev) {
  const std::vector<std::uint8_t> block = BuildDocumentNameBlock(Text(pdev, DDMID::FaxDocumentPath, MAX_PATH));
  return block.empty() ? 0 : XLPutRawBytes(pdev.job.writer, block);
}

// The cover file the model names, from the driver's directory, copied into
// the stream as it is.
int CopyCoverFile(PrinterPdev& pdev) {
  const ModelText name = GetModelString(pdev.model, kCoverFileItem, 0);
  if (!name.present()) return -1;
  const std::u16string path = DriverFilePath(pdev.printer, name.view());
  if (path.empty()) return -1;
  const HANDLE file = OpenFileHandle(path.c_str(), kOpenReadOnly);
  if (file == INVALID_HANDLE_VALUE) return -1;
  std::vector<std::uint8_t> piece(kCoverFilePiece);
  int r = 0;
  bool more = true;
  while (more) {
    std::size_t filled = 0;
    while (filled < piece.size()) {
      DWORD n = 0;
      const DWORD want = static_cast<DWORD>(std::min<std::size_t>(kCoverFileRead, piece.size() - filled));
      if (!ReadFileHandle(file, piece.data() + filled, want, &n) || n == 0) {
        more = false;
        break;
      }
      filled += n;
    }
    // After a failed write the rest is still read, not written.
    if (r == 0 && filled > 0) r = XLPutRawBytes(pdev.job.writer, piece.data(), filled);
  }
  CloseFileHandle(file);
  return r;
}

int SetCoverTransform(PrinterPdev& pdev) {
  Transform2D t;
  if (NupCellTransform(&t, pdev.page, 0, 0) != 0) return -1;
  return SetPageTransform(&pdev, &t);
}

}  // namespace

int WriteFaxCoverPage(PrinterPdev& pdev, const FaxRecipient& recipient) {
  JobState& j = pdev.job;
  const FaxJobState& f = pdev.fax;
  PageRecord fax_paper{};
  std::int16_t fax_paper_code = 0;
  if (CoverPaper(pdev, fax_paper, fax_paper_code) != 0) return -1;
  // The cover's page setup: the fax paper, portrait, one page a side at the
  // cover file's resolution; the rest is the job's.
  PageState cover = pdev.page;
  cover.logical.page = fax_paper;
  cover.logical.landscape = 0;
  PageLayout& l = cover.layout;
  l.landscape = 0;
  l.cells_turned = 0;
  l.binding = 0;
  l.front_shift = l.back_shift = 0;
  l.scaling_on = 0;
  l.nup_order = 0;
  l.pages_per_side = 1;
  l.nup_columns = l.nup_rows = 1;
  l.odd_grid = 0;
  l.resolution_x = l.resolution_y = kCoverResolution;
  std::int16_t size_code = 0;
  if (f.cover_only || f.cover_kind == kCoverDocumentName) {
    cover.output = fax_paper;
    size_code = fax_paper_code;
  } else if (f.per_recipient_jobs) {
    cover.output = f.paper;
    size_code = f.paper_code;
  } else {
    size_code = pdev.output_paper.record ? GetPaperRecordSizeCode(pdev.output_paper.record.get()) : kVariableSizeCode;
  }
  const PageState saved = pdev.page;
  j.flags |= kJobSideOpen;
  int r = WriteSidePageStart(pdev, SidePageOfSize(kSideMonochrome, 0, size_code, cover.output));
  r |= WriteRoutingComment(pdev);
  j.flags |= kJobLogicalPageOpen;
  r |= WriteEventComment(pdev, "StartPage");
  if (r == 0 && f.cover_kind == kCoverDocumentName) r = WriteDocumentName(pdev);
  pdev.page = cover;
  if (r == 0) r = SetCoverTransform(pdev);
  if (r == 0 && f.cover_kind == kCoverFile) r = CopyCoverFile(pdev);
  // The cover block is placed at the job's own resolution.
  pdev.page.layout.resolution_x = saved.layout.resolution_x;
  pdev.page.layout.resolution_y = saved.layout.resolution_y;
  if (r == 0) r = SetCoverTransform(pdev);
  if (r == 0) r = WriteCoverBlock(pdev, recipient);
  if (r == 0) r = WriteEventComment(pdev, "EndPage of Logical");
  j.flags &= ~(kJobLogicalPageOpen | kJobSettingsChanged);
  if (r == 0) r = WritePageEnd(pdev);
  if (r == 0) r = WriteEventComment(pdev, "EndPage of Physical");
  pdev.page = saved;
  j.flags &= ~kJobSideOpen;
  return r ? -1 : 0;
}

}  // namespace vorlgfx
