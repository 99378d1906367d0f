// A driver package as the print runner installs it: the files that go into
// the machine's driver directory, the driver's information, the printer to
// add, and the driver settings it knows by name. Packages are JSON files
// (README.md in this folder); the build writes one for each driver it makes.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "document.h"
#include "model_values.h"

namespace runner {

class ClaimedTempFile;

struct PackageFile {
  std::filesystem::path from;  // a built file to copy, or
  std::string text;            // the contents to write
  std::string to;              // its name in the driver directory
};

struct Package {
  std::string driver;       // driver name
  std::string printer;      // printer to add
  std::string port = "FILE:";
  std::string graphics;     // graphics DLL (driver path)
  std::string ui;           // user-interface DLL (configuration file)
  std::string data;         // data file
  std::vector<std::string> dependent;
  std::vector<PackageFile> files;
  std::string data_access;  // DLL with DMA_SetValue, for the settings below
  std::map<std::string, long> settings;  // setting name to its data-access function id
  // A public setting's value ("color=mono") to the driver settings the
  // driver reads for it, set with it unless the job gives them itself.
  std::map<std::string, std::map<std::string, long>> implies;
  // The UI plug-in (a PostScript driver's) whose feature keywords are the
  // package's other settings (ps_keywords.h); empty for none.
  std::string feature_keywords;
};

std::optional<Package> read_package(const std::filesystem::path& file, std::string& error);

// Copies the files into the open machine and adds (or updates) the driver;
// adds the printer when the machine has none of that name. Runners of one
// machine add its printers one at a time, each printer whole in one step
// with the driver's default DEVMODE, so that no runner meets a printer
// missing or half made.
bool install_package(const Package& p, std::string& error);

// The printer's DEVMODE (or `start`, a DEVMODE of the driver that the job
// brings) with the settings applied: the public fields by name (paper,
// orientation, copies, collate, duplex, color, resolution), with the driver
// settings the package says they imply, the others through the package's
// data-access DLL, each checked against the model's values for it; for a
// PCL driver the entries of its job modes' dialogs where the dialogs put
// them, and a held job refused when it lacks what holding it needs
// (held_jobs.h; a settings file made for the job is `settings_file`, to be
// kept until the job printed). Without a DEVMODE, *machine_failed
// tells a failed call of the machine from a refused setting. What a
// driver's sheet would tell the user of the changes its rules make with the
// job's choices goes to `notes`.
std::optional<std::vector<std::uint8_t>> job_devmode(const Package& p,
                                                     const std::map<std::string, SettingValue>& settings,
                                                     std::string& error, bool* machine_failed = nullptr,
                                                     const std::vector<std::uint8_t>* start = nullptr,
                                                     ClaimedTempFile* settings_file = nullptr,
                                                     std::vector<std::string>* notes = nullptr);

// Sets the package's driver settings in `devmode` (a DEVMODE of its driver)
// through its data-access DLL, as given: what an application that writes the
// driver's settings itself hands to CreateDCW. Nothing checks them against
// the printer model (job_devmode does). False with the first refusal ("setting
// NAME: ...") in `error`; `machine_failed` when a call of the machine failed
// instead. `numbers` gets the settings set as numbers.
bool set_driver_settings(const Package& p, const std::map<std::string, SettingValue>& settings,
                         std::vector<std::uint8_t>& devmode, std::string& error, bool& machine_failed,
                         std::vector<NamedSetting>* numbers = nullptr);

// Whether `given` is a DEVMODE of the package's driver as the printer holds
// one (its public part of the same size and version, the driver's version
// and at least its driver part, and nothing after them): 1 it is, 0 it is
// not (`error` says why), -1 a call of the machine failed.
int check_driver_devmode(const Package& p, const std::vector<std::uint8_t>& given, std::string& error);

}  // namespace runner
