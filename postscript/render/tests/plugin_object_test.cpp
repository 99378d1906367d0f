// tamsrend as a COM server: its class factory and object count, and the
// plug-in object's answers to the host's calls that need no job.
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <string>

#include "ps_fixture.h"
#include "pscommon/devmode/devmode_keywords.h"
#include "pscommon/devmode/private_devmode.h"
#include "pscommon/printerdata/printer_data_store.h"
#include "vplat/machine.h"
#include "vplat/pshost/oem_ps.h"
#include "vplat/pshost/plugin_ids.h"

namespace {

// Loads the render plug-in as a COM server and calls it the way a host would. The fixture installs
// and loads the module and finds its two exports; the tests get their objects through the class
// factory and check return codes and output fields. The server's count of live objects and locks
// is the state they share with the module, so a test must release each reference it takes, or
// DllCanUnloadNow goes on answering S_FALSE. Device calls also follow an order: EnableDriver,
// EnablePDEV, DisablePDEV, with the PDEV pointer carried in the DEVOBJ between them.
class PlugInObjectTest : public pstest::PsPrinterTest {
 protected:
  void SetUp() override {
    PsPrinterTest::SetUp();
    Install(PS_TAMSREND, u"tamsrend.dll");
    module_ = LoadLibraryW(DriverPath(u"tamsrend.dll").c_str());
    ASSERT_NE(module_, nullptr);
    get_ = reinterpret_cast<PFN_DllGetClassObject>(GetProcAddress(module_, "DllGetClassObject"));
    can_unload_ = reinterpret_cast<PFN_DllCanUnloadNow>(GetProcAddress(module_, "DllCanUnloadNow"));
    ASSERT_NE(get_, nullptr);
    ASSERT_NE(can_unload_, nullptr);
  }
  void TearDown() override {
    // TearDown runs even when an assertion stopped SetUp, so module_ may still be null here.
    if (module_) FreeLibrary(module_);
    PsPrinterTest::TearDown();
  }

  // The caller owns the returned reference and must release it. A failed call is only recorded, so
  // a null pointer can come back.
  IClassFactory* Factory() {
    IClassFactory* factory = nullptr;
    EXPECT_EQ(get_(CLSID_OEMRENDER, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
    return factory;
  }
  // The factory is released before returning, so the object's own reference is the only one left
  // to the caller; once that goes, the module can unload.
  IPrintOemPS2* Object() {
    IClassFactory* factory = Factory();
    IPrintOemPS2* object = nullptr;
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IPrintOemPS2, reinterpret_cast<void**>(&object)), S_OK);
    factory->Release();
    return object;
  }

  HMODULE module_ = nullptr;
  PFN_DllGetClassObject get_ = nullptr;
  PFN_DllCanUnloadNow can_unload_ = nullptr;
};

TEST_F(PlugInObjectTest, TheServerMakesOnlyItsClassAndCountsItsObjectsAndLocks) {
  // Starts as a non-null value, so the null found after the two refusals shows that the server
  // cleared it.
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(get_(CLSID_OEMUI, IID_IClassFactory, &out), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(get_(CLSID_OEMRENDER, IID_IPrintOemPS, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(can_unload_(), S_OK);  // the refused factory went at once

  IClassFactory* factory = Factory();
  IUnknown* object = nullptr;
  // COM aggregation is asked for by a non-null outer object; the factory pointer serves here just
  // as such a value. The call is refused, so there is no object to release.
  EXPECT_EQ(factory->CreateInstance(reinterpret_cast<IUnknown*>(factory), IID_IPrintOemPS2,
                                    reinterpret_cast<void**>(&object)),
            CLASS_E_NOAGGREGATION);
  // The lock belongs to the server and not to the factory that took it: it outlives this factory,
  // and a second one can undo it below.
  EXPECT_EQ(factory->LockServer(TRUE), S_OK);
  factory->Release();
  EXPECT_EQ(can_unload_(), S_FALSE);  // the lock alone keeps the module
  IClassFactory* again = Factory();
  EXPECT_EQ(again->LockServer(FALSE), S_OK);
  again->Release();
  EXPECT_EQ(can_unload_(), S_OK);

  IPrintOemPS2* plugin = Object();
  ASSERT_NE(plugin, nullptr);
  EXPECT_EQ(can_unload_(), S_FALSE);
  plugin->Release();
  EXPECT_EQ(can_unload_(), S_OK);
}

TEST_F(PlugInObjectTest, GetInfoAnswersFourBytes) {
  IPrintOemPS2* plugin = Object();
  ASSERT_NE(plugin, nullptr);
  std::array<std::uint8_t, 4> value{};
  DWORD needed = 0;
  // A buffer of three bytes is one too short. The call fails but still reports the four bytes it
  // needs, so a host can ask again.
  EXPECT_EQ(plugin->GetInfo(OEMGI_GETSIGNATURE, value.data(), 3, &needed), E_FAIL);
  EXPECT_EQ(needed, 4u);
  const struct {
    DWORD mode;
    std::array<std::uint8_t, 4> bytes;
  } cases[] = {{OEMGI_GETSIGNATURE, {'Q', 'M', 'W', 'T'}},
               {OEMGI_GETINTERFACEVERSION, {0x00, 0x00, 0x01, 0x00}},
               {OEMGI_GETVERSION, {'0', '0', '4', '0'}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    EXPECT_EQ(plugin->GetInfo(c.mode, value.data(), 4, &needed), S_OK);
    EXPECT_EQ(value, c.bytes);
  }
  // An unknown mode and a null size pointer are told apart: E_NOTIMPL for the first, E_INVALIDARG
  // for the second even with a buffer that is large enough.
  EXPECT_EQ(plugin->GetInfo(7, value.data(), 4, &needed), E_NOTIMPL);
  EXPECT_EQ(plugin->GetInfo(1, value.data(), 4, nullptr), E_INVALIDARG);
  plugin->Release();
}

TEST_F(PlugInObjectTest, AMergedProofIsCollated) {
  IPrintOemPS2* plugin = Object();
  ASSERT_NE(plugin, nullptr);
  std::array<std::uint8_t, pscommon::kPrivateDevmodeSize> in{};
  std::array<std::uint8_t, pscommon::kPrivateDevmodeSize> out{};
  ASSERT_TRUE(pscommon::InitPrivateDevmode(in));
  ASSERT_TRUE(pscommon::InitPrivateDevmode(out));
  DEVMODEW public_out{};
  public_out.dmCollate = 0;
  // The parameter block points into both arrays, so a job type set in `in` later is seen by the
  // next call without building the block again.
  OEMDMPARAM param{sizeof param, nullptr, printer_, nullptr, nullptr, &public_out, in.data(), out.data(),
                   static_cast<DWORD>(out.size())};
  // "Normal" goes first: dmCollate is still 0 from the start, and the change to DMCOLLATE_TRUE in
  // the second pass can come only from the "Proof" merge.
  for (const char* type : {"Normal", "Proof"}) {
    SCOPED_TRACE(type);
    ASSERT_TRUE(pscommon::SetDevmodeValue(in, "$JobType", type));
    EXPECT_EQ(plugin->DevMode(OEMDM_MERGE, &param), S_OK);
    EXPECT_EQ(public_out.dmCollate, std::string(type) == "Proof" ? DMCOLLATE_TRUE : 0);
  }
  DWORD size = 0;
  // Cleared first, because the block was built with this same size and would otherwise pass
  // without the call writing anything.
  param.cbBufSize = 0;
  EXPECT_EQ(plugin->DevMode(OEMDM_SIZE, &param), S_OK);
  EXPECT_EQ(param.cbBufSize, pscommon::kPrivateDevmodeSize);
  (void)size;
  EXPECT_EQ(plugin->DevMode(9, &param), E_FAIL);
  EXPECT_EQ(plugin->DevMode(OEMDM_SIZE, nullptr), E_INVALIDARG);
  plugin->Release();
}

TEST_F(PlugInObjectTest, TheHooksComeInTheirOrderAndAFirstInterfaceHostAddsNothing) {
  // Object() is not used here, since it asks for IPrintOemPS2; this test needs a plug-in whose
  // host asked for the first interface only.
  IClassFactory* factory = Factory();
  IPrintOemPS* plugin = nullptr;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IPrintOemPS, reinterpret_cast<void**>(&plugin)), S_OK);
  factory->Release();
  DRVENABLEDATA ded{};
  ASSERT_EQ(plugin->EnableDriver(0x20000, sizeof ded, &ded), S_OK);
  EXPECT_EQ(ded.iDriverVersion, 0x10000u);
  // Fatal on a mismatch, because the next lines index the hook table up to entry 3.
  ASSERT_EQ(ded.c, 4u);
  EXPECT_EQ(ded.pdrvfn[0].iFunc, INDEX_DrvSendPage);
  EXPECT_EQ(ded.pdrvfn[1].iFunc, INDEX_DrvEscape);
  EXPECT_EQ(ded.pdrvfn[2].iFunc, INDEX_DrvStartDoc);
  EXPECT_EQ(ded.pdrvfn[3].iFunc, INDEX_DrvEndDoc);

  DEVOBJ devobj{};
  devobj.hPrinter = printer_;
  PDEVOEM oem = nullptr;
  ASSERT_EQ(plugin->EnablePDEV(&devobj, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, &ded, &oem), S_OK);
  // The host's part of the contract: the pointer EnablePDEV hands out goes into the DEVOBJ, where
  // Command and DisablePDEV get it.
  devobj.pdevOEM = oem;
  // A marker value: if Command wrote any result, even a zero for success, the check below would
  // see it.
  DWORD result = 0x55;
  // A host that asked only for the first interface: Command adds nothing.
  EXPECT_EQ(plugin->Command(&devobj, PSINJECT_BEGINSTREAM, nullptr, 0, &result), S_OK);
  EXPECT_EQ(result, 0x55u);
  EXPECT_EQ(plugin->Command(&devobj, PSINJECT_BEGINSTREAM, nullptr, 0, nullptr), E_INVALIDARG);
  // Taken down in reverse order of setting up: the PDEV, the driver, then the object. The unload
  // check at the end shows that none of them left a count behind.
  EXPECT_EQ(plugin->DisablePDEV(&devobj), S_OK);
  EXPECT_EQ(plugin->DisableDriver(), S_OK);
  plugin->Release();
  EXPECT_EQ(can_unload_(), S_OK);
}

TEST_F(PlugInObjectTest, AnEnforcedSecureJobWithoutItsUserOrStorageMakesNoPdev) {
  // The administrator's configuration pins every job to a secure one.
  const auto cfg = vplat::map_path(DriverPath(u"tamsfr.cfg"));
  ASSERT_TRUE(cfg.has_value());
  // The stream is a temporary, so the file is written and closed by the end of this statement,
  // before the plug-in object exists.
  std::ofstream(*cfg) << "[DEFAULT]\nJobType=1\n";
  IPrintOemPS2* plugin = Object();
  ASSERT_NE(plugin, nullptr);
  DRVENABLEDATA ded{};
  ASSERT_EQ(plugin->EnableDriver(0x20000, sizeof ded, &ded), S_OK);
  DEVOBJ devobj{};
  devobj.hPrinter = printer_;
  PDEVOEM oem = nullptr;
  // With the PostScript features on, the UI plug-in asks at print time.
  ASSERT_EQ(plugin->EnablePDEV(&devobj, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, &ded, &oem), S_OK);
  devobj.pdevOEM = oem;
  EXPECT_EQ(plugin->DisablePDEV(&devobj), S_OK);

  const pscommon::PrinterDataStore store(printer_);
  ASSERT_TRUE(store.DisablePSFeature(0));
  // The earlier PDEV is already disabled; clearing the pointer keeps the next calls from being
  // handed a stale one.
  devobj.pdevOEM = nullptr;
  EXPECT_EQ(plugin->EnablePDEV(&devobj, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, &ded, &oem), E_FAIL);
  // A user name alone does not do: no storage device holds the job.
  ASSERT_TRUE(store.SetSecurePrintUserName(u"alice", pscommon::PrinterDataSource::PrinterData));
  EXPECT_EQ(plugin->EnablePDEV(&devobj, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, &ded, &oem), E_FAIL);
  plugin->Release();
}

}  // namespace
