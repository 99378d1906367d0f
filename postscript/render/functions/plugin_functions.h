// The plug-in's four rendering functions, by name and priority: the job
// control handler and the property handler run first (priority 1), the
// document monitor and the procedure server after them (priority 0).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "functions/rendering_function.h"
#include "pscommon/jobcontrol/vigil_record.h"
#include "pscommon/module/memory.h"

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

class PSProcServer final : public RenderingFunction {
 public:
  const char* GetName() const override { return "PSProcServer"; }
  HRESULT SaveState() override { return S_OK; }
};

}  // namespace tamsrend
