// The tables of the sheet table (sheet_table.h): what each edit box takes
// and refuses, how a bar's position stands for its setting, the rows whose
// value a model rule changes, and what a printed job carries for each value
// of the settings that reach it.
#include <algorithm>
#include <array>
#include <span>

#include "sheet_table.h"

namespace vorlui_test {
namespace {

using vorl::DDMID;

// The numbers as the boxes show them in millimetres (the pages' unit
// here): a length in tenths of a millimetre shows with one decimal. The
// boxes of a stored job's dialogs differ by the job mode.
constexpr EntryRow kEntries[] = {
    {nullptr, 0, DDMID::ScalePercent, u"150", u"500", 1, 0, nullptr, false},
    {nullptr, 0, DDMID::Copies, u"3", u"0", 1, 0, nullptr, false},
    {nullptr, 0, DDMID::FoldSheets, u"5", u"25", 1, 0, nullptr, false},
    {nullptr, 0, DDMID::BookletCreep, u"3", u"60", 1, 0, nullptr, false},
    {nullptr, 0, DDMID::FrontShift, u"10", u"40", 10, 0, nullptr, false},
    {nullptr, 0, DDMID::BackShift, u"10", u"40", 10, 0, nullptr, false},
    {nullptr, 0, DDMID::EdgeShift1, u"12.5", u"60.0", 10, 0, nullptr, false},
    {nullptr, 0, DDMID::EdgeShift2, u"12.5", u"60.0", 10, 0, nullptr, false},
    {nullptr, 0, DDMID::MarginLeft, u"10.0", u"120.0", 10, 0, nullptr, false},
    {nullptr, 0, DDMID::MarginRight, u"10.0", u"120.0", 10, 0, nullptr, false},
    {nullptr, 0, DDMID::MarginTop, u"10.0", u"120.0", 10, 0, nullptr, false},
    {nullptr, 0, DDMID::MarginBottom, u"10.0", u"120.0", 10, 0, nullptr, false},
    {nullptr, 0, DDMID::SecureUserId, u"alice", u"   ", 0, 0, nullptr, false},
    {nullptr, 0, DDMID::SecureCode, u"7391", nullptr, 0, 0, nullptr, true},
    {nullptr, 3400, DDMID::JobName, u"Quarterly", u"   ", 0, 0, nullptr, false, false, 0, true},
    {nullptr, 0, DDMID::JobName, u"Quarterly", nullptr, 0, 0, nullptr, false},
    {nullptr, 0, DDMID::AccountCode, u"5", u"0", 0, 0, nullptr, false},
    {"sample", 0, DDMID::LongCode, u"12345678901234567890", u"12", 0, 0, nullptr, true},
    {"monochrome", 0, DDMID::LongCode, u"1234", u"12", 0, 0, nullptr, false},
    {nullptr, 0, DDMID::DelayHour, u"7", u"25", 1, 0, u"07", false},
    {nullptr, 0, DDMID::DelayMinute, u"5", u"75", 1, 0, u"05", false},
    {nullptr, 0, DDMID::TextBrightness, u"10", u"200", 1, 0, nullptr, false},
    {nullptr, 0, DDMID::TextSaturation, u"10", u"200", 1, 0, nullptr, false},
    {nullptr, 0, DDMID::TextContrast, u"10", u"200", 1, 0, nullptr, false},
    {nullptr, 0, DDMID::BlackBalanceLight, u"2", u"10", 1, 8, nullptr, false, true},
    {nullptr, 0, DDMID::BlackBalanceMiddle, u"2", u"10", 1, 8, nullptr, false, true, 8},
    {nullptr, 0, DDMID::BlackBalanceDark, u"2", u"10", 1, 8, nullptr, false, true, 16},
    {nullptr, 0, DDMID::WatermarkName, u"Plans", nullptr, 0, 0, nullptr, false},
    {nullptr, 0, DDMID::WatermarkText, u"PLANS", nullptr, 0, 0, nullptr, false},
    {nullptr, 0, DDMID::WatermarkAngle, u"30", u"400", 10, 0, nullptr, false},
    {nullptr, 0, DDMID::WatermarkFontHeight, u"50", u"999", 1, 0, nullptr, false},
    {nullptr, 0, DDMID::AnnotationFontHeight, u"13", u"99", 1, 0, nullptr, false},
    {nullptr, 0, DDMID::DefaultDeviceFontSize, u"10.5", u"99", 10, 0, nullptr, false},
    {nullptr, 0, DDMID::AutomaticOwnerName, u"Plans Dept", nullptr, 0, 0, nullptr, false},
    {nullptr, 0, DDMID::DeviceNetworkAddress, u"192.168.1.20", nullptr, 0, 0, nullptr, false},
};

// The colour profile page's lists: a profile's switch and its path, the
// second one's two switches.
const std::vector<ShownAs> kShownAs = {
    {507, 1081, u"None", {{DDMID::ProfileForTextGraphics, 0}}, "no profile for text and graphics"},
    {507, 1082, u"None", {{DDMID::ProfileForImages, 0}, {DDMID::ImagesUseTextGraphicsProfile, 0}}, "no profile for pictures"},
    {507, 1082, u"Same as text and graphics", {{DDMID::ProfileForImages, 1}, {DDMID::ImagesUseTextGraphicsProfile, 1}},
     "pictures take the profile of text and graphics"},
    {524, 1361, u"None", {}, "no watermark", {{DDMID::WatermarkNameList, u""}}},
};

// The colour adjustments' bars stand for their values; the watermark's
// angle bar shows degrees of an angle kept in tenths.
constexpr BarRow kBars[] = {
    {DDMID::TextBrightness, 1, 0},
    {DDMID::TextSaturation, 1, -100},
    {DDMID::TextContrast, 1, -100},
    {DDMID::WatermarkAngle, 10, 0},
};

constexpr RuleRow kRules[] = {
    // A new watermark is named "Stamp" until the user names it: saving it
    // again asks before the one saved before is replaced.
    {nullptr, nullptr, 525, 0, u"*", nullptr, u"exists already. Click OK to replace it.",
     "the name of the watermark saved before", true},
    // A booklet is printed on both sides: the question says so, and the
    // user's yes keeps it.
    {nullptr, nullptr, 529, 1513, u"&Booklet", nullptr, u"Booklet", "a booklet is two-sided"},
    // After a booklet, one-sided printing asks, and the booklet gives way.
    {nullptr, "booklet", 520, 1012, u"Off", nullptr, u"Layout: Normal", "one-sided printing ends the booklet"},
    // The administrator's switch asks for the settings password; without
    // it (the dialog cancelled) the switch stays as it was.
    {nullptr, nullptr, 501, 3476, u"checked", u"clear", nullptr, "the settings password is not given"},
};

// The job's PJL header lines and decoded operators for the settings that
// reach it; a value without a row of its own takes the setting's row
// without a value (none: the table lacks it). Landscape pages are turned
// on portrait media.
const std::vector<JobRow> kJobs = {
    {DDMID::Orientation, u"Portrait", {"SetPageRotation PageAngle=sint16(0)"},
     {{DDMID::PageLayout, u"Normal"}, {DDMID::PagesPerSheet, u"1"}}},
    {DDMID::Orientation, u"Landscape", {"SetPageRotation PageAngle=sint16(90)"},
     {{DDMID::PageLayout, u"Normal"}, {DDMID::PagesPerSheet, u"1"}}},
    {DDMID::Duplex, u"Off", {"@PJL SET DUPLEX=OFF", "!@PJL SET BINDING="}},
    {DDMID::Duplex, u"Long Edge", {"@PJL SET DUPLEX=ON", "@PJL SET BINDING=LONGEDGE"}},
    {DDMID::Duplex, u"Short Edge", {"@PJL SET DUPLEX=ON", "@PJL SET BINDING=SHORTEDGE"}},
    {DDMID::PageLayout, u"Normal", {}},
    {DDMID::PageLayout, u"Poster", {}},
    {DDMID::PageLayout, u"Booklet", {"@PJL SET DUPLEX=ON", "@PJL SET BINDING=SHORTEDGE"}},
    {DDMID::ColorMode, u"Color", {"@PJL SET RENDERMODE=COLOR"}},
    {DDMID::ColorMode, u"Auto Color", {"@PJL SET RENDERMODE=COLOR"}},
    {DDMID::ColorMode, u"Grayscale", {"@PJL SET RENDERMODE=GRAYSCALE", "SetColorSpace ColorSpace=ubyte(1)"}, {}, true},
    {DDMID::PrintColor, u"Color", {"@PJL SET RENDERMODE=COLOR"}},
    {DDMID::PrintColor, u"Black and White", {"@PJL SET RENDERMODE=GRAYSCALE", "SetColorSpace ColorSpace=ubyte(1)"}, {}, true},
    {DDMID::JobType, u"Normal", {"!@PJL SET HOLD=", "!@BXNO=", "!@TIME="}},
    {DDMID::JobType, u"Secure Print", {"@PJL SET HOLD=ON", "@USID=alice"}},
    {DDMID::JobType, u"Sample Print", {"@PJL SET HOLD=ON", "@USID=alice"}},
    {DDMID::JobType, u"Box Print", {"!@PJL SET HOLD=", "@BXNO=5", "@JOBN=Quarterly"}},
    {DDMID::JobType, u"Delayed Print", {"@TIME="}},
    {DDMID::PaperSize, u"Letter", {"MediaSize=ubyte(0)"}},
    {DDMID::PaperSize, u"Legal", {"MediaSize=ubyte(1)"}},
    {DDMID::PaperSize, u"A4", {"MediaSize=ubyte(2)"}},
    {DDMID::PaperSize, u"Executive", {"MediaSize=ubyte(3)"}},
    {DDMID::PaperSize, u"A3", {"MediaSize=ubyte(5)"}},
    {DDMID::PaperSize, nullptr, {}},
};

// The boxes a dialog's OK needs filled (the user and PIN of a stored job,
// the box and name of a box job; the sheet's Apply opens a job mode's
// dialog that lacks them), and the switches that make boxes editable.
constexpr NeedRow kNeeds[] = {
    {520, 1010, 1184, u"checked"},
    {2440, 1666, 1658, u"checked"},
    {2440, 1681, 1658, u"checked"},
    {2440, 1676, 1658, u"checked"},
    {2440, 1686, 1658, u"checked"},
    {533, 0, 1549, u"alice"},
    {533, 0, 1550, u"7391"},
    {3340, 0, 1549, u"alice"},
    {3400, 0, 1557, u"5"},
    {3520, 1061, 1343, u"Plans Dept"},
    {3400, 0, 1552, u"Quarterly"},
};

const FollowerRow kFollowers[] = {
    {2440, 1361, "the paper whose margins show is the job's paper size each time the page opens"},
    {525, 0, "a new watermark starts from the editor's own defaults each time"},
    {503, 1739, "each activation starts with the first available source"},
    {503, 1743, "the details shown are those of the source chosen", 1739},
    {503, 1744, "the details shown are those of the source chosen", 1739},
    {503, 1741, "the details shown are those of the source chosen", 1739},
    // A binding edge is kept as the device's edge: opened again with portrait
    // pages, the landscape edges show as the portrait edge of that place.
    {2590, 1006, "the edge shows as the device edge in the pages' orientation", 0, u"Left (Landscape)"},
    {2590, 1006, "the edge shows as the device edge in the pages' orientation", 0, u"Right (Landscape)"},
    {2590, 1006, "the edge shows as the device edge in the pages' orientation", 0, u"Top (Landscape)"},
    {2590, 1006, "the edge shows as the device edge in the pages' orientation", 0, u"Bottom (Landscape)"},
};

}  // namespace

std::vector<const NeedRow*> NeedsOf(int template_id, int for_control) {
  std::vector<const NeedRow*> out;
  for (const NeedRow& n : kNeeds)
    if (n.template_id == template_id && (n.for_control == 0 || n.for_control == for_control) &&
        n.control != for_control)
      out.push_back(&n);
  return out;
}

const FollowerRow* FindFollower(int template_id, int control, const std::u16string& showed,
                                const std::map<int, std::u16string>& was, const std::map<int, std::u16string>& now) {
  for (const FollowerRow& f : kFollowers) {
    if (f.template_id != template_id || (f.control != 0 && f.control != control)) continue;
    if (f.value && showed != f.value) continue;
    if (f.leader) {
      const auto a = was.find(f.leader), b = now.find(f.leader);
      if (a == was.end() || b == now.end() || a->second == b->second) continue;
    }
    return &f;
  }
  return nullptr;
}

const EntryRow* FindEntry(DDMID id, int template_id, const std::string& model) {
  for (const EntryRow& e : kEntries)
    if (e.id == id && (e.template_id == 0 || e.template_id == template_id) && (!e.model || model == e.model))
      return &e;
  return nullptr;
}

const ShownAs* FindShownAs(int template_id, int control, const std::u16string& shown) {
  for (const ShownAs& a : kShownAs)
    if (a.template_id == template_id && a.control == control && shown == a.shown) return &a;
  return nullptr;
}

const BarRow* FindBar(DDMID id) {
  for (const BarRow& b : kBars)
    if (b.id == id && id != DDMID::None) return &b;
  return nullptr;
}

const RuleRow* FindRule(const std::string& model, const TableRow& row, const char* context) {
  for (const RuleRow& r : kRules) {
    if (!r.value || (r.model && model != r.model)) continue;
    if ((r.context == nullptr) != (context == nullptr) || (context && std::string(context) != r.context)) continue;
    if (r.template_id == row.target->template_id && (r.control == 0 || r.control == row.control->id) &&
        (row.value == r.value || std::u16string_view(r.value) == u"*"))
      return &r;
  }
  return nullptr;
}

std::vector<const JobRow*> JobRowsOf(DDMID id) {
  std::vector<const JobRow*> out;
  for (const JobRow& j : kJobs)
    if (j.id == id) out.push_back(&j);
  return out;
}

std::span<const DDMID> JobSettings() {
  static constexpr DDMID kSettings[] = {DDMID::Orientation, DDMID::PaperSize,  DDMID::Duplex,
                                        DDMID::ColorMode,   DDMID::PrintColor, DDMID::JobType,
                                        DDMID::PageLayout,  DDMID::PagesPerSheet};
  return kSettings;
}

bool ReachesJob(DDMID id) {
  return std::any_of(kJobs.begin(), kJobs.end(), [&](const JobRow& j) { return j.id == id; });
}

const std::vector<StateRow>& States() {
  // The layout dialog shows the booklet's binding, creep and sets only for a
  // booklet.
  static const std::vector<StateRow> kStates = {
      {529, "a booklet", {WalkStep{WalkStep::Kind::kClick, 1515, {}}}},
  };
  return kStates;
}

const std::vector<SettingUp>& SettingsUp() {
  // A booklet first, then each duplex choice of the first page: the sheet and
  // the job must agree on the duplex.
  static const std::vector<SettingUp> kUp = {
      {"booklet", WalkWay{WalkSheet::kPreferences, {{WalkStep{WalkStep::Kind::kTab, 0, u"Basic"},
                                                     WalkStep{WalkStep::Kind::kClick, 1352, {}}},
                                                    {}}},
       1515, u"&Booklet", 520, 1012},
  };
  return kUp;
}

}  // namespace vorlui_test
