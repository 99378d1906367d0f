// Byte-to-UTF-16 tables of the code pages the machine converts (generated
// from glibc's iconv; 0xFFFF marks bytes without a character there).
#pragma once

namespace vplat::internal::cpdata {

// Double-byte rows of 932: leads 0x81-0x9F, 0xE0-0xEF and 0xFA-0xFC (the
// user-defined leads 0xF0-0xF9 map by rule); trails 0x40-0x7E and 0x80-0xFC.
constexpr int kCp932Leads = 50;
constexpr int kCp932Trails = 188;

extern const char16_t kCp1252[256];
extern const char16_t kCp437[256];
extern const char16_t kCp932Single[256];
extern const char16_t kCp932Double[kCp932Leads][kCp932Trails];

}  // namespace vplat::internal::cpdata
