// What a feature model owns: its items, the saved copy, the keyword
// records, the texts and records its items point to, the DEVMODE parts it
// is bound to and the printer's values. Its own header, for the two files
// of the model.
#pragma once

#include <cstdint>
#include <cstring>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "features/feature_model.h"
#include "pscommon/devmode/config_overrides.h"
#include "pscommon/devmode/devmode_values.h"
#include "pscommon/printerdata/printer_data_store.h"

namespace tamsui {

// Keywords and options compare exactly; a null one matches nothing.
inline bool Is(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

// An OPTPARAM icon of a host option.
inline constexpr ULONG_PTR kOptionParamIcon = 64072;

struct FeatureModel::Impl {
  explicit Impl(HANDLE printer) : store(printer), holder(printer), config(printer) {}

  // The text kept for the model's life; its address.
  WCHAR* Keep(std::u16string text) { return texts.emplace_back(std::move(text)).data(); }
  KeywordRef& NewRef(const char* keyword) {
    KeywordRef& ref = refs.emplace_back();
    ref.size = sizeof(KeywordRef);
    ref.keyword = keywords.emplace_back(keyword ? keyword : "").data();
    return ref;
  }
  OPTTYPE* AllocOptType(BYTE type_code, WORD count) {
    std::vector<OPTPARAM>& params = option_params.emplace_back(count, OPTPARAM{});
    for (OPTPARAM& p : params) p.cbSize = sizeof(OPTPARAM);
    OPTTYPE& type = types.emplace_back();
    type.cbSize = sizeof(OPTTYPE);
    type.Type = type_code;
    type.Count = count;
    type.pOptParam = params.data();
    return &type;
  }
  WCHAR* NewTextBuffer(DWORD chars) { return text_buffers.emplace_back(chars, u'\0').data(); }

  pscommon::PrinterDataStore store;
  pscommon::PrinterDataHolder holder;
  pscommon::ConfigOverrides config;
  std::optional<pscommon::DevmodeValues> values;
  pscommon::PrinterDataSource source = pscommon::PrinterDataSource::PrinterData;
  // The error of the first read of the printer's data outside the stores
  // that failed; 0 while none did.
  DWORD read_error = 0;

  PDEVMODEW public_devmode = nullptr;
  std::span<std::uint8_t> private_part;
  HMODULE resource_module = nullptr;
  FARPROC tree_callback = nullptr;
  HWND owner = nullptr;

  std::vector<OPTITEM> items;
  std::vector<OPTITEM> saved;
  std::vector<KeywordInfo> infos;

  std::deque<KeywordRef> refs;
  std::deque<std::string> keywords;
  std::deque<std::u16string> texts;
  std::deque<OPTTYPE> types;
  std::deque<std::vector<OPTPARAM>> option_params;
  std::deque<std::vector<WCHAR>> text_buffers;
  std::deque<EXTCHKBOX> check_boxes;
  std::deque<EXTPUSH> push_buttons;

  std::u16string nickname;
  bool nickname_asked = false;

  bool initialised = false;
  bool states_evaluated = false;
  bool restoring = false;
  bool restoring_defaults = false;
};

// The PPD feature a mixed-size UI keyword stands for ("$UIStaple":
// "KVStaple"); null for any other keyword.
const char* MixSizeFeatureOf(const char* keyword);

}  // namespace tamsui
