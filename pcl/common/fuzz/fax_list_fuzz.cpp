// Fuzz entry point of the fax destination list reader: the bytes are a
// "FaxSendList" as printer data or a settings snapshot would hold it. Every
// entry of an accepted list is decoded and turned into its fax-number
// attribute, plain and encoded; a line that breaks its own rules stops the run.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "pclcommon/fax/fax_send_list.h"
#include "vplat/machine.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

// The machine the fuzzer works in when nobody opened one (the scrambler's
// key setting lives in its registry).
void EnsureMachine() {
  if (vplat::machine_is_open()) return;
  std::string dir = (std::filesystem::temp_directory_path() / "pcl-fax-fuzz-XXXXXX").string();
  Check(::mkdtemp(dir.data()) != nullptr);
  Check(vplat::open_machine(dir));
}

void CheckLine(const char* line, int size, bool jobattr) {
  Check(size > 2 && static_cast<std::size_t>(size) == std::strlen(line));
  // One line: CR LF only at its end, no other control character, and in
  // JOBATTR mode no double quote but the two around the value.
  int quotes = 0;
  for (int i = 0; i < size - 2; ++i) {
    const auto c = static_cast<unsigned char>(line[i]);
    Check(c >= 0x20 && c != 0x7F);
    if (c == '"') ++quotes;
  }
  Check(line[size - 2] == '\r' && line[size - 1] == '\n');
  Check(quotes == (jobattr ? 2 : 0));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  EnsureMachine();
  if (size > 1 << 20) return 0;
  std::uint16_t count = 0;
  DWORD bytes = 0;
  void* list = LoadFaxDestinationList(nullptr, 0, static_cast<DWORD>(size), data, &count, &bytes);
  if (!list) return 0;
  Check(bytes <= size && bytes == kFaxListHeaderBytes + kFaxListEntryBytes * count);
  FaxListHeader header;
  Check(GetFaxListHeader(list, bytes, &header) == 1 && header.count == count);
  const FaxSenderInfo sender{u"9", 1, u"0", 0, 0};
  for (std::uint16_t i = 0; i < count && i < 64; ++i) {
    FaxDestination entry;
    Check(GetFaxDestination(list, bytes, i, &entry) == 1);
    for (int kind : {kFaxTextPlain, kFaxTextEncoded}) {
      const bool jobattr = kind == kFaxTextEncoded;
      char line[512] = {};
      int n = 0;
      if (BuildFaxAttributeText(kind, entry, sender, sizeof line, jobattr, false, line, &n))
        CheckLine(line, n, jobattr);
      else
        Check(n == 0 || n == -1);
    }
  }
  FaxDestination past;
  Check(GetFaxDestination(list, bytes, count, &past) == 0);
  FreeIfSet(list);
  return 0;
}
