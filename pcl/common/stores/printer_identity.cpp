// The printer identity: made once with MD5, kept as printer data "PRNID".
#include "pclcommon/stores/printer_identity.h"

#include <openssl/evp.h>

#include <memory>
#include <vector>

#include "drivershared/handles.h"
#include "pclcommon/stores/chunked_printer_data.h"
#include "pclcommon/stores/user_store.h"
#include "stores/store_internal.h"

namespace {

// Gives a printer a lasting identity, an MD5 digest of the current time and the printer's name,
// and builds registry paths from it. EnsurePrinterId is the path through the parts: it reads the
// stored value, and only if that fails creates one, stores it and reads it back. Because the
// digest depends on the time, it cannot be computed again later, so the stored value is what
// counts.
struct DigestContextFree {
  void operator()(EVP_MD_CTX* c) const noexcept { EVP_MD_CTX_free(c); }
};

// Digests a followed directly by b. The result counts only if every step succeeds and the digest
// fills out exactly, which ties PrinterIdentity to 16 bytes.
bool Md5(const std::uint8_t* a, std::size_t a_size, const std::uint8_t* b, std::size_t b_size,
         PrinterIdentity& out) {
  std::unique_ptr<EVP_MD_CTX, DigestContextFree> c(EVP_MD_CTX_new());
  unsigned int length = 0;
  return c && EVP_DigestInit_ex(c.get(), EVP_md5(), nullptr) == 1 && EVP_DigestUpdate(c.get(), a, a_size) == 1 &&
         (b_size == 0 || EVP_DigestUpdate(c.get(), b, b_size) == 1) &&
         EVP_DigestFinal_ex(c.get(), out.data(), &length) == 1 && length == out.size();
}

}  // namespace

// Only computes an identity and stores nothing; a second call at another time gives another value.
// Out is untouched on failure.
int CreatePrinterId(HANDLE printer, PrinterIdentity* out) {
  if (!out) return 0;
  GlobalPtr<PRINTER_INFO_1W> info(static_cast<PRINTER_INFO_1W*>(GetPrinterInfoAlloc(printer, 1)));
  if (!info || !info->pName) return 0;
  const std::uint64_t now = static_cast<std::uint64_t>(_time64(nullptr));
  std::uint8_t time_bytes[8];
  // Lowest byte first, whatever the machine's byte order: 0x0102 becomes 02 01 followed by six
  // zeros.
  for (int i = 0; i < 8; ++i) time_bytes[i] = static_cast<std::uint8_t>(now >> (8 * i));
  std::u16string_view name = WideView(info->pName);
  std::vector<std::uint8_t> name_bytes;
  name_bytes.reserve(name.size() * 2);
  for (char16_t c : name) {
    // Each UTF-16 unit also goes in low byte first, so "A" adds 41 00.
    name_bytes.push_back(static_cast<std::uint8_t>(c & 0xFF));
    name_bytes.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  PrinterIdentity id{};
  if (!Md5(time_bytes, sizeof time_bytes, name_bytes.data(), name_bytes.size(), id)) return 0;
  *out = id;
  return 1;
}

int ReadPrinterId(HANDLE printer, PrinterIdentity* out) {
  if (!printer || !out) return 0;
  PrinterIdentity id{};
  DWORD type = 0;
  DWORD needed = 0;
  if (const DWORD got = GetPrinterDataW(printer, const_cast<LPWSTR>(kPrinterIdValue), &type, id.data(),
                                        static_cast<DWORD>(id.size()), &needed);
      got != ERROR_SUCCESS) {
    NoteStoreReadFailure(got);
    return 0;
  }
  // A shorter value is read without an error, so the size must be compared as well.
  if (needed != id.size()) return 0;
  *out = id;
  return 1;
}

// Returns 1 when a value already exists, even if it differs from id, so success does not mean that
// id was the one stored.
int StorePrinterId(HANDLE printer, const PrinterIdentity& id) {
  if (!printer) return 0;
  DWORD type = 0;
  DWORD needed = 0;
  // Asking with no buffer only tests for presence; ERROR_MORE_DATA means that a value is there.
  const DWORD probe = GetPrinterDataW(printer, const_cast<LPWSTR>(kPrinterIdValue), &type, nullptr, 0, &needed);
  if (probe == ERROR_SUCCESS || probe == ERROR_MORE_DATA) return 1;  // never overwritten
  // Other errors leave it unknown whether a value exists, so nothing is written.
  if (probe != ERROR_FILE_NOT_FOUND) return 0;
  PrinterIdentity copy = id;
  return SetPrinterDataW(printer, const_cast<LPWSTR>(kPrinterIdValue), REG_BINARY, copy.data(),
                         static_cast<DWORD>(copy.size())) == ERROR_SUCCESS
             ? 1
             : 0;
}

int EnsurePrinterId(HANDLE printer, PrinterIdentity* out) {
  if (!out) return 0;
  if (ReadPrinterId(printer, out)) return 1;
  PrinterIdentity made{};
  if (!CreatePrinterId(printer, &made) || !StorePrinterId(printer, made)) return 0;
  // The stored value is the identity, also when another writer was first.
  return ReadPrinterId(printer, out);
}

// Appends the identity as 32 uppercase hex digits, high half first (0x3A gives "3A"), then an
// optional subkey. No separator goes between base and digits, so the base must bring its own.
void FormatPrinterKeyPath(const WCHAR* base_path, const PrinterIdentity& id, const WCHAR* subkey,
                          std::u16string& out) {
  static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  out.assign(WideView(base_path));
  for (std::uint8_t b : id) {
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 0xF]);
  }
  if (subkey) {
    out.push_back(u'\\');
    out.append(WideView(subkey));
  }
}

int GetStampsKeyPath(HANDLE printer, std::u16string& out, int which) {
  out.clear();
  // Selectors other than 0 and 1 fail with out already emptied.
  if (which != 0 && which != 1) return 0;
  return BuildPrinterUserKeyPath(printer, which == 0 ? kStampsSubkey : kStampsOthersSubkey, true, out) ==
                 kUserStoreOk
             ? 1
             : 0;
}

int GetPaperMarginKeyPath(HANDLE printer, std::u16string& out) {
  out.clear();
  return BuildPrinterUserKeyPath(printer, kPaperMarginSubkey, true, out) == kUserStoreOk ? 1 : 0;
}
