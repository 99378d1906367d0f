// The AnnotationBlock: its layout as vorlui writes and reads it, and the
// texts it carries from the job start (user, owner, document, date, time).
#include <cstring>
#include <string>

#include "core/escapes/job_transfer.h"
#include "core/jobs/job_records.h"
#include "core/jobs/job_user.h"
#include "core/utilities/ui_text.h"
#include "pclcommon/base/resource_ids.h"
#include "pclcommon/base/text_services.h"
#include "pclcommon/log/trace_log.h"
#include "pclcommon/model/model_context.h"
#include "pclcommon/settings/applicability.h"
#include "vplat/bytes.h"

using vorl::DDMID;

namespace vorlui {
namespace {

// The lengths the date and time formats are read to.
constexpr int kDateFormatChars = 12;
constexpr int kTimeFormatChars = 10;

// ANSI bytes of the user and owner fields, without the terminator.
constexpr int kUserAnsiBytes = 63;
constexpr int kOwnerAnsiBytes = 31;

// The computer name when it cannot be read.
constexpr const char16_t* kUnknownHost = u"UnknownHost";

struct Field {
  std::size_t offset;
  std::size_t chars;  // UTF-16 units with the terminator
};

constexpr std::size_t Chars(std::size_t bytes) { return bytes / sizeof(WCHAR); }

// The text field of each item; the page number has none.
constexpr Field kFields[escape::kAnnotationItems] = {
    {escape::kAnnotationUser, Chars(escape::kAnnotationUserBytes)},
    {escape::kAnnotationOwner, Chars(escape::kAnnotationOwnerBytes)},
    {escape::kAnnotationDocument, Chars(escape::kAnnotationDocumentBytes)},
    {0, 0},
    {escape::kAnnotationDate, Chars(escape::kAnnotationDateBytes)},
    {escape::kAnnotationTime, Chars(escape::kAnnotationTimeBytes)},
};

bool Switch(const SettingsView& settings, unsigned item) {
  const SettingResult<SettingValue> v = ReadApplicable(settings, vorl::annotation_item(item));
  return v && v->Int() == 1;
}

std::u16string Number2(int v) { return FormatIntegers(u"%02d", std::span<const int>(&v, 1)); }

UINT DateFormatId() {
  WCHAR order[8] = {};
  if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_IDATE, order, 8) <= 0) {
    TraceWrite(u"Annotation: the user's date order cannot be read; the date is written year first");
    return vorlres::id(vorlres::StringId::kDateFormatYearFirst);
  }
  if (order[1] == 0) {
    if (order[0] == u'0') return vorlres::id(vorlres::StringId::kDateFormatMonthFirst);
    if (order[0] == u'1') return vorlres::id(vorlres::StringId::kDateFormatDayFirst);
  }
  return vorlres::id(vorlres::StringId::kDateFormatYearFirst);
}

// The date and time as the resource file's formats write them; empty when
// a format cannot be read.
std::u16string DateText(const SYSTEMTIME& now) {
  const std::u16string format = LoadResourceText(DateFormatId(), kDateFormatChars);
  if (format.empty()) return {};
  const std::u16string month = Number2(now.wMonth), day = Number2(now.wDay);
  WCHAR out[Chars(escape::kAnnotationDateBytes)] = {};
  FormatPositionalV(out, static_cast<int>(std::size(out)), format.c_str(), static_cast<int>(now.wYear), month.c_str(),
                    day.c_str());
  return out;
}

std::u16string TimeText(const SYSTEMTIME& now) {
  const int values[2] = {now.wHour, now.wMinute};
  const std::u16string format = LoadResourceText(vorlres::id(vorlres::StringId::kTimeFormat), kTimeFormatChars);
  if (format.empty()) return {};
  std::u16string text = FormatIntegers(format, values);
  constexpr std::size_t kTimeChars = Chars(escape::kAnnotationTimeBytes);
  if (text.size() >= kTimeChars) text.resize(kTimeChars - 1);
  return text;
}

}  // namespace

bool ReadAnnotationBlock(std::span<const std::uint8_t> bytes, AnnotationItems& out) {
  if (bytes.size() != escape::kAnnotationBlockBytes) return false;
  vbytes::ByteReader in(bytes);
  bool ok = in.i32(out.present);
  for (std::uint16_t& p : out.positions) ok = ok && in.u16(p);
  ok = ok && in.peek_at(escape::kAnnotationSide, out.page);
  for (std::size_t i = 0; ok && i < escape::kAnnotationItems; ++i) {
    out.texts[i].clear();
    if (kFields[i].chars == 0) continue;
    ok = in.seek(kFields[i].offset);
    for (std::size_t c = 0; ok && c < kFields[i].chars; ++c) {
      std::uint16_t unit = 0;
      ok = in.u16(unit);
      if (unit == 0) break;
      out.texts[i].push_back(static_cast<char16_t>(unit));
    }
  }
  return ok;
}

void PutAnnotationText(AnnotationBytes& block, AnnotationItem item, std::u16string_view text) {
  const Field& f = kFields[static_cast<std::size_t>(item)];
  if (f.chars == 0) return;
  std::uint8_t* field = block.data() + f.offset;
  std::memset(field, 0, 2 * f.chars);
  const std::size_t n = std::min(text.size(), f.chars - 1);
  for (std::size_t i = 0; i < n; ++i) vbytes::store_u16(field + 2 * i, static_cast<std::uint16_t>(text[i]));
}

int LimitAnsiLength(std::u16string_view text, WCHAR* field, int n) {
  if (!field || n < 0) return 0;
  const std::u16string terminated(text);
  std::string ansi(static_cast<std::size_t>(n) + 1, '\0');
  int bytes = WideCharToMultiByte(CP_ACP, 0, terminated.c_str(), -1, ansi.data(), n + 1, nullptr, nullptr);
  // A text that does not fit with its terminator becomes empty; one that
  // could not be converted is no text of the job's.
  if (bytes <= 0) {
    field[0] = 0;
    return GetLastError() == ERROR_INSUFFICIENT_BUFFER ? 0 : -1;
  }
  const int chars = MultiByteToWideChar(CP_ACP, 0, ansi.c_str(), -1, field, n + 1);
  if (chars <= 0) {
    field[0] = 0;
    return -1;
  }
  return bytes - 1;
}

int FillAnnotationBlock(AnnotationBytes& block, const SettingsView& settings, const WCHAR* user_name,
                        const WCHAR* document_name, ModelContext* model) {
  using Item = AnnotationItem;
  const auto on = [&](Item item) { return Switch(settings, static_cast<unsigned>(item)); };
  // The name the job started with: read again, a failure here would drop it
  // from the page while the job carries it elsewhere.
  const std::u16string job_user = user_name ? std::u16string(user_name) : std::u16string();
  for (std::size_t i = 0; i < escape::kAnnotationItems; ++i) PutAnnotationText(block, static_cast<Item>(i), u"");

  // A text the page is to carry that cannot be made leaves the block
  // without any: printed without it, the page would say less than the user
  // asked, and nothing would tell why.
  const auto failed = [&] {
    vbytes::store_u32(block.data() + escape::kAnnotationSwitch, 0u);
    return 0;
  };
  std::u16string user;
  if (on(Item::User)) {
    user = job_user;
    WCHAR field[kUserAnsiBytes + 1] = {};
    if (LimitAnsiLength(user, field, kUserAnsiBytes) < 0) return failed();
    PutAnnotationText(block, Item::User, field);
  }
  if (on(Item::Owner)) {
    std::u16string owner = job_user;
    if (!(model && HasModelFeature(model->model, ModelFeature::kOwnerFromSettings))) {
      WCHAR host[MAX_COMPUTERNAME_LENGTH + 1] = {};
      DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
      owner += u'\\';
      owner += GetComputerNameW(host, &size) ? std::u16string(host) : std::u16string(kUnknownHost);
    }
    WCHAR field[kOwnerAnsiBytes + 1] = {};
    if (LimitAnsiLength(owner, field, kOwnerAnsiBytes) < 0) return failed();
    PutAnnotationText(block, Item::Owner, field);
  }
  if (on(Item::Document) && document_name) PutAnnotationText(block, Item::Document, document_name);

  const bool date = on(Item::Date), time = on(Item::Time);
  bool present = date || time || on(Item::User) || on(Item::Owner) || on(Item::Document) || on(Item::PageNumber);
  if (date || time) {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    const std::u16string date_text = date ? DateText(now) : std::u16string();
    const std::u16string time_text = time ? TimeText(now) : std::u16string();
    if ((date && date_text.empty()) || (time && time_text.empty())) return failed();
    if (date) PutAnnotationText(block, Item::Date, date_text);
    if (time) PutAnnotationText(block, Item::Time, time_text);
    present = true;
  }
  vbytes::store_u32(block.data() + escape::kAnnotationSwitch, present ? 1u : 0u);
  return 1;
}

std::u16string FormatIntegers(std::u16string_view format, std::span<const int> values) {
  std::u16string out;
  std::size_t next = 0;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != u'%') {
      out.push_back(format[i]);
      continue;
    }
    if (++i >= format.size()) return {};
    if (format[i] == u'%') {
      out.push_back(u'%');
      continue;
    }
    const bool zero = format[i] == u'0';
    std::size_t width = 0;
    for (; i < format.size() && format[i] >= u'0' && format[i] <= u'9'; ++i)
      width = width * 10 + static_cast<std::size_t>(format[i] - u'0');
    if (i >= format.size() || format[i] != u'd' || width > 10 || next >= values.size()) return {};
    const std::string digits = std::to_string(values[next++]);
    if (digits.size() < width) out.append(width - digits.size(), zero ? u'0' : u' ');
    out.append(digits.begin(), digits.end());
  }
  return out;
}

}  // namespace vorlui
