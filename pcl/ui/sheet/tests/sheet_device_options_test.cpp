// The device options page as an administrator meets it: "Ask the Printer"
// fills the installed options and the trays from the printer itself, over
// SNMP through the device-communication module for a network printer, or
// from the language monitor's printer data on a bidirectional USB port; OK
// keeps them, and the document sheet then offers the cassettes the paper
// feeder brings, which reach the printed job.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "sample_printer.h"
#include "sheet_fixture.h"
#include "sheet_steps.h"
#include "snmp_agent.h"
#include "vplat/driver_ui.h"
#include "vplat/gdi_services.h"
#include "vplat/machine.h"
#include "vplat/message_box_services.h"
#include "vplat/spooler.h"
#include "vplat/user.h"
#include "vplat/user/driver.h"
#include "xl_decoder.h"

namespace vorlui_test {
namespace {

namespace ui = vplat::ui;
using vplat::testing::choose_tab;
using vplat::testing::click_button;
using vplat::testing::current_page;
using vplat::testing::SheetSteps;

constexpr int kOptionList = 1046;
constexpr int kSourceList = 1739;
constexpr int kAskThePrinter = 1749;
constexpr int kAddress = 1750;
constexpr int kPaperSource = 1016;
constexpr int kOptionValueColumn = 120;  // the options list's tab stop, dialog units
constexpr int kTrayDetailLabels[] = {1745, 1746, 1747};

std::vector<std::u16string> ListRows(HWND list) {
  std::vector<std::u16string> rows;
  const auto n = SendMessageW(list, LB_GETCOUNT, 0, 0);
  for (WPARAM i = 0; i < static_cast<WPARAM>(n > 0 ? n : 0); ++i) {
    char16_t text[256] = {};
    SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
    rows.emplace_back(text);
  }
  return rows;
}

// The width of a text in pixels as the control draws it (its mnemonic
// marks take no room).
int TextWidth(HWND control, std::u16string text) {
  std::erase(text, u'&');
  HDC dc = GetDC(control);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(control, WM_GETFONT, 0, 0)));
  SIZE size{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  SelectObject(dc, old);
  ReleaseDC(control, dc);
  return size.cx;
}

int ClientWidth(HWND control) {
  RECT r{};
  GetClientRect(control, &r);
  return r.right - r.left;
}

// The texts of the device options page that its controls cut: a value of
// the installed options beyond the list's edge, a tray-detail label wider
// than its control.
std::vector<std::u16string> CutTexts(HWND page) {
  std::vector<std::u16string> cut;
  HWND list = GetDlgItem(page, kOptionList);
  RECT stop{0, 0, kOptionValueColumn, 0};
  MapDialogRect(page, &stop);
  const auto n = SendMessageW(list, LB_GETCOUNT, 0, 0);
  for (WPARAM i = 0; i < static_cast<WPARAM>(n > 0 ? n : 0); ++i) {
    char16_t text[256] = {};
    SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
    const std::u16string row = text;
    const auto tab = row.find(u'\t');
    if (tab != std::u16string::npos && stop.right + TextWidth(list, row.substr(tab + 1)) > ClientWidth(list))
      cut.push_back(row);
  }
  for (int id : kTrayDetailLabels) {
    HWND label = GetDlgItem(page, id);
    if (TextWidth(label, window_text(label)) > ClientWidth(label)) cut.push_back(window_text(label));
  }
  return cut;
}

// Dark pixels of a picture, one flag a pixel, row by row.
struct Ink {
  int width = 0, height = 0;
  std::vector<bool> dark;
  bool at(int x, int y) const { return dark[static_cast<std::size_t>(y * width + x)]; }
};

Ink InkOf(const vplat::DibPicture& picture) {
  Ink ink{picture.width(), picture.height(), {}};
  for (std::size_t i = 0; i + 3 < picture.bits.size(); i += 4)
    ink.dark.push_back(picture.bits[i] + picture.bits[i + 1] + picture.bits[i + 2] < 3 * 128);
  return ink;
}

// A text drawn black on white in a font, cut to its dark pixels.
Ink TextInk(const LOGFONTW& logfont, const std::u16string& text, const std::filesystem::path& file) {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 400, 40);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old_bitmap = SelectObject(dc, bitmap);
  HFONT font = CreateFontIndirectW(&logfont);
  HGDIOBJ old_font = SelectObject(dc, font);
  RECT all{0, 0, 400, 40};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  RECT r{4, 4, 396, 36};
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_NOPREFIX | DT_SINGLELINE);
  SelectObject(dc, old_font);
  SelectObject(dc, old_bitmap);
  DeleteObject(font);
  DeleteDC(dc);
  std::string error;
  EXPECT_TRUE(vplat::save_bitmap_png(bitmap, file, &error)) << error;
  DeleteObject(bitmap);
  vplat::DibPicture picture;
  EXPECT_TRUE(vplat::read_png(file, picture, &error)) << error;
  const Ink whole = InkOf(picture);
  int left = whole.width, top = whole.height, right = -1, bottom = -1;
  for (int y = 0; y < whole.height; ++y)
    for (int x = 0; x < whole.width; ++x)
      if (whole.at(x, y)) left = std::min(left, x), right = std::max(right, x), top = std::min(top, y),
                          bottom = std::max(bottom, y);
  Ink cut{right - left + 1, bottom - top + 1, {}};
  if (right < 0) return Ink{};
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x) cut.dark.push_back(whole.at(x, y));
  return cut;
}

// Whether the text's pixels appear, all of them, somewhere in the band of
// rows [top, bottom) of the picture.
bool Shows(const Ink& picture, const Ink& text, int top, int bottom) {
  if (text.width == 0) return false;
  for (int y = std::max(top, 0); y + text.height <= std::min(bottom, picture.height); ++y)
    for (int x = 0; x + text.width <= picture.width; ++x) {
      bool same = true;
      for (int ty = 0; ty < text.height && same; ++ty)
        for (int tx = 0; tx < text.width && same; ++tx) same = picture.at(x + tx, y + ty) == text.at(tx, ty);
      if (same) return true;
    }
  return false;
}

std::u16string Row(const std::vector<std::u16string>& rows, std::u16string_view name) {
  for (const auto& row : rows)
    if (row.substr(0, name.size()) == name && row.size() > name.size() && row[name.size()] == u'\t') return row;
  return {};
}

// The sample printer with five trays (cassettes 1 and 2, the MP tray and the
// paper feeder's cassettes 3 and 4), a hard disk and 256 MB of memory.
tlx_testing::AgentConfig PrinterWithFeeder() {
  tlx_testing::AgentConfig c = probe_testing::sample_printer();
  const std::string tray_table = "1.3.6.1.2.1.43.8.2.1.";
  std::erase_if(c.objects, [&](const tlx_testing::AgentObject& o) { return o.oid.starts_with(tray_table); });
  for (auto& o : c.objects)
    if (o.oid == "1.3.6.1.2.1.25.2.2.0" || o.oid == "1.3.6.1.2.1.25.2.3.1.5.1") o.value = std::to_string(256 * 1024);
  const struct {
    int feed, cross, maximum;
    const char *name, *media;
  } trays[] = {
      {297000, 210000, 500, "Tray 1", "Plain"},  {420000, 297000, 500, "Tray 2", "Plain"},
      {297000, 210000, 100, "MP Tray", "Thick"}, {279400, 215900, 500, "Tray 3", "Plain"},
      {297000, 210000, 500, "Tray 4", "Labels"},
  };
  int n = 0;
  for (const auto& t : trays) {
    const std::string i = ".1." + std::to_string(++n);
    const auto add = [&](const char* column, const char* type, const std::string& value) {
      c.objects.push_back({tray_table + column + i, type, value});
    };
    add("2", "integer", "4");
    add("3", "integer", "4");  // micrometres
    add("4", "integer", std::to_string(t.feed));
    add("5", "integer", std::to_string(t.cross));
    add("6", "integer", std::to_string(t.feed));
    add("7", "integer", std::to_string(t.cross));
    add("8", "integer", "8");
    add("9", "integer", std::to_string(t.maximum));
    add("10", "integer", std::to_string(t.maximum / 2));
    add("11", "integer", "0");
    add("12", "octet_str", "A4");
    add("13", "octet_str", t.name);
    add("15", "octet_str", "PF-7400");
    add("18", "octet_str", t.name);
    add("21", "octet_str", t.media);
    add("22", "octet_str", "white");
  }
  return c;
}

class DeviceOptionsTest : public SheetFixture {
 protected:
  // Another printer of the driver at `port`, whose sheets the test opens.
  void UsePort(const std::u16string& port, DWORD attributes = 0) {
    std::u16string name = printer_ + u" at " + port;
    std::u16string driver = vplat::from_utf8(package_.driver);
    std::u16string copy = port, processor = u"winprint", raw = u"RAW";
    // As the package's printer is added, with a DEVMODE of its own.
    DEVMODEW dm{};
    std::copy_n(name.begin(), std::min<std::size_t>(name.size(), CCHDEVICENAME - 1), dm.dmDeviceName);
    dm.dmSpecVersion = DM_SPECVERSION;
    dm.dmSize = sizeof dm;
    dm.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES;
    dm.dmOrientation = DMORIENT_PORTRAIT;
    dm.dmPaperSize = DMPAPER_A4;
    dm.dmCopies = 1;
    PRINTER_INFO_2W info{};
    info.pPrinterName = name.data();
    info.pPortName = copy.data();
    info.pDriverName = driver.data();
    info.pPrintProcessor = processor.data();
    info.pDatatype = raw.data();
    info.pDevMode = &dm;
    info.Attributes = PRINTER_ATTRIBUTE_QUEUED | PRINTER_ATTRIBUTE_LOCAL | attributes;
    HANDLE added = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    ASSERT_NE(added, nullptr) << GetLastError();
    ClosePrinter(added);
    printer_ = name;
  }

  struct Seen {
    std::vector<std::u16string> options;
    std::vector<std::u16string> sources;
    std::u16string address;
    std::vector<std::u16string> labels;  // of the tray details
    std::vector<std::u16string> cut;
    LOGFONTW source_font{};  // of the paper source list
    int source_row_height = 0;
    int source_selected = -1;
  };

  // Opens the device sheet, asks the printer on the device options page and
  // leaves with OK.
  Seen AskThePrinter(const std::string& picture) {
    Seen seen;
    SheetSteps steps({
        choose_tab(u"Device Options"),
        [&](HWND frame) {
          HWND page = current_page(frame);
          EXPECT_TRUE(ui::click(GetDlgItem(page, kAskThePrinter)));
          seen.options = ListRows(GetDlgItem(page, kOptionList));
          seen.sources = ListRows(GetDlgItem(page, kSourceList));
          seen.address = window_text(GetDlgItem(page, kAddress));
          for (int id : kTrayDetailLabels) seen.labels.push_back(window_text(GetDlgItem(page, id)));
          seen.cut = CutTexts(page);
          HWND sources = GetDlgItem(page, kSourceList);
          GetObjectW(reinterpret_cast<HGDIOBJ>(SendMessageW(sources, WM_GETFONT, 0, 0)), sizeof seen.source_font,
                     &seen.source_font);
          seen.source_row_height = static_cast<int>(SendMessageW(sources, LB_GETITEMHEIGHT, 0, 0));
          seen.source_selected = static_cast<int>(SendMessageW(sources, LB_GETCURSEL, 0, 0));
          SavePicture(sources, "device_options_sources.png");
          // The hard disk and the memory lie further down the list.
          HWND list = GetDlgItem(page, kOptionList);
          const auto disk = std::find_if(seen.options.begin(), seen.options.end(),
                                         [](const std::u16string& row) { return row.starts_with(u"Hard disk\t"); });
          SendMessageW(list, LB_SETTOPINDEX, static_cast<WPARAM>(disk == seen.options.end() ? 0 : disk - seen.options.begin()), 0);
          SavePicture(frame, picture);
        },
        click_button(u"OK"),
    });
    HANDLE printer = OpenPrinter(PRINTER_ALL_ACCESS);
    EXPECT_NE(printer, nullptr);
    EXPECT_TRUE(PrinterPropertiesW(nullptr, printer));
    ClosePrinter(printer);
    EXPECT_EQ(steps.done(), 3u);
    return seen;
  }

  // Chooses a paper source in Printing Preferences and leaves with OK: the
  // source the combo shows then. No message box may come up.
  std::u16string ChooseSource(const char16_t* source) {
    std::u16string shown;
    vplat::clear_message_boxes();
    SheetSteps steps({
        choose_tab(u"Paper Source"),
        [&](HWND frame) {
          HWND page = current_page(frame);

          (void)ui::choose(GetDlgItem(page, kPaperSource), source);
          shown = window_text(GetDlgItem(page, kPaperSource));
        },
        click_button(u"OK"),
    });
    EXPECT_EQ(vplat::open_printing_preferences(nullptr, printer_), CPSUI_OK);
    EXPECT_EQ(steps.done(), 3u);
    for (const auto& b : vplat::message_boxes()) ADD_FAILURE() << std::string(b.text.begin(), b.text.end());
    return shown;
  }

  // The media source of the job's pages.
  std::string PrintedMediaSource() {
    SIZE printable{};
    const Bytes stream = PrintThreePages(StoredDevmode(), printable);
    EXPECT_FALSE(stream.empty());
    const auto decoded = vtest::xl::DecodeJob(stream);
    EXPECT_TRUE(decoded.ok) << decoded.error;
    std::string sources;
    for (const auto& op : decoded.job.ops) {
      if (op.op() != vorlgfx::XLOperator::BeginPage) continue;
      const std::string text = op.str();
      const auto at = text.find("MediaSource=");
      sources += text.substr(at, text.find(' ', at) - at) + "\n";
    }
    if (std::filesystem::exists(RenderTool())) {
      std::filesystem::path out;
      const std::string failure = Render(stream, 50, 3, out);
      EXPECT_TRUE(failure.empty()) << failure;
    }
    return sources;
  }
};

TEST_F(DeviceOptionsTest, AskingANetworkPrinterFillsTheOptionsAndTheDocumentSheetOffersItsCassettes) {
  tlx_testing::SnmpAgent agent;
  const std::string why = agent.start(PrinterWithFeeder());
  if (!why.empty()) GTEST_SKIP() << "the test agent (snmpd) could not be started: " << why;
  const std::string port = "IP_127.0.0.1:" + std::to_string(agent.port());
  UsePort(std::u16string(port.begin(), port.end()));

  // Without the paper feeder, cassette 3 cannot be chosen.
  EXPECT_EQ(ChooseSource(u"Cassette 3"), u"Printer Default");

  const Seen seen = AskThePrinter("device_options_query.png");
  EXPECT_EQ(seen.address, u"127.0.0.1");
  EXPECT_EQ(Row(seen.options, u"Paper feeder"), u"Paper feeder\tInstalled");
  EXPECT_EQ(Row(seen.options, u"Hard disk"), u"Hard disk\tInstalled");
  EXPECT_EQ(Row(seen.options, u"Memory"), u"Memory\t256 MB");
  EXPECT_EQ(Row(seen.options, u"Duplex unit"), u"Duplex unit\tInstalled");
  // Every value and tray-detail label shows whole, and each label names
  // its own detail.
  EXPECT_EQ(seen.cut, std::vector<std::u16string>{});
  // Each paper source's name shows whole in its row of the source list
  // (the rows as the list drew them; the selected one is drawn inverted).
  vplat::DibPicture sources;
  ASSERT_TRUE(vplat::read_png(Picture("device_options_sources.png"), sources));
  const Ink drawn = InkOf(sources);
  ASSERT_GT(seen.source_row_height, 0);
  EXPECT_GE(seen.sources.size(), 3u);
  for (std::size_t i = 0; i < seen.sources.size(); ++i) {
    if (static_cast<int>(i) == seen.source_selected) continue;
    const int top = static_cast<int>(i) * seen.source_row_height;
    if (top + seen.source_row_height > drawn.height) break;  // below the list's edge
    SCOPED_TRACE(std::string(seen.sources[i].begin(), seen.sources[i].end()));
    const Ink name = TextInk(seen.source_font, seen.sources[i], Picture("device_options_source_name.png"));
    EXPECT_TRUE(Shows(drawn, name, top, top + seen.source_row_height + 4));
  }
  ASSERT_EQ(seen.labels.size(), 3u);
  EXPECT_NE(seen.labels[0], seen.labels[1]);
  EXPECT_NE(seen.labels[1], seen.labels[2]);

  // OK kept them: the document sheet offers cassette 3, and the job takes
  // its paper from there.
  EXPECT_EQ(ChooseSource(u"Cassette 3"), u"Cassette 3");
  EXPECT_EQ(PrintedMediaSource(), "MediaSource=ubyte(7)\nMediaSource=ubyte(7)\nMediaSource=ubyte(7)\n");
  // The feeder's second cassette, too, is a source the interpreter takes.
  EXPECT_EQ(ChooseSource(u"Cassette 4"), u"Cassette 4");
  EXPECT_EQ(PrintedMediaSource(), "MediaSource=ubyte(6)\nMediaSource=ubyte(6)\nMediaSource=ubyte(6)\n");
}

void SetData(HANDLE printer, const char16_t* name, DWORD type, const Bytes& value) {
  std::u16string n = name;
  ASSERT_EQ(SetPrinterDataW(printer, n.data(), type, const_cast<BYTE*>(value.data()), static_cast<DWORD>(value.size())),
            ERROR_SUCCESS);
}

// On a bidirectional USB port the language monitor's printer data answers;
// nothing is sent to the device.
TEST_F(DeviceOptionsTest, OnABidirectionalUsbPortTheLanguageMonitorsDataAnswers) {
  UsePort(u"USB001", PRINTER_ATTRIBUTE_ENABLE_BIDI);
  HANDLE printer = OpenPrinter(PRINTER_ALL_ACCESS);
  ASSERT_NE(printer, nullptr);
  // Five trays: {tray, capacity class, variant, media code, -, feed, cross, direction}.
  Bytes trays = {5, 0, 0, 0};
  const std::uint32_t rows[5][8] = {{1, 3, 0, 0, 0, 2970, 2100, 1}, {2, 3, 0, 0, 0, 4200, 2970, 1},
                                    {3, 4, 0, 0, 0, 2970, 2100, 1}, {4, 3, 0, 0, 0, 2794, 2159, 1},
                                    {5, 3, 0, 3, 0, 2970, 2100, 1}};
  for (const auto& row : rows)
    for (std::uint32_t v : row)
      for (int i = 0; i < 4; ++i) trays.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  SetData(printer, u"LM_InputTray", REG_BINARY, trays);
  SetData(printer, u"LM_HardDisk", REG_BINARY, {1, 0});
  SetData(printer, u"LM_DuplexModule", REG_BINARY, {1, 0});
  SetData(printer, u"LM_MemorySizeInMByte", REG_BINARY, {0x00, 0x01, 0, 0});  // 256
  ClosePrinter(printer);

  const Seen seen = AskThePrinter("device_options_monitor.png");
  EXPECT_EQ(seen.address, u"");  // the monitor gives no address
  EXPECT_EQ(seen.cut, std::vector<std::u16string>{});
  EXPECT_EQ(Row(seen.options, u"Paper feeder"), u"Paper feeder\tInstalled");
  EXPECT_EQ(Row(seen.options, u"Hard disk"), u"Hard disk\tInstalled");
  EXPECT_EQ(Row(seen.options, u"Memory"), u"Memory\t256 MB");

  EXPECT_EQ(ChooseSource(u"Cassette 3"), u"Cassette 3");
  EXPECT_EQ(PrintedMediaSource(), "MediaSource=ubyte(7)\nMediaSource=ubyte(7)\nMediaSource=ubyte(7)\n");
}

// A monitor value of another size than its kind is not taken: a switch is
// two bytes, a number four.
TEST_F(DeviceOptionsTest, MonitorValuesOfTheWrongSizeAreNotTaken) {
  UsePort(u"USB002", PRINTER_ATTRIBUTE_ENABLE_BIDI);
  HANDLE printer = OpenPrinter(PRINTER_ALL_ACCESS);
  ASSERT_NE(printer, nullptr);
  Bytes trays = {1, 0, 0, 0};
  for (std::uint32_t v : {1u, 3u, 0u, 0u, 0u, 2970u, 2100u, 1u})
    for (int i = 0; i < 4; ++i) trays.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  SetData(printer, u"LM_InputTray", REG_BINARY, trays);
  SetData(printer, u"LM_HardDisk", REG_BINARY, {0, 0, 0, 0});
  SetData(printer, u"LM_MemorySizeInMByte", REG_BINARY, {0x00, 0x01});
  ClosePrinter(printer);
  const Seen seen = AskThePrinter("device_options_monitor_sizes.png");
  // The model's hard disk is built in; the monitor's "none" came in four bytes.
  EXPECT_EQ(Row(seen.options, u"Hard disk"), u"Hard disk\tInstalled");
  EXPECT_EQ(Row(seen.options, u"Memory"), u"Memory\t1 GB");
  EXPECT_EQ(Row(seen.options, u"Paper feeder"), u"Paper feeder\tNot installed");
}

// Nothing answers at the port: every setting stays as it was.
TEST_F(DeviceOptionsTest, APrinterThatDoesNotAnswerChangesNothing) {
  UsePort(u"IP_127.0.0.1:" + vplat::from_utf8(std::to_string(tlx_testing::free_udp_port())));
  const Seen seen = AskThePrinter("device_options_no_answer.png");
  EXPECT_EQ(seen.address, u"");
  EXPECT_EQ(Row(seen.options, u"Paper feeder"), u"Paper feeder\tNot installed");
  EXPECT_EQ(Row(seen.options, u"Hard disk"), u"Hard disk\tInstalled");
  EXPECT_EQ(Row(seen.options, u"Memory"), u"Memory\t1 GB");
}

}  // namespace
}  // namespace vorlui_test
