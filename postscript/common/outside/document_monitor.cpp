// The document-monitor client's loader and wrappers.
#include "pscommon/outside/document_monitor.h"

#include <cstring>
#include <mutex>
#include <string>

#include "drivershared/handles.h"

namespace pscommon {
namespace {

// The longest texts of the client's key.
constexpr DWORD kMaxProgramPath = 260;
constexpr DWORD kMaxLibraryPath = 128;

struct Client {
  // One load of the library while any connection lives.
  UniqueLibrary module;
  int connections = 0;
  vdm::InitializeVigilProc initialize = nullptr;
  vdm::UnInitializeVigilProc uninitialize = nullptr;
  vdm::CreateIdProc create_job_id = nullptr;
  vdm::CreateIdProc create_client_id = nullptr;
  vdm::ExecVigilProc exec = nullptr;
  vdm::SetVdmDataProc set_data = nullptr;
  vdm::SetVdmDataExProc set_data_ex = nullptr;
};

std::mutex g_lock;
Client g_client;

// A value of the client's key as an absolute path of an existing file: the
// key is the administrator's, and only a full path names one file.
bool ReadPath(HKEY key, const WCHAR* value, DWORD max_chars, std::u16string& path) {
  WCHAR text[kMaxProgramPath + 1] = {};
  DWORD type = 0;
  DWORD size = max_chars * sizeof(WCHAR);
  if (RegQueryValueExW(key, value, nullptr, &type, reinterpret_cast<LPBYTE>(text), &size) != ERROR_SUCCESS ||
      type != REG_SZ)
    return false;
  path = text;
  const bool absolute = path.size() > 3 && path[1] == u':' && path[2] == u'\\';
  const DWORD attributes = absolute ? GetFileAttributesW(path.c_str()) : INVALID_FILE_ATTRIBUTES;
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

template <typename Proc>
Proc Bind(HMODULE module, const char* name) {
  return reinterpret_cast<Proc>(GetProcAddress(module, name));
}

// Loads and binds the client; false when it is not installed or lacks its
// group-style entry. Under g_lock.
bool LoadClient() {
  const UniqueRegKey key = OpenRegKey(HKEY_LOCAL_MACHINE, vdm::kClientKey, KEY_QUERY_VALUE);
  if (!key) return false;
  std::u16string program;
  std::u16string library;
  if (!ReadPath(key.get(), nullptr, kMaxProgramPath, program) ||
      !ReadPath(key.get(), vdm::kLibraryValue, kMaxLibraryPath, library))
    return false;
  UniqueLibrary module(LoadLibraryW(library.c_str()));
  if (!module || !GetProcAddress(module.get(), "VdmSetGroupStyle")) return false;
  if (g_client.connections == 0) {
    g_client.initialize = Bind<vdm::InitializeVigilProc>(module.get(), "VdmInitializeVigil");
    g_client.uninitialize = Bind<vdm::UnInitializeVigilProc>(module.get(), "VdmUnInitializeVigil");
    g_client.create_job_id = Bind<vdm::CreateIdProc>(module.get(), "VdmCreateJobId");
    g_client.create_client_id = Bind<vdm::CreateIdProc>(module.get(), "VdmCreateClientId");
    g_client.exec = Bind<vdm::ExecVigilProc>(module.get(), "VdmExecVigil");
    g_client.set_data = Bind<vdm::SetVdmDataProc>(module.get(), "VdmSetVdmData");
    g_client.set_data_ex = Bind<vdm::SetVdmDataExProc>(module.get(), "VdmSetVdmDataEx");
  }
  // The first connection keeps its load; the last end frees it.
  if (g_client.connections == 0) g_client.module = std::move(module);
  ++g_client.connections;
  return true;
}

void CopyField(char* to, std::size_t to_size, const char* from, std::size_t from_size) {
  std::memcpy(to, from, std::min(to_size, from_size));
}

// Gives back one connection's load of the library. Under g_lock.
void ReleaseClient() {
  if (g_client.connections == 0) return;
  if (--g_client.connections == 0) g_client = Client{};
}

// The client exists for the NT family and the older consumer family only.
bool IsClientPlatform() {
  OSVERSIONINFOW version{};
  version.dwOSVersionInfoSize = sizeof version;
  if (!GetVersionExW(&version)) return false;
  return version.dwPlatformId == VER_PLATFORM_WIN32_NT || version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS;
}

}  // namespace

vdm::Connection InitializeVigil(DWORD value) {
  if (!IsClientPlatform()) return 0;
  std::lock_guard hold(g_lock);
  if (!LoadClient()) return 0;
  const vdm::Connection connection = g_client.initialize ? g_client.initialize(value) : 0;
  // A refused connection is never ended: its load goes back at once.
  if (connection == 0) ReleaseClient();
  return connection;
}

DWORD EndVigilConnection(vdm::Connection connection) {
  std::lock_guard hold(g_lock);
  if (g_client.connections == 0) return 0;
  const DWORD result = g_client.uninitialize ? g_client.uninitialize(connection) : 0;
  ReleaseClient();
  return result;
}

DWORD SubmitVigilData(vdm::Connection connection, vdm::VigilData& data) {
  std::lock_guard hold(g_lock);
  data.destination = &data.first;
  if (g_client.set_data_ex) return g_client.set_data_ex(connection, &data);
  if (!g_client.set_data) return 0;
  // The older layout: a header and one part per destination.
  const std::size_t count = 1;
  const SIZE_T bytes = sizeof(vdm::VigilOldHeader) + count * sizeof(vdm::VigilOldDestination);
  auto block = GlobalAllocZeroed<std::uint8_t>(bytes);
  if (!block) return 0;
  auto* header = reinterpret_cast<vdm::VigilOldHeader*>(block.get());
  auto* destination = reinterpret_cast<vdm::VigilOldDestination*>(block.get() + sizeof(vdm::VigilOldHeader));
  header->destinations = data.destinations;
  header->kind = data.kind_a == 3 ? 2 : 0;
  header->number = data.kind_b;
  CopyField(header->port, sizeof header->port, data.port, sizeof data.port);
  CopyField(header->printer, sizeof header->printer, data.printer, sizeof data.printer);
  header->first = destination;
  const vdm::VigilDestination& from = data.first;
  destination->size = sizeof(vdm::VigilOldDestination);
  destination->kind = from.job_kind == 6 ? 1 : 0;
  destination->submitted = from.submitted;
  CopyField(destination->port, sizeof destination->port, from.port, sizeof from.port);
  CopyField(destination->job_id, sizeof destination->job_id, from.job_id, sizeof from.job_id);
  CopyField(destination->document, sizeof destination->document, from.document, sizeof from.document);
  std::memcpy(destination->unfilled, from.unfilled, sizeof destination->unfilled);
  std::memcpy(destination->unfilled2, from.unfilled + 32, sizeof destination->unfilled2);
  return g_client.set_data(connection, header);
}

DWORD ExecVigil(vdm::Connection connection) {
  std::lock_guard hold(g_lock);
  return g_client.exec ? g_client.exec(connection) : 0;
}

DWORD CreateVigilJobId(vdm::Connection connection, std::span<char> buffer) {
  std::lock_guard hold(g_lock);
  if (!g_client.create_job_id || buffer.size() < vdm::kIdTextBytes) return 0;
  return g_client.create_job_id(connection, buffer.data());
}

DWORD CreateVigilClientId(vdm::Connection connection, std::span<char> buffer) {
  std::lock_guard hold(g_lock);
  if (!g_client.create_client_id || buffer.size() < vdm::kIdTextBytes) return 0;
  return g_client.create_client_id(connection, buffer.data());
}

bool IsVigilInstalled() {
  const vdm::Connection connection = InitializeVigil(0);
  if (connection == 0) return false;
  // The probe's connection only had to be made.
  (void)EndVigilConnection(connection);
  return true;
}

}  // namespace pscommon
