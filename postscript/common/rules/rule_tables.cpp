// The two rule tables, in the notation of ParseConditions. Rows that differ
// only by a binding location or an orientation are made from the binding
// and turn tables below, so each fact is written once.
#include <array>
#include <string>

#include "pscommon/rules/mixed_sizes.h"
#include "pscommon/rules/rules.h"

namespace pscommon::rules {
namespace {

// The A3 class first, then the A4 class. The page size constraints use this list and the
// dependency rules use the two class lists below, so a size added to a class reaches both tables.
const std::string kTenSizes = MixedSizeList(MixedSizes::Both);
const std::string kA3Class = MixedSizeList(MixedSizes::A3Class);
const std::string kA4Class = MixedSizeList(MixedSizes::A4Class);
const std::string MixedStaple = "$UIStaple = MixStapleSingle,MixStapleDouble";
const std::string MixedPunch = "$UIPunch = MixPunch";
// Joined from the two strings above, so it must stay below them: strings at namespace scope are
// constructed in the order they are defined. It holds when either stapling or punching is in its
// mixed mode.
const std::string kMixed = MixedStaple + " | " + MixedPunch;

// The staple and punch positions a binding location allows besides "None".
struct Binding {
  const char* location;
  const char* staples;
  const char* punches;
  // Chooses the Duplex value the location conflicts with: DuplexNoTumble for the Sef rows,
  // DuplexTumble for the Lef rows. The two Duplex constraints in MakeConstraints spell out the
  // same split and must agree with it.
  bool short_edge;
};
// Locations that kTurns swaps for each other, such as TopSef and RightSef, list the same positions
// and the same edge. A staple or punch position allowed before a turn is therefore still allowed
// after it; keep the partners alike when editing a row.
constexpr std::array<Binding, 8> BindingStapleTable{{
    {"TopSef", "UpperLeftSinglePort,TopDoublePort,UpperRightSinglePort,UpperRightSingleLand,RightDoubleLand,"
               "LowerRightSingleLand", "TopPort,RightLand", true},
    {"LeftSef", "LeftDoubleLand,UpperLeftSingleLand,LowerRightSinglePort,BottomDoublePort,LowerLeftSinglePort,"
                "LowerLeftSingleLand", "LeftLand,BottomPort", true},
    {"RightSef", "UpperLeftSinglePort,TopDoublePort,UpperRightSinglePort,UpperRightSingleLand,RightDoubleLand,"
                 "LowerRightSingleLand", "TopPort,RightLand", true},
    {"BottomSef", "LeftDoubleLand,UpperLeftSingleLand,LowerRightSinglePort,BottomDoublePort,LowerLeftSinglePort,"
                  "LowerLeftSingleLand", "LeftLand,BottomPort", true},
    {"TopLef", "LeftDoublePort,UpperLeftSinglePort,UpperLeftSingleLand,TopDoubleLand,UpperRightSingleLand,"
               "LowerLeftSinglePort", "LeftPort,TopLand", false},
    {"LeftLef", "LeftDoublePort,UpperLeftSinglePort,UpperLeftSingleLand,TopDoubleLand,UpperRightSingleLand,"
                "LowerLeftSinglePort", "LeftPort,TopLand", false},
    {"RightLef", "UpperRightSinglePort,RightDoublePort,LowerRightSinglePort,LowerRightSingleLand,BottomDoubleLand,"
                 "LowerLeftSingleLand", "RightPort,BottomLand", false},
    {"BottomLef", "UpperRightSinglePort,RightDoublePort,LowerRightSinglePort,LowerRightSingleLand,BottomDoubleLand,"
                  "LowerLeftSingleLand", "BottomLand,RightPort", false},
}};

// A binding location turned by a quarter when the orientation changes.
struct Turn {
  const char* orientation;
  const char* n_up;
  const char* from;
  const char* to;
};
// The two groups behave oppositely: what 2 or 6 pages per sheet do in portrait, 1, 4, 9 or 16 do
// in landscape. MakeConstraints and the pages per sheet rules write out the same groups again, so
// a new count has to be added there too.
constexpr const char* kN2 = "2,6";
constexpr const char* kN1 = "1,4,9,16";
// Every `from` is a location the binding constraints refuse for that orientation and page count,
// and every `to` is one they allow. With 2 pages per sheet, going to portrait turns BottomSef into
// LeftSef; going back to landscape turns LeftSef into BottomSef.
constexpr std::array<Turn, 16> kTurns{{
    {"Portrait", kN2, "BottomSef", "LeftSef"},   {"Landscape", kN1, "BottomSef", "LeftSef"},
    {"Portrait", kN2, "TopSef", "RightSef"},     {"Landscape", kN1, "TopSef", "RightSef"},
    {"Portrait", kN2, "LeftLef", "TopLef"},      {"Landscape", kN1, "LeftLef", "TopLef"},
    {"Portrait", kN2, "RightLef", "BottomLef"},  {"Landscape", kN1, "RightLef", "BottomLef"},
    {"Portrait", kN1, "LeftSef", "BottomSef"},   {"Landscape", kN2, "LeftSef", "BottomSef"},
    {"Portrait", kN1, "RightSef", "TopSef"},     {"Landscape", kN2, "RightSef", "TopSef"},
    {"Portrait", kN1, "TopLef", "LeftLef"},      {"Landscape", kN2, "TopLef", "LeftLef"},
    {"Portrait", kN1, "BottomLef", "RightLef"},  {"Landscape", kN2, "BottomLef", "RightLef"},
}};

// Splits at commas without trimming, so a space after a comma would become part of the option.
// "2,6" gives "2" and "6"; an empty text gives one empty option, not an empty list.
std::vector<std::string> Options(const std::string& list) {
  std::vector<std::string> options;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = list.find(',', start);
    options.push_back(list.substr(start, end == std::string::npos ? end : end - start));
    if (end == std::string::npos) return options;
    start = end + 1;
  }
}

// Refuses the listed options while the conditions hold. `message` is 1 unless the row names its
// own.
ConstraintRow C(const char* keyword, const std::string& options, const std::string& conditions, WORD message = 1) {
  return {keyword, Options(options), false, ParseConditions(conditions), message};
}
// The reverse of C: while the conditions hold, the listed options are the ones still allowed and
// the others are refused.
ConstraintRow Except(const char* keyword, const std::string& options, const std::string& conditions) {
  return {keyword, Options(options), true, ParseConditions(conditions), 1};
}

// Many conflicts are written as two rows, one for each keyword, so that the conflict is found from
// either side. Whoever changes such a row must change its partner as well. The page size row and
// the two rows after it are one example: mixed modes allow only the ten sizes, and other sizes
// refuse the mixed modes.
std::vector<ConstraintRow> MakeConstraints() {
  std::vector<ConstraintRow> t;
  t.push_back(Except("PageSize", kTenSizes, kMixed));
  t.push_back(C("$UIStaple", "MixStapleSingle,MixStapleDouble", "PageSize != " + kTenSizes));
  t.push_back(C("$UIPunch", "MixPunch", "PageSize != " + kTenSizes));
  t.push_back(C("Duplex", "DuplexNoTumble", "$BindMarginLocation = TopSef,LeftSef,RightSef,BottomSef"));
  t.push_back(C("Duplex", "DuplexTumble", "$BindMarginLocation = TopLef,LeftLef,RightLef,BottomLef"));
  for (const Binding& b : BindingStapleTable) {
    // "None" is put in front because the table leaves it out; without it a binding location would
    // forbid having no staple at all.
    t.push_back(Except("$UIStaple", std::string("None,") + b.staples, std::string("$BindMarginLocation = ") + b.location));
  }
  for (const Binding& b : BindingStapleTable) {
    t.push_back(Except("$UIPunch", std::string("None,") + b.punches, std::string("$BindMarginLocation = ") + b.location));
  }
  t.push_back(Except("KVMixSizePrint", "False", "$BindMarginLocation != None"));
  t.push_back(Except("$BindMarginLocation", "None", "KVMixSizePrint != False"));
  for (const Binding& b : BindingStapleTable) {
    // The same facts seen from the binding side: the location is refused once a staple or punch
    // outside its lists, or the conflicting Duplex value, is set. For TopLef that means a punch
    // other than None, LeftPort or TopLand, or DuplexTumble.
    t.push_back(C("$BindMarginLocation", b.location,
                  std::string("$UIStaple != None,") + b.staples + " | $UIPunch != None," + b.punches +
                      " | Duplex = " + (b.short_edge ? "DuplexNoTumble" : "DuplexTumble")));
  }
  const std::string n2 = "%PagePerSheet = 2 | %PagePerSheet = 6";
  const std::string n1 = "%PagePerSheet = 1 | %PagePerSheet = 4 | %PagePerSheet = 9 | %PagePerSheet = 16";
  // Reads as 2 or 6 pages in portrait, or 1, 4, 9 or 16 pages in landscape. The next row refuses
  // the other four locations in the opposite cases, so each orientation and page count leaves four
  // locations open.
  t.push_back(C("$BindMarginLocation", "LeftLef,RightLef,TopSef,BottomSef",
                n2 + " & %Orientation = Portrait ; " + n1 + " & %Orientation = Landscape"));
  t.push_back(C("$BindMarginLocation", "LeftSef,RightSef,TopLef,BottomLef",
                n1 + " & %Orientation = Portrait ; " + n2 + " & %Orientation = Landscape"));
  t.push_back(Except("KVSignature", "None", "$BindMarginLocation != None"));
  t.push_back(Except("$BindMarginLocation", "None", "KVSignature != None"));
  t.push_back(Except("KVSignature", "None",
                     "%PagePerSheet = 2 | %PagePerSheet = 4 | %PagePerSheet = 6 | %PagePerSheet = 9 | "
                     "%PagePerSheet = 16"));
  t.push_back(C("%PagePerSheet", "2,4,6,9,16", "KVSignature != None"));
  // The other side of this row and the next is not a constraint but a dependency rule: choosing
  // one copy or uncollated output puts a Proof job back to Normal.
  t.push_back(C("$JobType", "Proof", "#Copies =# 1", 23146));
  t.push_back(C("$JobType", "Proof", "Collate = False", 23147));
  t.push_back(C("$JobType", "Secure,Delay", "$BannerSheet != UsePrinterSetting", 23144));
  // This row and the three after it keep stapling and punching in the same mode. A mixed staple
  // goes with no punch or the mixed punch, and an ordinary staple goes with no punch or an
  // ordinary one.
  t.push_back(C("$UIStaple", "MixStapleSingle,MixStapleDouble", "$UIPunch != None,MixPunch"));
  t.push_back(Except("$UIStaple", "None,MixStapleSingle,MixStapleDouble", MixedPunch));
  t.push_back(C("$UIPunch", "MixPunch", "$UIStaple != None,MixStapleSingle,MixStapleDouble"));
  t.push_back(Except("$UIPunch", "None,MixPunch", MixedStaple));
  t.push_back(Except("$BindMarginLocation", "None", "%PagePerSheet = Booklet"));
  t.push_back(C("%PagePerSheet", "Booklet", "$BindMarginLocation != None"));
  t.push_back(C("%PagePerSheet", "Booklet", MixedStaple));
  t.push_back(C("%PagePerSheet", "Booklet", MixedPunch));
  t.push_back(C("$UIStaple", "MixStapleSingle,MixStapleDouble", "%PagePerSheet = Booklet"));
  t.push_back(C("$UIPunch", "MixPunch", "%PagePerSheet = Booklet"));
  // "Not 1" takes in Booklet as well as the page counts, so mixed modes are left with one page per
  // sheet.
  t.push_back(C("$UIStaple", "MixStapleSingle,MixStapleDouble", "%PagePerSheet != 1"));
  t.push_back(C("$UIPunch", "MixPunch", "%PagePerSheet != 1"));
  t.push_back(Except("%PagePerSheet", "1", kMixed));
  t.push_back(C("%PagePerSheet", "2,6", "%OutputFormat = Portability"));
  t.push_back(C("%OutputFormat", "Portability", n2));
  // A stored job is held, or started later, by the printer on the lines of
  // its job header; an EPS or archive file carries none, so the job would
  // print at once, a secure one for anyone at the tray. Refused from either
  // side, with the conflict notice naming both.
  t.push_back(C("$JobType", "Secure,Proof,Delay", "%OutputFormat = EPS,Archive"));
  t.push_back(C("%OutputFormat", "EPS,Archive", "$JobType = Secure,Proof,Delay"));
  return t;
}

// A change: "KEYWORD = VALUES", "KEYWORD != VALUES" or "KEYWORD =# N".
RuleCondition Change(const std::string& text) {
  std::vector<RuleCondition> list = ParseConditions(text);
  // A rule is set off by a single condition. The text must hold at least one, as front() of an
  // empty list is undefined, and any further ones are dropped.
  return list.front();
}

// Actions "KEYWORD=OPTION" separated by ", ", each with an optional notice
// after '!' ("list" or a string id).
std::vector<Action> Actions(const std::string& text) {
  std::vector<Action> actions;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(", ", start);
    if (end == std::string::npos) end = text.size();
    const std::string one = text.substr(start, end - start);
    const std::size_t eq = one.find('=');
    const std::size_t bang = one.find('!');
    // For "Duplex=DuplexNoTumble!list", '=' is at 6 and '!' at 21, so the option is the 14
    // characters between them. Without '!' the npos length takes the rest of the text. The notice
    // stays 0 unless one is given.
    Action a{one.substr(0, eq), one.substr(eq + 1, bang == std::string::npos ? bang : bang - eq - 1), 0};
    if (bang != std::string::npos) {
      const std::string notice = one.substr(bang + 1);
      // A notice other than "list" must begin with a number, because std::stoul throws on anything
      // else.
      a.notice = notice == "list" ? kNoticeListed : static_cast<DWORD>(std::stoul(notice));
    }
    actions.push_back(std::move(a));
    // Steps over the two characters of ", ". After the last action this passes the end of the text
    // and stops the loop.
    start = end + 2;
  }
  return actions;
}

DependencyRule R(const std::string& change, const std::string& conditions, const std::string& actions) {
  return {Change(change), ParseConditions(conditions), Actions(actions)};
}

// Each group of `groups` (separated by " ; ") with the mixed-mode test in
// front.
std::string WhenMixed(const std::string& groups) {
  std::string out;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = groups.find(" ; ", start);
    // The test is repeated for each group because groups are alternatives: put in front once, it
    // would guard only the first. "a ; b" becomes the test and a, or the test and b.
    out += kMixed + " & " + groups.substr(start, end == std::string::npos ? end : end - start);
    if (end == std::string::npos) return out;
    out += " ; ";
    start = end + 3;
  }
}

// Each rule names a change, the conditions under which it matters and the options then set. A
// setting that depends on several keywords needs a rule for each of them, so that it comes out the
// same whichever was changed last. The numbers in the comments below are positions in `t` counted
// from 0, so a rule added in the middle shifts them.
std::vector<DependencyRule> MakeDependencyRules() {
  const std::string staple_mixed = "$UIStaple = MixStapleSingle,MixStapleDouble";
  const std::string punch_mixed = "$UIPunch = MixPunch";
  const std::string a3 = "PageSize = " + kA3Class;
  const std::string a4 = "PageSize = " + kA4Class;
  // Holds while the rotation is something other than None, so the rules using it act only when
  // there is a rotation to take away.
  const std::string rotation_off = "$ImageRotation != None & ";
  const std::string port = "%Orientation = Portrait";
  const std::string land = "%Orientation = Landscape";
  const std::string mixed_port = "$MixSizedOrientation = Portrait";
  const std::string mixed_land = "$MixSizedOrientation = Landscape";
  const std::string left = "KVFold = ZFoldLeft";
  const std::string right = "KVFold = ZFoldRight";
  std::vector<DependencyRule> t;
  t.push_back(R(staple_mixed, "", "KVMixSizePrint=True"));
  // The change and the first condition ask the same keyword for opposite values, so the rule can
  // apply only where conditions see the value from before the change. It undoes what entering the
  // mixed mode had set, and the punch test holds it back while mixed punching still needs it.
  t.push_back(R("$UIStaple != MixStapleSingle,MixStapleDouble",
                MixedStaple + " & $UIPunch !=? MixPunch & KVMixSizePrint != False | $ImageRotation != None",
                "KVMixSizePrint=False!list, $ImageRotation=None!list"));
  t.push_back(R(punch_mixed, "", "KVMixSizePrint=True"));
  t.push_back(R("$UIPunch != MixPunch",
                MixedPunch + " & $UIStaple != MixStapleSingle,MixStapleDouble & KVMixSizePrint != False | "
                              "$ImageRotation != None",
                "KVMixSizePrint=False!list, $ImageRotation=None!list"));
  // The cases that need no rotation: the A3 class in portrait, or in landscape with mixed
  // landscape; the A4 class in landscape, or in portrait with mixed portrait. The two cases left
  // over get PortOnly and LandOnly in the loops below.
  const std::string keep_none = rotation_off + a3 + " & " + port + " ; " + rotation_off + a3 + " & " + land + " & " +
                                mixed_land + " ; " + rotation_off + a4 + " & " + land + " ; " + rotation_off + a4 +
                                " & " + port + " & " + mixed_port;
  for (const std::string& change : {staple_mixed, punch_mixed}) t.push_back(R(change, keep_none, "$ImageRotation=None"));
  for (const std::string& change : {staple_mixed, punch_mixed}) {
    t.push_back(R(change, a3 + " & " + land + " & " + mixed_port, "$ImageRotation=PortOnly"));
  }
  for (const std::string& change : {staple_mixed, punch_mixed}) {
    t.push_back(R(change, a4 + " & " + port + " & " + mixed_land, "$ImageRotation=LandOnly"));
  }
  // The same texts as `a3` and `a4`, used here as the change that starts a rule rather than as a
  // condition.
  const std::string to_a3 = "PageSize = " + kA3Class;
  const std::string to_a4 = "PageSize = " + kA4Class;
  // 10-21: the image rotation from the side of the changed keyword.
  t.push_back(R(to_a3, WhenMixed(port + " ; " + land + " & " + mixed_land), "$ImageRotation=None"));
  // These rules repeat the cases of `keep_none` and the two loops for a change of paper,
  // orientation or mixed orientation. For example, the A3 class in landscape with mixed portrait
  // gives PortOnly, and turning the page to portrait then gives None.
  t.push_back(R(to_a4, WhenMixed(land + " ; " + port + " & " + mixed_port), "$ImageRotation=None"));
  t.push_back(R(to_a3, WhenMixed(land + " & " + mixed_port), "$ImageRotation=PortOnly"));
  t.push_back(R(to_a4, WhenMixed(port + " & " + mixed_land), "$ImageRotation=LandOnly"));
  t.push_back(R(port, WhenMixed(a3 + " ; " + a4 + " & " + mixed_port), "$ImageRotation=None"));
  t.push_back(R(land, WhenMixed(a4 + " ; " + a3 + " & " + mixed_land), "$ImageRotation=None"));
  t.push_back(R(land, WhenMixed(a3 + " & " + mixed_port), "$ImageRotation=PortOnly"));
  t.push_back(R(port, WhenMixed(a4 + " & " + mixed_land), "$ImageRotation=LandOnly"));
  t.push_back(R(mixed_land, WhenMixed(a3 + " ; " + land + " & " + a4), "$ImageRotation=None"));
  t.push_back(R(mixed_port, WhenMixed(a4 + " ; " + port + " & " + a3), "$ImageRotation=None"));
  t.push_back(R(mixed_port, WhenMixed(land + " & " + a3), "$ImageRotation=PortOnly"));
  t.push_back(R(mixed_land, WhenMixed(port + " & " + a4), "$ImageRotation=LandOnly"));
  // 22-31: the Z fold follows the sheet.
  t.push_back(R(to_a3, WhenMixed(port + " & " + left), "KVFold=ZFoldRight"));
  // The A3 class in landscape folds left and the other combinations fold right. Each rule asks for
  // the opposite fold first, so a job without a Z fold is not given one.
  t.push_back(R(to_a4, WhenMixed(left), "KVFold=ZFoldRight"));
  t.push_back(R(to_a3, WhenMixed(land + " & " + right), "KVFold=ZFoldLeft"));
  t.push_back(R(port, WhenMixed(left), "KVFold=ZFoldRight"));
  t.push_back(R(land, WhenMixed(a4 + " & " + left), "KVFold=ZFoldRight"));
  t.push_back(R(land, WhenMixed(a3 + " & " + right), "KVFold=ZFoldLeft"));
  // The mixed orientation does not affect the fold, so this text and `fold_left` each serve both
  // of its values.
  const std::string fold_right = WhenMixed(a4 + " & " + left + " ; " + a3 + " & " + port + " & " + left);
  t.push_back(R(mixed_land, fold_right, "KVFold=ZFoldRight"));
  t.push_back(R(mixed_port, fold_right, "KVFold=ZFoldRight"));
  const std::string fold_left = WhenMixed(a3 + " & " + land + " & " + right);
  t.push_back(R(mixed_port, fold_left, "KVFold=ZFoldLeft"));
  t.push_back(R(mixed_land, fold_left, "KVFold=ZFoldLeft"));
  t.push_back(R("$UIPunch = None", "", "KVNumPunchHoles=DEFAULT"));
  // 33-40 and 43-50: the mixed-size positions by paper class and orientation.
  struct Position {
    bool a3;
    bool portrait;
    const char* staple;
    const char* punch;
  };
  // One row for each pairing of class and orientation, so exactly one fits any mixed job of these
  // sizes. The Port or Land ending has to match `portrait`. The loops below read the table from
  // the paper side and then from the orientation side.
  constexpr Position kPositions[] = {{true, true, "TopDoublePort", "TopPort"},
                                     {false, false, "TopDoubleLand", "TopLand"},
                                     {true, false, "LeftDoubleLand", "LeftLand"},
                                     {false, true, "LeftDoublePort", "LeftPort"}};
  for (const Position& p : kPositions) {
    // Going from the A4 class to the A3 class in portrait moves a double staple from
    // LeftDoublePort to TopDoublePort; turning the page to landscape afterwards makes it
    // LeftDoubleLand through the orientation loop.
    t.push_back(R(p.a3 ? to_a3 : to_a4, std::string("$UIStaple = MixStapleDouble & ") + (p.portrait ? port : land),
                  std::string("KVStaple=") + p.staple));
  }
  for (const Position& p : kPositions) {
    t.push_back(R(p.a3 ? to_a3 : to_a4, punch_mixed + " & " + (p.portrait ? port : land),
                  std::string("KVPunch=") + p.punch));
  }
  // A single staple stays at the upper left for both paper classes, so only the orientation has
  // rules for it.
  t.push_back(R(port, "$UIStaple = MixStapleSingle", "KVStaple=UpperLeftSinglePort"));
  t.push_back(R(land, "$UIStaple = MixStapleSingle", "KVStaple=UpperLeftSingleLand"));
  for (const Position& p : kPositions) {
    t.push_back(R(p.portrait ? port : land, "$UIStaple = MixStapleDouble & " + (p.a3 ? a3 : a4),
                  std::string("KVStaple=") + p.staple));
  }
  for (const Position& p : kPositions) {
    t.push_back(R(p.portrait ? port : land, punch_mixed + " & " + (p.a3 ? a3 : a4), std::string("KVPunch=") + p.punch));
  }
  // 51-68: the binding location with the pages per sheet and the orientation.
  const std::string long_first = "$BindMarginLocation = LeftLef,RightLef,TopSef,BottomSef";
  const std::string short_first = "$BindMarginLocation = LeftSef,RightSef,TopLef,BottomLef";
  // A new page count clears a location the constraints would now refuse, while a new orientation
  // turns it by kTurns. With LeftLef in portrait, going from 1 to 2 pages per sheet sets the
  // binding to None.
  t.push_back(R("%PagePerSheet = 2,6", long_first + " & " + port + " ; " + short_first + " & " + land,
                "$BindMarginLocation=None"));
  t.push_back(R("%PagePerSheet = 1,4,9,16", long_first + " & " + land + " ; " + short_first + " & " + port,
                "$BindMarginLocation=None"));
  for (const Turn& turn : kTurns) {
    t.push_back(R(std::string("%Orientation = ") + turn.orientation,
                  std::string("%PagePerSheet = ") + turn.n_up + " & $BindMarginLocation = " + turn.from,
                  std::string("$BindMarginLocation=") + turn.to));
  }
  t.push_back(R("#Copies =# 1", "$JobType = Proof", "$JobType=Normal!23115"));
  t.push_back(R("Collate = False", "$JobType = Proof", "$JobType=Normal!23116"));
  // From here on many rules come in pairs where the newest choice wins: choosing Booklet switches
  // metafile spooling on, and switching spooling off takes Booklet back to one page per sheet.
  t.push_back(R("%PagePerSheet = Booklet", "%MetafileSpooling = False", "%MetafileSpooling=True"));
  t.push_back(R("%MetafileSpooling = False", "%PagePerSheet = Booklet", "%PagePerSheet=1"));
  t.push_back(R("%PagePerSheet = Booklet", "Duplex = None", "Duplex=DuplexNoTumble!list"));
  // Falls back to two pages per sheet, not one, and like the rule before it carries the "list"
  // notice.
  t.push_back(R("Duplex = None", "%PagePerSheet = Booklet", "%PagePerSheet=2!list"));
  t.push_back(R("%PagePerSheet = 1", "$DisableFrameNup = False", "$DisableFrameNup=True"));
  t.push_back(R("%PagePerSheet = Booklet", "$DisableFrameNup = True", "$DisableFrameNup=False"));
  t.push_back(R("#ICMMethod != None", "$ColorBalanceAdjustment = True", "$ColorBalanceAdjustment=False"));
  t.push_back(R("KVColorMode = Black", "$ColorBalanceTarget != Black", "$ColorBalanceTarget=Black"));
  // Each piece of the text must end in ", ", since Actions splits only there; with the space lost,
  // two settings would be read as one option.
  t.push_back(R("#ICMMethod != None", "",
                "KVOutputMode=DEFAULT, KVBrightness=DEFAULT, $GraphicsMode=DEFAULT, KVRGBCCorrection=DEFAULT, "
                "KVRGBCorrection=DEFAULT, KVCMYKCorrectionSTD=None, KVEngineScreen=DEFAULT, "
                "KVRGBInputProfile=DEFAULT, KVRGBBCorrection=DEFAULT, KVColorTemperature=DEFAULT, "
                "KVCMYKCorrectionTarget=DEFAULT"));
  // Any change of these: the rule's value is the empty option, negated.
  for (const char* keyword : {"KVColorMode", "KVOutputMode", "KVRGBCorrection", "KVRGBCCorrection"}) {
    RuleCondition any;
    any.keyword = keyword;
    any.options = {""};
    any.negate = true;
    // The condition list is empty, so the screen goes to Auto whatever the other settings are.
    t.push_back({std::move(any), {}, Actions("KVEngineScreen=Auto")});
  }
  t.push_back(R("$GraphicsMode = Expert", "KVRGBCorrection = None", "KVRGBCorrection=Perceptual"));
  // 85-88: the DEVMODE's colour and the printer's colour mode say one thing,
  // as the host prints a colour DEVMODE in colour and a grey one in grey.
  t.push_back(R("#Color = Mono", "KVColorMode != Black", "KVColorMode=Black"));
  t.push_back(R("#Color = Color", "KVColorMode = Black", "KVColorMode=Color"));
  t.push_back(R("KVColorMode = Black", "#Color != Mono", "#Color=Mono"));
  t.push_back(R("KVColorMode != Black", "#Color = Mono", "#Color=Color"));
  return t;
}

}  // namespace

// Built on the first call and kept until the program ends, so references to its rows stay valid.
// It must not be called while another file's globals are being constructed, as the strings above
// may not exist yet. The same holds for DependencyRuleTable.
const std::vector<ConstraintRow>& PluginConstraintTable() {
  static const std::vector<ConstraintRow> table = MakeConstraints();
  return table;
}

const std::vector<DependencyRule>& DependencyRuleTable() {
  static const std::vector<DependencyRule> table = MakeDependencyRules();
  return table;
}

}  // namespace pscommon::rules
