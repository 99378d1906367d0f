/*
 * Gives each test a loaded sample model, a printer and one change result, then evaluates single
 * setting changes against them. Set prepares the stored values, Change judges one proposed value
 * into result_, and TakeList collects a list that a change returned.
 */
#include "resolver_fixture.h"

#include "pclcommon/model/model_context.h"
#include "vplat/bytes.h"

using vorl::DDMID;

void ResolverTest::SetUp() {
  SettingsModelTest::SetUp();
  OpenSample();
  AddSamplePrinter();
  result_ = AllocChangeResult();
  ASSERT_NE(result_, nullptr);
}

void ResolverTest::TearDown() {
  FreeChangeResult(result_);
  SettingsModelTest::TearDown();
}

void ResolverTest::UseResolverModel() {
  Install(RESOLVER_MODEL_DIR "/VORLRSLV.DDD", u"VORLRSLV.DDD");
  Install(RESOLVER_MODEL_DIR "/VORLRSLB.DDD", u"VORLRSLB.DDD");
  // The model already open must be closed before model_ is overwritten, or its handle would be
  // lost.
  if (model_) CloseModelDatabase(model_);
  model_ = OpenModelDatabaseFile(DriverPath(u"VORLRSLV.DDD").c_str());
  ASSERT_NE(model_, nullptr);
}

void ResolverTest::Set(std::initializer_list<std::pair<DDMID, std::uint32_t>> values) {
  for (const auto& [id, value] : values) SetNumber(id, value);
}

PclStatus ResolverTest::Change(std::uint16_t mode, DDMID id, std::uint16_t type, std::uint32_t value,
                               int plain, std::uint16_t** involved, bool has_value) {
  // The number fills the first four bytes; the other four stay zero whatever `type` says.
  alignas(8) std::uint8_t bytes[8] = {};
  vbytes::store_u32(bytes, value);
  return ApplySettingChange(mode, printer_, model_, block_.data(), record_.data(), nullptr, id, type,
                            has_value ? bytes : nullptr, result_, involved, plain);
}

// The terminator is kept, so a list of 5, 7, 0 gives {5, 7, 0} and an empty list gives {0}, while
// null gives an empty vector. The pointer is dead afterwards.
std::vector<std::uint16_t> ResolverTest::TakeList(std::uint16_t* list) {
  std::vector<std::uint16_t> out;
  if (!list) return out;
  for (const std::uint16_t* p = list; *p; ++p) out.push_back(*p);
  out.push_back(0);
  GlobalFree(list);
  return out;
}
