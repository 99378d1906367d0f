// The words of the PJL job header: the fixed texts the builder writes, the
// result codes of the builder and its text writers, the value ids that are
// computed rather than read, and the table of PJL paper keywords.
#pragma once

#include <array>
#include <cstdint>

#include "vorldata/setting_values.h"

// ---------------------------------------------------------------- results
// Negative results of BuildPjlJobHeader, GetPjlHeaderMaxSize and the text
// writers; 0 or more is a byte count.
inline constexpr int kPjlRowQueryFailed = -110;      // a row cannot be read or freed
inline constexpr int kPjlRowWithoutName = -120;
inline constexpr int kPjlRowWithoutValue = -130;     // neither a value id nor a value text
inline constexpr int kPjlNoSizeBase = -140;          // size bound: item 2 (or 24, 25) missing
inline constexpr int kPjlBadOperator = -160;
inline constexpr int kPjlBadOperandType = -170;      // also a value of type 7
inline constexpr int kPjlBadFlagOrTextOperator = -175;
inline constexpr int kPjlSettingUnreadable = -210;
inline constexpr int kPjlBadValueType = -220;
inline constexpr int kPjlBadValueSize = -230;
inline constexpr int kPjlCopyFailed = -310;          // a null line buffer, or no room left
inline constexpr int kPjlConversionFailed = -340;
inline constexpr int kPjlCallFailed = -350;          // a system call failed: never read as an absent value
inline constexpr int kPjlSettingOutOfRange = -410;   // the setting access answered 1
inline constexpr int kPjlOperandTypeMismatch = -420;
inline constexpr int kPjlAttributeWithoutKey = -440;
inline constexpr int kPjlJobAttributeFailed = -510;
inline constexpr int kPjlBadJobData = -610;
inline constexpr int kPjlBadJobNameSource = -620;
inline constexpr int kPjlHeldJobIncomplete = -630;  // a held job without the entries its job mode needs

// ---------------------------------------------------------------- texts

inline constexpr char kPjlUelEscape = '\x1B';
inline constexpr const char* kPjlUelText = "%-12345X";
inline constexpr const char16_t* kPjlComment = u"@PJL COMMENT ";
inline constexpr const char16_t* kPjlDate = u"DATE=";
inline constexpr const char16_t* kPjlTime = u"TIME=";
inline constexpr const char16_t* kPjlDocumentName = u"DNAME=";
inline constexpr const char16_t* kPjlJobMode = u"@PJL JOB MODE=";
inline constexpr const char16_t* kPjlStringCodeSet = u"@PJL SET STRINGCODESET=";
inline constexpr const char16_t* kPjlUtf8 = u"UTF8";
inline constexpr const char16_t* kPjlJobAttr = u"@PJL SET JOBATTR=";
inline constexpr const char* kPjlJobAttrAnsi = "@PJL SET JOBATTR=";
inline constexpr const char16_t* kPjlBookletTray = u"@BKTP=";
inline constexpr const char* kPjlFaxEncoded = "@FAEN=";
inline constexpr const char* kPjlFaxPlain = "@FANU=";
inline constexpr const char16_t* kPjlUnknownUser = u"UnknownUser";
// The first character of a macro row's name.
inline constexpr char16_t kPjlMacroMark = u'%';
// Spaces held for the booklet/tray number, written over later.
inline constexpr int kPjlBookletPlaceholderJobAttr = 38;
inline constexpr int kPjlBookletPlaceholder = 20;

// Header items of the model database that the builder reads.
namespace pjl_item {
inline constexpr std::uint8_t kBaseSize = 2;
inline constexpr std::uint8_t kJobAttributeLibrary = 20;
inline constexpr std::uint8_t kFaxLineCount = 24;
inline constexpr std::uint8_t kFaxLineSize = 25;
}  // namespace pjl_item

// ---------------------------------------------------------------- papers

// A paper id and its PJL keyword; the user-defined paper's keyword is a
// format of its two sides in millimetres.
struct PjlPaperKeyword {
  std::uint16_t paper;
  const char16_t* keyword;
};

inline constexpr std::array<PjlPaperKeyword, 18> kPjlPaperKeywords = {{
    {8, u"A3"},
    {9, u"A4"},
    {11, u"A5"},
    {70, u"A6"},
    {12, u"B4"},
    {13, u"B5"},
    {1, u"INCH85_11"},
    {14, u"INCH85_13"},
    {5, u"INCH85_14"},
    {3, u"INCH11_17"},
    {6, u"INCH55_85"},
    {259, u"INCH8_10"},
    {260, u"INCH12_18"},
    {261, u"SRA3"},
    {257, u"8KAI"},
    {258, u"16KAI"},
    {43, u"HAGAKI"},
    {vorl::setting_value::kUserDefinedPaper, u"UNFIXED:%hu:%hu"},
}};
static_assert(kPjlPaperKeywords.size() == 18);

// The keyword of a paper id; null when the table has none.
[[nodiscard]] constexpr const char16_t* FindPjlPaperKeyword(std::uint16_t paper) {
  for (const PjlPaperKeyword& row : kPjlPaperKeywords)
    if (row.paper == paper) return row.keyword;
  return nullptr;
}
