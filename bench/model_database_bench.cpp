// Opening the sample model database, and a thousand queries over it. Queries
// by key read one entry and parse one record; the file is parsed at no other
// time.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "pclcommon/model/model_query.h"

using vorl::DDMID;

namespace {

std::vector<std::uint8_t> ReadFile(const char* name) {
  std::ifstream in(std::string(VORL_MODEL_DIR) + "/" + name, std::ios::binary);
  return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

const std::vector<std::uint8_t>& Model() {
  static const auto bytes = ReadFile("VORLC35.DDD");
  return bytes;
}
const std::vector<std::uint8_t>& Base() {
  static const auto bytes = ReadFile("VORLBASE.DDD");
  return bytes;
}

void BM_OpenSampleModel(benchmark::State& state) {
  for (auto _ : state) {
    ModelFile model{}, base{};
    if (LoadModelDatabaseFromBytes(Model(), Base(), &model, &base) != kPclOk) state.SkipWithError("load failed");
    (void)UnloadModelDatabaseFiles(&model, &base);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * (Model().size() + Base().size())));
}
BENCHMARK(BM_OpenSampleModel);

// A thousand queries of the kinds the drivers make most: an option by value,
// a default, a record name, a header item.
void BM_ThousandQueries(benchmark::State& state) {
  ModelFile model{}, base{};
  if (LoadModelDatabaseFromBytes(Model(), Base(), &model, &base) != kPclOk) {
    state.SkipWithError("load failed");
    return;
  }
  const std::int16_t papers[] = {1, 9, 8, 287, 20};
  for (auto _ : state) {
    for (int i = 0; i < 250; ++i) {
      ModelRecordKind kind;
      ModelRecordPtr rec;
      benchmark::DoNotOptimize(
          FindModelRecordByValue(false, &model, &base, DDMID::PaperSize, &papers[i % 5], kind, rec));
      ModelValue value;
      benchmark::DoNotOptimize(GetModelSettingDefault(&model, &base, DDMID::Duplex, value));
      ModelText name;
      benchmark::DoNotOptimize(ReadModelRecordName(&model, &base, ModelRecordKind::kSettingFeature,
                                                   vorl::to_u16(DDMID::PaperSize), 7, name));
      ModelFeatureBits features;
      benchmark::DoNotOptimize(ReadModelFeatureBits(&model, features));
    }
  }
  state.SetItemsProcessed(state.iterations() * 1000);
  (void)UnloadModelDatabaseFiles(&model, &base);
}
BENCHMARK(BM_ThousandQueries);

}  // namespace
