// Fuzz entry point of the vendor escapes: any bytes as a run of vendor
// escapes on a printer DC of the sample printer, with the vendor functions
// switched on and a page open, each escape with an input buffer of exactly
// the size it declares and an output buffer of exactly the size it asks for
// (so that a read or write beyond either is a fault). Whatever the
// application sends, the job stream must stay in step: the spooled job is
// read back with the test decoder, and a stream it cannot read is a fault.
// The document stays open for several inputs (see KeptDocument) and is read
// back at its end; a stream out of step is reported with the document's
// inputs written as one input ("job-" and a hash of it, where libFuzzer
// writes its crashes), which replays the whole document.
//
// Input: records of u16 code (added to 4209: 0 control, 1 image, 2 page
// mode, 3 duplex and N-up, 7 data block; 0xFFFF ends the page and starts
// another, with a drawing on it), u16 output size, u32 input size and the
// input bytes (cut to what is left).
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_printer.h"
#include "vplat/bytes.h"
#include "vplat/machine.h"
#include "vplat/spooler.h"
#include "vplat/windows.h"
#include "xl_decoder.h"

namespace {

using vorlgfx::fuzzing::check;

constexpr std::uint16_t kNextPage = 0xFFFF;
constexpr std::uint32_t kFirstCode = 4209;
constexpr std::uint16_t kLastOffset = 7;

// Where libFuzzer writes what it finds (its -artifact_prefix).
std::string& ArtifactPrefix() {
  static std::string prefix;
  return prefix;
}

// The records of the open document's inputs, each with its true input size.
vbytes::ByteWriter& DocumentRecords() {
  static vbytes::ByteWriter records;
  return records;
}

void AddRecord(std::uint16_t code, std::uint16_t out_size, std::span<const std::uint8_t> in) {
  DocumentRecords().u16(code).u16(out_size).u32(static_cast<std::uint32_t>(in.size())).bytes(in);
}

int Send(HDC dc, std::uint32_t code, std::span<const std::uint8_t> in, std::size_t out_bytes) {
  std::unique_ptr<std::uint8_t[]> in_copy(in.empty() ? nullptr : new std::uint8_t[in.size()]);
  if (!in.empty()) std::memcpy(in_copy.get(), in.data(), in.size());
  std::unique_ptr<std::uint8_t[]> out(out_bytes ? new std::uint8_t[out_bytes]() : nullptr);
  return ExtEscape(dc, static_cast<int>(code), static_cast<int>(in.size()), reinterpret_cast<LPCSTR>(in_copy.get()),
                   static_cast<int>(out_bytes), reinterpret_cast<LPSTR>(out.get()));
}

// A document starts with the vendor functions switched on and a page open.
void Started(HDC dc) {
  DocumentRecords() = {};
  std::uint8_t on[8];
  vbytes::ByteWriter(on).u32(8).u16(1).u16(0);
  (void)Send(dc, kFirstCode, on, 0);
  (void)StartPage(dc);
}

void Ending(HDC dc) { (void)EndPage(dc); }

// A spool file mapped whole for reading; `ok` false when it cannot be read.
class MappedSpool {
 public:
  explicit MappedSpool(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st {};
    if (::fstat(fd, &st) == 0) {
      ok_ = st.st_size == 0;
      void* at = ok_ ? MAP_FAILED
                     : ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
      if (at != MAP_FAILED) {
        bytes_ = {static_cast<const std::uint8_t*>(at), static_cast<std::size_t>(st.st_size)};
        ok_ = true;
      }
    }
    ::close(fd);
  }
  ~MappedSpool() {
    if (!bytes_.empty()) ::munmap(const_cast<std::uint8_t*>(bytes_.data()), bytes_.size());
  }
  MappedSpool(const MappedSpool&) = delete;
  MappedSpool& operator=(const MappedSpool&) = delete;
  bool ok() const { return ok_; }
  std::span<const std::uint8_t> bytes() const { return bytes_; }

 private:
  bool ok_ = false;
  std::span<const std::uint8_t> bytes_;
};

// The stream the printer would read: in step to its end. A document's
// stream runs to tens of megabytes (an image left open is filled up to what
// it announced, in one block of embedded data): the check reads its tokens
// where they lie in the spool file and steps over embedded data by its
// length, so that it costs a fraction of what writing the stream cost the
// driver, rather than a copy of every byte or more.
void Ended(int job) {
  const auto file = vplat::spool_file_of_job(static_cast<DWORD>(job));
  if (!file) return;
  const MappedSpool spool(*file);
  check(spool.ok());
  const std::span<const std::uint8_t> stream = spool.bytes();
  if (stream.empty()) return;
  vtest::xl::Options sizes_only;
  sizes_only.keep_data = false;
  const auto decoded = vtest::xl::DecodeJob(stream, sizes_only);
  if (decoded.ok) return;
  const auto& records = DocumentRecords().buffer();
  std::uint64_t hash = 0xcbf29ce484222325u;  // FNV-1a
  for (std::uint8_t b : records) hash = (hash ^ b) * 0x100000001b3u;
  char name[32];
  std::snprintf(name, sizeof name, "job-%016llx", static_cast<unsigned long long>(hash));
  const std::string path = ArtifactPrefix() + name;
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(records.data()),
                                              static_cast<std::streamsize>(records.size()));
  std::fprintf(stderr, "the job's stream is out of step (%s); its document's inputs as one: %s\n",
               decoded.error.c_str(), path.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  constexpr std::string_view kPrefix = "-artifact_prefix=";
  for (int i = 1; i < *argc; ++i) {
    const std::string_view arg = (*argv)[i];
    if (arg.starts_with(kPrefix)) ArtifactPrefix() = arg.substr(kPrefix.size());
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto& document = vorlgfx::fuzzing::KeptDocument::Open("vorlgfx-vendor-fuzz", u"Fuzzed vendor escapes",
                                                        {Started, Ending, Ended});
  HDC dc = vorlgfx::fuzzing::SampleDc("vorlgfx-vendor-fuzz");
  const bool started = document.InputStarts() > 0;
  vbytes::ByteReader r(data, size);
  std::uint16_t code = 0, out_size = 0;
  std::uint32_t in_size = 0;
  while (started && r.u16(code) && r.u16(out_size) && r.u32(in_size)) {
    if (code == kNextPage) {
      AddRecord(kNextPage, 0, {});
      Rectangle(dc, 10, 10, 200, 100);
      (void)EndPage(dc);
      if (StartPage(dc) <= 0) {
        document.Broke();
        break;
      }
      continue;
    }
    std::span<const std::uint8_t> in;
    if (!r.bytes(std::min<std::size_t>(in_size, r.remaining()), in)) break;
    AddRecord(code, out_size, in);
    (void)Send(dc, kFirstCode + std::min(code, kLastOffset), in, out_size);
  }
  document.InputEnded();
  return 0;
}
