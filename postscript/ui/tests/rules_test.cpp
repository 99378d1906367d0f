// tamsui's rule notation, its condition lists and both rule tables, row by
// row, over values held by the test.
#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "pscommon/rules/rules.h"

namespace {

using namespace pscommon::rules;

// Values written "KEY=VALUE KEY=#NUMBER ..."; a key not written is absent.
struct Held {
  // Texts and numbers are kept apart, so a value of one kind is absent when asked for as the
  // other. "#Copies=1" goes into options, and the condition "#Copies =# 1" then finds no number
  // and is false.
  std::map<std::string, std::string> options;
  std::map<std::string, LONG> numbers;
  // The callbacks hold this, so a Held has to stay where it was built: those of a copy would still
  // read the maps of the first object. The tests therefore build one in place for each set of
  // values.
  Values values;

  // Splits the text at white space and each word at its first equals sign. "$UIStaple=None
  // #Copies=#2" gives the option None under $UIStaple and the number 2 under #Copies, and empty
  // text leaves both maps empty. Each word needs its equals sign: without one, npos + 1 wraps to 0
  // and the word becomes both key and value.
  explicit Held(const std::string& text) {
    std::istringstream words(text);
    for (std::string word; words >> word;) {
      const std::size_t eq = word.find('=');
      const std::string key = word.substr(0, eq);
      const std::string value = word.substr(eq + 1);
      // The first character of the value decides the kind, not that of the key:
      // "#ICMMethod=System" would be held as text although its key begins with the same sign.
      if (!value.empty() && value[0] == '#') {
        numbers[key] = std::stol(value.substr(1));
      } else {
        options[key] = value;
      }
    }
    // An absent key answers false and leaves the output untouched, which lets the evaluation tell
    // a missing value from one that differs. The operators "=?" and "!=?" depend on that
    // difference.
    values.option = [this](const char* k, std::string* out) {
      auto it = options.find(k);
      if (it == options.end()) return false;
      *out = it->second;
      return true;
    };
    values.number = [this](const char* k, LONG* out) {
      auto it = numbers.find(k);
      if (it == numbers.end()) return false;
      *out = it->second;
      return true;
    };
  }
};

// Parses and evaluates in one step. The held values live until the evaluation has returned, as its
// callbacks read them.
bool Holds(const std::string& conditions, const std::string& values, Reason* reason = nullptr) {
  Held held(values);
  return EvaluateConditions(ParseConditions(conditions), held.values, reason);
}

// The notation binds the other way round from C: "|" comes before "&", and ";" parts whole groups.
// "A = 1 | B = 1 & C = 1" over A=1 B=0 C=0 is (true or false) and false, hence false, where the C
// order of precedence would make it true.
TEST(RuleConditionsTest, OrChainsBindBeforeAndAndGroupsAreAlternatives) {
  struct Case {
    const char* conditions;
    const char* values;
    bool holds;
    const char* deciding;  // keyword of the deciding condition when true
  };
  // The deciding keyword is the condition that completed the group which held. For "A = 1 | B = 1
  // & C = 1" over A=1 B=0 C=1 that is C, although A was needed too. In "A = 1 & B = 1 | C = 1" it
  // is whichever of B and C was true. Empty conditions hold and name no keyword.
  const Case cases[] = {
      {"", "", true, ""},
      {"A = 1", "A=1", true, "A"},
      {"A = 1", "A=2", false, ""},
      {"A != 1", "A=2", true, "A"},
      {"A = 1,2,3", "A=3", true, "A"},
      // Absent keywords: false, or true where the condition says so.
      {"A = 1", "", false, ""},
      {"A != 1", "", false, ""},
      {"A !=? 1", "", true, "A"},
      {"A =? 1", "", true, "A"},
      // A or B and C is (A or B) and C.
      {"A = 1 | B = 1 & C = 1", "A=1 B=0 C=0", false, ""},
      {"A = 1 | B = 1 & C = 1", "A=0 B=1 C=1", true, "C"},
      {"A = 1 | B = 1 & C = 1", "A=1 B=0 C=1", true, "C"},
      {"A = 1 | B = 1 & C = 1", "A=0 B=0 C=1", false, ""},
      // A and B or C is A and (B or C).
      {"A = 1 & B = 1 | C = 1", "A=1 B=0 C=1", true, "C"},
      {"A = 1 & B = 1 | C = 1", "A=1 B=1 C=0", true, "B"},
      {"A = 1 & B = 1 | C = 1", "A=0 B=1 C=1", false, ""},
      // Groups: the first failing AND skips to the next group.
      {"A = 1 & B = 1 ; C = 1 & D = 1", "A=1 B=0 C=1 D=1", true, "D"},
      {"A = 1 & B = 1 ; C = 1 & D = 1", "A=0 B=1 C=1 D=0", false, ""},
      {"A = 1 & B = 1 ; C = 1", "A=1 B=1 C=0", true, "B"},
      {"A = 1 | B = 1 ; C = 1", "A=0 B=0 C=1", true, "C"},
      {"A = 1 | B = 1 ; C = 1", "A=1 B=0 C=0", true, "A"},
      // Numbers compare with the selection.
      {"#Copies =# 1", "#Copies=#1", true, "#Copies"},
      {"#Copies =# 1", "#Copies=#2", false, ""},
      {"#Copies =# 1", "#Copies=1", false, ""},
  };
  for (const Case& c : cases) {
    // A new Reason for each case keeps a keyword found earlier from passing as the result of this
    // one.
    Reason reason;
    EXPECT_EQ(c.holds, Holds(c.conditions, c.values, &reason)) << c.conditions << " over " << c.values;
    // The reason is compared only where the conditions hold; what it contains after a false result
    // is left open.
    if (c.holds) EXPECT_EQ(c.deciding, reason.keyword) << c.conditions << " over " << c.values;
  }
}

// The option is the entry of the list that matched, not the whole list: "B = x,y" over B=y gives
// y. A number condition names its keyword but leaves the option empty.
TEST(RuleConditionsTest, TheReasonIsTheDecidingKeywordAndItsOption) {
  Reason reason;
  ASSERT_TRUE(Holds("A = 1 & B = x,y", "A=1 B=y", &reason));
  EXPECT_EQ("B", reason.keyword);
  EXPECT_EQ("y", reason.option);
  ASSERT_TRUE(Holds("#Copies =# 1", "#Copies=#1", &reason));
  EXPECT_EQ("#Copies", reason.keyword);
  EXPECT_EQ("", reason.option);
}

TEST(RuleConditionsTest, TextTheNotationCannotReadIsRefused) {
  // In turn: a keyword with no operator, an operator the notation does not have, a chain that ends
  // in "&", a number comparison with text, and a condition without a keyword. Empty text is not
  // among them, since it parses to conditions that hold.
  for (const char* text : {"A", "A == 1", "A = 1 &", "A =# x", "= 1"}) {
    EXPECT_THROW(ParseConditions(text), std::invalid_argument) << text;
  }
}

// One expected row of the constraint table. A row has two halves that are tested apart: which
// options of its keyword it constrains, and the conditions under which it does so.
struct ConstraintCase {
  int row;
  const char* keyword;
  const char* constrained;  // an option the row constrains
  const char* allowed;      // an option it leaves alone
  // Each string is a set of values of its own, and each of them has to make the conditions true;
  // those in the next list each have to make them false.
  std::vector<const char*> holds;
  std::vector<const char*> fails;
  WORD message = 1;
};

TEST(ConstraintTableTest, EveryRowConstrainsItsOptionsWhileItsConditionsHold) {
  // Many rows come in mirrored pairs, so that a conflict is refused whichever of the two settings
  // is chosen last. Row 33 constrains Saddle while the binding is TopLef, and row 34 constrains
  // TopLef while the signature is Saddle. A change to one row of such a pair usually needs the
  // same change to the other. An empty string among the failing values, as in row 55, means that
  // the condition is false when its keyword is absent.
  const std::vector<ConstraintCase> cases = {
      {0, "PageSize", "Postcard", "KV16-KAI-GCO", {"$UIStaple=MixStapleSingle", "$UIPunch=MixPunch"}, {"$UIStaple=None $UIPunch=None"}},
      {1, "$UIStaple", "MixStapleDouble", "None", {"PageSize=Postcard"}, {"PageSize=A4"}},
      {2, "$UIPunch", "MixPunch", "None", {"PageSize=Postcard"}, {"PageSize=Tabloid"}},
      {3, "Duplex", "DuplexNoTumble", "DuplexTumble", {"$BindMarginLocation=RightSef"}, {"$BindMarginLocation=RightLef"}},
      {4, "Duplex", "DuplexTumble", "DuplexNoTumble", {"$BindMarginLocation=BottomLef"}, {"$BindMarginLocation=BottomSef"}},
      {5, "$UIStaple", "LeftDoubleLand", "TopDoublePort", {"$BindMarginLocation=TopSef"}, {"$BindMarginLocation=None"}},
      {6, "$UIStaple", "TopDoublePort", "BottomDoublePort", {"$BindMarginLocation=LeftSef"}, {"$BindMarginLocation=None"}},
      {7, "$UIStaple", "LeftDoubleLand", "RightDoubleLand", {"$BindMarginLocation=RightSef"}, {"$BindMarginLocation=None"}},
      {8, "$UIStaple", "RightDoubleLand", "LowerLeftSinglePort", {"$BindMarginLocation=BottomSef"}, {"$BindMarginLocation=None"}},
      {9, "$UIStaple", "RightDoublePort", "TopDoubleLand", {"$BindMarginLocation=TopLef"}, {"$BindMarginLocation=None"}},
      {10, "$UIStaple", "BottomDoubleLand", "LeftDoublePort", {"$BindMarginLocation=LeftLef"}, {"$BindMarginLocation=None"}},
      {11, "$UIStaple", "LeftDoublePort", "RightDoublePort", {"$BindMarginLocation=RightLef"}, {"$BindMarginLocation=None"}},
      {12, "$UIStaple", "TopDoubleLand", "BottomDoubleLand", {"$BindMarginLocation=BottomLef"}, {"$BindMarginLocation=None"}},
      {13, "$UIPunch", "LeftLand", "TopPort", {"$BindMarginLocation=TopSef"}, {"$BindMarginLocation=None"}},
      {14, "$UIPunch", "TopPort", "BottomPort", {"$BindMarginLocation=LeftSef"}, {"$BindMarginLocation=None"}},
      {15, "$UIPunch", "BottomPort", "RightLand", {"$BindMarginLocation=RightSef"}, {"$BindMarginLocation=None"}},
      {16, "$UIPunch", "RightLand", "LeftLand", {"$BindMarginLocation=BottomSef"}, {"$BindMarginLocation=None"}},
      {17, "$UIPunch", "RightPort", "TopLand", {"$BindMarginLocation=TopLef"}, {"$BindMarginLocation=None"}},
      {18, "$UIPunch", "BottomLand", "LeftPort", {"$BindMarginLocation=LeftLef"}, {"$BindMarginLocation=None"}},
      {19, "$UIPunch", "TopLand", "RightPort", {"$BindMarginLocation=RightLef"}, {"$BindMarginLocation=None"}},
      {20, "$UIPunch", "LeftPort", "BottomLand", {"$BindMarginLocation=BottomLef"}, {"$BindMarginLocation=None"}},
      {21, "KVMixSizePrint", "True", "False", {"$BindMarginLocation=TopSef"}, {"$BindMarginLocation=None"}},
      {22, "$BindMarginLocation", "LeftSef", "None", {"KVMixSizePrint=True"}, {"KVMixSizePrint=False"}},
      {23, "$BindMarginLocation", "TopSef", "LeftSef", {"$UIStaple=LeftDoubleLand $UIPunch=None Duplex=None"},
       {"$UIStaple=TopDoublePort $UIPunch=TopPort Duplex=DuplexTumble"}},
      {24, "$BindMarginLocation", "LeftSef", "TopSef", {"$UIStaple=None $UIPunch=TopPort Duplex=None"},
       {"$UIStaple=BottomDoublePort $UIPunch=LeftLand Duplex=DuplexTumble"}},
      {25, "$BindMarginLocation", "RightSef", "TopSef", {"$UIStaple=None $UIPunch=None Duplex=DuplexNoTumble"},
       {"$UIStaple=None $UIPunch=None Duplex=DuplexTumble"}},
      {26, "$BindMarginLocation", "BottomSef", "TopSef", {"$UIStaple=TopDoublePort $UIPunch=None Duplex=None"},
       {"$UIStaple=LowerLeftSingleLand $UIPunch=BottomPort Duplex=None"}},
      {27, "$BindMarginLocation", "TopLef", "TopSef", {"$UIStaple=None $UIPunch=None Duplex=DuplexTumble"},
       {"$UIStaple=None $UIPunch=None Duplex=DuplexNoTumble"}},
      {28, "$BindMarginLocation", "LeftLef", "TopSef", {"$UIStaple=None $UIPunch=RightPort Duplex=None"},
       {"$UIStaple=LeftDoublePort $UIPunch=TopLand Duplex=None"}},
      {29, "$BindMarginLocation", "RightLef", "TopSef", {"$UIStaple=LeftDoublePort $UIPunch=None Duplex=None"},
       {"$UIStaple=RightDoublePort $UIPunch=RightPort Duplex=DuplexNoTumble"}},
      {30, "$BindMarginLocation", "BottomLef", "TopSef", {"$UIStaple=None $UIPunch=None Duplex=DuplexTumble"},
       {"$UIStaple=BottomDoubleLand $UIPunch=BottomLand Duplex=None"}},
      {31, "$BindMarginLocation", "LeftLef", "LeftSef",
       {"%PagePerSheet=6 %Orientation=Portrait", "%PagePerSheet=16 %Orientation=Landscape"},
       {"%PagePerSheet=6 %Orientation=Landscape", "%PagePerSheet=1 %Orientation=Portrait"}},
      {32, "$BindMarginLocation", "LeftSef", "LeftLef",
       {"%PagePerSheet=4 %Orientation=Portrait", "%PagePerSheet=2 %Orientation=Landscape"},
       {"%PagePerSheet=2 %Orientation=Portrait", "%PagePerSheet=9 %Orientation=Landscape"}},
      {33, "KVSignature", "Saddle", "None", {"$BindMarginLocation=TopLef"}, {"$BindMarginLocation=None"}},
      {34, "$BindMarginLocation", "TopLef", "None", {"KVSignature=Saddle"}, {"KVSignature=None"}},
      {35, "KVSignature", "Saddle", "None", {"%PagePerSheet=9", "%PagePerSheet=2"}, {"%PagePerSheet=1"}},
      {36, "%PagePerSheet", "16", "1", {"KVSignature=Saddle"}, {"KVSignature=None"}},
      {37, "$JobType", "Proof", "Normal", {"#Copies=#1"}, {"#Copies=#2"}, 23146},
      {38, "$JobType", "Proof", "Normal", {"Collate=False"}, {"Collate=True"}, 23147},
      {39, "$JobType", "Secure", "Proof", {"$BannerSheet=None"}, {"$BannerSheet=UsePrinterSetting"}, 23144},
      {40, "$UIStaple", "MixStapleSingle", "None", {"$UIPunch=TopPort"}, {"$UIPunch=MixPunch"}},
      {41, "$UIStaple", "TopDoublePort", "MixStapleDouble", {"$UIPunch=MixPunch"}, {"$UIPunch=None"}},
      {42, "$UIPunch", "MixPunch", "None", {"$UIStaple=TopDoublePort"}, {"$UIStaple=MixStapleSingle"}},
      {43, "$UIPunch", "TopPort", "MixPunch", {"$UIStaple=MixStapleDouble"}, {"$UIStaple=None"}},
      {44, "$BindMarginLocation", "TopSef", "None", {"%PagePerSheet=Booklet"}, {"%PagePerSheet=1"}},
      {45, "%PagePerSheet", "Booklet", "1", {"$BindMarginLocation=TopSef"}, {"$BindMarginLocation=None"}},
      {46, "%PagePerSheet", "Booklet", "1", {"$UIStaple=MixStapleSingle"}, {"$UIStaple=None"}},
      {47, "%PagePerSheet", "Booklet", "1", {"$UIPunch=MixPunch"}, {"$UIPunch=None"}},
      {48, "$UIStaple", "MixStapleSingle", "None", {"%PagePerSheet=Booklet"}, {"%PagePerSheet=1"}},
      {49, "$UIPunch", "MixPunch", "None", {"%PagePerSheet=Booklet"}, {"%PagePerSheet=1"}},
      {50, "$UIStaple", "MixStapleDouble", "None", {"%PagePerSheet=4"}, {"%PagePerSheet=1"}},
      {51, "$UIPunch", "MixPunch", "None", {"%PagePerSheet=2"}, {"%PagePerSheet=1"}},
      {52, "%PagePerSheet", "4", "1", {"$UIPunch=MixPunch", "$UIStaple=MixStapleDouble"}, {"$UIStaple=None $UIPunch=None"}},
      {53, "%PagePerSheet", "6", "4", {"%OutputFormat=Portability"}, {"%OutputFormat=Speed"}},
      {54, "%OutputFormat", "Portability", "Speed", {"%PagePerSheet=2"}, {"%PagePerSheet=4"}},
      // A stored job has no place in a file without a job header.
      {55, "$JobType", "Secure", "Normal", {"%OutputFormat=EPS", "%OutputFormat=Archive"},
       {"%OutputFormat=Speed", "%OutputFormat=Portability", ""}},
      {56, "%OutputFormat", "EPS", "Portability", {"$JobType=Secure", "$JobType=Proof", "$JobType=Delay"},
       {"$JobType=Normal", ""}},
  };
  const std::vector<ConstraintRow>& table = PluginConstraintTable();
  // The 55 rows the plug-in was given, and the two that keep a stored job
  // out of a file without a job header.
  ASSERT_EQ(57u, table.size());
  // The sizes are asserted before the loop, which uses the row numbers as indexes into the table
  // without a further check.
  ASSERT_EQ(table.size(), cases.size());
  for (const ConstraintCase& c : cases) {
    SCOPED_TRACE("row " + std::to_string(c.row));
    const ConstraintRow& row = table[c.row];
    EXPECT_EQ(c.keyword, row.keyword);
    // The except flag turns the list round. Without it a row constrains the options it lists; with
    // it, those it does not list. For a row that lists only None with except set, None gives true
    // != true and stays free, while any other option gives false != true and is constrained.
    auto constrains = [&](const char* option) {
      const bool listed = std::find(row.options.begin(), row.options.end(), option) != row.options.end();
      return listed != row.except;
    };
    EXPECT_TRUE(constrains(c.constrained));
    EXPECT_FALSE(constrains(c.allowed));
    EXPECT_EQ(c.message, row.message);
    // The conditions are evaluated directly, without the row's keyword or option, so these values
    // describe only the other settings.
    for (const char* values : c.holds) {
      Held held(values);
      EXPECT_TRUE(EvaluateConditions(row.conditions, held.values)) << values;
    }
    for (const char* values : c.fails) {
      Held held(values);
      EXPECT_FALSE(EvaluateConditions(row.conditions, held.values)) << values;
    }
  }
}

// One expected row of the dependency table: the change that sets the rule off, a change to the
// same keyword that must not, the values under which it may act, and what it then sets.
struct RuleCase {
  int row;
  const char* keyword;
  const char* option;  // the change ("#N" for a number)
  const char* other;   // a change the rule ignores
  // A single empty string here, together with an empty list of failing values, marks a rule
  // without conditions: it has to hold when no value is present at all.
  std::vector<const char*> holds;
  std::vector<const char*> fails;
  const char* actions;  // "KEY=OPTION!NOTICE,..."
};

// Writes the actions in table order so that one comparison covers them all. Two actions with
// notice 2 read "KVMixSizePrint=False!2,$ImageRotation=None!2". A notice of 0 is left out, so an
// action that gains or loses its notice changes the text.
std::string ActionText(const std::vector<Action>& actions) {
  std::string text;
  for (const Action& a : actions) {
    if (!text.empty()) text += ',';
    text += a.keyword + "=" + a.option;
    if (a.notice) text += "!" + std::to_string(a.notice);
  }
  return text;
}

// Hands the change over as either text or number, with null for the other. "#2" becomes the number
// 2, while "System" stays text even under a keyword such as #ICMMethod. Empty text is passed on as
// text, as its first character is the terminator.
bool Changes(const RuleCondition& change, const char* value) {
  if (value[0] == '#') {
    const LONG number = std::stol(value + 1);
    return ChangeMatches(change, nullptr, &number);
  }
  return ChangeMatches(change, value, nullptr);
}

TEST(DependencyRuleTableTest, EveryRuleFiresForItsChangeWhileItsConditionsHold) {
  // The cases are collected in several parts and not in row order, so each one carries its row
  // number. Rows 1 and 3 show that conditions see the values from before the change: row 1 fires
  // on a change of $UIStaple to None while the held $UIStaple is still MixStapleSingle.
  std::vector<RuleCase> cases = {
      {0, "$UIStaple", "MixStapleDouble", "None", {""}, {}, "KVMixSizePrint=True"},
      {1, "$UIStaple", "None", "MixStapleSingle",
       {"$UIStaple=MixStapleSingle KVMixSizePrint=True", "$UIStaple=MixStapleSingle $UIPunch=None KVMixSizePrint=False $ImageRotation=PortOnly"},
       {"$UIStaple=MixStapleSingle $UIPunch=MixPunch KVMixSizePrint=True", "$UIStaple=MixStapleSingle KVMixSizePrint=False $ImageRotation=None"},
       "KVMixSizePrint=False!2,$ImageRotation=None!2"},
      {2, "$UIPunch", "MixPunch", "None", {""}, {}, "KVMixSizePrint=True"},
      {3, "$UIPunch", "None", "MixPunch", {"$UIPunch=MixPunch $UIStaple=None KVMixSizePrint=True"},
       {"$UIPunch=MixPunch $UIStaple=MixStapleDouble KVMixSizePrint=True"}, "KVMixSizePrint=False!2,$ImageRotation=None!2"},
  };
  // Four value sets that all lead to no rotation. For A3 and Tabloid in portrait, and for A4 in
  // landscape, the sheet and its orientation are enough. In the opposite orientation
  // $MixSizedOrientation has to agree with the page.
  const char* keep_none_holds[] = {"$ImageRotation=PortOnly PageSize=A3 %Orientation=Portrait",
                                   "$ImageRotation=PortOnly PageSize=Tabloid %Orientation=Landscape $MixSizedOrientation=Landscape",
                                   "$ImageRotation=LandOnly PageSize=A4 %Orientation=Landscape",
                                   "$ImageRotation=PortOnly PageSize=A4 %Orientation=Portrait $MixSizedOrientation=Portrait"};
  // The first set fails because the rotation is None already, so there is nothing left to set. The
  // second fails because A4 in portrait meets a landscape $MixSizedOrientation, which is the case
  // of rows 8 and 9.
  const char* keep_none_fails[] = {"$ImageRotation=None PageSize=A3 %Orientation=Portrait",
                                   "$ImageRotation=PortOnly PageSize=A4 %Orientation=Portrait $MixSizedOrientation=Landscape"};
  // Stapling and punching have a rule each with the same conditions and the same result, so the
  // even row changes $UIStaple and the odd one $UIPunch. The loops for rows 6 to 9 follow the same
  // pattern.
  for (int row : {4, 5}) {
    cases.push_back({row, row == 4 ? "$UIStaple" : "$UIPunch", row == 4 ? "MixStapleSingle" : "MixPunch", "None",
                     {std::begin(keep_none_holds), std::end(keep_none_holds)},
                     {std::begin(keep_none_fails), std::end(keep_none_fails)}, "$ImageRotation=None"});
  }
  // B4 in landscape with a portrait $MixSizedOrientation gives PortOnly. B5 with the same two
  // orientations must not, which shows that the size is part of the condition.
  for (int row : {6, 7}) {
    cases.push_back({row, row == 6 ? "$UIStaple" : "$UIPunch", row == 6 ? "MixStapleDouble" : "MixPunch", "None",
                     {"PageSize=B4 %Orientation=Landscape $MixSizedOrientation=Portrait"},
                     {"PageSize=B5 %Orientation=Landscape $MixSizedOrientation=Portrait"}, "$ImageRotation=PortOnly"});
  }
  // The counterpart for the smaller sheets: Letter in portrait with a landscape
  // $MixSizedOrientation gives LandOnly, and Tabloid does not.
  for (int row : {8, 9}) {
    cases.push_back({row, row == 8 ? "$UIStaple" : "$UIPunch", row == 8 ? "MixStapleSingle" : "MixPunch", "None",
                     {"PageSize=Letter %Orientation=Portrait $MixSizedOrientation=Landscape"},
                     {"PageSize=Tabloid %Orientation=Portrait $MixSizedOrientation=Landscape"}, "$ImageRotation=LandOnly"});
  }
  // Rows 10 to 21 reach the same three rotations when the page size, the orientation or the
  // mixed-size orientation changes instead of the finishing: four rows for each. Rows 22 to 27 do
  // likewise for the fold direction, on a change of size or orientation. The changing keyword is
  // left out of the values in all of them, so the conditions must hold without it.
  const std::vector<RuleCase> more = {
      {10, "PageSize", "A3", "A4",
       {"$UIStaple=MixStapleSingle %Orientation=Portrait", "$UIPunch=MixPunch %Orientation=Landscape $MixSizedOrientation=Landscape"},
       {"$UIStaple=None $UIPunch=None %Orientation=Portrait", "$UIPunch=MixPunch %Orientation=Landscape $MixSizedOrientation=Portrait"},
       "$ImageRotation=None"},
      {11, "PageSize", "Letter", "Tabloid",
       {"$UIStaple=MixStapleDouble %Orientation=Landscape", "$UIPunch=MixPunch %Orientation=Portrait $MixSizedOrientation=Portrait"},
       {"$UIPunch=MixPunch %Orientation=Portrait $MixSizedOrientation=Landscape"}, "$ImageRotation=None"},
      {12, "PageSize", "Tabloid", "Letter", {"$UIPunch=MixPunch %Orientation=Landscape $MixSizedOrientation=Portrait"},
       {"$UIPunch=MixPunch %Orientation=Portrait $MixSizedOrientation=Portrait"}, "$ImageRotation=PortOnly"},
      {13, "PageSize", "B5", "B4", {"$UIStaple=MixStapleSingle %Orientation=Portrait $MixSizedOrientation=Landscape"},
       {"$UIStaple=None $UIPunch=None %Orientation=Portrait $MixSizedOrientation=Landscape"}, "$ImageRotation=LandOnly"},
      {14, "%Orientation", "Portrait", "Landscape",
       {"$UIStaple=MixStapleSingle PageSize=A3", "$UIPunch=MixPunch PageSize=A4 $MixSizedOrientation=Portrait"},
       {"$UIPunch=MixPunch PageSize=A4 $MixSizedOrientation=Landscape"}, "$ImageRotation=None"},
      {15, "%Orientation", "Landscape", "Portrait",
       {"$UIStaple=MixStapleSingle PageSize=A4", "$UIPunch=MixPunch PageSize=A3 $MixSizedOrientation=Landscape"},
       {"$UIPunch=MixPunch PageSize=A3 $MixSizedOrientation=Portrait"}, "$ImageRotation=None"},
      {16, "%Orientation", "Landscape", "Portrait", {"$UIPunch=MixPunch PageSize=B4 $MixSizedOrientation=Portrait"},
       {"$UIPunch=MixPunch PageSize=B5 $MixSizedOrientation=Portrait"}, "$ImageRotation=PortOnly"},
      {17, "%Orientation", "Portrait", "Landscape", {"$UIStaple=MixStapleDouble PageSize=A4 $MixSizedOrientation=Landscape"},
       {"$UIStaple=MixStapleDouble PageSize=A3 $MixSizedOrientation=Landscape"}, "$ImageRotation=LandOnly"},
      {18, "$MixSizedOrientation", "Landscape", "Portrait",
       {"$UIStaple=MixStapleSingle PageSize=A3", "$UIPunch=MixPunch %Orientation=Landscape PageSize=A4"},
       {"$UIPunch=MixPunch %Orientation=Portrait PageSize=A4"}, "$ImageRotation=None"},
      {19, "$MixSizedOrientation", "Portrait", "Landscape",
       {"$UIStaple=MixStapleSingle PageSize=A4", "$UIPunch=MixPunch %Orientation=Portrait PageSize=A3"},
       {"$UIPunch=MixPunch %Orientation=Landscape PageSize=A3"}, "$ImageRotation=None"},
      {20, "$MixSizedOrientation", "Portrait", "Landscape", {"$UIPunch=MixPunch %Orientation=Landscape PageSize=A3"},
       {"$UIPunch=MixPunch %Orientation=Portrait PageSize=A3"}, "$ImageRotation=PortOnly"},
      {21, "$MixSizedOrientation", "Landscape", "Portrait", {"$UIPunch=MixPunch %Orientation=Portrait PageSize=A4"},
       {"$UIPunch=MixPunch %Orientation=Landscape PageSize=A4"}, "$ImageRotation=LandOnly"},
      {22, "PageSize", "A3", "A4", {"$UIPunch=MixPunch %Orientation=Portrait KVFold=ZFoldLeft"},
       {"$UIPunch=MixPunch %Orientation=Landscape KVFold=ZFoldLeft"}, "KVFold=ZFoldRight"},
      {23, "PageSize", "A4", "A3", {"$UIStaple=MixStapleSingle KVFold=ZFoldLeft"},
       {"$UIStaple=MixStapleSingle KVFold=ZFoldRight"}, "KVFold=ZFoldRight"},
      {24, "PageSize", "B4", "B5", {"$UIStaple=MixStapleSingle %Orientation=Landscape KVFold=ZFoldRight"},
       {"$UIStaple=None %Orientation=Landscape KVFold=ZFoldRight"}, "KVFold=ZFoldLeft"},
      {25, "%Orientation", "Portrait", "Landscape", {"$UIPunch=MixPunch KVFold=ZFoldLeft"},
       {"$UIPunch=None KVFold=ZFoldLeft"}, "KVFold=ZFoldRight"},
      // 8-kai folds as the larger sheet, 16-kai as the smaller.
      {26, "%Orientation", "Landscape", "Portrait",
       {"$UIPunch=MixPunch PageSize=A4 KVFold=ZFoldLeft", "$UIPunch=MixPunch PageSize=KV16-KAI KVFold=ZFoldLeft"},
       {"$UIPunch=MixPunch PageSize=A3 KVFold=ZFoldLeft", "$UIPunch=MixPunch PageSize=KV8-KAI KVFold=ZFoldLeft"},
       "KVFold=ZFoldRight"},
      {27, "%Orientation", "Landscape", "Portrait",
       {"$UIPunch=MixPunch PageSize=A3 KVFold=ZFoldRight", "$UIPunch=MixPunch PageSize=KV8-KAI-GCO KVFold=ZFoldRight"},
       {"$UIPunch=MixPunch PageSize=A4 KVFold=ZFoldRight", "$UIPunch=MixPunch PageSize=KV16-KAI-GCO KVFold=ZFoldRight"},
       "KVFold=ZFoldLeft"},
  };
  cases.insert(cases.end(), more.begin(), more.end());
  // The two rows differ only in the direction of the change. A4 is enough without an orientation,
  // while A3 needs portrait: with landscape the same values fail, since rows 30 and 31 fold that
  // sheet to the left.
  for (int row : {28, 29}) {
    cases.push_back({row, "$MixSizedOrientation", row == 28 ? "Landscape" : "Portrait", row == 28 ? "Portrait" : "Landscape",
                     {"$UIPunch=MixPunch PageSize=A4 KVFold=ZFoldLeft",
                      "$UIStaple=MixStapleSingle PageSize=A3 %Orientation=Portrait KVFold=ZFoldLeft"},
                     {"$UIStaple=MixStapleSingle PageSize=A3 %Orientation=Landscape KVFold=ZFoldLeft"}, "KVFold=ZFoldRight"});
  }
  // The failing set differs from the holding one in the fold alone: a sheet already folded to the
  // left needs no action, so the rule must not fire for it.
  for (int row : {30, 31}) {
    cases.push_back({row, "$MixSizedOrientation", row == 30 ? "Portrait" : "Landscape", row == 30 ? "Landscape" : "Portrait",
                     {"$UIPunch=MixPunch PageSize=A3 %Orientation=Landscape KVFold=ZFoldRight"},
                     {"$UIPunch=MixPunch PageSize=A3 %Orientation=Landscape KVFold=ZFoldLeft"}, "KVFold=ZFoldLeft"});
  }
  // Has no conditions: removing the punch resets the number of holes whatever else is set.
  cases.push_back({32, "$UIPunch", "None", "TopPort", {""}, {}, "KVNumPunchHoles=DEFAULT"});
  // 33-40 and 43-50: paper class and orientation to the mixed-size position.
  struct Position {
    const char* size;
    const char* other_size;
    const char* orientation;
    const char* other_orientation;
    const char* staple;
    const char* punch;
  };
  // Each entry serves four rows, because the same pair of size and orientation can be completed
  // from either side, for staples and for punch holes. Entry 0 covers rows 33, 37, 43 and 47:
  // choosing A3 while in portrait, or portrait while on A3, puts the staples at TopDoublePort and
  // the holes at TopPort.
  const Position positions[] = {{"A3", "A4", "Portrait", "Landscape", "TopDoublePort", "TopPort"},
                                {"A4", "A3", "Landscape", "Portrait", "TopDoubleLand", "TopLand"},
                                {"A3", "A4", "Landscape", "Portrait", "LeftDoubleLand", "LeftLand"},
                                {"A4", "A3", "Portrait", "Landscape", "LeftDoublePort", "LeftPort"}};
  // A case keeps bare pointers, so the built texts need an owner that does not move them. A deque
  // leaves its elements in place when it grows at the end. In a vector they could be moved, and a
  // short string, whose characters may lie inside the object, would leave its pointer dangling.
  std::deque<std::string> texts;  // the cases' texts live here
  auto keep = [&](std::string s) { return texts.emplace_back(std::move(s)).c_str(); };
  // With i from 0 to 3 the four pushes fill rows 33 to 36, 37 to 40, 43 to 46 and 47 to 50. Rows
  // 41 and 42 lie between them and are written out below.
  for (int i = 0; i < 4; ++i) {
    const Position& p = positions[i];
    cases.push_back({33 + i, "PageSize", p.size, p.other_size,
                     {keep(std::string("$UIStaple=MixStapleDouble %Orientation=") + p.orientation)},
                     {keep(std::string("$UIStaple=MixStapleDouble %Orientation=") + p.other_orientation)},
                     keep(std::string("KVStaple=") + p.staple)});
    // These rows are made to fail by taking the punch away and keeping the orientation, where the
    // staple rows above fail by turning the page. Between them both parts of the condition are
    // tested.
    cases.push_back({37 + i, "PageSize", p.size, p.other_size,
                     {keep(std::string("$UIPunch=MixPunch %Orientation=") + p.orientation)},
                     {keep(std::string("$UIPunch=None %Orientation=") + p.orientation)},
                     keep(std::string("KVPunch=") + p.punch)});
    cases.push_back({43 + i, "%Orientation", p.orientation, p.other_orientation,
                     {keep(std::string("$UIStaple=MixStapleDouble PageSize=") + p.size)},
                     {keep(std::string("$UIStaple=MixStapleDouble PageSize=") + p.other_size)},
                     keep(std::string("KVStaple=") + p.staple)});
    cases.push_back({47 + i, "%Orientation", p.orientation, p.other_orientation,
                     {keep(std::string("$UIPunch=MixPunch PageSize=") + p.size)},
                     {keep(std::string("$UIPunch=MixPunch PageSize=") + p.other_size)},
                     keep(std::string("KVPunch=") + p.punch)});
  }
  // A single staple follows the orientation alone, with no page size in the values. The failing
  // set has MixStapleDouble, whose position rows 43 to 46 decide.
  cases.push_back({41, "%Orientation", "Portrait", "Landscape", {"$UIStaple=MixStapleSingle"}, {"$UIStaple=MixStapleDouble"},
                   "KVStaple=UpperLeftSinglePort"});
  cases.push_back({42, "%Orientation", "Landscape", "Portrait", {"$UIStaple=MixStapleSingle"}, {"$UIStaple=None"},
                   "KVStaple=UpperLeftSingleLand"});
  // The same binding edge is kept or cleared according to the orientation. With 2 pages per sheet
  // TopSef is cleared in portrait but kept in landscape; with 9, in row 52, it is the other way
  // round.
  cases.push_back({51, "%PagePerSheet", "2", "4",
                   {"$BindMarginLocation=TopSef %Orientation=Portrait", "$BindMarginLocation=TopLef %Orientation=Landscape"},
                   {"$BindMarginLocation=TopSef %Orientation=Landscape", "$BindMarginLocation=None %Orientation=Portrait"},
                   "$BindMarginLocation=None"});
  cases.push_back({52, "%PagePerSheet", "9", "6",
                   {"$BindMarginLocation=TopSef %Orientation=Landscape", "$BindMarginLocation=TopLef %Orientation=Portrait"},
                   {"$BindMarginLocation=TopSef %Orientation=Portrait"}, "$BindMarginLocation=None"});
  // 53-68: the binding location turned with the orientation.
  struct Turned {
    const char* orientation;
    const char* other;
    const char* n_up;
    const char* wrong_n_up;
    const char* from;
    const char* to;
  };
  // The first eight entries and the last eight undo each other. With 2 pages per sheet, a change
  // to portrait turns BottomSef into LeftSef by row 53, and a change back to landscape turns
  // LeftSef into BottomSef by row 62. The number of pages selects the direction: 2 and 6 go with
  // one orientation, and 1, 4, 9 and 16 with the other, which is why each entry also has a count
  // that must not match.
  const Turned turns[] = {
      {"Portrait", "Landscape", "2", "1", "BottomSef", "LeftSef"},   {"Landscape", "Portrait", "1", "2", "BottomSef", "LeftSef"},
      {"Portrait", "Landscape", "6", "4", "TopSef", "RightSef"},     {"Landscape", "Portrait", "4", "6", "TopSef", "RightSef"},
      {"Portrait", "Landscape", "2", "9", "LeftLef", "TopLef"},      {"Landscape", "Portrait", "1", "2", "LeftLef", "TopLef"},
      {"Portrait", "Landscape", "6", "16", "RightLef", "BottomLef"}, {"Landscape", "Portrait", "9", "6", "RightLef", "BottomLef"},
      {"Portrait", "Landscape", "1", "2", "LeftSef", "BottomSef"},   {"Landscape", "Portrait", "2", "1", "LeftSef", "BottomSef"},
      {"Portrait", "Landscape", "16", "6", "RightSef", "TopSef"},    {"Landscape", "Portrait", "6", "4", "RightSef", "TopSef"},
      {"Portrait", "Landscape", "4", "2", "TopLef", "LeftLef"},      {"Landscape", "Portrait", "2", "16", "TopLef", "LeftLef"},
      {"Portrait", "Landscape", "9", "6", "BottomLef", "RightLef"},  {"Landscape", "Portrait", "6", "1", "BottomLef", "RightLef"},
  };
  for (int i = 0; i < 16; ++i) {
    const Turned& t = turns[i];
    // The leading space makes this a second word after the page count, as in "%PagePerSheet=2
    // $BindMarginLocation=BottomSef". Both sets share it, so only the page count separates holding
    // from failing.
    const std::string at = std::string(" $BindMarginLocation=") + t.from;
    cases.push_back({53 + i, "%Orientation", t.orientation, t.other, {keep(std::string("%PagePerSheet=") + t.n_up + at)},
                     {keep(std::string("%PagePerSheet=") + t.wrong_n_up + at)},
                     keep(std::string("$BindMarginLocation=") + t.to)});
  }
  // Several of these rows work in pairs that keep two settings in step, and their conditions stop
  // them from chasing each other. Row 85 answers #Color=Mono by setting KVColorMode to Black, but
  // row 87, which reacts to Black, needs #Color=Color and so does not fire in turn. Rows 80 to 83
  // have empty text as the change to ignore.
  const std::vector<RuleCase> rest = {
      {69, "#Copies", "#1", "#2", {"$JobType=Proof"}, {"$JobType=Normal"}, "$JobType=Normal!23115"},
      {70, "Collate", "False", "True", {"$JobType=Proof"}, {"$JobType=Secure"}, "$JobType=Normal!23116"},
      {71, "%PagePerSheet", "Booklet", "1", {"%MetafileSpooling=False"}, {"%MetafileSpooling=True"}, "%MetafileSpooling=True"},
      {72, "%MetafileSpooling", "False", "True", {"%PagePerSheet=Booklet"}, {"%PagePerSheet=1"}, "%PagePerSheet=1"},
      {73, "%PagePerSheet", "Booklet", "2", {"Duplex=None"}, {"Duplex=DuplexTumble"}, "Duplex=DuplexNoTumble!2"},
      {74, "Duplex", "None", "DuplexTumble", {"%PagePerSheet=Booklet"}, {"%PagePerSheet=2"}, "%PagePerSheet=2!2"},
      {75, "%PagePerSheet", "1", "2", {"$DisableFrameNup=False"}, {"$DisableFrameNup=True"}, "$DisableFrameNup=True"},
      {76, "%PagePerSheet", "Booklet", "1", {"$DisableFrameNup=True"}, {"$DisableFrameNup=False"}, "$DisableFrameNup=False"},
      {77, "#ICMMethod", "System", "None", {"$ColorBalanceAdjustment=True"}, {"$ColorBalanceAdjustment=False"},
       "$ColorBalanceAdjustment=False"},
      {78, "KVColorMode", "Black", "Color", {"$ColorBalanceTarget=Cyan"}, {"$ColorBalanceTarget=Black"},
       "$ColorBalanceTarget=Black"},
      {79, "#ICMMethod", "Device", "None", {""}, {},
       "KVOutputMode=DEFAULT,KVBrightness=DEFAULT,$GraphicsMode=DEFAULT,KVRGBCCorrection=DEFAULT,KVRGBCorrection=DEFAULT,"
       "KVCMYKCorrectionSTD=None,KVEngineScreen=DEFAULT,KVRGBInputProfile=DEFAULT,KVRGBBCorrection=DEFAULT,"
       "KVColorTemperature=DEFAULT,KVCMYKCorrectionTarget=DEFAULT"},
      {80, "KVColorMode", "Color", "", {""}, {}, "KVEngineScreen=Auto"},
      {81, "KVOutputMode", "Photo", "", {""}, {}, "KVEngineScreen=Auto"},
      {82, "KVRGBCorrection", "Perceptual", "", {""}, {}, "KVEngineScreen=Auto"},
      {83, "KVRGBCCorrection", "Vivid", "", {""}, {}, "KVEngineScreen=Auto"},
      {84, "$GraphicsMode", "Expert", "General", {"KVRGBCorrection=None"}, {"KVRGBCorrection=Perceptual"},
       "KVRGBCorrection=Perceptual"},
      {85, "#Color", "Mono", "Color", {"KVColorMode=Color"}, {"KVColorMode=Black"}, "KVColorMode=Black"},
      {86, "#Color", "Color", "Mono", {"KVColorMode=Black"}, {"KVColorMode=Color"}, "KVColorMode=Color"},
      {87, "KVColorMode", "Black", "Color", {"#Color=Color"}, {"#Color=Mono"}, "#Color=Mono"},
      {88, "KVColorMode", "Color", "Black", {"#Color=Mono"}, {"#Color=Color"}, "#Color=Color"},
  };
  cases.insert(cases.end(), rest.begin(), rest.end());

  const std::vector<DependencyRule>& table = DependencyRuleTable();
  // The count is fixed on purpose: a rule added to the table fails here until it has a case of its
  // own.
  ASSERT_EQ(89u, table.size());
  ASSERT_EQ(table.size(), cases.size());
  // The cases are as many as the rows, and no row may come up twice, so together the two checks
  // prove that each row has been tested. A mistyped row number in one of the loops above shows as
  // a repeated row.
  std::vector<bool> seen(table.size(), false);
  for (const RuleCase& c : cases) {
    SCOPED_TRACE("row " + std::to_string(c.row));
    // Stops the test before the number is used as an index, both in seen and in the table.
    ASSERT_LT(c.row, static_cast<int>(table.size()));
    EXPECT_FALSE(seen[c.row]);
    seen[c.row] = true;
    const DependencyRule& rule = table[c.row];
    EXPECT_EQ(c.keyword, rule.change.keyword);
    // The change is matched apart from the conditions, so a failure tells whether the trigger or
    // the circumstances of a rule are wrong.
    EXPECT_TRUE(Changes(rule.change, c.option));
    EXPECT_FALSE(Changes(rule.change, c.other));
    for (const char* values : c.holds) {
      Held held(values);
      EXPECT_TRUE(EvaluateConditions(rule.conditions, held.values)) << values;
    }
    for (const char* values : c.fails) {
      Held held(values);
      EXPECT_FALSE(EvaluateConditions(rule.conditions, held.values)) << values;
    }
    // The whole list is compared as one text, so an extra action, a different order or another
    // notice fails as surely as a wrong option.
    EXPECT_EQ(c.actions, ActionText(rule.actions));
  }
}

}  // namespace
