// The accessors of the SheetState fields that the engine and the pages use,
// the sheet's model questions, and the saved backgrounds of picture controls.
// Getters answer 0 or null for a null argument.
#pragma once

#include <cstdint>

#include "controls/engine_records.h"
#include "pclcommon/model/model_features.h"

namespace vorlui {

ModelContext* GetSheetModel(HWND page);
const WCHAR* GetSheetHelpFile(HWND page);
// Copies the driver's help file into the sheet: 1; 0 when it cannot be read
// or does not fit the field (a cut path would name another file).
int LoadDriverHelpFile(SheetState* sheet);
// Keeps a copy of the printer's port name (nothing when one is kept): 1.
int LoadPortName(SheetState* sheet);
void FreePortName(SheetState* sheet);

// 1 once the sheet-level part of PSN_APPLY or PSN_RESET ran, 0 again at the
// next activation.
std::uint32_t EventGetSheetDone(const ControlEvent* event);
void EventSetSheetDone(const ControlEvent* event, std::uint32_t done);

// The page last activated, -1 for null.
PageIndex GetCurrentPageIndex(const SheetState* sheet);

// The model's 64-bit feature set, read once into the sheet.
int ReadModelFeatures(SheetState* sheet, ModelContext* model);
ModelFeatureBits GetModelFeatures(const SheetState* sheet);
// Whether the sheet's model has a feature.
bool HasFeatureFlag(const SheetState* sheet, ModelFeature feature);
// [0] 1 when the model shows U.S. units in its labels and the sheet's
// measurement unit is U.S.; [1] 1 when the model rounds range labels to tens.
void GetSheetUnitDisplayFlags(const SheetState* sheet, std::int32_t (&flags)[2]);

// The measurement unit from the user's locale on models that follow it
// (else metric).
void LoadMeasureUnit(SheetState* sheet);
std::int16_t GetMeasureUnit(const SheetState* sheet);
void SetDisplayUnit(SheetState* sheet, std::int16_t unit);
// The display unit back to the measurement unit.
void ResetDisplayUnit(SheetState* sheet);

std::int16_t GetSheetSavedValue(const SheetState* sheet);
void SetSheetSavedValue(SheetState* sheet, std::int16_t value);
// The setting whose model display name titles the next page or dialog built.
vorl::DDMID GetPendingDialogTitle(const SheetState* sheet);
void SetPendingDialogTitle(SheetState* sheet, vorl::DDMID id);
void SetSheetEditedFlag(SheetState* sheet, std::uint32_t edited);
// Page type 1 uses the printer sheet's tooltip window, other types the
// nested pages' one.
HWND GetTooltipWindow(const SheetState* sheet, std::int16_t page_type);
void SetTooltipWindow(SheetState* sheet, std::int16_t page_type, HWND window);
const WCHAR* GetSheetText(const SheetState* sheet);
// Copies the text only when its ANSI form has fewer than 128 bytes: 1; 0 otherwise.
int SetSheetText(SheetState* sheet, const WCHAR* text);
PreviewTooltipRecord* GetPreviewTooltipRecord(const SheetState* sheet);
void SetPreviewTooltipRecord(SheetState* sheet, PreviewTooltipRecord* record);
SummaryIcons* GetSummaryIconRecord(const SheetState* sheet);
void SetSummaryIconRecord(SheetState* sheet, SummaryIcons* record);
// Refuses null.
int SetFavouritesInfo(SheetState* sheet, FavouritesInfo* info);
FavouritesInfo* GetFavouritesInfo(HWND page);
FavouritesInfo* GetStateFavouritesInfo(const SheetState* sheet);

// The sheet's null-ended array of page-title copies with room for `count`
// titles: 1; 0 when memory is short. Freed with the sheet.
int AllocSheetTitleStrings(SheetState* sheet, std::int32_t count);
void FreeSheetTitleStrings(SheetState* sheet);

// Saved control backgrounds.
// Appends a record keyed by the control's id to the chain of the sheet of
// the control's page: 1; 0 when the page has no sheet or the control no id.
int RegisterControlBackground(HWND control, HDC dc, HBITMAP bitmap, std::int32_t a, std::int32_t b);
ControlBackground* FindControlBackground(HWND control);
// Unlinks the first record with that id and deletes its DC, bitmap and record.
void RemoveControlBackground(SheetState* sheet, std::int32_t control_id);
// The same for the whole chain.
void FreeControlBackgrounds(ControlBackground* chain);

}  // namespace vorlui
