// A rendering function: a small object with a name and one handler per job
// event, run by the function container of a PDEV. The base gives the
// default of every handler and what the functions share: their view of the
// plug-in (printer, DEVMODE, job information, PDEVOBJ and the host's
// helper) and the feature answers of the host or its printer data.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

#include "plugin/interfaces.h"
#include "plugin/rendering_unknown.h"

namespace tamsrend {

// The bytes of the feature answers a function keeps.
inline constexpr std::size_t kFeatureBufferBytes = 1024;

class RenderingFunction : public OnModuleHeap {
 public:
  RenderingFunction() = default;
  RenderingFunction(const RenderingFunction&) = delete;
  RenderingFunction& operator=(const RenderingFunction&) = delete;
  // Releases the host's helper.
  virtual ~RenderingFunction();

  // Attach, once; a second call is logged and attaches again.
  virtual HRESULT Initialize(RenderingSystem* system);
  // Takes the plug-in's printer, DEVMODE, job information, PDEVOBJ and
  // helper; E_FAIL when any of the first three is missing.
  virtual HRESULT Attach(RenderingSystem* system);
  // The function's name, which the container keeps.
  virtual const char* GetName() const = 0;
  // "__Serialize__" goes to LoadState; other names are not the base's.
  virtual HRESULT OnData(const char* name, const void* data, DWORD size);
  virtual HRESULT SaveState() = 0;
  virtual HRESULT LoadState(const void* data, DWORD size);
  virtual HRESULT OnStartDoc(const WCHAR* document_name, DWORD job_id);
  virtual HRESULT OnEndDoc();
  virtual HRESULT OnBeginStreamFirst();
  virtual HRESULT OnEndStreamLast();
  virtual HRESULT OnBeginStream();
  virtual HRESULT OnEndStream();
  virtual HRESULT OnJobHeader();
  virtual HRESULT OnPreEndStream();
  virtual HRESULT OnInject(DWORD index);
  virtual HRESULT Reserved();

  // The private part of the PDEVOBJ, else the one inside the DEVMODE.
  std::span<std::uint8_t> GetPrivateDevmode() const;
  // Into the host's output at its current position (length 0: the text's).
  bool WriteStreamText(const char* text, std::size_t length = 0);
  // A property record owned by this function.
  bool WriteNamedProperty(const char* name, const void* data, DWORD size);
  bool WriteState(const void* data, DWORD size);
  // The options of the features named in `requested` (a multi-string of
  // `requested_size` bytes) as keyword/option pairs into `out`: from the
  // host, else from its printer data "FeatureKeyword".
  bool ReadFeatureOptions(const char* requested, DWORD requested_size, char* out, DWORD out_size);
  // One feature's option, terminated, into `out` of `out_size` bytes.
  bool GetFeatureOption(const char* feature, char* out, std::size_t out_size);
  // "False" is 0, any other option 1.
  bool GetFeatureBool(const char* feature, BYTE* out);
  // The option's number; "%PagePerSheet" "Booklet" is 1 on a raw-only
  // printer and 2 otherwise.
  bool GetFeatureInt(const char* feature, DWORD* out);

  bool IsInitialized() const { return initialized_; }
  RenderingSystem* System() const { return system_; }
  LONG Level() const { return level_; }
  HANDLE Printer() const { return printer_; }
  PDEVMODEW Devmode() const { return devmode_; }
  pscommon::JobInfo* Job() const { return job_; }
  PDEVOBJ Pdev() const { return pdev_; }
  IPrintCorePS2* Core() const { return core_; }

 private:
  bool initialized_ = false;
  RenderingSystem* system_ = nullptr;  // not counted
  LONG level_ = 0;
  HANDLE printer_ = nullptr;
  PDEVMODEW devmode_ = nullptr;
  pscommon::JobInfo* job_ = nullptr;
  PDEVOBJ pdev_ = nullptr;
  IPrintCorePS2* core_ = nullptr;  // counted
  std::array<char, kFeatureBufferBytes> features_{};
};

// The value of `keyword` in a list of records {keyword NUL value NUL then
// any text up to a line feed}, ended by a NUL where a record would begin;
// read only within `list`. The first match counts.
bool FindFeatureValue(std::span<const char> list, std::string_view keyword, std::string_view& value);

}  // namespace tamsrend
