// The COM runtime: apartments, classes found through the registry, server
// modules kept and freed, the answers for bad classes, interfaces and
// modules; and the RPC runtime's UUIDs.
#include <gtest/gtest.h>

#include "com_server.h"
#include "temp_machine.h"
#include "vplat/com/com.h"
#include "vplat/com/com_services.h"
#include "vplat/com/rpc.h"
#include "vplat/fault.h"
#include "vplat/machine.h"
#include "vplat/module_services.h"
#include "vplat/modules.h"

namespace {

// Drives class creation through a registered in-process server, and the UUID calls beside it. The
// fixture installs the server module and registers its class before each test; a test then enters
// an apartment, creates counters and compares the answers with the server's own count of live
// objects and with the modules still loaded. Reference counts must balance throughout, because
// objects and server locks are what keep the module in place. The UUID tests enter no apartment.
const std::u16string kServerPath = std::u16string(vplat::kDriverDirectory) + u"\\comtest.dll";

// The count is read from a machine fact, and a missing fact reads as 0, so this also works before
// any object was made.
long live_objects() { return std::stol(vplat::machine_fact("comtest.objects").value_or("0")); }
// GetModuleHandleW adds no reference, so asking does not itself keep the module loaded.
bool server_loaded() { return GetModuleHandleW(u"comtest.dll") != nullptr; }

class ComTest : public ::testing::Test {
 protected:
  // A failed ASSERT here makes gtest skip the test body, but TearDown still runs.
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(vplat::install_module(VPLAT_TEST_COM_MODULE, kServerPath, &error)) << error;
    ASSERT_TRUE(vplat::com::register_inproc_class(kCounterClass, kServerPath));
  }
  // Leaves once for each counted entry, even when an ASSERT ended the test early. This runs before
  // machine_ is destroyed, so the apartment is closed while its machine still exists.
  void TearDown() override {
    while (entered_-- > 0) CoUninitialize();
  }
  // S_FALSE counts as success too, and needs its own CoUninitialize. A failed entry returns before
  // the count goes up, so TearDown does not leave an apartment that was never entered.
  void enter() {
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    ++entered_;
  }
  // The caller owns the one reference returned. EXPECT_EQ does not stop the test, so callers check
  // for null before using the pointer.
  ICounter* create() {
    void* p = nullptr;
    EXPECT_EQ(S_OK, CoCreateInstance(kCounterClass, nullptr, CLSCTX_INPROC_SERVER, IID_ICounter, &p));
    return static_cast<ICounter*>(p);
  }

  vplat::testing::TempMachine machine_;
  int entered_ = 0;
};

TEST_F(ComTest, CreatesARegisteredClassFromItsServerModule) {
  enter();
  ICounter* c = create();
  ASSERT_NE(nullptr, c);
  EXPECT_EQ(S_OK, c->Add(41));
  EXPECT_EQ(S_OK, c->Add(1));
  EXPECT_EQ(42, c->Value());
  EXPECT_TRUE(server_loaded());
  EXPECT_EQ(1u, vplat::com::loaded_server_count());
  // A result of 0 shows that creation handed out exactly one reference.
  EXPECT_EQ(0u, c->Release());
}

TEST_F(ComTest, InterfacesOfOneObjectShareItsIdentityAndCount) {
  enter();
  ICounter* c = create();
  ASSERT_NE(nullptr, c);
  IUnknown* unknown = nullptr;
  ASSERT_EQ(S_OK, c->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)));
  // COM identity: asking any interface of an object for IUnknown must give the same pointer value.
  EXPECT_EQ(static_cast<IUnknown*>(c), unknown);
  // Creation gave 1 and QueryInterface made it 2, so AddRef answers 3. The releases below go
  // through the other pointer and still lower the same count.
  EXPECT_EQ(3u, c->AddRef());
  EXPECT_EQ(2u, unknown->Release());
  EXPECT_EQ(1u, unknown->Release());
  EXPECT_EQ(1, live_objects());
  EXPECT_EQ(0u, c->Release());
  EXPECT_EQ(0, live_objects());
}

TEST_F(ComTest, AnInterfaceTheObjectLacksIsRefusedWithANullPointer) {
  enter();
  ICounter* c = create();
  ASSERT_NE(nullptr, c);
  // Starting from a non-null value proves that the call itself clears the pointer.
  void* p = reinterpret_cast<void*>(0x1234);
  EXPECT_EQ(E_NOINTERFACE, c->QueryInterface(IID_IClassFactory, &p));
  EXPECT_EQ(nullptr, p);
  // Asking the class for an interface its objects lack makes no object.
  p = reinterpret_cast<void*>(0x1234);
  EXPECT_EQ(E_NOINTERFACE, CoCreateInstance(kCounterClass, nullptr, CLSCTX_INPROC_SERVER, IID_IClassFactory, &p));
  EXPECT_EQ(nullptr, p);
  // The one object is c; an object left behind by the refused creation would make this 2.
  EXPECT_EQ(1, live_objects());
  c->Release();
}

TEST_F(ComTest, RefusedRequestsLeaveANullPointer) {
  struct Case {
    const char* what;
    bool initialised;
    CLSID clsid;
    DWORD context;
    bool aggregate;
    HRESULT expected;
  };
  const CLSID unknown_class = {0x11111111, 0x2222, 0x3333, {4, 4, 5, 5, 5, 5, 5, 5}};
  const Case cases[] = {
      {"outside an apartment", false, kCounterClass, CLSCTX_INPROC_SERVER, false, CO_E_NOTINITIALIZED},
      {"class not registered", true, unknown_class, CLSCTX_INPROC_SERVER, false, REGDB_E_CLASSNOTREG},
      {"no in-process server asked", true, kCounterClass, CLSCTX_LOCAL_SERVER, false, REGDB_E_CLASSNOTREG},
      {"aggregation refused by the class", true, kCounterClass, CLSCTX_INPROC_SERVER, true, CLASS_E_NOAGGREGATION},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The case outside an apartment has to stay first in the table: once entered, the apartment is
    // kept until TearDown.
    if (c.initialised && entered_ == 0) enter();
    void* p = reinterpret_cast<void*>(0x1234);
    // The class refuses any outer object before it would call one.
    IUnknown* outer = c.aggregate ? reinterpret_cast<IUnknown*>(&p) : nullptr;
    EXPECT_EQ(c.expected, CoCreateInstance(c.clsid, outer, c.context, IID_ICounter, &p));
    EXPECT_EQ(nullptr, p);
  }
  EXPECT_EQ(0, live_objects());
}

TEST_F(ComTest, ServerModulesThatCannotServeAreNamedInTheAnswer) {
  enter();
  // The two classes fail at different steps: the first names a file that was not installed, the
  // second a module that loads but lacks the class entry.
  const CLSID missing = {0x0BAD0001, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};
  const CLSID no_entry = {0x0BAD0002, 0, 0, {0, 0, 0, 0, 0, 0, 0, 2}};
  const std::u16string plain = std::u16string(vplat::kDriverDirectory) + u"\\plain.dll";
  ASSERT_TRUE(vplat::install_module(VPLAT_TEST_PLAIN_MODULE, plain));
  ASSERT_TRUE(vplat::com::register_inproc_class(missing, u"c:\\nowhere\\absent.dll"));
  ASSERT_TRUE(vplat::com::register_inproc_class(no_entry, plain));
  void* p = nullptr;
  EXPECT_EQ(CO_E_DLLNOTFOUND, CoCreateInstance(missing, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &p));
  EXPECT_EQ(CO_E_ERRORINDLL, CoCreateInstance(no_entry, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &p));
  // The module without the entry is not kept.
  EXPECT_EQ(nullptr, GetModuleHandleW(u"plain.dll"));
  EXPECT_EQ(0u, vplat::com::loaded_server_count());
}

TEST_F(ComTest, AServerStaysLoadedWhileItHasObjectsOrLocks) {
  enter();
  ICounter* c = create();
  ASSERT_NE(nullptr, c);
  // No lock is held yet, so the object alone keeps the module.
  CoFreeUnusedLibraries();
  EXPECT_TRUE(server_loaded());

  IClassFactory* factory = nullptr;
  ASSERT_EQ(S_OK, CoGetClassObject(kCounterClass, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                                   reinterpret_cast<void**>(&factory)));
  // The lock belongs to the server, not to this factory pointer. It therefore survives the
  // releases of both factory and object below.
  EXPECT_EQ(S_OK, factory->LockServer(TRUE));
  EXPECT_EQ(0u, factory->Release());
  EXPECT_EQ(0u, c->Release());
  CoFreeUnusedLibraries();
  EXPECT_TRUE(server_loaded()) << "the server lock holds it";

  // A newly fetched factory can undo the lock taken through the earlier one.
  ASSERT_EQ(S_OK, CoGetClassObject(kCounterClass, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                                   reinterpret_cast<void**>(&factory)));
  EXPECT_EQ(S_OK, factory->LockServer(FALSE));
  factory->Release();
  CoFreeUnusedLibraries();
  EXPECT_FALSE(server_loaded());
  EXPECT_EQ(0u, vplat::com::loaded_server_count());
}

TEST_F(ComTest, ApartmentsCountTheirEntriesAndTheLastLeaveFreesTheServers) {
  // These calls bypass enter(), so entered_ stays 0 and TearDown does not leave again. S_OK and
  // S_FALSE each count as an entry, the two refused calls do not, and so two leaves are needed.
  EXPECT_EQ(S_OK, CoInitialize(nullptr));
  EXPECT_EQ(S_FALSE, CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
  EXPECT_EQ(RPC_E_CHANGED_MODE, CoInitializeEx(nullptr, COINIT_MULTITHREADED));
  EXPECT_EQ(E_INVALIDARG, CoInitialize(reinterpret_cast<void*>(1)));
  ICounter* c = create();
  ASSERT_NE(nullptr, c);
  c->Release();
  CoUninitialize();
  EXPECT_TRUE(server_loaded()) << "the thread is still in its apartment";
  CoUninitialize();
  EXPECT_FALSE(server_loaded());
  void* p = nullptr;
  EXPECT_EQ(CO_E_NOTINITIALIZED, CoCreateInstance(kCounterClass, nullptr, CLSCTX_INPROC_SERVER, IID_ICounter, &p));
}

TEST_F(ComTest, AnInjectedFailureIsAnsweredAsItsResult) {
  enter();
  void* p = reinterpret_cast<void*>(0x1234);
  {
    // The failure lasts as long as f, so the block's end restores the normal answer before the
    // next case.
    vplat::ScopedFailure f("CoCreateInstance", static_cast<DWORD>(REGDB_E_CLASSNOTREG));
    EXPECT_EQ(REGDB_E_CLASSNOTREG, CoCreateInstance(kCounterClass, nullptr, CLSCTX_INPROC_SERVER, IID_ICounter, &p));
    EXPECT_EQ(nullptr, p);
  }
  {
    vplat::ScopedFailure f("CoInitialize", static_cast<DWORD>(E_OUTOFMEMORY));
    EXPECT_EQ(E_OUTOFMEMORY, CoInitialize(nullptr));
  }
  {
    // CoCreateInstance gets its class through CoGetClassObject, so a failure set on the inner call
    // comes out of the outer one.
    vplat::ScopedFailure f("CoGetClassObject", static_cast<DWORD>(CO_E_DLLNOTFOUND));
    EXPECT_EQ(CO_E_DLLNOTFOUND, CoCreateInstance(kCounterClass, nullptr, CLSCTX_INPROC_SERVER, IID_ICounter, &p));
  }
  ICounter* c = create();
  ASSERT_NE(nullptr, c);
  c->Release();
}

// ---------------------------------------------------------------- UUIDs

TEST(Uuid, ANewUuidIsRandomWithVersionFourAndVariantTen) {
  vplat::testing::TempMachine machine;
  UUID a{}, b{};
  ASSERT_EQ(RPC_S_OK, UuidCreate(&a));
  ASSERT_EQ(RPC_S_OK, UuidCreate(&b));
  EXPECT_FALSE(a == b);
  for (const UUID& u : {a, b}) {
    // The top four bits of Data3 hold the version, 4, and the top two bits of Data4[0] the
    // variant, binary 10, so that byte lies between 0x80 and 0xBF.
    EXPECT_EQ(0x4000, u.Data3 & 0xF000);
    EXPECT_EQ(0x80, u.Data4[0] & 0xC0);
  }
}

TEST(Uuid, TextFormIsLowerCaseWithoutBracesAndParsesBack) {
  vplat::testing::TempMachine machine;
  const UUID u = {0x6D6ABF26, 0x9F38, 0x11D1, {0x88, 0x2A, 0x00, 0xC0, 0x4F, 0xB9, 0x61, 0xEC}};
  RPC_WSTR text = nullptr;
  ASSERT_EQ(RPC_S_OK, UuidToStringW(&u, &text));
  ASSERT_NE(nullptr, text);
  EXPECT_EQ(u"6d6abf26-9f38-11d1-882a-00c04fb961ec", std::u16string(text));
  UUID back{};
  EXPECT_EQ(RPC_S_OK, UuidFromStringW(text, &back));
  EXPECT_TRUE(back == u);
  EXPECT_EQ(RPC_S_OK, RpcStringFreeW(&text));
  EXPECT_EQ(nullptr, text);
  // Upper-case digits parse too.
  std::u16string upper = u"6D6ABF26-9F38-11D1-882A-00C04FB961EC";
  EXPECT_EQ(RPC_S_OK, UuidFromStringW(upper.data(), &back));
  EXPECT_TRUE(back == u);
}

TEST(Uuid, MalformedTextIsRefusedAndLeavesTheUuidAlone) {
  vplat::testing::TempMachine machine;
  const char16_t* bad[] = {
      u"",
      u"{6d6abf26-9f38-11d1-882a-00c04fb961ec}",  // braces are the registry's form
      u"6d6abf26-9f38-11d1-882a-00c04fb961e",     // one digit short
      u"6d6abf26-9f38-11d1-882a-00c04fb961ecc",   // one digit long
      u"6d6abf26x9f38-11d1-882a-00c04fb961ec",    // dash missing
      u"6d6abf26-9f38-11d1-882a-00c04fb961eg",    // not a hex digit
  };
  for (const char16_t* text : bad) {
    SCOPED_TRACE(vplat::to_utf8(text));
    // Distinct starting values make a partial write visible. Some bad texts go wrong only at the
    // last digit, so the fields must not be stored until the whole text has parsed.
    UUID u = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    const UUID before = u;
    std::u16string copy = text;
    EXPECT_EQ(RPC_S_INVALID_STRING_UUID, UuidFromStringW(copy.data(), &u));
    EXPECT_TRUE(u == before);
  }
  UUID nil = {1, 2, 3, {4}};
  // Null text succeeds and gives the nil UUID, unlike the empty string, which is refused above.
  EXPECT_EQ(RPC_S_OK, UuidFromStringW(nullptr, &nil));
  EXPECT_TRUE(nil == UUID{});
}

TEST(Uuid, AStringIsFreedOnceAndOnlyIfItWasHandedOut) {
  vplat::testing::TempMachine machine;
  UUID u{};
  RPC_WSTR text = nullptr;
  ASSERT_EQ(RPC_S_OK, UuidToStringW(&u, &text));
  // Freeing sets text to null, so a second pointer is needed to try the same string again.
  RPC_WSTR copy = text;
  EXPECT_EQ(RPC_S_OK, RpcStringFreeW(&text));
  EXPECT_EQ(RPC_S_INVALID_ARG, RpcStringFreeW(&copy));
  WCHAR foreign[] = u"x";
  RPC_WSTR p = foreign;
  EXPECT_EQ(RPC_S_INVALID_ARG, RpcStringFreeW(&p));
}

TEST(Uuid, ALocalOnlyUuidIsStillMade) {
  vplat::testing::TempMachine machine;
  UUID u{};
  {
    vplat::ScopedFailure f("UuidCreate", static_cast<DWORD>(RPC_S_UUID_LOCAL_ONLY));
    // This status is a qualified success: the UUID is filled in, whereas the failure below leaves
    // its argument untouched.
    EXPECT_EQ(RPC_S_UUID_LOCAL_ONLY, UuidCreate(&u));
  }
  EXPECT_FALSE(u == UUID{});
  UUID untouched{};
  vplat::ScopedFailure f("UuidCreate", static_cast<DWORD>(RPC_S_UUID_NO_ADDRESS));
  EXPECT_EQ(RPC_S_UUID_NO_ADDRESS, UuidCreate(&untouched));
  EXPECT_TRUE(untouched == UUID{});
}

TEST(Guid, RegistryFormIsUpperCaseInBraces) {
  const GUID g = {0xABCE80D7, 0x9F46, 0x11D1, {0x88, 0x2A, 0x00, 0xC0, 0x4F, 0xB9, 0x61, 0xEC}};
  EXPECT_EQ(u"{ABCE80D7-9F46-11D1-882A-00C04FB961EC}", vplat::com::guid_text(g));
}

}  // namespace
