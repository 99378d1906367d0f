// The library's exported entries: object factories, the datagram socket, the
// row set (ordinal 8) and the log.
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <new>
#include <string>

#include "cells.h"
#include "transport_internal.h"
#include "vplat/fault.h"

namespace tlx {

NTlxResult::ECode injected(const char* operation) {
  const DWORD armed = vplat::injected_failure(operation);
  // The step through int32_t gives the armed bits a signed reading: 0xFFFFFFFF becomes -1 before
  // the cast to a code.
  return static_cast<NTlxResult::ECode>(static_cast<std::int32_t>(armed));
}

namespace {

class DataGramSocket final : public ITlxDataGramSocket {
 public:
  explicit DataGramSocket(int fd) : fd_(fd) {}
  void release() override { delete this; }

 private:
  // Private, so the object has to live on the heap and end through release(), which also closes
  // the descriptor it took over.
  ~DataGramSocket() { ::close(fd_); }
  int fd_;
};

// Log texts come from callers and devices: a line break or control byte
// must not forge another line.
std::string printable(const char* text) {
  std::string s = text ? text : "(null)";
  // Without the cast, bytes from 0x80 up would be negative where char is signed and would be
  // replaced too, spoiling UTF-8 text.
  for (char& c : s)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return s;
}

}  // namespace
}  // namespace tlx

using tlx::injected;

TLX_API ITlxGetData* tlx_create_get_data(NTlxResult::ECode* result) {
  // An injected failure suppresses the creation, and the caller gets null with that code. `result`
  // may be null.
  NTlxResult::ECode rc = injected("tlx_create_get_data");
  ITlxGetData* obj = rc == NTlxResult::eSuccess ? tlx::create_get_data() : nullptr;
  if (rc == NTlxResult::eSuccess && !obj) rc = NTlxResult::eOutOfMemory;
  if (result) *result = rc;
  return obj;
}

TLX_API ITlxFindDeviceSnmp* tlx_create_find_device_snmp(NTlxResult::ECode* result) {
  NTlxResult::ECode rc = injected("tlx_create_find_device_snmp");
  ITlxFindDeviceSnmp* obj = rc == NTlxResult::eSuccess ? tlx::create_find_device() : nullptr;
  if (rc == NTlxResult::eSuccess && !obj) rc = NTlxResult::eOutOfMemory;
  if (result) *result = rc;
  return obj;
}

// The caller owns the returned set and ends it with release().
TLX_API ITlxRowSet* qeltlx3_ordinal_8(NTlxResult::ECode* result) {
  NTlxResult::ECode rc = injected("qeltlx3_ordinal_8");
  ITlxRowSet* obj = rc == NTlxResult::eSuccess ? tlx::make_row_set() : nullptr;
  if (rc == NTlxResult::eSuccess && !obj) rc = NTlxResult::eOutOfMemory;
  if (result) *result = rc;
  return obj;
}

TLX_API NTlxResult::ECode tlx_create_data_gram_socket(std::int32_t kind, ITlxDataGramSocket** socket) {
  // An injected failure returns before the arguments are looked at, so `*socket` is not written in
  // that case.
  if (NTlxResult::ECode f = injected("tlx_create_data_gram_socket")) return f;
  if (!socket) return NTlxResult::eInvalidArgument;
  *socket = nullptr;
  switch (kind) {
    case eTlxSocketIP:
      break;
    case eTlxSocketIPX:
      return NTlxResult::eUnavailable;  // no IPX on this system
    default:
      return NTlxResult::eUnknown;
  }
  // Close-on-exec keeps the descriptor out of programs this process starts.
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return NTlxResult::eNetwork;
  auto* s = new (std::nothrow) tlx::DataGramSocket(fd);
  // No object took over the descriptor, so it has to be closed here or it would leak.
  if (!s) {
    ::close(fd);
    return NTlxResult::eOutOfMemory;
  }
  *socket = s;
  return NTlxResult::eSuccess;
}

TLX_API void tlx_log_write(const char* source, std::int32_t level, const char* text, NTlxResult::ECode code) {
  // Read at each call; an unset or empty variable turns logging off.
  const char* path = std::getenv("QELTLX3_LOG_FILE");
  if (!path || !*path) return;
  // Held from opening the file to closing it, so lines from threads of this process do not mix.
  static std::mutex m;
  std::lock_guard g(m);
  FILE* f = std::fopen(path, "a");
  if (!f) return;
  char stamp[32] = "";
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  // If the local time cannot be had, the line is still written, with an empty stamp.
  if (localtime_r(&now, &tm)) std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &tm);
  std::fprintf(f, "%s [%s] level %d: %s (code %d)\n", stamp, tlx::printable(source).c_str(), level,
               tlx::printable(text).c_str(), static_cast<int>(code));
  std::fclose(f);
}
