// The job state the sequencer keeps in the PDEV: its flags, the page store
// flags, the counters of sheets, sides and logical pages, and the writer
// with its sink.
#pragma once

#include <cstdint>

#include "pagecolor/page_color.h"
#include "vorldata/setting_ids.h"
#include "vplat/windows.h"
#include "xl/xl_writer.h"

namespace vorlgfx {

// JobFlags.
inline constexpr std::uint32_t kJobStarted = 0x0001;
inline constexpr std::uint32_t kJobOutputOpen = 0x0002;
inline constexpr std::uint32_t kJobSideOpen = 0x0004;
inline constexpr std::uint32_t kJobLogicalPageOpen = 0x0008;
inline constexpr std::uint32_t kJobSettingsChanged = 0x0040;
inline constexpr std::uint32_t kJobAborted = 0x8000;

// PageStoreFlags: recording is on, a stored page is open, and the kind of
// the open stored page in bits 0x003E.
inline constexpr std::uint32_t kStoreRecording = 0x8000;
inline constexpr std::uint32_t kStorePageOpen = 0x0001;
inline constexpr std::uint32_t kStoreKindBits = 0x003E;
// Kinds of stored pages.
inline constexpr std::uint32_t kStoredReplay = 2;
inline constexpr std::uint32_t kStoredColorHeld = 4;
inline constexpr std::uint32_t kStoredColorHeldReplay = 6;
inline constexpr std::uint32_t kStoredPoster = 38;
inline constexpr std::uint32_t kStoredBooklet = 62;
// Tests of the flags (all bits set): what is recorded instead of written.
inline constexpr std::uint32_t kStorePageStartEntry = 0x8005;  // kinds 4, 6, 38, 62: BeginPage
inline constexpr std::uint32_t kStorePageEndEntry = 0x8009;    // kind 62: EndPage
inline constexpr std::uint32_t kStoreSideEndMarker = 0x8011;   // kind 62: the side's end
inline constexpr std::uint32_t kStoreTransformEntry = 0x8021;  // kinds 38, 62: page transforms

struct OutputChannel;

// The stream writer's sink: the job's output channel.
class ChannelSink : public XLByteSink {
 public:
  OutputChannel* channel = nullptr;
  // While set, the stream goes there instead: nowhere, for the document of
  // a fax of which only the cover page is sent.
  XLByteSink* divert = nullptr;
  bool Write(const std::uint8_t* data, std::size_t size) override;
};

// Two words set together: the job identity pair holds the spooler's job id
// and the answer of the job identity step.
struct ValuePair {
  DWORD value;
  DWORD second;
};
// {value, 0}.
inline void InitValuePair(ValuePair& pair, DWORD value) { pair = ValuePair{value, 0}; }

struct JobState {
  std::uint32_t flags;
  std::uint32_t page_store_flags;
  std::int32_t color_state;  // 0 unknown, 1 monochrome, 2 colour
  PageColorTable color_table;  // the colours of the current side
  std::int32_t color_class;    // the class of the colour tested last
  std::uint16_t sheets_done;
  std::uint16_t sides_done;  // also the index of the next stored page
  std::uint16_t logical_pages;
  std::uint16_t nup_slot;       // the next logical page's place on the side
  std::uint16_t side_in_sheet;  // 0 front next, 1 back next
  std::uint16_t first_stored_page;
  std::uint16_t stored_pages;
  std::uint32_t watermark_pass;
  std::uint32_t stamp_pass;
  std::uint32_t feed_turned;
  std::uint32_t custom_paper;
  std::int16_t color_count;
  std::int16_t tray_value;  // the input tray of the last BeginPage
  std::int32_t color_source;
  std::uint32_t second_pass_page;
  ValuePair identity;  // the spooler's job id and the identity step's answer
  DWORD start_tick;
  bool failed;        // a step of the job failed: its end reports it
  bool session_open;  // BeginSession is out
  bool side_pushed_gs;  // the side's recorded start pushed the graphics state
  bool side_begun;      // the open side's BeginPage went to the printer, not into the store
  std::int16_t pattern_id;  // the id of the raster pattern defined last
  // The settings as they were when the output opened: the job header reads them.
  std::uint8_t saved_settings[vorl::kSettingsBlockSize];
  ChannelSink sink;
  XLWriter writer;
};

}  // namespace vorlgfx
