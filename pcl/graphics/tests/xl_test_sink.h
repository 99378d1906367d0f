// Sinks and a fixture for the stream writer tests: bytes are captured in
// memory, and a sink can be told to refuse a given write.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "byte_compare.h"
#include "xl/xl_ops.h"
#include "xl/xl_writer.h"

namespace vorlgfx::testing {

// Keeps every byte; refuses the write numbered `fail_write` (0-based) and,
// with `fail_after`, every write after it too.
class CaptureSink : public XLByteSink {
 public:
  bool Write(const std::uint8_t* data, std::size_t size) override {
    const int n = writes++;
    if (n == fail_write || (fail_after && fail_write >= 0 && n > fail_write)) return false;
    bytes.insert(bytes.end(), data, data + size);
    return true;
  }

  std::vector<std::uint8_t> bytes;
  int writes = 0;
  int fail_write = -1;
  bool fail_after = false;
};

// A writer on a capture sink, with the state cache as a job starts a page.
class XLWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    w_ = std::make_unique<XLWriter>();
    XLAttachSink(*w_, &sink_);
    ResetXLStateCache(w_->cache);
  }

  // The bytes written since the last call.
  vtest::Bytes Take() {
    vtest::Bytes out = std::move(sink_.bytes);
    sink_.bytes.clear();
    return out;
  }

  XLWriter& w() { return *w_; }

  CaptureSink sink_;
  std::unique_ptr<XLWriter> w_;
};

}  // namespace vorlgfx::testing
