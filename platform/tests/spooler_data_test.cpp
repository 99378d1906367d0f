// Printer data: the exact answers and sizes of the get, set, delete and
// enumerate calls, with guard bytes around callers' buffers.
#include <gtest/gtest.h>

#include "byte_compare.h"
#include "spooler_fixture.h"
#include "vplat/fault.h"

namespace {

using namespace spooler_test;
using vtest::Bytes;
using vtest::hex;

// The plain data calls take a non-const LPWSTR, so this drops the const from a literal; nothing
// may write through the result.
LPWSTR w(const char16_t* s) { return const_cast<LPWSTR>(s); }

// Each test starts from the machine and printer that SpoolerTest builds, plus one handle with full
// access. Values are stored through that handle; tests that need a weaker one open their own.
class PrinterData : public SpoolerTest {
 protected:
  // The base set-up must run first, because it adds the printer opened here. If it failed, the
  // open yields null and the assertion stops the test before its body.
  void SetUp() override {
    SpoolerTest::SetUp();
    admin_.h = open(PRINTER_ALL_ACCESS);
    ASSERT_NE(nullptr, admin_.h);
  }
  // Takes the data by value because the call wants a non-const pointer. The size passed is in
  // bytes, and an empty vector stores a value of size 0.
  DWORD set(const char16_t* name, DWORD type, Bytes data) {
    return SetPrinterDataW(admin_, w(name), type, data.data(), static_cast<DWORD>(data.size()));
  }
  // As a member of the derived class, this handle is closed before the base's machine_ is
  // destroyed.
  Printer admin_;
};

// Every value is read three ways: with no buffer, with one byte too few, and with exactly enough.
// The cases cover several registry types, since type and bytes must come back as stored, with no
// terminator added to strings.
TEST_F(PrinterData, RoundTripWithSizesAsked) {
  struct Case {
    const char16_t* name;
    DWORD type;
    Bytes data;
  } cases[] = {
      {u"PrinterDataSize", REG_DWORD, hex("78 11 00 00")},  // 4472
      {u"PrinterData1", REG_BINARY, Bytes(768, 0xA5)},
      {u"PRNID", REG_BINARY, hex("00 11 22 33 44 55 66 77 88 99 AA BB CC DD EE FF")},
      // Written with cb = characters x 2: no terminator.
      {u"SPLUserModePrinterDriver", REG_SZ, hex("74 00 61 00 6D 00 73 00")},
      {u"FeatureKeyword", REG_MULTI_SZ, hex("41 00 00 00 42 00 00 00 00 00")},
      {u"Empty", REG_BINARY, hex("")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(vplat::to_utf8(c.name));
    ASSERT_EQ(ERROR_SUCCESS, set(c.name, c.type, c.data));
    const auto size = static_cast<DWORD>(c.data.size());

    // The odd starting value proves that needed is written even for the empty value, where the
    // right answer is 0.
    DWORD type = 0, needed = 0xDEAD;
    // An empty value already fits in a buffer of 0 bytes, so asking its size succeeds instead of
    // reporting more data.
    EXPECT_EQ(size ? ERROR_MORE_DATA : ERROR_SUCCESS, GetPrinterDataW(admin_, w(c.name), &type, nullptr, 0, &needed));
    EXPECT_EQ(size, needed);
    EXPECT_EQ(c.type, type);

    // Eight guard bytes follow the room for the data: a 4-byte value gets a 12-byte buffer, and
    // its last 8 bytes must stay 0xCC.
    Bytes buf(size + 8, 0xCC);
    // Skipped for the empty value, where size - 1 would wrap to 0xFFFFFFFF.
    if (size) {
      EXPECT_EQ(ERROR_MORE_DATA, GetPrinterDataW(admin_, w(c.name), &type, buf.data(), size - 1, &needed));
      EXPECT_EQ(size, needed);
      // A buffer that is too short gets no partial copy; the whole of it must be untouched.
      EXPECT_BYTES_EQ(Bytes(size + 8, 0xCC), buf);
    }
    ASSERT_EQ(ERROR_SUCCESS, GetPrinterDataW(admin_, w(c.name), &type, buf.data(), size, &needed));
    EXPECT_EQ(size, needed);
    EXPECT_BYTES_EQ(vtest::cat({c.data, Bytes(8, 0xCC)}), buf);
  }

  // Any handle reads; names are found without regard to case; the data outlives the process.
  machine_.reopen();
  Printer plain(open(0));
  BYTE id[16];
  DWORD type = 0, needed = 0;
  ASSERT_EQ(ERROR_SUCCESS, GetPrinterDataW(plain, w(u"prnid"), &type, id, sizeof id, &needed));
  EXPECT_BYTES_EQ(hex("00 11 22 33 44 55 66 77 88 99 AA BB CC DD EE FF"), Bytes(id, id + 16));
  // PrinterData1 exists but PrinterData2 was never stored, so a missing chunk is reported as not
  // found.
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, GetPrinterDataW(plain, w(u"PrinterData2"), &type, id, sizeof id, &needed));
}

TEST_F(PrinterData, WritingNeedsAHandleThatAdministers) {
  ASSERT_EQ(ERROR_SUCCESS, set(u"N_DevSize", REG_DWORD, hex("FC 0E 00 00")));
  Printer plain(open(PRINTER_ACCESS_USE));
  // Differs from the stored FC 0E 00 00, so a write that slipped through would show in the read at
  // the end.
  DWORD v = 1;
  EXPECT_EQ(ERROR_ACCESS_DENIED, SetPrinterDataW(plain, w(u"N_DevSize"), REG_DWORD, reinterpret_cast<LPBYTE>(&v), 4));
  EXPECT_EQ(ERROR_ACCESS_DENIED, SetPrinterDataExW(plain, u"DsDriver", u"printDuplexSupported", REG_BINARY,
                                                   reinterpret_cast<LPBYTE>(&v), 1));
  EXPECT_EQ(ERROR_ACCESS_DENIED, DeletePrinterDataW(plain, w(u"N_DevSize")));
  BYTE got[4];
  DWORD type = 0, needed = 0;
  // The refused handle can still read, and the old bytes show that neither the write nor the
  // delete took effect.
  ASSERT_EQ(ERROR_SUCCESS, GetPrinterDataW(plain, w(u"N_DevSize"), &type, got, 4, &needed));
  EXPECT_BYTES_EQ(hex("FC 0E 00 00"), Bytes(got, got + 4));
}

TEST_F(PrinterData, DeletingChunksThenTheirSize) {
  for (const char16_t* n : {u"TMBInfoSize", u"TMBInfo1", u"TMBInfo2"})
    ASSERT_EQ(ERROR_SUCCESS, set(n, REG_BINARY, hex("01")));
  EXPECT_EQ(ERROR_SUCCESS, DeletePrinterDataW(admin_, w(u"tmbinfo1")));
  EXPECT_EQ(ERROR_SUCCESS, DeletePrinterDataW(admin_, w(u"TMBInfo2")));
  // Never stored, so deleting numbered chunks until this error finds the end of the series.
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, DeletePrinterDataW(admin_, w(u"TMBInfo3")));
  EXPECT_EQ(ERROR_SUCCESS, DeletePrinterDataW(admin_, w(u"TMBInfoSize")));
  DWORD type = 0, needed = 0;
  // A value still present would answer a size query with ERROR_MORE_DATA, so this error proves the
  // deletion.
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, GetPrinterDataW(admin_, w(u"TMBInfo1"), &type, nullptr, 0, &needed));
}

// Values come back in the order they were first stored, not sorted: B, Longest Name, A. Storing
// "b" later replaces the type and data of B but keeps its place and its original spelling.
TEST_F(PrinterData, EnumerationOrderSizesAndEnd) {
  ASSERT_EQ(ERROR_SUCCESS, set(u"B", REG_DWORD, hex("01 00 00 00")));
  ASSERT_EQ(ERROR_SUCCESS, set(u"Longest Name", REG_BINARY, hex("01 02")));
  ASSERT_EQ(ERROR_SUCCESS, set(u"A", REG_BINARY, Bytes(20, 0x33)));
  ASSERT_EQ(ERROR_SUCCESS, set(u"b", REG_BINARY, hex("09")));  // same value, new type and data, same place

  // Both sizes 0: the largest name (with terminator, in bytes) and the largest data.
  DWORD name_size = 0xDEAD, data_size = 0xDEAD;
  EXPECT_EQ(ERROR_MORE_DATA, EnumPrinterDataW(admin_, 0, nullptr, 0, &name_size, nullptr, nullptr, 0, &data_size));
  // "Longest Name" has 12 characters; with the terminator that is 13 x 2 = 26 bytes. The 20 bytes
  // of data belong to A, so the two maxima come from different values.
  EXPECT_EQ(26u, name_size);
  EXPECT_EQ(20u, data_size);

  struct Want {
    std::u16string name;
    DWORD type;
    Bytes data;
  } want[] = {
      {u"B", REG_BINARY, hex("09")}, {u"Longest Name", REG_BINARY, hex("01 02")}, {u"A", REG_BINARY, Bytes(20, 0x33)}};
  for (DWORD i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    // Exactly the 26 and 20 bytes reported above, so one pair of buffers serves every value.
    WCHAR name[13];
    BYTE data[20];
    DWORD type = 0;
    ASSERT_EQ(ERROR_SUCCESS,
              EnumPrinterDataW(admin_, i, name, sizeof name, &name_size, &type, data, sizeof data, &data_size));
    EXPECT_EQ(want[i].name, str(name));
    // The size reported here is that of the current name: "B" gives (1 + 1) x 2 = 4.
    EXPECT_EQ((want[i].name.size() + 1) * 2, name_size);
    EXPECT_EQ(want[i].type, type);
    EXPECT_BYTES_EQ(want[i].data, Bytes(data, data + data_size));
  }
  // Past the last index the end is reported even with both sizes 0, which at index 0 asks for the
  // maxima.
  EXPECT_EQ(ERROR_NO_MORE_ITEMS, EnumPrinterDataW(admin_, 3, nullptr, 0, &name_size, nullptr, nullptr, 0, &data_size));

  // A name buffer one character short: nothing written, both sizes needed.
  WCHAR name[12];
  std::memset(name, 0xCC, sizeof name);
  // Four bytes are ample for the 2 bytes of data, so only the 24-byte name buffer can cause the
  // failure.
  BYTE data[4];
  EXPECT_EQ(ERROR_MORE_DATA,
            EnumPrinterDataW(admin_, 1, name, sizeof name, &name_size, nullptr, data, sizeof data, &data_size));
  EXPECT_EQ(26u, name_size);
  EXPECT_EQ(2u, data_size);
  EXPECT_EQ(0xCCCC, name[0]);
}

TEST_F(PrinterData, KeysKeepTheirValuesApart) {
  BYTE one = 1;
  ASSERT_EQ(ERROR_SUCCESS, SetPrinterDataExW(admin_, u"DsDriver", u"printDuplexSupported", REG_BINARY, &one, 1));
  BYTE zero = 0;
  ASSERT_EQ(ERROR_SUCCESS, SetPrinterDataExW(admin_, u"DsDriver", u"printStaplingSupported", REG_BINARY, &zero, 1));
  ASSERT_EQ(ERROR_SUCCESS, set(u"OEMSupportJCL", REG_DWORD, hex("01 00 00 00")));

  DWORD type = 0, needed = 0;
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, GetPrinterDataW(admin_, w(u"printDuplexSupported"), &type, nullptr, 0, &needed));
  // The plain calls are the driver's key.
  BYTE got[4];
  ASSERT_EQ(ERROR_SUCCESS, GetPrinterDataExW(admin_, u"printerdriverdata", u"OEMSupportJCL", &type, got, 4, &needed));
  EXPECT_BYTES_EQ(hex("01 00 00 00"), Bytes(got, got + 4));

  // Starts nonzero so that the 0 expected after the failed call must have been written.
  DWORD count = 9;
  EXPECT_EQ(ERROR_MORE_DATA, EnumPrinterDataExW(admin_, u"DsDriver", nullptr, 0, &needed, &count));
  EXPECT_EQ(0u, count);
  std::vector<BYTE> buf(needed + 8, 0xCC);
  // A separate variable keeps needed intact, as the later buffer sizes and guard checks depend on
  // it.
  DWORD again = 0;
  EXPECT_EQ(ERROR_MORE_DATA, EnumPrinterDataExW(admin_, u"DsDriver", buf.data(), needed - 1, &again, &count));
  EXPECT_EQ(needed, again);
  EXPECT_BYTES_EQ(std::vector<BYTE>(needed + 8, 0xCC), buf);
  ASSERT_EQ(ERROR_SUCCESS, EnumPrinterDataExW(admin_, u"dsdriver", buf.data(), needed, &again, &count));
  ASSERT_EQ(2u, count);
  // The buffer begins with an array of count records, whose pointers lead to names and data
  // further on in the same buffer.
  const auto* v = reinterpret_cast<const PRINTER_ENUM_VALUESW*>(buf.data());
  EXPECT_EQ(u"printDuplexSupported", str(v[0].pValueName));
  // 20 characters and a terminator, 21 x 2 = 42 bytes.
  EXPECT_EQ(42u, v[0].cbValueName);
  EXPECT_EQ(REG_BINARY, v[0].dwType);
  ASSERT_EQ(1u, v[0].cbData);
  // Checked before the pointer is followed, so a stray one fails the test rather than reading
  // outside the buffer.
  ASSERT_TRUE(inside(buf, v[0].pData, 1));
  EXPECT_EQ(1, v[0].pData[0]);
  EXPECT_EQ(u"printStaplingSupported", str(v[1].pValueName));
  ASSERT_TRUE(inside(buf, v[1].pData, 1));
  EXPECT_EQ(0, v[1].pData[0]);
  EXPECT_BYTES_EQ(std::vector<BYTE>(8, 0xCC), std::vector<BYTE>(buf.begin() + needed, buf.end()));

  // A key under which nothing was stored is an error, not an empty list.
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, EnumPrinterDataExW(admin_, u"DsSpooler", nullptr, 0, &needed, &count));
  EXPECT_EQ(ERROR_SUCCESS, DeletePrinterDataExW(admin_, u"DsDriver", u"printDuplexSupported"));
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, DeletePrinterDataExW(admin_, u"DsDriver", u"printDuplexSupported"));
}

TEST_F(PrinterData, InjectedFailureIsTheAnswer) {
  // The handle is valid and "Anything" was never stored, so without the injected failure the
  // answer would be ERROR_FILE_NOT_FOUND.
  vplat::ScopedFailure f("GetPrinterDataW", ERROR_INVALID_HANDLE);
  DWORD type = 0, needed = 0;
  EXPECT_EQ(ERROR_INVALID_HANDLE, GetPrinterDataW(admin_, w(u"Anything"), &type, nullptr, 0, &needed));
}

}  // namespace
