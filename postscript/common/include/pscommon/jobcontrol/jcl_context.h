// What the job header of one job is built from: the job's DEVMODE and its
// private part, the printer's values and configuration, the job
// information, the printer's job-control language form, the rules by which
// the header's texts are checked (adjusted by the printer model), and the
// job-owner and host-address texts the job-attribute library makes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "pscommon/devmode/config_overrides.h"
#include "pscommon/devmode/devmode_values.h"
#include "pscommon/job/job_info.h"
#include "pscommon/module/memory.h"
#include "pscommon/printerdata/printer_data_store.h"
#include "pscommon/text/field_text.h"

namespace pscommon {

// Records of the code table, the last one zero.
inline constexpr std::size_t kJclCodeRecords = 5;

// The job-control form the printer reads, from its "OEMSupportJCL": 1, 2 or
// 3, else 0 (none: the printer is told nothing about a job, so it can hold
// none).
WORD JclFormOf(const PrinterDataStore& store);

class JclContext {
 public:
  // `devmode` is the job's whole DEVMODE (public part first), or empty; the
  // store and the job information are not owned and must outlive the
  // context.
  JclContext(std::span<std::uint8_t> devmode, const PrinterDataStore& store, JobInfo& job);
  JclContext(const JclContext&) = delete;
  JclContext& operator=(const JclContext&) = delete;

  // 0 none, else 1, 2 or 3 from "OEMSupportJCL".
  WORD JclType() const { return jcl_type_; }
  // The rules of the header's texts by key (empty without memory).
  std::span<const FieldRuleRecord> CodeTable() const;
  // The rule of `key`, or null.
  const FieldRuleRecord* FindCode(std::uint16_t key) const;
  // Whether the table holds the printer model's rules where it has its own
  // (false without memory, or when the printer-function module could not be
  // reached: the header's texts would be cut by other rules than the
  // printer's), and why not.
  bool CodesRead() const { return codes_read_; }
  DWORD CodesError() const { return codes_error_; }

  std::span<std::uint8_t> Devmode() const { return devmode_; }
  std::span<std::uint8_t> PrivatePart() const { return private_part_; }
  const PrinterDataStore& Store() const { return store_; }
  JobInfo& Job() const { return job_; }
  // Each null when it could not be made.
  const ConfigOverrides* Overrides() const { return overrides_.get(); }
  DevmodeValues* Values() const { return values_.get(); }

  // The job-owner text of the printer's job-owner mode into `buffer` of
  // `size` bytes; false when the mode gives none or the library cannot
  // make it.
  [[nodiscard]] bool GetJobOwnerString(char* buffer, std::size_t size) const;
  // The host-address text, likewise.
  [[nodiscard]] bool GetHostAddressString(char* buffer, std::size_t size) const;

 private:
  std::span<std::uint8_t> devmode_;
  std::span<std::uint8_t> private_part_;
  const PrinterDataStore& store_;
  JobInfo& job_;
  WORD jcl_type_ = 0;
  UniqueBlock<FieldRuleRecord> codes_;
  bool codes_read_ = false;
  DWORD codes_error_ = ERROR_NOT_ENOUGH_MEMORY;
  ModuleObject<ConfigOverrides> overrides_;
  PrinterDataHolder holder_;
  ModuleObject<DevmodeValues> values_;
};

// Puts the job-owner text (item 13) and the host-address text (item 14)
// into the job information, each when it can be made within the item.
void SetJclOwnerStrings(JobInfo& job, const PrinterDataStore& store, std::span<std::uint8_t> devmode);

}  // namespace pscommon
