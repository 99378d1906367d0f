// A machine with the PCL driver package whose graphics DLL is the escape tap:
// vorlui answers GDI's document events, its escapes pass the tap, which
// records them, and the graphics calls go on to the DLL the test chooses (the
// recording DLL or vorlgfx). A FakeReceiver answers the private escapes as
// the graphics DLL does, so that vorlui's side can be checked alone.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "escape_tap.h"
#include "package.h"
#include "temp_machine.h"
#include "vplat/windows.h"

namespace vorlui_test {

using Bytes = std::vector<std::uint8_t>;

// The private escapes answered as the graphics DLL answers them, with the
// values a test sets.
struct FakeReceiver {
  Bytes settings;                      // answered by 0x5002, replaced by 0x5005
  Bytes record;                        // replaced by 0x500B
  Bytes annotation;                    // kept from 0x5007, answered by 0x5006 with the positions and page
  Bytes frame = Bytes(44, 0);          // answered by 0x5001 at ENDPAGE
  Bytes frame_end_doc = Bytes(44, 0);  // and at ENDDOC
  std::array<std::uint16_t, 6> positions{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
  std::uint16_t page = 1;
  std::uint32_t direct_fax = 0;
  std::uint32_t shared_answer = 0;
  Bytes identification = Bytes{0x01, 0, 0, 0, 0x01, 0, 0, 0, 0x03, 0, 0xA5, 0x5A};
  std::set<ULONG> failing;  // codes answered with -1

  std::optional<int> Answer(ULONG code, std::span<const std::uint8_t> in, std::span<std::uint8_t> out);
};

// A page frame: the three due flags and the two areas (left, top, right,
// bottom), as the graphics DLL answers it.
Bytes PageFrameBytes(bool sheet, bool page, bool annotation, const std::array<float, 4>& a,
                     const std::array<float, 4>& b);

class PrintFixture : public ::testing::Test {
 protected:
  // `target` is the graphics DLL behind the tap: "vrecord.dll" or
  // "vorlgfx.dll".
  explicit PrintFixture(const char* target = "vrecord.dll");
  void SetUp() override;
  void TearDown() override;
  // Changes the package before it is installed.
  virtual void AdjustPackage(runner::Package&) {}

  // The application's DEVMODE with driver settings by the package's names
  // (and the public ones by theirs).
  Bytes JobDevmode(const std::map<std::string, runner::SettingValue>& settings);
  // A printer DC with that DEVMODE (none: the printer's own).
  HDC MakeDc(const Bytes& devmode = {});
  // A document of `pages` pages, empty or (`marked`) with a small black
  // square in the corner; the job id, or -1 when a step failed.
  int PrintPages(int pages, const char16_t* title = u"Test job", bool marked = false);

  // The escapes and text calls the tap recorded since the last clear; the
  // codes of the escapes alone.
  std::vector<vtap::Call> Calls() const;
  std::vector<ULONG> Codes() const;
  void ClearCalls() const;
  // The recording DLL's log.
  std::string RecorderLog() const;

  // Sets a printer-data value of the printer, and a blob as chunked printer
  // data ("<name>Size" and chunks of 768 bytes "<name>1", "<name>2", ...).
  void SetData(const char16_t* name, DWORD type, const Bytes& bytes);
  void SetChunked(const std::u16string& name, const Bytes& blob);
  // Stores a fax destination list in the printer's data, one entry per
  // number, each sent as it is ("DFAX001", the count, the 1442-byte header,
  // entries of 742 bytes: kind 1 at 0, the number at 2); the list.
  Bytes StoreFaxDestinations(const std::vector<std::string>& numbers);
  // Turns the trace log of the driver's DLLs on (entry and exit lines).
  void TraceOn();
  // The contents of a file of the machine; empty when it is missing.
  static std::string ReadMachineFile(const std::u16string& path);
  // A known scrambler key for secret texts, so that tests can write their
  // encoded forms out: 01 02 03 04.
  void UseKnownScramblerKey();
  // The settings extension that the last job wrote with 0x5005, with the
  // box job's code set as outside tools set it (through vorldata, which
  // keeps it encoded) and its name, as a snapshot's first part: the
  // "NDEV001" header and the 3836 bytes.
  Bytes ExtensionWithPassword(const char* password);
  // The empty TMBINFO block that follows it.
  static Bytes EmptyTmbInfo();
  // Makes that extension the printer's saved one (printer data "N_Dev" and
  // an empty "TMBInfo").
  void SaveExtensionWithPassword(const char* password);
  // A DC for a box job (box 5) whose code is the password, kept in the settings
  // extension of a first job, with the known scrambler key and the trace log
  // on; the calls of the first job are cleared.
  void MakeStoredJobDc(const char* password);
  // Answers the escapes from now on with the fake receiver; off, they go on
  // to the graphics DLL.
  void UseFakeReceiver(bool on);

  vplat::testing::TempMachine machine_;
  runner::Package package_;
  std::u16string printer_;
  HDC dc_ = nullptr;
  HMODULE tap_ = nullptr;
  FakeReceiver receiver_;
  std::string target_;
};

// The escapes of one kind of call among the recorded ones.
std::vector<vtap::Call> CallsOf(const std::vector<vtap::Call>& calls, ULONG code);

}  // namespace vorlui_test
