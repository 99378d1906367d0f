// The exported C functions of qelprobe3.
#include "qelprobe3/dsq_api.h"

#include <cstring>
#include <new>

#include "address.h"
#include "fixed_text.h"
#include "guarded.h"
#include "handle.h"

using NTlxResult::ECode;

// The option is released through its own destroy() and needs the null test, while delete accepts
// null. DSQInit() also relies on this destructor to clear away a handle whose search could not be
// allocated.
CDSQHandle::~CDSQHandle() {
  if (option) option->destroy();
  delete search;
  delete status_tables;
}

namespace {

constexpr char kCmdSetCommunityGetOption[] = "CmdSetCommunityGetOption";
constexpr char kCmdSetCommunityFind[] = "CmdSetCommunityFind";

using dsq::guarded;

// The status queries: -2 without handle or output, -8 without tables.
template <typename Out, typename F>
ECode with_tables(CDSQHandle* handle, Out* out, F f) noexcept {
  // The pointer in out is only tested here and not passed to f; each query's lambda captures the
  // same pointer and hands it to the tables itself.
  if (!handle || !out) return NTlxResult::eInvalidArgument;
  if (!handle->status_tables) return NTlxResult::eNotInitialized;
  return guarded([&] { return f(*handle->status_tables); });
}

}  // namespace

// The handle is given out only once its search exists, which is why the find functions use
// handle->search without a null test. On failure *handle is left as it was. No option is created
// here, so the option functions answer eNotInitialized until DSQInitDevice() has made one.
VPLAT_EXPORT ECode DSQInit(CDSQHandle** handle) {
  if (!handle) return NTlxResult::eInvalidArgument;
  auto* h = new (std::nothrow) CDSQHandle();
  if (!h) return NTlxResult::eOutOfMemory;
  h->search = new (std::nothrow) dsq::CDSQDeviceSearch();
  if (!h->search) {
    delete h;
    return NTlxResult::eOutOfMemory;
  }
  *handle = h;
  return NTlxResult::eSuccess;
}

// Null is accepted, since deleting it does nothing. The search and the option go with the handle.
VPLAT_EXPORT ECode DSQUnInit(CDSQHandle* handle) {
  delete handle;
  return NTlxResult::eSuccess;
}

// Only stores the text. The find community is picked up by the next DSQFindDeviceSNMP() and the
// option community by the next DSQInitDevice(), so a device that is already bound keeps the
// community it was given.
VPLAT_EXPORT ECode DSQCommandString(CDSQHandle* handle, const char* command, const char* text) {
  if (!handle || !command || !text) return NTlxResult::eInvalidArgument;
  char* target = nullptr;
  if (std::strcmp(command, kCmdSetCommunityGetOption) == 0)
    target = handle->option_community;
  else if (std::strcmp(command, kCmdSetCommunityFind) == 0)
    target = handle->find_community;
  else
    return NTlxResult::eUnknown;
  // A community cut to fit would be another community.
  if (!dsq::fits(text, sizeof handle->find_community)) return NTlxResult::eInvalidArgument;
  // One width serves both targets, so option_community must be at least as large as
  // find_community. The size can't be taken from target, which is a plain pointer.
  dsq::copy_text(target, sizeof handle->find_community, text);
  return NTlxResult::eSuccess;
}

// Knows no command, so it never succeeds: a null handle or a value of 0 gives eInvalidArgument,
// and everything else gives eUnknown.
VPLAT_EXPORT ECode DSQCommandInteger(CDSQHandle* handle, const char*, LONG value) {
  return handle && value ? NTlxResult::eUnknown : NTlxResult::eInvalidArgument;
}

// A null address is allowed and means a broadcast over IP. The count is written once the search
// reaches find_devices(); a request refused before that leaves it as it was.
VPLAT_EXPORT ECode DSQFindDeviceSNMP(CDSQHandle* handle, const char* address, LONG protocol, ULONG parameter1,
                                     ULONG parameter2, LONG* count) {
  if (!handle || !count) return NTlxResult::eInvalidArgument;
  return guarded([&] {
    return handle->search->find_device_snmp(handle->find_community, address, protocol, parameter1, parameter2, count);
  });
}

VPLAT_EXPORT ECode DSQFindAddFilter(CDSQHandle* handle, const char* filter) {
  if (!handle || !filter) return NTlxResult::eInvalidArgument;
  // 64 is the width of a filter slot in CDSQDeviceSearch, and the two have to stay equal for a
  // text that is too long to be reported here.
  if (!dsq::fits(filter, 64)) return NTlxResult::eInvalidArgument;
  handle->search->add_filter(filter);  // a full table drops the filter
  return NTlxResult::eSuccess;
}

// Devices already found stay in the list, because filters are applied only while answers are
// collected.
VPLAT_EXPORT ECode DSQFindClearFilter(CDSQHandle* handle) {
  if (handle) handle->search->clear_filters();
  return NTlxResult::eSuccess;
}

// Lets DSQGetDeviceNext() start over on the same results without a new search; before the first
// search it has no effect.
VPLAT_EXPORT ECode DSQFindResetPosition(CDSQHandle* handle) {
  if (handle) handle->search->reset_position();
  return NTlxResult::eSuccess;
}

// Returns 1 for each device and 0 at the end of the list. A null argument gives the same 0, so a
// loop on the result ends in either case.
VPLAT_EXPORT SHORT DSQGetDeviceNext(CDSQHandle* handle, char* address, char* model_name, char* text,
                                    char* sys_object_id) {
  if (!handle || !address || !model_name || !text || !sys_object_id) return 0;
  return handle->search->get_next_device(address, model_name, text, sys_object_id) ? 1 : 0;
}

VPLAT_EXPORT ECode DSQInitDevice(CDSQHandle* handle, const char* address, LONG protocol, ULONG parameter1,
                                 ULONG parameter2) {
  if (!handle || !address) return NTlxResult::eInvalidArgument;
  ITlxNetworkAddress::EProtocol form;
  // Checked before the old option is destroyed, so a wrong address or protocol leaves the device
  // bound until now in place.
  if (!dsq::parse_address(address, form) || form != protocol) return NTlxResult::eInvalidArgument;
  if (handle->option) {
    handle->option->destroy();
    // The handle must not keep a pointer to a destroyed option, or its destructor would destroy it
    // again.
    handle->option = nullptr;
  }
  handle->option = new (std::nothrow) CDSQTirrelVardaOption();
  if (!handle->option) return NTlxResult::eOutOfMemory;
  // An empty text counts as no community: the option is then never given one, and its connections
  // carry null.
  if (handle->option_community[0]) {
    const ECode rc = handle->option->SetCommunityStr(handle->option_community);
    if (rc != NTlxResult::eSuccess) return rc;
  }
  // The option stays bound even when Init refuses the device.
  return guarded([&] { return handle->option->Init(protocol, address, parameter1, parameter2, 0); });
}

// A null handle gives eInvalidArgument, which is not zero, so callers should compare with 1
// instead of testing for non-zero. With a device bound, a null or empty OID counts as supported;
// without one the answer is 0.
VPLAT_EXPORT SHORT DSQIsSupportedOID(CDSQHandle* handle, const char* oid) {
  if (!handle) return static_cast<SHORT>(NTlxResult::eInvalidArgument);
  if (!handle->option) return 0;
  if (!oid || !*oid) return 1;
  return handle->option->is_supported_OID(oid) ? 1 : 0;
}

VPLAT_EXPORT ECode DSQRefreshOptions(CDSQHandle* handle) {
  if (!handle) return NTlxResult::eInvalidArgument;
  // There is nothing to refresh until DSQInitDevice() has created an option.
  if (!handle->option) return NTlxResult::eNotInitialized;
  return guarded([&] { return handle->option->refresh_options(); });
}

VPLAT_EXPORT ECode DSQGetOptionValueBoolean(CDSQHandle* handle, const char* name, int index, SHORT* value) {
  if (!handle || !value) return NTlxResult::eInvalidArgument;
  if (!handle->option) return NTlxResult::eNotInitialized;
  // The option answers in a bool, which differs in size from the caller's SHORT, so the value goes
  // through a local and is written out as 1 or 0 only on success.
  bool b = false;
  const ECode rc = handle->option->get_option(name, &b, index);
  if (rc != NTlxResult::eSuccess) return rc;
  *value = b ? 1 : 0;
  return NTlxResult::eSuccess;
}

// The pointer type of value selects the get_option() overload: LONG here, ULONG in the next
// function, so a cast would change which one answers.
VPLAT_EXPORT ECode DSQGetOptionValueInteger(CDSQHandle* handle, const char* name, int index, LONG* value) {
  if (!handle || !value) return NTlxResult::eInvalidArgument;
  if (!handle->option) return NTlxResult::eNotInitialized;
  return handle->option->get_option(name, value, index);
}

VPLAT_EXPORT ECode DSQGetOptionValueUInteger(CDSQHandle* handle, const char* name, int index, ULONG* value) {
  if (!handle || !value) return NTlxResult::eInvalidArgument;
  if (!handle->option) return NTlxResult::eNotInitialized;
  return handle->option->get_option(name, value, index);
}

VPLAT_EXPORT ECode DSQGetOptionValueString(CDSQHandle* handle, const char* name, int index, char* buffer) {
  if (!handle || !buffer) return NTlxResult::eInvalidArgument;
  if (!handle->option) return NTlxResult::eNotInitialized;
  const char* text = nullptr;
  const ECode rc = handle->option->get_option(name, &text, index);
  if (rc != NTlxResult::eSuccess) return rc;
  // Option texts are at most 255 bytes: the buffer needs 256.
  dsq::copy_text(buffer, 256, text);
  return NTlxResult::eSuccess;
}

// Finds out by creating a datagram socket of the matching kind and releasing it at once; nothing
// is sent here. It needs no handle, and an unknown protocol is simply not available.
VPLAT_EXPORT SHORT DSQTransportAvailable(LONG protocol) {
  std::int32_t kind;
  switch (protocol) {
    case ITlxNetworkAddress::eIP:
      kind = eTlxSocketIP;
      break;
    case ITlxNetworkAddress::eIPX:
      kind = eTlxSocketIPX;
      break;
    default:
      return 0;
  }
  ITlxDataGramSocket* socket = nullptr;
  // Success without a socket also counts as not available, and the test keeps release() from being
  // called on null.
  if (tlx_create_data_gram_socket(kind, &socket) != NTlxResult::eSuccess || !socket) return 0;
  socket->release();
  return 1;
}

VPLAT_EXPORT ECode DSQGetNumberOfStorageInfo(CDSQHandle* handle, LONG* count) {
  return with_tables(handle, count, [&](dsq::CDSQStatusTables& t) { return t.get_number_of_storage_info(count); });
}
VPLAT_EXPORT ECode DSQGetNumberOfDeviceInfo(CDSQHandle* handle, LONG* count) {
  return with_tables(handle, count, [&](dsq::CDSQStatusTables& t) { return t.get_number_of_device_info(count); });
}
VPLAT_EXPORT ECode DSQGetNumberOfInputTrayInfo(CDSQHandle* handle, LONG* count) {
  return with_tables(handle, count, [&](dsq::CDSQStatusTables& t) { return t.get_number_of_input_tray_info(count); });
}
VPLAT_EXPORT ECode DSQGetNumberOfOutputTrayInfo(CDSQHandle* handle, LONG* count) {
  return with_tables(handle, count, [&](dsq::CDSQStatusTables& t) { return t.get_number_of_output_tray_info(count); });
}
VPLAT_EXPORT ECode DSQGetNumberOfTonerInfo(CDSQHandle* handle, LONG* count) {
  return with_tables(handle, count, [&](dsq::CDSQStatusTables& t) { return t.get_number_of_toner_info(count); });
}
VPLAT_EXPORT ECode DSQGetNumberOfAlertInfo(CDSQHandle* handle, LONG* count) {
  return with_tables(handle, count, [&](dsq::CDSQStatusTables& t) { return t.get_number_of_alert_info(count); });
}
VPLAT_EXPORT ECode DSQGetNumberOfJobInfo(CDSQHandle* handle, LONG kind, LONG* count) {
  if (!handle || !count) return NTlxResult::eInvalidArgument;
  // Tested before the tables, so a kind outside 0 to 2 gives eInvalidArgument even on a handle
  // without tables, where a valid kind gives eNotInitialized.
  if (kind < 0 || kind > 2) return NTlxResult::eInvalidArgument;
  return with_tables(handle, count, [&](dsq::CDSQStatusTables& t) { return t.get_number_of_job_info(kind, count); });
}

// In this and the following row queries the index goes to the tables as given, with no range check
// at this level.
VPLAT_EXPORT ECode DSQGetStorageInfo(CDSQHandle* handle, LONG index, DSQStorageInfo* row) {
  return with_tables(handle, row, [&](dsq::CDSQStatusTables& t) { return t.get_storage_info(index, row); });
}
VPLAT_EXPORT ECode DSQGetDeviceInfo(CDSQHandle* handle, LONG index, DSQDeviceInfo* row) {
  return with_tables(handle, row, [&](dsq::CDSQStatusTables& t) { return t.get_device_info(index, row); });
}
VPLAT_EXPORT ECode DSQGetInputTrayInfo(CDSQHandle* handle, LONG index, DSQInputTrayInfo* row) {
  return with_tables(handle, row, [&](dsq::CDSQStatusTables& t) { return t.get_input_tray_info(index, row); });
}
VPLAT_EXPORT ECode DSQGetOutputTrayInfo(CDSQHandle* handle, LONG index, DSQOutputTrayInfo* row) {
  return with_tables(handle, row, [&](dsq::CDSQStatusTables& t) { return t.get_output_tray_info(index, row); });
}
VPLAT_EXPORT ECode DSQGetTonerInfo(CDSQHandle* handle, LONG index, DSQTonerInfo* row) {
  return with_tables(handle, row, [&](dsq::CDSQStatusTables& t) { return t.get_toner_info(index, row); });
}
VPLAT_EXPORT ECode DSQGetAlertInfo(CDSQHandle* handle, LONG index, DSQAlertInfo* row) {
  return with_tables(handle, row, [&](dsq::CDSQStatusTables& t) { return t.get_alert_info(index, row); });
}
VPLAT_EXPORT ECode DSQGetJobInfo(CDSQHandle* handle, LONG index, DSQJobInfo* row) {
  return with_tables(handle, row, [&](dsq::CDSQStatusTables& t) { return t.get_job_info(index, row); });
}
VPLAT_EXPORT ECode DSQGetPrinterInfo(CDSQHandle* handle, DSQPrinterInfo* info) {
  return with_tables(handle, info, [&](dsq::CDSQStatusTables& t) { return t.get_printer_info(info); });
}
VPLAT_EXPORT ECode DSQGetCharSet(CDSQHandle* handle, LONG which, LONG* code) {
  if (!handle || !code) return NTlxResult::eInvalidArgument;
  // Only 0 and 1 are accepted, and as with the job kinds this is decided before the tables are
  // looked at.
  if (which < 0 || which > 1) return NTlxResult::eInvalidArgument;
  return with_tables(handle, code, [&](dsq::CDSQStatusTables& t) { return t.get_char_set(which, code); });
}
