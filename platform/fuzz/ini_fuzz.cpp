// Fuzz entry point of the profile functions: any bytes as an INI file, read
// with every listing and lookup, then edited and read again. A broken buffer
// rule or a read out of bounds stops the run. The many lookups are asked of
// the bytes in memory (the profile functions' own code without the file,
// which they would read again for each); the file itself is written, listed
// and edited once, and must answer as the bytes in memory do.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "vplat/files.h"
#include "vplat/machine.h"
#include "vplat/memory_profile.h"

namespace {

const char16_t* const kFile = u"c:\\fuzz.ini";

void check(bool ok) {
  if (!ok) std::abort();
}

// The machine the fuzzer works in when nobody opened one.
void ensure_machine_for_fuzzing() {
  if (vplat::machine_is_open()) return;
  std::string dir = (std::filesystem::temp_directory_path() / "vplat-fuzz-XXXXXX").string();
  check(::mkdtemp(dir.data()) != nullptr);
  check(vplat::open_machine(dir));
}

// Splits a NUL-separated list up to `length` characters.
std::vector<std::u16string> split(const WCHAR* buf, DWORD length) {
  std::vector<std::u16string> out;
  std::u16string cur;
  for (DWORD i = 0; i < length; ++i) {
    if (buf[i] == u'\0') {
      out.push_back(cur);
      cur.clear();
    } else {
      cur += buf[i];
    }
  }
  return out;
}

// Reads a list into buffers of several sizes and checks the terminators.
DWORD list_checked(const vplat::MemoryProfile& profile, const WCHAR* section, const WCHAR* key,
                   std::vector<WCHAR>& buf) {
  for (DWORD size : {1u, 2u, 3u, 7u}) {
    WCHAR small[8];
    std::fill(std::begin(small), std::end(small), u'#');
    const DWORD n = profile.string(section, key, u"dflt", small, size);
    check(n < size || (n == 0 && size <= 1));
    check(small[size] == u'#');
  }
  buf.assign(4096, u'#');
  const DWORD n = profile.string(section, key, u"dflt", buf.data(), 4000);
  check(n < 4000);
  check(buf[n] == u'\0');
  return n;
}

// The bytes of the machine's file.
std::vector<std::uint8_t> file_bytes() {
  const auto host = vplat::map_path(kFile);
  check(host.has_value());
  std::vector<std::uint8_t> bytes(std::filesystem::file_size(*host));
  std::FILE* f = std::fopen(host->c_str(), "rb");
  check(f != nullptr);
  check(std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size());
  std::fclose(f);
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ensure_machine_for_fuzzing();
  vplat::MemoryProfile profile(std::span(data, size));

  std::vector<WCHAR> buf;
  const DWORD n = list_checked(profile, nullptr, nullptr, buf);
  const auto sections = split(buf.data(), n);
  for (std::size_t s = 0; s < sections.size() && s < 16; ++s) {
    const std::u16string section = sections[s];
    std::vector<WCHAR> lines(4096, u'#');
    const DWORD ln = profile.section(section.c_str(), lines.data(), 4000);
    check(ln < 4000 && lines[ln] == u'\0');
    std::vector<WCHAR> keys_buf;
    const DWORD kn = list_checked(profile, section.c_str(), nullptr, keys_buf);
    const auto keys = split(keys_buf.data(), kn);
    for (std::size_t k = 0; k < keys.size() && k < 16; ++k) {
      std::vector<WCHAR> value;
      list_checked(profile, section.c_str(), keys[k].c_str(), value);
      profile.number(section.c_str(), keys[k].c_str(), 5);
      char abuf[8];
      check(profile.string("x", nullptr, "", abuf, sizeof abuf) < sizeof abuf);
    }
  }

  // The file of those bytes lists the same sections as the bytes in memory.
  HANDLE h = CreateFileW(kFile, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  check(h != INVALID_HANDLE_VALUE);
  DWORD done = 0;
  check(WriteFile(h, data, static_cast<DWORD>(size), &done, nullptr) && done == size);
  check(CloseHandle(h));
  std::vector<WCHAR> listed(4096, u'#');
  const DWORD listed_n = GetPrivateProfileStringW(nullptr, nullptr, u"dflt", listed.data(), 4000, kFile);
  check(listed_n == n && std::equal(buf.begin(), buf.begin() + n + 1, listed.begin()));

  // Edits, each followed by a read of what was written; the file, edited
  // alike, ends with the same bytes.
  check(profile.write(u"fuzz", u"key", u"value"));
  check(WritePrivateProfileStringW(u"fuzz", u"key", u"value", kFile));
  check(file_bytes() == profile.bytes());
  WCHAR value[64];
  check(profile.string(u"FUZZ", u"KEY", u"", value, 64) == 5);
  check(GetPrivateProfileStringW(u"FUZZ", u"KEY", u"", value, 64, kFile) == 5);
  if (!sections.empty()) {
    check(profile.write(sections[0].c_str(), u"added", u"1"));
    check(profile.write(sections[0].c_str(), u"added", nullptr));
    check(profile.write(sections[0].c_str(), nullptr, nullptr));
  }
  check(profile.string(u"fuzz", u"key", u"", value, 64) <= 5);
  return 0;
}
