// Property lines: the bytes of a record as a line, and a line read back only
// when it holds what it announces.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "functions/plugin_functions.h"
#include "ps_fixture.h"
#include "recording_system.h"

namespace tamsrend {
namespace {

class PropertyHandlerTest : public pstest::PsModuleTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Start());
    job_.emplace();
    system_.printer = reinterpret_cast<HANDLE>(0x1234);
    system_.devmode = &devmode_;
    system_.job = &*job_;
    ASSERT_EQ(handler_.Initialize(&system_), S_OK);
  }
  void TearDown() override {
    job_.reset();
    PsModuleTest::TearDown();
  }
  DEVMODEW devmode_{};
  std::optional<pscommon::JobInfo> job_;
  RecordingSystem system_;
  PropertyHandler handler_;
};

TEST_F(PropertyHandlerTest, ARecordIsOneLineOfUpperCaseDigits) {
  const std::uint8_t bytes[] = {0x01, 0xAB, 0x00};
  ASSERT_EQ(handler_.WriteProperty("JclHandler", "__Serialize__", 1, 3, bytes), S_OK);
  EXPECT_EQ(system_.spooler, "%KVPS PROPERTY owner=JclHandler name=__Serialize__ type=BINARY size=3 data=01AB00\r\n");
  system_.spooler.clear();
  ASSERT_EQ(handler_.WriteProperty("o", "n", 1, 0, bytes), S_OK);
  EXPECT_EQ(system_.spooler, "%KVPS PROPERTY owner=o name=n type=BINARY size=0 data=\r\n");
  system_.spooler.clear();
  EXPECT_EQ(handler_.WriteProperty("o", "n", 2, 3, bytes), E_NOTIMPL);
  EXPECT_EQ(system_.spooler, "");
}

TEST_F(PropertyHandlerTest, ALineIsReadBackOnlyWhenItHoldsWhatItAnnounces) {
  const std::string line = "%KVPS PROPERTY owner=JclHandler name=__Serialize__ type=TEXT size=3 data=01AB00\r\n";
  PropertyHandler::Property record;
  ASSERT_EQ(handler_.ReadProperty(line + "next", record), S_OK);
  EXPECT_STREQ(record.owner.data(), "JclHandler");
  EXPECT_STREQ(record.name.data(), "__Serialize__");
  EXPECT_EQ(record.type, 1u);
  ASSERT_EQ(record.size, 3u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(record.data.get()), 3), std::string("\x01\xAB\x00", 3));
  EXPECT_EQ(record.next, line.size());

  const std::string refused[] = {
      "%KVPS PROPERTY owner=a name=b type=BINARY size=4 data=01AB00\r\n",  // fewer bytes than announced
      "%KVPS PROPERTY owner=a name=b type=BINARY size=99999999999 data=01\r\n",
      "%KVPS PROPERTY owner=a name=b type=BINARY size=-1 data=\r\n",
      "%KVPS PROPERTY owner=a name=b type=BINARY size=1 data=ab\r\n",  // lower-case digits
      "%KVPS PROPERTY owner=a name=b type=BINARY size=1\r\n",
      "%KVPS PROPERTY owner=" + std::string(81, 'o') + " name=b type=BINARY size=0 data=\r\n",
      "%%KVPS PROPERTY owner=a name=b type=BINARY size=0 data=\r\n",
  };
  for (const std::string& bad : refused) EXPECT_EQ(handler_.ReadProperty(bad, record), E_FAIL) << bad;
  EXPECT_TRUE(handler_.IsPropertyLine("%KVPS PROPERTY x"));
  EXPECT_FALSE(handler_.IsPropertyLine("%%KVPS PROPERTY x"));
}

}  // namespace
}  // namespace tamsrend
