// Fuzz entry point of the profile functions: any bytes as an INI file, read
// with every listing and lookup, then edited and read again. A broken buffer
// rule or a read out of bounds stops the run.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "vplat/files.h"
#include "vplat/machine.h"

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
DWORD list_checked(const WCHAR* section, const WCHAR* key, std::vector<WCHAR>& buf) {
  for (DWORD size : {1u, 2u, 3u, 7u}) {
    std::vector<WCHAR> small(size + 1, u'#');
    const DWORD n = GetPrivateProfileStringW(section, key, u"dflt", small.data(), size, kFile);
    check(n < size || (n == 0 && size <= 1));
    check(small[size] == u'#');
  }
  buf.assign(4096, u'#');
  const DWORD n = GetPrivateProfileStringW(section, key, u"dflt", buf.data(), 4000, kFile);
  check(n < 4000);
  check(buf[n] == u'\0');
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ensure_machine_for_fuzzing();
  HANDLE h = CreateFileW(kFile, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  check(h != INVALID_HANDLE_VALUE);
  DWORD done = 0;
  check(WriteFile(h, data, static_cast<DWORD>(size), &done, nullptr) && done == size);
  check(CloseHandle(h));

  std::vector<WCHAR> buf;
  const DWORD n = list_checked(nullptr, nullptr, buf);
  const auto sections = split(buf.data(), n);
  for (std::size_t s = 0; s < sections.size() && s < 16; ++s) {
    const std::u16string section = sections[s];
    std::vector<WCHAR> lines(4096, u'#');
    const DWORD ln = GetPrivateProfileSectionW(section.c_str(), lines.data(), 4000, kFile);
    check(ln < 4000 && lines[ln] == u'\0');
    std::vector<WCHAR> keys_buf;
    const DWORD kn = list_checked(section.c_str(), nullptr, keys_buf);
    const auto keys = split(keys_buf.data(), kn);
    for (std::size_t k = 0; k < keys.size() && k < 16; ++k) {
      std::vector<WCHAR> value;
      list_checked(section.c_str(), keys[k].c_str(), value);
      GetPrivateProfileIntW(section.c_str(), keys[k].c_str(), 5, kFile);
      char abuf[8];
      check(GetPrivateProfileStringA("x", nullptr, "", abuf, sizeof abuf, "c:\\fuzz.ini") < sizeof abuf);
    }
  }

  // Edits, each followed by a read of what was written.
  check(WritePrivateProfileStringW(u"fuzz", u"key", u"value", kFile));
  std::vector<WCHAR> value(64);
  check(GetPrivateProfileStringW(u"FUZZ", u"KEY", u"", value.data(), 64, kFile) == 5);
  if (!sections.empty()) {
    check(WritePrivateProfileStringW(sections[0].c_str(), u"added", u"1", kFile));
    check(WritePrivateProfileStringW(sections[0].c_str(), u"added", nullptr, kFile));
    check(WritePrivateProfileStringW(sections[0].c_str(), nullptr, nullptr, kFile));
  }
  check(GetPrivateProfileStringW(u"fuzz", u"key", u"", value.data(), 64, kFile) <= 5);
  return 0;
}
