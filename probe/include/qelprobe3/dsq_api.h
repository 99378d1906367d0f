// The C API of qelprobe3, the device option probe: find printers by SNMP and
// read the installed options of one of them by name, over an opaque handle.
//
//   CDSQHandle* h;
//   DSQInit(&h);
//   DSQInitDevice(h, "192.0.2.10", 1, 0, 0);
//   DSQRefreshOptions(h);
//   LONG trays; DSQGetOptionValueInteger(h, "NumberOfInputTray", 0, &trays);
//   DSQUnInit(h);
//
// Results are NTlxResult::ECode values (0 success, -2 bad argument, -3 out of
// memory, -5 unknown name or command, -8 not initialised, -11 index out of
// range; codes of the transport pass through); the functions marked 16-bit
// answer a SHORT. Address texts: "a.b.c.d" for IP (protocol 1) or
// "nnnnnnnn:hhhhhhhhhhhh" (network and node in hex) for IPX (protocol 2).
#pragma once

#include "qelprobe3/dsq_option.h"
#include "qeltlx3/qeltlx3.h"
#include "vplat/types.h"

class CDSQHandle;

// Rows of the device status tables (see the DSQGet*Info functions).
struct DSQStorageInfo {
  LONG type;              // hrStorageType as a code 1 .. 8 (0 unknown)
  LONG allocation_units;
  LONG size;
  char description[256];
};
struct DSQDeviceInfo {
  LONG type;  // hrDeviceType as a code (0 unknown)
  LONG status;
  char description[256];
};
struct DSQInputTrayInfo {
  LONG type;
  LONG dimension_unit;
  LONG feed_dimension_declared;
  LONG cross_dimension_declared;
  LONG feed_dimension_chosen;
  LONG cross_dimension_chosen;
  LONG capacity_unit;
  LONG max_capacity;
  LONG current_level;
  LONG status;
  char media_name[64];
  char name[64];
  char description[256];
  char media_type[64];
  char media_colour[64];
};
struct DSQOutputTrayInfo {
  LONG type;
  LONG status;
  char name[64];
  char description[256];
};
struct DSQTonerInfo {
  LONG supply_unit;
  LONG max_capacity;
  LONG level;
  char description[256];
};
struct DSQAlertInfo {
  LONG severity;
  LONG group;
  LONG group_index;
  LONG location;
  LONG code;
  char description[256];
};
struct DSQDateTime {
  WORD year, month, day, hour, minute, second;
};
struct DSQJobInfo {
  LONG type;   // job type code 1 .. 12 (0 unknown)
  LONG state;  // 17: completed
  DWORD counter1;
  DWORD counter2;
  char text1[256];
  char text2[256];
  char text3[256];
  DSQDateTime time1, time2, time3;
};
struct DSQPrinterInfo {
  LONG status;
  LONG error_state;  // the first four bytes of hrPrinterDetectedErrorState, first byte lowest
};

static_assert(sizeof(DSQStorageInfo) == 268 && sizeof(DSQDeviceInfo) == 264 && sizeof(DSQInputTrayInfo) == 552 &&
              sizeof(DSQOutputTrayInfo) == 328 && sizeof(DSQTonerInfo) == 268 && sizeof(DSQAlertInfo) == 276 &&
              sizeof(DSQJobInfo) == 820 && sizeof(DSQDateTime) == 12);

// Handle.
VPLAT_EXPORT NTlxResult::ECode DSQInit(CDSQHandle** handle);
VPLAT_EXPORT NTlxResult::ECode DSQUnInit(CDSQHandle* handle);
// "CmdSetCommunityGetOption" or "CmdSetCommunityFind" with a text shorter than
// 256 bytes.
VPLAT_EXPORT NTlxResult::ECode DSQCommandString(CDSQHandle* handle, const char* command, const char* text);
// No integer command exists.
VPLAT_EXPORT NTlxResult::ECode DSQCommandInteger(CDSQHandle* handle, const char* command, LONG value);

// Device search. A null address searches the IP broadcast address.
VPLAT_EXPORT NTlxResult::ECode DSQFindDeviceSNMP(CDSQHandle* handle, const char* address, LONG protocol,
                                                 ULONG parameter1, ULONG parameter2, LONG* count);
// A sysObjectID prefix (shorter than 64 bytes) that found devices must begin with.
VPLAT_EXPORT NTlxResult::ECode DSQFindAddFilter(CDSQHandle* handle, const char* filter);
VPLAT_EXPORT NTlxResult::ECode DSQFindClearFilter(CDSQHandle* handle);
VPLAT_EXPORT NTlxResult::ECode DSQFindResetPosition(CDSQHandle* handle);
// 16-bit: 1 when the next found device was copied (buffers of at least 32, 64,
// 1 and 64 bytes), 0 at the end.
VPLAT_EXPORT SHORT DSQGetDeviceNext(CDSQHandle* handle, char* address, char* model_name, char* text,
                                    char* sys_object_id);

// Installed options of one device.
VPLAT_EXPORT NTlxResult::ECode DSQInitDevice(CDSQHandle* handle, const char* address, LONG protocol,
                                             ULONG parameter1, ULONG parameter2);
// 16-bit.
VPLAT_EXPORT SHORT DSQIsSupportedOID(CDSQHandle* handle, const char* oid);
VPLAT_EXPORT NTlxResult::ECode DSQRefreshOptions(CDSQHandle* handle);
VPLAT_EXPORT NTlxResult::ECode DSQGetOptionValueBoolean(CDSQHandle* handle, const char* name, int index,
                                                        SHORT* value);
VPLAT_EXPORT NTlxResult::ECode DSQGetOptionValueInteger(CDSQHandle* handle, const char* name, int index,
                                                        LONG* value);
VPLAT_EXPORT NTlxResult::ECode DSQGetOptionValueUInteger(CDSQHandle* handle, const char* name, int index,
                                                         ULONG* value);
// Copies the text with its terminator into a buffer of at least 256 bytes.
VPLAT_EXPORT NTlxResult::ECode DSQGetOptionValueString(CDSQHandle* handle, const char* name, int index,
                                                       char* buffer);
// 16-bit: 1 when the transport can open a socket for the protocol.
VPLAT_EXPORT SHORT DSQTransportAvailable(LONG protocol);

// Device status tables.
VPLAT_EXPORT NTlxResult::ECode DSQGetNumberOfStorageInfo(CDSQHandle* handle, LONG* count);
VPLAT_EXPORT NTlxResult::ECode DSQGetNumberOfDeviceInfo(CDSQHandle* handle, LONG* count);
VPLAT_EXPORT NTlxResult::ECode DSQGetNumberOfInputTrayInfo(CDSQHandle* handle, LONG* count);
VPLAT_EXPORT NTlxResult::ECode DSQGetNumberOfOutputTrayInfo(CDSQHandle* handle, LONG* count);
VPLAT_EXPORT NTlxResult::ECode DSQGetNumberOfTonerInfo(CDSQHandle* handle, LONG* count);
VPLAT_EXPORT NTlxResult::ECode DSQGetNumberOfAlertInfo(CDSQHandle* handle, LONG* count);
// kind 0 every job, 1 jobs not completed, 2 completed jobs.
VPLAT_EXPORT NTlxResult::ECode DSQGetNumberOfJobInfo(CDSQHandle* handle, LONG kind, LONG* count);
VPLAT_EXPORT NTlxResult::ECode DSQGetStorageInfo(CDSQHandle* handle, LONG index, DSQStorageInfo* row);
VPLAT_EXPORT NTlxResult::ECode DSQGetDeviceInfo(CDSQHandle* handle, LONG index, DSQDeviceInfo* row);
VPLAT_EXPORT NTlxResult::ECode DSQGetInputTrayInfo(CDSQHandle* handle, LONG index, DSQInputTrayInfo* row);
VPLAT_EXPORT NTlxResult::ECode DSQGetOutputTrayInfo(CDSQHandle* handle, LONG index, DSQOutputTrayInfo* row);
VPLAT_EXPORT NTlxResult::ECode DSQGetTonerInfo(CDSQHandle* handle, LONG index, DSQTonerInfo* row);
VPLAT_EXPORT NTlxResult::ECode DSQGetAlertInfo(CDSQHandle* handle, LONG index, DSQAlertInfo* row);
VPLAT_EXPORT NTlxResult::ECode DSQGetJobInfo(CDSQHandle* handle, LONG index, DSQJobInfo* row);
VPLAT_EXPORT NTlxResult::ECode DSQGetPrinterInfo(CDSQHandle* handle, DSQPrinterInfo* info);
// which 0 the standard character set, 1 the maker's.
VPLAT_EXPORT NTlxResult::ECode DSQGetCharSet(CDSQHandle* handle, LONG which, LONG* code);
