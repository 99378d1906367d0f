// Fuzz entry point of vorldata's exported functions, bound by name from the
// library loaded into a machine as the PCL modules and outside tools bind
// them. The input is the settings block (DEVMODE and extension) and the
// settings record, each as u16-led bytes over zeros, the tool context's name
// as u16-led bytes, then calls until the input ends: a byte picks the entry
// point, and its arguments follow (numbers little-endian, texts and records
// as u16-led bytes). Every call answers one of its codes, and a text or
// LOGFONTW handed out as an offset lies inside its store.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "temp_machine.h"
#include "vorldata/dma_exports.h"
#include "vorldata/dma_tools.h"
#include "vorldata/setting_ids.h"
#include "vplat/bytes.h"
#include "vplat/machine.h"
#include "vplat/module_services.h"
#include "vplat/windows.h"

namespace {

void check(bool ok) {
  if (!ok) __builtin_trap();
}

using vorl::SettingStore;
using vorl::SettingValueType;

constexpr std::size_t kMaxCalls = 64;
constexpr WORD kText = vorl::to_u16(SettingValueType::Text);
constexpr WORD kLogFont = vorl::to_u16(SettingValueType::LogFont);

struct Entries {
  PFN_dma_GetValue get = nullptr;
  PFN_dma_SetValue set = nullptr;
  PFN_DMA_GetValue tool_get = nullptr;
  PFN_DMA_SetValue tool_set = nullptr;
  PFN_DMA_GetStringData get_text = nullptr;
  PFN_DMA_SetStringData set_text = nullptr;
  PFN_DMA_GetLogFontData get_font = nullptr;
  PFN_DMA_SetLogFontData set_font = nullptr;
  PFN_DMA_GetUserSettingInfo get_user = nullptr;
  PFN_DMA_SetUserSettingInfo set_user = nullptr;
};

template <typename Fn>
void Bind(HMODULE module, const char* name, Fn& out) {
  out = reinterpret_cast<Fn>(GetProcAddress(module, name));
  check(out != nullptr);
}

// vorldata loaded from the driver directory of a machine made once.
const Entries& Library() {
  static const Entries entries = [] {
    static vplat::testing::TempMachine machine;
    const std::u16string path = std::u16string(vplat::kDriverDirectory) + u"\\vorldata.dll";
    check(vplat::install_module(VORLDATA_FUZZ_MODULE, path));
    const HMODULE module = LoadLibraryW(path.c_str());
    check(module != nullptr);
    Entries e;
    Bind(module, kDmaGetValueName, e.get);
    Bind(module, kDmaSetValueName, e.set);
    Bind(module, "DMA_GetValue", e.tool_get);
    Bind(module, "DMA_SetValue", e.tool_set);
    Bind(module, "DMA_GetStringData", e.get_text);
    Bind(module, "DMA_SetStringData", e.set_text);
    Bind(module, "DMA_GetLogFontData", e.get_font);
    Bind(module, "DMA_SetLogFontData", e.set_font);
    Bind(module, "DMA_GetUserSettingInfo", e.get_user);
    Bind(module, "DMA_SetUserSettingInfo", e.set_user);
    return e;
  }();
  return entries;
}

// The input read as the call arguments; past its end every argument is 0 or
// empty.
class Args {
 public:
  explicit Args(std::span<const std::uint8_t> input) : in_(input) {}
  bool done() const { return in_.at_end(); }
  std::uint8_t u8() {
    std::uint8_t v = 0;
    return in_.u8(v) ? v : 0;
  }
  std::uint16_t u16() {
    std::uint16_t v = 0;
    return in_.u16(v) ? v : 0;
  }
  std::uint32_t u32() {
    std::uint32_t v = 0;
    return in_.u32(v) ? v : 0;
  }
  // A copy of exactly the bytes given, so that a read past them is caught.
  std::vector<std::uint8_t> bytes() {
    const std::uint16_t length = u16();
    std::span<const std::uint8_t> b;
    (void)in_.bytes(std::min<std::size_t>(length, in_.remaining()), b);
    return {b.begin(), b.end()};
  }

 private:
  vbytes::ByteReader in_;
};

bool IsToolAnswer(int r) {
  return r == kDmaOk || r == kDmaUnknownFunction || r == kDmaIsText || r == kDmaWrongKind ||
         r == kDmaBufferTooSmall || r == kDmaInputTooLong || r == kDmaIsLogFont || r == kDmaFailed;
}

struct Buffers {
  std::vector<std::uint8_t> block = std::vector<std::uint8_t>(vorl::kSettingsBlockSize);
  std::vector<std::uint8_t> record = std::vector<std::uint8_t>(vorl::kPrinterDataRecordSize);
  DmaContext context{};
};

void ReadById(const Entries& e, Buffers& b, Args& in) {
  const WORD id = in.u16();
  const std::uint8_t which = in.u8();
  DEVMODEW* devmode = which & 1 ? nullptr : reinterpret_cast<DEVMODEW*>(b.block.data());
  void* record = which & 2 ? nullptr : b.record.data();
  WORD type = 0, store = 0;
  LONG size = 0;
  alignas(8) std::uint8_t value[8] = {};
  if (e.get(id, devmode, record, &type, &size, value, &store) != 0) return;
  if (type != kText && type != kLogFont) return;
  // A text or LOGFONTW comes as its offset in its store: all of it lies there.
  std::uint64_t offset = 0;
  std::memcpy(&offset, value, sizeof offset);
  check(store <= vorl::to_u16(SettingStore::PrinterData));
  const std::size_t store_bytes = vorl::store_size(static_cast<SettingStore>(store));
  check(size > 0 && offset <= store_bytes && static_cast<std::uint64_t>(size) <= store_bytes - offset);
  check((store == vorl::to_u16(SettingStore::PrinterData) ? record : static_cast<void*>(devmode)) != nullptr);
}

void WriteById(const Entries& e, Buffers& b, Args& in) {
  const WORD id = in.u16();
  const WORD type = in.u16();
  const auto size = static_cast<LONG>(static_cast<std::int32_t>(in.u32()));
  std::vector<std::uint8_t> bytes = in.bytes();
  if (type == kText || type == kLogFont) {
    // The address of the text or LOGFONTW; a LOGFONTW is read whole.
    if (type == kLogFont) bytes.resize(std::max(bytes.size(), sizeof(LOGFONTW)));
    if (type == kText && size > 0 && static_cast<std::size_t>(size) > bytes.size()) return;
    const void* address = bytes.data();
    (void)e.set(id, reinterpret_cast<DEVMODEW*>(b.block.data()), b.record.data(), type, size, &address);
    return;
  }
  bytes.resize(std::max<std::size_t>(bytes.size(), 8));
  (void)e.set(id, reinterpret_cast<DEVMODEW*>(b.block.data()), b.record.data(), type, size, bytes.data());
}

void ToolCall(const Entries& e, Buffers& b, std::uint8_t which, Args& in) {
  const DmaContext* c = &b.context;
  const WORD function = in.u16();
  switch (which) {
    case 0: {
      DWORD value = 0;
      check(IsToolAnswer(e.tool_get(c, function, &value)));
      break;
    }
    case 1:
      check(IsToolAnswer(e.tool_set(c, function, static_cast<int>(in.u32()))));
      break;
    case 2: {
      std::vector<CHAR> text(in.u16() % 1024, '#');
      DWORD length = static_cast<DWORD>(text.size());
      check(IsToolAnswer(e.get_text(c, function, text.empty() ? nullptr : text.data(), &length)));
      break;
    }
    case 3: {
      const std::vector<std::uint8_t> text = in.bytes();
      check(IsToolAnswer(e.set_text(c, function, reinterpret_cast<const CHAR*>(text.data()),
                                    static_cast<DWORD>(text.size()))));
      break;
    }
    case 4: {
      LOGFONTA font{};
      DWORD size = in.u8();
      check(IsToolAnswer(e.get_font(c, function, size ? &font : nullptr, &size)));
      break;
    }
    case 5: {
      std::vector<std::uint8_t> bytes = in.bytes();
      bytes.resize(std::max(bytes.size(), sizeof(LOGFONTA)));
      const DWORD size = in.u8();
      check(IsToolAnswer(e.set_font(c, function, reinterpret_cast<const LOGFONTA*>(bytes.data()), size)));
      break;
    }
    case 6: {
      std::array<WCHAR, kDmaUserSettingInfoBytes / 2> record{};
      DWORD length = in.u8() % 2 ? static_cast<DWORD>(kDmaUserSettingInfoBytes) : in.u16();
      check(IsToolAnswer(e.get_user(c, length ? record.data() : nullptr, &length)));
      break;
    }
    default: {
      // The record is read in the length its version word names.
      std::vector<std::uint8_t> record = in.bytes();
      record.resize(kDmaUserSettingInfoBytes);
      check(IsToolAnswer(e.set_user(c, record.data())));
      break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Entries& e = Library();
  Args in(std::span(data, size));
  Buffers b;
  const std::vector<std::uint8_t> block = in.bytes();
  std::copy_n(block.begin(), std::min(block.size(), b.block.size()), b.block.begin());
  const std::vector<std::uint8_t> record = in.bytes();
  std::copy_n(record.begin(), std::min(record.size(), b.record.size()), b.record.begin());
  const std::vector<std::uint8_t> name = in.bytes();
  std::copy_n(name.begin(), std::min(name.size(), sizeof b.context.name), b.context.name);
  b.context.devmode = b.block.data();
  b.context.printer_data = b.record.data();
  for (std::size_t n = 0; n < kMaxCalls && !in.done(); ++n) {
    const std::uint8_t call = in.u8() % 10;
    if (call == 0)
      ReadById(e, b, in);
    else if (call == 1)
      WriteById(e, b, in);
    else
      ToolCall(e, b, static_cast<std::uint8_t>(call - 2), in);
  }
  return 0;
}
