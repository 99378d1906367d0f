// The wrappers of the device-communication module: load by the stored path,
// call, free.
#include "pscommon/outside/device_comm.h"

#include <cstring>
#include <mutex>
#include <string>
#include <string_view>

#include "drivershared/handles.h"
#include "pscommon/module/module.h"
#include "pscommon/text/string_list.h"

namespace pscommon {
namespace {

// The longest path kept, without its terminator.
constexpr std::size_t kMaxPath = 259;

std::mutex g_lock;
std::string g_path;

// A plain file name in the module's own directory: a caller cannot make the
// module load code from anywhere else.
bool IsInModuleDirectory(std::string_view path) {
  char directory[MAX_PATH] = {};
  if (!GetDriverDirectoryA(directory, sizeof directory)) return false;
  const std::string_view dir(directory);
  if (path.size() <= dir.size() || !EqualsIgnoringCase(path.substr(0, dir.size()), dir)) return false;
  const std::string_view name = path.substr(dir.size());
  return name.find_first_of("\\/:") == std::string_view::npos && name != "." && name != "..";
}

// Calls `entry` of the module with the arguments; `missing` when the module
// or the entry is not there.
template <typename Proc, typename Result, typename... Args>
Result Call(const char* entry, Result missing, Args... args) {
  std::string path;
  {
    std::lock_guard hold(g_lock);
    path = g_path;
  }
  if (path.empty()) return missing;
  const UniqueLibrary module(LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
  if (!module) return missing;
  const auto proc = reinterpret_cast<Proc>(GetProcAddress(module.get(), entry));
  return proc ? proc(args...) : missing;
}

}  // namespace

bool SetDeviceCommModuleName(const char* path) {
  if (!path) return false;
  const std::string_view given(path, strnlen(path, kMaxPath + 1));
  std::lock_guard hold(g_lock);
  if (g_path.empty()) {
    if (given.size() > kMaxPath || !IsInModuleDirectory(given)) return false;
    g_path = given;
    // Forgotten at shut-down, so that a module loaded again starts afresh.
    (void)RegisterCleanupCallback(ResetDeviceCommModuleName);
    return true;
  }
  return given == g_path;
}

void ResetDeviceCommModuleName() {
  std::lock_guard hold(g_lock);
  g_path.clear();
}

DeviceCommHandle DeviceCommOpenDevice(const char* aux_module, const char* probe_module, DWORD reserved) {
  return Call<kvzadc::OpenDeviceProc>(kvzadc::kOpenDevice, DeviceCommHandle{0}, aux_module, probe_module, reserved);
}

DWORD DeviceCommCloseDevice(DeviceCommHandle device) {
  return Call<kvzadc::CloseDeviceProc>(kvzadc::kCloseDevice, kDeviceCommMissing, device);
}

DWORD DeviceCommSelectDevice(DeviceCommHandle device, HWND owner, const char* port, const char* model,
                             const char* identity) {
  return Call<kvzadc::SelectDeviceProc>(kvzadc::kSelectDevice, kDeviceCommMissing, device, owner, port, model,
                                        identity);
}

DWORD DeviceCommSetAttribute(DeviceCommHandle device, const char* name, const void* value) {
  return Call<kvzadc::SetAttributeProc>(kvzadc::kSetAttribute, kDeviceCommMissing, device, name, value);
}

DWORD DeviceCommGetValueString(DeviceCommHandle device, const char* name, WORD index,
                               char (&buffer)[kvzadc::kValueStringBytes]) {
  return Call<kvzadc::GetValueStringProc>(kvzadc::kGetValueString, kDeviceCommMissing, device, name, index, buffer);
}

DWORD DeviceCommGetValueBoolean(DeviceCommHandle device, const char* name, WORD index, WORD* value) {
  return Call<kvzadc::GetValueBooleanProc>(kvzadc::kGetValueBoolean, kDeviceCommMissing, device, name, index, value);
}

DWORD DeviceCommGetValueInteger(DeviceCommHandle device, const char* name, WORD index, LONG* value) {
  return Call<kvzadc::GetValueIntegerProc>(kvzadc::kGetValueInteger, kDeviceCommMissing, device, name, index, value);
}

}  // namespace pscommon
