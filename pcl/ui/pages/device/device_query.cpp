// The device query: installed options, tray details and the network address
// from the language monitor or the device-communication module.
#include "pages/device/device_query.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <mutex>

#include "core/utilities/ansi_text.h"
#include "core/utilities/ui_text.h"
#include "pages/shared/tray_settings.h"
#include "pages/shared/web_page.h"
#include "pclcommon/base/module_setup.h"
#include "pclcommon/base/resource_ids.h"
#include "pclcommon/base/utilities.h"
#include "pclcommon/model/model_file.h"
#include "pclcommon/model/model_query.h"
#include "pclcommon/papers/paper_slots.h"
#include "qeldcm/kvzadc.h"
#include "vplat/bytes.h"
#include "vplat/spooler.h"

using vorl::DDMID;

namespace vorlui {
namespace {

using Kind = ModelRecordKind;

// Asks the printer what is installed and turns the answers into setting values. A local port with
// bidirectional support is read through the spooler's printer data; other printers go through a
// loadable module, and both sit behind the same source interface. The model's records say which
// values to ask for, and ReadDeviceOption derives some answers from others. The installed options
// are read first, because the conditions that map device trays to model trays are evaluated
// against them. The web page address is a separate query that uses the module alone.
constexpr std::uint32_t kMonitorNoData = 0xFFFFFFFF;
// Monitor values are accepted only at their exact size, so a value of another width is refused
// rather than read in part.
constexpr DWORD kMonitorBooleanBytes = 2;
constexpr DWORD kMonitorNumberBytes = 4;
constexpr DWORD kMonitorTextBytes = 512;
constexpr std::size_t kTextChars = 256;
constexpr DWORD kModuleTextBytes = kvzadc::kValueStringBytes;
constexpr WORD kOptionQueryMode = 1;
constexpr WORD kWebPageMode = 2;
// The characters an address for the web page may have: a longer one does
// not fit the page's address and is refused, not cut to another host.
constexpr std::size_t kWebAddressChars = 32;

// Flags of a device query record (its extra field).
constexpr std::uint16_t kFlagTrayIndex = 0x01;
// The device must still answer, but the answer itself is dropped: the setting is reported with
// number 0 and no text.
constexpr std::uint16_t kFlagAskOnly = 0x08;
// The answer is computed from a three-part version and a table of thresholds; see
// QueryOptionRecord.
constexpr std::uint16_t kFlagVersion = 0x40;
// The answer is an integer translated through the record's pairs of device value and setting
// value. It is tested after the version flag, so a record with both is treated as a version.
constexpr std::uint16_t kFlagLookup = 0x80;
// Compared with a record's kept4: a match files the value under the options, which tray mapping
// later reads, and anything else goes to the others.
constexpr std::uint16_t kOptionList = 3;

// The model's device files: the module (selector 6) and the two it is handed.
constexpr int kDeviceModuleSelector = 6;
constexpr int kAuxModuleSelector = 7;
// The texts of selectors 7 and 8 are passed to the module's open call, in that order.
constexpr int kProbeModuleSelector = 8;
constexpr std::uint8_t kDeviceIdentityItem = 37;

// Pairs a media code from the monitor's tray table with the media name that is then matched
// against the model's own names.
struct MediaCode {
  std::uint32_t code;
  const char16_t* name;
};
// The first row doubles as the fallback for codes not listed, so it has to stay first. The order
// of the other rows does not matter while the codes are distinct.
constexpr MediaCode MonitorMediaTypeTable[] = {
    {0, u"Anything"},          {1, u"stationery"},          {17, u"stationery(reverse)"},
    {8, u"fineQuality"},       {24, u"fineQuality(reverse)"}, {6, u"recycled"},
    {22, u"recycled(reverse)"}, {4, u"heavyWeight"},         {20, u"heavyWeight(reverse)"},
    {10, u"heavyWeight2"},     {26, u"heavyWeight2(reverse)"}, {7, u"coated"},
    {23, u"coated(reverse)"},  {11, u"coated2"},             {27, u"coated2(reverse)"},
    {12, u"coated3"},          {28, u"coated3(reverse)"},    {2, u"dummy"},
    {3, u"labels"},            {15, u"envelope"},            {14, u"postcard"},
    {30, u"postcard(reverse)"},
};
static_assert(std::size(MonitorMediaTypeTable) == 22);

// A failed conversion gives an empty text, which the caller has to tell apart from a real one.
std::u16string Wide(std::string_view ansi) {
  std::u16string out;
  return AnsiToWideAlloc(ansi, out) ? out : std::u16string();
}

// A zero-ended text inside `bytes`, at most `max_chars` characters before the
// terminator; nothing when the buffer holds no terminator in reach.
std::optional<std::string> AnsiWithin(const char* bytes, std::size_t size) {
  // The search stops at the buffer's size, so a text that fills the buffer without a terminator is
  // refused instead of being read past its end.
  const void* end = std::memchr(bytes, 0, size);
  if (!end) return std::nullopt;
  return std::string(bytes, static_cast<const char*>(end));
}

// ---------------------------------------------------------------- the language monitor

class MonitorSource final : public DeviceSource {
 public:
  // The printer handle is borrowed: the caller keeps it open for as long as this source is used,
  // and nothing here closes it.
  explicit MonitorSource(HANDLE printer) : printer_(printer) {}

  bool IsMonitor() const override { return true; }
  // The index is ignored in the monitor's reads, which go by name alone. Values that differ by
  // tray come from the tray table instead.
  bool Boolean(std::string_view name, std::uint16_t, std::uint32_t& out) override {
    std::vector<std::uint8_t> value;
    std::uint16_t v = 0;
    if (!Read(name, kMonitorBooleanBytes, value) || !vbytes::ByteReader(value).u16(v)) return false;
    out = v;
    return true;
  }
  bool Integer(std::string_view name, std::uint16_t, std::int32_t& out) override {
    std::vector<std::uint8_t> value;
    return Read(name, kMonitorNumberBytes, value) && vbytes::ByteReader(value).i32(out);
  }
  bool Unsigned(std::string_view name, std::uint16_t, std::uint32_t& out) override {
    std::vector<std::uint8_t> value;
    return Read(name, kMonitorNumberBytes, value) && vbytes::ByteReader(value).u32(out);
  }
  bool Text(std::string_view name, std::uint16_t, std::u16string& out) override {
    std::vector<std::uint8_t> value;
    if (!Read(name, kMonitorTextBytes, value)) return false;
    // Read has already insisted on 512 bytes, which is exactly 256 UTF-16 characters, so the copy
    // fills the text completely and cannot run over either buffer.
    std::u16string text(kTextChars, u'\0');
    std::memcpy(text.data(), value.data(), kMonitorTextBytes);
    const std::size_t end = text.find(u'\0');
    if (end == std::u16string::npos) return false;  // no terminator inside its 256 characters
    text.resize(end);
    out = std::move(text);
    return true;
  }
  std::optional<MonitorTrayTable> Trays() override {
    std::vector<std::uint8_t> value;
    // Size 0 means that no exact size is demanded, since the table grows with the number of trays.
    // ParseMonitorTrayTable checks the contents.
    if (!Read("InputTray", 0, value)) return std::nullopt;
    return ParseMonitorTrayTable(value);
  }

 private:
  // "LM_" + name; with `exact`, only a value of exactly that size.
  bool Read(std::string_view name, DWORD exact, std::vector<std::uint8_t>& out) {
    std::u16string value_name = u"LM_" + Wide(name);
    // Three characters is the bare prefix: the name was empty or could not be converted, and there
    // is nothing to ask for.
    if (value_name.size() == 3) return false;
    DWORD type = 0, needed = 0;
    // The first call passes no buffer and only learns the size, so ERROR_MORE_DATA is the expected
    // answer here and not a failure.
    const DWORD status = GetPrinterDataW(printer_, value_name.data(), &type, nullptr, 0, &needed);
    if (status != ERROR_MORE_DATA && status != ERROR_SUCCESS) return false;
    // A wrong size is refused before any memory is set aside for the value.
    if (exact && needed != exact) return false;
    out.assign(needed, 0);
    if (needed == 0) return !exact;
    // The value can change between the two calls. If it grew, this call fails and so does the
    // read; if it shrank, the buffer is cut to the new size and the exact size is checked again.
    if (GetPrinterDataW(printer_, value_name.data(), &type, out.data(), needed, &needed) != ERROR_SUCCESS) return false;
    out.resize(std::min<std::size_t>(needed, out.size()));
    return !exact || out.size() == exact;
  }

  HANDLE printer_;
};

// ---------------------------------------------------------------- the device-communication module

// The module's path is fixed by the first query of the process; it is
// loaded for each call and freed right after.
std::mutex g_link_lock;
// Guarded by g_link_lock. Once set it is not changed or cleared, so later calls in the process use
// the same module.
std::u16string g_module_path;

// The first non-empty path wins. A later call succeeds only with the identical text, so a model
// that names a different module is refused for the rest of the process. The comparison is by
// character and takes case into account.
bool DeviceLinkSetModulePath(const std::u16string& path) {
  if (path.empty()) return false;
  std::lock_guard hold(g_link_lock);
  if (g_module_path.empty()) g_module_path = path;
  return g_module_path == path;
}

// Copies the path under the lock, then loads, calls and frees without holding it, so a slow device
// call does not block other threads on the lock. `failed` is the answer for no path, a module that
// does not load, and a missing entry. It must be a value the caller reads as failure: 0 for a
// handle, nonzero for a status.
template <typename Fn, typename R, typename... Args>
R CallModule(const char* entry, R failed, Args... args) {
  std::u16string path;
  {
    std::lock_guard hold(g_link_lock);
    path = g_module_path;
  }
  if (path.empty()) return failed;
  // With this flag Windows looks for the module's own dependent libraries beginning in the
  // module's directory instead of the program's. It is meant for a full path, which
  // BuildDeviceCommInfo supplies.
  HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!module) return failed;
  // The step through a plain function pointer type keeps compilers from warning about a cast
  // between unrelated signatures. A missing entry stays null and is tested before the call.
  const auto fn = reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(module, entry)));
  const R result = fn ? static_cast<R>(fn(args...)) : failed;
  FreeLibrary(module);
  return result;
}

// Callers test a status against 0, so a module that could not be loaded and an error from the
// module itself are handled alike.
constexpr DWORD kCallFailed = 1;

// A model record of kind 22: how one installed option is asked of the device.
using DeviceQueryRecord = ModelStringTableRecord;

// The module's calls, one each; a missing module or entry answers failure.
kvzadc::DeviceHandle DeviceLinkOpenDevice(const char* aux, const char* probe) {
  return CallModule<kvzadc::OpenDeviceProc>(kvzadc::kOpenDevice, kvzadc::DeviceHandle{0}, aux, probe, DWORD{0});
}
// Takes back a handle that DeviceLinkOpenDevice gave out. Both callers, the guard in
// OpenDeviceForQuery and the ModuleSource destructor, ignore the status because nothing more can
// be done at that point.
DWORD DeviceLinkCloseDevice(kvzadc::DeviceHandle device) {
  return CallModule<kvzadc::CloseDeviceProc>(kvzadc::kCloseDevice, kCallFailed, device);
}
DWORD DeviceLinkSelectDevice(kvzadc::DeviceHandle device, HWND owner, const char* port, const char* model,
                             const char* identity) {
  return CallModule<kvzadc::SelectDeviceProc>(kvzadc::kSelectDevice, kCallFailed, device, owner, port, model,
                                              identity);
}
// The value is passed untyped, so the caller has to match the attribute: a pointer to a WORD for
// the language and the mode, a zero-ended ANSI text for the address to try.
DWORD DeviceLinkSetAttribute(kvzadc::DeviceHandle device, const char* name, const void* value) {
  return CallModule<kvzadc::SetAttributeProc>(kvzadc::kSetAttribute, kCallFailed, device, name, value);
}
DWORD DeviceLinkGetValueBoolean(kvzadc::DeviceHandle device, const char* name, WORD index, WORD* value) {
  return CallModule<kvzadc::GetValueBooleanProc>(kvzadc::kGetValueBoolean, kCallFailed, device, name, index, value);
}
DWORD DeviceLinkGetValueInteger(kvzadc::DeviceHandle device, const char* name, WORD index, LONG* value) {
  return CallModule<kvzadc::GetValueIntegerProc>(kvzadc::kGetValueInteger, kCallFailed, device, name, index, value);
}
DWORD DeviceLinkGetValueUInteger(kvzadc::DeviceHandle device, const char* name, WORD index, DWORD* value) {
  return CallModule<kvzadc::GetValueUIntegerProc>(kvzadc::kGetValueUInteger, kCallFailed, device, name, index,
                                                  value);
}
// The buffer holds kvzadc::kValueStringBytes bytes, as the module expects.
DWORD DeviceLinkGetValueString(kvzadc::DeviceHandle device, const char* name, WORD index, char* buffer) {
  return CallModule<kvzadc::GetValueStringProc>(kvzadc::kGetValueString, kCallFailed, device, name, index, buffer);
}

// Owns an opened and selected device and answers queries through the module. Unlike the monitor
// source it passes the index on, so one name can be asked tray by tray.
class ModuleSource final : public DeviceSource {
 public:
  explicit ModuleSource(kvzadc::DeviceHandle device) : device_(device) {}
  ~ModuleSource() override {
    if (device_) (void)DeviceLinkCloseDevice(device_);
  }
  // A copy would hold the same handle, and the device would be closed twice.
  ModuleSource(const ModuleSource&) = delete;
  ModuleSource& operator=(const ModuleSource&) = delete;

  bool IsMonitor() const override { return false; }
  bool Boolean(std::string_view name, std::uint16_t index, std::uint32_t& out) override {
    WORD value = 0;
    // A string_view need not end in a zero, but the module takes a C string, hence the copy. The
    // other reads do the same.
    const std::string n(name);
    // `out` is written only after the call succeeded, so a failed read leaves the caller's value
    // as it was.
    if (DeviceLinkGetValueBoolean(device_, n.c_str(), index, &value) != 0)
      return false;
    out = value;
    return true;
  }
  bool Integer(std::string_view name, std::uint16_t index, std::int32_t& out) override {
    LONG value = 0;
    const std::string n(name);
    if (DeviceLinkGetValueInteger(device_, n.c_str(), index, &value) != 0)
      return false;
    out = value;
    return true;
  }
  bool Unsigned(std::string_view name, std::uint16_t index, std::uint32_t& out) override {
    DWORD value = 0;
    const std::string n(name);
    if (DeviceLinkGetValueUInteger(device_, n.c_str(), index, &value) != 0)
      return false;
    out = value;
    return true;
  }
  bool Text(std::string_view name, std::uint16_t index, std::u16string& out) override {
    // The module fills the buffer of its own size; the answer is read only up to
    // its terminator inside the buffer.
    std::array<char, kModuleTextBytes> buffer{};
    const std::string n(name);
    if (DeviceLinkGetValueString(device_, n.c_str(), index, buffer.data()) != 0)
      return false;
    const std::optional<std::string> text = AnsiWithin(buffer.data(), buffer.size());
    if (!text) return false;
    std::u16string wide;
    // Allows at most 255 characters, the same limit that the monitor's 256-character value with
    // its terminator gives, so both sources keep to one length.
    if (!AnsiToWideAlloc(*text, wide) || wide.size() >= kTextChars) return false;
    out = std::move(wide);
    return true;
  }

 private:
  kvzadc::DeviceHandle device_;
};

// The texts the module is opened and selected with, from the model.
struct DeviceCommInfo {
  // The full path, not just the file name; DeviceLinkSetModulePath compares it as a whole.
  std::u16string module_path;
  std::string aux;
  std::string probe;
  std::string identity;
};

// A failed read, an absent text and a failed conversion all give nullopt, so the caller has one
// case to handle.
std::optional<std::string> AnsiModelText(ModelFile* model, int selector) {
  ModelText text;
  std::string out;
  if (ReadModelStringBySelector(model, selector, text) != kPclOk || !text.present() ||
      !WideToAnsiAlloc(text.view(), out))
    return std::nullopt;
  return out;
}

// Collects what is needed to open the device, or nothing if one part is missing: a module cannot
// be opened and selected with half of its texts. No module is loaded here.
std::optional<DeviceCommInfo> BuildDeviceCommInfo(ModelFile* model) {
  ModelText module_name;
  // The module is the driver's own: a name that leaves the driver
  // directory is refused.
  if (ReadModelStringBySelector(model, kDeviceModuleSelector, module_name) != kPclOk || !module_name.present() ||
      !IsPlainFileName(module_name.view()))
    return std::nullopt;
  WCHAR directory[MAX_PATH] = {};
  if (!GetModuleDirectory(directory, sizeof directory)) return std::nullopt;
  DeviceCommInfo info;
  // The name is appended without a separator, so the directory text has to end in one.
  info.module_path = std::u16string(directory) + std::u16string(module_name.view());
  // The length leaves room for the terminator: 259 characters pass and 260 are refused.
  if (info.module_path.size() >= MAX_PATH) return std::nullopt;
  const auto aux = AnsiModelText(model, kAuxModuleSelector);
  const auto probe = AnsiModelText(model, kProbeModuleSelector);
  ModelText identity;
  std::string identity_ansi;
  if (!aux || !probe || ReadModelString(model, kDeviceIdentityItem, 0, identity) != kPclOk || !identity.present() ||
      !WideToAnsiAlloc(identity.view(), identity_ansi))
    return std::nullopt;
  info.aux = *aux;
  info.probe = *probe;
  info.identity = identity_ansi;
  return info;
}

// Opens and selects the device in a mode (the option query, or the web page
// with the address it was last found at to try first); 0 on failure.
kvzadc::DeviceHandle OpenDeviceForQuery(const DeviceQueryTarget& target, const DeviceCommInfo& info, WORD mode,
                                        const std::string* try_address = nullptr) {
  // This has to come before the first module call, because CallModule takes the path from the
  // shared variable and fails while it is empty.
  if (!DeviceLinkSetModulePath(info.module_path)) return 0;
  const kvzadc::DeviceHandle device = DeviceLinkOpenDevice(info.aux.c_str(), info.probe.c_str());
  if (!device) return 0;
  bool selected = false;
  // Closes the device on the early returns below. `keep` is a reference to `selected`, so setting
  // that flag at the end is what stops the close. `selected` is declared first and therefore still
  // exists when this destructor runs.
  struct Closer {
    kvzadc::DeviceHandle device;
    const bool& keep;
    ~Closer() {
      if (!keep) (void)DeviceLinkCloseDevice(device);
    }
  } closer{device, selected};
  const std::u16string language = LoadResourceText(vorlres::id(vorlres::StringId::kDeviceLanguageId), 5);
  // At most four digits are accepted, so the largest value, 9999, fits a WORD and the sum below
  // cannot overflow.
  if (language.empty() || language.size() > 4) return 0;
  WORD language_id = 0;
  for (char16_t c : language) {
    if (c < u'0' || c > u'9') return 0;
    // Builds the decimal value digit by digit: "1033" goes through 1, 10 and 103 to 1033. A
    // character that is not a digit fails the whole open.
    language_id = static_cast<WORD>(language_id * 10 + (c - u'0'));
  }
  if (DeviceLinkSetAttribute(device, kvzadc::kLangId, &language_id) != 0)
    return 0;
  // Language, mode and the address to try are all set before the device is selected. A refusal of
  // the language or the mode ends the attempt; a refusal of the address does not.
  if (DeviceLinkSetAttribute(device, kvzadc::kMode, &mode) != 0)
    return 0;
  // An address the device cannot be tried at still leaves the port.
  if (mode == kWebPageMode && try_address && !try_address->empty())
    (void)DeviceLinkSetAttribute(device, kvzadc::kTryAddress, try_address->c_str());
  std::string port, model_name;
  if (!WideToAnsiAlloc(target.port, port) || !WideToAnsiAlloc(target.model_name, model_name)) return 0;
  if (DeviceLinkSelectDevice(device, target.owner, port.c_str(), model_name.c_str(), info.identity.c_str()) != 0)
    return 0;
  // From here the caller owns the handle and must close it; both callers do so by giving it to a
  // ModuleSource.
  selected = true;
  return device;
}

// ---------------------------------------------------------------- options answered from others

std::optional<std::uint32_t> MonitorCapacityLevel(DeviceSource& source, std::uint16_t index) {
  const auto rows = source.Trays();
  if (!rows) return std::nullopt;
  std::uint32_t level = 0;
  for (const MonitorTrayRow& row : *rows) {
    if (row.tray != std::uint32_t{index} + 1) continue;
    level = row.capacity_class == 3 ? (row.capacity_variant == 1 ? 4 : 3) : row.capacity_class == 4 ? 5 : 0;
  }
  return level;
}

// Gives the same levels as the monitor's version, worked out from the sheet count and the tray's
// model name: 250 sheets is level 4 with "(L)" in the name and 3 without, 500 sheets is 5, and
// another count is 0. Both values must be readable, even when the count alone would decide.
std::optional<std::uint32_t> ModuleCapacityLevel(DeviceSource& source, std::uint16_t index) {
  std::int32_t sheets = 0;
  std::u16string model;
  if (!source.Integer("InputTrayMaxCapacityInSheets", index, sheets) || !source.Text("InputTrayModelName", index, model))
    return std::nullopt;
  if (sheets == 250) return model.find(u"(L)") != std::u16string::npos ? 4u : 3u;
  if (sheets == 500) return 5u;
  return 0u;
}

// The module is asked for the count at index 0 whatever record asks: the
// count is one value of the device, read at index 0 as the device's trays
// are read, and a record's own index would ask for the count of a tray.
std::optional<std::uint32_t> TrayCount(DeviceSource& source) {
  if (source.IsMonitor()) {
    const auto rows = source.Trays();
    if (!rows) return std::nullopt;
    return static_cast<std::uint32_t>(rows->size());
  }
  std::int32_t count = 0;
  // A negative count is refused, since the cast would turn -1 into 4294967295 trays.
  if (!source.Integer("NumberOfInputTray", 0, count) || count < 0) return std::nullopt;
  return static_cast<std::uint32_t>(count);
}

// The monitor's answers from its tray table; nothing for other names.
std::optional<bool> ReadMonitorTrayValue(std::uint8_t kind, DeviceSource& source, std::string_view name,
                                         std::uint16_t index, DeviceAnswer& out) {
  static constexpr std::string_view kNumbers[] = {"NumberOfInputTray", "InputTrayIndex", "InputTrayMediaDirection",
                                                  "InputTrayMediaDimFeedDirChosen", "InputTrayMediaDimXFeedDirChosen"};
  const bool number = std::find(std::begin(kNumbers), std::end(kNumbers), name) != std::end(kNumbers);
  // An empty optional means that the name is not a tray value, and ReadDeviceOption goes on to the
  // ordinary read. False means that it is one but could not be answered, which ends the query.
  if (!number && name != "InputTrayMediaType") return std::nullopt;
  const auto rows = source.Trays();
  // The index is a position in the table and not a tray number. The check also covers
  // NumberOfInputTray, so an empty table gives a failure and not a count of 0.
  if (!rows || index >= rows->size()) return false;
  const MonitorTrayRow& row = (*rows)[index];
  if (!number) {
    // The kind asked for has to fit the value: text for the media name, integer for the other
    // names.
    if (kind != kQueryText) return false;
    out.text = std::u16string(MonitorMediaTypeName(row.media_code));
    return true;
  }
  if (kind != kQueryInteger) return false;
  if (name == "NumberOfInputTray") out.number = static_cast<std::uint32_t>(rows->size());
  else if (name == "InputTrayIndex") out.number = row.tray;
  else if (name == "InputTrayMediaDirection") out.number = row.direction;
  else if (name == "InputTrayMediaDimFeedDirChosen") out.number = row.feed;
  else out.number = row.cross;
  return true;
}

// ---------------------------------------------------------------- the model's records

template <typename T>
std::unique_ptr<T> Record(ModelContext* model, Kind kind, std::uint16_t index) {
  ModelRecordPtr record;
  if (GetModelRecord(false, model->model, model->base, kind, index, record) != kPclOk || !record) return nullptr;
  // The records arrive through a common base type, and the cast below is valid only if the record
  // really is of the kind asked for.
  if (record->kind != KindNumber(kind)) return nullptr;
  return std::unique_ptr<T>(static_cast<T*>(record.release()));
}

std::uint16_t RecordCount(ModelContext* model, Kind kind) { return GetModelRecordCount(model->model, kind); }

// Reads the slot by its stored length, and lengths other than 1 and 2 are read as four bytes. The
// copies avoid reading a number through a pointer that may not be aligned for it.
std::uint32_t SlotNumber(const ModelSlotValue& value) {
  switch (value.length) {
    case 1: return value.slot[0];
    case 2: {
      std::uint16_t v = 0;
      std::memcpy(&v, value.slot, 2);
      return v;
    }
    default: {
      std::uint32_t v = 0;
      std::memcpy(&v, value.slot, 4);
      return v;
    }
  }
}

// The fixed width of a value type in bytes; for types not listed the stored length is used.
// Conditions uses it to decide how much of an operand counts.
std::uint16_t ValueSize(std::uint16_t type, std::uint16_t stored) {
  switch (type) {
    case 1: case 4: case 5: case 10: return 4;
    case 2: case 3: return 2;
    case 8: return 1;
    default: return stored;
  }
}

// Turns one query record into a setting value, or nothing when the device does not answer or the
// record does not have the expected shape. A text record is asked as text whatever its kept3 says;
// for the other types kept3 gives the kind. Computed records need the version or the lookup flag.
std::optional<DeviceValue> QueryOptionRecord(const DeviceQueryRecord& record, std::uint16_t flags,
                                             DeviceSource& source, std::uint16_t index) {
  const std::uint8_t kind = record.value_type == model_type::kText ? kQueryText : record.kept3;
  if (kind == kQueryComputed) {
    std::uint32_t packed = 0;
    if (flags & kFlagVersion) {
      if (source.IsMonitor()) {
        // The monitor is not asked for a version; its computed value is fixed at 1.
        packed = 1;
      } else {
        if (record.strings.size() != 3) return std::nullopt;
        std::uint32_t part[3] = {};
        for (int i = 0; i < 3; ++i) {
          std::string name;
          std::int32_t v = 0;
          if (!WideToAnsiAlloc(record.strings[i].view(), name) || !source.Integer(name, index, v)) return std::nullopt;
          part[i] = static_cast<std::uint32_t>(v);
        }
        // Packs the parts with eight bits for each of the last two, so that versions compare as
        // plain numbers: 1, 2, 3 becomes 0x010203, which is below 0x020000.
        packed = ((part[0] << 8) | part[1]) << 8 | part[2];
        const std::size_t pairs = record.values.size() / 2;
        if (pairs == 0) return std::nullopt;
        // The pairs are an upper bound and a result. The first bound above the version wins, and
        // the last pair serves when none is. With bounds 0x010200 and 0x020000, version 0x010203
        // passes the first and takes the second pair's result. The bounds must be in rising order
        // for this to work.
        std::size_t pick = pairs - 1;
        for (std::size_t p = 0; p < pairs; ++p)
          if (SlotNumber(record.values[2 * p]) > packed) {
            pick = p;
            break;
          }
        packed = SlotNumber(record.values[2 * pick + 1]) & 0xFFFF;
      }
    } else if (flags & kFlagLookup) {
      if (record.strings.size() != 1) return std::nullopt;
      std::string name;
      DeviceAnswer answer;
      // Goes through ReadDeviceOption and not straight to the source, so that derived names such
      // as the capacity level can be looked up too.
      if (!WideToAnsiAlloc(record.strings[0].view(), name) || !ReadDeviceOption(kQueryInteger, source, name, index, answer))
        return std::nullopt;
      bool found = false;
      // Stepping by two with p + 1 in range ignores an odd value at the end. The first matching
      // pair wins.
      for (std::size_t p = 0; p + 1 < record.values.size(); p += 2)
        if (SlotNumber(record.values[p]) == answer.number) {
          packed = SlotNumber(record.values[p + 1]) & 0xFFFF;
          found = true;
          break;
        }
      // A device value that the table does not list gives no setting at all rather than a guessed
      // one.
      if (!found) return std::nullopt;
    } else {
      return std::nullopt;
    }
    return DeviceValue{static_cast<DDMID>(record.kept1), record.value_type, packed, {}};
  }
  if (record.strings.size() != 1) return std::nullopt;
  std::string name;
  DeviceAnswer answer;
  if (!WideToAnsiAlloc(record.strings[0].view(), name) || !ReadDeviceOption(kind, source, name, index, answer))
    return std::nullopt;
  DeviceValue value{static_cast<DDMID>(record.kept1), record.value_type, 0, {}};
  if (!(flags & kFlagAskOnly)) {
    value.number = answer.number;
    value.text = std::move(answer.text);
  }
  return value;
}

// Record numbers start at 1. A record that cannot be read or answered is skipped, so one option
// the device does not know does not lose the others; the result is therefore true in every case.
bool QueryOptionRecords(ModelContext* model, DeviceSource& source, DeviceOptions& out) {
  const std::uint16_t count = RecordCount(model, Kind::kStringTable);
  for (std::uint16_t id = 1; id <= count; ++id) {
    const auto record = Record<DeviceQueryRecord>(model, Kind::kStringTable, id);
    std::uint16_t flags = 0;
    if (!record || GetRecordExtraField(record.get(), flags) != kPclOk) continue;
    // Without the tray flag the index is 0, whatever kept2 holds.
    const std::uint16_t index = (flags & kFlagTrayIndex) ? record->kept2 : 0;
    auto value = QueryOptionRecord(*record, flags, source, index);
    if (!value) continue;
    (record->kept4 == kOptionList ? out.options : out.others).push_back(std::move(*value));
  }
  return true;
}

// Turns the model's condition items into the form EvaluateOptionConditions takes, in the same
// order, because the connectors depend on it.
std::vector<OptionCondition> Conditions(const std::vector<ModelValueItem>& items) {
  std::vector<OptionCondition> out;
  for (const ModelValueItem& item : items) {
    OptionCondition c{item.connector, item.op, item.setting, item.operand.has_value(), item.operand.type, 0, {}};
    if (c.has_operand) {
      if (c.type == model_type::kText) {
        c.text = static_cast<const char16_t*>(item.operand.value);
      } else {
        std::uint8_t slot[4] = {};
        // At most four bytes are copied over a zeroed slot, so a shorter operand is filled up with
        // zeros.
        std::memcpy(slot, item.operand.value, std::min<std::size_t>(item.operand.length, 4));
        // Puts the bytes together lowest first and uses only as many as the type has: bytes 0x34
        // and 0x12 of a two-byte type give 0x1234.
        c.value = ValueSize(c.type, item.operand.length) == 1   ? slot[0]
                  : ValueSize(c.type, item.operand.length) == 2 ? static_cast<std::uint32_t>(slot[0] | slot[1] << 8)
                                                                : static_cast<std::uint32_t>(slot[0] | slot[1] << 8 |
                                                                                             slot[2] << 16 | slot[3] << 24);
      }
    }
    out.push_back(std::move(c));
  }
  return out;
}

// Reads the model's trays and gives each the number the device knows it by. The number depends on
// the installed options, so `options` must already be filled. It stays 0 when no map applies, and
// BuildTrayValues then leaves that tray unmatched.
std::optional<std::vector<ModelTray>> ReadModelTrays(ModelContext* model, std::span<const DeviceValue> options) {
  std::vector<ModelTray> trays;
  const std::uint16_t count = RecordCount(model, Kind::kInputTray);
  const std::uint16_t maps = RecordCount(model, Kind::kValueMap);
  for (std::uint16_t id = 1; id <= count; ++id) {
    const auto record = Record<ModelTrayRecord>(model, Kind::kInputTray, id);
    if (!record) return std::nullopt;
    ModelTray tray{record->key, record->area.first.width, record->area.first.height, record->area.second.width,
                   record->area.second.height, record->papers, 0};
    for (std::uint16_t m = 1; m <= maps; ++m) {
      const auto map = Record<ModelValueMapRecord>(model, Kind::kValueMap, m);
      if (!map) break;
      const int holds = EvaluateOptionConditions(Conditions(map->conditions), options);
      // Conditions that cannot be decided end the search for this tray, so a later map is not used
      // in place of one whose answer is unknown. Conditions that simply do not hold move on to the
      // next map.
      if (holds < 0) break;
      if (holds == 0) continue;
      const auto entry = std::find_if(map->map.begin(), map->map.end(),
                                      [&](const ModelThreeKey& k) { return k.tray == tray.source; });
      // A map that holds but does not name this tray does not end the search.
      if (entry != map->map.end()) {
        tray.device_tray = entry->value;
        break;
      }
    }
    trays.push_back(std::move(tray));
  }
  return trays;
}

// One tray as the device reports it, with both sources brought to the same units. The index is the
// device's own tray number, which is matched with ModelTray's device_tray.
struct DeviceTrayRecord {
  std::int32_t index = 0;
  std::int32_t direction = 0;
  std::int32_t feed = 0;   // micrometres
  std::int32_t cross = 0;  // micrometres
  std::u16string media;
};

// Reads the count first and then five values for each position. One unreadable value fails the
// whole list, so no tray is reported in part. On the monitor each of these reads fetches the tray
// table again.
std::optional<std::vector<DeviceTrayRecord>> ReadDeviceTrays(DeviceSource& source) {
  DeviceAnswer count;
  if (!ReadDeviceOption(kQueryInteger, source, "NumberOfInputTray", 0, count)) return std::nullopt;
  // A count no printer has is not taken as a loop bound.
  if (count.number > vorl::kTrayRecords * 4) return std::nullopt;
  std::vector<DeviceTrayRecord> trays;
  for (std::uint16_t i = 0; i < count.number; ++i) {
    DeviceAnswer a[5];
    if (!ReadDeviceOption(kQueryInteger, source, "InputTrayIndex", i, a[0]) ||
        !ReadDeviceOption(kQueryInteger, source, "InputTrayMediaDirection", i, a[1]) ||
        !ReadDeviceOption(kQueryInteger, source, "InputTrayMediaDimFeedDirChosen", i, a[2]) ||
        !ReadDeviceOption(kQueryInteger, source, "InputTrayMediaDimXFeedDirChosen", i, a[3]) ||
        !ReadDeviceOption(kQueryText, source, "InputTrayMediaType", i, a[4]))
      return std::nullopt;
    // The monitor's dimensions are multiplied by 100 to give micrometres: 2100 becomes 210000, or
    // 210 mm. The module's are taken as they are.
    const std::int64_t scale = source.IsMonitor() ? 100 : 1;
    const auto dimension = [&](std::uint32_t v) {
      // The number was stored unsigned, so the sign is restored first. The product is formed in 64
      // bits and clamped, because a large value times 100 would overflow 32 bits.
      const std::int64_t d = static_cast<std::int64_t>(static_cast<std::int32_t>(v)) * scale;
      return static_cast<std::int32_t>(std::clamp<std::int64_t>(d, INT32_MIN, INT32_MAX));
    };
    trays.push_back({static_cast<std::int32_t>(a[0].number), static_cast<std::int32_t>(a[1].number),
                     dimension(a[2].number), dimension(a[3].number), std::move(a[4].text)});
  }
  return trays;
}

// Joins the device's trays to the model's and appends six values for each device tray: paper,
// width, length, feed direction, media and custom media name. Fails if the model has no papers,
// media or trays, or if the device's trays cannot be read.
bool BuildTrayValues(ModelContext* model, DeviceSource& source, std::span<const CustomPaperEntry> custom,
                     DeviceOptions& out) {
  std::vector<PaperTableEntry> papers;
  for (std::uint16_t id = 1, n = RecordCount(model, Kind::kPaper); id <= n; ++id) {
    const auto paper = Record<ModelPaperRecord>(model, Kind::kPaper, id);
    if (!paper) return false;
    // Stores the short side as the width, whichever way round the model gives the size;
    // MatchTrayPaperSize sorts the device's sides in the same way.
    const auto [w, l] = std::minmax(paper->size.first.width, paper->size.first.height);
    papers.push_back({paper->key, w, l});
  }
  std::vector<MediaTableEntry> media;
  for (std::uint16_t id = 1, n = RecordCount(model, Kind::kByteSetting); id <= n; ++id) {
    const auto record = Record<ModelByteSettingRecord>(model, Kind::kByteSetting, id);
    if (!record) return false;
    media.push_back({record->key, std::u16string(record->name.view())});
  }
  // Uses out.options, so QueryOptionRecords must have run on the same `out` before.
  const auto trays = ReadModelTrays(model, out.options);
  if (papers.empty() || media.empty() || !trays || trays->empty()) return false;
  const auto device = ReadDeviceTrays(source);
  if (!device) return false;
  const bool long_feed = HasModelFeature(model->model, ModelFeature::kTrayAreaTurned);
  for (const DeviceTrayRecord& d : *device) {
    const std::size_t first = out.trays.size();
    // The six places are added before the tray is matched, so a device tray with no counterpart
    // keeps six default values and the groups of later trays stay at multiples of six.
    out.trays.resize(first + 6);
    const auto tray = std::find_if(trays->begin(), trays->end(), [&](const ModelTray& t) {
      // 0 marks a model tray without a device number and must not match a device that reports
      // index 0.
      return t.device_tray != 0 && static_cast<std::int32_t>(t.device_tray) == d.index;
    });
    TraySettingIds ids{};
    if (tray == trays->end() || !GetTraySettingIds(tray->source, ids)) continue;
    const std::uint16_t paper = MatchTrayPaperSize(d.feed, d.cross, *tray, papers, custom);
    std::uint16_t width = 0, length = 0;
    // A negative dimension means there is no usable size, and width and length stay 0.
    if (d.feed >= 0 && d.cross >= 0) {
      const auto [small, large] = std::minmax(d.feed, d.cross);
      // Micrometres become tenths of a millimetre, so 297000 gives 2970. The limit keeps a huge
      // size from wrapping round in 16 bits.
      width = static_cast<std::uint16_t>(std::min(small / 100, 0xFFFF));
      length = static_cast<std::uint16_t>(std::min(large / 100, 0xFFFF));
    }
    std::u16string custom_name;
    const std::uint16_t media_type = MatchTrayMediaType(d.media, media, custom_name);
    // Taken after the resize, which may move the vector's storage; nothing is appended while the
    // pointer is in use.
    DeviceValue* v = &out.trays[first];
    v[0] = {ids.paper, 3, paper, {}};
    v[1] = {ids.width, 3, width, {}};
    v[2] = {ids.length, 3, length, {}};
    v[3] = {ids.direction, 3, TrayFeedDirection(static_cast<std::uint32_t>(d.direction), d.feed, d.cross, long_feed), {}};
    v[4] = {ids.media, 3, media_type, {}};
    // Only media types 13 to 17 have a setting for a name. Without one, or with an empty name, the
    // sixth value stays at its default.
    if (const auto name_id = CustomMediaNameSettingId(media_type); name_id && !custom_name.empty())
      v[5] = {*name_id, 6, 0, std::move(custom_name)};
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------- public forms

std::optional<MonitorTrayTable> ParseMonitorTrayTable(std::span<const std::uint8_t> value) {
  vbytes::ByteReader reader(value);
  std::uint32_t count = 0;
  if (!reader.u32(count) || count == kMonitorNoData) return std::nullopt;
  // The count must fit the value: rows past its end are never read.
  if (reader.remaining() / kMonitorTrayRowBytes < count) return std::nullopt;
  MonitorTrayTable rows(count);
  for (MonitorTrayRow& row : rows) {
    // This is the order of the fields in the value, with the direction last. Every field has to be
    // read, including the one not used, to keep the following ones in place.
    std::uint32_t* fields[] = {&row.tray, &row.capacity_class, &row.capacity_variant, &row.media_code,
                               &row.unread, &row.feed,          &row.cross,            &row.direction};
    for (std::uint32_t* f : fields)
      if (!reader.u32(*f)) return std::nullopt;
  }
  return rows;
}

// A code not in the table gets the first row's name, so the result is never empty.
std::u16string_view MonitorMediaTypeName(std::uint32_t code) {
  for (const MediaCode& m : MonitorMediaTypeTable)
    if (m.code == code) return m.name;
  return MonitorMediaTypeTable[0].name;
}

// The single entry for reading an option from either source. Names whose answer is derived are
// handled first, then the monitor's tray table, and what is left is read directly by its kind. The
// derived names always answer with a number and do not look at `kind`.
bool ReadDeviceOption(std::uint8_t kind, DeviceSource& source, std::string_view name, std::uint16_t index,
                      DeviceAnswer& out) {
  if (name == "InputTrayMaxCapacityLevel") {
    auto level = source.IsMonitor() ? MonitorCapacityLevel(source, index) : ModuleCapacityLevel(source, index);
    if (!level) return false;
    // The first cassette counts as standard unless it is the small kind.
    const bool known = source.IsMonitor() || *level != 0;
    // For index 1, level 3 becomes 0, and 4 or 5 becomes 1. Level 0 also becomes 1 on the monitor
    // but stays 0 on the module.
    if (index == 1 && known) level = *level == 3 ? 0u : 1u;
    out.number = *level;
    return true;
  }
  if (name == "InTrayEx1" || name == "InTrayEx2") {
    const auto count = TrayCount(source);
    if (!count) return false;
    // The two answers together encode the count: 3 sets the first alone, 4 the second alone and 5
    // both. Above 5 only the second is set.
    out.number = name == "InTrayEx1" ? (*count == 3 || *count == 5) : (*count >= 4);
    return true;
  }
  if (source.IsMonitor())
    if (const auto answered = ReadMonitorTrayValue(kind, source, name, index, out)) return *answered;
  switch (kind) {
    case kQueryBoolean: return source.Boolean(name, index, out.number);
    case kQueryInteger: {
      std::int32_t v = 0;
      if (!source.Integer(name, index, v)) return false;
      // Negative numbers keep their bit pattern; ReadDeviceTrays and Extend bring the sign back
      // where it matters.
      out.number = static_cast<std::uint32_t>(v);
      return true;
    }
    case kQueryUnsigned: return source.Unsigned(name, index, out.number);
    case kQueryText: return source.Text(name, index, out.text);
    default: return false;
  }
}

// Tries the model's standard papers first, then the custom papers, then the range of sizes the
// tray takes, and returns the no-match value if nothing fits. The two sides are sorted first, so
// the feed orientation plays no part.
std::uint16_t MatchTrayPaperSize(std::int32_t feed, std::int32_t cross, const ModelTray& tray,
                                 std::span<const PaperTableEntry> papers, std::span<const CustomPaperEntry> custom) {
  if (feed < 0 || cross < 0) return kNoMatchingPaper;
  const auto [small, large] = std::minmax(feed, cross);
  const std::int32_t width = small / 100, length = large / 100;
  for (const PaperTableEntry& p : papers) {
    if (IsCustomPaperId(p.paper)) continue;
    // Standard sizes must match exactly: 210000 by 297000 micrometres fits a table entry of 2100
    // by 2970 and no other.
    if (std::int32_t{p.width} * 100 != small || std::int32_t{p.length} * 100 != large) continue;
    if (std::find(tray.papers.begin(), tray.papers.end(), p.paper) != tray.papers.end()) return p.paper;
    // The tray does not take this paper. The search of the standard papers stops here, but the
    // size may still match a custom paper or the tray's range.
    break;
  }
  for (const CustomPaperEntry& c : custom) {
    const std::int64_t dw = std::int64_t{c.width} * 100 - small, dl = std::int64_t{c.length} * 100 - large;
    // Custom papers may be off by up to 1 mm on each side: a width of 1000 in the table accepts
    // 99000 to 101000. The first one within reach wins, so their order matters when two are close.
    if (dw >= -1000 && dw <= 1000 && dl >= -1000 && dl <= 1000) return c.paper;
  }
  // Both ends of the range are included. The limits are compared in tenths of a millimetre, after
  // the device's size has been rounded down.
  if (width >= tray.min_width && width <= tray.max_width && length >= tray.min_length && length <= tray.max_length)
    return kTrayCustomRangePaper;
  return kNoMatchingPaper;
}

std::uint16_t MatchTrayMediaType(std::u16string_view device_name, std::span<const MediaTableEntry> media,
                                 std::u16string& custom_name) {
  // Cleared first, so a result without a custom name does not leave the caller with an older one.
  custom_name.clear();
  for (const MediaTableEntry& m : media) {
    // Ids 13 to 17 are matched by prefix and must be followed by a bracketed name. The other ids
    // need the whole name to be equal.
    if (m.id < 13 || m.id > 17) {
      if (device_name == m.name) return m.id;
      continue;
    }
    if (!device_name.starts_with(m.name) || device_name.size() <= m.name.size() || device_name[m.name.size()] != u'(')
      continue;
    const std::size_t open = m.name.size();
    // The last closing bracket is used, so a name with brackets of its own survives: for the model
    // name "Custom", "Custom(A(b))" gives "A(b)".
    const std::size_t close = device_name.rfind(u')');
    if (close == std::u16string_view::npos || close < open) return kUnknownMediaType;
    custom_name = std::u16string(device_name.substr(open + 1, close - open - 1));
    return m.id;
  }
  return kUnknownMediaType;
}

// Gives 2 or 1. For device direction 1 the sides decide: feed 210000 and cross 297000 give 2, or 1
// with long_feed, and equal sides give 2 both ways. For other directions, 2 gives 2, or 3 does
// with long_feed, and the rest give 1.
std::uint16_t TrayFeedDirection(std::uint32_t device_direction, std::int32_t feed, std::int32_t cross,
                                bool long_feed) {
  if (device_direction == 1) return (long_feed ? feed >= cross : feed <= cross) ? 2 : 1;
  return device_direction == (long_feed ? 3u : 2u) ? 2 : 1;
}

namespace {

// Returns 1 or 0 for the comparison and -1 for an operator it does not know, which the callers
// pass on as undecidable. Several operator codes share plain equality.
int CompareNumbers(std::uint8_t op, std::int64_t a, std::int64_t b) {
  switch (op) {
    case 1: case 7: case 8: case 10: case 11: case 12: return a == b;
    case 2: return a != b;
    case 3: return a > b;
    case 4: return a >= b;
    case 5: return a < b;
    case 6: return a <= b;
    default: return -1;
  }
}

// Widens a stored number according to its type, so that signed and unsigned values compare
// correctly: 0xFFFF is -1 as type 2 and 65535 as type 3.
std::int64_t Extend(std::uint16_t type, std::uint32_t v) {
  switch (type) {
    case 2: return static_cast<std::int16_t>(v);
    case 4: case 10: return static_cast<std::int32_t>(v);
    case 3: return static_cast<std::uint16_t>(v);
    case 8: return static_cast<std::uint8_t>(v);
    default: return v;
  }
}

int CompareConditionValue(const OptionCondition& c, const DeviceValue& entry) {
  // Values of different types are not converted to each other; the condition counts as
  // undecidable.
  if (c.type != entry.type) return -1;
  switch (c.type) {
    case 2: case 3: case 4: case 5: case 8: case 10:
      // As the model writes it: the reported setting, the operator, the operand.
      return CompareNumbers(c.op, Extend(c.type, entry.number), Extend(c.type, c.value));
    case 1:
      if (c.op != 1 && c.op != 2) return -1;
      // Operator 1 asks for equality and 2 for inequality, so one comparison serves both: the
      // condition holds when "is equal" agrees with "operator is 1". Ordering operators are
      // refused for this type.
      return (c.value == entry.number) == (c.op == 1);
    case 6:
      if (c.op != 1 && c.op != 2) return -1;
      return (c.text == entry.text) == (c.op == 1);
    default: return -1;
  }
}

}  // namespace

// Returns a positive number when the conditions hold, 0 when they do not, and -1 when an option is
// missing or cannot be compared. Connector 2 links alternatives, 3 and 4 end a group, and other
// connectors require the next condition too. The first group that holds decides. With connectors
// 2, 1, 3 the meaning is (first or second) and third; if the first and third hold, the second is
// skipped and the result is 2.
int EvaluateOptionConditions(std::span<const OptionCondition> conditions, std::span<const DeviceValue> options) {
  if (conditions.empty()) return 1;
  int count = 0;
  for (std::size_t i = 0; i < conditions.size(); ++i) {
    const OptionCondition& c = conditions[i];
    // A condition without an operand counts as not holding.
    int holds = 0;
    if (c.has_operand) {
      const auto entry = std::find_if(options.begin(), options.end(), [&](const DeviceValue& v) { return v.id == c.setting; });
      if (entry == options.end()) return -1;
      holds = CompareConditionValue(c, *entry);
      if (holds < 0) return -1;
    }
    if (holds) {
      ++count;
      if (c.connector == 3 || c.connector == 4) return count;
      // One alternative held, so the rest of the chain is passed over without being evaluated; a
      // missing option among them therefore does not make the result -1. The chain ends with the
      // first member whose connector is not 2.
      if (c.connector == 2) {
        while (i + 1 < conditions.size() && conditions[i + 1].connector == 2) ++i;
        if (i + 1 < conditions.size()) {
          ++i;  // the chain's last member
          if (conditions[i].connector == 3 || conditions[i].connector == 4) return count;
        }
      }
      continue;
    }
    // This alternative failed, but the next one in the chain may still hold.
    if (c.connector == 2) continue;
    // The group has failed. Its count is dropped and the rest is skipped up to the condition that
    // ends it, so the next round starts with the following group. If there is none, the result is
    // 0.
    count = 0;
    while (i < conditions.size() && conditions[i].connector != 3 && conditions[i].connector != 4) ++i;
  }
  return count;
}

bool HasDeviceDerivedSetting(std::span<const std::uint16_t> ids) {
  for (std::uint16_t id : ids) {
    // The list ends at the first 0, so ids after it are not looked at.
    if (id == 0) break;
    const DDMID setting = vorl::to_ddmid(id);
    // The device options, the trays' paper, feed and media, and the names
    // of the custom media types.
    const bool tray = id >= vorl::to_u16(vorl::tray_paper(0)) && id < vorl::to_u16(vorl::tray_paper_width(0));
    const bool media_name = id >= vorl::to_u16(vorl::custom_media_name(0)) &&
                            id < vorl::to_u16(vorl::custom_media_name(vorl::kCustomMediaNames));
    if (vorl::is_device_option(setting) || tray || media_name) return true;
  }
  return false;
}

std::optional<DDMID> CustomMediaNameSettingId(std::uint16_t media_type) {
  if (media_type < 13 || media_type > 17) return std::nullopt;
  // Media types 13 to 17 map in order to the five custom names: 13 gives the first and 17 the
  // fifth.
  return vorl::nth_id(DDMID::CustomMediaName1, media_type - 13u);
}

// Decides which source a query uses. Any failure to read the printer's data answers false, which
// sends QueryDeviceOptions to the module.
bool IsLocalBidiPort(HANDLE printer) {
  DWORD needed = 0;
  (void)GetPrinterW(printer, 2, nullptr, 0, &needed);
  // The first call is expected to fail and only reports the size. A size too small for the
  // structure means that there is nothing to read.
  if (needed < sizeof(PRINTER_INFO_2W)) return false;
  // 64-bit elements give the structure the alignment its pointers need. The size is rounded up, so
  // 100 bytes take 13 elements.
  std::vector<std::uint64_t> buffer((needed + 7) / 8);
  if (!GetPrinterW(printer, 2, reinterpret_cast<LPBYTE>(buffer.data()), needed, &needed)) return false;
  const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
  // The port name alone is not enough; the bidirectional attribute must be set on the printer too.
  if (!info->pPortName || !(info->Attributes & PRINTER_ATTRIBUTE_ENABLE_BIDI)) return false;
  const std::u16string_view port(info->pPortName);
  return port == u"LPT1:" || port == u"LPT2:" || port == u"LPT3:" || port.starts_with(u"USB");
}

// Returns the options, tray values and address together, or nothing. For a local printer the
// address stays empty, as only the module is asked for it.
std::optional<DeviceOptions> QueryDeviceOptions(const DeviceQueryTarget& target,
                                                std::span<const CustomPaperEntry> custom) {
  if (!target.model || !target.model->model) return std::nullopt;
  DeviceOptions out;
  std::unique_ptr<DeviceSource> source;
  if (IsLocalBidiPort(target.printer)) {
    source = std::make_unique<MonitorSource>(target.printer);
  } else {
    const auto info = BuildDeviceCommInfo(target.model->model);
    if (!info) return std::nullopt;
    const kvzadc::DeviceHandle device = OpenDeviceForQuery(target, *info, kOptionQueryMode);
    if (!device) return std::nullopt;
    // Takes over the handle at once, so the returns below close the device.
    source = std::make_unique<ModuleSource>(device);
    std::u16string address;
    // The address is shown and used for the web page: only a plain address
    // or host name from the device is taken.
    if (!source->Text(kvzadc::kNetworkAddress, 0, address)) return std::nullopt;
    std::string ansi;
    if (!WideToAnsiAlloc(address, ansi) || PrinterWebPageUrl(ansi).empty()) return std::nullopt;
    out.address = std::move(address);
  }
  // The order matters: the tray values are built from the options collected here.
  if (!QueryOptionRecords(target.model, *source, out)) return std::nullopt;
  if (!BuildTrayValues(target.model, *source, custom, out)) return std::nullopt;
  return out;
}

// Asks the module whatever port the printer uses, without the choice of source made for the
// options. The stored address is passed along as the one to try; an empty one is simply not set.
std::optional<std::u16string> QueryWebPageAddress(const DeviceQueryTarget& target, std::u16string_view stored) {
  if (!target.model || !target.model->model) return std::nullopt;
  const auto info = BuildDeviceCommInfo(target.model->model);
  std::string tried;
  if (!info || !WideToAnsiAlloc(stored, tried)) return std::nullopt;
  const kvzadc::DeviceHandle device = OpenDeviceForQuery(target, *info, kWebPageMode, &tried);
  if (!device) return std::nullopt;
  ModuleSource source(device);  // closes the device
  std::u16string address;
  // Applies the limit before the address is handed out: 31 characters pass and 32 are refused.
  if (!source.Text(kvzadc::kNetworkAddress, 0, address) || address.empty() || address.size() >= kWebAddressChars)
    return std::nullopt;
  return address;
}

}  // namespace vorlui
