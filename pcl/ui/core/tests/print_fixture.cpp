/*
 * Installs a driver package whose graphics DLL is replaced by an escape tap, prints through real
 * GDI calls and answers the private escapes from values that a test sets. SetUp installs the
 * package, loads the tap and hooks the receiver in; MakeDc and PrintPages then drive a job, and
 * vorlui's escapes reach the receiver through that hook. Settings and annotation sent by one
 * escape are kept and given back by a later one, until MakeDc clears them for a new device. The
 * recorded calls are read back from the tap afterwards.
 */
#include "print_fixture.h"

#include <algorithm>
#include <cstring>

#include "vplat/bytes.h"
#include "vplat/machine.h"
#include "vplat/message_box_services.h"

namespace vorlui_test {
namespace {

constexpr std::size_t kSettingsBlock = 5368;
constexpr std::size_t kRecord = 4472;
constexpr std::size_t kAnnotation = 768;
constexpr std::size_t kDevmode = 1532;

std::u16string InDriverDirectory(const char16_t* name) {
  return std::u16string(vplat::kDriverDirectory) + u"\\" + name;
}

// Copies `from` into `out`: exactly when the sizes agree, else a failure.
std::optional<int> Give(const Bytes& from, std::span<std::uint8_t> out) {
  // A wrong size answers -1, not 0: DrawPageEndOverlays takes 0 as an escape that is not supported
  // and reports success, so a mismatch would pass unnoticed.
  if (out.size() != from.size()) return -1;
  std::copy(from.begin(), from.end(), out.begin());
  return 1;
}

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

}  // namespace

std::optional<int> FakeReceiver::Answer(ULONG code, std::span<const std::uint8_t> in, std::span<std::uint8_t> out) {
  // No value, as opposed to a number, marks a code outside the private range as not answered here.
  if (code < 0x5000 || code > 0x51FF) return std::nullopt;
  // Checked before the switch, so a failing code also stores nothing: a failed 0x5005 leaves the
  // earlier settings in place.
  if (failing.count(code)) return -1;
  switch (code) {
    case 0x5001:
      // The input is the `when` of DrawPageEndOverlays: a first byte of 1 selects the
      // end-of-document frame, anything else the page's.
      return Give(in.size() == 4 && in[0] == 1 ? frame_end_doc : frame, out);
    case 0x5002:
      return Give(settings, out);
    case 0x5005:
      return Take(settings, in, kSettingsBlock);
    case 0x500B:
      return Take(record, in, kRecord);
    case 0x5006: {
      if (annotation.size() != kAnnotation) return -1;
      // Positions and page number are patched into a copy, so the block kept from 0x5007 stays as
      // it was sent. Position i lies at byte 4 + 2 * i, the third one at byte 8.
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
  // Three flags and eight floats of 4 bytes make 44 bytes, the only size ReadPageFrame accepts.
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
  // Entries already installing under these names go first, so each name is left with one source.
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
  tap_ = LoadLibraryW(InDriverDirectory(u"vescapetap.dll").c_str());
  ASSERT_NE(tap_, nullptr);
  UseFakeReceiver(true);
}

void PrintFixture::TearDown() {
  // The order matters: the DC goes while its escapes can still be answered, then the handler,
  // which holds `this`, and last the DLL that holds the handler.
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
      Bytes dm = last ? last() : Bytes();
      receiver_.settings.assign(kSettingsBlock, 0);
      std::copy_n(dm.begin(), std::min(dm.size(), kDevmode), receiver_.settings.begin());
      // A longer DEVMODE is cut to 1532 bytes, so its extra size must match what is left: 220
      // bytes of DEVMODEW plus 1312.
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
  dc_ = CreateDCW(nullptr, printer_.c_str(), nullptr,
                  devmode.empty() ? nullptr : reinterpret_cast<const DEVMODEW*>(devmode.data()));
  return dc_;
}

int PrintFixture::PrintPages(int pages, const char16_t* title) {
  // A DC made earlier by the test is used as it is, with its own DEVMODE.
  if (!dc_ && !MakeDc()) return -1;
  DOCINFOW di{sizeof(DOCINFOW), title, nullptr, nullptr, 0};
  const int job = StartDocW(dc_, &di);
  if (job <= 0) return -1;
  for (int i = 0; i < pages; ++i)
    if (StartPage(dc_) <= 0 || EndPage(dc_) <= 0) return -1;
  return EndDoc(dc_) > 0 ? job : -1;
}

std::vector<vtap::Call> PrintFixture::Calls() const {
  auto calls = reinterpret_cast<vtap::CallsFn>(GetProcAddress(tap_, vtap::kCalls));
  return calls ? calls() : std::vector<vtap::Call>();
}

std::vector<ULONG> PrintFixture::Codes() const {
  std::vector<ULONG> codes;
  for (const vtap::Call& c : Calls()) codes.push_back(c.code);
  return codes;
}

void PrintFixture::ClearCalls() const {
  if (auto clear = reinterpret_cast<vtap::ClearFn>(GetProcAddress(tap_, vtap::kClear))) clear();
}

std::string PrintFixture::RecorderLog() const {
  // This takes no reference, so the log is empty once the recorder is unloaded.
  HMODULE recorder = GetModuleHandleW(u"vrecord.dll");
  auto log = recorder ? reinterpret_cast<const char* (*)()>(GetProcAddress(recorder, "vrec_log")) : nullptr;
  return log ? log() : std::string();
}

std::vector<vtap::Call> CallsOf(const std::vector<vtap::Call>& calls, ULONG code) {
  std::vector<vtap::Call> out;
  for (const vtap::Call& c : calls)
    if (c.code == code) out.push_back(c);
  return out;
}

}  // namespace vorlui_test
