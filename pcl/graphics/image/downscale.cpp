// Area-average reduction of 24-bit images, row by row.
#include "image/downscale.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace vorlgfx {
namespace {

// Averages the source pixels under each output pixel, a whole source element weighing 256.
// BuildScaleTable works out which elements each output covers, once for columns and once for rows,
// and Prepare sets both tables up with the row buffers. ScaleRow then collects source rows until
// the current output row is covered, narrows them, merges them downwards and keeps a row the next
// output shares. The order is Init, Prepare, ScaleRow for each source row, and CopyOutputRow after
// each positive answer.
const ScaleTableEntry* Entries(const LockedBlock& table) {
  return reinterpret_cast<const ScaleTableEntry*>(table.data());
}

// One reduced element over the values at `value(k)` for source index k.
template <typename Value>
std::uint8_t Reduce(const ScaleTableEntry& e, Value value) {
  // Values 10, 20, 30 with weights 256, 256, 128 give 11520 over 640, so 18; half the divisor is
  // added to round to nearest.
  std::uint32_t sum = value(e.first) * e.first_weight;
  std::uint32_t divisor = e.first_weight;
  for (std::uint32_t k = e.first + 1u; k < e.last; ++k) {
    sum += value(k) * 256u;
    divisor += 256u;
  }
  // An entry of one element has its weight counted once, through first_weight.
  if (e.last != e.first) {
    sum += value(e.last) * e.last_weight;
    divisor += e.last_weight;
  }
  return static_cast<std::uint8_t>((sum + divisor / 2) / divisor);
}

}  // namespace

LockedBlock BuildScaleTable(std::uint32_t n, std::uint32_t m) {
  LockedBlock block;
  if (n == 0 || m == 0 || n < m || n > 0xFFFF) return block;
  if (!block.Allocate(static_cast<std::size_t>(m) * sizeof(ScaleTableEntry))) return block;
  auto* t = reinterpret_cast<ScaleTableEntry*>(block.data());
  std::uint64_t b = 0;
  std::uint32_t s = 0;
  for (std::uint32_t i = 0; i < m; ++i) {
    t[i].first = static_cast<std::uint16_t>(s);
    // Output i starts at source position s + b/m, and its first element keeps what the output
    // before left of it. For n = 5, m = 2, output 1 starts at 2.5: first 2, weight 128. As b < m,
    // the weight is at least 1.
    t[i].first_weight = static_cast<std::uint16_t>(256 - b * 256 / m);
    for (b += n; b >= m; b -= m) ++s;
  }
  for (std::uint32_t i = 0; i + 1 < m; ++i) {
    // Each output ends where the next one starts. In the 5 to 2 case output 0 ends in element 2
    // with the other 128; a next start of full weight shares nothing, so the end is the element
    // before it.
    const std::uint16_t f = t[i + 1].first, w = t[i + 1].first_weight;
    if (w == 256) {
      t[i].last = static_cast<std::uint16_t>(f - 1);
      t[i].last_weight = 256;
    } else {
      t[i].last = f;
      t[i].last_weight = static_cast<std::uint16_t>(256 - w);
    }
  }
  t[m - 1].last = static_cast<std::uint16_t>(n - 1);
  t[m - 1].last_weight = 256;
  return block;
}

bool DownscalerState::Init(std::uint32_t dpi_x, std::uint32_t dpi_y, std::uint32_t target_dpi) {
  if (dpi_x == 0 || dpi_y == 0 || target_dpi == 0) return false;
  dpi_x_ = dpi_x;
  dpi_y_ = dpi_y;
  target_ = target_dpi;
  on_ = true;
  return true;
}

bool DownscalerState::ComputeSize(std::uint32_t src_w, std::uint32_t src_h, std::uint32_t dest_w,
                                  std::uint32_t dest_h, std::uint32_t& new_w, std::uint32_t& new_h) const {
  if (!on_ || src_w == 0 || src_h == 0 || dest_w == 0 || dest_h == 0) return false;
  auto size = [&](std::uint32_t src, std::uint32_t dest, std::uint32_t dpi) {
    std::uint32_t n = static_cast<std::uint32_t>(std::uint64_t{dest} * target_ / dpi);
    if (n == 0) n = 1;
    // The added 1 keeps the ratio in range after the division truncates: a source of 27 gives 2,
    // ratio 13, where 27 / 14 = 1 would leave 27.
    if (src / n > kDownscaleMaxRatio) n = src / kDownscaleMaxRatio + 1;
    return std::min(n, src);
  };
  new_w = size(src_w, dest_w, dpi_x_);
  new_h = size(src_h, dest_h, dpi_y_);
  return true;
}

bool DownscalerState::Prepare(std::uint32_t src_w, std::uint32_t src_h, std::uint32_t new_w, std::uint32_t new_h) {
  // Cleared first, so that after a failure ScaleRow refuses rows.
  prepared_ = false;
  if (!on_ || src_w == 0 || src_h == 0 || new_w == 0 || new_h == 0) return false;
  // Table entries hold source indices in 16 bits.
  if (new_w > src_w || new_h > src_h || src_w > 0xFFFF || src_h > 0xFFFF) return false;
  if (src_w / new_w > kDownscaleMaxRatio || src_h / new_h > kDownscaleMaxRatio) return false;
  src_w_ = src_w;
  src_h_ = src_h;
  new_w_ = new_w;
  new_h_ = new_h;
  src_row_ = std::size_t{src_w} * 3;
  new_row_ = std::size_t{new_w} * 3;
  htable_ = BuildScaleTable(src_w, new_w);
  vtable_ = BuildScaleTable(src_h, new_h);
  if (htable_.empty() || vtable_.empty()) return false;
  if (!rows_.Allocate(kDownscaleRows * (src_row_ + new_row_) + new_row_)) return false;
  buffered_ = 0;
  next_out_ = 0;
  taken_ = 0;
  prepared_ = true;
  return true;
}

void DownscalerState::ReduceRowHorizontal(const std::uint8_t* in, std::uint8_t* out) const {
  if (new_w_ == src_w_) {
    std::memcpy(out, in, new_row_);
    return;
  }
  const ScaleTableEntry* t = Entries(htable_);
  for (std::uint32_t i = 0; i < new_w_; ++i) {
    for (int c = 0; c < 3; ++c) out[3 * i + c] = Reduce(t[i], [&](std::uint32_t k) { return in[3 * k + c]; });
  }
}

// The entry counts rows of the whole image, while buffer slot 0 holds row e.first, hence the
// subtraction.
void DownscalerState::ReduceRowsVertical(const ScaleTableEntry& e) {
  std::uint8_t* out = Output();
  for (std::size_t x = 0; x < new_row_; ++x)
    out[x] = Reduce(e, [&](std::uint32_t k) { return Reduced(k - e.first)[x]; });
}

int DownscalerState::ScaleRow(const std::uint8_t* row, std::size_t length) {
  if (!prepared_ || !row || length < src_row_ || next_out_ >= new_h_) return -1;
  if (buffered_ == kDownscaleRows) return -1;
  std::memcpy(Source(buffered_), row, src_row_);
  ++buffered_;
  ++taken_;
  const ScaleTableEntry& e = Entries(vtable_)[next_out_];
  // The row just taken has index taken_ - 1. Reducing 5 rows to 2, rows 0 and 1 answer 0, row 2
  // finishes the first output and row 4 the second.
  if (taken_ - 1 < e.last) return 0;
  for (std::size_t k = 0; k < buffered_; ++k) ReduceRowHorizontal(Source(k), Reduced(k));
  if (new_h_ == src_h_) {
    std::memcpy(Output(), Reduced(0), new_row_);
    buffered_ = 0;
  } else {
    ReduceRowsVertical(e);
    // A partial last weight means the next output starts in this same row, so it moves to slot 0
    // to keep that slot at the next entry's first.
    if (e.last_weight != 256) {
      // The last source row belongs to the next output row too.
      std::memcpy(Source(0), Source(buffered_ - 1), src_row_);
      buffered_ = 1;
    } else {
      buffered_ = 0;
    }
  }
  ++next_out_;
  return static_cast<int>(new_row_);
}

// The row stays until ScaleRow finishes another, which overwrites it.
std::size_t DownscalerState::CopyOutputRow(std::uint8_t* out, std::size_t length) const {
  if (!prepared_ || !out) return 0;
  const std::size_t n = std::min(length, new_row_);
  std::memcpy(out, Output(), n);
  return n;
}

bool DecideImageDownscale(const DownscaleSettings& settings, DownscaleChoice& choice, std::uint32_t source_bpp,
                          std::uint32_t src_w, std::uint32_t src_h, std::uint32_t dest_w, std::uint32_t dest_h,
                          int constant, std::uint8_t rop3) {
  choice.on = false;
  if (constant != 2 || rop3 != 0xCC) return false;
  if (source_bpp != 16 && source_bpp != 24 && source_bpp != 32) return false;
  if (settings.on == 0 || settings.target_dpi == 0) return false;
  choice.state.reset(new (std::nothrow) DownscalerState);
  if (!choice.state) return false;
  if (!choice.state->Init(settings.device_dpi_x, settings.device_dpi_y, settings.target_dpi)) return false;
  std::uint32_t w = 0, h = 0;
  if (!choice.state->ComputeSize(src_w, src_h, dest_w, dest_h, w, h)) return false;
  // ComputeSize caps both sizes at the source, so this means neither direction shrinks; one that
  // does is enough.
  if (w >= src_w && h >= src_h) return false;
  choice.on = true;
  choice.new_width = w;
  choice.new_height = h;
  return true;
}

}  // namespace vorlgfx
