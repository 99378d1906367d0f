// The job-accounting identity record and its multi-string in printer data.
#include "pscommon/printerdata/job_account_info.h"

#include <array>
#include <string_view>

#include "pscommon/printerdata/stored_secret.h"

namespace pscommon {
namespace {

// Converts the job-accounting record to a multi-string of Key=value entries and back. One table of
// field rows drives both directions: each row ties a key to a place in the record, a capacity and
// whether the value is stored wrapped. The flags are a number and are handled apart from the
// table, written first but accepted at any position. Formatting builds the whole text or reports
// 0, while parsing changes just the fields whose keys it finds, so the caller should fill the
// record with defaults beforehand.
struct FieldRow {
  std::u16string_view key;
  std::size_t offset;
  std::size_t capacity;
  bool secret;
};

// Capacities count the terminator, so parsing keeps at most 32 characters in a field of 33. A
// capacity must not exceed its array in the record, as parsing writes up to it. The keys are the
// stored format: after a renaming, existing entries are no longer recognized.
constexpr std::array<FieldRow, 10> kFields = {{
    {u"UserId", offsetof(JobAccountInfo, user_id), 33, false},
    {u"AccountId", offsetof(JobAccountInfo, account_id), 33, false},
    {u"Password", offsetof(JobAccountInfo, password), 17, true},
    {u"ChargeUserId", offsetof(JobAccountInfo, charge_user_id), 33, false},
    {u"ChargePassword", offsetof(JobAccountInfo, charge_password), 17, true},
    {u"PopupUserId", offsetof(JobAccountInfo, popup_user_id), 33, false},
    {u"PopupAccountId", offsetof(JobAccountInfo, popup_account_id), 33, false},
    {u"PopupPassword", offsetof(JobAccountInfo, popup_password), 17, true},
    {u"PopupChargeUserId", offsetof(JobAccountInfo, popup_charge_user_id), 33, false},
    {u"PopupChargePassword", offsetof(JobAccountInfo, popup_charge_password), 17, true},
}};
constexpr std::u16string_view kFlagsKey = u"Flags";

// The row's offset is in bytes, so it is added to a byte pointer before the cast to characters.
char16_t* FieldOf(JobAccountInfo& record, const FieldRow& row) {
  return reinterpret_cast<char16_t*>(reinterpret_cast<std::uint8_t*>(&record) + row.offset);
}
const char16_t* FieldOf(const JobAccountInfo& record, const FieldRow& row) {
  return reinterpret_cast<const char16_t*>(reinterpret_cast<const std::uint8_t*>(&record) + row.offset);
}

// The field's text up to its terminator or its capacity.
std::u16string_view FieldText(const char16_t* field, std::size_t capacity) {
  std::size_t length = 0;
  while (length < capacity && field[length]) ++length;
  return {field, length};
}

// Appends text to out at *at; false when it does not fit.
bool Put(std::span<char16_t> out, std::size_t& at, std::u16string_view text) {
  // The position never passes the end of out, so the subtraction cannot wrap.
  if (text.size() > out.size() - at) return false;
  for (char16_t c : text) out[at++] = c;
  return true;
}

// The flags as "%d" writes them.
std::u16string_view Decimal(std::uint32_t flags, std::array<char16_t, 12>& digits) {
  // Written backwards from the end of the array. 0xFFFFFFFB is negative as a signed number and
  // becomes "-5"; the unsigned negation also handles 0x80000000, whose 11 characters fit. The
  // returned view points into digits, which must outlive it.
  const bool negative = static_cast<std::int32_t>(flags) < 0;
  std::uint32_t value = negative ? 0u - flags : flags;
  std::size_t at = digits.size();
  do {
    digits[--at] = static_cast<char16_t>(u'0' + value % 10);
    value /= 10;
  } while (value != 0);
  if (negative) digits[--at] = u'-';
  return {digits.data() + at, digits.size() - at};
}

}  // namespace

JobAccountInfo DefaultJobAccountInfo() {
  JobAccountInfo record{};
  record.flags = kJobAccountDefaultFlags;
  return record;
}

// Returns the number of characters written, terminators included, or 0 on failure, when out may
// already hold some entries.
std::size_t FormatJobAccountInfo(const JobAccountInfo& record, std::span<char16_t> out) {
  std::size_t at = 0;
  std::array<char16_t, 12> digits{};
  // The explicit length of 1 is needed, because a view made from the literal alone would stop at
  // the zero and be empty. Flags of 0 take 8 characters: "Flags=0" and its terminator.
  if (!Put(out, at, kFlagsKey) || !Put(out, at, u"=") || !Put(out, at, Decimal(record.flags, digits)) ||
      !Put(out, at, std::u16string_view(u"\0", 1)))
    return 0;
  for (const FieldRow& row : kFields) {
    std::array<char16_t, 32> text{};
    const std::u16string_view plain = FieldText(FieldOf(record, row), row.capacity);
    for (std::size_t i = 0; i < plain.size() && i + 1 < row.capacity; ++i) text[i] = plain[i];
    std::array<char16_t, WrappedSecretLength(32)> stored{};
    std::u16string_view value(text.data());
    if (row.secret) {
      if (!WrapSecret(text.data(), stored)) return 0;
      value = stored.data();
    }
    const bool ok = Put(out, at, row.key) && Put(out, at, u"=") && Put(out, at, value) &&
                    Put(out, at, std::u16string_view(u"\0", 1));
    text.fill(0);
    stored.fill(0);
    if (!ok) return 0;
  }
  // The extra zero after the last entry's own terminator marks the end of the multi-string.
  if (!Put(out, at, std::u16string_view(u"\0", 1))) return 0;
  return at;
}

void ParseJobAccountInfo(std::span<const char16_t> text, JobAccountInfo& record) {
  std::size_t at = 0;
  // An empty entry ends the list; text that lacks the final zeros is bounded by its size instead.
  while (at < text.size() && text[at]) {
    std::size_t end = at;
    while (end < text.size() && text[end]) ++end;
    const std::u16string_view line(text.data() + at, end - at);
    at = end + 1;
    // Split at the first equals sign, so "UserId=a=b" yields the value "a=b". Entries without one
    // are skipped.
    const std::size_t equals = line.find(u'=');
    if (equals == std::u16string_view::npos) continue;
    const std::u16string_view key = line.substr(0, equals);
    const std::u16string_view value = line.substr(equals + 1);
    if (key == kFlagsKey) {
      // The decimal digits at the start, as the C run time reads a number.
      const bool negative = !value.empty() && value[0] == u'-';
      std::uint32_t flags = 0;
      for (char16_t c : value.substr(negative ? 1 : 0)) {
        if (c < u'0' || c > u'9') break;
        flags = flags * 10 + static_cast<std::uint32_t>(c - u'0');
      }
      // "-5" is stored as 0xFFFFFFFB, the reverse of what formatting does; a value without leading
      // digits gives 0.
      record.flags = negative ? 0u - flags : flags;
      continue;
    }
    for (const FieldRow& row : kFields) {
      // Keys must match exactly, case included. Unknown keys are ignored, and a repeated key
      // overwrites the earlier value.
      if (key != row.key) continue;
      char16_t* field = FieldOf(record, row);
      if (row.secret) {
        std::array<char16_t, 300> plain{};
        // If unwrapping fails, the field keeps what it held before the call.
        if (UnwrapSecret(value, plain)) {
          std::size_t i = 0;
          for (; i + 1 < row.capacity && plain[i]; ++i) field[i] = plain[i];
          field[i] = 0;
        }
        plain.fill(0);
      } else {
        std::size_t i = 0;
        // Stops one short of the capacity to leave room for the terminator, so a longer value is
        // cut.
        for (; i + 1 < row.capacity && i < value.size(); ++i) field[i] = value[i];
        field[i] = 0;
      }
      break;
    }
  }
}

}  // namespace pscommon
