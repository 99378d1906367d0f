// Forms: the built-in paper sizes of the machine, in DMPAPER order so that the
// 1-based index of a built-in form is its DMPAPER value, and the forms added
// to the machine behind them. Sizes and imageable areas are in micrometres.
#include <array>
#include <mutex>

#include "kernel/kernel_internal.h"
#include "spooler/spooler_internal.h"
#include "vplat/fault.h"
#include "vplat/machine.h"

namespace vplat::spl {
namespace {

// Lists, finds, adds, changes and deletes paper forms, joining a constant table with the rows of
// spl_forms in the machine's database. The five exported calls hold machine_db_lock() while they
// check the handle, and only then reach for the database. The reading calls turn both sources into
// Form values and let pack_into run fill_form over them, once to count bytes and once to write.
// The changing calls pass may_change_forms first, refuse the name of a built-in form, and write to
// spl_forms inside db_transaction.
struct BuiltinForm {
  const char16_t* name;
  LONG cx;
  LONG cy;
};

// Adding 0.5 before the cast rounds to the nearest micrometre, as the cast alone cuts off: a
// product landing just below 296926 would become 296925. This holds for positive sizes only.
constexpr LONG inch(double v) { return static_cast<LONG>(v * 25400 + 0.5); }
constexpr LONG mm(LONG v) { return v * 1000; }

// Row n is DMPAPER value n + 1. The two values that were never given a paper
// (48 and 49) keep their places under reserved names, with Letter's size.
constexpr std::array<BuiltinForm, 118> kBuiltinForms{{
    {u"Letter", inch(8.5), inch(11)},                       // 1
    {u"Letter Small", inch(8.5), inch(11)},                 // 2
    {u"Tabloid", inch(11), inch(17)},                       // 3
    {u"Ledger", inch(17), inch(11)},                        // 4
    {u"Legal", inch(8.5), inch(14)},                        // 5
    {u"Statement", inch(5.5), inch(8.5)},                   // 6
    {u"Executive", inch(7.25), inch(10.5)},                 // 7
    {u"A3", mm(297), mm(420)},                              // 8
    {u"A4", mm(210), mm(297)},                              // 9
    {u"A4 Small", mm(210), mm(297)},                        // 10
    {u"A5", mm(148), mm(210)},                              // 11
    {u"B4 (JIS)", mm(257), mm(364)},                        // 12
    {u"B5 (JIS)", mm(182), mm(257)},                        // 13
    {u"Folio", inch(8.5), inch(13)},                        // 14
    {u"Quarto", mm(215), mm(275)},                          // 15
    {u"10x14", inch(10), inch(14)},                         // 16
    {u"11x17", inch(11), inch(17)},                         // 17
    {u"Note", inch(8.5), inch(11)},                         // 18
    {u"Envelope #9", inch(3.875), inch(8.875)},             // 19
    {u"Envelope #10", inch(4.125), inch(9.5)},              // 20
    {u"Envelope #11", inch(4.5), inch(10.375)},             // 21
    {u"Envelope #12", inch(4.75), inch(11)},                // 22
    {u"Envelope #14", inch(5), inch(11.5)},                 // 23
    {u"C size sheet", inch(17), inch(22)},                  // 24
    {u"D size sheet", inch(22), inch(34)},                  // 25
    {u"E size sheet", inch(34), inch(44)},                  // 26
    {u"Envelope DL", mm(110), mm(220)},                     // 27
    {u"Envelope C5", mm(162), mm(229)},                     // 28
    {u"Envelope C3", mm(324), mm(458)},                     // 29
    {u"Envelope C4", mm(229), mm(324)},                     // 30
    {u"Envelope C6", mm(114), mm(162)},                     // 31
    {u"Envelope C65", mm(114), mm(229)},                    // 32
    {u"Envelope B4", mm(250), mm(353)},                     // 33
    {u"Envelope B5", mm(176), mm(250)},                     // 34
    {u"Envelope B6", mm(176), mm(125)},                     // 35
    {u"Envelope", mm(110), mm(230)},                        // 36
    {u"Envelope Monarch", inch(3.875), inch(7.5)},          // 37
    {u"6 3/4 Envelope", inch(3.625), inch(6.5)},            // 38
    {u"US Std Fanfold", inch(14.875), inch(11)},            // 39
    {u"German Std Fanfold", inch(8.5), inch(12)},           // 40
    {u"German Legal Fanfold", inch(8.5), inch(13)},         // 41
    {u"B4 (ISO)", mm(250), mm(353)},                        // 42
    {u"Japanese Postcard", mm(100), mm(148)},               // 43
    {u"9x11", inch(9), inch(11)},                           // 44
    {u"10x11", inch(10), inch(11)},                         // 45
    {u"15x11", inch(15), inch(11)},                         // 46
    {u"Envelope Invite", mm(220), mm(220)},                 // 47
    {u"Reserved48", inch(8.5), inch(11)},                   // 48
    {u"Reserved49", inch(8.5), inch(11)},                   // 49
    {u"Letter Extra", inch(9.5), inch(12)},                 // 50
    {u"Legal Extra", inch(9.5), inch(15)},                  // 51
    {u"Tabloid Extra", inch(11.69), inch(18)},              // 52
    {u"A4 Extra", inch(9.27), inch(12.69)},                 // 53
    {u"Letter Transverse", inch(8.5), inch(11)},            // 54
    {u"A4 Transverse", mm(210), mm(297)},                   // 55
    {u"Letter Extra Transverse", inch(9.275), inch(12)},    // 56
    {u"Super A", mm(227), mm(356)},                         // 57
    {u"Super B", mm(305), mm(487)},                         // 58
    {u"Letter Plus", inch(8.5), inch(12.69)},               // 59
    {u"A4 Plus", mm(210), mm(330)},                         // 60
    {u"A5 Transverse", mm(148), mm(210)},                   // 61
    {u"B5 (JIS) Transverse", mm(182), mm(257)},             // 62
    {u"A3 Extra", mm(322), mm(445)},                        // 63
    {u"A5 Extra", mm(174), mm(235)},                        // 64
    {u"B5 (ISO) Extra", mm(201), mm(276)},                  // 65
    {u"A2", mm(420), mm(594)},                              // 66
    {u"A3 Transverse", mm(297), mm(420)},                   // 67
    {u"A3 Extra Transverse", mm(322), mm(445)},             // 68
    {u"Japanese Double Postcard", mm(200), mm(148)},        // 69
    {u"A6", mm(105), mm(148)},                              // 70
    {u"Japanese Envelope Kaku #2", mm(240), mm(332)},       // 71
    {u"Japanese Envelope Kaku #3", mm(216), mm(277)},       // 72
    {u"Japanese Envelope Chou #3", mm(120), mm(235)},       // 73
    {u"Japanese Envelope Chou #4", mm(90), mm(205)},        // 74
    {u"Letter Rotated", inch(11), inch(8.5)},               // 75
    {u"A3 Rotated", mm(420), mm(297)},                      // 76
    {u"A4 Rotated", mm(297), mm(210)},                      // 77
    {u"A5 Rotated", mm(210), mm(148)},                      // 78
    {u"B4 (JIS) Rotated", mm(364), mm(257)},                // 79
    {u"B5 (JIS) Rotated", mm(257), mm(182)},                // 80
    {u"Japanese Postcard Rotated", mm(148), mm(100)},       // 81
    {u"Double Japan Postcard Rotated", mm(148), mm(200)},   // 82
    {u"A6 Rotated", mm(148), mm(105)},                      // 83
    {u"Japan Envelope Kaku #2 Rotated", mm(332), mm(240)},  // 84
    {u"Japan Envelope Kaku #3 Rotated", mm(277), mm(216)},  // 85
    {u"Japan Envelope Chou #3 Rotated", mm(235), mm(120)},  // 86
    {u"Japan Envelope Chou #4 Rotated", mm(205), mm(90)},   // 87
    {u"B6 (JIS)", mm(128), mm(182)},                        // 88
    {u"B6 (JIS) Rotated", mm(182), mm(128)},                // 89
    {u"12x11", inch(12), inch(11)},                         // 90
    {u"Japan Envelope You #4", mm(105), mm(235)},           // 91
    {u"Japan Envelope You #4 Rotated", mm(235), mm(105)},   // 92
    {u"PRC 16K", mm(146), mm(215)},                         // 93
    {u"PRC 32K", mm(97), mm(151)},                          // 94
    {u"PRC 32K(Big)", mm(97), mm(151)},                     // 95
    {u"PRC Envelope #1", mm(102), mm(165)},                 // 96
    {u"PRC Envelope #2", mm(102), mm(176)},                 // 97
    {u"PRC Envelope #3", mm(125), mm(176)},                 // 98
    {u"PRC Envelope #4", mm(110), mm(208)},                 // 99
    {u"PRC Envelope #5", mm(110), mm(220)},                 // 100
    {u"PRC Envelope #6", mm(120), mm(230)},                 // 101
    {u"PRC Envelope #7", mm(160), mm(230)},                 // 102
    {u"PRC Envelope #8", mm(120), mm(309)},                 // 103
    {u"PRC Envelope #9", mm(229), mm(324)},                 // 104
    {u"PRC Envelope #10", mm(324), mm(458)},                // 105
    {u"PRC 16K Rotated", mm(215), mm(146)},                 // 106
    {u"PRC 32K Rotated", mm(151), mm(97)},                  // 107
    {u"PRC 32K(Big) Rotated", mm(151), mm(97)},             // 108
    {u"PRC Envelope #1 Rotated", mm(165), mm(102)},         // 109
    {u"PRC Envelope #2 Rotated", mm(176), mm(102)},         // 110
    {u"PRC Envelope #3 Rotated", mm(176), mm(125)},         // 111
    {u"PRC Envelope #4 Rotated", mm(208), mm(110)},         // 112
    {u"PRC Envelope #5 Rotated", mm(220), mm(110)},         // 113
    {u"PRC Envelope #6 Rotated", mm(230), mm(120)},         // 114
    {u"PRC Envelope #7 Rotated", mm(230), mm(160)},         // 115
    {u"PRC Envelope #8 Rotated", mm(309), mm(120)},         // 116
    {u"PRC Envelope #9 Rotated", mm(324), mm(229)},         // 117
    {u"PRC Envelope #10 Rotated", mm(458), mm(324)},        // 118
}};
// EnumFormsW lists the rows in table order with the added forms behind them, so the first added
// form has the 1-based index 119. A row put in or taken out shifts the value of those after it.
static_assert(kBuiltinForms.size() == 118, "DMPAPER_LETTER (1) to DMPAPER_PENV_10_ROTATED (118)");
// Letter: 8.5 * 25400 = 215900 and 11 * 25400 = 279400.
static_assert(kBuiltinForms[0].cx == 215900 && kBuiltinForms[0].cy == 279400);
// Row 8 must be A4, DMPAPER value 9; this checks the row's place as well as the millimetre
// conversion.
static_assert(kBuiltinForms[8].cx == 210000 && kBuiltinForms[8].cy == 297000);
// Rows past the two reserved ones, with inches that have no exact binary value: 11.69 * 25400 =
// 296926 for Tabloid Extra and 12.69 * 25400 = 322326 for A4 Extra.
static_assert(kBuiltinForms[51].cx == 296926 && kBuiltinForms[52].cy == 322326);

// One shape for forms of both sources, so that a single fill function serves them. It owns its
// name, since a name read from the database has to outlive the statement it came from.
struct Form {
  std::u16string name;
  DWORD flags = FORM_USER;
  SIZEL size{};
  // Edges measured from the sheet's top left corner, not a width and a height.
  RECTL area{};
};

// A built-in form is imageable to its edges: A4 gets the area 0, 0, 210000, 297000. Margins of a
// device play no part here.
Form builtin(const BuiltinForm& b) { return Form{b.name, FORM_BUILTIN, {b.cx, b.cy}, {0, 0, b.cx, b.cy}}; }

// Compares without regard to case and answers a pointer into the constant table, which stays valid
// for the life of the program. Null means only that the name is not built in; it may still be an
// added form.
const BuiltinForm* find_builtin(std::u16string_view name) {
  for (const BuiltinForm& b : kBuiltinForms)
    if (equal_nocase(name, b.name)) return &b;
  return nullptr;
}

// With `only`, answers the form stored under that name, or an empty vector; without it, all added
// forms in the order of their ids. The caller holds machine_db_lock(), because the connection
// comes from db().
std::vector<Form> added_forms(sqlite3* d, std::optional<std::u16string_view> only = std::nullopt) {
  // Both statements select the same columns in the same order, as the reads below go by column
  // number. A new column has to go into both.
  sql::Stmt q(d, only ? "SELECT name, flags, cx, cy, area_left, area_top, area_right, area_bottom FROM spl_forms "
                        "WHERE folded = ?1"
                      : "SELECT name, flags, cx, cy, area_left, area_top, area_right, area_bottom FROM spl_forms "
                        "ORDER BY id");
  // Only the first statement has a ?1. The key is built by the same function that AddFormW uses
  // for the folded column, and the two must stay alike or stored forms are no longer found.
  if (only) q.bind_blob(1, sql::folded16(*only));
  std::vector<Form> out;
  while (q.row()) {
    // The columns are read as 64-bit integers, but AddFormW and SetFormW store LONG values there,
    // so the cast loses nothing.
    auto l = [&](int c) { return static_cast<LONG>(q.i64(c)); };
    out.push_back(Form{sql::u16_column(q, 0), static_cast<DWORD>(q.i64(1)), {l(2), l(3)}, {l(4), l(5), l(6), l(7)}});
  }
  return out;
}

// Runs once in the counting pass, where p.str answers null and p.put writes nothing, and once in
// the writing pass. Both passes must ask for the same strings in the same order, or the counted
// size would not match what is written.
void fill_form(Packer& p, std::size_t offset, const Form& f) {
  FORM_INFO_1W i{};
  i.Flags = f.flags;
  // Points into the caller's own buffer, behind the fixed records. "Letter" takes 14 bytes there:
  // six characters of two bytes and the ending NUL.
  i.pName = p.str(f.name);
  i.Size = f.size;
  i.ImageableArea = f.area;
  p.put(offset, i);
}

// A form's size is positive and its imageable area lies inside it.
bool sound_size(const FORM_INFO_1W& f) {
  const RECTL& a = f.ImageableArea;
  // Touching edges pass: the area may fill the sheet or be empty. On A4, a right edge of 210000 is
  // accepted and 210001 refused. The checks only compare and never subtract, so extreme values
  // cannot overflow.
  return f.Size.cx > 0 && f.Size.cy > 0 && a.left >= 0 && a.top >= 0 && a.left <= a.right && a.top <= a.bottom &&
         a.right <= f.Size.cx && a.bottom <= f.Size.cy;
}

// Checks shared by the calls that change forms; ERROR_SUCCESS to go on.
DWORD may_change_forms(HANDLE h, DWORD level, const void* form) {
  DWORD error = 0;
  // Passing false admits the print server's handle as well as a printer's.
  if (!find_handle(h, error, false)) return error;
  if (level != 1) return ERROR_INVALID_LEVEL;
  // DeleteFormW hands in its form name here, so a null name ends with this error too.
  if (!form) return ERROR_INVALID_PARAMETER;
  // Forms belong to the machine: only its administrators change them.
  if (!internal::user_is_admin()) return ERROR_ACCESS_DENIED;
  // ERROR_SUCCESS is zero, which lets the callers write `if (DWORD e = ...)` and go on when
  // nothing is wrong.
  return ERROR_SUCCESS;
}

}  // namespace
}  // namespace vplat::spl

using namespace vplat;
using namespace vplat::spl;

extern "C" {

BOOL WINAPI EnumFormsW(HANDLE hPrinter, DWORD Level, LPBYTE pForm, DWORD cbBuf, LPDWORD pcbNeeded, LPDWORD pcReturned) {
  VPLAT_FAIL_POINT("EnumFormsW", ERROR_INVALID_HANDLE, FALSE);
  // Both are tested before either is written, so a call refused here leaves the caller's counters
  // untouched.
  if (!pcbNeeded || !pcReturned) return fail(ERROR_INVALID_PARAMETER);
  *pcbNeeded = 0;
  *pcReturned = 0;
  std::lock_guard g(machine_db_lock());
  DWORD error = 0;
  // The handle is only checked, not used: the list does not depend on which printer it names.
  if (!find_handle(hPrinter, error, false)) return fail(error);
  if (Level != 1) return fail(ERROR_INVALID_LEVEL);
  std::vector<Form> forms;
  // Built-in forms go in first; this order is what makes their index match the DMPAPER value.
  for (const BuiltinForm& b : kBuiltinForms) forms.push_back(builtin(b));
  for (Form& f : added_forms(db())) forms.push_back(std::move(f));
  auto fill = [&](Packer& p) {
    // Record i sits at i times the record size, while the names follow one another behind the last
    // record.
    for (std::size_t i = 0; i < forms.size(); ++i) fill_form(p, i * sizeof(FORM_INFO_1W), forms[i]);
  };
  // With no buffer or a short one, *pcbNeeded holds the size and *pcReturned stays 0. The lock is
  // released between a sizing call and the next one, so a form added meanwhile can make the second
  // call fail again with a larger size.
  if (!pack_into(pForm, cbBuf, pcbNeeded, forms.size() * sizeof(FORM_INFO_1W), fill, &error)) return fail(error);
  *pcReturned = static_cast<DWORD>(forms.size());
  return TRUE;
}

BOOL WINAPI GetFormW(HANDLE hPrinter, LPWSTR pFormName, DWORD Level, LPBYTE pForm, DWORD cbBuf, LPDWORD pcbNeeded) {
  VPLAT_FAIL_POINT("GetFormW", ERROR_INVALID_FORM_NAME, FALSE);
  // pForm is not checked here, because a null buffer is a valid way to ask for the size.
  if (!pcbNeeded || !pFormName) return fail(ERROR_INVALID_PARAMETER);
  *pcbNeeded = 0;
  std::lock_guard g(machine_db_lock());
  DWORD error = 0;
  if (!find_handle(hPrinter, error, false)) return fail(error);
  if (Level != 1) return fail(ERROR_INVALID_LEVEL);
  std::optional<Form> form;
  // The built-in table is asked first, which spares the database read for the usual papers.
  // AddFormW refuses built-in names, so a form it stored is not hidden by this order.
  if (const BuiltinForm* b = find_builtin(wview(pFormName))) {
    form = builtin(*b);
  } else {
    auto found = added_forms(db(), wview(pFormName));
    if (!found.empty()) form = std::move(found.front());
  }
  // An unknown name is reported before any sizing, even when the caller only asks for the size.
  if (!form) return fail(ERROR_INVALID_FORM_NAME);
  auto fill = [&](Packer& p) { fill_form(p, 0, *form); };
  return pack_into(pForm, cbBuf, pcbNeeded, sizeof(FORM_INFO_1W), fill, &error) ? TRUE : fail(error);
}

BOOL WINAPI AddFormW(HANDLE hPrinter, DWORD Level, LPBYTE pForm) {
  VPLAT_FAIL_POINT("AddFormW", ERROR_ACCESS_DENIED, FALSE);
  // Held from the duplicate check to the insert, so that no other holder of the lock can add the
  // same name in between.
  std::lock_guard g(machine_db_lock());
  if (DWORD e = may_change_forms(hPrinter, Level, pForm)) return fail(e);
  FORM_INFO_1W in{};
  // Copied out because a byte pointer promises no alignment for the record. Only the record is
  // copied: in.pName still points to the caller's string.
  std::memcpy(&in, pForm, sizeof in);
  const std::u16string_view name = wview(in.pName);
  if (name.empty()) return fail(ERROR_INVALID_FORM_NAME);
  if (!sound_size(in)) return fail(ERROR_INVALID_FORM_SIZE);
  sqlite3* d = db();
  // A name must be new in both sources. "letter" is refused because it matches the built-in
  // Letter.
  if (find_builtin(name) || !added_forms(d, name).empty()) return fail(ERROR_FILE_EXISTS);
  const bool ok = db_transaction([&] {
    sql::Stmt q(d,
                "INSERT INTO spl_forms (name, folded, flags, cx, cy, area_left, area_top, area_right, area_bottom) "
                "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
    // The name is kept twice, as given for listing and folded for lookups. The mask keeps
    // FORM_PRINTER alone, so a caller cannot mark its form as built in: flags of 3 are stored as
    // 2, and 1 as 0, which is FORM_USER.
    q.bind_blob(1, sql::le16(name)).bind_blob(2, sql::folded16(name)).bind(3, in.Flags & FORM_PRINTER);
    q.bind(4, in.Size.cx).bind(5, in.Size.cy).bind(6, in.ImageableArea.left).bind(7, in.ImageableArea.top);
    q.bind(8, in.ImageableArea.right).bind(9, in.ImageableArea.bottom);
    return q.run();
  });
  return ok ? TRUE : fail(ERROR_GEN_FAILURE);
}

// pFormName alone picks the form. The name inside the record is ignored, so this call cannot
// rename a form; flags, size and area are all replaced.
BOOL WINAPI SetFormW(HANDLE hPrinter, LPWSTR pFormName, DWORD Level, LPBYTE pForm) {
  VPLAT_FAIL_POINT("SetFormW", ERROR_ACCESS_DENIED, FALSE);
  std::lock_guard g(machine_db_lock());
  if (DWORD e = may_change_forms(hPrinter, Level, pForm)) return fail(e);
  if (!pFormName) return fail(ERROR_INVALID_PARAMETER);
  FORM_INFO_1W in{};
  std::memcpy(&in, pForm, sizeof in);
  // The built-in forms are the machine's own and stay as they are.
  if (find_builtin(wview(pFormName))) return fail(ERROR_INVALID_PARAMETER);
  sqlite3* d = db();
  // Asked beforehand because an UPDATE that matches no row still succeeds in SQL, and an unknown
  // name would then be answered with TRUE.
  if (added_forms(d, wview(pFormName)).empty()) return fail(ERROR_INVALID_FORM_NAME);
  if (!sound_size(in)) return fail(ERROR_INVALID_FORM_SIZE);
  const bool ok = db_transaction([&] {
    sql::Stmt q(d,
                "UPDATE spl_forms SET flags = ?2, cx = ?3, cy = ?4, area_left = ?5, area_top = ?6, area_right = ?7, "
                "area_bottom = ?8 WHERE folded = ?1");
    // Here ?1 is the key of the WHERE clause and the new values start at ?2, so the numbers differ
    // from those in AddFormW.
    q.bind_blob(1, sql::folded16(wview(pFormName))).bind(2, in.Flags & FORM_PRINTER).bind(3, in.Size.cx);
    q.bind(4, in.Size.cy).bind(5, in.ImageableArea.left).bind(6, in.ImageableArea.top);
    q.bind(7, in.ImageableArea.right).bind(8, in.ImageableArea.bottom);
    return q.run();
  });
  return ok ? TRUE : fail(ERROR_GEN_FAILURE);
}

// Added forms behind the deleted one move up in EnumFormsW: with two of them at 119 and 120,
// deleting the first leaves the other at 119. Only built-in indexes are stable.
BOOL WINAPI DeleteFormW(HANDLE hPrinter, LPWSTR pFormName) {
  VPLAT_FAIL_POINT("DeleteFormW", ERROR_ACCESS_DENIED, FALSE);
  std::lock_guard g(machine_db_lock());
  // The call has no level of its own, so it passes the one level the shared checks accept.
  if (DWORD e = may_change_forms(hPrinter, 1, pFormName)) return fail(e);
  if (find_builtin(wview(pFormName))) return fail(ERROR_INVALID_PARAMETER);
  sqlite3* d = db();
  // Set inside the transaction to tell a failed DELETE from one that ran but matched nothing.
  bool found = false;
  const bool ok = db_transaction([&] {
    sql::Stmt q(d, "DELETE FROM spl_forms WHERE folded = ?1");
    q.bind_blob(1, sql::folded16(wview(pFormName)));
    if (!q.run()) return false;
    // sqlite3_changes counts the rows of the connection's latest completed change, so it has to be
    // read before another statement writes.
    found = sqlite3_changes(d) > 0;
    return true;
  });
  // A database failure is reported first, since `found` says something about the name only when
  // the transaction went through.
  if (!ok) return fail(ERROR_GEN_FAILURE);
  return found ? TRUE : fail(ERROR_INVALID_FORM_NAME);
}

}  // extern "C"
