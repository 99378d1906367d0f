// Starting a process (recorded, never run) and activation contexts (made
// from a module file, activated in nested pairs).
#include <gtest/gtest.h>

#include <fstream>

#include "temp_machine.h"
#include "vplat/launch_services.h"
#include "vplat/machine.h"
#include "vplat/windows.h"

namespace {

using vplat::testing::TempMachine;

// The launch and activation records are kept outside the fixture, so they are cleared before each
// test; exact counts and a look at the first record depend on that. The machine is a member and so
// lives for one test.
class ProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vplat::clear_launches();
    vplat::clear_activation_records();
  }
  TempMachine machine_;
};

TEST_F(ProcessTest, AStartIsRecordedAndAnswersHandlesToClose) {
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESHOWWINDOW;
  si.wShowWindow = SW_SHOW;
  PROCESS_INFORMATION pi{};
  // The command line is passed as a writable buffer, so it has to be a string variable and not a
  // literal.
  std::u16string command = u"c:\\tools\\setup.exe /quiet";
  ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, CREATE_NEW_CONSOLE, nullptr, nullptr,
                             &si, &pi));
  EXPECT_NE(pi.dwProcessId, pi.dwThreadId);
  // Both handles belong to the caller and are closed separately. Closing one a second time fails.
  EXPECT_TRUE(CloseHandle(pi.hProcess));
  EXPECT_TRUE(CloseHandle(pi.hThread));
  EXPECT_FALSE(CloseHandle(pi.hThread));

  const auto l = vplat::launches();
  ASSERT_EQ(1u, l.size());
  EXPECT_EQ(vplat::LaunchRecord::Kind::kProcess, l[0].kind);
  // No application name was given, so the file stays empty and the whole command line, program
  // included, is recorded as the parameters.
  EXPECT_EQ(u"", l[0].file);
  EXPECT_EQ(command, l[0].parameters);
  EXPECT_EQ(CREATE_NEW_CONSOLE, l[0].creation_flags);
  EXPECT_TRUE(l[0].inherit_handles);
  // The size of STARTUPINFOW on a 64-bit build, as set in cb above.
  EXPECT_EQ(104u, l[0].startup_size);
  EXPECT_EQ(STARTF_USESHOWWINDOW, l[0].startup_flags);
  // The window command comes from wShowWindow, which counts only when STARTF_USESHOWWINDOW is set.
  EXPECT_EQ(static_cast<UINT>(SW_SHOW), l[0].command);

  // Nothing to start, or nowhere to put the answer.
  EXPECT_FALSE(CreateProcessW(nullptr, nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
  EXPECT_FALSE(CreateProcessW(u"c:\\a.exe", nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, nullptr));
  // The refused starts left no record.
  EXPECT_EQ(1u, vplat::launches().size());
}

TEST_F(ProcessTest, ActivationContextsNestAndAreRecorded) {
  // The stream is a temporary, so the file is written and closed at the end of this statement,
  // before CreateActCtxW looks for it.
  std::ofstream(*vplat::map_path(u"c:\\windows\\system32\\spool\\drivers\\x64\\3\\tamsui.dll")) << "module";
  ACTCTXW ctx{};
  ctx.cbSize = sizeof ctx;
  ctx.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
  ctx.lpSource = u"c:\\windows\\system32\\spool\\drivers\\x64\\3\\tamsui.dll";
  ctx.lpResourceName = MAKEINTRESOURCEW(2);
  const HANDLE a = CreateActCtxW(&ctx);
  ASSERT_NE(INVALID_HANDLE_VALUE, a);
  // The same description gives a second context with its own handle, not another reference to the
  // first.
  const HANDLE b = CreateActCtxW(&ctx);
  ASSERT_NE(a, b);

  ULONG_PTR outer = 0, inner = 0;
  ASSERT_TRUE(ActivateActCtx(a, &outer));
  ASSERT_TRUE(ActivateActCtx(b, &inner));
  // The list runs from the outermost activation to the innermost.
  EXPECT_EQ((std::vector<HANDLE>{a, b}), vplat::active_contexts());
  // Only the innermost activation can end.
  EXPECT_FALSE(DeactivateActCtx(0, outer));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
  // Each cookie stands for one activation, and they must be given back in reverse order. The
  // refused attempt above changed nothing, so outer still works afterwards.
  EXPECT_TRUE(DeactivateActCtx(0, inner));
  EXPECT_TRUE(DeactivateActCtx(0, outer));
  EXPECT_TRUE(vplat::active_contexts().empty());
  // The context now has two references, so it takes two releases to end it; b needs only one.
  AddRefActCtx(a);
  ReleaseActCtx(a);
  ReleaseActCtx(a);
  ReleaseActCtx(b);
  // A context that went cannot be activated.
  ULONG_PTR cookie = 0;
  EXPECT_FALSE(ActivateActCtx(a, &cookie));

  using E = vplat::ActivationRecord::Event;
  const auto r = vplat::activation_records();
  // The depth is the number of active contexts after the event: 1 and 2 while activating, then 1
  // and 0. Three releases give two release records, because the one that merely dropped the extra
  // reference is not recorded. AddRefActCtx and the refused calls leave no record either.
  std::vector<std::pair<E, std::size_t>> seen;
  for (const auto& e : r) seen.emplace_back(e.event, e.depth);
  EXPECT_EQ((std::vector<std::pair<E, std::size_t>>{{E::kCreate, 0},
                                                     {E::kCreate, 0},
                                                     {E::kActivate, 1},
                                                     {E::kActivate, 2},
                                                     {E::kDeactivate, 1},
                                                     {E::kDeactivate, 0},
                                                     {E::kRelease, 0},
                                                     {E::kRelease, 0}}),
            seen);
  EXPECT_EQ(ctx.lpSource, r[0].source);
}

TEST_F(ProcessTest, AContextNeedsItsModuleFile) {
  ACTCTXW ctx{};
  ctx.cbSize = sizeof ctx;
  ctx.lpSource = u"c:\\missing.dll";
  EXPECT_EQ(INVALID_HANDLE_VALUE, CreateActCtxW(&ctx));
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());
  // The file is still missing, yet the error changes, which shows that the structure size is
  // checked before the file.
  ctx.cbSize = 32;
  EXPECT_EQ(INVALID_HANDLE_VALUE, CreateActCtxW(&ctx));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
}

}  // namespace
