// The opaque handle of the C API: the bound device's option object, the
// device search, the two community texts and the status tables.
#pragma once

#include "device_search.h"
#include "qelprobe3/dsq_option.h"
#include "status_tables.h"

class CDSQHandle {
 public:
  CDSQHandle() = default;
  virtual ~CDSQHandle();
  CDSQHandle(const CDSQHandle&) = delete;
  CDSQHandle& operator=(const CDSQHandle&) = delete;

  CDSQTirrelVardaOption* option = nullptr;     // owned; null until DSQInitDevice
  dsq::CDSQDeviceSearch* search = nullptr;     // owned
  char find_community[256] = {};               // for the device search
  char option_community[256] = {};             // for option reads
  // Owned. No operation of the handle makes it: without a connection of its
  // own the status queries answer -8.
  dsq::CDSQStatusTables* status_tables = nullptr;
};
