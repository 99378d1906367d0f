// The device status tables of one printer: storage, devices, printer status,
// input and output trays, toner, alerts and the jobs of the maker's job
// monitor, read over SNMP on each count query.
#pragma once

#include <vector>

#include "get_data_step.h"
#include "qelprobe3/dsq_api.h"

namespace dsq {

class CDSQStatusTables {
 public:
  CDSQStatusTables() = default;
  virtual ~CDSQStatusTables();

  // The device, as CDSQDevCommOption::Init takes it.
  NTlxResult::ECode Init(LONG protocol, const char* address, ULONG parameter1, ULONG parameter2, ULONG parameter3);
  NTlxResult::ECode SetCommunityStr(const char* community);

  // Each count query reads its table again and replaces the rows.
  NTlxResult::ECode get_number_of_storage_info(LONG* count);
  NTlxResult::ECode get_number_of_device_info(LONG* count);
  NTlxResult::ECode get_number_of_input_tray_info(LONG* count);
  NTlxResult::ECode get_number_of_output_tray_info(LONG* count);
  NTlxResult::ECode get_number_of_toner_info(LONG* count);
  NTlxResult::ECode get_number_of_alert_info(LONG* count);
  // kind 0 every job, 1 jobs whose state is not completed (17), 2 completed.
  NTlxResult::ECode get_number_of_job_info(LONG kind, LONG* count);

  // Rows of the last count query of their table; -11 beyond them.
  NTlxResult::ECode get_storage_info(LONG index, DSQStorageInfo* row) const;
  NTlxResult::ECode get_device_info(LONG index, DSQDeviceInfo* row) const;
  NTlxResult::ECode get_input_tray_info(LONG index, DSQInputTrayInfo* row) const;
  NTlxResult::ECode get_output_tray_info(LONG index, DSQOutputTrayInfo* row) const;
  NTlxResult::ECode get_toner_info(LONG index, DSQTonerInfo* row) const;
  NTlxResult::ECode get_alert_info(LONG index, DSQAlertInfo* row) const;
  NTlxResult::ECode get_job_info(LONG index, DSQJobInfo* row) const;

  NTlxResult::ECode get_printer_info(DSQPrinterInfo* info);
  // which 0: the standard character set, 1: the maker's. The code is kept.
  NTlxResult::ECode get_char_set(LONG which, LONG* code);

 private:
  struct DeviceConnectionFields {
    LONG protocol = 0;
    char address[64] = {};
    USHORT port = 0;
    ULONG parameter1 = 0, parameter2 = 0, parameter3 = 0;
    char community[256] = {};
    BYTE community_set = 0;
  };

  DeviceConnection connection() const;
  NTlxResult::ECode read_storage();
  NTlxResult::ECode read_devices();
  NTlxResult::ECode read_printer_status(LONG& status, LONG& error_state);
  NTlxResult::ECode read_input_trays();
  NTlxResult::ECode read_output_trays();
  NTlxResult::ECode read_toner();
  NTlxResult::ECode read_alerts();
  NTlxResult::ECode read_jobs(LONG kind);
  NTlxResult::ECode read_localized_text(LONG row, LONG selector, char (&text)[256]);

  DeviceConnectionFields device_;
  std::vector<DSQStorageInfo> storage_;
  std::vector<DSQDeviceInfo> devices_;
  std::vector<DSQInputTrayInfo> input_trays_;
  std::vector<DSQOutputTrayInfo> output_trays_;
  std::vector<DSQTonerInfo> toner_;
  std::vector<DSQAlertInfo> alerts_;
  std::vector<DSQJobInfo> jobs_;
  LONG printer_status_ = 0;
  LONG error_state_ = 0;
  LONG char_set_[2] = {0, 0};  // standard, private
};

// Codes of object ids (0 when the id is in none of the tables).
LONG storage_type_code(const char* oid);
LONG device_type_code(const char* oid);
LONG job_type_code(const char* oid);

// A DateAndTime value (year high byte first, month, day, hour, minute,
// second); all zero when it has fewer than seven bytes.
DSQDateTime date_and_time(const char* bytes, std::size_t length);

}  // namespace dsq
