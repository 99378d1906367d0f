// JPEG images an application sends with escape 4210, read back from the
// spooled stream: the JPEG bytes come back byte for byte after ReadImage and
// decode to the picture that was sent, placed and turned as asked; parts
// that would put the stream out of step are refused, and an image left
// unfinished is ended so that the stream still reads and renders.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "escape/vendor_escapes.h"
#include "gfx_fixture.h"
#include "pclcommon/devmode/printer_data_upgrade.h"
#include "vplat/bytes.h"
#include "xl_image.h"

// After the platform's headers, whose TRUE and FALSE it would otherwise take.
#include <jpeglib.h>

namespace vorlgfx::testing {
namespace {

using vorl::DDMID;
using vtest::xl::Operation;
using vtest::xl::XLAttribute;
using vtest::xl::XLOperator;
using Bytes = std::vector<std::uint8_t>;

// A JPEG of `components` (1 or 3) made with libjpeg: a colour ramp, or a
// gray one.
Bytes EncodeJpeg(int width, int height, int components) {
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = static_cast<JDIMENSION>(width);
  c.image_height = static_cast<JDIMENSION>(height);
  c.input_components = components;
  c.in_color_space = components == 3 ? JCS_RGB : JCS_GRAYSCALE;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 95, TRUE);
  jpeg_start_compress(&c, TRUE);
  std::vector<std::uint8_t> row(static_cast<std::size_t>(width * components));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = &row[static_cast<std::size_t>(x * components)];
      p[0] = static_cast<std::uint8_t>(x * 255 / (width - 1));
      if (components == 3) {
        p[1] = static_cast<std::uint8_t>(y * 255 / (height - 1));
        p[2] = 0x60;
      }
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&c, rows, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  Bytes bytes(out, out + size);
  std::free(out);
  return bytes;
}

// One part of escape 4210 as an application lays it out: a 40-byte head,
// the image record at 40, the information record at 72, the clip record at
// 92 when there is one, then the data.
struct PartSpec {
  std::uint32_t total = 0;
  std::uint32_t offset = 0;
  Bytes data;
  std::uint32_t length = 0xFFFFFFFF;  // as the data, unless given
  std::uint16_t id = 0;
  std::int16_t rotation = 0;
  std::int16_t x = 300, y = 200;
  std::uint16_t dest_width = 0, dest_height = 0;
  std::uint16_t source_width = 0, source_height = 0;
  std::uint32_t info_width = 0, info_height = 0;  // 0: the source size
  std::uint16_t zero = 0;
  std::uint32_t format = 4;
  std::uint32_t rop = 0x00CC0020;
  bool clip = false;
  std::int16_t clip_box[4] = {};
  std::uint32_t size_word = 0;
  std::uint32_t image_record = 40;
  std::uint32_t data_at = 0;  // 0: behind the records
};

Bytes Payload(const PartSpec& p) {
  const std::uint32_t clip_at = p.clip ? 92 : 0;
  const std::uint32_t data_at = p.data_at ? p.data_at : (p.clip ? 100 : 92);
  vbytes::ByteWriter w;
  w.u32(p.size_word).u32(0).u32(p.image_record).u32(p.total).u32(p.offset);
  w.u32(p.length == 0xFFFFFFFF ? static_cast<std::uint32_t>(p.data.size()) : p.length);
  w.u16(p.id).i16(p.rotation).zeros(8).u32(clip_at);
  // image record
  w.u32(0).i16(p.x).i16(p.y).u16(p.dest_width).u16(p.dest_height).u16(p.zero).u16(0);
  w.u16(p.source_width).u16(p.source_height).u32(data_at).u32(72).u32(p.rop);
  // information record
  w.u32(0).u32(p.info_width ? p.info_width : p.source_width).u32(p.info_height ? p.info_height : p.source_height);
  w.u32(0).u32(p.format);
  if (p.clip)
    for (std::int16_t v : p.clip_box) w.i16(v);
  Bytes out = w.take();
  out.resize(data_at, 0);
  out.insert(out.end(), p.data.begin(), p.data.end());
  return out;
}

class VendorImageTest : public GfxDcTest {
 protected:
  void SetUp() override {
    GfxDcTest::SetUp();
    jpeg_ = EncodeJpeg(96, 64, 3);
  }

  // A started document on a DC whose vendor escapes are on.
  void StartVendorJob(const char16_t* title = u"Vendor image") {
    ASSERT_GT(Start(title), 0);
    std::uint8_t on[8];
    vbytes::ByteWriter(on).u32(8).u16(1).u16(0);
    ASSERT_EQ(SendImage(Bytes(on, on + 8), to_u32(VendorEscapeCode::Control)), 1);
  }

  int SendImage(const Bytes& payload, std::uint32_t code = to_u32(VendorEscapeCode::ImagePassthrough)) {
    std::unique_ptr<std::uint8_t[]> in(new std::uint8_t[payload.size()]);
    std::memcpy(in.get(), payload.data(), payload.size());
    return ExtEscape(dc_, static_cast<int>(code), static_cast<int>(payload.size()), reinterpret_cast<LPCSTR>(in.get()),
                     0, nullptr);
  }

  // The part of `jpeg_` from `from` for `n` bytes, of an image `total` bytes
  // long, placed as `base` says.
  PartSpec Piece(const PartSpec& base, std::uint32_t from, std::uint32_t n, std::uint16_t id = 0) {
    PartSpec p = base;
    p.total = static_cast<std::uint32_t>(jpeg_.size());
    p.offset = from;
    p.id = id;
    p.data.assign(jpeg_.begin() + from, jpeg_.begin() + from + n);
    return p;
  }

  PartSpec Image(std::int16_t rotation = 0) {
    PartSpec p;
    p.rotation = rotation;
    p.source_width = 96;
    p.source_height = 64;
    p.dest_width = 480;
    p.dest_height = 320;
    return p;
  }

  // Sends the whole of `jpeg_` in three parts; the id of the transfer.
  int SendInThree(const PartSpec& base) {
    const auto n = static_cast<std::uint32_t>(jpeg_.size());
    const int id = SendImage(Payload(Piece(base, 0, n / 3)));
    EXPECT_GT(id, 0);
    EXPECT_EQ(SendImage(Payload(Piece(base, n / 3, n / 3, static_cast<std::uint16_t>(id)))), id);
    EXPECT_EQ(SendImage(Payload(Piece(base, 2 * (n / 3), n - 2 * (n / 3), static_cast<std::uint16_t>(id)))), id);
    return id;
  }

  vtest::xl::Job Decode(const vtest::Bytes& stream) {
    const auto decoded = vtest::xl::DecodeJob(stream);
    EXPECT_TRUE(decoded.ok) << decoded.error;
    return decoded.job;
  }

  Bytes jpeg_;
};

// The operators from SetColorSpace to EndImage, and a SetPageRotation
// after, as names with their values.
std::vector<std::string> ImageListing(const std::vector<Operation>& ops) {
  std::vector<std::string> out;
  bool in = false, ended = false;
  for (const Operation& op : ops) {
    if (ended) {
      if (op.op() == XLOperator::SetPageRotation) out.push_back(op.str());
      break;
    }
    if (op.op() == XLOperator::SetColorSpace) in = true;
    if (!in) continue;
    out.push_back(op.op() == XLOperator::ReadImage ? op.name() + " data[" + std::to_string(op.data.size()) + "]"
                                                   : op.str());
    ended = op.op() == XLOperator::EndImage;
  }
  return out;
}

const Operation* Find(const std::vector<Operation>& ops, XLOperator which) {
  for (const Operation& op : ops)
    if (op.op() == which) return &op;
  return nullptr;
}

TEST_F(VendorImageTest, AJpegSentInPartsComesBackWholeAndDecodes) {
  StartVendorJob();
  ASSERT_EQ(StartPage(dc_), 1);
  const int id = SendInThree(Image());
  EXPECT_EQ(id, 1);
  ASSERT_EQ(EndPage(dc_), 1);
  const vtest::Bytes stream = Finish();
  const auto job = Decode(stream);
  const Operation* read = Find(job.ops, XLOperator::ReadImage);
  ASSERT_NE(read, nullptr);
  // The application's bytes, unchanged.
  EXPECT_EQ(read->data, jpeg_);
  const std::vector<std::string> expected = {
      "SetColorSpace ColorSpace=ubyte(6)",
      "SetCursor Point=sint16_xy(300,200)",
      "BeginImage ColorMapping=ubyte(0) ColorDepth=ubyte(2) SourceWidth=uint16(96) SourceHeight=uint16(64) "
      "DestinationSize=uint16_xy(480,320)",
      "ReadImage data[" + std::to_string(jpeg_.size()) + "]",
      "EndImage",
  };
  EXPECT_EQ(ImageListing(job.ops), expected);
  const Operation* rop = Find(job.ops, XLOperator::SetROP);
  ASSERT_NE(rop, nullptr);
  EXPECT_EQ(rop->get(XLAttribute::ROP3)->i(), 0xCC);
  EXPECT_EQ(read->get(XLAttribute::CompressMode)->i(), 2);
  EXPECT_EQ(read->get(XLAttribute::BlockHeight)->i(), 64);
  // Decoded, it is the ramp that was sent.
  const auto images = vtest::xl::ExtractImages(job.ops);
  ASSERT_EQ(images.size(), 1u);
  ASSERT_EQ(images[0].error, "");
  ASSERT_EQ(images[0].components, 3);
  for (std::uint32_t x : {0u, 47u, 95u}) {
    const std::uint32_t rgb = images[0].rgb(x, 32);
    EXPECT_NEAR(static_cast<int>(rgb >> 16), static_cast<int>(x * 255 / 95), 6) << x;
    EXPECT_NEAR(static_cast<int>(rgb & 0xFF), 0x60, 6) << x;
  }
  EXPECT_RENDERS(stream, 1, "vendor-jpeg");
}

TEST_F(VendorImageTest, TurnedAndGrayImagesArePlacedAndTurnedBack) {
  struct Case {
    std::int16_t rotation;
    const char* cursor;
    const char* turn;  // "" when the page is not turned
    const char* back;
  };
  // The image at (300, 200), 480 x 320 on the page.
  const Case cases[] = {
      {90, "SetCursor Point=sint16_xy(200,-620)", "SetPageRotation PageAngle=sint16(270)",
       "SetPageRotation PageAngle=sint16(90)"},
      {180, "SetCursor Point=sint16_xy(-780,-520)", "SetPageRotation PageAngle=sint16(180)",
       "SetPageRotation PageAngle=sint16(180)"},
      {270, "SetCursor Point=sint16_xy(-680,300)", "SetPageRotation PageAngle=sint16(90)",
       "SetPageRotation PageAngle=sint16(270)"},
  };
  jpeg_ = EncodeJpeg(96, 64, 1);
  StartVendorJob();
  for (const Case& c : cases) {
    ASSERT_EQ(StartPage(dc_), 1);
    EXPECT_GT(SendInThree(Image(c.rotation)), 0);
    ASSERT_EQ(EndPage(dc_), 1);
  }
  const vtest::Bytes stream = Finish();
  const auto job = Decode(stream);
  std::size_t page = 0;
  std::vector<Operation> ops;
  for (const Operation& op : job.ops) {
    ops.push_back(op);
    if (op.op() != XLOperator::EndPage) continue;
    ASSERT_LT(page, std::size(cases));
    const Case& c = cases[page++];
    SCOPED_TRACE(c.rotation);
    const std::vector<std::string> listing = ImageListing(ops);
    ASSERT_EQ(listing.size(), 7u);
    EXPECT_EQ(listing[0], "SetColorSpace ColorSpace=ubyte(1)");
    EXPECT_EQ(listing[1], c.turn);
    EXPECT_EQ(listing[2], c.cursor);
    EXPECT_EQ(listing[5], "EndImage");
    EXPECT_EQ(listing[6], c.back);
    ops.clear();
  }
  EXPECT_EQ(page, std::size(cases));
  EXPECT_RENDERS(stream, 3, "vendor-jpeg-turned");
}

TEST_F(VendorImageTest, PartsThatWouldPutTheStreamOutOfStepAreRefused) {
  StartVendorJob();
  ASSERT_EQ(StartPage(dc_), 1);
  const auto n = static_cast<std::uint32_t>(jpeg_.size());
  const PartSpec image = Image();
  struct Case {
    const char* name;
    PartSpec part;
    int answer;
  };
  auto with = [&](auto change) {
    PartSpec p = Piece(image, 0, 100);
    change(p);
    return p;
  };
  // Refused before a transfer is open.
  const Case first[] = {
      {"a first part that does not start at 0", Piece(image, 100, 100), -4},
      {"a first part with an id", Piece(image, 0, 100, 7), -4},
      {"a part longer than a part may be", with([](PartSpec& p) { p.data.resize(0xFF01, 0); }), -4},
      {"a part longer than the image", with([](PartSpec& p) { p.total = 50; }), -4},
      {"an image beyond the largest", with([](PartSpec& p) { p.total = (64u << 20) + 1; }), -5},
      {"a ROP other than SRCCOPY", with([](PartSpec& p) { p.rop = 0x00EE0086; }), 0},
      {"a word that must be 0", with([](PartSpec& p) { p.zero = 1; }), -5},
      {"an information record of another size", with([](PartSpec& p) { p.info_width = 95; }), -5},
      {"a rotation of 45", with([](PartSpec& p) { p.rotation = 45; }), -5},
      {"a format other than JPEG", with([](PartSpec& p) { p.format = 3; }), -1},
      {"no start of image", with([](PartSpec& p) { p.data[0] = 0; }), -1},
      {"no frame header in the first part", Piece(image, 0, 4), -1},
      {"an image record at 0", with([](PartSpec& p) { p.image_record = 0; }), -1},
      {"an image record beyond the bytes given", with([](PartSpec& p) { p.image_record = 5000; }), -1},
      {"an image record beyond the size word", with([](PartSpec& p) { p.size_word = 39; }), -1},
      {"data beyond the bytes given", with([](PartSpec& p) { p.length = 101; }), -1},
  };
  for (const Case& c : first) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SendImage(Payload(c.part)), c.answer);
  }
  EXPECT_EQ(SendImage(Bytes(39, 0)), -1);  // a head cut short

  // Within a transfer: a part out of place is refused and the transfer
  // stays; a part of another transfer ends it.
  const int id = SendImage(Payload(Piece(image, 0, 1000)));
  ASSERT_GT(id, 0);
  const auto tid = static_cast<std::uint16_t>(id);
  EXPECT_EQ(SendImage(Payload(Piece(image, 1100, 100, tid))), -4);  // skips bytes
  EXPECT_EQ(SendImage(Payload(Piece(image, 900, 100, tid))), -4);   // goes back
  PartSpec too_long = Piece(image, 1000, 100, tid);
  too_long.data.resize(0xFF01, 0);
  EXPECT_EQ(SendImage(Payload(too_long)), -4);
  EXPECT_EQ(SendImage(Payload(Piece(image, 1000, n - 1000, tid))), id);  // the rest: complete
  // A second image, ended by a part of another transfer.
  const int second = SendImage(Payload(Piece(image, 0, 1000)));
  ASSERT_EQ(second, id + 1);
  EXPECT_EQ(SendImage(Payload(Piece(image, 1000, 100, static_cast<std::uint16_t>(second + 5)))), -4);
  EXPECT_EQ(SendImage(Payload(Piece(image, 1000, 100, static_cast<std::uint16_t>(second)))), -4);
  ASSERT_EQ(EndPage(dc_), 1);
  const vtest::Bytes stream = Finish();
  const auto job = Decode(stream);
  const auto images = vtest::xl::ExtractImages(job.ops);
  ASSERT_EQ(images.size(), 2u);
  EXPECT_EQ(images[0].error, "");
  // The second carries its first 1000 bytes, then fill up to what it
  // announced, ending in an end-of-image marker.
  const Operation* read = nullptr;
  for (const Operation& op : job.ops)
    if (op.op() == XLOperator::ReadImage) read = &op;
  ASSERT_NE(read, nullptr);
  ASSERT_EQ(read->data.size(), jpeg_.size());
  EXPECT_TRUE(std::equal(jpeg_.begin(), jpeg_.begin() + 1000, read->data.begin()));
  EXPECT_TRUE(std::all_of(read->data.begin() + 1000, read->data.end() - 1, [](std::uint8_t b) { return b == 0xFF; }));
  EXPECT_EQ(read->data.back(), 0xD9);
  EXPECT_RENDERS(stream, 1, "vendor-jpeg-refused");
}

TEST_F(VendorImageTest, AnImageLeftUnfinishedIsEndedBeforeAnythingElse) {
  struct Case {
    const char* name;
    void (*after)(HDC);
  };
  const Case cases[] = {
      {"the page ends", [](HDC) {}},
      {"something else is drawn", [](HDC dc) { Rectangle(dc, 50, 50, 400, 300); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartVendorJob();
    ASSERT_EQ(StartPage(dc_), 1);
    ASSERT_GT(SendImage(Payload(Piece(Image(90), 0, static_cast<std::uint32_t>(jpeg_.size() / 2)))), 0);
    c.after(dc_);
    ASSERT_EQ(EndPage(dc_), 1);
    const vtest::Bytes stream = Finish();
    const auto job = Decode(stream);
    const std::vector<std::string> listing = ImageListing(job.ops);
    ASSERT_EQ(listing.size(), 7u);
    EXPECT_EQ(listing[4], "ReadImage data[" + std::to_string(jpeg_.size()) + "]");
    EXPECT_EQ(listing[5], "EndImage");
    EXPECT_EQ(listing[6], "SetPageRotation PageAngle=sint16(90)");
    EXPECT_RENDERS(stream, 1, "vendor-jpeg-unfinished");
    DeleteDC(dc_);
    dc_ = nullptr;
  }
}

}  // namespace
}  // namespace vorlgfx::testing
