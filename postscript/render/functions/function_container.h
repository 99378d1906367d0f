// The container of a PDEV's rendering functions: up to 64 rows of
// {priority, function, name, last result}, initialised against the plug-in
// and dispatched the job events in priority order (1 before 0, then row
// order). A function whose handler answers anything but S_OK takes no part
// in any later event of the container.
#pragma once

#include <array>

#include "functions/rendering_function.h"
#include "plugin/interfaces.h"
#include "plugin/rendering_unknown.h"

namespace tamsrend {

inline constexpr int kMaxFunctions = 64;

class FunctionContainerObject final : public RenderingUnknown, public FunctionContainer, public OnModuleHeap {
 public:
  FunctionContainerObject() = default;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return RenderingUnknown::AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return RenderingUnknown::Release(); }

  HRESULT STDMETHODCALLTYPE Initialize(RenderingSystem* system) override;
  HRESULT STDMETHODCALLTYPE Add(LONG priority, RenderingFunction* function) override;
  HRESULT STDMETHODCALLTYPE Dispatch(DWORD event, const void* args, void* reserved) override;
  HRESULT STDMETHODCALLTYPE DispatchData(const char* owner, const char* name, DWORD type, DWORD size,
                                         const void* data) override;

  // The container keeps a reference on the plug-in from here until it goes.
  void HoldSystem();
  int Count() const { return count_; }
  HRESULT LastResult(int row) const { return rows_[static_cast<std::size_t>(row)].last; }

 private:
  struct Row {
    LONG priority = 0;
    RenderingFunction* function = nullptr;  // owned
    const char* name = nullptr;
    HRESULT last = S_OK;
  };
  ~FunctionContainerObject() override;

  // Calls `handler` on the active rows of `priority`, keeping each result.
  template <typename Handler>
  void Run(LONG priority, Handler handler);
  // The saved-state records a level-1 system asks for.
  HRESULT WritePublicDevmode();
  HRESULT WriteJobInfo();
  HRESULT WriteRecord(const char* name, const void* data, DWORD size);

  std::array<Row, kMaxFunctions> rows_{};
  int count_ = 0;
  bool initialized_ = false;
  RenderingSystem* system_ = nullptr;
  bool holds_system_ = false;
};

// The functions of a document: {JclHandler, PropertyHandler}, which the
// PDEV keeps beside the container that owns them.
class JclHandler;
class PropertyHandler;
struct FunctionPair {
  JclHandler* jcl = nullptr;
  PropertyHandler* properties = nullptr;
};

// Makes and initialises the job-control and property functions.
HRESULT CreateRenderingFunctions(RenderingSystem* system, FunctionPair* pair);
// Makes a container with the document-monitor and procedure functions,
// initialises it, adds the pair and hands out its interface. The pair is
// the container's afterwards: the caller keeps its pointers only on
// success (the rows' functions), and a failure destroys both.
HRESULT CreateContainer(RenderingSystem* system, FunctionPair* pair, FunctionContainer** out);

}  // namespace tamsrend
