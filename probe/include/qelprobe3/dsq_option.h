// The option classes of qelprobe3: they read the installed options of one
// printer over SNMP (Host Resources MIB, Printer MIB and the maker's private
// objects) and answer them by the option names the drivers ask.
//
//   CDSQTirrelVardaOption o;
//   o.Init(ITlxNetworkAddress::eIP, "192.0.2.10", 0, 0, 0);   // -2: not the supported model
//   o.refresh_options();
//   LONG trays; o.get_option("NumberOfInputTray", &trays, 0);
//
// Every operation answers an NTlxResult::ECode. Texts are NUL-terminated byte
// strings of a fixed width; the text form of get_option hands out a pointer
// into the object that stays valid until the next refresh.
#pragma once

#include "qeltlx3/qeltlx3.h"
#include "vplat/types.h"

#define DSQ_CLASS_EXPORT __attribute__((visibility("default")))

namespace dsq {
struct DeviceConnection;
struct OptionReads;
}

// What one printer answers; reads any printer.
class DSQ_CLASS_EXPORT CDSQDevCommOption {
 public:
  // One input tray, in the order of the agent's table.
  struct InputTrayRecord {
    LONG index;              // "InputTrayIndex": 1 for the first row, then 2, 3 ...
    LONG type;               // "InputTrayType" (prtInputType)
    LONG media_size;         // "InputTrayMediaSize": size code, 10000 when unknown
    LONG media_direction;    // "InputTrayMediaDirection": 3 feed >= cross-feed, 2 shorter, 1 unknown
    LONG max_capacity;       // "InputTrayMaxCapacityInSheets", -1 when not counted in sheets
    LONG level_percent;      // "InputTrayCurrentLevelInPercent", -1 when unknown
    LONG feed_dimension;     // "InputTrayMediaDimFeedDirChosen"
    LONG cross_dimension;    // "InputTrayMediaDimXFeedDirChosen"
    char name[64];           // "InputTrayName"
    char model[64];          // "InputTrayModelName"
    char description[256];   // "InputTrayDescription"
    char media_type[256];    // "InputTrayMediaType"
  };
  struct HrDeviceRow {
    LONG index;
    LONG status;
    char description[64];
  };
  struct OutputTrayRow {
    LONG number;  // from 1
    LONG type;
    LONG offset_stacking;
  };

  static constexpr int kMaxHrDevices = 50;
  static constexpr int kMaxTrays = 20;

  CDSQDevCommOption();
  CDSQDevCommOption(const CDSQDevCommOption& other);
  CDSQDevCommOption& operator=(const CDSQDevCommOption& other);

  // Deletes the object through its virtual destructor.
  virtual void destroy();
  // The community of every read (shorter than 256 bytes, else -2).
  virtual NTlxResult::ECode SetCommunityStr(const char* community);
  // Reads everything again; the first failing step ends it with its code.
  virtual NTlxResult::ECode refresh_options();
  // Binds the device: protocol 1 IP (port 161) or 2 IPX (36879), its address
  // (shorter than 64 bytes) and the transport's parameters.
  virtual NTlxResult::ECode Init(LONG protocol, const char* address, ULONG parameter1, ULONG parameter2,
                                 ULONG parameter3);
  virtual bool is_supported_OID(const char* oid) = 0;
  virtual NTlxResult::ECode get_option(const char* name, const char** value, int index) const;
  // No option has an unsigned value: -5 for every name.
  virtual NTlxResult::ECode get_option(const char* name, ULONG* value, int index) const;
  virtual NTlxResult::ECode get_option(const char* name, LONG* value, int index) const;
  virtual NTlxResult::ECode get_option(const char* name, bool* value, int index) const;
  virtual ~CDSQDevCommOption();

 protected:
  NTlxResult::ECode refresh_system_attributes();
  NTlxResult::ECode refresh_hr_devices();
  NTlxResult::ECode refresh_input_trays();
  NTlxResult::ECode refresh_output_trays();
  NTlxResult::ECode refresh_memory_size();
  NTlxResult::ECode refresh_storage();
  NTlxResult::ECode refresh_media_paths();
  NTlxResult::ECode refresh_netware_name();
  // Reads the three numbers of "PrinterRomVersion"; 0, or -1 (logged) when
  // the text has another form.
  NTlxResult::ECode parse_version_value();
  // Reads the two paper-size group objects; the values are not kept.
  NTlxResult::ECode refresh_paper_size_group_setting();
  bool has_device_index(LONG index) const;
  // The device as the transport reads it.
  void fill_connection(dsq::DeviceConnection& device) const;
  // Clears every result.
  void initialize_data();
  // Size code and direction of micrometre dimensions (unit 4); the outputs
  // stay as they are for another unit or when no size matches.
  static void MediaDimensionToMediumSize(LONG unit, LONG feed, LONG cross_feed, LONG* size, LONG* direction);
  // Capacity and level in percent for a capacity counted in sheets (unit 8);
  // the outputs stay as they are for another unit.
  static void ConvertMediumLevel(LONG unit, LONG maximum, LONG level, LONG* out_maximum, LONG* out_percent);

  // The device, as Init stored it.
  LONG protocol_ = 0;
  char address_[64] = {};
  USHORT port_ = 0;
  ULONG parameter1_ = 0;
  ULONG parameter2_ = 0;
  ULONG parameter3_ = 0;
  char community_[256] = {};
  BYTE community_set_ = 0;

  // What the last refresh read.
  char rom_version_[64] = {};
  char sys_name_[256] = {};
  char netware_name_[256] = {};
  BYTE duplex_module_ = 0;
  BYTE in_tray_msi_ = 0;
  BYTE offset_stacking_ = 0;
  BYTE device105_running_ = 0;
  BYTE device108_running_ = 0;
  BYTE hard_disk_ = 0;
  BYTE ram_disk_ = 0;
  LONG memory_kbytes_ = 0;
  LONG version_[3] = {};
  LONG hr_device_count_ = 0;
  HrDeviceRow hr_devices_[kMaxHrDevices] = {};
  LONG input_tray_count_ = 0;
  InputTrayRecord input_trays_[kMaxTrays] = {};
  LONG output_tray_count_ = 0;
  OutputTrayRow output_trays_[kMaxTrays] = {};

  // While refresh_options runs: the reads it makes together for several
  // steps. Null otherwise, and a step called alone reads by itself.
  dsq::OptionReads* reads_ = nullptr;
};

// The supported model: Init refuses any other device with -2 (the object stays
// usable, and a refresh still reads that device).
class DSQ_CLASS_EXPORT CDSQTirrelVardaOption : public CDSQDevCommOption {
 public:
  CDSQTirrelVardaOption();
  CDSQTirrelVardaOption(const CDSQTirrelVardaOption& other);
  CDSQTirrelVardaOption& operator=(const CDSQTirrelVardaOption& other);

  NTlxResult::ECode Init(LONG protocol, const char* address, ULONG parameter1, ULONG parameter2,
                         ULONG parameter3) override;
  // True for a null text, else when the device's sysObjectID begins with it.
  bool is_supported_OID(const char* oid) override;
  using CDSQDevCommOption::get_option;
  NTlxResult::ECode get_option(const char* name, const char** value, int index) const override;
  NTlxResult::ECode get_option(const char* name, LONG* value, int index) const override;
  NTlxResult::ECode get_option(const char* name, bool* value, int index) const override;
  ~CDSQTirrelVardaOption() override;

 private:
  NTlxResult::ECode is_supported_device();

  char sys_object_id_[256] = {};
};
