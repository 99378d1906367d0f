// The loader's table of modules, shared by the module calls and the resource
// calls of the platform library. Internal.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "vplat/host_file_image.h"
#include "vplat/modules.h"
#include "vplat/resource_format.h"

namespace vplat::loader {

enum class ModuleKind {
  kCode,         // an ELF library of the machine
  kData,         // a resource module file
  kApplication,  // the program itself
  kSystem,       // a module of the platform (kernel32.dll, ...): the stand-in library
};

struct Module {
  std::uint64_t serial = 0;  // the handle is made from it
  ModuleKind kind = ModuleKind::kCode;
  std::u16string windows_path;
  std::filesystem::path host_path;
  dev_t dev = 0;
  ino_t ino = 0;
  int identity_fd = -1;        // the file (dev, ino) names, held open while loaded
  void* dl = nullptr;          // dlopen handle (code, application, system)
  const void* base = nullptr;  // where the object is mapped, to tell its symbols from its dependencies'
  PDLL_ENTRY_FUNCTION entry = nullptr;
  bool initialised = false;    // the entry has run with DLL_PROCESS_ATTACH
  bool attaching = false;      // the entry's attach is running
  bool datafile_only = false;  // loaded only as a data file: no procedures
  long refs = 0;
  bool pinned = false;         // never unloaded
  HostFileImage file_bytes;  // a resource module file's image
  std::vector<rsrc::ResourceEntry> resources;
  bool has_resources = false;
};

// The loader lock: held while the table is read or changed and while an
// entry function runs (which may load or free other modules).
std::recursive_mutex& lock();

// The module behind a handle (null: the application); null for a handle that
// names none. The caller holds lock().
Module* find(HMODULE handle);

Module* find_by_serial(std::uint64_t serial);
HMODULE handle_of(const Module& m);

// An entry the module exports, as the system itself binds a driver's entry
// (no application call: nothing but a missing entry makes it fail); null
// when the module has no such entry.
void* exported_entry(HMODULE handle, const char* name);

// Rooms above the loader that keep things a module owns (the shared icons
// loaded from it) register a call here; the loader makes it with the
// module's handle when the module goes, holding lock().
using ModuleGoneCall = void (*)(HMODULE handle);
void on_module_gone(ModuleGoneCall call);

}  // namespace vplat::loader
