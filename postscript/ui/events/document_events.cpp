#include "events/document_events.h"

#include <array>
#include <cstring>
#include <mutex>

#include "drivershared/scrambler.h"
#include "events/doc_event_context.h"
#include "pscommon/devmode/private_devmode.h"
#include "pscommon/log/log.h"
#include "pscommon/module/module.h"
#include "vplat/gdi.h"
#include "vplat/spooler.h"

namespace tamsui {
namespace {

constexpr const char* kContext = "DocumentEvent";

// The events the plug-in wants; the host spares it the others.
constexpr std::array<DWORD, 7> kWantedEvents = {
    DOCUMENTEVENT_CREATEDCPRE, DOCUMENTEVENT_CREATEDCPOST, DOCUMENTEVENT_STARTDOC,  DOCUMENTEVENT_STARTDOCPOST,
    DOCUMENTEVENT_RESETDCPRE,  DOCUMENTEVENT_RESETDCPOST,  DOCUMENTEVENT_DELETEDC,
};

// The contexts, newest first. The lock lives as long as the module, so
// that DCs made and deleted on several threads never meet a lock being
// made or deleted.
struct ContextList {
  std::mutex lock;
  DocEventContext* head = nullptr;
};

ContextList& Contexts() {
  static ContextList list;
  return list;
}

// While a DC uses the plug-in, the host must not unload it.
HMODULE LoadSelf() {
  std::array<WCHAR, MAX_PATH> path{};
  const DWORD n = GetModuleFileNameW(pscommon::GetModuleInstance(), path.data(), static_cast<DWORD>(path.size()));
  if (n == 0 || n >= path.size()) return nullptr;
  return LoadLibraryW(path.data());
}

DocEventContext* AddContext(HANDLE printer) {
  auto made = pscommon::MakeModuleObject<DocEventContext>(printer);
  if (!made) return nullptr;
  // A context without room for the job's information could not hand it
  // over: the DC fails now, for the allocation's cause.
  if (!made->job.Valid()) {
    const DWORD cause = made->failure;
    made.reset();
    SetLastError(cause);
    return nullptr;
  }
  made->self = LoadSelf();
  ContextList& list = Contexts();
  std::lock_guard guard(list.lock);
  made->next = list.head;
  list.head = made.release();
  return list.head;
}

DocEventContext* FindContext(HANDLE printer) {
  ContextList& list = Contexts();
  std::lock_guard guard(list.lock);
  for (DocEventContext* c = list.head; c; c = c->next)
    if (c->printer == printer) return c;
  return nullptr;
}

void RemoveContext(DocEventContext* context) {
  ContextList& list = Contexts();
  {
    std::lock_guard guard(list.lock);
    for (DocEventContext** at = &list.head; *at; at = &(*at)->next)
      if (*at == context) {
        *at = context->next;
        break;
      }
  }
  const HMODULE self = context->self;
  pscommon::ModuleObject<DocEventContext> gone(context);
  gone.reset();
  if (self) FreeLibrary(self);
}

// The filter's room is the host's: an answer that does not fit is no
// filter at all, and the host then sends every event.
int QueryFilter(ULONG out_size, PVOID out) {
  constexpr ULONG kHeader = offsetof(DOCEVENT_FILTER, aDocEventCall);
  if (!out || out_size < kHeader) return DOCUMENTEVENT_UNSUPPORTED;
  auto* filter = static_cast<DOCEVENT_FILTER*>(out);
  const ULONG room = (out_size - kHeader) / sizeof(DWORD);
  if (filter->cElementsAllocated < kWantedEvents.size() || room < kWantedEvents.size()) {
    filter->cElementsReturned = 0;
    return DOCUMENTEVENT_UNSUPPORTED;
  }
  std::memcpy(filter->aDocEventCall, kWantedEvents.data(), sizeof kWantedEvents);
  filter->cElementsReturned = static_cast<UINT>(kWantedEvents.size());
  return DOCUMENTEVENT_SUCCESS;
}

// The DEVMODE an event's input points to.
const DEVMODEW* PointedDevmode(ULONG in_size, PVOID in) {
  if (!in || in_size < sizeof(DEVMODEW*)) return nullptr;
  return *static_cast<DEVMODEW* const*>(in);
}

// A DC made without a DEVMODE prints with the printer's own settings, as
// the spooler hands them (the user's preferences, else the printer's
// defaults): the job's checks read those. Settings that cannot be read are
// lost as a copy that failed is, for the read's cause.
void StorePrinterDevmode(DocEventContext& context) {
  DWORD needed = 0;
  const bool sized = !GetPrinterW(context.printer, 2, nullptr, 0, &needed) &&
                     GetLastError() == ERROR_INSUFFICIENT_BUFFER && needed >= sizeof(PRINTER_INFO_2W);
  pscommon::UniqueBlock<std::uint8_t> info(sized ? static_cast<std::uint8_t*>(pscommon::AllocMemory(needed))
                                                 : nullptr);
  if (!info || !GetPrinterW(context.printer, 2, info.get(), needed, &needed)) {
    const DWORD cause = GetLastError();
    context.failure = cause != ERROR_SUCCESS ? cause : ERROR_INVALID_DATA;
    context.devmode_lost = true;
    PS_LOG(Error, kContext, "Cannot read the printer's DEVMODE. ERROR[%lu]", static_cast<unsigned long>(cause));
    return;
  }
  (void)StoreJobDevmode(context, reinterpret_cast<const PRINTER_INFO_2W*>(info.get())->pDevMode);
}

}  // namespace

DocEventContext::DocEventContext(HANDLE p) : printer(p), store(p), overrides(), holder(p) {
  if (!job.Valid()) {
    failure = GetLastError();
    return;
  }
  overrides = pscommon::MakeModuleObject<pscommon::ConfigOverrides>(p);
  if (!overrides) failure = GetLastError();
}

DocEventContext::~DocEventContext() {
  WipeSecret(password, sizeof password);
  if (devmode) WipeSecret(devmode.get(), devmode_size);
}

bool StoreJobDevmode(DocEventContext& context, const DEVMODEW* devmode) {
  if (!devmode || devmode->dmDriverExtra == 0) return true;
  const std::size_t size = std::size_t{devmode->dmSize} + devmode->dmDriverExtra;
  if (context.devmode_size < size) {
    context.devmode.reset();
    context.devmode_size = 0;
    context.devmode_used = 0;
    context.private_part = {};
    context.devmode.reset(static_cast<std::uint8_t*>(pscommon::AllocMemory(static_cast<DWORD>(size))));
    if (!context.devmode) {
      context.failure = GetLastError();
      PS_LOG(Error, kContext, "Cannot allocate the job's DEVMODE. SIZE[%zu]", size);
      context.devmode_lost = true;
      return false;
    }
    context.devmode_size = size;
  }
  std::memcpy(context.devmode.get(), devmode, size);
  context.devmode_used = size;
  context.devmode_lost = false;
  context.private_part = pscommon::FindPrivateDevmode(context.Devmode());
  return true;
}

int HandleDocumentEvent(HANDLE printer, HDC dc, INT escape, ULONG in_size, PVOID in, ULONG out_size, PVOID out) {
  if (escape == DOCUMENTEVENT_QUERYFILTER) return QueryFilter(out_size, out);
  if (escape == DOCUMENTEVENT_CREATEDCPRE) {
    if (!in || in_size < sizeof(DOCEVENT_CREATEDCPRE)) return DOCUMENTEVENT_FAILURE;
    const auto* pre = static_cast<const DOCEVENT_CREATEDCPRE*>(in);
    if (pre->bIC) return DOCUMENTEVENT_SUCCESS;
    DocEventContext* context = AddContext(printer);
    // Without its context the job's checks could not run.
    if (!context) return DOCUMENTEVENT_FAILURE;
    if (pre->pdm) (void)StoreJobDevmode(*context, pre->pdm);
    else StorePrinterDevmode(*context);
    return DOCUMENTEVENT_SUCCESS;
  }
  DocEventContext* context = FindContext(printer);
  if (!context) return DOCUMENTEVENT_SUCCESS;
  switch (escape) {
    case DOCUMENTEVENT_CREATEDCPOST:
    case DOCUMENTEVENT_RESETDCPRE:
    case DOCUMENTEVENT_RESETDCPOST:
      if (!in) return DOCUMENTEVENT_FAILURE;
      (void)StoreJobDevmode(*context, PointedDevmode(in_size, in));
      if (escape == DOCUMENTEVENT_RESETDCPOST && context->sent) (void)SendJobInfoEscape(*context, dc);
      return DOCUMENTEVENT_SUCCESS;
    case DOCUMENTEVENT_STARTDOC:
      return OnStartDoc(*context, in);
    case DOCUMENTEVENT_STARTDOCPOST:
      return OnStartDocPost(*context, dc, in_size, in);
    case DOCUMENTEVENT_DELETEDC:
      RemoveContext(context);
      return DOCUMENTEVENT_SUCCESS;
    default:
      return DOCUMENTEVENT_UNSUPPORTED;
  }
}

}  // namespace tamsui
