// The registry: values, sizes, enumeration, deletion, access rights and hives,
// as the platform documents them.
#include "vplat/registry.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "byte_compare.h"
#include "temp_machine.h"
#include "vplat/fault.h"
#include "vplat/machine.h"

namespace {

using vplat::testing::TempMachine;
using vtest::Bytes;
using vtest::hex;

// Owns an open key for one test.
struct Key {
  // Null means there is nothing to close, so a Key whose open or create failed is destroyed
  // without a call. Locals of a test body go before the fixture does, so the handles close while
  // machine_ still exists.
  HKEY h = nullptr;
  ~Key() {
    if (h) RegCloseKey(h);
  }
  // Lets a Key stand wherever the API takes an HKEY. Calls that return a handle are given &k.h
  // instead, which leaves the closing to the destructor.
  operator HKEY() const { return h; }
};

// GoogleTest constructs a new fixture object for each test, so each test starts on its own
// TempMachine and no key has to be cleaned up for the next one.
class Registry : public ::testing::Test {
 protected:
  // The caller owns the returned handle and normally stores it straight into a Key. A failed call
  // is recorded with EXPECT, since ASSERT cannot be used in a function that returns a value; the
  // test then goes on with whatever h holds.
  HKEY create(HKEY root, const char16_t* path, REGSAM sam = KEY_ALL_ACCESS, DWORD* disposition = nullptr) {
    HKEY h = nullptr;
    EXPECT_EQ(ERROR_SUCCESS, RegCreateKeyExW(root, path, 0, nullptr, 0, sam, nullptr, &h, disposition));
    return h;
  }
  // The size is passed in bytes exactly as given, so a string's terminator is part of the value
  // only if the test's hex spells it out. Empty data goes through as size 0.
  LSTATUS set(HKEY h, const char16_t* name, DWORD type, const Bytes& data) {
    return RegSetValueExW(h, name, 0, type, data.data(), static_cast<DWORD>(data.size()));
  }
  // Reads a whole value (size first, as callers do).
  LSTATUS get(HKEY h, const char16_t* name, DWORD& type, Bytes& data) {
    DWORD size = 0;
    // With a null buffer this call yields only the type and the size. An error returns here and
    // leaves data as the caller had it.
    LSTATUS e = RegQueryValueExW(h, name, nullptr, &type, nullptr, &size);
    if (e) return e;
    data.assign(size, 0);
    e = RegQueryValueExW(h, name, nullptr, &type, data.data(), &size);
    // The second call writes back how many bytes it delivered, and data is trimmed to that, so a
    // comparison sees the value's own length.
    data.resize(size);
    return e;
  }

  TempMachine machine_;
};

// Stores one value of each kind and reads it straight back. The registry must treat the bytes as
// opaque: it adds no missing terminator and does not insist that a REG_DWORD has four bytes.
TEST_F(Registry, ValuesKeepTheirTypeAndBytes) {
  Key k;
  k.h = create(HKEY_LOCAL_MACHINE, u"Software\\Test");
  struct Case {
    const char16_t* name;
    DWORD type;
    Bytes data;
  } cases[] = {
      {u"Sz", REG_SZ, hex("41 00 62 00 00 00")},                    // "Ab" with its terminator
      {u"SzNoTerminator", REG_SZ, hex("41 00 42 00 43 00 44 00")},  // 8 bytes, no terminator
      {u"Expand", REG_EXPAND_SZ, hex("25 00 54 00 25 00 00 00")},
      {u"Multi", REG_MULTI_SZ, hex("61 00 00 00 62 00 00 00 00 00")},  // "a" "b" and the closing NUL
      {u"Dword", REG_DWORD, hex("78 56 34 12")},
      {u"Qword", REG_QWORD, hex("08 07 06 05 04 03 02 01")},
      {u"Binary", REG_BINARY, hex("00 FF 10 80 7F")},
      {u"None", REG_NONE, hex("")},
      {u"OddDword", REG_DWORD, hex("01 02 03")},  // stored as given, not checked
      {u"", REG_SZ, hex("64 00 00 00")},          // the default value
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(vplat::to_utf8(c.name));
    ASSERT_EQ(ERROR_SUCCESS, set(k, c.name, c.type, c.data));
    // The seed matches no type in the table. Zero would not do, because REG_NONE is 0 and a query
    // that left the type unwritten would pass that case.
    DWORD type = 0xDEAD;
    Bytes got;
    ASSERT_EQ(ERROR_SUCCESS, get(k, c.name, type, got));
    EXPECT_EQ(c.type, type);
    EXPECT_BYTES_EQ(c.data, got);
  }
  // A null name is the default value too.
  DWORD type = 0;
  Bytes got;
  // Reads back what the last row stored under the empty name, so both spellings must reach the
  // same value.
  ASSERT_EQ(ERROR_SUCCESS, get(k, nullptr, type, got));
  EXPECT_BYTES_EQ(hex("64 00 00 00"), got);
}

TEST_F(Registry, QueryValueSizesAndTooSmallBuffers) {
  Key k;
  k.h = create(HKEY_CURRENT_USER, u"Software\\Sizes");
  const Bytes value = hex("01 02 03 04 05 06 07 08 09 0A");
  ASSERT_EQ(ERROR_SUCCESS, set(k, u"Blob", REG_BINARY, value));

  // Size only.
  DWORD type = 0, size = 0;
  // A null buffer makes this a size query: it succeeds and reports the 10 bytes of the value,
  // although size came in as 0.
  EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExW(k, u"Blob", nullptr, &type, nullptr, &size));
  EXPECT_EQ(REG_BINARY, type);
  EXPECT_EQ(10u, size);

  // Too small: nothing written past (nor into) the buffer, the needed size reported.
  Bytes buf(16, 0xCC);
  // One byte short of the ten. The type is cleared as well, so finding REG_BINARY below shows that
  // the failing call still reports it.
  size = 9;
  type = 0;
  EXPECT_EQ(ERROR_MORE_DATA, RegQueryValueExW(k, u"Blob", nullptr, &type, buf.data(), &size));
  EXPECT_EQ(10u, size);
  EXPECT_EQ(REG_BINARY, type);
  // All 16 bytes keep their fill, so the nine that would have fitted were not copied either.
  EXPECT_BYTES_EQ(Bytes(16, 0xCC), buf);

  // Exactly large enough: the bytes and nothing after them.
  size = 10;
  // Ten of the 16 bytes are replaced and the last six keep 0xCC. The type pointer may be null when
  // the caller does not want it.
  EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExW(k, u"Blob", nullptr, nullptr, buf.data(), &size));
  EXPECT_BYTES_EQ(hex("01 02 03 04 05 06 07 08 09 0A CC CC CC CC CC CC"), buf);

  // A buffer without its size is refused; a missing value is not found.
  EXPECT_EQ(ERROR_INVALID_PARAMETER, RegQueryValueExW(k, u"Blob", nullptr, nullptr, buf.data(), nullptr));
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegQueryValueExW(k, u"Missing", nullptr, &type, nullptr, &size));
}

TEST_F(Registry, ValuesSurviveAReopenOfTheMachine) {
  {
    Key k;
    // Only the backslash separates keys, so the last part, with its colon and forward slash, is a
    // single key name. The block around these lines closes both handles before the machine is
    // reopened.
    k.h = create(HKEY_LOCAL_MACHINE, u"Software\\Hako Vimla\\KV RMQ Printer Driver\\TempFile\\c:/x.tmp");
    ASSERT_EQ(ERROR_SUCCESS, set(k, u"", REG_SZ, hex("31 00 00 00")));
    Key u;
    u.h = create(HKEY_CURRENT_USER, u"Software\\Per User");
    ASSERT_EQ(ERROR_SUCCESS, set(u, u"N_DevSize", REG_DWORD, hex("00 03 00 00")));
  }
  machine_.reopen();

  Key k;
  // The path is spelled in another case than at creation, so this checks both that the key was
  // kept across the reopen and that lookup ignores case.
  ASSERT_EQ(ERROR_SUCCESS,
            RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\hako vimla\\KV RMQ Printer Driver\\TempFile\\C:/X.TMP", 0,
                          KEY_READ, &k.h));
  DWORD type = 0;
  Bytes got;
  ASSERT_EQ(ERROR_SUCCESS, get(k, nullptr, type, got));
  EXPECT_EQ(REG_SZ, type);
  EXPECT_BYTES_EQ(hex("31 00 00 00"), got);

  Key u;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Per User", 0, KEY_READ, &u.h));
  // Value names ignore case too, and the per-user hive is kept just like the machine one.
  ASSERT_EQ(ERROR_SUCCESS, get(u, u"n_devsize", type, got));
  EXPECT_EQ(REG_DWORD, type);
  EXPECT_BYTES_EQ(hex("00 03 00 00"), got);
}

TEST_F(Registry, CreateMakesMissingKeysAndTellsWhichHappened) {
  DWORD disposition = 0;
  Key a;
  // One call makes all three missing levels, and the trailing backslash adds no empty fourth one.
  a.h = create(HKEY_LOCAL_MACHINE, u"Software\\One\\Two\\Three\\", KEY_ALL_ACCESS, &disposition);
  EXPECT_EQ(REG_CREATED_NEW_KEY, disposition);
  Key b;
  // disposition still holds REG_CREATED_NEW_KEY from the call above, so the check that follows
  // fails if this call leaves it unwritten.
  b.h = create(HKEY_LOCAL_MACHINE, u"software\\ONE\\two", KEY_ALL_ACCESS, &disposition);
  EXPECT_EQ(REG_OPENED_EXISTING_KEY, disposition);

  // The key keeps the case it was created with.
  Key one;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\ONE", 0, KEY_READ, &one.h));
  WCHAR name[16];
  DWORD cch = 16;
  // On input cch is the room in characters including the terminator; on return it is the length
  // without it. The name must come back as "Two", although the second create asked for "two".
  ASSERT_EQ(ERROR_SUCCESS, RegEnumKeyExW(one, 0, name, &cch, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(std::u16string(u"Two"), std::u16string(name, cch));

  Key missing;
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\One\\Four", 0, KEY_READ, &missing.h));
  // A failed open leaves the handle null, which is what keeps the Key destructor from closing
  // something that was not opened.
  EXPECT_EQ(nullptr, missing.h);
}

TEST_F(Registry, ValuesEnumerateInTheOrderTheyWereFirstSet) {
  Key k;
  k.h = create(HKEY_CURRENT_USER, u"Software\\Order");
  // The order is chosen so that sorting would show: by name it would be alpha, beta, Mid, Zeta.
  for (const char16_t* n : {u"Zeta", u"alpha", u"Mid", u"beta"})
    ASSERT_EQ(ERROR_SUCCESS, set(k, n, REG_DWORD, hex("01 00 00 00")));
  // Setting an existing value again (another case, another type) keeps its place and name.
  ASSERT_EQ(ERROR_SUCCESS, set(k, u"ALPHA", REG_BINARY, hex("02")));
  // Deletes from the middle, again in another case. The later value must move up, so beta is found
  // at index 2 with no gap.
  ASSERT_EQ(ERROR_SUCCESS, RegDeleteValueW(k, u"mid"));

  std::vector<std::u16string> names;
  // The loop has no bound of its own: it ends on ERROR_NO_MORE_ITEMS, and the ASSERT leaves the
  // test on any other error, so a failing call cannot keep it spinning.
  for (DWORD i = 0;; ++i) {
    WCHAR name[32];
    // Set afresh on each pass because the call overwrites cch with the name's length. After "Zeta"
    // it would be 4, too small for "alpha".
    DWORD cch = 32, type = 0, cb = 0;
    const LSTATUS e = RegEnumValueW(k, i, name, &cch, nullptr, &type, nullptr, &cb);
    if (e == ERROR_NO_MORE_ITEMS) break;
    ASSERT_EQ(ERROR_SUCCESS, e);
    names.emplace_back(name, cch);
    EXPECT_EQ(std::char_traits<char16_t>::length(name), cch);  // terminated, length without it
  }
  EXPECT_EQ((std::vector<std::u16string>{u"Zeta", u"alpha", u"beta"}), names);

  // The overwritten value carries its new type and bytes.
  WCHAR name[32];
  DWORD cch = 32, type = 0;
  BYTE data[4] = {0xCC, 0xCC, 0xCC, 0xCC};
  DWORD cb = sizeof data;
  // Index 1 is alpha, first set as four bytes and then overwritten with one. The size must now be
  // 1 and the other three bytes of the buffer must stay untouched, so nothing of the old value
  // shows.
  ASSERT_EQ(ERROR_SUCCESS, RegEnumValueW(k, 1, name, &cch, nullptr, &type, data, &cb));
  EXPECT_EQ(REG_BINARY, type);
  EXPECT_EQ(1u, cb);
  EXPECT_BYTES_EQ(hex("02 CC CC CC"), Bytes(data, data + 4));
}

TEST_F(Registry, EnumValueNameOrDataTooLong) {
  Key k;
  k.h = create(HKEY_CURRENT_USER, u"Software\\Long");
  ASSERT_EQ(ERROR_SUCCESS, set(k, u"ABCDEFGH", REG_BINARY, hex("01 02 03 04 05 06")));

  // Eight characters need nine with the terminator.
  WCHAR name[9];
  // Filling by bytes makes each 16-bit character 0xCCCC, the value tested after the call.
  std::memset(name, 0xCC, sizeof name);
  DWORD cch = 8;
  EXPECT_EQ(ERROR_MORE_DATA, RegEnumValueW(k, 0, name, &cch, nullptr, nullptr, nullptr, nullptr));
  // The first character is untouched, so a name that does not fit is not delivered cut short.
  EXPECT_EQ(0xCCCC, name[0]);

  // The name now has enough room, so the next refusal can come only from the data: 5 bytes offered
  // for 6.
  cch = 9;
  BYTE data[8];
  std::memset(data, 0xCC, sizeof data);
  DWORD cb = 5;
  EXPECT_EQ(ERROR_MORE_DATA, RegEnumValueW(k, 0, name, &cch, nullptr, nullptr, data, &cb));
  // The needed size is reported, so a caller can allocate 6 bytes and ask again; the buffer itself
  // stays as it was.
  EXPECT_EQ(6u, cb);
  EXPECT_BYTES_EQ(Bytes(8, 0xCC), Bytes(data, data + 8));

  EXPECT_EQ(ERROR_NO_MORE_ITEMS, RegEnumValueW(k, 1, name, &cch, nullptr, nullptr, nullptr, nullptr));
}

// Unlike values, which keep the order they were set in, subkeys come back sorted by name. Code
// that walks both must not expect one rule for the two.
TEST_F(Registry, SubkeysEnumerateInNameOrderWithoutRegardToCase) {
  Key k;
  k.h = create(HKEY_LOCAL_MACHINE, u"Software\\Keys");
  for (const char16_t* n : {u"c:/temp/b", u"Beta", u"alpha", u"GAMMA", u"Alpha2"}) {
    // The handle closes at the end of each pass; the key stays in the registry and is found by the
    // enumeration below.
    Key sub;
    sub.h = create(k, n);
  }
  std::vector<std::u16string> names;
  for (DWORD i = 0;; ++i) {
    WCHAR name[64];
    DWORD cch = 64;
    FILETIME ft{};
    const LSTATUS e = RegEnumKeyExW(k, i, name, &cch, nullptr, nullptr, nullptr, &ft);
    if (e == ERROR_NO_MORE_ITEMS) break;
    ASSERT_EQ(ERROR_SUCCESS, e);
    // A FILETIME counts 100 ns steps from 1601, and its high half grows by one about every 429
    // seconds, so any present-day write time makes it nonzero. ft is cleared on each pass, so an
    // unwritten time is caught.
    EXPECT_NE(0u, ft.dwHighDateTime);
    names.emplace_back(name, cch);
  }
  // "alpha" precedes "Alpha2" because it is its prefix once case is ignored. Ordering by raw
  // character codes would instead put Alpha2, Beta and GAMMA ahead of alpha.
  EXPECT_EQ((std::vector<std::u16string>{u"alpha", u"Alpha2", u"Beta", u"c:/temp/b", u"GAMMA"}), names);

  WCHAR small[5];
  DWORD cch = 5;  // "alpha" needs six
  EXPECT_EQ(ERROR_MORE_DATA, RegEnumKeyExW(k, 0, small, &cch, nullptr, nullptr, nullptr, nullptr));
}

TEST_F(Registry, QueryInfoKeyCountsAndLargestSizes) {
  Key k;
  k.h = create(HKEY_LOCAL_MACHINE, u"Software\\Info");
  Key s1, s2;
  s1.h = create(k, u"Sub");
  s2.h = create(k, u"LongerSub");
  ASSERT_EQ(ERROR_SUCCESS, set(k, u"V", REG_BINARY, Bytes(308, 0x11)));
  ASSERT_EQ(ERROR_SUCCESS, set(k, u"Value Name", REG_DWORD, hex("01 00 00 00")));
  DWORD subkeys = 0, max_sub = 0, values = 0, max_name = 0, max_data = 0;
  // Any result the caller does not want may be passed as null.
  ASSERT_EQ(ERROR_SUCCESS, RegQueryInfoKeyW(k, nullptr, nullptr, nullptr, &subkeys, &max_sub, nullptr, &values,
                                            &max_name, &max_data, nullptr, nullptr));
  EXPECT_EQ(2u, subkeys);
  // "LongerSub" has 9 characters. The lengths leave out the terminator, so a buffer sized from
  // them needs one more.
  EXPECT_EQ(9u, max_sub);
  EXPECT_EQ(2u, values);
  // Each maximum is taken on its own: the longest name, "Value Name" with 10 characters, belongs
  // to the 4-byte value, while the 308 bytes belong to the value named "V".
  EXPECT_EQ(10u, max_name);
  EXPECT_EQ(308u, max_data);
}

TEST_F(Registry, DeleteKeyRemovesOnlyLeaves) {
  Key parent;
  parent.h = create(HKEY_CURRENT_USER, u"Software\\Stamps");
  Key child;
  child.h = create(parent, u"Others");
  ASSERT_EQ(ERROR_SUCCESS, set(child, u"Stamp Version", REG_SZ, hex("31 00 2E 00 30 00 30 00")));

  // Stamps still has a subkey, so deletion is refused. The delete of Others that follows must
  // still find it, which shows the refusal removed nothing.
  EXPECT_EQ(ERROR_ACCESS_DENIED, RegDeleteKeyW(HKEY_CURRENT_USER, u"Software\\Stamps"));
  EXPECT_EQ(ERROR_SUCCESS, RegDeleteKeyW(HKEY_CURRENT_USER, u"Software\\Stamps\\Others"));
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegDeleteKeyW(HKEY_CURRENT_USER, u"Software\\Stamps\\Others"));

  // The handle of the deleted key answers ERROR_KEY_DELETED.
  DWORD size = 0;
  EXPECT_EQ(ERROR_KEY_DELETED, RegQueryValueExW(child, u"Stamp Version", nullptr, nullptr, nullptr, &size));
  EXPECT_EQ(ERROR_KEY_DELETED, set(child, u"X", REG_DWORD, hex("00 00 00 00")));
  // Every output pointer is null here, and the answer is still that the key is deleted: the state
  // of the key is settled before the arguments are looked at.
  EXPECT_EQ(ERROR_KEY_DELETED, RegEnumValueW(child, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
  Key again;
  // A null subkey means the handle's own key, so even opening it again through the old handle is
  // refused.
  EXPECT_EQ(ERROR_KEY_DELETED, RegOpenKeyExW(child, nullptr, 0, KEY_READ, &again.h));

  // Re-created under the same name it is a new key, empty.
  Key fresh;
  fresh.h = create(parent, u"Others");
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegQueryValueExW(fresh, u"Stamp Version", nullptr, nullptr, nullptr, &size));

  EXPECT_EQ(ERROR_SUCCESS, RegDeleteKeyW(HKEY_CURRENT_USER, u"Software\\Stamps\\Others"));
  // With Others gone the parent has become a leaf and can be deleted, even though the test still
  // holds handles to both.
  EXPECT_EQ(ERROR_SUCCESS, RegDeleteKeyW(HKEY_CURRENT_USER, u"Software\\Stamps"));
  Key gone;
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Stamps", 0, KEY_READ, &gone.h));
  // The tops of the hives are never deleted.
  EXPECT_EQ(ERROR_ACCESS_DENIED, RegDeleteKeyW(HKEY_CURRENT_USER, u""));
}

TEST_F(Registry, RenameMovesTheKeyWithItsTree) {
  Key made;
  made.h = create(HKEY_CURRENT_USER, u"Software\\Printer\\Stamps.1");
  Key others;
  others.h = create(made, u"Others");
  ASSERT_EQ(ERROR_SUCCESS, set(made, u"House", REG_BINARY, hex("01 02")));
  ASSERT_EQ(ERROR_SUCCESS, set(others, u"Stamp Version", REG_SZ, hex("30 00")));
  Key taken;
  taken.h = create(HKEY_CURRENT_USER, u"Software\\Printer\\Taken");

  struct Case {
    const char* what;
    HKEY key;
    const char16_t* sub;
    const char16_t* new_name;
    LSTATUS answer;
  };
  Key read_only;
  // Serves twice: as the handle without write rights in the table below, and at the end to list
  // what is under Printer.
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Printer", 0, KEY_READ, &read_only.h));
  // These run before the real rename and nearly all aim at Stamps.1, so a refused call must leave
  // that key in place or the later rows answer wrongly. The first row asks for "taken" where
  // "Taken" exists: a clash of names ignores case.
  const Case refused[] = {
      {"onto a sibling", HKEY_CURRENT_USER, u"Software\\Printer\\Stamps.1", u"taken", ERROR_ACCESS_DENIED},
      {"missing key", HKEY_CURRENT_USER, u"Software\\Printer\\Nothing", u"Stamps", ERROR_FILE_NOT_FOUND},
      {"path as new name", HKEY_CURRENT_USER, u"Software\\Printer\\Stamps.1", u"A\\B", ERROR_INVALID_PARAMETER},
      {"empty new name", HKEY_CURRENT_USER, u"Software\\Printer\\Stamps.1", u"", ERROR_INVALID_PARAMETER},
      {"no new name", HKEY_CURRENT_USER, u"Software\\Printer\\Stamps.1", nullptr, ERROR_INVALID_PARAMETER},
      {"read-only handle", read_only, u"Stamps.1", u"Stamps", ERROR_ACCESS_DENIED},
      {"top of a hive", HKEY_CURRENT_USER, nullptr, u"Other", ERROR_ACCESS_DENIED},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.answer, RegRenameKey(c.key, c.sub, c.new_name));
  }

  // The subkey may be a path, but the new name is just the last part: the key stays under the same
  // parent.
  ASSERT_EQ(ERROR_SUCCESS, RegRenameKey(HKEY_CURRENT_USER, u"Software\\Printer\\Stamps.1", u"Stamps"));
  Key gone;
  EXPECT_EQ(ERROR_FILE_NOT_FOUND,
            RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Printer\\Stamps.1", 0, KEY_READ, &gone.h));
  Key moved;
  // Opening the child through the new parent name shows that the subtree moved along, and the
  // value read next shows its data did too.
  ASSERT_EQ(ERROR_SUCCESS,
            RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Printer\\Stamps\\Others", 0, KEY_READ, &moved.h));
  DWORD type = 0;
  Bytes data;
  EXPECT_EQ(ERROR_SUCCESS, get(moved, u"Stamp Version", type, data));
  EXPECT_EQ(hex("30 00"), data);
  // Handles opened before keep working on the key under its new name.
  EXPECT_EQ(ERROR_SUCCESS, get(made, u"House", type, data));
  EXPECT_EQ(hex("01 02"), data);

  // A null subkey renames the handle's own key; a key may change its case.
  ASSERT_EQ(ERROR_SUCCESS, RegRenameKey(made, nullptr, u"STAMPS"));
  WCHAR name[32];
  DWORD chars = 32;
  // Opening by name would succeed in either case; listing shows the stored spelling. Index 0 is
  // this key because STAMPS sorts before Taken.
  ASSERT_EQ(ERROR_SUCCESS, RegEnumKeyExW(read_only, 0, name, &chars, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(std::u16string(u"STAMPS"), std::u16string(name, chars));
}

// Processes moving their own keys onto one name at once: exactly one move
// succeeds each time.
TEST_F(Registry, TwoProcessesRenamingOntoOneNameOneWins) {
  // Each child reports its wins as its exit status, which holds 8 bits. The number of rounds must
  // stay below 200, where the failure codes start.
  constexpr int kRounds = 60;
  const std::string root = machine_.root().string();
  // Closed before forking, so neither child inherits an open machine; each opens the same root for
  // itself, as separate programs would.
  vplat::close_machine();
  std::array<pid_t, 2> pids{};
  for (int p = 0; p < 2; ++p) {
    pids[p] = ::fork();
    ASSERT_GE(pids[p], 0);
    if (pids[p] == 0) {
      if (!vplat::open_machine(root)) ::_exit(200);
      int won = 0;
      for (int i = 0; i < kRounds; ++i) {
        const std::u16string round = vplat::from_utf8(std::to_string(i));
        // Each child works from a key of its own, in round 0 own0.a and own0.b. Only the target
        // name is contested.
        const std::u16string own = u"Software\\Race\\own" + round + u"." + std::u16string(1, char16_t(u'a' + p));
        HKEY h = nullptr;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, own.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr) !=
            ERROR_SUCCESS)
          ::_exit(201);
        const DWORD v = static_cast<DWORD>(p);
        const LSTATUS set = RegSetValueExW(h, u"by", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
        RegCloseKey(h);
        if (set != ERROR_SUCCESS) ::_exit(202);
        // Both children ask for the same name, such as final0. Losing the round answers
        // ERROR_ACCESS_DENIED, the code for a name already taken; anything else ends the child as
        // a failure.
        const LSTATUS moved = RegRenameKey(HKEY_CURRENT_USER, own.c_str(), (u"final" + round).c_str());
        if (moved == ERROR_SUCCESS)
          ++won;
        else if (moved != ERROR_ACCESS_DENIED)
          ::_exit(203);
      }
      // The child leaves through _exit, so it does not return into the fork loop or run the exit
      // handlers and test reporting it inherited from the parent.
      vplat::close_machine();
      ::_exit(won);
    }
  }
  int won = 0;
  for (int p = 0; p < 2; ++p) {
    int status = 0;
    ASSERT_EQ(::waitpid(pids[p], &status, 0), pids[p]);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) <= kRounds)
        << "process " << p << " ended with " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1)
        << " (201 create, 202 set, 203 rename failed)";
    won += WEXITSTATUS(status);
  }
  // One winner in each of 60 rounds gives 60 in total. A round won by both would raise the sum,
  // and one lost by both would lower it.
  EXPECT_EQ(kRounds, won);
  ASSERT_TRUE(vplat::open_machine(root));
  Key race;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Race", 0, KEY_READ, &race.h));
  DWORD subkeys = 0;
  // Two keys were made in each round, so 120 must remain: 60 under final names and 60 under the
  // losers' own names. A key lost in a race shows up here even if the win counts agree.
  ASSERT_EQ(ERROR_SUCCESS, RegQueryInfoKeyW(race, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr,
                                            nullptr, nullptr, nullptr, nullptr));
  // Each round: the winner's key moved, the loser's left under its own name.
  EXPECT_EQ(2u * kRounds, subkeys);
}

// Two programs writing the machine's registry at once, as two print jobs
// register and remove their temporary files: no call fails because the
// other process wrote in between.
TEST_F(Registry, TwoProcessesCreatingAndDeletingKeysAtOnceAllSucceed) {
  constexpr int kKeys = 400;
  const std::string root = machine_.root().string();
  vplat::close_machine();
  std::array<pid_t, 2> pids{};
  for (int p = 0; p < 2; ++p) {
    pids[p] = ::fork();
    ASSERT_GE(pids[p], 0);
    if (pids[p] == 0) {
      // Status 2 means that the machine could not be opened; the failure message below explains
      // only the later codes.
      if (!vplat::open_machine(root)) ::_exit(2);
      for (int i = 0; i < kKeys; ++i) {
        // The two children use separate names, a0 to a399 and b0 to b399, so a failure cannot be a
        // clash over one key. They share the parent Race, which both keep changing.
        const std::u16string path = u"Software\\Race\\" + std::u16string(1, static_cast<char16_t>(u'a' + p)) +
                                    vplat::from_utf8(std::to_string(i));
        HKEY h = nullptr;
        if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &h, nullptr) !=
            ERROR_SUCCESS)
          ::_exit(3);
        const DWORD v = static_cast<DWORD>(i);
        const LSTATUS set = RegSetValueExW(h, nullptr, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
        RegCloseKey(h);
        if (set != ERROR_SUCCESS) ::_exit(4);
        if (RegDeleteKeyW(HKEY_LOCAL_MACHINE, path.c_str()) != ERROR_SUCCESS) ::_exit(5);
      }
      vplat::close_machine();
      ::_exit(0);
    }
  }
  for (int p = 0; p < 2; ++p) {
    int status = 0;
    ASSERT_EQ(::waitpid(pids[p], &status, 0), pids[p]);
    // EXPECT rather than ASSERT, so the second child is still waited for and reported when the
    // first one failed.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "process " << p << " ended with " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1)
        << " (3 create, 4 set, 5 delete failed)";
  }
  ASSERT_TRUE(vplat::open_machine(root));
  Key race;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Race", 0, KEY_READ, &race.h));
  // The expected count is 0, so the variable starts at another value to catch a call that does not
  // write it. Race itself remains, having been made as the missing parent of the children's keys.
  DWORD subkeys = 99;
  ASSERT_EQ(ERROR_SUCCESS, RegQueryInfoKeyW(race, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr,
                                            nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(0u, subkeys);
}

TEST_F(Registry, HandleRightsAreChecked) {
  Key made;
  made.h = create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon");
  ASSERT_EQ(ERROR_SUCCESS, set(made, u"DefaultUserName", REG_SZ, hex("41 00 00 00")));

  Key reader;
  ASSERT_EQ(ERROR_SUCCESS,
            RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon", 0, KEY_READ,
                          &reader.h));
  EXPECT_EQ(ERROR_ACCESS_DENIED, set(reader, u"DefaultUserName", REG_SZ, hex("42 00 00 00")));
  EXPECT_EQ(ERROR_ACCESS_DENIED, RegDeleteValueW(reader, u"DefaultUserName"));
  Key sub;
  DWORD disposition = 0;
  // The right to create is checked on the parent handle, which has only KEY_READ; asking for full
  // access to the new key does not help.
  EXPECT_EQ(ERROR_ACCESS_DENIED,
            RegCreateKeyExW(reader, u"New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub.h, &disposition));
  // Opening an existing subkey needs no right to create.
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft", 0, nullptr, 0, KEY_READ, nullptr,
                                           &sub.h, &disposition));
  Key sub2;
  // The same kind of call through a read-only parent succeeds here because the key exists and
  // nothing has to be created.
  EXPECT_EQ(ERROR_SUCCESS,
            RegCreateKeyExW(sub, u"Windows NT", 0, nullptr, 0, KEY_READ, nullptr, &sub2.h, &disposition));
  EXPECT_EQ(REG_OPENED_EXISTING_KEY, disposition);

  Key writer;
  // A null subkey reopens the same key, here with nothing but the right to set values. Reading and
  // listing through it must fail while writing works.
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(made, nullptr, 0, KEY_SET_VALUE, &writer.h));
  DWORD size = 0;
  EXPECT_EQ(ERROR_ACCESS_DENIED, RegQueryValueExW(writer, u"DefaultUserName", nullptr, nullptr, nullptr, &size));
  WCHAR name[8];
  DWORD cch = 8;
  EXPECT_EQ(ERROR_ACCESS_DENIED, RegEnumKeyExW(writer, 0, name, &cch, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(ERROR_SUCCESS, set(writer, u"DefaultUserName", REG_SZ, hex("42 00 00 00")));

  DWORD type = 0;
  Bytes got;
  // reader was opened before the write through writer and still sees the new bytes: the handles
  // share the key, not copies of it.
  ASSERT_EQ(ERROR_SUCCESS, get(reader, u"DefaultUserName", type, got));
  EXPECT_BYTES_EQ(hex("42 00 00 00"), got);
}

TEST_F(Registry, CurrentUserIsTheHiveOfTheMachinesUser) {
  ASSERT_TRUE(vplat::set_machine_fact("UserName", "alice"));
  {
    Key k;
    // HKEY_CURRENT_USER goes to the hive of the UserName fact in force, so this key is made in
    // alice's hive. Its handle closes with the block, before the user changes.
    k.h = create(HKEY_CURRENT_USER, u"Control Panel\\Desktop");
    ASSERT_EQ(ERROR_SUCCESS, set(k, u"MultiUILanguageID", REG_DWORD, hex("0C 04 00 00")));
  }
  ASSERT_TRUE(vplat::set_machine_fact("UserName", "bob"));
  Key bob;
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyExW(HKEY_CURRENT_USER, u"Control Panel\\Desktop", 0, KEY_READ, &bob.h));

  Key alice;
  // HKEY_USERS reaches a hive by user name whoever is current, so alice's key can be checked while
  // bob is the user.
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_USERS, u"alice\\Control Panel\\Desktop", 0, KEY_READ, &alice.h));
  DWORD type = 0;
  Bytes got;
  ASSERT_EQ(ERROR_SUCCESS, get(alice, u"MultiUILanguageID", type, got));
  EXPECT_BYTES_EQ(hex("0C 04 00 00"), got);
}

TEST_F(Registry, ClassesRootIsTheMachinesSoftwareClasses) {
  Key k;
  k.h = create(HKEY_CLASSES_ROOT, u"CLSID\\{1}");
  // Written with a null name and read below with an empty one, through the other root, so one
  // value must be reached by both routes.
  ASSERT_EQ(ERROR_SUCCESS, set(k, nullptr, REG_SZ, hex("78 00 00 00")));
  Key m;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Classes\\CLSID\\{1}", 0, KEY_READ, &m.h));
  DWORD type = 0;
  Bytes got;
  ASSERT_EQ(ERROR_SUCCESS, get(m, u"", type, got));
  EXPECT_BYTES_EQ(hex("78 00 00 00"), got);
}

TEST_F(Registry, AnsiFormsConvertNamesAndStrings) {
  HKEY raw = nullptr;
  DWORD disposition = 0;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Orvo\\Orvo PostScript Printer Driver\\", 0,
                                           nullptr, 0, KEY_ALL_ACCESS, nullptr, &raw, &disposition));
  Key k;
  k.h = raw;
  const char text[] = "caf\xE9";  // 1252: e acute, with the terminator: 5 bytes
  // For the A form the size counts bytes of 1252 text, terminator included: four letters and a
  // zero.
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(k, "Label", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), 5));
  // Types that are not strings pass through unconverted; the four bytes read back at the end must
  // equal these.
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(k, "DebugLevel", 0, REG_DWORD, hex("03 00 00 00").data(), 4));

  DWORD type = 0;
  Bytes got;
  ASSERT_EQ(ERROR_SUCCESS, get(k, u"Label", type, got));
  // Five ANSI bytes are stored as ten: each character becomes a 16-bit unit, and E9 becomes E9 00.
  EXPECT_BYTES_EQ(hex("63 00 61 00 66 00 E9 00 00 00"), got);

  Key a;
  ASSERT_EQ(ERROR_SUCCESS,
            RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Orvo\\Orvo PostScript Printer Driver", 0, KEY_READ, &a.h));
  DWORD size = 0;
  ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExA(a, "Label", nullptr, &type, nullptr, &size));
  // The size is that of the converted text, 5, not the 10 bytes stored. One byte less is refused
  // below, because the terminator counts.
  EXPECT_EQ(5u, size);
  BYTE buf[8];
  std::memset(buf, 0xCC, sizeof buf);
  size = 4;
  EXPECT_EQ(ERROR_MORE_DATA, RegQueryValueExA(a, "Label", nullptr, &type, buf, &size));
  size = 8;
  ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExA(a, "label", nullptr, &type, buf, &size));
  EXPECT_EQ(5u, size);
  EXPECT_BYTES_EQ(hex("63 61 66 E9 00 CC CC CC"), Bytes(buf, buf + 8));
  size = 8;
  ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExA(a, "DebugLevel", nullptr, &type, buf, &size));
  EXPECT_EQ(REG_DWORD, type);
  EXPECT_BYTES_EQ(hex("03 00 00 00"), Bytes(buf, buf + 4));
}

TEST_F(Registry, BadHandlesAndArguments) {
  // A value that no call in this test has returned as a handle.
  HKEY bogus = reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x4242));
  DWORD size = 0;
  EXPECT_EQ(ERROR_INVALID_HANDLE, RegQueryValueExW(bogus, u"x", nullptr, nullptr, nullptr, &size));
  EXPECT_EQ(ERROR_INVALID_HANDLE, RegCloseKey(bogus));

  HKEY h = nullptr;
  ASSERT_EQ(ERROR_SUCCESS,
            RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\X", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr));
  EXPECT_EQ(ERROR_SUCCESS, RegCloseKey(h));
  // A closed handle is recognised as such, so the second close is an error and not a silent
  // success.
  EXPECT_EQ(ERROR_INVALID_HANDLE, RegCloseKey(h));
  EXPECT_EQ(ERROR_SUCCESS, RegCloseKey(HKEY_LOCAL_MACHINE));

  Key k;
  k.h = create(HKEY_CURRENT_USER, u"Software\\X");
  // Null data with a nonzero size cannot be read. Compare the empty REG_NONE value in the first
  // test, where size 0 is accepted.
  EXPECT_EQ(ERROR_NOACCESS, RegSetValueExW(k, u"v", 0, REG_BINARY, nullptr, 4));
  // One character more than the 255 that a key name may have.
  const std::u16string long_name(256, u'k');
  Key too_long;
  EXPECT_EQ(ERROR_INVALID_PARAMETER,
            RegCreateKeyExW(k, long_name.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &too_long.h, nullptr));
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegDeleteValueW(k, u"never set"));
}

TEST_F(Registry, InjectedFailuresAnswerTheirCode) {
  // The count of 1 limits the failure to the first call. The second open then runs normally and
  // gives its own answer, not found, although f is still in scope.
  vplat::ScopedFailure f("RegOpenKeyExW", ERROR_ACCESS_DENIED, 1);
  Key k;
  EXPECT_EQ(ERROR_ACCESS_DENIED, RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software", 0, KEY_READ, &k.h));
  Key k2;
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Nothing", 0, KEY_READ, &k2.h));
}

}  // namespace
