// The settings conversions on a machine with the sample printer model and
// one printer of it, wired to the library's own default settings and
// conversion.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "byte_compare.h"
#include "pclcommon/model/model_context.h"
#include "store_fixture.h"
#include "stores/store_internal.h"

class ConvertTest : public StoreTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The model's default SettingsBlock for the test printer's name.
  vtest::Bytes DefaultBlock();
  // The model's default PrinterDataRecord.
  vtest::Bytes DefaultRecord();
  // A number setting of a block or record.
  static std::uint32_t Number(const vtest::Bytes& block, vorl::DDMID id);
  static std::uint32_t RecordNumber(const vtest::Bytes& record, vorl::DDMID id);
  static std::u16string Text(const vtest::Bytes& block, vorl::DDMID id);

  // Little-endian stores into hand-made bytes.
  static void Put16(vtest::Bytes& b, std::size_t at, std::uint16_t v);
  static void Put32(vtest::Bytes& b, std::size_t at, std::uint32_t v);
  static void PutText(vtest::Bytes& b, std::size_t at, std::u16string_view text);

  UniqueModelContext model_;
  static constexpr const char16_t* kPrinterName = u"Office Colour";
  static constexpr std::u16string_view kModelName = u"KV-C3550 PCL6";
};
