// What the printer says is installed: its options, the paper and media in
// each of its trays and its network address, as setting values for the
// device page. The answers come from the language monitor's printer data
// ("LM_*") on a local bidirectional port, else from the device-communication
// module the model names, which is bound from the driver's own directory
// only and loaded for each call.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pclcommon/model/model_context.h"
#include "vorldata/setting_ids.h"
#include "vplat/windows.h"

namespace vorlui {

// One setting value the printer reported: a number (types up to 4 bytes)
// or a text (type 6).
struct DeviceValue {
  vorl::DDMID id = vorl::DDMID::None;  // None: an empty entry, skipped
  std::uint16_t type = 0;
  std::uint32_t number = 0;
  std::u16string text;
};

struct DeviceOptions {
  std::optional<std::u16string> address;  // none when the language monitor answered
  std::vector<DeviceValue> options;       // installed options, applied through the rules
  std::vector<DeviceValue> trays;         // six entries a device tray
  std::vector<DeviceValue> others;
};

// A user-defined paper size the printer may hold: 0.1 mm, width the shorter.
struct CustomPaperEntry {
  std::uint16_t paper = 0;
  std::uint16_t width = 0;
  std::uint16_t length = 0;
};

// ---------------------------------------------------------------- the language monitor's tray table

// A row of "LM_InputTray" (32 bytes, eight little-endian u32).
struct MonitorTrayRow {
  std::uint32_t tray = 0;  // counted from 1
  std::uint32_t capacity_class = 0;
  std::uint32_t capacity_variant = 0;
  std::uint32_t media_code = 0;
  std::uint32_t unread = 0;
  std::uint32_t feed = 0;   // 0.1 mm
  std::uint32_t cross = 0;  // 0.1 mm
  std::uint32_t direction = 0;
};
inline constexpr std::size_t kMonitorTrayRowBytes = 32;
static_assert(sizeof(MonitorTrayRow) == kMonitorTrayRowBytes);
// "LM_InputTray": a u32 row count, then the rows.
using MonitorTrayTable = std::vector<MonitorTrayRow>;

// The rows of the table; nothing when the monitor has no data (count
// 0xFFFFFFFF) or when the value is shorter than its count claims.
[[nodiscard]] std::optional<MonitorTrayTable> ParseMonitorTrayTable(std::span<const std::uint8_t> value);

// The name of a monitor media type code; "Anything" for an unknown one.
[[nodiscard]] std::u16string_view MonitorMediaTypeName(std::uint32_t code);

// ---------------------------------------------------------------- where the answers come from

// The raw answers of one source, by option name and tray index.
class DeviceSource {
 public:
  virtual ~DeviceSource() = default;
  // True for the language monitor.
  [[nodiscard]] virtual bool IsMonitor() const = 0;
  [[nodiscard]] virtual bool Boolean(std::string_view name, std::uint16_t index, std::uint32_t& out) = 0;
  [[nodiscard]] virtual bool Integer(std::string_view name, std::uint16_t index, std::int32_t& out) = 0;
  [[nodiscard]] virtual bool Unsigned(std::string_view name, std::uint16_t index, std::uint32_t& out) = 0;
  // A text of fewer than 256 characters.
  [[nodiscard]] virtual bool Text(std::string_view name, std::uint16_t index, std::u16string& out) = 0;
  // The monitor's tray table; nothing for the module or without data.
  [[nodiscard]] virtual std::optional<MonitorTrayTable> Trays() { return std::nullopt; }
};

// Query kinds of the device query records.
inline constexpr std::uint8_t kQueryBoolean = 1;
inline constexpr std::uint8_t kQueryInteger = 4;
inline constexpr std::uint8_t kQueryUnsigned = 5;
inline constexpr std::uint8_t kQueryText = 6;
inline constexpr std::uint8_t kQueryComputed = 129;

struct DeviceAnswer {
  std::uint32_t number = 0;
  std::u16string text;
};

// One option by name, with the names the driver answers itself from others
// ("InputTrayMaxCapacityLevel", "InTrayEx1", "InTrayEx2") and the monitor's
// tray names from its tray table: true with the answer.
[[nodiscard]] bool ReadDeviceOption(std::uint8_t kind, DeviceSource& source, std::string_view name,
                                    std::uint16_t index, DeviceAnswer& out);

// ---------------------------------------------------------------- matching a tray to the model

struct PaperTableEntry {
  std::uint16_t paper = 0;
  std::uint16_t width = 0;  // 0.1 mm, the shorter side
  std::uint16_t length = 0;
};

struct ModelTray {
  std::uint16_t source = 0;  // the paper source value (a DMBIN code)
  std::uint16_t min_width = 0, min_length = 0, max_width = 0, max_length = 0;  // 0.1 mm
  std::vector<std::uint16_t> papers;
  std::uint16_t device_tray = 0;  // 0: none
};

// Paper ids for a tray's size: 273 for none that fits, 275 for a size within
// the tray's custom range.
inline constexpr std::uint16_t kNoMatchingPaper = 273;
inline constexpr std::uint16_t kTrayCustomRangePaper = 275;

// The paper for device dimensions in micrometres.
[[nodiscard]] std::uint16_t MatchTrayPaperSize(std::int32_t feed, std::int32_t cross, const ModelTray& tray,
                                               std::span<const PaperTableEntry> papers,
                                               std::span<const CustomPaperEntry> custom);

struct MediaTableEntry {
  std::uint16_t id = 0;
  std::u16string name;
};
// Media type 28 when nothing matches.
inline constexpr std::uint16_t kUnknownMediaType = 28;

// The media type of a device media name, and for a user's own type (13-17)
// written "<type name>(<user name>)" the user's name.
[[nodiscard]] std::uint16_t MatchTrayMediaType(std::u16string_view device_name,
                                               std::span<const MediaTableEntry> media, std::u16string& custom_name);

// The feed direction setting (1 or 2) for a device direction; `long_feed`
// is bit 31 of the model's feature word 1.
[[nodiscard]] std::uint16_t TrayFeedDirection(std::uint32_t device_direction, std::int32_t feed, std::int32_t cross,
                                              bool long_feed);

// A condition of a value map against the options the printer reported: -1
// for an error, 0 false, else how many conditions held in the rule that
// decided.
struct OptionCondition {
  std::uint8_t connector = 0;
  std::uint8_t op = 0;
  vorl::DDMID setting = vorl::DDMID::None;
  bool has_operand = false;
  std::uint16_t type = 0;
  std::uint32_t value = 0;
  std::u16string text;
};
[[nodiscard]] int EvaluateOptionConditions(std::span<const OptionCondition> conditions,
                                           std::span<const DeviceValue> options);

// ---------------------------------------------------------------- the query

// The settings a device query answers into: installed options, the tray
// details and the custom media names (the device page then forgets the
// address it showed).
[[nodiscard]] bool HasDeviceDerivedSetting(std::span<const std::uint16_t> ids);

// The custom media type's name setting (types 13-17).
[[nodiscard]] std::optional<vorl::DDMID> CustomMediaNameSettingId(std::uint16_t media_type);

// The language monitor answers for a printer on LPT1:-LPT3: or a USB port
// with bidirectional printing on.
[[nodiscard]] bool IsLocalBidiPort(HANDLE printer);

struct DeviceQueryTarget {
  HWND owner = nullptr;
  HANDLE printer = nullptr;
  ModelContext* model = nullptr;
  std::u16string port;
  std::u16string model_name;
};

// The printer's network address for its web page, asked through the
// device-communication module as the option query asks (the module bound
// by the same path, the device opened in the web-page mode with the stored
// address to try first, and closed again); nothing when it cannot be had
// or is 32 characters or longer.
[[nodiscard]] std::optional<std::u16string> QueryWebPageAddress(const DeviceQueryTarget& target,
                                                                std::u16string_view stored);

// Asks the printer; nothing when any step fails.
[[nodiscard]] std::optional<DeviceOptions> QueryDeviceOptions(const DeviceQueryTarget& target,
                                                              std::span<const CustomPaperEntry> custom);

}  // namespace vorlui
