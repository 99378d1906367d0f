// The device search of a probe handle: asks every device at an address
// (normally the IP broadcast address) for its sysObjectID, keeps the supported
// ones that pass the caller's filters, and hands them out newest first.
#pragma once

#include <forward_list>
#include <memory>

#include "qeltlx3/qeltlx3.h"
#include "supported_devices.h"
#include "vplat/types.h"

namespace dsq {

class CDSQDeviceSearch {
 public:
  static constexpr int kMaxFilters = 50;

  CDSQDeviceSearch() = default;
  virtual ~CDSQDeviceSearch();
  CDSQDeviceSearch(const CDSQDeviceSearch&) = delete;
  CDSQDeviceSearch& operator=(const CDSQDeviceSearch&) = delete;

  // The whole search of DSQFindDeviceSNMP; `find_community` is the handle's
  // (empty: the transport's default).
  NTlxResult::ECode find_device_snmp(const char* find_community, const char* address, LONG protocol,
                                     ULONG parameter1, ULONG parameter2, LONG* count);

  // Copies the community (shorter than 256 bytes); a null text is ignored.
  void set_community(const char* text);
  NTlxResult::ECode init(LONG protocol, const char* address, ULONG parameter1, ULONG parameter2,
                         ULONG parameter3);
  NTlxResult::ECode find_devices(const SupportedDevice* table, LONG* count);
  // 0 when stored; non-zero (the text dropped) when all slots are taken or
  // the text does not fit a slot.
  int add_filter(const char* text);
  void clear_filters();
  void reset_position();
  // Copies the next device (buffers of at least 32, 64, 1 and 64 bytes).
  bool get_next_device(char* address, char* model_name, char* text, char* sys_object_id);

 private:
  struct FoundNode {
    char sys_object_id[64];
    char model_name[64];
    char address[32];
  };
  struct FoundList {
    LONG count = 0;
    LONG position = 0;
    std::forward_list<FoundNode> nodes;  // newest first
  };
  struct FindRelease {
    void operator()(ITlxFindDeviceSnmp* p) const { p->release(); }
  };

  bool passes_filters(const char* sys_object_id) const;

  std::unique_ptr<ITlxFindDeviceSnmp, FindRelease> discovery_;
  std::unique_ptr<FoundList> found_;
  char filters_[kMaxFilters][64] = {};
  const SupportedDevice* table_ = nullptr;
  char community_[256] = {};
};

}  // namespace dsq
