// The device-communication module's stand-in over the SNMP device probe.
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

#include "qeldcm/kvzadc.h"
#include "qelprobe3/dsq_api.h"

namespace {

using kvzadc::DeviceHandle;

// Answers the KVZADC calls by passing them on to an SNMP probe handle, one for each opened Device.
// The handle a caller holds is the Device's address as a number, and Find checks it against
// g_devices, the shared set under g_lock, before a call uses it. Control runs from open, through
// an optional try address, to selection, which contacts the device and refreshes its options; the
// value calls are refused until a selection has succeeded. Closing gives back the probe and ends
// the handle.
struct Device {
  CDSQHandle* probe = nullptr;
  std::string address;
  std::string try_address;
  bool selected = false;
};

// Devices live longer than one load of the module: the drivers load it for
// every call. Once a device was opened the module stays for the process, as
// the SNMP library below it keeps process-wide state that it cannot give
// back.
std::mutex g_lock;
std::set<Device*> g_devices;
bool g_pinned = false;
WCHAR g_self_path[MAX_PATH] = {};

// The number is only compared with the set's pointers, not read through, so 0 or an unknown handle
// gives null. g_lock is not recursive: a caller that already holds it would block here.
Device* Find(DeviceHandle handle) {
  auto* device = reinterpret_cast<Device*>(static_cast<std::uintptr_t>(handle));
  std::lock_guard hold(g_lock);
  return g_devices.count(device) ? device : nullptr;
}

// "IP_<address>" with an optional ":<UDP port>".
bool ParsePort(std::string_view port, std::string& address, ULONG& udp_port) {
  if (!port.starts_with("IP_")) return false;
  port.remove_prefix(3);
  udp_port = 161;
  const std::size_t colon = port.rfind(':');
  if (colon != std::string_view::npos) {
    // After a colon the number must be there: counting from 0 lets the last range check refuse
    // "IP_host:".
    udp_port = 0;
    for (char c : port.substr(colon + 1)) {
      // Testing the range before each digit keeps the sum small: 70000 leaves the loop and fails
      // the last check, 700000 is refused at its sixth digit.
      if (c < '0' || c > '9' || udp_port > 65535) return false;
      udp_port = udp_port * 10 + static_cast<ULONG>(c - '0');
    }
    port = port.substr(0, colon);
  }
  address = port;
  return !address.empty() && udp_port > 0 && udp_port <= 65535;
}

bool IsObjectId(const char* text) {
  if (!text || !text[0]) return false;
  for (const char* c = text; *c; ++c)
    if ((*c < '0' || *c > '9') && *c != '.') return false;
  return true;
}

}  // namespace

extern "C" {

VPLAT_EXPORT DeviceHandle KVZADC_OpenDevice(const char*, const char*, DWORD) {
  auto* device = new Device;
  if (DSQInit(&device->probe) != NTlxResult::eSuccess) {
    delete device;
    return 0;
  }
  std::lock_guard hold(g_lock);
  // The extra reference is never given back, which keeps the module loaded. It is taken only after
  // the probe started, and a failed load leaves g_pinned false, so the next open tries again.
  if (!g_pinned && g_self_path[0]) g_pinned = LoadLibraryW(g_self_path) != nullptr;
  g_devices.insert(device);
  return reinterpret_cast<std::uintptr_t>(device);
}

VPLAT_EXPORT DWORD KVZADC_CloseDevice(DeviceHandle handle) {
  Device* device = Find(handle);
  if (!device) return kvzadc::kNoDevice;
  DSQUnInit(device->probe);
  {
    std::lock_guard hold(g_lock);
    g_devices.erase(device);
  }
  delete device;
  return 0;
}

// The try address is copied and matters only to a later selection. The language and mode are
// accepted without being stored.
VPLAT_EXPORT DWORD KVZADC_SetAttribute(DeviceHandle handle, const char* name, const void* value) {
  Device* device = Find(handle);
  if (!device) return kvzadc::kNoDevice;
  if (!name || !value) return kvzadc::kUnknownName;
  const std::string_view n(name);
  if (n == kvzadc::kTryAddress) {
    device->try_address = static_cast<const char*>(value);
    return 0;
  }
  return n == kvzadc::kLangId || n == kvzadc::kMode ? 0 : kvzadc::kUnknownName;
}

VPLAT_EXPORT DWORD KVZADC_SelectDevice(DeviceHandle handle, HWND, const char* port, const char*, const char* identity) {
  Device* device = Find(handle);
  if (!device) return kvzadc::kNoDevice;
  std::string address;
  ULONG udp_port = 161;
  if (!port || !ParsePort(port, address, udp_port)) {
    // The try address is a fallback: a port that parses wins over it, and without either no
    // request is sent.
    if (device->try_address.empty()) return kvzadc::kNotSelected;
    address = device->try_address;
  }
  // Two seconds per try, the port in the high half of the second parameter.
  if (DSQInitDevice(device->probe, address.c_str(), 1, 2000, udp_port << 16) != NTlxResult::eSuccess)
    return kvzadc::kProbeFailed;
  // The drivers hand on what their model names here; only an object id is
  // checked against the device's identity.
  if (IsObjectId(identity) && !DSQIsSupportedOID(device->probe, identity)) return kvzadc::kNotSelected;
  if (DSQRefreshOptions(device->probe) != NTlxResult::eSuccess) return kvzadc::kProbeFailed;
  device->address = address;
  // Set last, so a first selection that fails at any step above leaves the value calls answering
  // kNotSelected.
  device->selected = true;
  return 0;
}

VPLAT_EXPORT DWORD KVZADC_GetValueBoolean(DeviceHandle handle, const char* name, WORD index, WORD* value) {
  Device* device = Find(handle);
  if (!device || !device->selected) return kvzadc::kNotSelected;
  // The probe's answer goes through a local, so the caller's value stays untouched on failure and
  // any non-zero answer, such as -1, becomes 1.
  SHORT answer = 0;
  if (!name || !value || DSQGetOptionValueBoolean(device->probe, name, index, &answer) != NTlxResult::eSuccess)
    return kvzadc::kUnknownName;
  *value = answer ? 1 : 0;
  return 0;
}

VPLAT_EXPORT DWORD KVZADC_GetValueInteger(DeviceHandle handle, const char* name, WORD index, LONG* value) {
  Device* device = Find(handle);
  if (!device || !device->selected) return kvzadc::kNotSelected;
  if (!name || !value || DSQGetOptionValueInteger(device->probe, name, index, value) != NTlxResult::eSuccess)
    return kvzadc::kUnknownName;
  return 0;
}

VPLAT_EXPORT DWORD KVZADC_GetValueUInteger(DeviceHandle handle, const char* name, WORD index, DWORD* value) {
  Device* device = Find(handle);
  if (!device || !device->selected) return kvzadc::kNotSelected;
  ULONG answer = 0;
  if (!name || !value || DSQGetOptionValueUInteger(device->probe, name, index, &answer) != NTlxResult::eSuccess)
    return kvzadc::kUnknownName;
  *value = answer;
  return 0;
}

VPLAT_EXPORT DWORD KVZADC_GetValueString(DeviceHandle handle, const char* name, WORD index, char* buffer) {
  Device* device = Find(handle);
  if (!device || !device->selected) return kvzadc::kNotSelected;
  if (!name || !buffer) return kvzadc::kUnknownName;
  // Filled locally first: on failure the caller's buffer is not written, and on success only the
  // text and its terminator are.
  char text[kvzadc::kValueStringBytes] = {};
  if (std::string_view(name) == kvzadc::kNetworkAddress) {
    // 255 bytes still fit with the terminator; 256 do not.
    if (device->address.size() >= sizeof text) return kvzadc::kNoRoom;
    std::memcpy(text, device->address.c_str(), device->address.size() + 1);
  } else if (DSQGetOptionValueString(device->probe, name, index, text) != NTlxResult::eSuccess) {
    return kvzadc::kUnknownName;
  }
  text[sizeof text - 1] = '\0';
  std::memcpy(buffer, text, std::strlen(text) + 1);
  return 0;
}

}  // extern "C"

namespace {

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  // A return of MAX_PATH means the path was cut off. It is emptied then, and an empty path makes
  // the open skip the pinning.
  if (reason == DLL_PROCESS_ATTACH && GetModuleFileNameW(instance, g_self_path, MAX_PATH) >= MAX_PATH)
    g_self_path[0] = 0;
  return TRUE;
}

}  // namespace

VPLAT_DLL_ENTRY(DllMain)
