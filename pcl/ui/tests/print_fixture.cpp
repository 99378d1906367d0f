/*
 * Installs a driver package with the escape tap as its graphics DLL, prints small documents
 * through GDI calls and hands back what the tap recorded. SetUp must install the package before it
 * loads the tap and sets the handler; from then on the private escapes reach FakeReceiver::Answer,
 * whose state lives in receiver_ and can be changed by a test between calls. The helpers further
 * down write printer data, registry values and files that the driver reads, so they are called
 * before the DC or job that is to see them. MakeStoredJobDc chains them: a first job supplies the
 * settings block that is altered, saved and used by a second DC.
 */
#include "print_fixture.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

#include "drivershared/scrambler.h"
#include "vplat/bytes.h"
#include "vplat/machine.h"
#include "vplat/message_box_services.h"
#include "stream_read.h"

// The context record of vorldata's tool functions (opaque here).
struct DmaContext;

namespace vorlui_test {
namespace {

// The settings block is a DEVMODE of 1532 bytes followed by the settings extension: 5368 - 1532 =
// 3836 bytes.
constexpr std::size_t kSettingsBlock = 5368;
constexpr std::size_t kRecord = 4472;
constexpr std::size_t kAnnotation = 768;
constexpr std::size_t kDevmode = 1532;

std::u16string InDriverDirectory(const char16_t* name) {
  return std::u16string(vplat::kDriverDirectory) + u"\\" + name;
}

// Copies `from` into `out`: exactly when the sizes agree, else a failure.
std::optional<int> Give(const Bytes& from, std::span<std::uint8_t> out) {
  if (out.size() != from.size()) return -1;
  std::copy(from.begin(), from.end(), out.begin());
  return 1;
}

// A block of the wrong size is refused before anything is assigned, so the earlier contents stay.
std::optional<int> Take(Bytes& to, std::span<const std::uint8_t> in, std::size_t size) {
  if (in.size() != size) return -1;
  to.assign(in.begin(), in.end());
  return 1;
}

std::optional<int> GiveU32(std::uint32_t v, std::span<std::uint8_t> out) {
  if (out.size() < 4) return 0;
  vbytes::store_u32(out.data(), v);
  return 1;
}

using SetStringData = int (*)(const DmaContext*, WORD, const CHAR*, DWORD);

// Sets a text of the block or the record as outside tools set it, through
// vorldata, which keeps the secret ones encoded.
void SetEncodedText(std::uint8_t* block_at, std::uint8_t* record_at, WORD function, const char* text) {
  // vorldata's context for outside tools: the block and the record at fixed places.
  std::array<std::uint8_t, 544> context{};
  // The addresses are copied in, not the data, so the call works directly on the caller's two
  // buffers. Two 8-byte pointers at 528 and 536 fill the context exactly to its 544 bytes.
  std::memcpy(context.data() + 528, &block_at, sizeof block_at);
  std::memcpy(context.data() + 536, &record_at, sizeof record_at);
  HMODULE data = LoadLibraryW(InDriverDirectory(u"vorldata.dll").c_str());
  // Bound with the type vorldata defines it with: a call through another
  // function type is undefined.
  auto set_text = data ? reinterpret_cast<SetStringData>(GetProcAddress(data, "DMA_SetStringData")) : nullptr;
  EXPECT_NE(set_text, nullptr);
  if (set_text) {
    EXPECT_EQ(set_text(reinterpret_cast<const DmaContext*>(context.data()), function, text,
                       static_cast<DWORD>(std::strlen(text) + 1)),
              1);
  }
  if (data) FreeLibrary(data);
}

}  // namespace

std::optional<int> FakeReceiver::Answer(ULONG code, std::span<const std::uint8_t> in, std::span<std::uint8_t> out) {
  // No value means the code is not one of the private escapes; that differs from -1, which is an
  // answer of failure.
  if (code < 0x5000 || code > 0x51FF) return std::nullopt;
  // Checked ahead of the switch, so an escape made to fail also leaves the stored blocks
  // unchanged.
  if (failing.count(code)) return -1;
  switch (code) {
    case 0x5001:
      return Give(in.size() == 4 && in[0] == 1 ? frame_end_doc : frame, out);
    case 0x5002:
      return Give(settings, out);
    case 0x5005:
      return Take(settings, in, kSettingsBlock);
    case 0x500B:
      return Take(record, in, kRecord);
    case 0x5006: {
      // Until a 0x5007 has stored a block there is nothing to answer with, and the escape fails.
      if (annotation.size() != kAnnotation) return -1;
      // The positions (bytes 4 to 15) and the page (byte 730) are written into a copy, so the
      // stored annotation stays as it was sent.
      Bytes answer = annotation;
      for (std::size_t i = 0; i < positions.size(); ++i) vbytes::store_u16(answer.data() + 4 + 2 * i, positions[i]);
      vbytes::store_u16(answer.data() + 730, page);
      return Give(answer, out);
    }
    case 0x5007:
      return Take(annotation, in, kAnnotation);
    case 0x5009:
      return GiveU32(direct_fax, out);
    case 0x5010:
      return in.size() == 10 ? 1 : -1;
    case 0x5028:
      return Give(identification, out);
    case 0x5029:
      return in.size() == 12 ? 1 : -1;
    case 0x502A:
      return out.size() == 4 ? GiveU32(shared_answer, out) : -1;
    case 0x502B:
      return in.size() == 4 ? 1 : -1;
    default:
      return 1;
  }
}

Bytes PageFrameBytes(bool sheet, bool page, bool annotation, const std::array<float, 4>& a,
                     const std::array<float, 4>& b) {
  vbytes::ByteWriter w;
  // Three flags and eight floats of 4 bytes each make 44 bytes, the size of the default frames.
  // Give compares sizes exactly, so a frame of another length would turn the answer into -1.
  w.i32(sheet).i32(page).i32(annotation);
  for (float v : a) w.f32(v);
  for (float v : b) w.f32(v);
  return w.take();
}

PrintFixture::PrintFixture(const char* target) : target_(target) {}

void PrintFixture::SetUp() {
  std::string error;
  auto package = runner::read_package(VORLUI_TEST_PACKAGE, error);
  ASSERT_TRUE(package) << error;
  package_ = *package;
  package_.graphics = "vescapetap.dll";
  package_.ui = "vorlui.dll";
  // The package's own entries for these names go first, so that the test builds added below are
  // the only source for each file.
  std::erase_if(package_.files, [](const runner::PackageFile& f) {
    return f.to == "vorlui.dll" || f.to == "vescapetap.dll" || f.to == "vrecord.dll";
  });
  package_.files.push_back({VORLUI_TEST_VORLUI, "", "vorlui.dll"});
  package_.files.push_back({VORLUI_TEST_TAP, "", "vescapetap.dll"});
  package_.files.push_back({VORLUI_TEST_RECORDER, "", "vrecord.dll"});
  AdjustPackage(package_);
  ASSERT_TRUE(vplat::set_machine_fact("vtap.target", target_));
  ASSERT_TRUE(runner::install_package(package_, error)) << error;
  printer_ = vplat::from_utf8(package_.printer);
  // This reference keeps the tap loaded between DCs; the handler and the recorded calls are
  // reached through it.
  tap_ = LoadLibraryW(InDriverDirectory(u"vescapetap.dll").c_str());
  ASSERT_NE(tap_, nullptr);
  UseFakeReceiver(true);
}

void PrintFixture::TearDown() {
  // The DC goes while the handler is still in place, since deleting it may still reach the driver.
  // The handler captures this fixture, so it is removed before the tap is released and the object
  // ends.
  if (dc_) DeleteDC(dc_);
  dc_ = nullptr;
  if (tap_) {
    UseFakeReceiver(false);
    FreeLibrary(tap_);
  }
  vplat::clear_message_boxes();
}

void PrintFixture::UseFakeReceiver(bool on) {
  auto set = reinterpret_cast<vtap::SetHandlerFn>(GetProcAddress(tap_, vtap::kSetHandler));
  ASSERT_NE(set, nullptr);
  if (!on) {
    set(nullptr);
    return;
  }
  set([this](ULONG code, std::span<const std::uint8_t> in, std::span<std::uint8_t> out) -> std::optional<int> {
    // Until the job's first 0x5005 the settings are those of the DEVMODE the
    // device was made with, as the graphics DLL keeps them.
    if (receiver_.settings.empty()) {
      auto last = reinterpret_cast<vtap::DevmodeFn>(GetProcAddress(tap_, vtap::kLastDevmode));
      Bytes dm;
      if (last) last(&dm);
      // At most 1532 bytes of the DEVMODE are taken; a shorter or missing one leaves zeros behind
      // it.
      receiver_.settings.assign(kSettingsBlock, 0);
      std::copy_n(dm.begin(), std::min(dm.size(), kDevmode), receiver_.settings.begin());
      // A longer DEVMODE is cut to 1532 bytes, so its size field must be cut to match: 220 public
      // bytes + 1312 = 1532.
      if (dm.size() > kDevmode) vbytes::store_u16(receiver_.settings.data() + 70, 1312);  // dmDriverExtra
    }
    return receiver_.Answer(code, in, out);
  });
}

Bytes PrintFixture::JobDevmode(const std::map<std::string, runner::SettingValue>& settings) {
  std::string error;
  auto dm = runner::job_devmode(package_, settings, error);
  EXPECT_TRUE(dm) << error;
  return dm.value_or(Bytes());
}

HDC PrintFixture::MakeDc(const Bytes& devmode) {
  // A new device: the receiver keeps nothing of an earlier one.
  receiver_.settings.clear();
  receiver_.annotation.clear();
  // dc_ is overwritten, not deleted; a caller that still holds a DC deletes it first, as
  // MakeStoredJobDc does.
  dc_ = CreateDCW(nullptr, printer_.c_str(), nullptr,
                  devmode.empty() ? nullptr : reinterpret_cast<const DEVMODEW*>(devmode.data()));
  return dc_;
}

int PrintFixture::PrintPages(int pages, const char16_t* title, bool marked) {
  // Without a DC, one is made with the printer's own DEVMODE; an existing one is used again.
  if (!dc_ && !MakeDc()) return -1;
  DOCINFOW di{sizeof(DOCINFOW), title, nullptr, nullptr, 0};
  const int job = StartDocW(dc_, &di);
  if (job <= 0) return -1;
  for (int i = 0; i < pages; ++i) {
    if (StartPage(dc_) <= 0) return -1;
    if (marked && !Rectangle(dc_, 0, 0, 20, 20)) return -1;
    if (EndPage(dc_) <= 0) return -1;
  }
  return EndDoc(dc_) > 0 ? job : -1;
}

std::vector<vtap::Call> PrintFixture::Calls() const {
  auto calls = reinterpret_cast<vtap::CallsFn>(GetProcAddress(tap_, vtap::kCalls));
  std::vector<vtap::Call> out;
  if (calls) calls(&out);
  return out;
}

std::vector<ULONG> PrintFixture::Codes() const {
  std::vector<ULONG> codes;
  for (const vtap::Call& c : Calls())
    if (c.code != vtap::kTextOut) codes.push_back(c.code);
  return codes;
}

void PrintFixture::ClearCalls() const {
  if (auto clear = reinterpret_cast<vtap::ClearFn>(GetProcAddress(tap_, vtap::kClear))) clear();
}

std::string PrintFixture::RecorderLog() const {
  // This only finds a DLL that is already loaded, so the log is empty when the recorder is not in
  // use.
  HMODULE recorder = GetModuleHandleW(u"vrecord.dll");
  auto log = recorder ? reinterpret_cast<const char* (*)()>(GetProcAddress(recorder, "vrec_log")) : nullptr;
  return log ? log() : std::string();
}

void PrintFixture::SetData(const char16_t* name, DWORD type, const Bytes& bytes) {
  HANDLE h = nullptr;
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  ASSERT_TRUE(OpenPrinterW(printer_.data(), &h, &all));
  EXPECT_EQ(ERROR_SUCCESS, SetPrinterDataW(h, const_cast<LPWSTR>(name), type, const_cast<BYTE*>(bytes.data()),
                                           static_cast<DWORD>(bytes.size())));
  ClosePrinter(h);
}

void PrintFixture::SetChunked(const std::u16string& name, const Bytes& blob) {
  Bytes size(4);
  vbytes::store_u32(size.data(), static_cast<std::uint32_t>(blob.size()));
  SetData((name + u"Size").c_str(), REG_DWORD, size);
  // Chunks are numbered from 1. A fax list of three numbers has 1442 + 3 * 742 = 3668 bytes and
  // becomes four chunks of 768 and a fifth of 596. An empty blob writes the size alone.
  for (std::size_t i = 0, n = 1; i < blob.size(); i += 768, ++n)
    SetData((name + vplat::from_utf8(std::to_string(n))).c_str(), REG_BINARY,
            Bytes(blob.begin() + static_cast<long>(i), blob.begin() + static_cast<long>(std::min(blob.size(), i + 768))));
}

Bytes PrintFixture::StoreFaxDestinations(const std::vector<std::string>& numbers) {
  Bytes list = {0x44, 0, 0x46, 0, 0x41, 0, 0x58, 0, 0x30, 0, 0x30, 0, 0x31, 0, 0, 0};
  // The count is the single byte at offset 16, right after the tag, so a list can hold at most 255
  // numbers.
  list.push_back(static_cast<std::uint8_t>(numbers.size()));
  list.resize(1442 + numbers.size() * 742, 0);
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    std::uint8_t* e = list.data() + 1442 + 742 * i;
    e[0] = 1;
    // Each character takes two bytes, the high one left zero by the resize, so numbers must be
    // ASCII. The second entry starts at 1442 + 742 = 2184 and its digits stand at 2186, 2188 and
    // so on.
    for (std::size_t k = 0; k < numbers[i].size(); ++k) e[2 + 2 * k] = static_cast<std::uint8_t>(numbers[i][k]);
  }
  SetChunked(u"FaxSendList", list);
  return list;
}

void PrintFixture::TraceOn() {
  // The stream is a temporary, closed at the end of the statement, so the file is complete before
  // the next job.
  std::ofstream(*vplat::map_path(InDriverDirectory(u"vorl.cfg"))) << "[DEFAULT]\r\nLog=0x3\r\n";
}

std::string PrintFixture::ReadMachineFile(const std::u16string& path) {
  // A path that cannot be mapped becomes an empty one, which fails to open and reads as no text.
  std::ifstream in(vplat::map_path(path).value_or(""), std::ios::binary);
  return vtest::ReadAllText(in);
}

void PrintFixture::UseKnownScramblerKey() {
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, kScramblerKeyPath, 0, nullptr, 0, KEY_WRITE, nullptr,
                                           &key, nullptr));
  const BYTE scrambler[4] = {1, 2, 3, 4};
  EXPECT_EQ(ERROR_SUCCESS, RegSetValueExW(key, kScramblerKeyValue, 0, REG_BINARY, scrambler, 4));
  RegCloseKey(key);
}

Bytes PrintFixture::ExtensionWithPassword(const char* password) {
  // Needs a job whose calls have not been cleared; the last 0x5005 counts when there are several.
  const auto written = CallsOf(Calls(), 0x5005);
  EXPECT_FALSE(written.empty());
  if (written.empty()) return {};
  // The block is a copy, so the recorded call stays intact. The zeroed record only gives the
  // setter's context something to point at and is not returned.
  Bytes block = written.back().in, record(kRecord, 0);
  EXPECT_EQ(block.size(), kSettingsBlock);
  // The box job's code, an encoded text of the settings extension, and its
  // name, without which a box job is not held.
  SetEncodedText(block.data(), record.data(), 0x9005, password);
  SetEncodedText(block.data(), record.data(), 0x015B, "Stored job");
  // The tag "NDEV001" in 16 bytes, version 0x5010, size 3836, the extension.
  Bytes ndev = {0x4E, 0, 0x44, 0, 0x45, 0, 0x56, 0, 0x30, 0, 0x30, 0, 0x31, 0, 0, 0, 0x10, 0x50, 0, 0, 0xFC, 0x0E, 0, 0};
  // Leaves out the DEVMODE part: 24 header bytes and 3836 of extension make 3860.
  ndev.insert(ndev.end(), block.begin() + kDevmode, block.end());
  return ndev;
}

Bytes PrintFixture::EmptyTmbInfo() {
  return Bytes{0x54, 0, 0x4D, 0, 0x42, 0, 0x49, 0, 0x4E, 0, 0x46, 0, 0x4F, 0, 0, 0, 0, 0, 0, 0};
}

void PrintFixture::SaveExtensionWithPassword(const char* password) {
  SetChunked(u"N_Dev", ExtensionWithPassword(password));
  SetChunked(u"TMBInfo", EmptyTmbInfo());
}

void PrintFixture::MakeStoredJobDc(const char* password) {
  // The key must be in place before SaveExtensionWithPassword has the code encoded, or the stored
  // form would not follow the known key.
  UseKnownScramblerKey();
  TraceOn();
  ASSERT_GT(PrintPages(1, u"Defaults"), 0);
  // Reads the first job's recorded calls, so it has to come before ClearCalls; it also comes
  // before the new DC, which is to find the saved extension.
  SaveExtensionWithPassword(password);
  DeleteDC(dc_);
  dc_ = nullptr;
  ClearCalls();
  ASSERT_TRUE(MakeDc(JobDevmode(
      {{"paper", std::string("A4")}, {"job_mode", 3L}, {"box_number", std::string("5")}, {"job_headers_from_ui", 1L}})));
}

std::vector<vtap::Call> CallsOf(const std::vector<vtap::Call>& calls, ULONG code) {
  std::vector<vtap::Call> out;
  for (const vtap::Call& c : calls)
    if (c.code == code) out.push_back(c);
  return out;
}

}  // namespace vorlui_test
