// tamsui's COM exports, class factory and plug-in object, called as the
// host calls them, on the module loaded by its file name.
#include <cstring>

#include "pscommon/devmode/private_devmode.h"
#include "ui_fixture.h"
#include "vplat/devcaps.h"
#include "vplat/machine.h"
#include "vplat/message_box_services.h"
#include "vplat/pshost/oem_ui.h"
#include "vplat/pshost/plugin_ids.h"

using namespace tamsui_test;

namespace {

// Loads the module by its path, looks up its two exports by name and talks to it through COM:
// class object, then factory, then plug-in. SetUp does the loading for every test. Factory and
// Plugin each hand out one reference, which the test must release before TearDown unloads the code
// behind it. The tests check reference counts and server locks, fixed answers and error codes, the
// warning that a host of the older interface brings up, and the size and defaults of the private
// DEVMODE part.
class PluginObjectTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    module_ = LoadLibraryW((std::u16string(vplat::kDriverDirectory) + u"\\tamsui.dll").c_str());
    ASSERT_NE(nullptr, module_);
    get_class_object_ = reinterpret_cast<PFN_DllGetClassObject>(GetProcAddress(module_, "DllGetClassObject"));
    can_unload_now_ = reinterpret_cast<PFN_DllCanUnloadNow>(GetProcAddress(module_, "DllCanUnloadNow"));
    ASSERT_NE(nullptr, get_class_object_);
    ASSERT_NE(nullptr, can_unload_now_);
  }
  void TearDown() override {
    // A failed assertion in SetUp skips the test body but still brings the run here, so the module
    // may be null.
    if (module_) FreeLibrary(module_);
    UiTest::TearDown();
  }

  // The caller owns the returned reference. The check is an EXPECT because an ASSERT cannot be
  // used in a function that returns a value, so a failure can come back as null, which Plugin
  // tests for.
  IClassFactory* Factory() {
    IClassFactory* factory = nullptr;
    EXPECT_EQ(S_OK, get_class_object_(CLSID_OEMUI, IID_IClassFactory, reinterpret_cast<LPVOID*>(&factory)));
    return factory;
  }
  // The plug-in as the host asks for it.
  IPrintOemUI2* Plugin(REFIID iid = IID_IPrintOemUI2) {
    IClassFactory* factory = Factory();
    if (!factory) return nullptr;
    IPrintOemUI2* plugin = nullptr;
    EXPECT_EQ(S_OK, factory->CreateInstance(nullptr, iid, reinterpret_cast<void**>(&plugin)));
    // The plug-in holds its own reference count, so the factory can go before the plug-in is used.
    factory->Release();
    return plugin;
  }

  HMODULE module_ = nullptr;
  PFN_DllGetClassObject get_class_object_ = nullptr;
  PFN_DllCanUnloadNow can_unload_now_ = nullptr;
};

TEST_F(PluginObjectTest, TheClassFactoryMakesOnlyTheUserInterfacePlugin) {
  // A non-null marker, so that the null found after the refused query shows that the call itself
  // cleared the pointer.
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(CLASS_E_CLASSNOTAVAILABLE, get_class_object_(CLSID_OEMRENDER, IID_IClassFactory, &out));
  IClassFactory* factory = Factory();
  ASSERT_NE(nullptr, factory);
  EXPECT_EQ(E_NOINTERFACE, factory->QueryInterface(IID_IPrintOemUI, &out));
  EXPECT_EQ(nullptr, out);
  out = reinterpret_cast<void*>(1);
  EXPECT_EQ(CLASS_E_NOAGGREGATION,
            factory->CreateInstance(reinterpret_cast<IUnknown*>(factory), IID_IPrintOemUI2, &out));
  EXPECT_EQ(E_NOINTERFACE, factory->CreateInstance(nullptr, IID_IPrintCoreUI2, &out));
  EXPECT_EQ(nullptr, out);
  EXPECT_EQ(0u, factory->Release());
}

TEST_F(PluginObjectTest, OnlyServerLocksKeepTheModule) {
  IPrintOemUI2* plugin = Plugin();
  ASSERT_NE(nullptr, plugin);
  // A live object does not count.
  EXPECT_EQ(S_OK, can_unload_now_());
  IClassFactory* factory = Factory();
  // The answer goes S_OK, S_FALSE, S_OK around the lock while the factory and the plug-in are both
  // alive, so the lock alone decides.
  EXPECT_EQ(S_OK, factory->LockServer(TRUE));
  EXPECT_EQ(S_FALSE, can_unload_now_());
  EXPECT_EQ(S_OK, factory->LockServer(FALSE));
  EXPECT_EQ(S_OK, can_unload_now_());
  factory->Release();
  EXPECT_EQ(0u, plugin->Release());
}

TEST_F(PluginObjectTest, GetInfoAnswersFourBytesForItsThreeModes) {
  IPrintOemUI2* plugin = Plugin();
  ASSERT_NE(nullptr, plugin);
  struct Case {
    DWORD mode;
    DWORD size;
    HRESULT hr;
    DWORD needed;
    DWORD error;
    DWORD value;
  };
  // Numbers are stored low byte first: 0x54574D51 lies in memory as 51 4D 57 54. A buffer one byte
  // short still reports the 4 bytes needed, while an unknown mode reports 0.
  const Case cases[] = {
      {OEMGI_GETSIGNATURE, 4, S_OK, 4, 0, 0x54574D51},  // "QMWT", the private part's signature
      {OEMGI_GETINTERFACEVERSION, 8, S_OK, 4, 0, 0x10000},
      {OEMGI_GETVERSION, 4, S_OK, 4, 0, 0x30343030},  // "0040"
      {OEMGI_GETSIGNATURE, 3, E_FAIL, 4, ERROR_INSUFFICIENT_BUFFER, 0},
      {4, 4, E_FAIL, 0, ERROR_INVALID_PARAMETER, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " size " << c.size);
    DWORD value[2] = {};
    // Starts at 99 so that the 0 expected for the unknown mode must have been written by the call.
    DWORD needed = 99;
    SetLastError(0);
    EXPECT_EQ(c.hr, plugin->GetInfo(c.mode, value, c.size, &needed));
    EXPECT_EQ(c.needed, needed);
    if (c.error) EXPECT_EQ(c.error, GetLastError());
    EXPECT_EQ(c.value, value[0]);
  }
  plugin->Release();
}

TEST_F(PluginObjectTest, TheHostsOtherQuestionsGetTheirFixedAnswers) {
  IPrintOemUI2* plugin = Plugin();
  ASSERT_NE(nullptr, plugin);
  // Neither call may touch the result: 1234 must survive the refused question and also the one
  // answered S_OK.
  DWORD result = 1234;
  EXPECT_EQ(E_NOTIMPL, plugin->DeviceCapabilities(nullptr, nullptr, nullptr, DC_MEDIAREADY, nullptr, nullptr,
                                                  nullptr, 0, &result));
  EXPECT_EQ(S_OK, plugin->DeviceCapabilities(nullptr, nullptr, nullptr, DC_PAPERS, nullptr, nullptr, nullptr, 0,
                                             &result));
  EXPECT_EQ(1234u, result);
  EXPECT_EQ(S_OK, plugin->HideStandardUI(OEMCUIP_DOCPROP));
  EXPECT_EQ(E_NOTIMPL, plugin->HideStandardUI(OEMCUIP_PRNPROP));
  EXPECT_EQ(E_NOTIMPL, plugin->DevQueryPrintEx(nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(E_NOTIMPL, plugin->QueryJobAttributes(nullptr, nullptr, 0, nullptr));
  EXPECT_EQ(E_NOTIMPL, plugin->FontInstallerDlgProc(nullptr, 0, 0, 0));
  // A driver of an older version is not set up.
  DRIVER_INFO_3W old{};
  old.cVersion = 2;
  old.pName = w(kPrinter);
  EXPECT_EQ(S_OK, plugin->DriverEvent(DRIVER_EVENT_INITIALIZE, 3, reinterpret_cast<LPBYTE>(&old), 0));
  EXPECT_EQ(0u, PrinterData(u"OEMSupportCapability").first);
  plugin->Release();
}

TEST_F(PluginObjectTest, AHostOfTheFirstInterfaceIsToldTheDriverDoesNotFit) {
  // The pointer is typed as the second interface but was asked for as the first, so only methods
  // of the first may be called through it.
  IPrintOemUI2* plugin = Plugin(IID_IPrintOemUI);
  ASSERT_NE(nullptr, plugin);
  vplat::clear_message_boxes();
  OEMCUIPPARAM param{};
  param.cbSize = sizeof param;
  EXPECT_EQ(E_NOTIMPL, plugin->CommonUIProp(OEMCUIP_DOCPROP, &param));
  PROPSHEETUI_INFO info{};
  EXPECT_EQ(E_NOTIMPL, plugin->DocumentPropertySheets(&info, 0));
  EXPECT_EQ(E_NOTIMPL, plugin->DevicePropertySheets(&info, 0));
  const auto boxes = vplat::message_boxes();
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ(u"Attention", boxes[0].caption);
  EXPECT_EQ(0u, boxes[0].text.find(u"Le pilote de l'imprimante ne fonctionne pas correctement"));
  EXPECT_EQ(static_cast<UINT>(MB_ICONWARNING), boxes[0].type & MB_ICONWARNING);
  plugin->Release();
}

TEST_F(PluginObjectTest, ThePrivatePartHasItsSizeAndThePrintersDefaults) {
  IPrintOemUI2* plugin = Plugin();
  ASSERT_NE(nullptr, plugin);
  OEMDMPARAM param{};
  param.cbSize = sizeof param;
  param.hPrinter = OpenPrinter();
  // The size call comes before there is a buffer, and the cbBufSize it fills in stays in the
  // structure for the defaults call.
  ASSERT_EQ(S_OK, plugin->DevMode(OEMDM_SIZE, &param));
  EXPECT_EQ(200u, param.cbBufSize);
  std::uint8_t part[200] = {};
  param.pOEMDMOut = part;
  ASSERT_EQ(S_OK, plugin->DevMode(OEMDM_DEFAULT, &param));
  EXPECT_TRUE(pscommon::IsCurrentPrivateDevmode(part));
  EXPECT_EQ(9007, pscommon::GetDevmodePrinterType(part));
  // The printer's identity was made and is the one in the part.
  const auto [type, id] = PrinterData(u"OEMPrinterID");
  EXPECT_EQ(static_cast<DWORD>(REG_SZ), type);
  const std::uint8_t none[16] = {};
  // The 16 bytes from offset 16 of the part are compared with zeros, so this tells that an
  // identity is there, not which one.
  EXPECT_NE(0, std::memcmp(part + 12 + 4, none, sizeof none));
  EXPECT_EQ(E_FAIL, plugin->DevMode(5, &param));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
  EXPECT_EQ(E_FAIL, plugin->DevMode(OEMDM_SIZE, nullptr));
  plugin->Release();
}

}  // namespace
