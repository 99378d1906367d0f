// The PrinterPdev: the one record in which vorlgfx keeps everything about a
// printer DC (the device description the engine asked for, the job's
// settings, the open model database, the chosen papers) and the state of
// the job running on it. It lives in a private heap of its own with the
// signature "VOPX" at both ends; destroying the heap frees everything of it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "escape/escape_store.h"
#include "fax/fax_job.h"
#include "job/job_options.h"
#include "job/job_state.h"
#include "paper/paper.h"
#include "paths/clip.h"
#include "paths/transform_tracker.h"
#include "pclcommon/model/model_file.h"
#include "vorldata/setting_ids.h"
#include "vplat/ddi.h"
#include "vplat/windows.h"

namespace vorlgfx {

struct OutputChannel;
struct DeviceFontTable;
struct DownloadedFontCache;
struct ImageJob;

// PdevDdiFlags: the state word of the DDI layer.
inline constexpr std::uint32_t kDdiDocStarted = 0x4;
inline constexpr std::uint32_t kDdiJobFailed = 0x8;
inline constexpr std::uint32_t kDdiPageSeen = 0x4000;
inline constexpr std::uint32_t kDdiPageOpen = 0x8000;
inline constexpr std::uint32_t kDdiResetHandOver = 0x100000;

inline constexpr char kPdevSignature[4] = {'V', 'O', 'P', 'X'};
inline constexpr std::size_t kSettingsBlockBytes = vorl::kSettingsBlockSize;
inline constexpr std::size_t kDevmodeBytes = vorl::kDriverDevmodeSize;
inline constexpr std::size_t kPrivateRecordBytes = vorl::kPrinterDataRecordSize;
// The private part of the driver's DEVMODE, and the page set-up record that
// may follow it.
inline constexpr WORD kDriverExtraBytes = static_cast<WORD>(kDevmodeBytes - sizeof(DEVMODEW));
inline constexpr WORD kPageSetupTailBytes = 10;

// The page set-up record behind a DEVMODE (and of escape 0x5010): the model
// paper id and four margins in tenths of a millimetre.
struct PageSetupTail {
  std::uint16_t paper_id;
  std::uint16_t left, right, top, bottom;
};

// Settings the colour code reads for every colour it converts, as
// applicable, kept from their first read. The settings change only through
// escapes and the job's reload, which forget them.
struct ColorSettingsCache {
  struct Entry {
    vorl::DDMID id;
    std::optional<std::int32_t> value;
  };
  std::array<Entry, 8> entries{};
  std::size_t count = 0;
};

struct PrinterPdev {
  char signature[4];
  std::uint8_t settings[kSettingsBlockBytes];  // the job DEVMODE and its settings extension
  std::uint8_t* record;                        // the PrinterDataRecord, in the heap
  HANDLE heap;
  HANDLE printer;  // hDriver: printer data, forms, WritePrinter
  std::int32_t logical_dpi;
  std::int32_t copies;
  HDEV hdev;
  HSURF surface;
  HPALETTE palette;
  std::uint32_t ddi_flags;
  PaperDescription logical_paper;
  PaperDescription output_paper;
  // The paper a reset asked for, which the next N-up sheet takes: the sheet
  // open at the reset keeps its own.
  std::optional<PaperDescription> next_output_paper;
  ModelFile* model;
  ModelFile* base;
  WCHAR* font_substitutions;  // GlobalAlloc, from printer data or the model
  DeviceFontTable* device_fonts;     // the printer's resident fonts; null: none
  DownloadedFontCache* font_cache;   // fonts downloaded in the current page
  OutputChannel* channel;
  JobOptions options;
  PageState page;
  JobState job;
  EscapeOverrides overrides;
  EscapeStore escapes;
  std::unique_ptr<TransformTracker> tracker;
  ClipState clip;
  ImageJob* imaging;  // the job's colour and image objects
  ColorSettingsCache color_settings;
  bool job_active;  // escape 0x5020
  bool fax_model;
  FaxJobState fax;
  bool has_tail;
  PageSetupTail tail;
  char signature_end[4];
};

// Both signatures in place.
[[nodiscard]] bool IsValidPdev(const PrinterPdev* pdev);
// The PDEV of a surface the engine hands a drawing call; null when the
// surface is null or its PDEV fails the check.
[[nodiscard]] PrinterPdev* PdevOfSurface(SURFOBJ* pso);

// A setting of the PDEV's settings block and record, read as applicable: a
// setting that does not apply reads as 0; a failed read as all ones.
[[nodiscard]] std::uint32_t GetPdevSetting32(PrinterPdev& pdev, vorl::DDMID id);
std::uint16_t GetPdevSetting16(PrinterPdev& pdev, vorl::DDMID id);
// A text setting inside the block; null when the read fails.
[[nodiscard]] const WCHAR* GetPdevSettingString(PrinterPdev& pdev, vorl::DDMID id);

// The body of DrvEnablePDEV: the PDEV, or null with everything undone.
[[nodiscard]] PrinterPdev* CreatePdev(DEVMODEW* pdm, ULONG cPat, HSURF* phsurfPatterns, ULONG cjCaps, ULONG* pdevcaps,
                                      ULONG cjDevInfo, DEVINFO* pdi, HDEV hdev, HANDLE hDriver);
void CompletePdev(PrinterPdev* pdev, HDEV hdev);
// The body of DrvResetPDEV: hands the running job of `old` to `fresh`.
[[nodiscard]] BOOL ResetPdev(PrinterPdev* old, PrinterPdev* fresh);
void DestroyPdev(PrinterPdev* pdev);
[[nodiscard]] HSURF CreateDeviceSurface(PrinterPdev* pdev);
void DeleteDeviceSurface(PrinterPdev* pdev);

// The device description for the engine.
[[nodiscard]] int FillGdiInfo(PrinterPdev& pdev, ULONG cjCaps, ULONG* pdevcaps);
int FillDevInfo(PrinterPdev& pdev, ULONG cjDevInfo, DEVINFO* pdi);
// The halftone pattern size for the lower of two resolutions.
[[nodiscard]] ULONG SelectHalftonePatternSize(ULONG xdpi, ULONG ydpi, bool small);

}  // namespace vorlgfx
