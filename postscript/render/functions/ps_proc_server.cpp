// The procedure server: the plug-in's PostScript at the host's injection
// points.
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "functions/plugin_functions.h"
#include "plugin/oem_pdev.h"
#include "pscommon/log/log.h"
#include "pscommon/printerdata/printer_data_store.h"
#include "pscommon/text/multi_unit_value.h"

namespace tamsrend {
namespace {

// Turns the job's settings into PostScript and puts it on the host's stream at the injection
// points. Initialize must succeed first, since it binds the settings that the Read methods look
// up. OnInject is then the way in: it renews the settings and counts the page where needed, and
// RunHandlers calls the writers that a table ties to the event. They send their text through
// WriteInserted, many of them by way of NonPpdFeature or CallProcSet. A failed write does not stop
// a writer; Fault notes the first cause and InjectionResult hands it to the host.
constexpr const char* kContext = "PSProcServer";

constexpr char kInsertBegin[] = "%-OEMPluginInsertBegin\r\n";
constexpr char kInsertEnd[] = "%-OEMPluginInsertEnd\r\n";
constexpr char kDictionaryOpening[] = "userdict /OEMPluginDict 100 dict dup begin put\r\n";
constexpr char kRotationProcSet[] = "OEMVerticalRotation 1.0 0";
// Expects x and y on the stack, y on top. It multiplies mysetup by a half turn, overwrites the
// translation (elements 4 and 5) with x and y, then cancels the mysetup already in force with its
// inverse before applying the new matrix. The two-entry dictionary keeps OrgX and OrgY out of the
// job's own names.
constexpr char kRotationBody[] =
    "/VerticalRotation{2 dict begin/OrgY exch def/OrgX exch def mysetup 180 matrix\r\n"
    "rotate matrix concatmatrix dup 4 OrgX put dup 5 OrgY put mysetup matrix\r\n"
    "invertmatrix concat concat end}bind def";
constexpr char kRotationCall[] = " OEMPluginDict /VerticalRotation get exec\r\n";
// The saved states are unwound before the turn and saved anew after it, so that later restores
// still find their match. After the rotation a 612 by 792 page has the bounds -612 -792 0 0; the
// stack work adds opposite edges, and translating by -612 -792 lays the turned page over the same
// area again.
constexpr char kNewSheetPortability[] =
    "userdict /pagesave get restore\r\ngrestore\r\ngrestore\r\n180 rotate\r\n"
    "clippath pathbbox exch 4 -1 roll add 3 1 roll add translate\r\nstartpage\r\n"
    "gsave userdict begin /pagesave save def end mysetup concat colspRefresh\r\n";
constexpr char kNewSheetOther[] =
    "grestore\r\ngrestore\r\n180 rotate\r\n"
    "clippath pathbbox exch 4 -1 roll add 3 1 roll add translate\r\nstartpage\r\n"
    "gsave mysetup concat colspRefresh\r\n";
// The arguments are width, height and direction, in that order and as long, long and int. Without
// setinsertsheet in the resource, the last branch pops the dictionary that is still on the stack.
constexpr char kCustomPaperSize[] =
    "/Custom /ProcSet findresource dup /setinsertsheet known {\r\n"
    "    /setinsertsheet get 2 dict dup\r\n"
    "    /ManualPageSize [%ld %ld] put\r\n"
    "    dup /ManualDirection %d put\r\n"
    "    exch exec pop\r\n"
    "}{pop} ifelse";
// The where operator leaves a dictionary only if framenup is defined, so a job without that name
// is left untouched.
constexpr char kFrameNupOff[] = "/framenup where {pop /framenup false store} if";

// The new-sheet events, apart from the host's injection indexes.
constexpr DWORD kNewSheetAtBegin = 0x10000 | PSINJECT_BEGINPAGESETUP;
// The extra bit keeps the value different from the plain index, so a row for a new sheet does not
// also run on pages that continue a sheet.
constexpr DWORD kNewSheetAtEnd = 0x10000 | PSINJECT_ENDPAGESETUP;

constexpr std::size_t kOptionBytes = 64;
constexpr std::size_t kOutputFormatBytes = 63;
constexpr std::size_t kCorrectionBytes = 256;
using pscommon::kCapabilityNewSheetRotation;
constexpr DWORD kInvocationType = 7;  // binary

// A length in micrometres as millimetres with three decimals.
bool Millimetres(DWORD micrometres, char* out, std::size_t size) {
  pscommon::MultiUnitValue value;
  value.rounding = true;
  value.Set(micrometres, pscommon::LengthUnit::Micrometre);
  return value.Format(out, size, 3, pscommon::LengthUnit::Millimetre);
}

// An edge of the imageable area in points with five decimals.
void Points(LONG micrometres, char* out, std::size_t size) {
  const std::uint64_t edge = micrometres < 0 ? 0 : static_cast<std::uint64_t>(micrometres);
  // Works in hundred-thousandths of a point, 7200000 to the inch of 25400 micrometres. Whole
  // numbers keep the decimal separator a full stop whatever the locale: 210000 micrometres give
  // 59527559, written as 595.27559. Negative edges count as 0.
  const std::uint64_t scaled = edge * 7200000u / 25400u;
  std::snprintf(out, size, "%" PRIu64 ".%05" PRIu64, scaled / 100000u, scaled % 100000u);
}

struct BindingSides {
  std::string_view location;
  int first;
  int second;
};
// BindingMargin sends the first number with the front width and the second with the back width.
// Opposite edges swap the pair, and the Sef and Lef forms of an edge share it.
constexpr BindingSides kBindingSides[] = {
    {"TopSef", 1, 2},    {"TopLef", 1, 2},  {"BottomSef", 2, 1}, {"BottomLef", 2, 1},
    {"LeftSef", 3, 4},   {"LeftLef", 3, 4}, {"RightSef", 4, 3},  {"RightLef", 4, 3},
};

}  // namespace

// The base class accepts a missing PDEVOBJ or helper, so both are tested here. The order matters
// after that: the values are built from the printer's data and the overrides, which therefore have
// to exist first. The header declares values_ after those two, so it is also destroyed before
// them.
HRESULT PSProcServer::Initialize(RenderingSystem* system) {
  const HRESULT hr = RenderingFunction::Initialize(system);
  if (FAILED(hr)) return hr;
  if (!Pdev() || !Core()) return E_FAIL;
  // Without them the administrator's choices would be lost unseen. The
  // first that cannot be had says why (its last error).
  holder_ = pscommon::MakeModuleObject<pscommon::PrinterDataHolder>(Printer());
  bool read = holder_ && holder_->Get();
  if (read) {
    overrides_ = pscommon::MakeModuleObject<pscommon::ConfigOverrides>(Printer());
    read = overrides_ != nullptr;
    if (read && overrides_->Incomplete()) {
      SetLastError(overrides_->Cause());
      read = false;
    }
  }
  if (!read) {
    PS_LOG(Error, kContext, "The printer's data or configuration cannot be read.\n");
    return E_FAIL;
  }
  if (!BindDevmodeValues()) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return E_OUTOFMEMORY;
  }
  // The document's output format is fixed for the document, as the job
  // control handler takes it.
  std::array<char, kOutputFormatBytes> format{};
  // A format that cannot be read counts as an ordinary job, which gets the full set of fragments.
  picture_only_ = GetFeatureOption("%OutputFormat", format.data(), format.size()) &&
                  std::string_view(format.data()) == "EPS";
  return S_OK;
}

// Frees the old values before making new ones, so a failure leaves values_ null rather than out of
// date. OnInject can ignore the result because the Read methods raise a fault when they meet the
// null.
bool PSProcServer::BindDevmodeValues() {
  // An empty part gives the values of a part with the defaults.
  values_.reset();
  values_ = pscommon::MakeModuleObject<pscommon::DevmodeValues>(GetPrivateDevmode(), overrides_.get(),
                                                                holder_ ? holder_->Get() : nullptr);
  return values_ != nullptr;
}

// A cause of NO_ERROR becomes ERROR_WRITE_FAULT, so that the host is not handed a failure whose
// last error says success.
void PSProcServer::Fault(DWORD cause) {
  // The first failure is the injection's cause; later ones follow from it.
  if (!fault_) fault_cause_ = cause != NO_ERROR ? cause : ERROR_WRITE_FAULT;
  fault_ = true;
}

HRESULT PSProcServer::InjectionResult() const {
  if (!fault_) return S_OK;
  // Set again at the very end, because calls made since the fault may have changed the thread's
  // last error.
  SetLastError(fault_cause_);
  return E_FAIL;
}

HRESULT PSProcServer::OnInject(DWORD index) {
  insert_begun_ = false;
  // Settings may differ from page to page, so they are read afresh before a handler of this event
  // asks for them.
  if (index == PSINJECT_BEGINDEFAULTS || index == PSINJECT_BEGINPAGESETUP) BindDevmodeValues();
  if (index == PSINJECT_DOCSUPPLIEDRES) {
    // The header comes before the prolog: it declares the sets the prolog
    // is going to define, by the same choices that will define them.
    struct ProcSetRow {
      const char* name;
      bool (PSProcServer::*wanted)();
    };
    static constexpr ProcSetRow kProcSets[] = {{kRotationProcSet, &PSProcServer::RotationWanted}};
    for (const ProcSetRow& row : kProcSets) {
      if (!(this->*row.wanted)()) continue;
      if (!WriteStreamText("%%+ procset ") || !WriteStreamText(row.name) || !WriteStreamText("\r\n"))
        Fault(GetLastError());
    }
    // Returns ahead of the marker code below. A line starting with %%+ continues the DSC comment
    // before it, so an insert marker must not come between them.
    return InjectionResult();
  }
  // Has to come before the two tests of new_sheet_, which CountPage sets. The flag then holds
  // until the next page begins, so the end of this page's set-up sees the same answer.
  if (index == PSINJECT_BEGINPAGESETUP) CountPage();
  // The new-sheet rows run ahead of the rows for the plain index. At the end of the page set-up
  // the sheet is thus turned before RotationCall adds the turn of the page image.
  if (new_sheet_ && index == PSINJECT_BEGINPAGESETUP) RunHandlers(kNewSheetAtBegin);
  if (new_sheet_ && index == PSINJECT_ENDPAGESETUP) RunHandlers(kNewSheetAtEnd);
  RunHandlers(index);
  // Closes the dictionary that the first DefineProcSet left open with begin. Without it the
  // plug-in's dictionary would stay on the dictionary stack and catch the job's later definitions.
  if (index == PSINJECT_ENDPROLOG && procset_count_ > 0) WriteInserted("end\r\n");
  if (insert_begun_ && !WriteStreamText(kInsertEnd)) Fault(GetLastError());
  return InjectionResult();
}

void PSProcServer::RunHandlers(DWORD event) {
  // The turns of page images and sheets are the printer engine's: an EPS
  // file stands upright in the document it is placed in.
  static constexpr Handler kHandlers[] = {
      {kNewSheetAtEnd, &PSProcServer::NewSheetRotation, false},
      {PSINJECT_ENDSETUP, &PSProcServer::CustomPaperSize, false},
      {PSINJECT_ENDPROLOG, &PSProcServer::RotationProcSet, false},
      {PSINJECT_ENDPAGESETUP, &PSProcServer::RotationCall, false},
      {PSINJECT_ENDSETUP, &PSProcServer::FrameNup, true},
      {PSINJECT_ENDSETUP, &PSProcServer::BindingMargin, false},
      {PSINJECT_ENDSETUP, &PSProcServer::SaddleMargin, false},
      {kNewSheetAtBegin, &PSProcServer::PaperOrientation, false},
      {PSINJECT_BEGINSETUP, &PSProcServer::ColourBalance, false},
      {PSINJECT_ENDSETUP, &PSProcServer::RgbCorrection, false},
  };
  // Rows with the same event run in table order, which is the order of their fragments in the job.
  // At the end of the set-up that is paper size, N-up frames, binding margin, saddle margin and
  // RGB correction; an EPS file gets the frames alone.
  for (const Handler& handler : kHandlers)
    if (handler.event == event && (handler.picture || !picture_only_)) (this->*handler.write)();
}

// ---------------------------------------------------------------- writers

void PSProcServer::WriteInserted(const char* text, std::size_t length) {
  if (!text) return;
  // The opening marker waits for the first text, so an injection that adds nothing leaves no empty
  // pair behind. The flag is set even if the marker fails, which keeps it from being tried again
  // before every piece.
  if (!insert_begun_) {
    if (!WriteStreamText(kInsertBegin)) Fault(GetLastError());
    insert_begun_ = true;
  }
  if (!WriteStreamText(text, length)) Fault(GetLastError());
}

void PSProcServer::DefineProcSet(const char* name, const char* body) {
  if (procset_count_ >= kMaxProcSets) return;
  // The first set opens a dictionary that later sets share. It is also stored in userdict, so
  // RotationCall can still find it by name after OnInject has closed it.
  if (procset_count_ == 0) WriteInserted(kDictionaryOpening);
  // Keeps the pointer and not a copy, so the name must live as long as this object, as a string
  // constant does.
  procsets_[static_cast<std::size_t>(procset_count_++)] = name;
  WriteInserted("%%BeginResource: procset ");
  WriteInserted(name);
  WriteInserted("\r\n");
  WriteInserted(body);
  WriteInserted("\r\n");
  WriteInserted("%%EndResource\r\n");
}

HRESULT PSProcServer::InvokeFeature(const char* feature, const char* option) {
  if (!Core() || !Pdev()) return E_FAIL;
  std::array<char, kTextBytes> invocation{};
  DWORD type = 0;
  DWORD needed = 0;
  const HRESULT hr = Core()->GetOptionAttribute(Pdev(), 0, feature, option, "Invocation", &type,
                                                reinterpret_cast<PBYTE>(invocation.data()),
                                                static_cast<DWORD>(invocation.size()), &needed);
  if (FAILED(hr)) return hr;
  // An invocation of another type is not written and still counts as success; nothing has reached
  // the stream at this point.
  if (type != kInvocationType) return S_OK;
  WriteInserted("featurebegin{\r\n");
  WriteInserted("%%BeginFeature: *");
  WriteInserted(feature);
  WriteInserted(" ");
  WriteInserted(option);
  WriteInserted("\r\n");
  // Binary: exactly the bytes the host answered, within the buffer.
  const std::size_t length = needed < invocation.size() ? needed : invocation.size();
  // Zero must not be passed on as a length, because WriteStreamText takes it as a request to
  // measure the text up to its NUL.
  if (length > 0) WriteInserted(invocation.data(), length);
  WriteInserted("\r\n");
  WriteInserted("%%EndFeature\r\n");
  WriteInserted("}featurecleanup\r\n");
  return S_OK;
}

// The name is joined to the prefix without a space: IntManualSize with the option Custom gives
// "%%BeginNonPPDFeature: OEMPluginIntManualSize Custom". A null option leaves out the space as
// well.
void PSProcServer::NonPpdFeature(const char* name, const char* option, const char* text) {
  WriteInserted("featurebegin{\r\n");
  WriteInserted("%%BeginNonPPDFeature: OEMPlugin");
  WriteInserted(name);
  if (option) {
    WriteInserted(" ");
    WriteInserted(option);
  }
  WriteInserted("\r\n");
  WriteInserted(text);
  WriteInserted("\r\n");
  WriteInserted("%%EndNonPPDFeature\r\n");
  WriteInserted("}featurecleanup\r\n");
}

void PSProcServer::CallProcSet(const char* name, const char* procedure, const char* arguments) {
  // For the argument 1 and setpaperorientation the text is "1/Custom/ProcSet
  // findresource/setpaperorientation get exec". The slash ends the argument, so no space is
  // needed, and the argument waits on the stack for the procedure. The text is built in text_, so
  // the arguments must not point into that buffer.
  const int n = std::snprintf(text_.data(), text_.size(), "%s/Custom/ProcSet findresource/%s get exec", arguments,
                              procedure);
  // A call cut short would run something else.
  if (n < 0 || static_cast<std::size_t>(n) >= text_.size()) return;
  NonPpdFeature(name, arguments, text_.data());
}

// ---------------------------------------------------------------- keywords

bool PSProcServer::ReadFlag(const char* keyword, bool* on) {
  if (values_ && values_->GetFlag(keyword, on)) return true;
  PS_LOG(Error, kContext, "Invalid Feature Keyword [%s].\n", keyword);
  // Values that could not be made read nothing; a keyword without a value
  // is left out.
  if (!values_) Fault(ERROR_NOT_ENOUGH_MEMORY);
  return false;
}

bool PSProcServer::ReadNumber(const char* keyword, int* number) {
  if (values_ && values_->GetNumber(keyword, number)) return true;
  PS_LOG(Error, kContext, "Invalid Feature Keyword [%s].\n", keyword);
  // Values that could not be made read nothing; a keyword without a value
  // is left out.
  if (!values_) Fault(ERROR_NOT_ENOUGH_MEMORY);
  return false;
}

bool PSProcServer::ReadDword(const char* keyword, DWORD* value) {
  if (values_ && values_->Get(keyword, pscommon::KeywordValueType::Dword, value, sizeof *value)) return true;
  PS_LOG(Error, kContext, "Invalid Feature Keyword [%s].\n", keyword);
  // Values that could not be made read nothing; a keyword without a value
  // is left out.
  if (!values_) Fault(ERROR_NOT_ENOUGH_MEMORY);
  return false;
}

bool PSProcServer::ReadText(const char* keyword, std::array<char, 256>& text) {
  // Cleared first, so that nothing from an earlier use of the buffer can pass for an answer.
  text.fill('\0');
  if (values_ && values_->Get(keyword, pscommon::KeywordValueType::Text, text.data(), text.size())) return true;
  PS_LOG(Error, kContext, "Invalid Feature Keyword [%s].\n", keyword);
  // Values that could not be made read nothing; a keyword without a value
  // is left out.
  if (!values_) Fault(ERROR_NOT_ENOUGH_MEMORY);
  return false;
}

// ---------------------------------------------------------------- pages

const DEVMODEW& PSProcServer::CurrentPage() const { return *reinterpret_cast<const DEVMODEW*>(page_.data()); }

// With four pages a sheet, five like pages get the positions 1, 2, 3, 4, 1 and the sheets 1, 1, 1,
// 1, 2. A change of paper or input slot on the third page would start sheet 2 there. Duplex plays
// no part, so each printed side counts as a sheet.
void PSProcServer::CountPage() {
  previous_page_ = page_;
  previous_slot_ = slot_;
  page_.fill(0);
  PDEVMODEW devmode = nullptr;
  if (System() && SUCCEEDED(System()->GetDevmode(&devmode)) && devmode)
    std::memcpy(page_.data(), devmode, devmode->dmSize < kPublicBytes ? devmode->dmSize : kPublicBytes);
  // The arrays are compared whole, including the bytes after the NUL, so leftovers of a longer
  // name would make equal slots look different. A slot that cannot be read stays empty.
  slot_.fill('\0');
  if (!GetFeatureOption("InputSlot", slot_.data(), slot_.size())) slot_.fill('\0');

  const DEVMODEW& page = CurrentPage();
  const auto& before = *reinterpret_cast<const DEVMODEW*>(previous_page_.data());
  if (counts_.logical == 0) {
    counts_.logical = counts_.sheets = counts_.position = 1;
    DWORD per_sheet = 0;
    // A count that cannot be read is one page a sheet, so that sheets
    // still end.
    counts_.per_sheet = GetFeatureInt("%PagePerSheet", &per_sheet) && per_sheet > 0 ? static_cast<int>(per_sheet) : 1;
    // Decided by the first page and kept for the document; later pages of another orientation do
    // not change it.
    two_up_portrait_ = (counts_.per_sheet == 2 || counts_.per_sheet == 6) && page.dmOrientation == DMORIENT_PORTRAIT;
    new_sheet_ = true;
  } else if (page.dmPaperSize == before.dmPaperSize && page.dmPaperLength == before.dmPaperLength &&
             page.dmPaperWidth == before.dmPaperWidth && slot_ == previous_slot_ &&
             counts_.position < counts_.per_sheet) {
    new_sheet_ = false;
    ++counts_.position;
    ++counts_.logical;
  } else {
    counts_.position = 1;
    ++counts_.sheets;
    ++counts_.logical;
    new_sheet_ = true;
  }
  PS_LOG(Notice, kContext, "PageCount: cLogical(%d), cPhysical(%d), cNup(%d)\n", counts_.logical, counts_.sheets,
         counts_.position);
}

// ---------------------------------------------------------------- fragments

void PSProcServer::NewSheetRotation() {
  // The flag limits the turn to 2-up and 6-up documents whose first page is portrait, and the
  // printer must have the capability too.
  if (!holder_ || !holder_->Get() || !holder_->Get()->HasCapability(kCapabilityNewSheetRotation) ||
      !two_up_portrait_)
    return;
  std::array<char, kOutputFormatBytes> format{};
  if (!GetFeatureOption("%OutputFormat", format.data(), format.size())) return;
  WriteInserted(std::string_view(format.data()) == "Portability" ? kNewSheetPortability : kNewSheetOther);
}

void PSProcServer::CustomPaperSize() {
  bool on = false;
  DWORD width = 0;
  DWORD height = 0;
  if (!ReadFlag("$IntUserSize", &on) || !on || !ReadDword("$IntUserPtWidth", &width) ||
      !ReadDword("$IntUserPtHeight", &height))
    return;
  std::array<char, kTextBytes> text{};
  // The direction is 1 when the width is at least the height: 842 by 595 gives 1, 595 by 842 gives
  // 0, and a square sheet gives 1.
  std::snprintf(text.data(), text.size(), kCustomPaperSize, static_cast<long>(width), static_cast<long>(height),
                width >= height ? 1 : 0);
  NonPpdFeature("IntManualSize", "Custom", text.data());
}

// Asked both by the header and by the prolog, so that the set declared is the set defined. It
// tests for an EPS file itself because the header's path does not go through the filter in
// RunHandlers.
bool PSProcServer::RotationWanted() {
  std::array<char, 256> mode{};
  return !picture_only_ && ReadText("$ImageRotation", mode) && std::string_view(mode.data()) != "None";
}

void PSProcServer::RotationProcSet() {
  if (RotationWanted()) DefineProcSet(kRotationProcSet, kRotationBody);
}

void PSProcServer::RotationCall() {
  std::array<char, 256> mode{};
  if (!ReadText("$ImageRotation", mode)) return;
  const std::string_view rotation(mode.data());
  const short orientation = CurrentPage().dmOrientation;
  // The procedure is defined once for the document, but the turn is decided page by page. A mode
  // that turns a page is never None, the one value for which RotationWanted refuses the
  // definition.
  const bool turn = rotation == "All" || (rotation == "PortOnly" && orientation == DMORIENT_PORTRAIT) ||
                    (rotation == "LandOnly" && orientation == DMORIENT_LANDSCAPE);
  if (!turn) return;
  const OemPdev* pdev = OemPdevOf(Pdev());
  std::array<char, kOptionBytes> mirroring{};
  std::array<char, kOptionBytes> orientation_option{};
  if (!pdev || !GetFeatureOption("%Mirroring", mirroring.data(), mirroring.size()) ||
      !GetFeatureOption("%Orientation", orientation_option.data(), orientation_option.size()))
    return;
  const bool mirrored = std::string_view(mirroring.data()) == "True";
  const std::string_view page(orientation_option.data());
  const RECTL& area = pdev->imageable;
  // Picks the corner of the imageable area that becomes the origin after the half turn. Portrait
  // takes the right and top edges, Landscape the right and bottom, other values the left and top;
  // mirroring swaps left and right.
  LONG x = area.left;
  LONG y = area.top;
  if (page == "Portrait") {
    x = mirrored ? area.left : area.right;
  } else if (page == "Landscape") {
    x = mirrored ? area.left : area.right;
    y = area.bottom;
  } else {
    x = mirrored ? area.right : area.left;
  }
  std::array<char, 32> x_text{};
  std::array<char, 32> y_text{};
  Points(x, x_text.data(), x_text.size());
  Points(y, y_text.data(), y_text.size());
  std::array<char, 128> origin{};
  // An origin of 200000 and 5000 micrometres gives "566.92913 14.17322 OEMPluginDict
  // /VerticalRotation get exec", with y last as the procedure expects.
  std::snprintf(origin.data(), origin.size(), "%s %s%s", x_text.data(), y_text.data(), kRotationCall);
  WriteInserted(origin.data());
}

void PSProcServer::FrameNup() {
  bool off = false;
  if (ReadFlag("$DisableFrameNup", &off) && off) NonPpdFeature("FrameNup", "False", kFrameNupOff);
}

void PSProcServer::BindingMargin() {
  std::array<char, 256> location{};
  if (!ReadText("$BindMarginLocation", location) || std::string_view(location.data()) == "None") return;
  int first = 0;
  int second = 0;
  for (const BindingSides& sides : kBindingSides)
    if (sides.location == location.data()) {
      first = sides.first;
      second = sides.second;
    }
  DWORD front = 0;
  DWORD back = 0;
  std::array<char, pscommon::kMaxLengthText + 1> front_text{};
  std::array<char, pscommon::kMaxLengthText + 1> back_text{};
  if (!ReadDword("$BindMarginFrontWidth", &front) || !ReadDword("$BindMarginBackWidth", &back) ||
      !Millimetres(front, front_text.data(), front_text.size()) ||
      !Millimetres(back, back_text.data(), back_text.size()))
    return;
  std::array<char, 256> arguments{};
  // For LeftSef with 10000 micrometres in front and 5000 at the back, 3 goes before 10 mm and 4
  // before 5 mm.
  std::snprintf(arguments.data(), arguments.size(), "%d %s %d %s", first, front_text.data(), second,
                back_text.data());
  CallProcSet("ImageShift", "setimageshift", arguments.data());
}

void PSProcServer::SaddleMargin() {
  bool on = false;
  DWORD width = 0;
  std::array<char, pscommon::kMaxLengthText + 1> text{};
  // The width is read only once the margin is known to be on, so a job without it logs no error
  // about the width.
  if (!ReadFlag("$SaddleMargin", &on) || !on || !ReadDword("$SaddleMarginWidth", &width) ||
      !Millimetres(width, text.data(), text.size()))
    return;
  CallProcSet("SignatureImageShift", "setsignatureimageshift", text.data());
}

void PSProcServer::PaperOrientation() {
  // With one page a sheet the current page decides, so landscape gives 1. With more, the first
  // page has decided: 2-up portrait gives 1, and 4-up gives 0 in either orientation.
  const int turned = counts_.per_sheet == 1 ? (CurrentPage().dmOrientation != DMORIENT_PORTRAIT ? 1 : 0)
                                            : (two_up_portrait_ ? 1 : 0);
  std::array<char, 16> argument{};
  std::snprintf(argument.data(), argument.size(), "%d", turned);
  CallProcSet("PaperOrientation", "setpaperorientation", argument.data());
}

void PSProcServer::ColourBalance() {
  bool on = false;
  if (!ReadFlag("$ColorBalanceAdjustment", &on) || !on) return;
  static constexpr const char* kColours[] = {"Cyan", "Magenta", "Yellow", "Black"};
  static constexpr const char* kLevels[] = {"High", "Middle", "Low"};
  for (const char* colour : kColours)
    for (const char* level : kLevels) {
      std::array<char, 64> keyword{};
      // Cyan and High make the keyword $ColorDensity_CyanHigh, and a density of 3 is then sent as
      // "/Cyan/High 3".
      std::snprintf(keyword.data(), keyword.size(), "$ColorDensity_%s%s", colour, level);
      int density = 0;
      // A density that cannot be read is left to the printer rather than
      // sent as a made-up value.
      if (!ReadNumber(keyword.data(), &density)) continue;
      std::array<char, 64> arguments{};
      std::snprintf(arguments.data(), arguments.size(), "/%s/%s %d", colour, level, density);
      CallProcSet("ColorDensity", "setcolorbalance", arguments.data());
    }
}

void PSProcServer::RgbCorrection() {
  std::array<char, 256> mode{};
  if (!ReadText("$GraphicsMode", mode) || std::string_view(mode.data()) != "General") return;
  std::array<char, kCorrectionBytes> rgb{};
  std::array<char, kCorrectionBytes> correction{};
  // Both options must have a value, though only the second one is invoked.
  if (!GetFeatureOption("KVRGBCorrection", rgb.data(), rgb.size()) ||
      !GetFeatureOption("KVRGBCCorrection", correction.data(), correction.size()))
    return;
  if (FAILED(InvokeFeature("KVRGBCCorrection", correction.data()))) Fault(GetLastError());
}

}  // namespace tamsrend
