// Reduction of 24-bit source images to the job's target resolution by area
// averaging with 8-bit weights: along the rows first, then down the
// columns, row by row while the image is extracted, holding at most 16
// source rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "image/locked_block.h"

namespace vorlgfx {

// The most source rows one output row can need, and the largest reduction
// (source / new, integer division) that keeps within them.
inline constexpr std::size_t kDownscaleRows = 16;
inline constexpr std::uint32_t kDownscaleMaxRatio = 14;

// One output pixel (or row): the source elements from `first` to `last`,
// the first and the last with their own weight (1 to 256) and those
// between with 256.
struct ScaleTableEntry {
  std::uint16_t first;
  std::uint16_t first_weight;
  std::uint16_t last;
  std::uint16_t last_weight;
};
static_assert(sizeof(ScaleTableEntry) == 8);

// The table of `m` outputs over `n` source elements; empty when n < m, or
// either is 0, or the memory cannot be had.
[[nodiscard]] LockedBlock BuildScaleTable(std::uint32_t n, std::uint32_t m);

// The settings a reduction is decided by, read as applicable: the switch
// (ReductionOn), the target resolution (350) and the device resolution
// across and down (20, 21).
struct DownscaleSettings {
  std::uint32_t on = 0;
  std::uint32_t target_dpi = 0;
  std::uint32_t device_dpi_x = 0;
  std::uint32_t device_dpi_y = 0;
};

class DownscalerState {
 public:
  // InitDownscale with mode 1: false when a resolution is 0.
  [[nodiscard]] bool Init(std::uint32_t dpi_x, std::uint32_t dpi_y, std::uint32_t target_dpi);
  bool on() const { return on_; }

  // The new size for a source drawn `dest_w` x `dest_h` device pixels:
  // dest x target / device resolution, at least 1; a reduction beyond 14
  // becomes source / 14 + 1; never larger than the source. False for a zero
  // size or a state that is off.
  [[nodiscard]] bool ComputeSize(std::uint32_t src_w, std::uint32_t src_h, std::uint32_t dest_w,
                                 std::uint32_t dest_h, std::uint32_t& new_w, std::uint32_t& new_h) const;

  // The tables and row buffers for the sizes: false when a size is 0, the
  // image would grow in either direction, a ratio exceeds 14 or the memory
  // cannot be had.
  [[nodiscard]] bool Prepare(std::uint32_t src_w, std::uint32_t src_h, std::uint32_t new_w,
                             std::uint32_t new_h);
  // Prepared again for the same sizes, to take the image's rows from the start.
  [[nodiscard]] bool Restart() { return Prepare(src_w_, src_h_, new_w_, new_h_); }

  // Takes the next 24-bit source row (at least source width x 3 bytes):
  // the bytes of a finished output row (new width x 3), 0 while more source
  // rows are needed, -1 when the state is not prepared or 16 rows are held.
  [[nodiscard]] int ScaleRow(const std::uint8_t* row, std::size_t length);
  // Copies at most new width x 3 bytes of the finished output row.
  std::size_t CopyOutputRow(std::uint8_t* out, std::size_t length) const;

  std::uint32_t new_width() const { return new_w_; }
  std::uint32_t new_height() const { return new_h_; }

 private:
  void ReduceRowHorizontal(const std::uint8_t* in, std::uint8_t* out) const;
  void ReduceRowsVertical(const ScaleTableEntry& e);
  std::uint8_t* Source(std::size_t k) const { return rows_.data() + k * src_row_; }
  std::uint8_t* Reduced(std::size_t k) const { return rows_.data() + kDownscaleRows * src_row_ + k * new_row_; }
  std::uint8_t* Output() const { return rows_.data() + kDownscaleRows * (src_row_ + new_row_); }

  bool on_ = false;
  bool prepared_ = false;
  std::uint32_t dpi_x_ = 0, dpi_y_ = 0, target_ = 0;
  std::uint32_t src_w_ = 0, src_h_ = 0, new_w_ = 0, new_h_ = 0;
  std::size_t src_row_ = 0, new_row_ = 0;
  std::size_t buffered_ = 0;     // source rows held
  std::uint32_t next_out_ = 0;   // index of the output row being made
  std::uint32_t taken_ = 0;      // source rows taken in all
  LockedBlock rows_;             // 16 source rows, 16 reduced rows, the output row
  LockedBlock htable_;
  LockedBlock vtable_;
};

// DownscaleChoice: whether the image is reduced, its state and new size.
struct DownscaleChoice {
  bool on = false;
  std::unique_ptr<DownscalerState> state;
  std::uint32_t new_width = 0;
  std::uint32_t new_height = 0;
};

// DecideImageDownscale: only for SRCCOPY blts (constant argument 2, ROP3
// 0xCC) of 16, 24 or 32-bit sources, with the switch and the target
// resolution both set. The choice holds the state whenever one was made;
// true when the image is to be reduced (a new size below the source in
// either direction).
[[nodiscard]] bool DecideImageDownscale(const DownscaleSettings& settings, DownscaleChoice& choice,
                                        std::uint32_t source_bpp, std::uint32_t src_w, std::uint32_t src_h,
                                        std::uint32_t dest_w, std::uint32_t dest_h, int constant, std::uint8_t rop3);

}  // namespace vorlgfx
