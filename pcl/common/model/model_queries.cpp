// Records found by setting id and value, options by value and by index,
// defaults with the country rules, record names, links, blobs and option value
// copies.
#include <cstring>
#include <new>

#include "model/model_hooks.h"
#include "model/model_internal.h"
#include "pclcommon/model/model_query.h"

using vorl::DDMID;

using namespace model_detail;

namespace {

using K = ModelRecordKind;

// Accepts null, so it serves as both null check and type check. A true result is what permits the
// cast to ModelFeatureRecord in the functions below.
bool IsFeature(const ModelRecord* r) {
  return r && (r->kind == KindNumber(K::kOptionFeature) || r->kind == KindNumber(K::kSettingFeature));
}
bool IsOption(const ModelRecord* r) {
  return r && (r->kind == KindNumber(K::kOptionFeatureOption) || r->kind == KindNumber(K::kSettingFeatureOption));
}
// Any kind other than kOptionFeature yields kSettingFeatureOption, so callers must have
// established that they hold a feature kind.
ModelRecordKind OptionKindOf(std::uint16_t feature_kind) {
  return feature_kind == KindNumber(K::kOptionFeature) ? K::kOptionFeatureOption : K::kSettingFeatureOption;
}

// Whether an option's typed value equals `value` (given in the width of the
// option's type, or as a text).
bool ValueEquals(const ModelTypedValue& v, const void* value) {
  // A missing value on either side counts as unequal, so a valueless option never matches.
  if (!v.has_value() || !value) return false;
  const auto* a = static_cast<const std::uint8_t*>(v.value);
  const auto* b = static_cast<const std::uint8_t*>(value);
  switch (v.type) {
    case model_type::kFlag:
    case model_type::kInt32:
    case model_type::kUInt32:
    case model_type::kLong:
      // memcmp avoids any alignment demand on the caller's pointer. Stored bytes past the fourth
      // are ignored, and the caller must supply at least four readable bytes.
      return v.length >= 4 && std::memcmp(a, b, 4) == 0;
    case model_type::kInt16:
    case model_type::kUInt16:
      return v.length >= 2 && std::memcmp(a, b, 2) == 0;
    case model_type::kText: {
      const auto* s = static_cast<const WCHAR*>(v.value);
      const auto* t = static_cast<const WCHAR*>(value);
      std::size_t i = 0;
      // Stops at the first difference or at the end of the stored text, so the final comparison is
      // true only if both ended together. "A4" against "A4x" stops at i = 2 and compares 0 with
      // 'x', giving false. Both texts must be zero-terminated, since v.length is not consulted.
      for (; s[i] && s[i] == t[i]; ++i) {
      }
      return s[i] == t[i];
    }
    case model_type::kFloat: {
      if (v.length < 4) return false;
      float x, y;
      std::memcpy(&x, a, 4);
      std::memcpy(&y, b, 4);
      // Compared as numbers, not bytes: 0.0 equals -0.0, and a NaN matches nothing.
      return x == y;
    }
    case model_type::kByte:
      return a[0] == b[0];
    default:
      return false;
  }
}

PclStatus CopyTypedValue(const ModelTypedValue& v, ModelValue& out) {
  out = ModelValue{};
  out.type = v.type;
  try {
    if (v.type == model_type::kText) {
      if (v.value) out.text = static_cast<const WCHAR*>(v.value);
    } else if (v.value) {
      const auto* p = static_cast<const std::uint8_t*>(v.value);
      out.bytes.assign(p, p + v.length);
    }
  } catch (const std::bad_alloc&) {
    return kPclOutOfMemory;
  }
  return kPclOk;
}

// Null text is a success with an empty result, so a record without a name does not fail its
// caller.
PclStatus CopyText(const WCHAR* text, ModelText& out) {
  out = ModelText{};
  if (!text) return kPclOk;
  return MakeText(std::u16string_view(text), out);
}

// The default option's typed value, walked in the file without parsing.
PclStatus DefaultOptionValue(ModelFile* model, ModelFile* base, DDMID setting, ModelTypedValue& value) {
  const ModelSettingTarget t = MapSettingToRecordKind(setting, nullptr);
  // Other kinds have no option list from which a default could be picked.
  if (t.kind != K::kOptionFeature && t.kind != K::kSettingFeature) return kPclBadArgument;
  ModelEntry e;
  PclStatus s = EntryByKey(model, t.kind, t.key, e);
  if (s != kPclOk) return s;
  // The entry's source decides which of the two files holds the record body, so the offset must be
  // checked against that file's length, not the model's.
  ModelFile* body = BodyFile(model, base, e.source);
  if (!body || e.offset > body->length) return kPclBadArgument;
  vbytes::ByteReader r = ReaderAt(body, e.offset);
  std::uint8_t list_kind = 0;
  std::uint16_t index = 0, count = 0, option_key = 0;
  // Field order in a feature body: 6 bytes, the length-prefixed name, a one-byte kind, the default
  // option's index, 6 more bytes, then the option count. The option keys follow directly, which
  // the next read relies on.
  if (!r.skip(6) || !SkipName(r) || !r.u8(list_kind) || !r.u16(index) || !r.skip(6) || !r.u16(count))
    return kPclBadArgument;
  // The index counts from 1. Zero means no default is named, and checking the upper bound keeps
  // the skip below inside the key list.
  if (index == 0 || index > count) return kPclBadArgument;
  // Keys are two bytes each: index 3 skips 2 * (3 - 1) = 4 bytes and reads the third key.
  if (!r.skip(2u * (index - 1u)) || !r.u16(option_key)) return kPclBadArgument;
  s = EntryByKey(model, OptionKindOf(KindNumber(t.kind)), option_key, e);
  if (s != kPclOk) return s;
  // Looked up again because the option's entry carries its own source and may lie in a different
  // file from its feature.
  body = BodyFile(model, base, e.source);
  if (!body || e.offset > body->length) return kPclBadArgument;
  r = ReaderAt(body, e.offset);
  std::uint32_t rules = 0;
  // In an option body two blocks, each preceded by its 32-bit length, stand between the fixed
  // fields and the typed value. `rules` is reused for both lengths.
  if (!r.skip(6) || !SkipName(r) || !r.skip(6) || !r.u32(rules) || !r.skip(rules) || !r.u32(rules) ||
      !r.skip(rules))
    return kPclBadArgument;
  return ReadTypedValue(body, r, value);
}

// The country's answer for DestinationRegion and ChineseFonts; 254 when unknown.
unsigned CountryDefault(DDMID which) {
  const ModelHooks& hooks = GetModelHooks();
  // Without a hook the answer is also 254, so the model's own default stays in force.
  return hooks.country_default ? hooks.country_default(which) : 254;
}

bool LetterPaperCountry() {
  const ModelHooks& hooks = GetModelHooks();
  return hooks.country_paper_region && hooks.country_paper_region() == 1;
}

}  // namespace

// Turns a setting id into the record kind and key to look up. The tests run in order, and an id
// that matches none of them becomes a setting feature under its own number; whether such a record
// exists is left to the later lookup.
ModelSettingTarget MapSettingToRecordKind(DDMID setting, const void* value) {
  // Trays, papers and byte settings are keyed by the value, not by the setting. A null value gives
  // key 0; otherwise two bytes must be readable.
  auto pseudo_key = [&]() -> std::uint16_t {
    return value ? vbytes::load_u16(static_cast<const std::uint8_t*>(value)) : 0;
  };
  using enum DDMID;
  const std::uint16_t key = vorl::to_u16(setting);
  if (setting == DeviceName || setting == ModelName) return {K::kFileHeader, key};
  // The object kinds' adjustments share the feature of the common one.
  if (setting >= Brightness && setting <= ImageBrightness) return {K::kSettingFeature, vorl::to_u16(Brightness)};
  // These range tests rely on the numeric order of the ids: any id placed between the two ends is
  // folded into the common adjustment too.
  if (setting >= Saturation && setting <= ImageSaturation) return {K::kSettingFeature, vorl::to_u16(Saturation)};
  if (setting >= Contrast && setting <= ImageContrast) return {K::kSettingFeature, vorl::to_u16(Contrast)};
  if (vorl::is_device_option(setting)) return {K::kOptionFeature, key};
  if (setting == ModelPaper) return {K::kPaper, pseudo_key()};
  if (setting == ModelInputTray) return {K::kInputTray, pseudo_key()};
  if (setting == ModelOutputTray) return {K::kOutputTray, pseudo_key()};
  if (setting == ModelByteSetting) return {K::kByteSetting, pseudo_key()};
  return {K::kSettingFeature, key};
}

// A feature setting with a value yields the matching option; with a null value it yields the
// feature record itself. `kind` is set before the lookup, so it may be filled in even when the
// call fails.
PclStatus FindModelRecordByValue(bool bulk, ModelFile* model, ModelFile* base, DDMID setting,
                                 const void* value, ModelRecordKind& kind, ModelRecordPtr& out) {
  out.reset();
  if (!IsLoaded(model)) return kPclBadArgument;
  const ModelSettingTarget t = MapSettingToRecordKind(setting, value);
  kind = t.kind;
  if (t.kind == K::kFileHeader) {
    std::unique_ptr<ModelFileHeader> header;
    const PclStatus s = ReadModelFileHeader(model, header);
    if (s == kPclOk) out = std::move(header);
    return s;
  }
  if ((t.kind == K::kOptionFeature || t.kind == K::kSettingFeature) && value) {
    ModelRecordPtr feature;
    // The feature is needed just for its option keys and is dropped on return; the caller's bulk
    // flag applies to the option alone.
    const PclStatus s = FindModelRecord(true, model, base, t.kind, t.key, 0, feature);
    if (s != kPclOk) return s;
    return FindOptionByValue(bulk, model, base, feature.get(), value, kind, out);
  }
  return FindModelRecord(bulk, model, base, t.kind, t.key, 0, out);
}

// Indexes count from 1. For a feature setting the index selects one of its options; for trays and
// papers it selects a record among all of that kind.
PclStatus GetModelRecordByIndex(bool bulk, ModelFile* model, ModelFile* base, DDMID setting,
                                std::uint16_t index, ModelRecordKind& kind, ModelRecordPtr& out) {
  out.reset();
  if (index == 0) return kPclBadArgument;
  const ModelSettingTarget t = MapSettingToRecordKind(setting, nullptr);
  switch (t.kind) {
    case K::kOptionFeature:
    case K::kSettingFeature:
      // The lookup is given the feature's kind and key, but what comes back is an option, so the
      // option kind is reported.
      kind = OptionKindOf(KindNumber(t.kind));
      return FindModelRecord(bulk, model, base, t.kind, t.key, index, out);
    case K::kInputTray:
    case K::kOutputTray:
    case K::kPaper:
      kind = t.kind;
      return GetModelRecord(bulk, model, base, t.kind, index, out);
    default:
      return kPclNotFound;
  }
}

// Reads the options in the order the feature lists them and returns the first whose value matches.
// `kind` is written only on a match.
PclStatus FindOptionByValue(bool bulk, ModelFile* model, ModelFile* base, const ModelRecord* feature,
                            const void* value, ModelRecordKind& kind, ModelRecordPtr& out) {
  out.reset();
  if (!IsFeature(feature) || !value) return kPclBadArgument;
  const auto& f = static_cast<const ModelFeatureRecord&>(*feature);
  const ModelRecordKind option_kind = OptionKindOf(f.kind);
  for (std::uint16_t key : f.options) {
    ModelRecordPtr option;
    const PclStatus s = FindModelRecord(bulk, model, base, option_kind, key, 0, option);
    // An option that cannot be read ends the search with its status instead of being skipped, so a
    // later match is not reached.
    if (s != kPclOk) return s;
    if (ValueEquals(static_cast<const ModelOptionRecord&>(*option).value, value)) {
      kind = option_kind;
      out = std::move(option);
      return kPclOk;
    }
  }
  return kPclNotFound;
}

PclStatus GetFeatureOptionRecord(bool bulk, bool use_default, ModelFile* model, ModelFile* base,
                                 const ModelRecord* feature, std::uint16_t index, ModelRecordKind& kind,
                                 ModelRecordPtr& out) {
  out.reset();
  if (!IsFeature(feature)) return kPclBadArgument;
  const auto& f = static_cast<const ModelFeatureRecord&>(*feature);
  // The feature's own default replaces whatever index was passed in.
  if (use_default) index = f.default_option;
  if (index == 0) return kPclBadArgument;
  // With 4 options, index 4 reads options[3] and index 5 gives kPclNotFound, while index 0 was
  // already refused as a bad argument.
  if (index > f.options.size()) return kPclNotFound;
  kind = OptionKindOf(f.kind);
  return FindModelRecord(bulk, model, base, kind, f.options[index - 1u], 0, out);
}

PclStatus GetDefaultOptionValue(ModelFile* model, ModelFile* base, DDMID setting, ModelValue& out) {
  out = ModelValue{};
  if (!IsLoaded(model)) return kPclBadArgument;
  ModelTypedValue v;
  PclStatus s = DefaultOptionValue(model, base, setting, v);
  if (s != kPclOk) return s;
  // An option that exists but carries no value is reported as not found, which callers can tell
  // from a malformed record.
  if (!v.has_value()) return kPclNotFound;
  return CopyTypedValue(v, out);
}

// Takes the file's default first and then lets the country override it. If the file has no default
// the error is returned, and no country rule applies.
PclStatus GetModelSettingDefault(ModelFile* model, ModelFile* base, DDMID setting, ModelValue& out) {
  const PclStatus s = GetDefaultOptionValue(model, base, setting, out);
  if (s != kPclOk) return s;
  if (setting == DDMID::PaperSize || setting == DDMID::MarginPaper) {
    // Both the model's feature flag and the country must agree; otherwise the paper from the file
    // stands.
    if (HasModelFeature(model, ModelFeature::kLetterPaperRegion) && LetterPaperCountry()) {
      // Guarantees room for the 16-bit store. A longer value keeps its remaining bytes, and the
      // type is left as read.
      if (out.bytes.size() < 2) out.bytes.resize(2);
      vbytes::store_u16(out.bytes.data(), 1);  // letter
    }
  } else if ((setting == DDMID::DestinationRegion && HasModelFeature(model, ModelFeature::kCountryDestinationRegion)) ||
             (setting == DDMID::ChineseFonts && HasModelFeature(model, ModelFeature::kCountryChineseFonts))) {
    const unsigned country = CountryDefault(setting);
    if (country != 254) {
      // Only the first byte is replaced, so an empty value must be grown before it is written.
      if (out.bytes.empty()) out.bytes.resize(1);
      out.bytes[0] = static_cast<std::uint8_t>(country);
    }
  }
  return kPclOk;
}

// Fetches a name straight from the record body without building the record. A nonzero `option` is
// the index of an option within feature `key`, and that option's name is read instead.
PclStatus ReadModelRecordName(ModelFile* model, ModelFile* base, ModelRecordKind kind, std::uint16_t key,
                              std::uint16_t option, ModelText& out) {
  out = ModelText{};
  switch (kind) {
    case K::kOptionFeature:
    case K::kSettingFeature:
    case K::kInputTray:
    case K::kOutputTray:
    case K::kPaper:
    case K::kTable:
    case K::kOptionFeatureOption:
    case K::kSettingFeatureOption:
      break;
    default:
      return kPclBadArgument;
  }
  if (key == 0 || !IsLoaded(model)) return kPclBadArgument;
  ModelEntry e;
  PclStatus s;
  if (option != 0) {
    // Only features own options, so an option index with any other kind is refused.
    if (kind != K::kOptionFeature && kind != K::kSettingFeature) return kPclBadArgument;
    std::uint16_t option_key = 0;
    s = OptionKey(model, base, kind, key, option, option_key);
    // From here on `e` describes the option, so the body lookup and read below serve both cases.
    if (s == kPclOk) s = EntryByKey(model, OptionKindOf(KindNumber(kind)), option_key, e);
  } else {
    s = EntryByKey(model, kind, key, e);
  }
  if (s != kPclOk) return s;
  ModelFile* body = BodyFile(model, base, e.source);
  if (!body || e.offset > body->length) return kPclBadArgument;
  vbytes::ByteReader r = ReaderAt(body, e.offset);
  std::uint16_t n = 0;
  // The name's length follows the first 6 bytes of the body, the same layout DefaultOptionValue
  // walks.
  if (!r.skip(6) || !r.u16(n)) return kPclBadArgument;
  if (n == 0) return kPclNotFound;
  return ReadStoredStringAt(body, r, n, out);
}

// The value decides whose name is returned: for a feature setting, null gives the feature's name
// and a value gives the matching option's. The file header answers with the model name.
PclStatus GetModelRecordText(ModelFile* model, ModelFile* base, DDMID setting, const void* value,
                             ModelText& out) {
  out = ModelText{};
  ModelRecordKind kind;
  ModelRecordPtr rec;
  const PclStatus s = FindModelRecordByValue(false, model, base, setting, value, kind, rec);
  if (s != kPclOk) return s;
  const WCHAR* name = kind == K::kFileHeader ? static_cast<const ModelFileHeader&>(*rec).model_name.get()
                                            : GetRecordName(rec.get());
  if (!name) return kPclBadArgument;
  return CopyText(name, out);
}

// The target's kind and key both come from the option record. `kind` is set before the lookup and
// therefore holds the linked kind even on failure.
PclStatus FollowRecordLink(bool bulk, ModelFile* model, ModelFile* base, const ModelRecord* option,
                           ModelRecordKind& kind, ModelRecordPtr& out) {
  out.reset();
  if (!IsOption(option)) return kPclBadArgument;
  const auto& o = static_cast<const ModelOptionRecord&>(*option);
  kind = static_cast<ModelRecordKind>(o.linked_kind);
  return FindModelRecord(bulk, model, base, kind, o.linked_key, 0, out);
}

PclStatus GetAttachedBlob(ModelFile* model, ModelFile* base, const ModelRecord* record,
                          std::unique_ptr<ModelBlobCopy>& out) {
  out.reset();
  std::uint16_t key = 0;
  if (IsFeature(record))
    key = static_cast<const ModelFeatureRecord&>(*record).blob_key;
  else if (IsOption(record))
    key = static_cast<const ModelOptionRecord&>(*record).blob_key;
  else
    return kPclBadArgument;
  // Key 0 marks a record with no blob attached.
  if (key == 0) return kPclNotFound;
  ModelRecordPtr rec;
  const PclStatus s = FindModelRecord(false, model, base, K::kDataBlob, key, 0, rec);
  if (s != kPclOk) return s;
  auto& blob = static_cast<ModelBlobRecord&>(*rec);
  if (!blob.blob) return kPclNotFound;
  // The blob is moved out of the temporary record, so the caller owns it. Its key, source and file
  // are then filled in from that record.
  out = std::move(blob.blob);
  out->key = rec->key;
  out->source = rec->source;
  out->file = rec->file;
  return kPclOk;
}

// Index 0 copies the record of the setting itself, which for a feature means name and blob but no
// value. A higher index copies the option, tray or paper at that place.
PclStatus GetFeatureOptionCopy(ModelFile* model, ModelFile* base, DDMID setting, std::uint16_t index,
                               std::unique_ptr<ModelOptionValueCopy>& out) {
  out.reset();
  ModelRecordKind kind;
  ModelRecordPtr rec;
  PclStatus s = index > 0 ? GetModelRecordByIndex(false, model, base, setting, index, kind, rec)
                          : FindModelRecordByValue(false, model, base, setting, nullptr, kind, rec);
  if (s != kPclOk) return s;
  const std::uint16_t k = rec->kind;
  const bool keyed = k == KindNumber(K::kInputTray) || k == KindNumber(K::kOutputTray) || k == KindNumber(K::kPaper);
  // Screens out kinds the lookup can return but this copy cannot represent, such as the file
  // header found for DeviceName.
  if (!IsFeature(rec.get()) && !IsOption(rec.get()) && !keyed) return kPclBadArgument;
  auto copy = std::unique_ptr<ModelOptionValueCopy>(new (std::nothrow) ModelOptionValueCopy);
  if (!copy) return kPclOutOfMemory;
  copy->kind = KindNumber(K::kOptionValueCopy);
  copy->key = rec->key;
  copy->source = rec->source;
  copy->file = rec->file;
  s = CopyText(GetRecordName(rec.get()), copy->name);
  if (s != kPclOk) return s;
  try {
    if (IsOption(rec.get())) {
      const ModelTypedValue& v = static_cast<const ModelOptionRecord&>(*rec).value;
      copy->value_type = v.type;
      if (v.type == model_type::kText) {
        s = CopyText(static_cast<const WCHAR*>(v.value), copy->text);
        if (s != kPclOk) return s;
      } else if (v.value) {
        const auto* p = static_cast<const std::uint8_t*>(v.value);
        copy->value.assign(p, p + v.length);
      }
    } else if (keyed) {
      copy->value_type = model_type::kUInt16;
      // Trays and papers have no typed value, so their key stands in as a 16-bit one, low byte
      // first: key 0x0102 becomes the bytes 02 01.
      copy->value = {static_cast<std::uint8_t>(rec->key), static_cast<std::uint8_t>(rec->key >> 8)};
    }
  } catch (const std::bad_alloc&) {
    return kPclOutOfMemory;
  }
  // Trays and papers must bypass this call, because GetAttachedBlob answers them with
  // kPclBadArgument and the whole copy would fail.
  if (IsFeature(rec.get()) || IsOption(rec.get())) {
    s = GetAttachedBlob(model, base, rec.get(), copy->blob);
    if (s != kPclOk && s != kPclNotFound) return s;  // a missing blob is no failure
  }
  // Handed over only once every part has succeeded; on the earlier returns `out` stays empty and
  // the partial copy is freed.
  out = std::move(copy);
  return kPclOk;
}

PclStatus GetOptionValueCopy(ModelFile* model, ModelFile* base, DDMID setting, std::uint16_t index,
                             ModelText& name, ModelValue& value) {
  name = ModelText{};
  value = ModelValue{};
  // Refused here because GetFeatureOptionCopy would take 0 as a request for the feature itself,
  // which has no option value.
  if (index == 0) return kPclBadArgument;
  std::unique_ptr<ModelOptionValueCopy> copy;
  const PclStatus s = GetFeatureOptionCopy(model, base, setting, index, copy);
  if (s != kPclOk) return s;
  name = std::move(copy->name);
  value.type = copy->value_type;
  value.bytes = std::move(copy->value);
  if (copy->text.present()) value.text = std::u16string(copy->text.view());
  return kPclOk;
}
