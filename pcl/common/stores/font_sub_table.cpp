// The font substitution table as a pair list.
#include "pclcommon/stores/font_sub_table.h"

#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "drivershared/handles.h"
#include "pclcommon/model/model_context.h"
#include "pclcommon/model/model_query.h"
#include "pclcommon/stores/chunked_printer_data.h"
#include "stores/store_internal.h"

namespace {

// Keeps the font substitution table as one flat list of zero-terminated texts, a key and then its
// value, closed by an empty key. A well-formed list in the printer data is preferred; failing
// that, a default is built from the model's table records, with each face as a key and the font's
// name as its value. Lists are measured by PairListUnits before they are stored or accepted from
// the store, because the pair walk itself has no bounds. Returned lists are new global memory
// owned by the caller, except that FindPairKey points into the list it was given.
constexpr std::int32_t kFontSubTableKind = static_cast<std::int32_t>(PrinterDataBlob::kFontSubTable);

// A new global copy of a built list (which holds its final terminator).
WCHAR* CopyOut(const std::u16string& list) {
  GlobalPtr<WCHAR> out = GlobalAllocZeroed<WCHAR>(list.size() * sizeof(WCHAR));
  if (!out) return nullptr;
  // Copied by size, since the list has zeros inside and a string copy would stop at the first.
  std::memcpy(out.get(), list.data(), list.size() * sizeof(WCHAR));
  return out.release();
}

void AppendText(std::u16string& list, std::u16string_view text) {
  list.append(text);
  // The pair A, B becomes A 0 B 0, and the closing zero makes a list of 5 units.
  list.push_back(u'\0');
}

// Calls `pair` for each pair of a well-formed list.
template <typename F>
void ForEachPair(const WCHAR* list, F&& pair) {
  // There is no length limit, so the list must end properly. The views point into it, and `pair`
  // returns false to stop early.
  const WCHAR* p = list;
  while (*p) {
    std::u16string_view key(p, wcslen(p));
    p += key.size() + 1;
    std::u16string_view value(p, wcslen(p));
    p += value.size() + 1;
    if (!pair(key, value)) return;
  }
}

}  // namespace

std::size_t PairListUnits(const WCHAR* list, std::size_t max_units) {
  if (!list) return 0;
  std::size_t i = 0;
  for (;;) {
    if (i >= max_units) return 0;
    // An empty text in key position ends the list, so the result counts the closing zero: A 0 B 0
    // 0 gives 5, and a lone zero gives 1. An empty value is allowed: A 0 0 0 gives 4.
    if (list[i] == 0) return i + 1;
    for (int text = 0; text < 2; ++text) {  // the key, then its value
      while (i < max_units && list[i] != 0) ++i;
      // The limit was reached inside a text, so the list is malformed and the answer is 0.
      if (i >= max_units) return 0;
      ++i;
    }
  }
}

bool ReadResidentFonts(ModelContext* model, std::vector<ResidentFont>& fonts) {
  fonts.clear();
  if (!model || !model->model) return false;
  try {
    // Records are numbered from 1 until one is not found; the test for 0 ends the loop if the
    // 16-bit number wraps.
    for (std::uint16_t n = 1; n != 0; ++n) {
      ModelRecordPtr record;
      const PclStatus s = GetModelRecord(false, model->model, model->base, ModelRecordKind::kTable, n, record);
      if (s == kPclNotFound) break;
      if (s != kPclOk) return false;
      ResidentFont font;
      font.name = WideView(GetRecordName(record.get()));
      for (std::uint16_t m = 1;; ++m) {
        const WCHAR* member = nullptr;
        // The first text that can't be read ends the font's faces and is not an error.
        if (GetTableText(record.get(), m, member) != kPclOk) break;
        font.faces.emplace_back(WideView(member));
      }
      fonts.push_back(std::move(font));
    }
  } catch (...) {
    // Running out of memory becomes a plain failure with no fonts, not an exception for the
    // caller.
    fonts.clear();
    return false;
  }
  return true;
}

WCHAR* BuildDefaultFontSubTable(ModelContext* model) {
  std::vector<ResidentFont> fonts;
  if (!ReadResidentFonts(model, fonts)) return nullptr;
  std::u16string list;
  try {
    for (const ResidentFont& font : fonts) {
      for (const std::u16string& face : font.faces) {
        AppendText(list, face);
        AppendText(list, font.name);
      }
    }
    // A model without table records gives a list of just this zero, which is valid; null is kept
    // for failures.
    list.push_back(u'\0');
  } catch (...) {
    return nullptr;
  }
  return CopyOut(list);
}

WCHAR* ReadStoredFontSubTable(HANDLE printer) {
  std::int32_t size = 0;
  void* data = nullptr;
  if (!ReadChunkedPrinterData(printer, &size, kFontSubTableKind, &data, 0)) return nullptr;
  GlobalPtr<WCHAR> list(static_cast<WCHAR*>(data));
  // Stored bytes are outside data: the list must end inside them.
  const std::size_t units = static_cast<std::size_t>(size) / sizeof(WCHAR);
  // An odd last byte is left out of the units. A rejected list is freed by its owner, and callers
  // see the same null as for a missing one.
  if (PairListUnits(list.get(), units) == 0) return nullptr;
  return list.release();
}

WCHAR* ReadFontSubTable(HANDLE printer) {
  if (WCHAR* stored = ReadStoredFontSubTable(printer)) return stored;
  // The model is opened only when no usable list is stored, and the default built from it is not
  // saved here.
  UniqueModelContext model(OpenModelDatabase(printer));
  return model ? BuildDefaultFontSubTable(model.get()) : nullptr;
}

int WriteChunkedMultiSz(HANDLE printer, const WCHAR* list) {
  const std::size_t units = PairListUnits(list, std::numeric_limits<std::size_t>::max());
  // A null or malformed list has 0 units. The size limit is checked before the cast to a signed
  // 32-bit size.
  if (units == 0 || units * sizeof(WCHAR) > kPrinterDataMaxBlobBytes) return 0;
  return WriteChunkedPrinterData(printer, list, static_cast<std::int32_t>(units * sizeof(WCHAR)),
                                 kFontSubTableKind);
}

int EnsureFontSubTable(HANDLE printer, ModelContext* model) {
  // A stored list is left alone, even one without pairs, so the defaults don't replace it.
  if (GlobalPtr<WCHAR> stored{ReadStoredFontSubTable(printer)}) return 1;
  GlobalPtr<WCHAR> built(BuildDefaultFontSubTable(model));
  return built && WriteChunkedMultiSz(printer, built.get()) ? 1 : 0;
}

const WCHAR* FindPairKey(const WCHAR* list, const WCHAR* key) {
  if (!list || !key) return nullptr;
  const std::u16string_view wanted = WideView(key);
  const WCHAR* found = nullptr;
  ForEachPair(list, [&](std::u16string_view k, std::u16string_view v) {
    if (k != wanted) return true;
    // The view's start is a zero-terminated text inside `list`, valid only as long as the list.
    // The first exact match wins, with case respected.
    found = v.data();
    return false;
  });
  return found;
}

WCHAR* ReplacePairValue(const WCHAR* list, const WCHAR* key, const WCHAR* value) {
  // An empty key would end the list where it stands.
  if (!list || !key || !*key) return nullptr;
  const std::u16string_view wanted = WideView(key);
  std::u16string out;
  try {
    bool replaced = false;
    ForEachPair(list, [&](std::u16string_view k, std::u16string_view v) {
      // Only the first match is replaced, or dropped when `value` is null; later pairs with the
      // same key are copied unchanged.
      if (k == wanted && !replaced) {
        replaced = true;
        if (value) {
          AppendText(out, k);
          AppendText(out, WideView(value));
        }
      } else {
        AppendText(out, k);
        AppendText(out, v);
      }
      return true;
    });
    // An unknown key is appended at the end, while removing one that isn't there gives a plain
    // copy.
    if (!replaced && value) {
      AppendText(out, wanted);
      AppendText(out, WideView(value));
    }
    out.push_back(u'\0');
  } catch (...) {
    return nullptr;
  }
  return CopyOut(out);
}
