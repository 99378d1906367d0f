// The printer the escape fuzz entry points print to: a machine in a new
// temporary directory (unless one is open) with the sample printer's driver
// package installed and its driver loaded, once for the process.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "package.h"
#include "vplat/machine.h"
#include "vplat/windows.h"

namespace vorlgfx::fuzzing {

// Ends the process when a step of the fuzz entry point fails.
inline void check(bool ok) {
  if (!ok) std::abort();
}

// The machine directory this process made, removed when it ends: a
// campaign starts many processes and each machine holds the whole package.
inline std::string& MadeMachineDirectory() {
  static std::string dir;
  return dir;
}

// The machine, the sample printer's package installed in it and a DC of
// the printer kept open for the process; `folder` names the machine's
// temporary directory.
struct Sample {
  runner::Package package;
  std::u16string printer;
  HDC dc = nullptr;
};

inline const Sample& SampleSetUp(const char* folder) {
  static const Sample sample = [folder] {
    if (!vplat::machine_is_open()) {
      std::string dir = (std::filesystem::temp_directory_path() / (std::string(folder) + "-XXXXXX")).string();
      check(::mkdtemp(dir.data()) != nullptr);
      MadeMachineDirectory() = dir;
      check(std::atexit([] {
              vplat::close_machine();
              std::error_code ignored;
              std::filesystem::remove_all(MadeMachineDirectory(), ignored);
            }) == 0);
      check(vplat::open_machine(dir));
    }
    std::string error;
    auto package = runner::read_package(VORLGFX_TEST_PACKAGE, error);
    check(package && runner::install_package(*package, error));
    // A DC that stays open for the process keeps the graphics driver loaded
    // and enabled: each input's DC and job then cost what an application's
    // do, not a load, set-up and unload of the driver as well.
    Sample made;
    made.printer = vplat::from_utf8(package->printer);
    made.package = std::move(*package);
    static HDC open = CreateDCW(nullptr, made.printer.c_str(), nullptr, nullptr);
    check(open != nullptr);
    // Deleted before the machine closes (exit handlers run last first).
    check(std::atexit([] { DeleteDC(open); }) == 0);
    made.dc = open;
    return made;
  }();
  return sample;
}

inline const runner::Package& SamplePackage(const char* folder) { return SampleSetUp(folder).package; }
inline const std::u16string& SamplePrinter(const char* folder) { return SampleSetUp(folder).printer; }
// The printer DC open for the process: entries that print a document per
// input on it leave the driver's DC set-up out of each input's cost, as an
// application prints several documents on one DC.
inline HDC SampleDc(const char* folder) { return SampleSetUp(folder).dc; }

// Inputs printed into one document before it is ended and another started.
// A document's start costs the driver tens of milliseconds (its settings
// and the model's defaults), an input's escapes a fraction of one: a
// fuzzing process spreads the start over many inputs. The replay of stored
// inputs prints each in a document of its own, as a found input replays.
#ifdef VORL_FUZZ_CORPUS
inline constexpr int kInputsPerDocument = 1;
#else
inline constexpr int kInputsPerDocument = 64;
#endif

// What an entry does around each document it keeps open: after its start,
// before its end and after its end (with the job's id).
struct DocumentHooks {
  void (*started)(HDC dc) = nullptr;
  void (*ending)(HDC dc) = nullptr;
  void (*ended)(int job) = nullptr;
};

// The document open on the sample DC across inputs, one for the process.
// Each input starts with `InputStarts`, which starts a document when none is
// open and answers its job, or 0 when none could start; and ends with
// `InputEnded`, which ends the document after kInputsPerDocument inputs or
// once it broke. The last document ends when the process does, before the
// DC is deleted.
class KeptDocument {
 public:
  static KeptDocument& Open(const char* folder, const char16_t* name, DocumentHooks hooks = {}) {
    static KeptDocument kept(folder, name, hooks);
    return kept;
  }

  int InputStarts() {
    if (job_ <= 0) {
      DOCINFOW di{sizeof(DOCINFOW), name_, nullptr, nullptr, 0};
      job_ = StartDocW(dc_, &di);
      inputs_ = 0;
      broken_ = false;
      if (job_ > 0 && hooks_.started) hooks_.started(dc_);
    }
    return job_;
  }

  void InputEnded() {
    if (broken_ || (job_ > 0 && ++inputs_ >= kInputsPerDocument)) End();
  }

  // The job cannot go on (a page would not start): the input's end ends it.
  void Broke() { broken_ = true; }

 private:
  KeptDocument(const char* folder, const char16_t* name, DocumentHooks hooks)
      : dc_(SampleDc(folder)), name_(name), hooks_(hooks) {
    // Registered after the DC's own handler, so run before it.
    check(std::atexit([] { Open(nullptr, nullptr).End(); }) == 0);
  }

  void End() {
    broken_ = false;
    if (job_ <= 0) return;
    const int job = job_;
    job_ = 0;
    if (hooks_.ending) hooks_.ending(dc_);
    if (EndDoc(dc_) <= 0) {
      (void)AbortDoc(dc_);
      return;
    }
    if (hooks_.ended) hooks_.ended(job);
  }

  HDC dc_;
  const char16_t* name_;
  DocumentHooks hooks_;
  int job_ = 0;
  int inputs_ = 0;
  bool broken_ = false;
};

}  // namespace vorlgfx::fuzzing
