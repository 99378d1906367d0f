// The function container: rows in priority order, a function that answers
// anything but S_OK left out of every later event, the saved-state records
// only for a level-1 system, and the feature answers of the function base.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "functions/function_container.h"
#include "fake_core.h"
#include "functions/plugin_functions.h"
#include "ps_fixture.h"
#include "pscommon/devmode/private_devmode.h"

namespace tamsrend {
namespace {

// A rendering system of the given level over a fixed printer, DEVMODE and
// job information; it records the property records it is asked to write.
class FakeSystem final : public RenderingSystem {
 public:
  // dmSize has to be set because the rest of devmode_ is zero, and it gives the length of the
  // public part.
  explicit FakeSystem(LONG level) : level_(level) {
    devmode_.dmSize = sizeof devmode_;
  }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** ppv) override {
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  // Starts from 0 and never deletes, so `references` is exactly what others hold on this system.
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
  ULONG STDMETHODCALLTYPE Release() override { return --references; }
  LONG STDMETHODCALLTYPE GetLevel() override { return level_; }
  HRESULT STDMETHODCALLTYPE GetPdev(PDEVOBJ* out) override {
    *out = pdev;
    return pdev ? S_OK : E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE GetCoreInterface(IUnknown** out) override {
    *out = core;
    return core ? S_OK : E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE GetPrinterHandle(HANDLE* out) override {
    *out = printer;
    return printer ? S_OK : E_FAIL;
  }
  // Always succeeds: without `whole` the caller gets a DEVMODE that has no private part.
  HRESULT STDMETHODCALLTYPE GetDevmode(PDEVMODEW* out) override {
    *out = whole ? whole : &devmode_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetJobInfo(pscommon::JobInfo** out) override {
    *out = job;
    return job ? S_OK : E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE WriteProperty(const char* owner, const char* name, DWORD, DWORD size,
                                          const void*) override {
    // Keeps owner, name and size, as in "__Serialize__/__StartDoc__ 8"; the data itself is not
    // kept.
    records.push_back(std::string(owner) + "/" + name + " " + std::to_string(size));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE WriteText(const void*, DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Reserved() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE WriteToSpooler(const void*, DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE WriteSpoolBuf(const void*, DWORD) override { return S_OK; }

  // Any non-null value will do for GetPrinterHandle to succeed; a test can set null to make it
  // fail.
  HANDLE printer = reinterpret_cast<HANDLE>(0x1234);
  pscommon::JobInfo* job = nullptr;
  // A DEVMODE with the plug-in's private part, when set.
  PDEVMODEW whole = nullptr;
  // The host's PDEVOBJ and helper, when set.
  PDEVOBJ pdev = nullptr;
  IUnknown* core = nullptr;
  std::vector<std::string> records;
  int references = 0;

 private:
  LONG level_;
  DEVMODEW devmode_{};
};

// A function that notes every handler it runs and answers what it is told.
class Noting final : public RenderingFunction {
 public:
  // Holds a reference to the caller's list, which must outlive this function; sharing one list
  // among several functions is what shows their order.
  Noting(std::string name, std::vector<std::string>& calls) : name_(std::move(name)), calls_(calls) {}
  const char* GetName() const override { return name_.c_str(); }
  HRESULT SaveState() override { return Note("SaveState"); }
  HRESULT OnStartDoc(const WCHAR*, DWORD job) override { return Note("OnStartDoc " + std::to_string(job)); }
  HRESULT OnEndDoc() override { return Note("OnEndDoc"); }
  HRESULT OnBeginStreamFirst() override { return Note("OnBeginStreamFirst"); }
  HRESULT OnEndStreamLast() override { return Note("OnEndStreamLast"); }
  HRESULT OnBeginStream() override { return Note("OnBeginStream"); }
  HRESULT OnEndStream() override { return Note("OnEndStream"); }
  HRESULT OnJobHeader() override { return Note("OnJobHeader"); }
  HRESULT OnPreEndStream() override { return Note("OnPreEndStream"); }
  HRESULT OnInject(DWORD index) override { return Note("OnInject " + std::to_string(index)); }

  // The answer of the handler named so.
  std::string fail_at;
  // S_FALSE by default, so that a function told to stop declines without counting as a failure.
  HRESULT failure = S_FALSE;

 private:
  HRESULT Note(const std::string& what) {
    // Noted before the answer is chosen, so the call that declines appears in the list too.
    calls_.push_back(name_ + "." + what);
    // Compares only the beginning, so "OnInject" also matches "OnInject 101", and "OnEndStream"
    // matches "OnEndStreamLast" as well. An empty fail_at would match everything, hence the second
    // test.
    return what.rfind(fail_at, 0) == 0 && !fail_at.empty() ? failure : S_OK;
  }
  std::string name_;
  std::vector<std::string>& calls_;
};

class FunctionContainerTest : public pstest::PsModuleTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Start());
    // job_ is optional so that the JobInfo is built only after the module has started and, in
    // TearDown, destroyed before the module's teardown.
    job_.emplace();
    system_.job = &*job_;
    container_ = new FunctionContainerObject;
    ASSERT_NE(container_, nullptr);
  }
  void TearDown() override {
    // The container goes first, since the functions in it work with the job information through
    // system_.
    if (container_) container_->Release();
    job_.reset();
    PsModuleTest::TearDown();
  }
  Noting* AddNoting(LONG priority, const std::string& name) {
    auto* f = new Noting(name, calls_);
    // Once added, the function belongs to the container; the pointer returned is only for setting
    // what it answers.
    EXPECT_EQ(container_->Add(priority, f), S_OK);
    return f;
  }

  std::optional<pscommon::JobInfo> job_;
  // Level 2 is also what the plug-in object reports.
  FakeSystem system_{2};
  FunctionContainerObject* container_ = nullptr;
  std::vector<std::string> calls_;
};

// Rows are added with mixed priorities so that neither plain insertion order nor a simple reversal
// would pass: a, b, c, d must run as b, d, a, c.
TEST_F(FunctionContainerTest, EventsRunPriorityOneFirstThenRowOrder) {
  AddNoting(0, "a");
  AddNoting(1, "b");
  AddNoting(0, "c");
  AddNoting(1, "d");
  ASSERT_EQ(container_->Initialize(&system_), S_OK);
  const StartDocArgs start{u"doc", 7};
  const InjectArgs inject{101};
  const struct {
    DWORD event;
    const void* args;
    std::vector<std::string> calls;
  } cases[] = {
      {RF_STARTDOC, &start, {"b.OnStartDoc 7", "d.OnStartDoc 7", "a.OnStartDoc 7", "c.OnStartDoc 7"}},
      {RF_BEGINSTREAM, nullptr,
       {"b.OnBeginStreamFirst", "d.OnBeginStreamFirst", "b.OnBeginStream", "d.OnBeginStream", "a.OnBeginStream",
        "c.OnBeginStream"}},
      {RF_ENDSTREAM, nullptr,
       {"b.OnEndStream", "d.OnEndStream", "a.OnEndStream", "c.OnEndStream", "b.OnEndStreamLast",
        "d.OnEndStreamLast"}},
      {RF_INJECT, &inject, {"b.OnInject 101", "d.OnInject 101", "a.OnInject 101", "c.OnInject 101"}},
      {RF_ENDDOC, nullptr, {"b.OnEndDoc", "d.OnEndDoc", "a.OnEndDoc", "c.OnEndDoc"}},
      {0, nullptr, {}},
      {9, nullptr, {}},
  };
  // The stream events run in two passes. At the beginning the priority 1 rows get
  // OnBeginStreamFirst before any row gets OnBeginStream; at the end it is mirrored, with their
  // OnEndStreamLast after all rows have had OnEndStream. Event numbers 0 and 9 run nothing and
  // still answer S_OK.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.event);
    calls_.clear();
    EXPECT_EQ(container_->Dispatch(c.event, c.args, nullptr), S_OK);
    EXPECT_EQ(calls_, c.calls);
  }
  // Unlike the unknown numbers above, the reserved event is answered with an error.
  EXPECT_EQ(container_->Dispatch(RF_RESERVED, nullptr, nullptr), E_NOTIMPL);
  // The plug-in object's level writes no saved-state record.
  EXPECT_TRUE(system_.records.empty());
}

TEST_F(FunctionContainerTest, AFunctionThatDeclinesIsLeftOutForGood) {
  Noting* quiet = AddNoting(1, "quiet");
  AddNoting(0, "other");
  // Only the job header handler declines, yet the function must then miss other events too.
  quiet->fail_at = "OnJobHeader";
  ASSERT_EQ(container_->Initialize(&system_), S_OK);
  EXPECT_EQ(container_->Dispatch(RF_JOBHEADER, nullptr, nullptr), S_OK);  // S_FALSE is no failure
  calls_.clear();
  EXPECT_EQ(container_->Dispatch(RF_PREENDSTREAM, nullptr, nullptr), S_OK);
  EXPECT_EQ(calls_, std::vector<std::string>{"other.OnPreEndStream"});

  // A failure keeps every later dispatch failing, while the others run.
  auto* broken = AddNoting(0, "broken");
  // Added after Initialize, and still expected to take part in the next event.
  broken->fail_at = "OnEndDoc";
  broken->failure = E_UNEXPECTED;
  // The function's own E_UNEXPECTED is not passed on; the container answers E_FAIL in its place.
  EXPECT_EQ(container_->Dispatch(RF_ENDDOC, nullptr, nullptr), E_FAIL);
  calls_.clear();
  // "broken" is no longer called, so this E_FAIL is the remembered failure and not a new one.
  EXPECT_EQ(container_->Dispatch(RF_PREENDSTREAM, nullptr, nullptr), E_FAIL);
  EXPECT_EQ(calls_, std::vector<std::string>{"other.OnPreEndStream"});
}

TEST_F(FunctionContainerTest, SixtyFourRowsAtMost) {
  for (int i = 0; i < kMaxFunctions; ++i) AddNoting(0, "f" + std::to_string(i));
  auto* extra = new Noting("extra", calls_);
  EXPECT_EQ(container_->Add(0, extra), E_OUTOFMEMORY);
  // A refused function stays with the caller, who has to delete it.
  delete extra;
  EXPECT_EQ(container_->Count(), kMaxFunctions);
  // The container is full here, so E_INVALIDARG in place of E_OUTOFMEMORY shows that the null
  // check comes before the check for room.
  EXPECT_EQ(container_->Add(0, nullptr), E_INVALIDARG);
}

TEST_F(FunctionContainerTest, ALevelOneSystemGetsTheSavedStateRecords) {
  FakeSystem level_one(1);
  level_one.job = &*job_;
  AddNoting(1, "first");
  AddNoting(0, "second");
  ASSERT_EQ(container_->Initialize(&level_one), S_OK);
  const StartDocArgs start{u"doc", 3};
  ASSERT_EQ(container_->Dispatch(RF_STARTDOC, &start, nullptr), S_OK);
  ASSERT_EQ(container_->Dispatch(RF_BEGINSTREAM, nullptr, nullptr), S_OK);
  // The expected sizes are computed from the same objects, since the packed size depends on what
  // the job holds.
  const std::string packed = std::to_string(job_->GetPackedSize());
  const std::string public_dm = std::to_string(sizeof(DEVMODEW));
  // The start of the document writes the public DEVMODE, the job information and its own
  // arguments. The start of the stream writes the DEVMODE again but not the job information, and
  // then its own record.
  EXPECT_EQ(level_one.records,
            (std::vector<std::string>{"__Serialize__/__PublicDM__ " + public_dm, "__Serialize__/__JobInfo__ " + packed,
                                      "__Serialize__/__StartDoc__ 8", "__Serialize__/__PublicDM__ " + public_dm,
                                      "__Serialize__/__BeginStream__ 4"}));
  // SaveState of each function, priority 1 first.
  EXPECT_NE(std::find(calls_.begin(), calls_.end(), "first.SaveState"), calls_.end());
}

TEST_F(FunctionContainerTest, SavedStateGoesOnlyToItsOwner) {
  AddNoting(0, "owner");
  const BYTE data[4] = {1, 2, 3, 4};
  // Before Initialize even the right owner's data is refused with an error.
  EXPECT_EQ(container_->DispatchData("owner", "__Serialize__", 1, 4, data), E_FAIL);  // not initialised
  ASSERT_EQ(container_->Initialize(&system_), S_OK);
  // S_FALSE means that nobody took the data, for an unknown owner as well as for a section name
  // other than "__Serialize__"; a null section is an error.
  EXPECT_EQ(container_->DispatchData("nobody", "__Serialize__", 1, 4, data), S_FALSE);
  EXPECT_EQ(container_->DispatchData("owner", "__Serialize__", 1, 4, data), S_OK);
  EXPECT_EQ(container_->DispatchData("owner", "other", 1, 4, data), S_FALSE);
  EXPECT_EQ(container_->DispatchData("owner", nullptr, 1, 4, data), E_INVALIDARG);
}

TEST_F(FunctionContainerTest, AFunctionWithoutTheJobCannotStart) {
  // GetJobInfo now answers E_FAIL, which makes Initialize fail.
  system_.job = nullptr;
  AddNoting(0, "needs-job");
  EXPECT_EQ(container_->Initialize(&system_), E_FAIL);
  // The failed start stays in force: later events fail as well.
  EXPECT_EQ(container_->Dispatch(RF_ENDDOC, nullptr, nullptr), E_FAIL);
}

TEST_F(FunctionContainerTest, ThePlugInsFunctionsComeInTheirRows) {
  // This test makes its own container through CreateContainer, so the fixture's is given up; the
  // null keeps TearDown from releasing it twice.
  container_->Release();
  container_ = nullptr;
  // A level whose job control handler asks the host for no feature.
  FakeSystem system(3);
  system.job = &*job_;
  // One block holds 220 bytes of public DEVMODE followed by 200 of the plug-in's private part.
  // dmSize and dmDriverExtra below must state the same split, because the private part is found at
  // offset dmSize.
  std::vector<std::uint8_t> devmode(220 + 200, 0);
  system.whole = reinterpret_cast<DEVMODEW*>(devmode.data());
  system.whole->dmSize = 220;
  system.whole->dmDriverExtra = 200;
  // Only the 200 bytes after the public part are initialised as private data.
  ASSERT_TRUE(pscommon::InitPrivateDevmode(std::span(devmode).subspan(220)));
  FunctionPair pair;
  ASSERT_EQ(CreateRenderingFunctions(&system, &pair), S_OK);
  FunctionContainer* made = nullptr;
  // Without the host's PDEVOBJ and helper the procedure server cannot add
  // its PostScript: the document gets no functions, and the pair goes.
  ASSERT_EQ(CreateContainer(&system, &pair, &made), E_FAIL);
  // A failed call leaves no container and clears the pair, so nothing of the first attempt may be
  // used again.
  EXPECT_EQ(made, nullptr);
  EXPECT_EQ(pair.jcl, nullptr);
  DEVOBJ devobj{};
  // The DEVOBJ names the same printer and DEVMODE as the system does, so both routes lead to the
  // same data.
  devobj.hPrinter = system.printer;
  devobj.pPublicDM = system.whole;
  FakeCore core;
  system.pdev = &devobj;
  system.core = &core;
  // The first pair went with the failure, so a new one is made before trying again.
  ASSERT_EQ(CreateRenderingFunctions(&system, &pair), S_OK);
  ASSERT_EQ(CreateContainer(&system, &pair, &made), S_OK);
  EXPECT_EQ(system.references, 1);  // the container's reference
  auto* container = static_cast<FunctionContainerObject*>(made);
  // The pair accounts for only two of the four rows; CreateContainer adds the others.
  EXPECT_EQ(container->Count(), 4);
  // The pair still points to its functions after success, but they are now the container's, so
  // they are read before the Release below.
  EXPECT_STREQ(pair.jcl->GetName(), "JclHandler");
  EXPECT_STREQ(pair.properties->GetName(), "PropertyHandler");
  made->Release();
  // The container's last release gives back its reference on the system; a count above 0 here
  // would mean a leak.
  EXPECT_EQ(system.references, 0);
}

}  // namespace
}  // namespace tamsrend
