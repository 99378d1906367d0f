// The test plug-in's rendering object and its DDI hooks.
#include <cstring>
#include <map>

#include "test_plugin.h"
#include "vplat/gdi.h"
#include "vplat/spooler.h"

namespace vpstest {
namespace {

// The plug-in's PDEV: the host's own functions the hooks call on.
struct TestPdev {
  PFN host[4] = {};  // StartDoc, EndDoc, SendPage, Escape
  DWORD bytes = 0;   // of the host's output, through WritePrinter
  ULONG width = 0, height = 0;  // the page's pixels
};

// The order defines the slots of TestPdev::host: EnablePDEV stores the host's function for
// kHooked[i] in host[i], and each hook reads its slot by a fixed number. A change of order here
// must be made in the hooks as well.
constexpr ULONG kHooked[4] = {INDEX_DrvStartDoc, INDEX_DrvEndDoc, INDEX_DrvSendPage, INDEX_DrvEscape};
// The user-interface object sends this same number through ExtEscape in its DocumentEvent, so the
// two must stay equal.
constexpr ULONG kEscape = 0x7E01;

// The surface's dhpdev is taken as the host's PDEVOBJ, whose pdevOEM is the TestPdev made in
// EnablePDEV. Null at any step gives null, which the hooks check before they forward.
TestPdev* test_pdev(SURFOBJ* pso) {
  auto* devobj = pso ? reinterpret_cast<PDEVOBJ>(pso->dhpdev) : nullptr;
  return devobj ? static_cast<TestPdev*>(devobj->pdevOEM) : nullptr;
}

// Like the hooks for EndDoc and SendPage, this logs first and then passes the call on to the
// host's own function. If that function was not found, it answers FALSE, so the call counts as
// failed and not as silently skipped.
BOOL APIENTRY hook_StartDoc(SURFOBJ* pso, LPWSTR name, DWORD job) {
  note("ps.hook StartDoc");
  TestPdev* p = test_pdev(pso);
  return p && p->host[0] ? reinterpret_cast<PFN_DrvStartDoc>(p->host[0])(pso, name, job) : FALSE;
}
BOOL APIENTRY hook_EndDoc(SURFOBJ* pso, FLONG fl) {
  note("ps.hook EndDoc");
  TestPdev* p = test_pdev(pso);
  return p && p->host[1] ? reinterpret_cast<PFN_DrvEndDoc>(p->host[1])(pso, fl) : FALSE;
}
BOOL APIENTRY hook_SendPage(SURFOBJ* pso) {
  note("ps.hook SendPage");
  TestPdev* p = test_pdev(pso);
  return p && p->host[2] ? reinterpret_cast<PFN_DrvSendPage>(p->host[2])(pso) : FALSE;
}
ULONG APIENTRY hook_Escape(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut) {
  TestPdev* p = test_pdev(pso);
  if (iEsc == kEscape) {
    // The text is taken by length, so the sender need not pass a terminator; a null input logs as
    // empty text.
    note("ps.hook Escape " + std::string(static_cast<const char*>(pvIn), pvIn ? cjIn : 0));
    return 1;
  }
  // A support query names the escape in its first four bytes, copied out because the input need
  // not be aligned. Only the private escape is answered here; queries for others go on to the
  // host, so that its own escapes are still reported.
  if (iEsc == QUERYESCSUPPORT && pvIn && cjIn >= 4) {
    DWORD asked = 0;
    std::memcpy(&asked, pvIn, 4);
    if (asked == kEscape) return 1;
  }
  return p && p->host[3] ? reinterpret_cast<PFN_DrvEscape>(p->host[3])(pso, iEsc, cjIn, pvIn, cjOut, pvOut) : 0;
}

// EnableDriver hands out the address of this table, so it has static storage. The count of 4 given
// there must match its entries.
DRVFN g_hooks[] = {
    {INDEX_DrvStartDoc, reinterpret_cast<PFN>(hook_StartDoc)},
    {INDEX_DrvEndDoc, reinterpret_cast<PFN>(hook_EndDoc)},
    {INDEX_DrvSendPage, reinterpret_cast<PFN>(hook_SendPage)},
    {INDEX_DrvEscape, reinterpret_cast<PFN>(hook_Escape)},
};

// What the plug-in adds at an injection point. With the machine fact
// "vpstest.turn" 1 it turns each page by half on its paper at the end of
// the page's setup, as a plug-in that prints page images upside down.
std::string injection(DWORD index, const TestPdev* p) {
  // The matrix maps (x, y) to (width - x, height - y): on a page of 4800 by 6600 pixels, (0, 0)
  // lands on (4800, 6600). testmark runs before the concat, so the mark itself is not turned, only
  // what is drawn after it.
  if (index == PSINJECT_ENDPAGESETUP && p && fact("vpstest.turn") == "1")
    return "testmark\n[-1 0 0 -1 " + std::to_string(p->width) + " " + std::to_string(p->height) + "]concat\n";
  switch (index) {
    case PSINJECT_DOCSUPPLIEDRES: return "%%+ procset TestPlugin 1.0 0\n";
    // Defines testmark, which the page setup calls; without this prolog text each page would stop
    // at an undefined name.
    case PSINJECT_ENDPROLOG:
      return "%%BeginResource: procset TestPlugin 1.0 0\n/testmark{0 0 1 rg 40 40 200 200 rf}bind def\n"
             "%%EndResource\n";
    case PSINJECT_ENDPAGESETUP: return "testmark\n";
    // Other points get a PostScript comment, which shows the index in the output but draws
    // nothing.
    default: return "% test plug-in at " + std::to_string(index) + "\n";
  }
}

// What belongs to one device lives in a TestPdev, reached through pdevOEM, and not in this object,
// which holds just the host's core interface. PublishDriverInterface must have stored that before
// Command can write anything.
class TestRender final : public vplat::com::Object<IPrintOemPS2, IID_IPrintOemPS2> {
 public:
  TestRender() { ++g_objects; }
  ~TestRender() override {
    if (core_) core_->Release();
    note("ps.destroyed");
    --g_objects;
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (riid == IID_IPrintOemPS2) {
      // Acts as an older plug-in: the newer interface is refused with a cleared pointer and
      // without a log line, while other interfaces still go to the base class.
      if (fact("vpstest.v1") == "1") {
        if (ppv) *ppv = nullptr;
        return E_NOINTERFACE;
      }
      note("ps.QueryInterface IPrintOemPS2");
    }
    return Object::QueryInterface(riid, ppv);
  }

  HRESULT STDMETHODCALLTYPE GetInfo(DWORD dwMode, PVOID pBuffer, DWORD cbSize, PDWORD pcbNeeded) override {
    return info("ps", dwMode, pBuffer, cbSize, pcbNeeded);
  }
  HRESULT STDMETHODCALLTYPE DevMode(DWORD dwMode, POEMDMPARAM p) override { return devmode("ps", dwMode, p); }
  HRESULT STDMETHODCALLTYPE EnableDriver(DWORD version, DWORD cbSize, PDRVENABLEDATA pded) override {
    note("ps.EnableDriver");
    if (!pded || cbSize < sizeof *pded || failing("EnableDriver")) return E_FAIL;
    (void)version;
    pded->iDriverVersion = 0x10000;
    pded->c = 4;
    pded->pdrvfn = g_hooks;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DisableDriver() override {
    note("ps.DisableDriver");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE EnablePDEV(PDEVOBJ pdevobj, PWSTR, ULONG, HSURF*, ULONG, GDIINFO* gdi, ULONG, DEVINFO*,
                                       DRVENABLEDATA* pded, PDEVOEM* pDevOem) override {
    note("ps.EnablePDEV" + std::string(gdi ? " resolution " + std::to_string(gdi->ulLogPixelsX) : ""));
    if (!pdevobj || !pded || !pDevOem || failing("EnablePDEV")) return E_FAIL;
    // Every failing return lies above this allocation, so nothing leaks. The pointer goes to the
    // host through pDevOem and comes back in DisablePDEV, which deletes it.
    auto* p = new TestPdev;
    if (gdi) {
      p->width = gdi->ulHorzRes;
      p->height = gdi->ulVertRes;
    }
    // Looks up each hooked index in the host's function table. An index that the table lacks
    // leaves its slot null, and the matching hook then answers FALSE or 0.
    for (int i = 0; i < 4; ++i)
      for (ULONG j = 0; j < pded->c; ++j)
        if (pded->pdrvfn[j].iFunc == kHooked[i]) p->host[i] = pded->pdrvfn[j].pfn;
    const auto* part = static_cast<const TestDevmode*>(pdevobj->pOEMDM);
    note("ps.job part value " + std::to_string(part ? part->value : 0));
    *pDevOem = p;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DisablePDEV(PDEVOBJ pdevobj) override {
    auto* p = pdevobj ? static_cast<TestPdev*>(pdevobj->pdevOEM) : nullptr;
    note("ps.DisablePDEV host output " + std::to_string(p ? p->bytes : 0) + " bytes");
    delete p;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ResetPDEV(PDEVOBJ, PDEVOBJ) override {
    note("ps.ResetPDEV");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE PublishDriverInterface(IUnknown* unknown) override {
    note("ps.PublishDriverInterface");
    if (!unknown) return E_INVALIDARG;
    // The query adds a reference to the core interface, which the destructor gives back.
    return unknown->QueryInterface(IID_IPrintCorePS2, reinterpret_cast<void**>(&core_));
  }
  HRESULT STDMETHODCALLTYPE Command(PDEVOBJ pdevobj, DWORD dwIndex, PVOID, DWORD, PDWORD pdwResult) override {
    note("ps.Command " + std::to_string(dwIndex));
    if (!pdevobj || !pdwResult || !core_) return E_INVALIDARG;
    const std::string text = injection(dwIndex, static_cast<const TestPdev*>(pdevobj->pdevOEM));
    DWORD written = 0;
    return core_->DrvWriteSpoolBuf(pdevobj, const_cast<char*>(text.data()), static_cast<DWORD>(text.size()), &written);
  }
  HRESULT STDMETHODCALLTYPE WritePrinter(PDEVOBJ pdevobj, PVOID pBuf, DWORD cbBuffer, PDWORD pcbWritten) override {
    if (!pdevobj || !pBuf) return E_INVALIDARG;
    // Counts what the host handed over, before the spooler has answered; DisablePDEV logs the sum.
    if (auto* p = static_cast<TestPdev*>(pdevobj->pdevOEM)) p->bytes += cbBuffer;
    // The leading :: picks the spooler's function; without it the name would mean this method.
    return ::WritePrinter(pdevobj->hPrinter, pBuf, cbBuffer, pcbWritten) ? S_OK : E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE GetPDEVAdjustment(PDEVOBJ, DWORD type, PVOID pBuf, DWORD cbBuffer, BOOL*) override {
    std::string line = "ps.GetPDEVAdjustment " + std::to_string(type);
    // The rectangle is only copied out for the log; the host's margins stay as they are. Other
    // types are logged by number alone.
    if (type == PDEV_ADJUST_PAPER_MARGIN_TYPE && pBuf && cbBuffer >= sizeof(RECTL)) {
      RECTL r{};
      std::memcpy(&r, pBuf, sizeof r);
      line += " " + std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right) + " " +
              std::to_string(r.bottom);
    }
    note(line);
    return S_OK;
  }

 private:
  // Accepts the first interface too, which leaves a host something to use when IPrintOemPS2 is
  // refused.
  bool answers(REFIID riid) const override { return riid == IID_IPrintOemPS; }

  IPrintCorePS2* core_ = nullptr;
};

}  // namespace

// The creation reference passes to the caller; the class factory releases it after its query.
IUnknown* make_render() { return static_cast<IPrintOemPS2*>(new TestRender); }

}  // namespace vpstest
