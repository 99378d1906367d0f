// Reading favourites export files as the organise dialog's import reads
// them: the file's bytes read once and taken apart once, whatever its size.
// A file of 10 MB is refused by its size before it is read; a file at the
// largest size taken, one with a comment of 127 lines, and the bytes of a
// 10 MB file taken apart all the same show what a read costs.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "pages/favourites/favourite_file_reader.h"
#include "pclcommon/defaults/default_settings.h"
#include "pclcommon/settings/settings_records.h"
#include "pclcommon/settings/settings_view.h"

namespace {

using pcl_fuzz::Sample;

// An export of the sample printer: four pages a side in greyscale on A4.
constexpr char kExport[] =
    "[Header]\r\nModel Name=KV-C3550 PCL6\r\nDRVVersion=4112\r\nDDMVersion=20496\r\nDDDVersion=17825795\r\n"
    "FavoriteFileVersion=100\r\nLang=1033\r\nSel Name=Grey handouts\r\n"
    "[Sel Comment]\r\nSize=29\r\nString1=Four pages a side, no colour\r\nNum=1\r\n"
    "[270]\r\nData=1\r\n[295]\r\nData=4\r\n[8]\r\nData=9\r\n[9]\r\nData=2970\r\n[10]\r\nData=2100\r\n"
    "[19]\r\nSize=3\r\nString1=A4\r\nNum=1\r\n";

struct Printer {
  std::vector<std::uint8_t> block = std::vector<std::uint8_t>(kSettingsBlockBytes);
  std::vector<std::uint8_t> record = std::vector<std::uint8_t>(kPrinterDataRecordBytes);
};

const Printer& PrinterSettings() {
  static const Printer printer = [] {
    Printer p;
    (void)BuildDefaultSettings(Sample().model, p.block.data(), p.record.data(), pcl_fuzz::kPrinterName);
    return p;
  }();
  return printer;
}

// The export with keys of no meaning ahead of its header's own, up to
// `bytes`: every key the reader looks for in the header is found behind
// them.
std::string Padded(std::size_t bytes) {
  const std::string text = kExport;
  const std::size_t header = text.find("\r\n") + 2;
  std::string padding;
  for (int n = 0;; ++n) {
    const std::string line = "Note" + std::to_string(n) + "=" + std::string(70, 'x') + "\r\n";
    if (text.size() + padding.size() + line.size() > bytes) break;
    padding += line;
  }
  return text.substr(0, header) + padding + text.substr(header);
}

// A file whose comment has 127 lines.
std::string LongComment() {
  std::string text = kExport;
  const std::size_t at = text.find("[Sel Comment]");
  const std::size_t end = text.find("[270]");
  std::string comment = "[Sel Comment]\r\nSize=" + std::to_string(127 * 3 - 2 + 1) + "\r\n";
  for (int i = 1; i <= 127; ++i) comment += "String" + std::to_string(i) + "=a\r\n";
  comment += "Num=127\r\n";
  return text.substr(0, at) + comment + text.substr(end);
}

// Writes the file into the sample printer's machine.
void WriteFile(const std::u16string& path, const std::string& text) {
  (void)PrinterSettings();
  pcl_fuzz::WriteMachineFile(path, text.data(), text.size());
}

// Reads the file at `path` as an import does, `state.iterations()` times.
void ImportRead(benchmark::State& state, const std::u16string& path, bool taken) {
  const Printer& printer = PrinterSettings();
  std::vector<std::uint8_t> block = printer.block, record = printer.record;
  const SettingsView current = SettingsView::OfBlock(block.data(), record.data());
  for (auto _ : state) {
    std::vector<std::uint8_t> bytes;
    vorlui::FavouriteFile file;
    std::string why;
    const bool read = vorlui::ReadFavouriteFileBytes(path.c_str(), bytes) &&
                      vorlui::ReadFavouriteFile(bytes, current, file, why);
    if (read != taken) state.SkipWithError(taken ? "the file was refused" : "the file was taken");
    benchmark::DoNotOptimize(file);
  }
}

void BM_ImportOfTenMegabyteFile(benchmark::State& state) {
  const std::string text = Padded(10 << 20);
  const std::u16string path = u"c:\\favourites\\ten megabytes.fav";
  WriteFile(path, text);
  ImportRead(state, path, false);
}
BENCHMARK(BM_ImportOfTenMegabyteFile)->Unit(benchmark::kMillisecond);

void BM_ImportOfLargestFileTaken(benchmark::State& state) {
  const std::string text = Padded(vorlui::kMaxFavouriteFileBytes);
  const std::u16string path = u"c:\\favourites\\largest.fav";
  WriteFile(path, text);
  ImportRead(state, path, true);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ImportOfLargestFileTaken)->Unit(benchmark::kMillisecond);

// Read whole; its comment of many lines is no comment a user could type.
void BM_ImportOfCommentOf127Lines(benchmark::State& state) {
  const std::string text = LongComment();
  const std::u16string path = u"c:\\favourites\\long comment.fav";
  WriteFile(path, text);
  ImportRead(state, path, false);
}
BENCHMARK(BM_ImportOfCommentOf127Lines)->Unit(benchmark::kMicrosecond);

void BM_TakeApartTenMegabytes(benchmark::State& state) {
  const std::string text = Padded(10 << 20);
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  for (auto _ : state) {
    const vorlui::IniFileText file = vorlui::IniFileText::Parse(bytes);
    benchmark::DoNotOptimize(file.SectionNames().size());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_TakeApartTenMegabytes)->Unit(benchmark::kMillisecond);

}  // namespace
