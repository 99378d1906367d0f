// The model table, its neighbours and the list of supported ids, row by row
// as the printer model's description gives them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "byte_compare.h"
#include "functions/model_table.h"

namespace {

TEST(ModelTableTest, TheOneModelAndTheTerminatingRow) {
  const auto rows = tamsfr::ModelRows();
  ASSERT_EQ(rows.size(), 2u);
  // The rows are read by index here, so a failure in the table is told apart from one in
  // FindModel, which is checked at the end.
  const tamsfr::ModelRow& model = rows[0];
  EXPECT_STREQ(model.name, "Laser Printer 7400qe");
  EXPECT_EQ(model.printer_type, 9007);
  EXPECT_EQ(model.job_control_support, 3);
  EXPECT_EQ(model.archive_support, 0);
  EXPECT_EQ(model.secure_print_support, 4);
  EXPECT_EQ(model.capabilities, 0x33A70u);
  // The same value is spelled out bit by bit: the first three bits make 0x70, the next two 0xA00,
  // then 0x3000 and 0x30000, together 0x33A70.
  EXPECT_EQ(model.capabilities, 0x10u | 0x20 | 0x40 | 0x200 | 0x800 | 0x1000 | 0x2000 | 0x10000 | 0x20000);
  EXPECT_EQ(model.trays, nullptr);
  EXPECT_EQ(model.media, nullptr);
  EXPECT_EQ(model.strings, nullptr);
  for (std::uint8_t b : model.reserved) EXPECT_EQ(b, 0);

  ASSERT_NE(model.storage, nullptr);
  EXPECT_EQ(model.storage[0].id, 1u);
  EXPECT_STREQ(model.storage[0].keyword, "Option2");
  EXPECT_EQ(model.storage[0].value, 0u);
  EXPECT_EQ(model.storage[1].id, 0u);

  const tamsfr::ModelRow& end = rows[1];
  EXPECT_EQ(end.name, nullptr);
  EXPECT_EQ(end.printer_type, 0);
  EXPECT_EQ(end.capabilities, 0u);
  EXPECT_EQ(end.storage, nullptr);
  EXPECT_EQ(end.rule_adjustments, nullptr);
  // Addresses are compared to show that FindModel hands out the table's own rows. Type 0 and the
  // unknown 9008 both end at the terminating row.
  EXPECT_EQ(&tamsfr::FindModel(9007), &rows[0]);
  EXPECT_EQ(&tamsfr::FindModel(0), &rows[1]);
  EXPECT_EQ(&tamsfr::FindModel(9008), &rows[1]);
}

// The rules are records of 16 bytes the user interface reads as they lie.
TEST(ModelTableTest, RuleAdjustmentsAndDeviceCodesAreSixteenByteRecords) {
  const tamsfr::ModelRow& model = tamsfr::FindModel(9007);
  const auto* rules = reinterpret_cast<const std::uint8_t*>(model.rule_adjustments);
  // The bytes are little-endian, so 11104, which is 0x2B60, lies as 60 2B. Three records of 16
  // bytes make the 48 compared, with the closing record of zeros included.
  EXPECT_BYTES_EQ(vtest::hex("60 2B 00 00  13 00 0C 00  00 00 00 00  01 00 08 00"  // 11104, 0xC0013, 1 to 8
                             "66 2B 00 00  13 00 00 00  00 00 00 00  00 00 0C 00"  // 11110, 0x13, 0 to 12
                             "00 00 00 00  00 00 00 00  00 00 00 00  00 00 00 00"),
                  std::span(rules, 48));
  const auto* codes = reinterpret_cast<const std::uint8_t*>(model.device_codes);
  EXPECT_BYTES_EQ(vtest::hex("08 00 00 00  00 00 02 00  00 00 00 00  00 00 0C 00"  // key 8, 0x20000, 0 to 12
                             "00 00 00 00  00 00 00 00  00 00 00 00  00 00 00 00"),
                  std::span(codes, 32));
}

TEST(ModelTableTest, TheSupportedIdsInTheirOrder) {
  const auto ids = tamsfr::SupportedFunctionIds();
  // Comparing whole vectors checks the count and the order as well as the ids. The list is not
  // sorted: 1003 stands before 605, and 1002 before 1001.
  const std::vector<DWORD> expected = {0, 1, 2, 3, 102, 103, 105, 400, 450, 1003, 605, 1002, 1001, 1004, 1005, 1006, 1007};
  EXPECT_EQ(std::vector<DWORD>(ids.begin(), ids.end()), expected);
}

TEST(ModelTableTest, TheDeviceRecordAndThePictures) {
  const tamsfr::DeviceRecord* device = tamsfr::FindDeviceRecord(9007);
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(device->option_count, 3);
  EXPECT_STREQ(device->probe_module, "qelprobe2.dll");
  EXPECT_STREQ(device->device_identity, "1.3.6.1.4.1.57213.10898.10.2");
  EXPECT_STREQ(device->third_text, "");
  // A type without a record must give null, unlike FindModel, which falls back to a row.
  EXPECT_EQ(tamsfr::FindDeviceRecord(1), nullptr);

  const auto pictures = tamsfr::DevicePictures();
  ASSERT_EQ(pictures.size(), 4u);
  const struct {
    const char* option;
    DWORD bitmap;
  } expected[] = {{"None", 11002}, {"1TrayModule", 11003}, {"2TrayModule", 11004}, {"3TrayModule", 11005}};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_STREQ(pictures[i].options, expected[i].option);
    // The string comparison stops at the first NUL, so the second one, which ends the
    // multi-string, is checked separately. For "None" it is the byte at index 5.
    EXPECT_EQ(pictures[i].options[std::strlen(expected[i].option) + 1], '\0');
    EXPECT_EQ(pictures[i].bitmap_id, expected[i].bitmap);
  }
  // Building the string from the array's full size keeps the NULs in the comparison: seven
  // letters, the written \0 and the literal's own NUL make 9.
  EXPECT_EQ(std::string(tamsfr::kInstallableOptionKeywords, sizeof tamsfr::kInstallableOptionKeywords),
            std::string("Option1\0\0", 9));
}

}  // namespace
