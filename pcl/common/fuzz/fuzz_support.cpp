#include "fuzz_support.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "pclcommon/base/module_setup.h"
#include "pclcommon/model/model_cache.h"
#include "pclcommon/model/model_context.h"
#include "pclcommon/settings/settings_access.h"
#include "pclcommon/stores/chunked_printer_data.h"
#include "pclcommon/stores/user_store.h"
#include "temp_machine.h"
#include "vplat/machine.h"
#include "vplat/module_services.h"

namespace pcl_fuzz {

namespace {

std::u16string Decimal(std::size_t n) {
  const std::string digits = std::to_string(n);
  return std::u16string(digits.begin(), digits.end());
}

void Install(const char* built, std::u16string_view name) {
  FUZZ_CHECK(vplat::install_module(built, InDriverDirectory(name)));
}

// The number of chunks written under each prefix.
std::map<std::u16string, std::size_t>& WrittenChunks() {
  static std::map<std::u16string, std::size_t> written;
  return written;
}

SamplePrinter MakeSample() {
  // The machine lives as long as the process and is removed at its end.
  static vplat::testing::TempMachine machine;
  Install(PCL_FUZZ_HOST, u"vorlui.dll");
  HMODULE host = LoadLibraryW(InDriverDirectory(u"vorlui.dll").c_str());
  FUZZ_CHECK(host != nullptr);
  InitModulePaths(host, nullptr);
  Install(PCL_FUZZ_VORLRES, u"vorlres.vrs");
  Install(PCL_FUZZ_VORLDATA, u"vorldata.dll");
  FUZZ_CHECK(LoadDataAccessLibrary(host) == 1);
  // As in vorlui: the model is read once and kept while its files stay
  // unchanged, so that each input's stores cost what they cost in the
  // driver, not a read of the model database at every lookup of a key.
  KeepModelDatabases(true);
  FUZZ_CHECK(std::atexit([] { KeepModelDatabases(false); }) == 0);
  Install(PCL_FUZZ_MODEL_DIR "/VORLC35.DDD", u"VORLC35.DDD");
  Install(PCL_FUZZ_MODEL_DIR "/VORLBASE.DDD", u"VORLBASE.DDD");
  // The driver's rendering module only has to be there.
  const char placeholder[] = "placeholder\n";
  WriteMachineFile(InDriverDirectory(u"vorlgfx.dll"), placeholder, sizeof placeholder - 1);
  DRIVER_INFO_2W driver{3, const_cast<LPWSTR>(u"KV-C3550 PCL6"), const_cast<LPWSTR>(u"Windows x64"),
                        const_cast<LPWSTR>(u"vorlgfx.dll"), const_cast<LPWSTR>(u"VORLC35.DDD"),
                        const_cast<LPWSTR>(u"vorlui.dll")};
  FUZZ_CHECK(AddPrinterDriverW(nullptr, 2, reinterpret_cast<LPBYTE>(&driver)));
  std::u16string name(kPrinterName);
  PRINTER_INFO_2W info{};
  info.pPrinterName = name.data();
  info.pPortName = const_cast<LPWSTR>(u"FILE:");
  info.pDriverName = const_cast<LPWSTR>(u"KV-C3550 PCL6");
  SamplePrinter s;
  s.printer = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
  FUZZ_CHECK(s.printer != nullptr);
  s.model = OpenModelDatabase(s.printer);
  FUZZ_CHECK(s.model != nullptr);
  return s;
}

}  // namespace

const SamplePrinter& Sample() {
  static const SamplePrinter sample = MakeSample();
  return sample;
}

std::u16string InDriverDirectory(std::u16string_view name) {
  return std::u16string(vplat::kDriverDirectory) + u"\\" + std::u16string(name);
}

void WriteMachineFile(std::u16string_view windows_path, const void* data, std::size_t size) {
  const auto host = vplat::map_path(windows_path);
  FUZZ_CHECK(host.has_value());
  std::filesystem::create_directories(host->parent_path());
  std::ofstream out(*host, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  FUZZ_CHECK(out.good());
}

void CheckFailed(const char* file, int line) {
  std::fprintf(stderr, "fuzz check failed at %s:%d\n", file, line);
  std::abort();
}

std::uint8_t Parts::byte() {
  std::uint8_t v = 0;
  return in_.u8(v) ? v : 0;
}

std::uint32_t Parts::number() {
  std::uint32_t v = 0;
  return in_.u32(v) ? v : 0;
}

std::span<const std::uint8_t> Parts::bytes() {
  std::uint16_t length = 0;
  if (!in_.u16(length)) return {};
  std::span<const std::uint8_t> out;
  (void)in_.bytes(std::min<std::size_t>(length, in_.remaining()), out);
  return out;
}

std::span<const std::uint8_t> Parts::rest() {
  std::span<const std::uint8_t> out;
  (void)in_.bytes(in_.remaining(), out);
  return out;
}

std::u16string Utf16(std::span<const std::uint8_t> bytes) {
  std::u16string text(bytes.size() / 2, u'\0');
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char16_t>(vbytes::load_u16(&bytes[2 * i]));
  return text;
}

void RemoveChunks(const WCHAR* prefix) {
  const HANDLE printer = Sample().printer;
  const std::u16string name(prefix);
  std::size_t& chunks = WrittenChunks()[name];
  // The code under test may have written the blob again since.
  std::u16string size_name = name + u"Size";
  std::uint8_t size[4] = {};
  DWORD type = 0, got = 0;
  if (GetPrinterDataW(printer, size_name.data(), &type, size, sizeof size, &got) == ERROR_SUCCESS && got == 4) {
    const std::size_t bytes = vbytes::load_u32(size);
    const std::size_t stored = (bytes + kPrinterDataChunkBytes - 1) / kPrinterDataChunkBytes;
    chunks = std::max(chunks, std::min<std::size_t>(stored, kPrinterDataMaxChunks));
  }
  // One commit of the machine's database for them all: a stated size of
  // the code under test may leave a hundred chunk names to clear.
  (void)vplat::db_transaction([&] {
    for (std::size_t i = 1; i <= chunks; ++i) {
      std::u16string chunk = name + Decimal(i);
      DeletePrinterDataW(printer, chunk.data());
    }
    DeletePrinterDataW(printer, size_name.data());
    return true;
  });
  chunks = 0;
}

void WriteChunks(const WCHAR* prefix, std::uint32_t stated, std::span<const std::uint8_t> bytes) {
  RemoveChunks(prefix);
  const HANDLE printer = Sample().printer;
  const std::u16string name(prefix);
  std::uint8_t size[4];
  vbytes::store_u32(size, stated);
  std::u16string size_name = name + u"Size";
  FUZZ_CHECK(SetPrinterDataW(printer, size_name.data(), REG_DWORD, size, sizeof size) == ERROR_SUCCESS);
  std::size_t& chunks = WrittenChunks()[name];
  for (std::size_t at = 0; at < bytes.size(); at += kPrinterDataChunkBytes) {
    const std::size_t n = std::min<std::size_t>(kPrinterDataChunkBytes, bytes.size() - at);
    std::u16string chunk = name + Decimal(++chunks);
    FUZZ_CHECK(SetPrinterDataW(printer, chunk.data(), REG_BINARY, const_cast<std::uint8_t*>(&bytes[at]),
                               static_cast<DWORD>(n)) == ERROR_SUCCESS);
  }
}

void ForgetUsers() {
  const HANDLE printer = Sample().printer;
  std::u16string identity = u"PRNID";
  DeletePrinterDataW(printer, identity.data());
  // The sample model's per-user keys and the document sheet's register of
  // temporary files all live under the maker's key.
  FUZZ_CHECK(DeleteRegistryTree(HKEY_CURRENT_USER, u"Software\\Hako Vimla"));
}

}  // namespace pcl_fuzz
