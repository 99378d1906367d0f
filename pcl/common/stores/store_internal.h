// Small helpers shared by the settings stores: the registry paths that the
// model names, and texts of names.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "pclcommon/model/model_context.h"
#include "pclcommon/model/model_query.h"
#include "vplat/windows.h"

// Header item 30 (which 0: the machine-wide base path) or 33 (which 1: the
// per-user base path) of a model: true with the text.
[[nodiscard]] inline bool ReadModelBasePath(ModelContext* model, int which, std::u16string& out) {
  out.clear();
  if (!model || !model->model) return false;
  ModelText text;
  if (ReadModelRegistryPath(model->model, which, text) != kPclOk || !text.present()) return false;
  out.assign(text.view());
  return true;
}

// A terminated text as a view; empty for null.
[[nodiscard]] inline std::u16string_view WideView(const WCHAR* s) {
  return s ? std::u16string_view(s, wcslen(s)) : std::u16string_view();
}

// Equal without regard to case, as the platform compares names.
[[nodiscard]] inline bool EqualNoCase(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() && (a.empty() || _wcsnicmp(a.data(), b.data(), a.size()) == 0);
}

// Decimal digits of an unsigned number, as "%u" writes them.
[[nodiscard]] inline std::u16string DecimalName(unsigned long value) {
  std::u16string out;
  for (char c : std::to_string(value)) out.push_back(static_cast<char16_t>(c));
  return out;
}
