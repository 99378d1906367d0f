// One printer's values of the PostScript plug-ins (value_names.h), read and
// written by name from a chosen source: the printer's printer data, the
// user's per-user key, the administrator defaults beside the printer data,
// or the built-in defaults. A read that finds nothing falls back from source
// to source and ends in the built-in default; a read that fails fails.
//
// Secrets (the job owner's password, the stored-job PIN, the passwords of the
// job-accounting record) are never written in the clear: whatever form the
// caller gives is stored wrapped in the driver's reversible secret encoding,
// behind a marker, and given back as it was given. A value without the marker
// (written before) is given back as it is.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "pscommon/printerdata/job_account_info.h"
#include "pscommon/module/memory.h"
#include "vplat/windows.h"

namespace pscommon {

enum class PrinterDataSource : int {
  Defaults = 0,      // the built-in table; never written
  PrinterData = 1,   // the printer's printer data (missing: Defaults)
  User = 2,          // the user's per-user key of the printer (missing: AdminDefault)
  AdminDefault = 3,  // printer data named by the value's name and "Default" (missing: Defaults)
  Reserved = 4,      // always fails
};

// The bytes of "OEMSupportCapability" and "OEMEnableFunction".
inline constexpr std::size_t kCapabilityBytes = 16;
inline constexpr std::size_t kEnableFunctionSlots = 4;
// "OEMEnableFunction" slot 1: the mail notification and the job-accounting
// input component.
inline constexpr DWORD kFunctionMailNotify = 0x1;
inline constexpr DWORD kFunctionJobAccounting = 0x2;
// Capability bits of "OEMSupportCapability", each named once here for the
// library, the plug-ins and their tests.
inline constexpr DWORD kCapabilityDocumentMonitor = 0x2;
inline constexpr DWORD kCapabilityScrambledSecrets = 0x10000;
inline constexpr DWORD kCapabilityJobAccountRecord = 0x20000;
// The job owner may be named, with a password, and the printer takes no
// billing identity.
inline constexpr DWORD kCapabilityJobOwner = 0x4;
inline constexpr DWORD kCapabilityOwnerPassword = 0x200;
inline constexpr DWORD kCapabilityNoBilling = 0x80000;
// The job-accounting input component may be used.
inline constexpr DWORD kCapabilityJobOwnerTool = 0x100000;
// The printer turns a new sheet's pages itself.
inline constexpr DWORD kCapabilityNewSheetRotation = 0x8;
// Stored jobs: secure print, proof print and delayed print.
inline constexpr DWORD kCapabilitySecurePrint = 0x20;
inline constexpr DWORD kCapabilityProofPrint = 0x40;
inline constexpr DWORD kCapabilityDelayedPrint = 0x80;
inline constexpr DWORD kCapabilityStoredJobs = kCapabilitySecurePrint | kCapabilityProofPrint | kCapabilityDelayedPrint;
inline constexpr DWORD kCapabilityImageRotation = 0x400;
// The printer's port is set up with its protocol on install.
inline constexpr DWORD kCapabilityPortProtocol = 0x1000;
inline constexpr DWORD kCapabilityMailNotify = 0x4000;
inline constexpr DWORD kCapabilityBannerSheet = 0x8000;
// "OEMSpecifyJobOwner" when no source answers.
inline constexpr WORD kSpecifyJobOwnerUnknown = 2;

// The built-in defaults only.
class PrinterDataDefaults {
 public:
  explicit PrinterDataDefaults(HANDLE printer) : printer_(printer) {}
  PrinterDataDefaults(const PrinterDataDefaults&) = delete;
  PrinterDataDefaults& operator=(const PrinterDataDefaults&) = delete;
  virtual ~PrinterDataDefaults() = default;
  // The built-in default of `name` when its size fits `size` bytes (source
  // Defaults only; any other source fails).
  [[nodiscard]] virtual bool GetValue(const WCHAR* name, void* buffer, DWORD size, PrinterDataSource source) const;
  virtual bool HasCapability(DWORD bits) const;
  virtual bool IsFunctionEnabled(DWORD bits, int slot, PrinterDataSource source) const;

  HANDLE Printer() const { return printer_; }

 protected:
  HANDLE printer_;
};

class PrinterDataStore : public PrinterDataDefaults {
 public:
  explicit PrinterDataStore(HANDLE printer) : PrinterDataDefaults(printer) {}

  // Reads `name` into `buffer` of `size` bytes from `source` with its
  // fallbacks. A value larger than the buffer is never cut: the read fails
  // and the size needed is logged. The buffer is untouched on failure.
  [[nodiscard]] bool GetValue(const WCHAR* name, void* buffer, DWORD size, PrinterDataSource source) const override;
  // Any of `bits` in the first DWORD of "OEMSupportCapability".
  bool HasCapability(DWORD bits) const override;
  // The same into `set`; false when the value cannot be read (the last
  // error says why), which tells nothing of the bits: a caller whose job
  // changes with them fails rather than take them for clear.
  [[nodiscard]] bool ReadCapability(DWORD bits, bool* set) const;
  // Any of `bits` in slot 1 to 4 of "OEMEnableFunction".
  bool IsFunctionEnabled(DWORD bits, int slot, PrinterDataSource source) const override;

  [[nodiscard]] bool SetValue(const WCHAR* name, DWORD type, const void* data, DWORD size,
                              PrinterDataSource source) const;
  // REG_SZ of the text with its terminator.
  [[nodiscard]] bool SetString(const WCHAR* name, const WCHAR* text, PrinterDataSource source) const;
  // REG_BINARY of 16 bytes.
  [[nodiscard]] bool SetBinaryValue(const WCHAR* name, const std::uint8_t (&bytes)[kCapabilityBytes],
                                    PrinterDataSource source) const;

  [[nodiscard]] bool SetFunctionEnabled(DWORD bits, int slot, bool on, PrinterDataSource source) const;
  bool IsMailNotifyEnabled(PrinterDataSource source) const;
  [[nodiscard]] bool SetMailNotifyEnabled(bool on, PrinterDataSource source) const;
  bool IsJobAccountingEnabled(PrinterDataSource source) const;
  [[nodiscard]] bool SetJobAccountingEnabled(bool on, PrinterDataSource source) const;
  // Puts `bits` into the first DWORD of "OEMSupportCapability".
  [[nodiscard]] bool SetSupportCapability(DWORD bits) const;

  // "OEMSupportJCL" (kind 0), "OEMSupportPagestack" (1), "OEMSupportSecurePrint"
  // (2) from the printer data; 0 when missing or for another kind.
  WORD GetSupportFlag(int kind) const;

  // The job-owner mode (its low 16 bits); 2 when no source answers.
  WORD ReadSpecifyJobOwner(PrinterDataSource source) const;
  WORD GetSpecifyJobOwner() const { return ReadSpecifyJobOwner(default_source_); }
  [[nodiscard]] bool SetSpecifyJobOwner(WORD mode, PrinterDataSource source) const;

  // Texts: buffer of `size` bytes.
  [[nodiscard]] bool GetJobOwnerName(WCHAR* buffer, DWORD size, PrinterDataSource source) const;
  [[nodiscard]] bool SetJobOwnerName(const WCHAR* text, PrinterDataSource source) const;
  [[nodiscard]] bool GetJobOwnerPassword(WCHAR* buffer, DWORD size, PrinterDataSource source) const;
  [[nodiscard]] bool SetJobOwnerPassword(const WCHAR* text, PrinterDataSource source) const;
  [[nodiscard]] bool GetSecurePrintUserName(WCHAR* buffer, DWORD size, PrinterDataSource source) const;
  [[nodiscard]] bool SetSecurePrintUserName(const WCHAR* text, PrinterDataSource source) const;
  [[nodiscard]] bool GetSecurePrintPin(WCHAR* buffer, DWORD size, PrinterDataSource source) const;
  [[nodiscard]] bool SetSecurePrintPin(const WCHAR* text, PrinterDataSource source) const;
  [[nodiscard]] bool GetMailAddress(WCHAR* buffer, DWORD size, PrinterDataSource source) const;
  [[nodiscard]] bool SetMailAddress(const WCHAR* text, PrinterDataSource source) const;

  // 0 when it cannot be read.
  DWORD GetJobAccountMode(PrinterDataSource source) const;
  DWORD GetJobAccountMode() const { return GetJobAccountMode(default_source_); }
  [[nodiscard]] bool SetJobAccountMode(DWORD mode, PrinterDataSource source) const;

  // The record with its defaults, then what "OEMJobAccountInfo" of `source`
  // holds (Defaults: the defaults only).
  [[nodiscard]] bool ReadJobAccountInfo(JobAccountInfo& record, PrinterDataSource source) const;
  [[nodiscard]] bool WriteJobAccountInfo(const JobAccountInfo& record, PrinterDataSource source) const;

  [[nodiscard]] bool SetSupportJobOwnerTool(bool on) const;

  // "OEMDisablePSFeatures": feature 0 is bit 0x1, feature 1 bit 0x80000000;
  // a negative value disables every feature.
  [[nodiscard]] bool EnablePSFeature(int feature) const;
  [[nodiscard]] bool DisablePSFeature(int feature) const;
  bool IsPSFeatureDisabled(int feature) const;

  PrinterDataSource DefaultSource() const { return default_source_; }

  // A read of this store failed (other than for a value that is not there):
  // what it answered is not the printer's value, and a job built on it is
  // not the one the printer is set up for.
  bool ReadFailed() const { return read_failed_; }
  // The error of the first read that failed, for a caller that refuses a
  // job for it to say.
  DWORD ReadError() const { return read_error_; }

 private:
  [[nodiscard]] bool ReadPrinterData(const WCHAR* name, void* buffer, DWORD size, PrinterDataSource source) const;
  [[nodiscard]] bool WritePrinterData(const WCHAR* name, DWORD type, const void* data, DWORD size) const;
  // What a read of the user's key found.
  enum class UserRead { Found, Missing, TooLarge, Failed };
  [[nodiscard]] UserRead ReadUserValue(const WCHAR* name, void* buffer, DWORD size) const;
  [[nodiscard]] bool WriteUserValue(const WCHAR* name, DWORD type, const void* data, DWORD size) const;
  [[nodiscard]] bool ReadEnableFunction(DWORD (&slots)[kEnableFunctionSlots], PrinterDataSource source) const;
  [[nodiscard]] bool ChangePSFeature(int feature, bool disable) const;

  PrinterDataSource default_source_ = PrinterDataSource::PrinterData;
  mutable bool read_failed_ = false;
  mutable DWORD read_error_ = NO_ERROR;
};

// Owns one PrinterDataStore made on the module's heap; Get() is null when
// the heap could not give it.
class PrinterDataHolder {
 public:
  explicit PrinterDataHolder(HANDLE printer);
  PrinterDataStore* Get() const { return store_.get(); }
  PrinterDataStore* operator->() const { return store_.get(); }

 private:
  ModuleObject<PrinterDataStore> store_;
};

}  // namespace pscommon
