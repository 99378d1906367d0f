// The settings behind the pictures and summaries: the item without a
// control that every page showing them carries, so that the page keeps
// their values current.
#pragma once

#include <iterator>

#include "controls/engine_records.h"
#include "vorldata/setting_ids.h"

namespace vorlui {

// Gathers forty settings, each paired with 0, into one constant item that stands for no control
// and has kTypeNone as its type. The item takes both its count and its pointer from this array, so
// a new entry reaches it without a change to the item itself. Both are inline constexpr, so the
// source files that include them share one array and one item.
inline constexpr ControlOption kPictureSettings[] = {
    {vorl::DDMID::PaperSize, 0},        {vorl::DDMID::OutputPaper, 0},       {vorl::DDMID::LayoutOrientation, 0},
    {vorl::DDMID::Orientation, 0},      {vorl::DDMID::Collate, 0},           {vorl::DDMID::Duplex, 0},
    {vorl::DDMID::ColorMode, 0},        {vorl::DDMID::SecondSourceOn, 0},    {vorl::DDMID::PagesPerSheet, 0},
    {vorl::DDMID::NupOrder, 0},         {vorl::DDMID::PageLayout, 0},        {vorl::DDMID::PosterTiles, 0},
    {vorl::DDMID::PosterCutLines, 0},   {vorl::DDMID::WatermarkName, 0},     {vorl::DDMID::BookletBinding, 0},
    {vorl::DDMID::BookletMode, 0},      {vorl::DDMID::StaplePosition, 0},    {vorl::DDMID::PunchPosition, 0},
    {vorl::DDMID::PaperPathSide, 0},    {vorl::DDMID::PaperPathPunch, 0},    {vorl::DDMID::PictureFinishingState, 0},
    {vorl::DDMID::PaperPathDirection, 0}, {vorl::DDMID::HalfTurn, 0},        {vorl::DDMID::SecondSourceMode, 0},
    {vorl::DDMID::PunchVariantA, 0},    {vorl::DDMID::FinisherVariant, 0},   {vorl::DDMID::BookletSubsetJobs, 0},
    {vorl::DDMID::CoverSheet, 0},       {vorl::DDMID::SecondSourceChoice, 0}, {vorl::DDMID::ResetPerPage, 0},
    {vorl::DDMID::FinishingOverlay, 0}, {vorl::DDMID::ChoiceSelector, 0},    {vorl::DDMID::ChoiceA, 0},
    {vorl::DDMID::ChoiceB, 0},          {vorl::annotation_item(0), 0},       {vorl::annotation_item(1), 0},
    {vorl::annotation_item(2), 0},      {vorl::annotation_item(3), 0},       {vorl::annotation_item(4), 0},
    {vorl::annotation_item(5), 0},
};
// The 34 settings named one by one and annotation_item(0) to annotation_item(5) make 40. Adding or
// dropping an entry stops the build here until the number is changed as well.
static_assert(std::size(kPictureSettings) == 40);

// The item itself.
inline constexpr ControlItem kPictureSettingsItem{kNone, static_cast<std::int32_t>(std::size(kPictureSettings)),
                                                  kPictureSettings, kTypeNone, nullptr, nullptr, kNone, kNone,
                                                  nullptr};

}  // namespace vorlui
