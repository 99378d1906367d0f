// Starting processes (recorded, never run) and activation contexts (kept,
// changing nothing), with the records tests read.
#include <sys/stat.h>

#include <atomic>
#include <map>
#include <mutex>

#include "kernel/handles.h"
#include "kernel/launches.h"
#include "vplat/fault.h"
#include "vplat/kernel.h"
#include "vplat/kernel/process.h"
#include "vplat/machine.h"
#include "vplat/modules.h"

namespace vplat {
namespace {

// The process a start answers: it has ended, and its handle says no more.
class EndedProcess : public handles::Object {
 public:
  // CreateProcessW uses this one class for both handles it returns, entered once as Process and
  // once as Thread, so the kind comes from the caller.
  explicit EndedProcess(handles::Kind kind) : Object(kind) {}
};

// The mutex guards the two lists; next_id stands outside it, so ids are drawn without taking the
// lock.
struct Records {
  std::mutex m;
  std::vector<LaunchRecord> launches;
  std::vector<ActivationRecord> activations;
  std::atomic<DWORD> next_id{0x1000};
};

Records& records() {
  static auto* r = new Records;  // never destroyed: calls may come during exit
  return *r;
}

// ---------------------------------------------------------------- activation contexts

struct Context {
  std::u16string source;
  // The first reference belongs to the caller of CreateActCtxW, which therefore adds none itself.
  long refs = 1;
};

// A context handle is a key into this map and not an address, so an unknown or released handle is
// simply not found and nothing is dereferenced.
struct Contexts {
  std::mutex m;
  std::map<std::uintptr_t, Context> by_handle;
  // Guarded by the mutex as well. It only moves up, so a released handle value does not come to
  // name a later context: 0x5AC70000, then 0x5AC70004.
  std::uintptr_t next = 0x5AC70000;
};

Contexts& contexts() {
  static auto* c = new Contexts;
  return *c;
}

// One activation of the thread's stack: the context and its cookie.
struct Activation {
  HANDLE context;
  ULONG_PTR cookie;
};
// The last element is the innermost activation. Being per thread, the stack needs no lock.
thread_local std::vector<Activation> t_active;
// One counter serves all threads, so a cookie taken on one thread does not match an activation on
// another.
std::atomic<ULONG_PTR> g_next_cookie{1};

// The depth recorded is the size of the calling thread's stack at this moment, so callers push or
// pop first: an outermost activation records 1 and its deactivation 0. Callers have let go of the
// contexts lock by now, so the two mutexes are never held together.
void record_activation(ActivationRecord::Event e, HANDLE context, std::u16string source = {}) {
  Records& r = records();
  std::lock_guard g(r.m);
  r.activations.push_back(ActivationRecord{e, context, std::move(source), t_active.size()});
}

// Answers a copy, because another thread may erase the entry once the lock is gone. An empty
// result means the handle is unknown: CreateActCtxW refuses an empty source, so ActivateActCtx can
// use this as its test for a live context.
std::u16string source_of(HANDLE context) {
  Contexts& c = contexts();
  std::lock_guard g(c.m);
  auto it = c.by_handle.find(reinterpret_cast<std::uintptr_t>(context));
  return it == c.by_handle.end() ? std::u16string() : it->second.source;
}

// A path with no host mapping counts as missing, and so does a directory, since only regular files
// pass.
bool file_exists(std::u16string_view windows_path) {
  auto host = map_path(windows_path);
  struct stat st {};
  return host && ::stat(host->c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

namespace kernel {

void record_launch(LaunchRecord record) {
  Records& r = records();
  std::lock_guard g(r.m);
  r.launches.push_back(std::move(record));
}

}  // namespace kernel

// The copy is made before the guard releases the lock, so later launches do not disturb what the
// caller holds.
std::vector<LaunchRecord> launches() {
  Records& r = records();
  std::lock_guard g(r.m);
  return r.launches;
}

// Only the list is emptied; next_id runs on, so ids handed out after a clear still differ from
// earlier ones.
void clear_launches() {
  Records& r = records();
  std::lock_guard g(r.m);
  r.launches.clear();
}

std::vector<ActivationRecord> activation_records() {
  Records& r = records();
  std::lock_guard g(r.m);
  return r.activations;
}

// Live contexts and the thread's active stack stay as they are, so the depth in the next record
// still counts activations made before the clear.
void clear_activation_records() {
  Records& r = records();
  std::lock_guard g(r.m);
  r.activations.clear();
}

// Lists the calling thread's contexts only, outermost first.
std::vector<HANDLE> active_contexts() {
  std::vector<HANDLE> out;
  for (const Activation& a : t_active) out.push_back(a.context);
  return out;
}

}  // namespace vplat

using namespace vplat;

extern "C" {

BOOL WINAPI CreateProcessW(LPCWSTR lpApplicationName, LPWSTR lpCommandLine, LPSECURITY_ATTRIBUTES,
                           LPSECURITY_ATTRIBUTES, BOOL bInheritHandles, DWORD dwCreationFlags, LPVOID,
                           LPCWSTR lpCurrentDirectory, LPSTARTUPINFOW lpStartupInfo,
                           LPPROCESS_INFORMATION lpProcessInformation) {
  VPLAT_FAIL_POINT("CreateProcessW", ERROR_FILE_NOT_FOUND, FALSE);
  if ((!lpApplicationName && !lpCommandLine) || !lpStartupInfo || !lpProcessInformation) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  LaunchRecord r;
  r.kind = LaunchRecord::Kind::kProcess;
  if (lpApplicationName) r.file = wview(lpApplicationName);
  // The command line is kept whole and is not split to find the program, so a start given only a
  // command line leaves the file empty.
  if (lpCommandLine) r.parameters = wview(lpCommandLine);
  if (lpCurrentDirectory) r.directory = wview(lpCurrentDirectory);
  r.creation_flags = dwCreationFlags;
  r.inherit_handles = bInheritHandles != FALSE;
  r.startup_size = lpStartupInfo->cb;
  r.startup_flags = lpStartupInfo->dwFlags;
  // wShowWindow has a meaning only under this flag; otherwise the record keeps its default
  // command.
  if (lpStartupInfo->dwFlags & STARTF_USESHOWWINDOW) r.command = lpStartupInfo->wShowWindow;
  kernel::record_launch(std::move(r));

  PROCESS_INFORMATION& pi = *lpProcessInformation;
  pi.hProcess = handles::insert(std::make_shared<EndedProcess>(handles::Kind::Process));
  pi.hThread = handles::insert(std::make_shared<EndedProcess>(handles::Kind::Thread));
  // The first start gets 0x1000 and 0x1004, the next 0x1008 and 0x100C. The two draws are
  // separate, so under concurrent starts the thread id need not be the process id plus 4.
  pi.dwProcessId = records().next_id.fetch_add(4);
  pi.dwThreadId = records().next_id.fetch_add(4);
  return TRUE;
}

HANDLE WINAPI CreateActCtxW(PCACTCTXW context) {
  VPLAT_FAIL_POINT("CreateActCtxW", ERROR_FILE_NOT_FOUND, INVALID_HANDLE_VALUE);
  if (!context || context->cbSize != sizeof(ACTCTXW)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  std::u16string source;
  // The module flag is tested first, so lpSource is ignored when both are given. If the module's
  // path cannot be had, the last error is left as GetModuleFileNameW set it.
  if (context->dwFlags & ACTCTX_FLAG_HMODULE_VALID) {
    char16_t path[MAX_PATH];
    if (!GetModuleFileNameW(context->hModule, path, MAX_PATH)) return INVALID_HANDLE_VALUE;
    source = path;
  } else if (context->lpSource) {
    source = wview(context->lpSource);
  }
  if (source.empty() || !file_exists(source)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  HANDLE h;
  {
    Contexts& c = contexts();
    std::lock_guard g(c.m);
    // Taking the value, advancing it and entering the context share one lock, so two threads
    // cannot receive the same handle.
    h = reinterpret_cast<HANDLE>(c.next);
    c.next += 4;
    c.by_handle.emplace(reinterpret_cast<std::uintptr_t>(h), Context{source});
  }
  record_activation(ActivationRecord::Event::kCreate, h, source);
  return h;
}

void WINAPI AddRefActCtx(HANDLE context) {
  Contexts& c = contexts();
  std::lock_guard g(c.m);
  if (auto it = c.by_handle.find(reinterpret_cast<std::uintptr_t>(context)); it != c.by_handle.end())
    ++it->second.refs;
}

void WINAPI ReleaseActCtx(HANDLE context) {
  bool gone = false;
  std::u16string source;
  {
    Contexts& c = contexts();
    std::lock_guard g(c.m);
    auto it = c.by_handle.find(reinterpret_cast<std::uintptr_t>(context));
    if (it == c.by_handle.end()) return;
    // Only the last release erases and records: after a create and one AddRefActCtx, the second
    // release does it. The source is copied out first because the erase destroys it.
    if (--it->second.refs == 0) {
      source = it->second.source;
      c.by_handle.erase(it);
      gone = true;
    }
  }
  if (gone) record_activation(ActivationRecord::Event::kRelease, context, source);
}

BOOL WINAPI ActivateActCtx(HANDLE context, ULONG_PTR* cookie) {
  VPLAT_FAIL_POINT("ActivateActCtx", ERROR_INVALID_PARAMETER, FALSE);
  // Null and INVALID_HANDLE_VALUE are accepted without a lookup; another handle must name a live
  // context.
  if (!cookie || (context && context != INVALID_HANDLE_VALUE && source_of(context).empty())) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *cookie = g_next_cookie.fetch_add(1);
  t_active.push_back(Activation{context, *cookie});
  record_activation(ActivationRecord::Event::kActivate, context, source_of(context));
  return TRUE;
}

BOOL WINAPI DeactivateActCtx(DWORD, ULONG_PTR cookie) {
  VPLAT_FAIL_POINT("DeactivateActCtx", ERROR_INVALID_PARAMETER, FALSE);
  // Only the innermost activation may end. With cookies 1 and 2 active in that order, 1 is refused
  // and the stack left alone until 2 has gone.
  if (t_active.empty() || t_active.back().cookie != cookie) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const HANDLE context = t_active.back().context;
  t_active.pop_back();
  // The source is looked up afresh, so it is empty for a null handle or a context released while
  // still active.
  record_activation(ActivationRecord::Event::kDeactivate, context, source_of(context));
  return TRUE;
}

}  // extern "C"
