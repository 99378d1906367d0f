// Codes of the type object ids in the status tables, and DateAndTime values.
#include <array>
#include <cstring>
#include <string>

#include "probe_oids.h"
#include "status_tables.h"
#include "vplat/bytes.h"

namespace dsq {
namespace {

// One object id: a prefix ending in '.' followed by the code.
struct CodeRow {
  const char* prefix;
  // Not 0 in any table below, because 0 is the answer for an id that is not found.
  LONG code;
};

// The size is written out, so it must shrink with the rows: an element left without a row would
// have a null prefix, which code_of hands to strlen.
constexpr std::array<CodeRow, 8> kStorageTypes = {{
    {oid::kHrStorageTypes, 1}, {oid::kHrStorageTypes, 2}, {oid::kHrStorageTypes, 3}, {oid::kHrStorageTypes, 4},
    {oid::kHrStorageTypes, 5}, {oid::kHrStorageTypes, 6}, {oid::kHrStorageTypes, 7}, {oid::kHrStorageTypes, 8},
}};
static_assert(kStorageTypes.size() == 8);

// The standard codes have a gap, 7 to 9, and ids in it answer 0. Codes from 101 on use the maker's
// prefix, so the same number under the other prefix does not match.
constexpr std::array<CodeRow, 38> kDeviceTypes = {{
    {oid::kHrDeviceTypes, 1},        {oid::kHrDeviceTypes, 2},        {oid::kHrDeviceTypes, 3},
    {oid::kHrDeviceTypes, 4},        {oid::kHrDeviceTypes, 5},        {oid::kHrDeviceTypes, 6},
    {oid::kHrDeviceTypes, 10},       {oid::kHrDeviceTypes, 11},       {oid::kHrDeviceTypes, 12},
    {oid::kHrDeviceTypes, 13},       {oid::kHrDeviceTypes, 14},       {oid::kHrDeviceTypes, 15},
    {oid::kHrDeviceTypes, 16},       {oid::kHrDeviceTypes, 17},       {oid::kHrDeviceTypes, 18},
    {oid::kHrDeviceTypes, 19},       {oid::kHrDeviceTypes, 20},       {oid::kHrDeviceTypes, 21},
    {oid::kPrivateDeviceTypes, 101}, {oid::kPrivateDeviceTypes, 102}, {oid::kPrivateDeviceTypes, 103},
    {oid::kPrivateDeviceTypes, 104}, {oid::kPrivateDeviceTypes, 105}, {oid::kPrivateDeviceTypes, 106},
    {oid::kPrivateDeviceTypes, 107}, {oid::kPrivateDeviceTypes, 108}, {oid::kPrivateDeviceTypes, 109},
    {oid::kPrivateDeviceTypes, 151}, {oid::kPrivateDeviceTypes, 152}, {oid::kPrivateDeviceTypes, 153},
    {oid::kPrivateDeviceTypes, 154}, {oid::kPrivateDeviceTypes, 201}, {oid::kPrivateDeviceTypes, 202},
    {oid::kPrivateDeviceTypes, 203}, {oid::kPrivateDeviceTypes, 204}, {oid::kPrivateDeviceTypes, 205},
    {oid::kPrivateDeviceTypes, 206}, {oid::kPrivateDeviceTypes, 207},
}};
static_assert(kDeviceTypes.size() == 38);

constexpr std::array<CodeRow, 12> kJobTypes = {{
    {oid::kJobTypes, 1}, {oid::kJobTypes, 2}, {oid::kJobTypes, 3},  {oid::kJobTypes, 4},
    {oid::kJobTypes, 5}, {oid::kJobTypes, 6}, {oid::kJobTypes, 7},  {oid::kJobTypes, 8},
    {oid::kJobTypes, 9}, {oid::kJobTypes, 10}, {oid::kJobTypes, 11}, {oid::kJobTypes, 12},
}};
static_assert(kJobTypes.size() == 12);

// The whole rest after the prefix must equal the code in decimal. With the storage prefix,
// 1.3.6.1.2.1.25.2.1.4 leaves "4" and gives 4, while a further ".0" leaves "4.0" and gives 0. For
// the same reason a job id ending in 12 is not taken for code 1.
template <std::size_t N>
LONG code_of(const std::array<CodeRow, N>& table, const char* oid_text) {
  if (!oid_text) return 0;
  for (const CodeRow& r : table) {
    const std::size_t n = std::strlen(r.prefix);
    if (std::strncmp(oid_text, r.prefix, n) == 0 && std::to_string(r.code) == oid_text + n) return r.code;
  }
  return 0;
}

}  // namespace

LONG storage_type_code(const char* oid_text) { return code_of(kStorageTypes, oid_text); }
LONG device_type_code(const char* oid_text) { return code_of(kDeviceTypes, oid_text); }
LONG job_type_code(const char* oid_text) { return code_of(kJobTypes, oid_text); }

// Takes the first seven bytes: a big-endian year, then one byte each for month, day, hour, minute
// and second. Bytes 07 E8 03 0F 0A 1E 00 give 2024-03-15 10:30:00; anything after them is not
// read.
DSQDateTime date_and_time(const char* bytes, std::size_t length) {
  if (!bytes) return DSQDateTime{};
  vbytes::ByteReader r(bytes, length);
  std::uint16_t year = 0;
  std::uint8_t month = 0, day = 0, hour = 0, minute = 0, second = 0;
  // The reads must stay in this order, since each takes the next bytes. If one fails, the parts
  // already read are dropped and an empty value is returned.
  if (!r.u16be(year) || !r.u8(month) || !r.u8(day) || !r.u8(hour) || !r.u8(minute) || !r.u8(second))
    return DSQDateTime{};
  return DSQDateTime{year, month, day, hour, minute, second};
}

}  // namespace dsq
