// A direct-fax printer: the PJL header table holds one header per fax
// destination, or one for all of them.
#include <gtest/gtest.h>

#include <algorithm>

#include "print_fixture.h"
#include "vplat/bytes.h"

namespace vorlui_test {
namespace {

class FaxPrintTest : public PrintFixture {
 protected:
  void AdjustPackage(runner::Package& p) override {
    p.driver = "Vorl C3550 FAX";
    p.printer = "Vorl Fax";
    p.data = "VORLC35F.DDD";
    p.dependent.push_back("VORLFAXB.DDD");
    const std::string dir = VORL_MODEL_DIR;
    p.files.push_back({dir + "/VORLC35F.DDD", "", "VORLC35F.DDD"});
    p.files.push_back({dir + "/VORLFAXB.DDD", "", "VORLFAXB.DDD"});
    p.settings["fax_one_header"] = 379;
    p.settings["fax_destinations"] = 380;
    p.settings["fax_cover_only"] = 381;
  }

  // The headers of the table sent with 0x5025.
  std::vector<std::string> Headers() const {
    std::vector<std::string> out;
    const auto tables = CallsOf(Calls(), 0x5025);
    if (tables.size() != 1) return out;
    const Bytes& t = tables[0].in;
    const std::uint32_t count = vbytes::load_u32(t.data()), entry = vbytes::load_u32(t.data() + 4);
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::uint8_t* e = t.data() + 16 + std::size_t{entry} * i;
      out.emplace_back(reinterpret_cast<const char*>(e + 4), vbytes::load_u32(e));
    }
    return out;
  }
};

TEST_F(FaxPrintTest, OneHeaderPerDestination) {
  const Bytes list = StoreFaxDestinations({"111", "222", "333"});
  receiver_.direct_fax = 1;
  ASSERT_TRUE(MakeDc(JobDevmode({{"job_headers_from_ui", 1L}, {"fax_destinations", 3L}, {"fax_one_header", 0L}})));
  ASSERT_GT(PrintPages(1), 0);
  // The graphics DLL is handed the list the headers name, before them.
  const auto lists = CallsOf(Calls(), 0x5024);
  ASSERT_EQ(lists.size(), 1u);
  EXPECT_EQ(lists[0].in, list);
  const std::vector<ULONG> codes = Codes();
  EXPECT_LT(std::find(codes.begin(), codes.end(), 0x5024u), std::find(codes.begin(), codes.end(), 0x5025u));
  const auto headers = Headers();
  ASSERT_EQ(headers.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    for (std::size_t j = 0; j < 3; ++j) {
      const std::string line = "@FAEN='" + std::string(3, static_cast<char>('1' + j)) + "'";
      EXPECT_EQ(headers[i].find(line) != std::string::npos, i == j) << headers[i];
    }
  }
}

TEST_F(FaxPrintTest, OneHeaderForAllDestinations) {
  StoreFaxDestinations({"111", "222", "333"});
  receiver_.direct_fax = 1;
  ASSERT_TRUE(MakeDc(JobDevmode({{"job_headers_from_ui", 1L}, {"fax_destinations", 3L}, {"fax_one_header", 1L}})));
  ASSERT_GT(PrintPages(1), 0);
  const auto headers = Headers();
  ASSERT_EQ(headers.size(), 1u);
  for (const char* line : {"@FAEN='111'", "@FAEN='222'", "@FAEN='333'"})
    EXPECT_NE(headers[0].find(line), std::string::npos) << headers[0];
}

// vorlui's headers name the destinations vorlgfx's own would: none in
// cover-only mode; and it builds none for a list that does not hold the
// destinations the job counts, which vorlgfx then refuses. The stored list
// goes over whenever there is one.
TEST_F(FaxPrintTest, HeadersNameOnlyDestinationsTheListHolds) {
  struct Case {
    const char* name;
    std::vector<std::string> stored;
    long cover_only;
    bool table;
  };
  const Case cases[] = {
      {"no list stored", {}, 0, false},
      {"a list of other destinations", {"111", "222", "333"}, 0, false},
      {"cover only", {"111", "222"}, 1, true},
  };
  receiver_.direct_fax = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes list = c.stored.empty() ? Bytes{} : StoreFaxDestinations(c.stored);
    ClearCalls();
    if (dc_) DeleteDC(dc_);
    dc_ = nullptr;
    ASSERT_TRUE(MakeDc(JobDevmode({{"job_headers_from_ui", 1L},
                                   {"fax_destinations", 2L},
                                   {"fax_one_header", 0L},
                                   {"fax_cover_only", c.cover_only}})));
    ASSERT_GT(PrintPages(1), 0);
    const auto lists = CallsOf(Calls(), 0x5024);
    ASSERT_EQ(lists.size(), list.empty() ? 0u : 1u);
    if (!list.empty()) EXPECT_EQ(lists[0].in, list);
    const auto headers = Headers();
    ASSERT_EQ(headers.size(), c.table ? 1u : 0u);
    for (const std::string& h : headers) EXPECT_EQ(h.find("@FAEN"), std::string::npos) << h;
  }
}

}  // namespace
}  // namespace vorlui_test
