// Fuzz entry point of the model database reader: the input is a model file
// and a base file (a u32 little-endian length of the model file, its bytes,
// then the base file's bytes). It loads them, parses every record of every
// kind with and without bulk data, resolves value arrays, and asks the header
// items and the queries that walk the files without parsing.
#include <cstddef>
#include <cstdint>
#include <span>

#include "pclcommon/model/model_query.h"
#include "vplat/bytes.h"

namespace {

constexpr std::uint16_t kMaxRecordsPerKind = 128;

void Walk(ModelFile* model, ModelFile* base) {
  for (ModelRecordKind kind : kModelDirectoryOrder) {
    const std::uint16_t count = GetModelRecordCount(model, kind);
    for (std::uint16_t i = 1; i <= count && i <= kMaxRecordsPerKind; ++i) {
      for (bool bulk : {false, true}) {
        ModelRecordPtr rec;
        if (GetModelRecord(bulk, model, base, kind, i, rec) != kPclOk) continue;
        if (kind == ModelRecordKind::kFirstPassRule || kind == ModelRecordKind::kSecondPassRule) {
          auto& rule = static_cast<ModelRuleRecord&>(*rec);
          (void)ResolveValueArray(model, rule.trigger.operand);
          for (auto& c : rule.conditions) (void)ResolveValueArray(model, c.operand);
        }
        if (kind == ModelRecordKind::kOptionFeature || kind == ModelRecordKind::kSettingFeature) {
          ModelRecordKind k;
          ModelRecordPtr option;
          const std::uint32_t probe = 1;
          (void)FindOptionByValue(false, model, base, rec.get(), &probe, k, option);
          ModelValue value;
          (void)GetModelSettingDefault(model, base, vorl::to_ddmid(rec->key), value);
          ModelText name;
          (void)ReadModelRecordName(model, base, kind, rec->key, 1, name);
          std::unique_ptr<ModelOptionValueCopy> copy;
          (void)GetFeatureOptionCopy(model, base, vorl::to_ddmid(rec->key), 1, copy);
        }
        if (kind == ModelRecordKind::kSettingFeatureOption || kind == ModelRecordKind::kOptionFeatureOption) {
          ModelRecordKind k;
          ModelRecordPtr linked;
          (void)FollowRecordLink(false, model, base, rec.get(), k, linked);
        }
        if (kind == ModelRecordKind::kPlacedPicture) {
          std::uint16_t x = 0, y = 0;
          std::vector<std::uint8_t> data;
          (void)GetPlacedPictureImage(model, base, rec.get(), x, y, data);
        }
      }
    }
  }
  for (std::uint8_t id = 0; id < kModelItemCount; ++id) {
    const std::uint16_t n = GetHeaderItemCount(model, id);
    for (std::uint16_t i = 0; i < n && i < 16; ++i) {
      ModelText text;
      (void)ReadModelString(model, id, i, text);
      (void)ReadModelHeaderValue(model, id, 4, i);
    }
  }
  ModelFeatureBits bits;
  (void)ReadModelFeatureBits(model, bits);
  std::vector<std::uint8_t> image;
  std::uint16_t v1 = 0, v2 = 0;
  (void)GetModelImage(model, base, image, v1, v2);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vbytes::ByteReader r(data, size);
  std::uint32_t model_length = 0;
  if (!r.u32(model_length)) return 0;
  const std::size_t n = model_length < r.remaining() ? model_length : r.remaining();
  const std::span<const std::uint8_t> model_bytes(data + 4, n);
  const std::span<const std::uint8_t> base_bytes(data + 4 + n, size - 4 - n);
  ModelFile model{};
  ModelFile base{};
  if (LoadModelDatabaseFromBytes(model_bytes, base_bytes, &model, &base) != kPclOk) return 0;
  Walk(&model, &base);
  (void)UnloadModelDatabaseFiles(&model, &base);
  return 0;
}
