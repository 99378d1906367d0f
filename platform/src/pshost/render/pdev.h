// The host's PDEV, the job's output and the rendering plug-in as one PDEV
// holds it.
//
// The PDEV begins with the DEVOBJ the plug-in sees, so that the dhpdev of a
// SURFOBJ is the plug-in's PDEVOBJ. The plug-in is made per PDEV: through
// its module's DllGetClassObject (CLSID_OEMRENDER), asked for IPrintOemPS2
// (else IPrintOemPS), then in this order PublishDriverInterface (the host's
// object answering IPrintCorePS2), GetInfo, EnableDriver (the DDI calls it
// hooks), the DevMode calls of the job's DEVMODE, GetPDEVAdjustment (the
// imageable area) and EnablePDEV; at the PDEV's end DisablePDEV,
// DisableDriver and its release.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <string>

#include "pshost/core/plugins.h"
#include "pshost/core/layout.h"
#include "vplat/pshost/oem_ps.h"

namespace vplat::pshost {

class RenderPlugin {
 public:
  static std::unique_ptr<RenderPlugin> load(std::u16string_view path);
  ~RenderPlugin();

  IPrintOemPS* ps() const { return ps_.get(); }
  IPrintOemPS2* ps2() const { return v2_ ? static_cast<IPrintOemPS2*>(ps_.get()) : nullptr; }
  HMODULE module() const { return module_->handle(); }
  DevModeCall devmode_call() const;
  // The plug-in's function for a DDI call it hooks, or null.
  PFN hook(ULONG index) const;
  // EnableDriver's answer; false when it failed.
  bool enable_driver();

 private:
  RenderPlugin() = default;
  std::unique_ptr<PluginModule> module_;
  ComRef<IPrintCorePS2> core_;
  ComRef<IPrintOemPS> ps_;
  bool v2_ = false;
  bool driver_enabled_ = false;
  std::map<ULONG, PFN> hooks_;
};

class FontState;

// The sheets of a job: the one being written, and those the host keeps to
// write again at the document's end (collated copies it makes itself) or
// to write only then (back to front).
struct SheetState {
  // Pages per sheet and the maps of the open sheet's cells (none for one).
  int pages_per_sheet = 1;
  std::vector<Affine> cells;
  int position = 0;  // pages on the open sheet; 0 when none is open
  // What a page shares with the others of its sheet.
  std::string key;
  // Each sheet's PostScript from its page setup to its trailer; in a
  // booklet each page's, from its page setup to its end, until the
  // document's end lays them out on the booklet's sides.
  std::vector<std::string> kept;
  std::string* recording = nullptr;
  bool keep = false;
  bool hold = false;     // sheets are only recorded, written at the document's end
  bool reverse = false;  // back to front
  bool booklet = false;
  bool mirror = false;
  bool negative = false;
  bool eps = false;  // the first sheet alone, as an EPS file
  std::string dropped;  // an EPS file's sheet after its first
  // The frame of each page of a booklet.
  std::vector<PageFrame> frames;
  // The document's copies the host writes itself, and whether the job asks
  // the printer first (a printer that collates prints the first set only).
  int sets = 1;
  bool ask_printer = false;
  bool duplex = false;
  int ordinal = 0;  // the last %%Page ordinal written
};

struct Pdev {
  DEVOBJ devobj{};  // first
  HANDLE printer = nullptr;
  HSURF surface = nullptr;
  HPALETTE palette = nullptr;
  std::u16string device_name;
  std::unique_ptr<Settings> settings;
  std::vector<std::uint8_t> devmode;  // the job's, with the plug-in's part
  std::unique_ptr<RenderPlugin> plugin;

  // The page: device pixels of the imageable area at `dpi`, the paper and
  // the imageable area in points (portrait: left, bottom, right, top).
  int dpi = 600;
  SIZEL size{0, 0};
  double paper_w = 595, paper_h = 842;
  std::array<double, 4> imageable{0, 0, 595, 842};
  int rotation = 0;  // 0 portrait, 90 landscape, 270 rotated landscape

  // The job.
  bool in_doc = false;
  bool header_written = false;
  bool in_page = false;
  std::u16string document;
  DWORD job = 0;
  std::string pending;  // written by the host, not yet passed on
  // A write was refused or cut, or the plug-in could not add its
  // PostScript: the document is not whole, and nothing more of it is
  // written. The document's calls then fail.
  bool output_failed = false;
  // Why: the error of the write or of the plug-in's call that failed first.
  DWORD output_error = NO_ERROR;
  SheetState sheet;
  std::shared_ptr<FontState> fonts;

  // Passes the host's pending output on: through the plug-in's WritePrinter
  // when it speaks IPrintOemPS2, else to the spooler. While a sheet is
  // recorded, what is written goes into its record too, and a held sheet
  // is only recorded. False when the output could not be written.
  bool flush();
  bool emit(const void* bytes, std::size_t n);
  // Asks the plug-in for its PostScript at an injection point.
  void inject(DWORD index);
  // Marks the document's output failed, with `error` as its cause unless
  // an earlier failure gave one.
  void fail_output(DWORD error);
};

Pdev* pdev_of(DHPDEV dhpdev);
Pdev* pdev_of(SURFOBJ* pso);
Pdev* pdev_of(PDEVOBJ pdevobj);
void register_pdev(Pdev* p);
void unregister_pdev(Pdev* p);

// The object the host publishes to its rendering plug-in: its IUnknown
// answers IPrintCorePS2 (the same object). Made with one reference.
IPrintCorePS2* make_core_ps();

}  // namespace vplat::pshost
