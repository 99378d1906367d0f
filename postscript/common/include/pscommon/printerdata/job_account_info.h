// The job-accounting identity record: packed whole into the job information
// (536 bytes, little-endian, UTF-16 fields with their terminator), and kept
// in printer data "OEMJobAccountInfo" as a UTF-16 multi-string of
// "Flags=<decimal>" and "<key>=<text>" lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "vplat/windows.h"

namespace pscommon {

struct JobAccountInfo {
  std::uint32_t flags;
  char16_t user_id[33];
  char16_t account_id[33];
  char16_t password[17];
  char16_t charge_user_id[33];
  char16_t charge_password[17];
  char16_t popup_user_id[33];
  char16_t popup_account_id[33];
  char16_t popup_password[17];
  char16_t popup_charge_user_id[33];
  char16_t popup_charge_password[17];
};
static_assert(sizeof(JobAccountInfo) == 536);
static_assert(offsetof(JobAccountInfo, user_id) == 4);
static_assert(offsetof(JobAccountInfo, account_id) == 70);
static_assert(offsetof(JobAccountInfo, password) == 136);
static_assert(offsetof(JobAccountInfo, charge_user_id) == 170);
static_assert(offsetof(JobAccountInfo, popup_charge_password) == 502);

// The bits of the record's Flags: an owner name is entered; the user is asked
// at print time; the prompt shows the last identities; the prompt hides the
// user identity, the account identity; the prompt's billing identity was
// chosen.
inline constexpr std::uint32_t kJobAccountOwnerName = 0x1;
inline constexpr std::uint32_t kJobAccountPrompt = 0x2;
inline constexpr std::uint32_t kJobAccountDisplayPrevious = 0x4;
inline constexpr std::uint32_t kJobAccountHideUserId = 0x8;
inline constexpr std::uint32_t kJobAccountHideAccountId = 0x10;
inline constexpr std::uint32_t kJobAccountBilling = 0x20;
inline constexpr std::uint32_t kJobAccountDefaultFlags =
    kJobAccountDisplayPrevious | kJobAccountHideUserId | kJobAccountHideAccountId;
static_assert(kJobAccountDefaultFlags == 28);

// The record's defaults: Flags 28, every text empty.
JobAccountInfo DefaultJobAccountInfo();

// The record as the UTF-16 multi-string of printer data, with its final
// empty string, the passwords in their stored form (stored_secret.h). The
// characters written, 0 when they do not fit.
[[nodiscard]] std::size_t FormatJobAccountInfo(const JobAccountInfo& record, std::span<char16_t> out);
// Reads the lines of a multi-string (ending at its empty string or at the end
// of `text`, whichever comes first) into `record`, which keeps its value for
// every line that is missing or unknown; texts are cut to their fields and
// stored passwords turned back into their texts.
void ParseJobAccountInfo(std::span<const char16_t> text, JobAccountInfo& record);

}  // namespace pscommon
