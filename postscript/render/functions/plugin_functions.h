// The plug-in's four rendering functions, by name and priority: the job
// control handler and the property handler run first (priority 1), the
// document monitor and the procedure server after them (priority 0).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "functions/rendering_function.h"
#include "pscommon/devmode/config_overrides.h"
#include "pscommon/devmode/devmode_values.h"
#include "pscommon/jobcontrol/vigil_record.h"
#include "pscommon/module/memory.h"
#include "pscommon/printerdata/printer_data_store.h"

namespace tamsrend {

// Writes the job-control header ahead of the job and its trailer after
// it, unless the job is an EPS or archive file (no header) or the printer
// ends the job by itself (no trailer).
class JclHandler final : public RenderingFunction {
 public:
  HRESULT Initialize(RenderingSystem* system) override;
  const char* GetName() const override { return "JclHandler"; }
  HRESULT SaveState() override;
  HRESULT LoadState(const void* data, DWORD size) override;
  HRESULT OnJobHeader() override;
  HRESULT OnEndStreamLast() override;

  bool HeaderWritten() const { return header_written_; }

 private:
  // The document goes no further: its output is dropped, the job aborted,
  // and every later call of the document fails with the last error's cause.
  // `message`, a string of the plug-ins' messages, tells the user why.
  HRESULT Refuse(HRESULT reason, UINT message = 0);
  // The UI plug-in checked the job's type at the document's start.
  bool NormalAllowedByUser();

  BYTE ctrl_d_after_ = 0;
  BYTE bypass_ = 0;
  bool header_written_ = false;
};

// Writes named binary records into the job as property lines, one line
// each ("%KVPS PROPERTY owner=.. name=.. type=BINARY size=N data=HEX"), and
// reads such lines back.
class PropertyHandler final : public RenderingFunction {
 public:
  // The longest owner and name a line can carry.
  static constexpr std::size_t kMaxIdentifier = 80;
  struct Property {
    std::array<char, kMaxIdentifier + 1> owner{};
    std::array<char, kMaxIdentifier + 1> name{};
    DWORD type = 0;
    DWORD size = 0;
    pscommon::UniqueBlock<std::uint8_t> data;  // module heap
    std::size_t next = 0;                      // offset past the line's end
  };

  const char* GetName() const override { return "PropertyHandler"; }
  HRESULT SaveState() override { return S_OK; }
  // A record of type 1 (binary) straight to the spooler; any other type is
  // E_NOTIMPL.
  virtual HRESULT WriteProperty(const char* owner, const char* name, DWORD type, DWORD size, const void* data);
  // The record of the line at the start of `text`; E_FAIL for a line that
  // is not one or does not hold the bytes it announces.
  virtual HRESULT ReadProperty(std::string_view text, Property& out);
  virtual bool IsPropertyLine(std::string_view line);
  // Two upper-case digits, high nibble first; false for any other character.
  static bool DecodeHexByte(const char* digits, std::uint8_t* out);
  static char* EncodeHexByte(char* out, std::uint8_t byte);
};

// Hands the job to the document-monitor client when the UI plug-in cannot
// (the printer's PostScript features are off), the printer has the monitor
// and the job asks for it; otherwise it takes no part in the job.
class DocumentMonitor final : public RenderingFunction {
 public:
  HRESULT Initialize(RenderingSystem* system) override;
  const char* GetName() const override { return "DocumentMonitor"; }
  HRESULT SaveState() override { return S_OK; }
  HRESULT OnBeginStream() override;
  HRESULT OnEndStream() override;

  const pscommon::VigilRecord& Record() const { return record_; }

 private:
  pscommon::VigilRecord record_;  // closed when the function goes
};

// Adds the plug-in's own PostScript at the host's injection points: the
// page-image rotation procedure, the printer's custom size, binding and
// saddle margins, colour balance, N-up frames, paper orientation per sheet
// and the turn of a new sheet. It counts pages and sheets to know when a
// sheet starts. What it adds at one point is framed by the insert markers.
// An EPS file gets only what belongs to its picture (the N-up frames).
class PSProcServer final : public RenderingFunction {
 public:
  // The counts of the document's pages so far.
  struct PageCounts {
    int logical = 0;
    int sheets = 0;
    int position = 0;  // on the current sheet
    int per_sheet = 0;
  };

  // Fails without the host's PDEVOBJ or its helper, or without the
  // printer's data and the administrator's configuration.
  HRESULT Initialize(RenderingSystem* system) override;
  const char* GetName() const override { return "PSProcServer"; }
  HRESULT SaveState() override { return S_OK; }
  // A fragment that cannot be written, or whose values could not be made,
  // fails the injection: the job would go out without it.
  HRESULT OnInject(DWORD index) override;

  const PageCounts& Counts() const { return counts_; }

 private:
  // One row of the fragments' table: the injection (or new-sheet) event it
  // acts on, what it writes, and whether it is part of the page's picture
  // (kept in an EPS file) rather than the printer's set-up for the job.
  struct Handler {
    DWORD event;
    void (PSProcServer::*write)();
    bool picture;
  };
  static constexpr int kMaxProcSets = 10;
  static constexpr std::size_t kPublicBytes = 220;
  static constexpr std::size_t kSlotBytes = 64;
  static constexpr std::size_t kTextBytes = 1024;

  // Writers on the host's stream.
  void WriteInserted(const char* text, std::size_t length = 0);
  void DefineProcSet(const char* name, const char* body);
  HRESULT InvokeFeature(const char* feature, const char* option);
  void NonPpdFeature(const char* name, const char* option, const char* text);
  void CallProcSet(const char* name, const char* procedure, const char* arguments);

  // Keyword reads; a failed one is logged, and fails the injection when the
  // values could not be made.
  bool ReadFlag(const char* keyword, bool* on);
  bool ReadNumber(const char* keyword, int* number);
  bool ReadDword(const char* keyword, DWORD* value);
  bool ReadText(const char* keyword, std::array<char, 256>& text);

  bool BindDevmodeValues();
  // Fails the injection; the first cause is the one it reports.
  void Fault(DWORD cause);
  HRESULT InjectionResult() const;
  void CountPage();
  void RunHandlers(DWORD event);
  const DEVMODEW& CurrentPage() const;

  // The rows' writers.
  void NewSheetRotation();
  void CustomPaperSize();
  void RotationProcSet();
  bool RotationWanted();
  void RotationCall();
  void FrameNup();
  void BindingMargin();
  void SaddleMargin();
  void PaperOrientation();
  void ColourBalance();
  void RgbCorrection();

  // The job is an EPS file: a picture that other documents place on their
  // pages, which neither sets up nor turns the printer's pages.
  bool picture_only_ = false;
  bool insert_begun_ = false;
  bool fault_ = false;  // a read or a write of the injection failed
  DWORD fault_cause_ = NO_ERROR;
  int procset_count_ = 0;
  std::array<const char*, kMaxProcSets> procsets_{};
  PageCounts counts_;
  alignas(DEVMODEW) std::array<std::uint8_t, kPublicBytes> page_{};
  alignas(DEVMODEW) std::array<std::uint8_t, kPublicBytes> previous_page_{};
  bool two_up_portrait_ = false;
  std::array<char, kSlotBytes> slot_{};
  std::array<char, kSlotBytes> previous_slot_{};
  bool new_sheet_ = false;
  std::array<char, kTextBytes> text_{};
  pscommon::ModuleObject<pscommon::PrinterDataHolder> holder_;
  pscommon::ModuleObject<pscommon::ConfigOverrides> overrides_;
  pscommon::ModuleObject<pscommon::DevmodeValues> values_;
};

}  // namespace tamsrend
