// The function container and the making of the plug-in's functions.
#include "functions/function_container.h"

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "functions/plugin_functions.h"
#include "pscommon/log/log.h"

namespace tamsrend {
namespace {

// Passes the events of a document to a table of functions and, at level 1, writes records of the
// job's state to the system as properties. CreateRenderingFunctions makes and initializes two
// functions; CreateContainer adds them to two of its own and takes ownership. Dispatch calls the
// handlers through Run, priority 1 before priority 0. Each row keeps its function's last result:
// only a row at S_OK is called, S_FALSE drops out quietly, and a failure makes this and later
// dispatches fail. Initialize must succeed before the first event.
constexpr const char* kContext = "FunctionContainer";
constexpr const char* kSerialize = "__Serialize__";
constexpr DWORD kBeginStreamMark = 3;

}  // namespace

HRESULT FunctionContainerObject::QueryInterface(REFIID riid, void** ppv) {
  if (ppv && riid == IID_FunctionContainer) return Answer(static_cast<FunctionContainer*>(this), ppv);
  return RenderingUnknown::QueryInterface(riid, ppv);
}

FunctionContainerObject::~FunctionContainerObject() {
  // Deleted before the system is released, as they were initialized with it and may still use it.
  for (int i = 0; i < count_; ++i) delete rows_[static_cast<std::size_t>(i)].function;
  if (holds_system_ && system_) system_->Release();
}

void FunctionContainerObject::HoldSystem() {
  if (!system_) return;
  // Taken before the old one is given back, so the count cannot reach zero in between.
  system_->AddRef();
  // One reference at a time: a hand-over keeps only the newest.
  if (holds_system_) system_->Release();
  holds_system_ = true;
}

// The first successful call initializes the functions; a later one, for a container handed to
// another system, attaches those still at S_OK. It takes no reference on a new system: HoldSystem
// does that.
HRESULT FunctionContainerObject::Initialize(RenderingSystem* system) {
  if (!system) return E_INVALIDARG;
  if (holds_system_ && system_ && system_ != system) {
    // The reference on the plug-in this container came from goes with it.
    system_->Release();
    holds_system_ = false;
  }
  system_ = system;
  for (int i = 0; i < count_; ++i) {
    Row& row = rows_[static_cast<std::size_t>(i)];
    if (!row.function) continue;
    if (!initialized_)
      row.last = row.function->Initialize(system);
    else if (row.last == S_OK)
      row.last = row.function->Attach(system);
    // Also catches a row that failed in an earlier event, which was not attached.
    if (FAILED(row.last)) {
      PS_LOG(Error, kContext, "Function[%s] initialization failed.\n", row.name ? row.name : "");
      return E_FAIL;
    }
  }
  initialized_ = true;
  return S_OK;
}

HRESULT FunctionContainerObject::Add(LONG priority, RenderingFunction* function) {
  if (!function) return E_INVALIDARG;
  if (count_ >= kMaxFunctions) return E_OUTOFMEMORY;
  // The row starts at S_OK, so a function added after Initialize must already be initialized. On
  // an error above the caller still owns it.
  rows_[static_cast<std::size_t>(count_++)] = Row{priority, function, function->GetName(), S_OK};
  return S_OK;
}

// A failure does not stop the loop: the others of this priority still get the event, and Dispatch
// reports it at the end.
template <typename Handler>
void FunctionContainerObject::Run(LONG priority, Handler handler) {
  for (int i = 0; i < count_; ++i) {
    Row& row = rows_[static_cast<std::size_t>(i)];
    if (row.priority == priority && row.function && row.last == S_OK) row.last = handler(*row.function);
  }
}

HRESULT FunctionContainerObject::WriteRecord(const char* name, const void* data, DWORD size) {
  return system_->WriteProperty(kSerialize, name, 1, size, data);
}

HRESULT FunctionContainerObject::WritePublicDevmode() {
  PDEVMODEW devmode = nullptr;
  const HRESULT hr = system_->GetDevmode(&devmode);
  if (FAILED(hr)) return hr;
  if (!devmode) return E_FAIL;
  return WriteRecord("__PublicDM__", devmode, DWORD{devmode->dmSize} + devmode->dmDriverExtra);
}

HRESULT FunctionContainerObject::WriteJobInfo() {
  PDEVMODEW devmode = nullptr;
  HRESULT hr = system_->GetDevmode(&devmode);
  if (FAILED(hr)) return hr;
  pscommon::JobInfo* job = nullptr;
  hr = system_->GetJobInfo(&job);
  if (FAILED(hr) || !job) return E_FAIL;
  std::vector<std::uint8_t> block(job->GetPackedSize());
  // An empty or only partly packed block is an error, not a shorter record.
  if (block.empty() || job->Pack(block) != block.size()) return E_FAIL;
  return WriteRecord("__JobInfo__", block.data(), static_cast<DWORD>(block.size()));
}

HRESULT FunctionContainerObject::Dispatch(DWORD event, const void* args, void*) {
  if (!initialized_ || !system_) return E_FAIL;
  const bool level_one = system_->GetLevel() == 1;
  switch (event) {
    case RF_STARTDOC: {
      const auto* start = static_cast<const StartDocArgs*>(args);
      const WCHAR* name = start ? start->document_name : nullptr;
      const DWORD job = start ? start->job_id : 0;
      for (const LONG p : {1, 0}) Run(p, [&](RenderingFunction& f) { return f.OnStartDoc(name, job); });
      if (level_one) {
        // Records go out in a fixed order: devmode, job information, the functions' states, then
        // the start itself.
        HRESULT hr = WritePublicDevmode();
        if (FAILED(hr)) return hr;
        hr = WriteJobInfo();
        if (FAILED(hr)) return hr;
        for (const LONG p : {1, 0}) Run(p, [](RenderingFunction& f) { return f.SaveState(); });
        // Characters with the terminator: "abc" is 4, so 8 bytes; no name is sent as a lone NUL of
        // 2 bytes.
        const std::size_t chars = name ? std::char_traits<char16_t>::length(name) + 1 : 1;
        static constexpr WCHAR kEmpty[1] = {0};
        hr = WriteRecord("__StartDoc__", name ? name : kEmpty, static_cast<DWORD>(chars * sizeof(WCHAR)));
        if (FAILED(hr)) return hr;
      }
      break;
    }
    case RF_ENDDOC:
      for (const LONG p : {1, 0}) Run(p, [](RenderingFunction& f) { return f.OnEndDoc(); });
      break;
    case RF_BEGINSTREAM:
      // Priority 1 gets an extra call before the others here and after them in RF_ENDSTREAM, so
      // its functions enclose the rest.
      Run(1, [](RenderingFunction& f) { return f.OnBeginStreamFirst(); });
      for (const LONG p : {1, 0}) Run(p, [](RenderingFunction& f) { return f.OnBeginStream(); });
      if (level_one) {
        HRESULT hr = WritePublicDevmode();
        if (FAILED(hr)) return hr;
        hr = WriteRecord("__BeginStream__", &kBeginStreamMark, sizeof kBeginStreamMark);
        if (FAILED(hr)) return hr;
      }
      break;
    case RF_ENDSTREAM:
      for (const LONG p : {1, 0}) Run(p, [](RenderingFunction& f) { return f.OnEndStream(); });
      Run(1, [](RenderingFunction& f) { return f.OnEndStreamLast(); });
      break;
    case RF_JOBHEADER:
      for (const LONG p : {1, 0}) Run(p, [](RenderingFunction& f) { return f.OnJobHeader(); });
      break;
    case RF_PREENDSTREAM:
      for (const LONG p : {1, 0}) Run(p, [](RenderingFunction& f) { return f.OnPreEndStream(); });
      break;
    case RF_INJECT: {
      const auto* inject = static_cast<const InjectArgs*>(args);
      const DWORD index = inject ? inject->index : 0;
      for (const LONG p : {1, 0}) Run(p, [index](RenderingFunction& f) { return f.OnInject(index); });
      break;
    }
    case RF_RESERVED:
      return E_NOTIMPL;
    default:
      break;
  }
  // Results stay in the rows, so a failure from an earlier event fails this one too, even an event
  // with no handler.
  for (int i = 0; i < count_; ++i)
    if (FAILED(rows_[static_cast<std::size_t>(i)].last)) return E_FAIL;
  return S_OK;
}

// Goes by the owner's name and, unlike Run, ignores and leaves alone the row's last result. The
// first S_OK ends the search; without a match the answer is S_FALSE.
HRESULT FunctionContainerObject::DispatchData(const char* owner, const char* name, DWORD, DWORD size,
                                              const void* data) {
  if (!owner || !name || !data) return E_INVALIDARG;
  if (!initialized_) return E_FAIL;
  HRESULT result = S_FALSE;
  for (int i = 0; i < count_; ++i) {
    Row& row = rows_[static_cast<std::size_t>(i)];
    if (!row.function || !row.name || std::strcmp(row.name, owner) != 0) continue;
    result = row.function->OnData(name, data, size);
    if (result == S_OK) break;
  }
  return result;
}

HRESULT CreateRenderingFunctions(RenderingSystem* system, FunctionPair* pair) {
  if (!system || !pair) return E_INVALIDARG;
  *pair = FunctionPair{};
  auto* properties = new PropertyHandler;
  auto* jcl = properties ? new JclHandler : nullptr;
  HRESULT hr = jcl ? S_OK : E_OUTOFMEMORY;
  if (SUCCEEDED(hr)) hr = properties->Initialize(system);
  if (SUCCEEDED(hr)) hr = jcl->Initialize(system);
  if (FAILED(hr)) {
    delete jcl;
    delete properties;
    return hr;
  }
  *pair = FunctionPair{jcl, properties};
  return S_OK;
}

// On success the container owns the pair's functions and `pair` keeps plain pointers to them; once
// the making has begun, a failure deletes both and empties `pair`.
HRESULT CreateContainer(RenderingSystem* system, FunctionPair* pair, FunctionContainer** out) {
  if (!system || !pair || !out) return E_INVALIDARG;
  *out = nullptr;
  auto* container = new FunctionContainerObject;
  if (!container) return E_FAIL;
  // A function that cannot be made fails the container: the job would go
  // out without what it adds.
  auto* monitor = new DocumentMonitor;
  if (monitor) (void)container->Add(0, monitor);
  auto* procedures = monitor ? new PSProcServer : nullptr;
  if (procedures) (void)container->Add(0, procedures);
  // What the container has not taken yet.
  FunctionPair left = *pair;
  HRESULT hr = procedures ? S_OK : E_OUTOFMEMORY;
  if (SUCCEEDED(hr)) hr = container->Initialize(system);
  if (SUCCEEDED(hr)) {
    // Added only after the container's Initialize, as CreateRenderingFunctions has already
    // initialized them.
    hr = container->Add(1, left.jcl);
    // Now the container's: clearing it keeps the failure path from deleting it twice.
    if (SUCCEEDED(hr)) left.jcl = nullptr;
  }
  if (SUCCEEDED(hr)) {
    hr = container->Add(1, left.properties);
    if (SUCCEEDED(hr)) left.properties = nullptr;
  }
  if (FAILED(hr)) {
    delete left.jcl;
    delete left.properties;
    *pair = FunctionPair{};
    container->Release();
    return hr;
  }
  container->HoldSystem();
  *out = container;
  return S_OK;
}

}  // namespace tamsrend
