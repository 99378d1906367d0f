// Papers as vorlgfx uses them: the logical paper the application draws on
// and the output paper the printer prints on, each a PaperDescription chosen
// once per PDEV from the DEVMODE fields, the printer's forms and the paper
// records of the model database. Lengths are in the internal unit of 1/18432
// inch; the model database gives tenths of a millimetre, forms micrometres.
#pragma once

#include <cstdint>
#include <memory>

#include "pclcommon/model/model_file.h"
#include "pclcommon/model/model_records.h"
#include "vplat/windows.h"

namespace vorlgfx {

struct PrinterPdev;

// One unit is 1/18432 inch.
inline constexpr float kUnitsPerInch = 18432.0f;

// int(x * 18432 / 25400) in single precision.
[[nodiscard]] std::int32_t MicronsToUnits(std::int32_t microns);
// int(x * 25400 / 18432), x taken as unsigned 32-bit; a result beyond the
// int32 range is held at its end (as in UnitsToPixels).
[[nodiscard]] std::int32_t UnitsToMicrons(std::int32_t units);
// UnitsToMicrons in tenths of a millimetre: (v + 50) / 100.
[[nodiscard]] std::int32_t UnitsToTenths(std::int32_t units);
// int(x * dpi / 18432), x taken as unsigned 32-bit.
[[nodiscard]] std::int32_t UnitsToPixels(std::int32_t units, std::int32_t dpi);
inline std::int32_t TenthsToUnits(std::int32_t tenths) { return MicronsToUnits(tenths * 100); }

inline constexpr std::size_t kPaperNameChars = 32;

struct PaperDescription {
  WCHAR name[kPaperNameChars + 1];
  std::int32_t left, top, right, bottom;  // printable area
  std::int32_t width, height;
  bool landscape;     // the logical paper was turned by SetupPapers
  bool from_default;  // the output paper is the model's default paper
  ModelRecordPtr record;  // the kind-10 record the paper came from (owned), or null
};

// The paper record's media size code; -1 marks the variable-size entry; 0
// for other kinds.
[[nodiscard]] std::int16_t GetPaperRecordSizeCode(const ModelRecord* record);
inline bool IsFixedSizePaper(const ModelRecord* record) { return GetPaperRecordSizeCode(record) != -1; }
// The record's paper number (its key).
[[nodiscard]] std::uint16_t GetPaperRecordId(const ModelRecord* record);

// Paper lookups: 0 found (the record handed over), 2 none, 1 bad argument,
// else the status of the record read.
[[nodiscard]] int FindPaperRecordByName(ModelFile* model, ModelFile* base, const WCHAR* name, ModelRecordPtr& out);
int FindPaperRecordById(ModelFile* model, ModelFile* base, std::uint16_t id, ModelRecordPtr& out);
// Skipping the user-defined paper numbers: the first record within 1 mm of
// (width, height), given in internal units.
[[nodiscard]] int FindPaperRecordBySize(ModelFile* model, ModelFile* base, std::int32_t width, std::int32_t height,
                                        ModelRecordPtr& out);
[[nodiscard]] int FindDefaultPaperRecord(ModelFile* model, ModelFile* base, ModelRecordPtr& out);
// The record whose value in the paper list equals `value`.
[[nodiscard]] int FindPaperListRecord(ModelFile* model, ModelFile* base, std::uint16_t value, ModelRecordPtr& out);

// Size predicates in internal units.
[[nodiscard]] bool IsVariableSizePaper(const ModelRecord* record);
bool FitsPaperRange(const ModelRecord* record, std::int32_t width, std::int32_t height);
[[nodiscard]] bool IsPaperSmallerThan(const ModelRecord* record, std::int32_t width, std::int32_t height);
// The two margin pairs (x, y) in tenths; both (0, 0) with `edge`. 1 ok, 0
// when the record has none.
[[nodiscard]] int GetPaperMargins(const ModelRecord* record, bool edge, ModelSize& first, ModelSize& second);

// Forms of the printer. 1 found, 2 no such form, 3 spooler failure, 10 bad
// argument or no memory.
inline constexpr int kFormFound = 1;
inline constexpr int kFormMissing = 2;
inline constexpr int kFormSpoolerFailed = 3;
inline constexpr int kFormBadArgument = 10;

// Width, height, imageable left, top, right and bottom in tenths of a
// millimetre.
struct FormSize {
  std::uint16_t width, height, left, top, right, bottom;
};
// By name, or by 1-based index when `name` is null; `form_name` (when
// given, kPaperNameChars + 1 characters) receives the form's name.
[[nodiscard]] int LookupFormSize(HANDLE printer, const WCHAR* name, DWORD index, FormSize& out,
                                 WCHAR* form_name = nullptr);
// The 1-based index of the first form of that exact name when it is a
// built-in form, else 0.
[[nodiscard]] DWORD FindBuiltinFormIndex(HANDLE printer, const WCHAR* name);

// Chooses the logical and the output paper of the PDEV; the logical paper is
// turned for landscape. 1, or 0 when either cannot be placed.
[[nodiscard]] int SetupPapers(PrinterPdev& pdev);
int SelectLogicalPaper(PrinterPdev& pdev, PaperDescription& out);
[[nodiscard]] int SelectOutputPaper(PrinterPdev& pdev, const PaperDescription& logical, PaperDescription& out);
// The output paper becomes the model's default paper (for the paper region
// now in effect): 1, or 0 when the model has none.
[[nodiscard]] int RefillOutputPaperFromDefault(PrinterPdev& pdev);

}  // namespace vorlgfx
