// CDSQTirrelVardaOption: the option class of the supported model.
#include <cstring>

#include "fixed_text.h"
#include "get_data_step.h"
#include "guarded.h"
#include "probe_oids.h"
#include "qelprobe3/dsq_option.h"
#include "supported_devices.h"

using NTlxResult::ECode;

CDSQTirrelVardaOption::CDSQTirrelVardaOption() = default;
CDSQTirrelVardaOption::CDSQTirrelVardaOption(const CDSQTirrelVardaOption&) = default;
CDSQTirrelVardaOption& CDSQTirrelVardaOption::operator=(const CDSQTirrelVardaOption&) = default;
CDSQTirrelVardaOption::~CDSQTirrelVardaOption() = default;

// The model check runs only after the base class has accepted the device data. guarded turns an
// exception into a code, so a failed allocation during the check comes back as eOutOfMemory.
ECode CDSQTirrelVardaOption::Init(LONG protocol, const char* address, ULONG parameter1, ULONG parameter2,
                                  ULONG parameter3) {
  const ECode rc = CDSQDevCommOption::Init(protocol, address, parameter1, parameter2, parameter3);
  if (rc != NTlxResult::eSuccess) return rc;
  return dsq::guarded([this] { return is_supported_device(); });
}

ECode CDSQTirrelVardaOption::is_supported_device() {
  dsq::DeviceConnection device;
  fill_connection(device);
  char text[256] = {};
  const ECode rc = dsq::read_text_object(device, dsq::oid::kSysObjectId, ITlxGetData::eSingle, text);
  if (rc != NTlxResult::eSuccess) return rc;
  // Kept before the comparison, so is_supported_OID can also be asked about a model that is
  // refused here. The match covers the whole id: one with a further part, such as ".1" at the end,
  // gives eInvalidArgument.
  dsq::copy_text(sys_object_id_, text);
  return std::strcmp(sys_object_id_, dsq::kSupportedSysObjectId) == 0 ? NTlxResult::eSuccess
                                                                       : NTlxResult::eInvalidArgument;
}

// Compares only as many characters as oid has, so the prefix "1.3.6.1.4.1.57213" matches the
// supported model's id; null matches as well.
bool CDSQTirrelVardaOption::is_supported_OID(const char* oid) {
  if (!oid) return true;
  return std::strncmp(sys_object_id_, oid, std::strlen(oid)) == 0;
}

// Like its two overloads, refuses null pointers and leaves the lookup to the base class.
ECode CDSQTirrelVardaOption::get_option(const char* name, const char** value, int index) const {
  if (!name || !value) return NTlxResult::eInvalidArgument;
  return CDSQDevCommOption::get_option(name, value, index);
}

ECode CDSQTirrelVardaOption::get_option(const char* name, LONG* value, int index) const {
  if (!name || !value) return NTlxResult::eInvalidArgument;
  return CDSQDevCommOption::get_option(name, value, index);
}

ECode CDSQTirrelVardaOption::get_option(const char* name, bool* value, int index) const {
  if (!name || !value) return NTlxResult::eInvalidArgument;
  return CDSQDevCommOption::get_option(name, value, index);
}
