// Jobs printed through vorlgfx on a printer DC of the sample printer, with
// the job's settings changed the way the user interface hands them over (the
// settings block read and written back by private escape), the spooled
// stream read back with the test decoder and rendered by a real PCL XL
// interpreter when one is at hand.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "byte_compare.h"
#include "escape/private_escapes.h"
#include "render_tool.h"
#include "settings_fixture.h"
#include "vplat/fault.h"
#include "xl_decoder.h"
#include "stream_read.h"

namespace vorlgfx::testing {

using vtest::RenderTool;

// The length of page n's bar (below) is n of these device pixels, so that
// the Rectangle operator of a page tells which page it is (job_pages.h).
constexpr int kUnit = 50;

// Draws page n's bar.
inline std::function<void(HDC)> Bar(int n) {
  return [n](HDC dc) {
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    SelectObject(dc, GetStockObject(NULL_PEN));
    Rectangle(dc, 100, 100, 100 + kUnit * n, 150);
  };
}

class GfxDcTest : public SampleSettingsTest {
 protected:
  void TearDown() override {
    if (dc_) DeleteDC(dc_);
    vplat::clear_all_failures();
    SampleSettingsTest::TearDown();
  }

  // A DC whose application DEVMODE asks for A4, or with `driver` the
  // driver's own DEVMODE of the fixture's settings block (settings a job has
  // from its start).
  HDC MakeDc(bool driver = false) {
    DEVMODEW dm{};
    dm.dmSpecVersion = DM_SPECVERSION;
    dm.dmSize = sizeof dm;
    dm.dmFields = DM_PAPERSIZE;
    dm.dmPaperSize = DMPAPER_A4;
    const auto* given = driver ? reinterpret_cast<const DEVMODEW*>(block_.data()) : &dm;
    dc_ = CreateDCW(nullptr, printer_name_.c_str(), nullptr, given);
    return dc_;
  }

  // Starts a document on a new DC; the spool job's id, or 0.
  int Start(const char16_t* title = u"Job test", bool driver_devmode = false) {
    if (!MakeDc(driver_devmode)) return 0;
    DOCINFOW di{sizeof(DOCINFOW), title, nullptr, nullptr, 0};
    job_ = StartDocW(dc_, &di);
    return job_ > 0 ? job_ : 0;
  }

  int Escape(PrivateEscapeCode code, const void* in, std::size_t in_bytes, void* out = nullptr,
             std::size_t out_bytes = 0) {
    return ExtEscape(dc_, static_cast<int>(to_u32(code)), static_cast<int>(in_bytes), static_cast<LPCSTR>(in),
                     static_cast<int>(out_bytes), static_cast<LPSTR>(out));
  }

  // The job's settings changed as the user interface would hand them over:
  // the DC's settings block read, changed, and written back with the record.
  void EditSettings(const std::function<void(const SettingsView&)>& edit) {
    std::vector<std::uint8_t> block(vorl::kSettingsBlockSize);
    ASSERT_EQ(Escape(PrivateEscapeCode::ReadSettings, nullptr, 0, block.data(), block.size()), 1);
    edit(SettingsView::OfBlock(block.data(), record_.data()));
    ASSERT_EQ(Escape(PrivateEscapeCode::WriteSettings, block.data(), block.size()), 1);
    ASSERT_EQ(Escape(PrivateEscapeCode::WritePrinterRecord, record_.data(), record_.size()), 1);
  }

  // One page, drawn by `draw` (nothing when null).
  bool Page(const std::function<void(HDC)>& draw = nullptr) {
    if (StartPage(dc_) <= 0) return false;
    if (draw) draw(dc_);
    return EndPage(dc_) > 0;
  }

  // Ends the document and answers the bytes it spooled.
  vtest::Bytes Finish() {
    EXPECT_GT(EndDoc(dc_), 0);
    const auto file = vplat::spool_file_of_job(static_cast<DWORD>(job_));
    if (!file) return {};
    std::ifstream in(*file, std::ios::binary);
    return vtest::ReadAllBytes(in);
  }

  // Renders a job stream; an empty text when it rendered `pages` pages
  // without a complaint, else what the renderer said. A missing renderer is
  // a skip.
  std::string Render(const vtest::Bytes& stream, int pages, const std::string& name) {
    const std::filesystem::path tool = RenderTool();
    if (!std::filesystem::exists(tool)) return "skip";
    const auto file = machine_.root() / (name + ".prn");
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(stream.data()),
                                                static_cast<std::streamsize>(stream.size()));
    const auto out = machine_.root() / name;
    const auto log = machine_.root() / (name + ".log");
    const std::string command = "'" + tool.string() + "' '" + file.string() + "' '" + out.string() + "' 50 " +
                                std::to_string(pages) + " > '" + log.string() + "' 2>&1";
    if (std::system(command.c_str()) == 0) return {};
    std::ifstream in(log);
    return vtest::ReadAllText(in);
  }

  // Changes the bytes of the installed model file (the printer's driver data
  // file) before a DC opens it.
  void PatchModel(const std::function<void(std::vector<std::uint8_t>&)>& edit) {
    DWORD needed = 0;
    GetPrinterDriverW(printer_, nullptr, 2, nullptr, 0, &needed);
    std::vector<std::uint8_t> info(needed);
    ASSERT_TRUE(GetPrinterDriverW(printer_, nullptr, 2, info.data(), needed, &needed));
    const auto path = vplat::map_path(reinterpret_cast<const DRIVER_INFO_2W*>(info.data())->pDataFile);
    ASSERT_TRUE(path);
    std::vector<std::uint8_t> file;
    {
      std::ifstream in(*path, std::ios::binary);
      file = vtest::ReadAllBytes(in);
    }
    ASSERT_GT(file.size(), 300u);
    edit(file);
    std::ofstream(*path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  }

  // Where header item `item` (1-10) of a model file begins; the items in
  // front of it as the sample writes them (item 3 a counted list of 16-bit
  // values).
  static std::size_t HeaderItemOffset(const std::vector<std::uint8_t>& file, int item) {
    constexpr std::size_t kSizes[] = {4, 2, 4, 0, 2, 1, 4, 1, 4, 4};
    std::size_t at = 224;
    for (int i = 0; i < item; ++i)
      at += i == 3 ? 2 + 2 * std::size_t{static_cast<std::uint16_t>(file[at] | file[at + 1] << 8)} : kSizes[i];
    return at;
  }

  // Sets feature bit `bit` (32-63) of the model: the second feature word is
  // the last header item, one counted 32-bit word.
  void SetSecondModelFeature(unsigned bit) {
    PatchModel([bit](std::vector<std::uint8_t>& file) {
      const std::size_t items = file[224] | file[225] << 8 | file[226] << 16 | std::size_t{file[227]} << 24;
      const std::size_t word = 228 + items - 4;
      file[word + (bit - 32) / 8] |= static_cast<std::uint8_t>(1u << ((bit - 32) % 8));
    });
  }

  HDC dc_ = nullptr;
  int job_ = 0;
};

// Skips the test, with its reason, when the renderer is not at hand.
#define EXPECT_RENDERS(stream, pages, name)                                                       \
  do {                                                                                            \
    const std::string said = Render(stream, pages, name);                                         \
    if (said == "skip") GTEST_SKIP() << "render-pclxl not found at " << RenderTool();             \
    EXPECT_EQ(said, "") << "the interpreter refused the job";                                     \
  } while (0)

}  // namespace vorlgfx::testing
