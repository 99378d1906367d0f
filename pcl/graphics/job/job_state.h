// The job state the sequencer keeps in the PDEV: its flags, counters and
// the names and times of the job.
#pragma once

#include <cstdint>

#include "vplat/windows.h"
#include "xl_writer.h"

namespace vorlgfx {

// JobFlags.
inline constexpr std::uint32_t kJobStarted = 0x0001;
inline constexpr std::uint32_t kJobOutputOpen = 0x0002;
inline constexpr std::uint32_t kJobSideOpen = 0x0004;
inline constexpr std::uint32_t kJobLogicalPageOpen = 0x0008;
inline constexpr std::uint32_t kJobSettingsChanged = 0x0040;
inline constexpr std::uint32_t kJobAborted = 0x8000;

inline constexpr std::size_t kJobNameChars = 260;

struct OutputChannel;

// The stream writer's sink: the job's output channel.
class ChannelSink : public XLByteSink {
 public:
  OutputChannel* channel = nullptr;
  bool Write(const std::uint8_t* data, std::size_t size) override;
};

struct JobState {
  std::uint32_t flags;
  std::uint32_t page_store_flags;
  std::uint16_t sheets_done;
  std::uint16_t sides_done;
  std::uint16_t logical_pages;
  DWORD job_id;
  DWORD identity_answer;
  DWORD start_tick;
  std::uint32_t protocol;  // the job protocol word, clamped
  bool two_piece_trailer;
  bool failed;        // a step of the job failed: its end reports it
  bool session_open;  // BeginSession is out
  WCHAR document[kJobNameChars + 1];
  WCHAR output[kJobNameChars + 1];
  ChannelSink sink;
  XLWriter writer;
};

}  // namespace vorlgfx
