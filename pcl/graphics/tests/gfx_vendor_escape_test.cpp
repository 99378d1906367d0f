// The vendor escapes on a printer DC, sent as an application sends them:
// every sub-code with its answer and its refusals, the overrides reaching the
// job and leaving the settings as they were, and the answers bounded by the
// buffers the application gave.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "escape/vendor_escapes.h"
#include "gfx_fixture.h"
#include "pclcommon/devmode/printer_data_upgrade.h"
#include "vplat/bytes.h"

namespace vorlgfx::testing {
namespace {

using vorl::DDMID;
using Bytes = std::vector<std::uint8_t>;

constexpr int kFill = 0xA5;  // what the output buffers hold before the escape

// {u32 size, u16 kind or code, u16 function or value}.
Bytes Request(std::uint16_t code, std::uint16_t value, std::uint32_t size = 8) {
  vbytes::ByteWriter w;
  w.u32(size).u16(code).u16(value);
  return w.take();
}
Bytes U16(std::uint16_t v) { return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)}; }
// {u32 n, then `given` bytes of data}.
Bytes Block(std::uint32_t n, std::size_t given) {
  vbytes::ByteWriter w;
  w.u32(n);
  for (std::size_t i = 0; i < given; ++i) w.u8(static_cast<std::uint8_t>(i + 1));
  return w.take();
}

class VendorEscapeTest : public GfxDcTest {
 protected:
  // A DC whose job protocol is 2.1 (or 2.0) and whose settings may ask the
  // user interface for the PJL headers.
  void MakeVendorDc(std::uint32_t protocol = 0x02010000, bool ui_headers = false) {
    Set(DDMID::UseJobProtocol, 1);
    Set(DDMID::UiBuildsPjlHeaders, ui_headers ? 1 : 0);
    ASSERT_EQ(View().SetNumber(DDMID::ProtocolVersion, protocol), SettingStatus::Ok);
    PRINTER_DEFAULTSW admin{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterW(printer_name_.data(), &printer, &admin));
    const int saved = SavePrinterData(printer, record_.data(), 1);
    ClosePrinter(printer);
    ASSERT_TRUE(saved);
    ASSERT_TRUE(MakeDc(true));
  }

  // An escape with an input of exactly `in` and an output of exactly
  // `out_bytes` (filled with kFill), both on the heap, so that a read or
  // write beyond either is a fault the sanitizer build reports. A null
  // input with `no_input`.
  int Send(VendorEscapeCode code, const Bytes& in, std::size_t out_bytes = 0, bool no_input = false) {
    std::unique_ptr<std::uint8_t[]> in_copy(no_input ? nullptr : new std::uint8_t[in.size() + 1]);
    if (!no_input) std::memcpy(in_copy.get(), in.data(), in.size());
    std::unique_ptr<std::uint8_t[]> out(out_bytes ? new std::uint8_t[out_bytes] : nullptr);
    if (out_bytes) std::memset(out.get(), kFill, out_bytes);
    const int r = ExtEscape(dc_, static_cast<int>(to_u32(code)), static_cast<int>(in.size()),
                            reinterpret_cast<LPCSTR>(in_copy.get()), static_cast<int>(out_bytes),
                            reinterpret_cast<LPSTR>(out.get()));
    out_.assign(out.get(), out.get() + out_bytes);
    return r;
  }

  int Query(std::uint16_t code) {
    return ExtEscape(dc_, QUERYESCSUPPORT, 2, reinterpret_cast<LPCSTR>(&code), 0, nullptr);
  }

  std::uint32_t KeptDataSize() {
    std::uint8_t size[4] = {};
    const std::uint16_t selector = 0;
    EXPECT_EQ(Escape(PrivateEscapeCode::ApplicationDataQuery, &selector, 2, size, 4), 1);
    return vbytes::load_u32(size);
  }

  std::vector<std::uint8_t> ReadSettingsBlock() {
    std::vector<std::uint8_t> block(vorl::kSettingsBlockSize);
    EXPECT_EQ(Escape(PrivateEscapeCode::ReadSettings, nullptr, 0, block.data(), block.size()), 1);
    return block;
  }

  Bytes out_;
};

// One escape of a sequence and what it must answer; `out` when given is
// what the whole output buffer must hold afterwards (kFill where nothing may
// be written).
struct Step {
  const char* name;
  VendorEscapeCode code;
  Bytes in;
  std::size_t out_bytes = 0;
  int answer = 1;
  std::optional<Bytes> out = std::nullopt;
  bool no_input = false;
};

// The 18-byte answer of a function query: the caller's first word left as
// it was, then the row.
Bytes FunctionAnswer(std::uint16_t escape, std::uint32_t capability, std::uint32_t word2, std::uint32_t word3,
                     std::uint8_t first = kFill) {
  vbytes::ByteWriter w;
  w.u8(first).u8(kFill).u8(kFill).u8(kFill);
  w.u16(escape).u32(capability).u32(word2).u32(word3);
  return w.take();
}
Bytes Filled(std::size_t n) { return Bytes(n, kFill); }

TEST_F(VendorEscapeTest, EverySubCodeAnswersOrRefuses) {
  MakeVendorDc();
  using C = VendorEscapeCode;
  const Step steps[] = {
      // Switched off, every function but the control escape answers 0.
      {"page mode while off", C::PageMode, U16(0x1201), 0, 0},
      {"duplex query while off", C::DuplexNup, Request(0x1301, 0), 2, 0, Filled(2)},
      {"data block while off", C::ApplicationData, Block(4, 4), 0, 0},
      {"image while off", C::ImagePassthrough, Bytes(40, 0), 0, 0},
      {"reserved 4213", C::Reserved4213, Request(0, 0), 0, 0},
      {"reserved 4215", C::Reserved4215, Request(0, 0), 0, 0},
      // The control escape.
      {"control without input", C::Control, {}, 0, -1, std::nullopt, true},
      {"control of 7 bytes", C::Control, Bytes(7, 0), 0, -1},
      {"control whose size word is 9", C::Control, Request(1, 0, 9), 0, -4},
      {"unknown kind", C::Control, Request(4, 0), 0, -2},
      {"on", C::Control, Request(1, 0), 0, 1},
      {"query of the control function", C::Control, Request(3, 0x1101), 18, 1, FunctionAnswer(4209, 15, 0xFF00, 0xFF00)},
      {"query of the image function at 2.1", C::Control, Request(3, 0x1102), 18, 1, FunctionAnswer(4210, 16, 0, 0)},
      {"query of the page mode", C::Control, Request(3, 0x1103), 18, 1, FunctionAnswer(4211, 31, 0, 0)},
      {"query of duplex and N-up", C::Control, Request(3, 0x1104), 18, 1, FunctionAnswer(4212, 799, 139, 0)},
      {"query of function 0x1105", C::Control, Request(3, 0x1105), 18, 1, FunctionAnswer(4213, 0, 0, 0)},
      {"query of function 0x1107", C::Control, Request(3, 0x1107), 18, 1, FunctionAnswer(4215, 0, 0, 0)},
      {"query of an unknown function", C::Control, Request(3, 0x1108), 18, -3, Filled(18)},
      {"query into 17 bytes", C::Control, Request(3, 0x1101), 17, -4, Filled(17)},
      {"query into 20 bytes not saying 18", C::Control, Request(3, 0x1101), 20, -4, Filled(20)},
      {"query without an output buffer", C::Control, Request(3, 0x1101), 0, -1},
      {"identity into 4 bytes", C::Control, Request(0x6585, 0), 4, 1, Bytes{'V', 'P', 'L', '2'}},
      {"identity into 3 bytes", C::Control, Request(0x6585, 0), 3, -4, Filled(3)},
      {"identity without an output buffer", C::Control, Request(0x6585, 0), 0, -1},
      // The page mode: on and off only before the document starts, the
      // modes only while it is on.
      {"page mode without input", C::PageMode, {}, 0, -1, std::nullopt, true},
      {"page mode code below the range", C::PageMode, U16(0x1200), 0, -3},
      {"page mode code above the range", C::PageMode, U16(0x1206), 0, -3},
      {"mode 1 while the page mode is off", C::PageMode, U16(0x1203), 0, -6},
      {"page mode on", C::PageMode, U16(0x1201), 0, 1},
      {"mode 2", C::PageMode, U16(0x1204), 0, 1},
      // Duplex and N-up.
      {"duplex without input", C::DuplexNup, {}, 0, -1, std::nullopt, true},
      {"duplex request whose size word is 9", C::DuplexNup, Request(0x1301, 0, 9), 2, -4, Filled(2)},
      {"duplex query", C::DuplexNup, Request(0x1301, 0), 2, 1, U16(0x1311)},
      {"duplex query into one byte", C::DuplexNup, Request(0x1301, 0), 1, -4, Filled(1)},
      {"duplex query without output", C::DuplexNup, Request(0x1301, 0), 0, -4},
      {"long-edge duplex", C::DuplexNup, Request(0x1302, 0x1312), 0, 1},
      {"an unknown duplex value", C::DuplexNup, Request(0x1302, 0x1315), 0, -5},
      {"duplex query, the override not in force yet", C::DuplexNup, Request(0x1301, 0), 2, 1, U16(0x1311)},
      {"N-up query", C::DuplexNup, Request(0x1303, 0), 2, 1, U16(1)},
      {"N-up 8", C::DuplexNup, Request(0x1304, 8), 0, 1},
      {"N-up 3", C::DuplexNup, Request(0x1304, 3), 0, -5},
      {"N-up query, the override not in force yet", C::DuplexNup, Request(0x1303, 0), 2, 1, U16(1)},
      {"N-up overrides removed", C::DuplexNup, Request(0x1304, 0), 0, 1},
      {"an unknown code", C::DuplexNup, Request(0x1305, 0), 0, -3},
      // The application's data block.
      {"data without input", C::ApplicationData, {}, 0, -1, std::nullopt, true},
      {"data shorter than its length", C::ApplicationData, Block(10, 9), 0, -1},
      {"data beyond the largest block", C::ApplicationData, Block(0xFFFD, 0xFFFD), 0, -4},
      {"a block of 6 bytes", C::ApplicationData, Block(6, 6), 0, 1},
      {"reserved 4213 while on", C::Reserved4213, Request(0, 0), 0, 0},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    EXPECT_EQ(Send(s.code, s.in, s.out_bytes, s.no_input), s.answer);
    if (s.out) {
      EXPECT_EQ(out_, *s.out);
    }
  }
  EXPECT_EQ(KeptDataSize(), 6u);
  // Without a duplex field in the DEVMODE only simplex can be asked for.
  EditSettings([](const SettingsView& s) {
    ASSERT_EQ(s.SetNumber(DDMID::Fields, s.Int(DDMID::Fields).value_or(0) & ~DM_DUPLEX), SettingStatus::Ok);
  });
  EXPECT_EQ(Send(VendorEscapeCode::DuplexNup, Request(0x1302, 0x1312)), -6);
  EXPECT_EQ(Send(VendorEscapeCode::DuplexNup, Request(0x1302, 0x1313)), -6);
  EXPECT_EQ(Send(VendorEscapeCode::DuplexNup, Request(0x1302, 0x1311)), 1);
  // A block of one to three bytes drops the one kept.
  EXPECT_EQ(Send(VendorEscapeCode::ApplicationData, Block(2, 2)), -1);
  EXPECT_EQ(KeptDataSize(), 0u);
  EXPECT_EQ(Send(VendorEscapeCode::ApplicationData, Block(0, 0)), 1);
  EXPECT_EQ(KeptDataSize(), 0u);

  // The job-mode state vorlui carries across the document events.
  std::uint8_t mode[kJobModeBytes] = {};
  ASSERT_EQ(Escape(PrivateEscapeCode::ReadJobMode, nullptr, 0, mode, sizeof mode), 1);
  EXPECT_EQ(vbytes::load_u32(mode), 1u);      // enabled
  EXPECT_EQ(vbytes::load_u32(mode + 4), 1u);  // page mode on
  EXPECT_EQ(vbytes::load_u16(mode + 8), 2u);  // mode 2

  // Once the document has started the page mode stays as it is.
  DOCINFOW di{sizeof(DOCINFOW), u"Vendor", nullptr, nullptr, 0};
  ASSERT_GT(StartDocW(dc_, &di), 0);
  EXPECT_EQ(Send(VendorEscapeCode::PageMode, U16(0x1202)), -6);
  EXPECT_EQ(Send(VendorEscapeCode::PageMode, U16(0x1205)), 1);
  AbortDoc(dc_);

  // Switched off again.
  EXPECT_EQ(Send(VendorEscapeCode::Control, Request(2, 0)), 1);
  EXPECT_EQ(Send(VendorEscapeCode::DuplexNup, Request(0x1301, 0), 2), 0);
}

TEST_F(VendorEscapeTest, QueriesAnswerTheEnabledFlag) {
  MakeVendorDc();
  struct Case {
    std::uint16_t code;
    int off, on;
  };
  const Case cases[] = {{4209, 1, 1}, {4210, 0, 1}, {4211, 0, 1}, {4212, 0, 1},
                        {4213, 0, 0}, {4215, 0, 0}, {4216, 0, 1}, {4214, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(Query(c.code), c.off);
  }
  ASSERT_EQ(Send(VendorEscapeCode::Control, Request(1, 0)), 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(Query(c.code), c.on);
  }
}

TEST_F(VendorEscapeTest, WhatTheProtocolAndSettingsOffer) {
  struct Case {
    const char* name;
    std::uint32_t protocol;
    bool ui_headers;
    std::uint16_t function;
    int answer;
    std::uint32_t capability;
  };
  const Case cases[] = {
      {"the image at 2.0 takes the second row", 0x02000000, false, 0x1102, 1, 0},
      {"the image at 2.1 takes the first", 0x02010000, false, 0x1102, 1, 16},
      {"the page mode needs 2.1", 0x02000000, false, 0x1103, -3, 0},
      {"the image is not offered when the UI builds the headers", 0x02010000, true, 0x1102, -3, 0},
      {"a protocol above 2.1 is read as 2.1", 0x03000000, false, 0x1103, 1, 31},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeVendorDc(c.protocol, c.ui_headers);
    ASSERT_EQ(Send(VendorEscapeCode::Control, Request(1, 0)), 1);
    ASSERT_EQ(Send(VendorEscapeCode::Control, Request(3, c.function), 18), c.answer);
    if (c.answer == 1) {
      EXPECT_EQ(vbytes::load_u32(out_.data() + kFunctionAnswerCapability), c.capability);
    }
    DeleteDC(dc_);
    dc_ = nullptr;
  }
}

TEST_F(VendorEscapeTest, OverridesActOnTheJobAndAreTakenBack) {
  Set(DDMID::ColorMode, 2);
  MakeVendorDc();
  ASSERT_EQ(Send(VendorEscapeCode::Control, Request(1, 0)), 1);
  ASSERT_EQ(Send(VendorEscapeCode::DuplexNup, Request(0x1302, 0x1312)), 1);
  ASSERT_EQ(Send(VendorEscapeCode::DuplexNup, Request(0x1304, 2)), 1);
  ASSERT_EQ(Send(VendorEscapeCode::PageMode, U16(0x1201)), 1);
  DOCINFOW di{sizeof(DOCINFOW), u"Overridden", nullptr, nullptr, 0};
  job_ = StartDocW(dc_, &di);
  ASSERT_GT(job_, 0);
  // The job's settings as the user interface handed them over: the overrides
  // act once the job output opens.
  const std::vector<std::uint8_t> before = ReadSettingsBlock();
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(Page([](HDC dc) { Rectangle(dc, 100, 100, 600, 400); }));
  // While the job runs the settings carry the overrides.
  const std::vector<std::uint8_t> during = ReadSettingsBlock();
  EXPECT_NE(during, before);
  const SettingsView running = SettingsView::OfBlock(const_cast<std::uint8_t*>(during.data()), record_.data());
  EXPECT_EQ(running.Int(DDMID::Duplex).value_or(0), DMDUP_VERTICAL);
  EXPECT_EQ(running.Int(DDMID::PagesPerSheet).value_or(0), 2);
  EXPECT_EQ(running.Int(DDMID::NupOrder).value_or(-1), 1);
  // The page mode makes the colour mode automatic.
  EXPECT_EQ(running.Int(DDMID::ColorMode).value_or(-1), 0);
  const vtest::Bytes stream = Finish();
  const auto decoded = vtest::xl::DecodeJob(stream);
  ASSERT_TRUE(decoded.ok) << decoded.error;
  // Two pages a side: four pages on two sides.
  int begin_pages = 0;
  for (const auto& op : decoded.job.ops) begin_pages += op.op() == vtest::xl::XLOperator::BeginPage;
  EXPECT_EQ(begin_pages, 2);
  bool duplex_line = false;
  for (const auto& line : decoded.job.header) duplex_line |= line.text == "@PJL SET DUPLEX=ON";
  EXPECT_TRUE(duplex_line);
  // The job's end gave the settings back.
  EXPECT_EQ(ReadSettingsBlock(), before);
  EXPECT_RENDERS(stream, 2, "vendor-overrides");
}

}  // namespace
}  // namespace vorlgfx::testing
