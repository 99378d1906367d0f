// The loader: modules of the machine by Windows path or bare name, reference
// counts, entry functions, exported procedures and module names.
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>

#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "kernel/file_pins.h"
#include "kernel/module_table.h"
#include "vplat/fault.h"
#include "vplat/machine.h"
#include "vplat/module_services.h"
#include "vplat/whole_file.h"

namespace fs = std::filesystem;

namespace vplat::loader {
namespace {

// Modules of the platform itself. They are answered by the stand-in library,
// are always loaded and never unloaded; their names are as the platform's
// module list shows them.
// compstui.dll is a module of its own, found in the system directory when
// the machine has it.
constexpr std::array<std::u16string_view, 10> kSystemModules = {
    u"KERNEL32.DLL", u"USER32.dll",  u"GDI32.dll", u"ADVAPI32.dll", u"WINSPOOL.DRV",
    u"COMCTL32.dll", u"SHELL32.dll", u"ole32.dll", u"RPCRT4.dll",   u"VERSION.dll",
};

constexpr std::uintptr_t kHandleBase = 0x7A0000000000ull;
constexpr std::uintptr_t kHandleStep = 0x10000;

struct Table {
  std::recursive_mutex m;
  std::map<std::uint64_t, std::unique_ptr<Module>> modules;
  std::uint64_t next_serial = 1;
  std::u16string application_path;
  Module* application = nullptr;
  std::vector<Module*> system;
  std::vector<ModuleGoneCall> gone_calls;
};

Table& table() {
  // Left alive at exit: modules still loaded then get no detach call, as
  // the process is going away with them.
  static Table* t = new Table;
  return *t;
}

const void* object_base_of_address(const void* address) {
  Dl_info info{};
  if (!dladdr(address, &info)) return nullptr;
  return info.dli_fbase;
}

const void* object_base(void* dl) {
  link_map* lm = nullptr;
  if (dlinfo(dl, RTLD_DI_LINKMAP, &lm) != 0 || !lm) return nullptr;
  return object_base_of_address(lm->l_ld);
}

// A symbol of the object itself: dlsym also searches the object's
// dependencies, which the platform's export table never holds.
void* own_symbol(const Module& m, const char* name) {
  if (!m.dl) return nullptr;
  void* p = dlsym(m.dl, name);
  if (!p || object_base_of_address(p) != m.base) return nullptr;
  return p;
}

Module& add(std::unique_ptr<Module> m) {
  Table& t = table();
  m->serial = t.next_serial++;
  Module& ref = *m;
  t.modules.emplace(ref.serial, std::move(m));
  return ref;
}

std::u16string default_application_path() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  std::u16string name = ec ? u"program" : from_utf8(exe.stem().string());
  return std::u16string(kSystemDirectory) + u"\\" + name + u".exe";
}

Module* application() {
  Table& t = table();
  if (!t.application) {
    auto m = std::make_unique<Module>();
    m->kind = ModuleKind::kApplication;
    m->windows_path = t.application_path.empty() ? default_application_path() : t.application_path;
    m->dl = dlopen(nullptr, RTLD_NOW);
    m->base = m->dl ? object_base(m->dl) : nullptr;
    m->initialised = true;
    m->refs = 1;
    m->pinned = true;
    t.application = &add(std::move(m));
  }
  return t.application;
}

const void* platform_base() {
  static const void* base = object_base_of_address(reinterpret_cast<const void*>(&LoadLibraryExW));
  return base;
}

void ensure_system_modules() {
  Table& t = table();
  if (!t.system.empty()) return;
  Dl_info info{};
  void* self = nullptr;
  if (dladdr(reinterpret_cast<const void*>(&LoadLibraryExW), &info) && info.dli_fname)
    self = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
  for (std::u16string_view name : kSystemModules) {
    auto m = std::make_unique<Module>();
    m->kind = ModuleKind::kSystem;
    m->windows_path = std::u16string(kSystemDirectory) + u"\\" + std::u16string(name);
    m->dl = self;
    m->base = platform_base();
    m->initialised = true;
    m->refs = 1;
    m->pinned = true;
    t.system.push_back(&add(std::move(m)));
  }
}

std::u16string_view file_part(std::u16string_view path) {
  const auto cut = path.find_last_of(u"\\/");
  return cut == std::u16string_view::npos ? path : path.substr(cut + 1);
}

bool has_directory(std::u16string_view name) { return name.find_first_of(u"\\/:") != std::u16string_view::npos; }

// The platform's naming rule: no extension means ".dll"; a trailing '.'
// means the name has none.
std::u16string with_default_extension(std::u16string_view name) {
  std::u16string out(name);
  const std::u16string_view file = file_part(out);
  if (!file.empty() && file.back() == u'.') {
    out.pop_back();
  } else if (file.find(u'.') == std::u16string_view::npos) {
    out += u".dll";
  }
  return out;
}

std::u16string directory_of(std::u16string_view path) {
  const auto cut = path.find_last_of(u"\\/");
  return cut == std::u16string_view::npos ? std::u16string() : std::u16string(path.substr(0, cut));
}

Module* loaded_by_file_name(std::u16string_view name) {
  ensure_system_modules();
  Table& t = table();
  for (auto& [serial, m] : t.modules)
    if (m->kind != ModuleKind::kApplication && equal_nocase(file_part(m->windows_path), name)) return m.get();
  if (t.application && equal_nocase(file_part(t.application->windows_path), name)) return t.application;
  return nullptr;
}

Module* loaded_by_identity(dev_t dev, ino_t ino) {
  for (auto& [serial, m] : table().modules)
    if ((m->kind == ModuleKind::kCode || m->kind == ModuleKind::kData) && m->dev == dev && m->ino == ino)
      return m.get();
  return nullptr;
}

struct Located {
  fs::path host;
  struct stat st {};
};

// Finds the file of a module name: a path as it stands, a bare name in the
// search directories. Sets the last error when there is none.
std::optional<Located> locate(const std::u16string& name) {
  // A process started with a machine root named in its environment opens it
  // on its first load.
  if (!ensure_machine()) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return std::nullopt;
  }
  std::vector<std::u16string> candidates;
  if (has_directory(name)) {
    candidates.push_back(name);
  } else {
    const std::u16string app_dir = directory_of(application()->windows_path);
    for (std::u16string_view dir : {std::u16string_view(app_dir), kSystemDirectory, kWindowsDirectory,
                                    kDriverDirectory})
      if (!dir.empty()) candidates.push_back(std::u16string(dir) + u"\\" + name);
  }
  bool refused = false;
  for (const auto& c : candidates) {
    auto host = map_path(c);
    if (!host) {
      refused = true;
      continue;
    }
    Located l;
    l.host = *host;
    if (::stat(l.host.c_str(), &l.st) != 0) continue;
    if (!S_ISREG(l.st.st_mode)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return std::nullopt;
    }
    return l;
  }
  SetLastError(refused && candidates.size() == 1 ? ERROR_INVALID_NAME : ERROR_MOD_NOT_FOUND);
  return std::nullopt;
}

bool file_starts_with(int fd, const std::uint8_t (&magic)[4]) {
  std::uint8_t head[4] = {};
  return ::pread(fd, head, 4, 0) == 4 && std::memcmp(head, magic, 4) == 0;
}

DWORD error_of_dlerror() {
  const char* text = dlerror();
  const std::string e = text ? text : "";
  if (e.find("cannot open shared object") != std::string::npos) return ERROR_MOD_NOT_FOUND;
  if (e.find("undefined symbol") != std::string::npos) return ERROR_PROC_NOT_FOUND;
  return ERROR_BAD_EXE_FORMAT;
}

// Makes the record of a file not loaded yet; nullptr with the last error set.
Module* open_new(const Located& file, bool datafile_only) {
  static constexpr std::uint8_t kElf[4] = {0x7F, 'E', 'L', 'F'};
  auto m = std::make_unique<Module>();
  m->host_path = file.host;
  // The identity is that of the file read, held open while the module is
  // loaded: a file put over it meanwhile never passes for it, nor a file
  // made later under the number of one that was deleted.
  m->identity_fd = ::open(file.host.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  if (m->identity_fd < 0 || ::fstat(m->identity_fd, &st) != 0) {
    if (m->identity_fd >= 0) ::close(m->identity_fd);
    SetLastError(ERROR_READ_FAULT);
    return nullptr;
  }
  struct CloseUnlessKept {
    Module* m;
    ~CloseUnlessKept() {
      if (m) ::close(m->identity_fd);
    }
  } guard{m.get()};
  // Held as the platform holds a loaded module: readable and renamable by
  // all, never opened for writing, so no process cuts it under its mapping.
  if (DWORD error = ERROR_SUCCESS; !vplat::fileio::hold_as_mapped(m->identity_fd, &error)) {
    SetLastError(error);
    return nullptr;
  }
  m->dev = st.st_dev;
  m->ino = st.st_ino;
  auto win = windows_path_of(file.host);
  m->windows_path = win ? *win : from_utf8(file.host.string());

  if (file_starts_with(m->identity_fd, rsrc::kMagic)) {
    m->kind = ModuleKind::kData;
    // An image states its size in 32 bits.
    if (!m->file_bytes.map(m->identity_fd, 0xFFFFFFFFull)) {
      SetLastError(ERROR_READ_FAULT);
      return nullptr;
    }
    auto entries = rsrc::parse_image(m->file_bytes.bytes());
    if (!entries) {
      SetLastError(ERROR_BAD_EXE_FORMAT);
      return nullptr;
    }
    m->resources = std::move(*entries);
    m->has_resources = true;
    m->initialised = true;  // nothing to run
    m->datafile_only = true;
    guard.m = nullptr;
    return &add(std::move(m));
  }
  if (!file_starts_with(m->identity_fd, kElf)) {
    SetLastError(ERROR_BAD_EXE_FORMAT);
    return nullptr;
  }
  m->kind = ModuleKind::kCode;
  dlerror();
#ifdef VPLAT_KEEP_CODE_MAPPED
  // libFuzzer clears the coverage counters of every instrumented object after
  // each run; an object unmapped by FreeLibrary would take them with it.
  constexpr int kOpenFlags = RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE;
#else
  constexpr int kOpenFlags = RTLD_NOW | RTLD_LOCAL;
#endif
  m->dl = dlopen(file.host.c_str(), kOpenFlags);
  if (!m->dl) {
    SetLastError(error_of_dlerror());
    return nullptr;
  }
  // A file put anew over a loaded module (an install by another process)
  // has a new identity, but the host hands back the object it has under that
  // name: it is the loaded module, whose entry has run already.
  for (auto& [serial, loaded] : table().modules)
    if (loaded->dl == m->dl) {
      dlclose(m->dl);
      return loaded.get();
    }
  m->base = object_base(m->dl);
  m->entry = reinterpret_cast<PDLL_ENTRY_FUNCTION>(own_symbol(*m, VPLAT_DLL_ENTRY_SYMBOL));
  m->datafile_only = datafile_only;
  const auto* blob = static_cast<const std::uint8_t*>(own_symbol(*m, VPLAT_RESOURCE_BLOB_SYMBOL));
  const auto* size = static_cast<const std::uint64_t*>(own_symbol(*m, VPLAT_RESOURCE_SIZE_SYMBOL));
  if (blob || size) {
    std::optional<std::vector<rsrc::ResourceEntry>> entries;
    if (blob && size) entries = rsrc::parse_image(std::span<const std::uint8_t>(blob, *size));
    if (!entries) {
      dlclose(m->dl);
      SetLastError(ERROR_BAD_EXE_FORMAT);
      return nullptr;
    }
    m->resources = std::move(*entries);
    m->has_resources = true;
  }
  guard.m = nullptr;
  return &add(std::move(m));
}

void unload(Module& m) {
  const HMODULE h = handle_of(m);
  for (ModuleGoneCall call : table().gone_calls) call(h);
  if (m.dl) dlclose(m.dl);
  if (m.identity_fd >= 0) ::close(m.identity_fd);
  table().modules.erase(m.serial);
}

// Runs the attach of a module that has not run it; FALSE from the entry
// gets the detach the platform sends after a refused attach.
// A module that loads itself from its own attach gets its handle without a
// second attach.
bool attach(Module& m) {
  if (m.initialised || m.attaching) return true;
  if (m.entry) {
    const HMODULE h = handle_of(m);
    m.attaching = true;
    const BOOL ok = m.entry(h, DLL_PROCESS_ATTACH, nullptr);
    if (!ok) m.entry(h, DLL_PROCESS_DETACH, nullptr);
    m.attaching = false;
    if (!ok) return false;
  }
  m.initialised = true;
  return true;
}

HMODULE load_module(std::u16string_view file_name, DWORD flags) {
  constexpr DWORD kKnownFlags = DONT_RESOLVE_DLL_REFERENCES | LOAD_LIBRARY_AS_DATAFILE | LOAD_WITH_ALTERED_SEARCH_PATH;
  if (file_name.empty() || (flags & ~kKnownFlags) != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const bool run_entry = (flags & (DONT_RESOLVE_DLL_REFERENCES | LOAD_LIBRARY_AS_DATAFILE)) == 0;
  const bool datafile = (flags & LOAD_LIBRARY_AS_DATAFILE) != 0;
  const std::u16string name = with_default_extension(file_name);

  std::lock_guard g(lock());
  Module* m = nullptr;
  if (!has_directory(name)) m = loaded_by_file_name(name);
  if (!m) {
    auto file = locate(name);
    if (!file) return nullptr;
    m = loaded_by_identity(file->st.st_dev, file->st.st_ino);
    if (!m) {
      const std::size_t before = table().modules.size();
      m = open_new(*file, datafile);
      if (!m) return nullptr;
      if (table().modules.size() > before) {
        // Counted before the attach, so that the entry can name and load its
        // own module.
        m->refs = 1;
        if (run_entry && !attach(*m)) {
          unload(*m);
          SetLastError(ERROR_DLL_INIT_FAILED);
          return nullptr;
        }
        return handle_of(*m);
      }
    }
  }
  if (m->pinned) return handle_of(*m);
  // A module mapped earlier without its entry starts now that it is loaded
  // for running.
  if (run_entry && !attach(*m)) {
    SetLastError(ERROR_DLL_INIT_FAILED);
    return nullptr;
  }
  if (!datafile) m->datafile_only = m->kind == ModuleKind::kData;
  ++m->refs;
  return handle_of(*m);
}

// A load that succeeds leaves the caller's last error as it was, whatever
// the search or the module's entry set on the way.
HMODULE load(std::u16string_view file_name, DWORD flags) {
  const DWORD before = GetLastError();
  const HMODULE h = load_module(file_name, flags);
  if (h) SetLastError(before);
  return h;
}

bool free_module(HMODULE h) {
  std::lock_guard g(lock());
  Module* m = find(h);
  if (!m || !h) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return false;
  }
  if (m->pinned || m->refs <= 0) return true;
  // A module whose attach is running stays until the attach is over.
  if (--m->refs > 0 || m->attaching) return true;
  if (m->initialised && m->entry && m->kind == ModuleKind::kCode) m->entry(h, DLL_PROCESS_DETACH, nullptr);
  // The detach may have loaded the module again.
  if (m->refs == 0) unload(*m);
  return true;
}

Module* by_name(std::u16string_view module_name) {
  const std::u16string name = with_default_extension(module_name);
  if (!has_directory(name)) return loaded_by_file_name(name);
  ensure_system_modules();
  for (auto& [serial, m] : table().modules)
    if (equal_nocase(m->windows_path, name)) return m.get();
  auto host = map_path(name);
  struct stat st {};
  if (host && ::stat(host->c_str(), &st) == 0) return loaded_by_identity(st.st_dev, st.st_ino);
  return nullptr;
}

Module* by_address(const void* address) {
  const void* base = object_base_of_address(address);
  if (!base) return nullptr;
  for (auto& [serial, m] : table().modules)
    if (m->kind == ModuleKind::kCode && m->base == base) return m.get();
  if (base == platform_base()) {
    ensure_system_modules();
    return table().system.front();
  }
  Module* app = application();
  return app->base == base ? app : nullptr;
}

}  // namespace

std::recursive_mutex& lock() { return table().m; }

void on_module_gone(ModuleGoneCall call) {
  std::lock_guard g(lock());
  table().gone_calls.push_back(call);
}

void* exported_entry(HMODULE handle, const char* name) {
  std::lock_guard g(lock());
  const Module* m = handle && name ? find(handle) : nullptr;
  return m && !m->datafile_only ? own_symbol(*m, name) : nullptr;
}

Module* find(HMODULE handle) {
  if (!handle) return application();
  const auto v = reinterpret_cast<std::uintptr_t>(handle);
  if (v < kHandleBase || (v - kHandleBase) % kHandleStep != 0) return nullptr;
  auto it = table().modules.find((v - kHandleBase) / kHandleStep);
  return it == table().modules.end() ? nullptr : it->second.get();
}

Module* find_by_serial(std::uint64_t serial) {
  auto it = table().modules.find(serial);
  return it == table().modules.end() ? nullptr : it->second.get();
}

HMODULE handle_of(const Module& m) {
  return reinterpret_cast<HMODULE>(kHandleBase + static_cast<std::uintptr_t>(m.serial) * kHandleStep);
}

}  // namespace vplat::loader

namespace vplat {

namespace {

// The installs' own files beside their targets: a process installing at
// once with this one, or loading the module, never sees a part-written
// file, and the next install into the folder removes what a killed one left.
constexpr ReplacementKind kInstalling{"", "installing", "install"};

// Puts a whole file at `windows_path`: `write` fills it.
bool install_whole_file(std::u16string_view windows_path, const std::function<bool(WholeFile&)>& write,
                        std::optional<mode_t> mode, const std::string& what, std::string* error) {
  auto target = map_path(windows_path);
  if (!target) {
    if (error) *error = "path refused: " + to_utf8(windows_path);
    return false;
  }
  std::error_code ec;
  fs::create_directories(target->parent_path(), ec);
  if (ec) {
    if (error) *error = "cannot install " + what + ": " + ec.message();
    return false;
  }
  WholeFile file(*target, kInstalling);
  if (!file.ok() || !write(file) || !file.put_in_place(mode)) {
    if (error) *error = "cannot install " + what + ": " + file.error();
    return false;
  }
  return true;
}

}  // namespace

bool install_module(const fs::path& built, std::u16string_view windows_path, std::string* error) {
  struct stat st {};
  if (::stat(built.c_str(), &st) != 0) {
    if (error) *error = "cannot install " + built.string() + ": " + std::strerror(errno);
    return false;
  }
  return install_whole_file(
      windows_path, [&](WholeFile& file) { return file.copy_from(built); }, st.st_mode & 07777, built.string(),
      error);
}

bool install_file_contents(std::string_view bytes, std::u16string_view windows_path, std::string* error) {
  return install_whole_file(
      windows_path, [&](WholeFile& file) { return file.write(bytes.data(), bytes.size()); }, std::nullopt,
      to_utf8(windows_path), error);
}

std::u16string application_path() {
  std::lock_guard g(loader::lock());
  return loader::application()->windows_path;
}

void set_application_path(std::u16string_view windows_path) {
  std::lock_guard g(loader::lock());
  auto& t = loader::table();
  t.application_path = windows_path;
  if (t.application)
    t.application->windows_path = windows_path.empty() ? loader::default_application_path() : t.application_path;
}

long module_reference_count(HMODULE module) {
  std::lock_guard g(loader::lock());
  const loader::Module* m = module ? loader::find(module) : nullptr;
  return m ? m->refs : 0;
}

bool module_exports(HMODULE module, std::string_view name) {
  return module && loader::exported_entry(module, std::string(name).c_str()) != nullptr;
}

}  // namespace vplat

using namespace vplat::loader;

namespace {

std::u16string wide(LPCSTR s) { return vplat::ansi_to_utf16(s ? std::string_view(s) : std::string_view()); }

// Copies a module path into a caller's buffer as the platform does: cut and
// terminated when too long, answering the buffer size.
template <typename Char>
DWORD copy_path(std::basic_string_view<Char> path, Char* out, DWORD size) {
  if (!out || size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  if (path.size() >= size) {
    std::memcpy(out, path.data(), (size - 1) * sizeof(Char));
    out[size - 1] = 0;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  std::memcpy(out, path.data(), path.size() * sizeof(Char));
  out[path.size()] = 0;
  return static_cast<DWORD>(path.size());
}

}  // namespace

extern "C" {

HMODULE WINAPI LoadLibraryExW(LPCWSTR file_name, HANDLE file, DWORD flags) {
  VPLAT_FAIL_POINT("LoadLibraryExW", ERROR_MOD_NOT_FOUND, nullptr);
  if (!file_name || file) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return load(vplat::wview(file_name), flags);
}

HMODULE WINAPI LoadLibraryW(LPCWSTR file_name) {
  VPLAT_FAIL_POINT("LoadLibraryW", ERROR_MOD_NOT_FOUND, nullptr);
  if (!file_name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return load(vplat::wview(file_name), 0);
}

HMODULE WINAPI LoadLibraryA(LPCSTR file_name) {
  VPLAT_FAIL_POINT("LoadLibraryA", ERROR_MOD_NOT_FOUND, nullptr);
  if (!file_name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return load(wide(file_name), 0);
}

HMODULE WINAPI LoadLibraryExA(LPCSTR file_name, HANDLE file, DWORD flags) {
  VPLAT_FAIL_POINT("LoadLibraryExA", ERROR_MOD_NOT_FOUND, nullptr);
  if (!file_name || file) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return load(wide(file_name), flags);
}

BOOL WINAPI FreeLibrary(HMODULE module) {
  VPLAT_FAIL_POINT("FreeLibrary", ERROR_INVALID_HANDLE, FALSE);
  return free_module(module) ? TRUE : FALSE;
}

FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR proc_name) {
  VPLAT_FAIL_POINT("GetProcAddress", ERROR_PROC_NOT_FOUND, nullptr);
  std::lock_guard g(lock());
  Module* m = find(module);
  if (!m) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  // Export ordinals are not kept by the ELF modules.
  if (!proc_name || IS_INTRESOURCE(proc_name) || m->datafile_only) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  void* p = own_symbol(*m, proc_name);
  if (!p) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<FARPROC>(p);
}

DWORD WINAPI GetModuleFileNameW(HMODULE module, LPWSTR file_name, DWORD size) {
  VPLAT_FAIL_POINT("GetModuleFileNameW", ERROR_MOD_NOT_FOUND, 0);
  std::lock_guard g(lock());
  const Module* m = find(module);
  if (!m) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
  }
  return copy_path<WCHAR>(m->windows_path, file_name, size);
}

DWORD WINAPI GetModuleFileNameA(HMODULE module, LPSTR file_name, DWORD size) {
  VPLAT_FAIL_POINT("GetModuleFileNameA", ERROR_MOD_NOT_FOUND, 0);
  std::lock_guard g(lock());
  const Module* m = find(module);
  if (!m) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
  }
  const std::string path = vplat::utf16_to_ansi(m->windows_path);
  return copy_path<char>(path, file_name, size);
}

HMODULE WINAPI GetModuleHandleW(LPCWSTR module_name) {
  VPLAT_FAIL_POINT("GetModuleHandleW", ERROR_MOD_NOT_FOUND, nullptr);
  std::lock_guard g(lock());
  Module* m = module_name ? by_name(vplat::wview(module_name)) : application();
  if (!m) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  return handle_of(*m);
}

HMODULE WINAPI GetModuleHandleA(LPCSTR module_name) {
  VPLAT_FAIL_POINT("GetModuleHandleA", ERROR_MOD_NOT_FOUND, nullptr);
  std::lock_guard g(lock());
  Module* m = module_name ? by_name(wide(module_name)) : application();
  if (!m) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  return handle_of(*m);
}

BOOL WINAPI GetModuleHandleExW(DWORD flags, LPCWSTR module_name, HMODULE* module) {
  VPLAT_FAIL_POINT("GetModuleHandleExW", ERROR_MOD_NOT_FOUND, FALSE);
  constexpr DWORD kKnown = GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT |
                           GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS;
  if (!module || (flags & ~kKnown) ||
      ((flags & GET_MODULE_HANDLE_EX_FLAG_PIN) && (flags & GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT))) {
    if (module) *module = nullptr;
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard g(lock());
  Module* m = nullptr;
  if (flags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS)
    m = module_name ? by_address(module_name) : nullptr;
  else
    m = module_name ? by_name(vplat::wview(module_name)) : application();
  if (!m) {
    *module = nullptr;
    SetLastError(ERROR_MOD_NOT_FOUND);
    return FALSE;
  }
  if (flags & GET_MODULE_HANDLE_EX_FLAG_PIN)
    m->pinned = true;
  else if (!(flags & GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT) && !m->pinned)
    ++m->refs;
  *module = handle_of(*m);
  return TRUE;
}

BOOL WINAPI DisableThreadLibraryCalls(HMODULE module) {
  VPLAT_FAIL_POINT("DisableThreadLibraryCalls", ERROR_INVALID_HANDLE, FALSE);
  std::lock_guard g(lock());
  if (!module || !find(module)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

}  // extern "C"
