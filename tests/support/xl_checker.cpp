// What each operator takes, and where it may stand.
#include "xl_checker.h"

#include <array>
#include <initializer_list>
#include <optional>

namespace vtest::xl::detail {
namespace {

using A = XLAttribute;
using Op = XLOperator;

// ---------------------------------------------------------------- attribute values

enum ShapeBit : std::uint8_t { kScalar = 1, kXY = 2, kBox = 4, kArray = 8 };

// One row of the table that CheckAttributes looks through for the value of each attribute,
// whatever the operator.
struct AttrForm {
  XLAttribute id;
  // A mask of ShapeBit values. MediaSize sets two bits and so may come as a number or as an array.
  std::uint8_t shapes;
  bool integer;  // a count, size or code: a real value makes no sense
};

// The form each attribute's value takes in the protocol.
constexpr AttrForm kAttrForms[] = {
    {A::PaletteDepth, kScalar, true},      {A::ColorSpace, kScalar, true},
    {A::NullBrush, kScalar, true},         {A::NullPen, kScalar, true},
    {A::PaletteData, kArray, true},        {A::PatternSelectID, kScalar, true},
    {A::GrayLevel, kScalar, false},        {A::RGBColor, kArray, false},
    {A::PatternOrigin, kXY, false},        {A::NewDestinationSize, kXY, false},
    {A::MediaDestination, kScalar, true},  {A::MediaSize, kScalar | kArray, true},
    {A::MediaSource, kScalar, true},       {A::MediaType, kArray, true},
    {A::Orientation, kScalar, true},       {A::PageAngle, kScalar, false},
    {A::PageOrigin, kXY, false},           {A::PageScale, kXY, false},
    {A::ROP3, kScalar, true},              {A::TxMode, kScalar, true},
    {A::CustomMediaSize, kXY, false},      {A::CustomMediaSizeUnits, kScalar, true},
    {A::PageCopies, kScalar, true},        {A::SimplexPageMode, kScalar, true},
    {A::DuplexPageMode, kScalar, true},    {A::DuplexPageSide, kScalar, true},
    {A::BoundingBox, kBox, false},         {A::DashOffset, kScalar, false},
    {A::EndPoint, kXY, false},             {A::FillMode, kScalar, true},
    {A::LineCapStyle, kScalar, true},      {A::LineJoinStyle, kScalar, true},
    {A::MiterLength, kScalar, false},      {A::LineDashStyle, kArray, false},
    {A::PenWidth, kScalar, false},         {A::Point, kXY, false},
    {A::NumberOfPoints, kScalar, true},    {A::SolidLine, kScalar, true},
    {A::PointType, kScalar, true},         {A::ControlPoint1, kXY, false},
    {A::ControlPoint2, kXY, false},        {A::ClipRegion, kScalar, true},
    {A::ClipMode, kScalar, true},          {A::ColorDepth, kScalar, true},
    {A::BlockHeight, kScalar, true},       {A::ColorMapping, kScalar, true},
    {A::CompressMode, kScalar, true},      {A::DestinationSize, kXY, true},
    {A::PatternPersistence, kScalar, true}, {A::PatternDefineID, kScalar, true},
    {A::SourceHeight, kScalar, true},      {A::SourceWidth, kScalar, true},
    {A::StartLine, kScalar, true},         {A::PadBytesMultiple, kScalar, true},
    {A::BlockByteLength, kScalar, true},   {A::CommentData, kArray, true},
    {A::DataOrg, kScalar, true},           {A::Measure, kScalar, true},
    {A::SourceType, kScalar, true},        {A::UnitsPerMeasure, kXY, false},
    {A::ErrorReport, kScalar, true},       {A::CharAngle, kScalar, false},
    {A::CharCode, kScalar, true},          {A::CharDataSize, kScalar, true},
    {A::CharScale, kXY, false},            {A::CharShear, kXY, false},
    {A::CharSize, kScalar, false},         {A::FontHeaderLength, kScalar, true},
    {A::FontName, kArray, true},           {A::FontFormat, kScalar, true},
    {A::SymbolSet, kScalar, true},         {A::TextData, kArray, true},
    {A::CharSubModeArray, kArray, true},   {A::WritingMode, kScalar, true},
    {A::XSpacingData, kArray, false},      {A::YSpacingData, kArray, false},
    {A::CharBoldValue, kScalar, false},
};
// An attribute added to kXLAllAttributes stops the build here until the table has a row for it as
// well.
static_assert(std::size(kAttrForms) == vorlgfx::kXLAllAttributes.size());

// Drops the low three bits of the type tag, which hold the element type, and keeps the group: 0xC1
// and 0xC5 both become 0xC0, a scalar, and 0xD3 becomes 0xD0, a pair.
std::uint8_t ShapeOf(const Value& v) {
  switch (static_cast<std::uint8_t>(v.type) & 0xF8) {
    case 0xC0: return kScalar;
    case 0xC8: return kArray;
    case 0xD0: return kXY;
    case 0xE0: return kBox;
  }
  // Zero shares no bit with any mask, so a value of an unknown group is refused for every
  // attribute in the table.
  return 0;
}

// ---------------------------------------------------------------- operator rules

struct AttrList {
  // Room for eight attributes; the longest list below, that of BeginRastPattern, has seven. As the
  // rules are constexpr, a list that is too long fails to compile instead of writing past the
  // array.
  std::array<XLAttribute, 8> ids{};
  // Entries from n on are only zero filler, so every loop over ids must stop at n.
  std::size_t n = 0;
  constexpr AttrList() = default;
  constexpr AttrList(std::initializer_list<XLAttribute> list) {
    for (XLAttribute a : list) ids[n++] = a;
  }
  // Takes the raw number rather than the enum, because a stream may carry identifiers that have no
  // enumerator.
  constexpr bool contains(std::uint16_t id) const {
    for (std::size_t k = 0; k < n; ++k) {
      if (static_cast<std::uint16_t>(ids[k]) == id) return true;
    }
    return false;
  }
};

// One alternative form of an operator's attributes.
struct Form {
  // An empty list marks the fallback form, which CheckAttributes takes when no other form is
  // complete.
  AttrList required{};
  AttrList optional{};
  bool data = false;  // embedded data follows in this form
};

// The attributes of an operator are the common lists here plus those of the one form that applies.
// BeginPage, for example, needs Orientation in every case, and then MediaSize, or a custom size
// with its units, or neither.
struct OpRule {
  XLOperator op;
  AttrList required{};
  AttrList optional{};
  bool data = false;         // embedded data always follows
  std::array<Form, 4> forms{};
  // Must equal the number of forms written out. A larger number would bring in a default Form,
  // whose empty required list would pass for a fallback and let the operator through without any
  // of its forms.
  std::size_t n_forms = 0;   // when non-zero, exactly one form applies
};

// The fallback for operators that may do without the attributes of their other forms, here
// BeginPage and SetColorSpace.
constexpr Form kNoMoreAttributes{};

// The attributes each operator takes. Operators not listed (protocol
// operators the driver never writes) are decoded without this check.
constexpr OpRule kRules[] = {
    {.op = Op::BeginSession, .required = {A::UnitsPerMeasure, A::Measure}, .optional = {A::ErrorReport}},
    {.op = Op::EndSession},
    {.op = Op::BeginPage,
     .required = {A::Orientation},
     .optional = {A::MediaSource, A::MediaType, A::MediaDestination, A::SimplexPageMode, A::DuplexPageMode,
                  A::DuplexPageSide},
     .forms = {{{.required = {A::MediaSize}}, {.required = {A::CustomMediaSize, A::CustomMediaSizeUnits}},
                kNoMoreAttributes}},
     .n_forms = 3},
    {.op = Op::EndPage, .optional = {A::PageCopies}},
    {.op = Op::Comment, .optional = {A::CommentData}},
    {.op = Op::OpenDataSource, .required = {A::SourceType, A::DataOrg}},
    {.op = Op::CloseDataSource},
    {.op = Op::BeginFontHeader, .required = {A::FontName, A::FontFormat}},
    {.op = Op::ReadFontHeader, .required = {A::FontHeaderLength}, .data = true},
    {.op = Op::EndFontHeader},
    {.op = Op::BeginChar, .required = {A::FontName}},
    {.op = Op::ReadChar, .required = {A::CharCode, A::CharDataSize}, .data = true},
    {.op = Op::EndChar},
    {.op = Op::RemoveFont, .required = {A::FontName}},
    {.op = Op::SetCharAttributes, .required = {A::WritingMode}},
    {.op = Op::PopGS},
    {.op = Op::PushGS},
    {.op = Op::SetClipReplace, .required = {A::ClipRegion}},
    {.op = Op::SetBrushSource,
     .forms = {{{.required = {A::RGBColor}},
                {.required = {A::GrayLevel}},
                {.required = {A::NullBrush}},
                {.required = {A::PatternSelectID}, .optional = {A::PatternOrigin, A::NewDestinationSize}}}},
     .n_forms = 4},
    {.op = Op::SetPenSource,
     .forms = {{{.required = {A::RGBColor}},
                {.required = {A::GrayLevel}},
                {.required = {A::NullPen}},
                {.required = {A::PatternSelectID}, .optional = {A::PatternOrigin, A::NewDestinationSize}}}},
     .n_forms = 4},
    {.op = Op::SetCharAngle, .required = {A::CharAngle}},
    {.op = Op::SetCharScale, .required = {A::CharScale}},
    {.op = Op::SetCharShear, .required = {A::CharShear}},
    {.op = Op::SetClipRectangle, .required = {A::ClipRegion, A::BoundingBox}},
    {.op = Op::SetClipToPage},
    {.op = Op::SetColorSpace,
     .required = {A::ColorSpace},
     .forms = {{{.required = {A::PaletteDepth, A::PaletteData}}, kNoMoreAttributes}},
     .n_forms = 2},
    {.op = Op::SetCursor, .required = {A::Point}},
    {.op = Op::SetFillMode, .required = {A::FillMode}},
    {.op = Op::SetFont, .required = {A::FontName, A::CharSize, A::SymbolSet}},
    {.op = Op::SetLineDash,
     .forms = {{{.required = {A::LineDashStyle}, .optional = {A::DashOffset}}, {.required = {A::SolidLine}}}},
     .n_forms = 2},
    {.op = Op::SetLineCap, .required = {A::LineCapStyle}},
    {.op = Op::SetLineJoin, .required = {A::LineJoinStyle}},
    {.op = Op::SetMiterLimit, .required = {A::MiterLength}},
    {.op = Op::SetPageDefaultCTM},
    {.op = Op::SetPageOrigin, .required = {A::PageOrigin}},
    {.op = Op::SetPageRotation, .required = {A::PageAngle}},
    {.op = Op::SetPageScale,
     .forms = {{{.required = {A::PageScale}}, {.required = {A::Measure, A::UnitsPerMeasure}}}},
     .n_forms = 2},
    {.op = Op::SetPaintTxMode, .required = {A::TxMode}},
    {.op = Op::SetPenWidth, .required = {A::PenWidth}},
    {.op = Op::SetROP, .required = {A::ROP3}},
    {.op = Op::SetSourceTxMode, .required = {A::TxMode}},
    {.op = Op::SetCharBoldValue, .required = {A::CharBoldValue}},
    {.op = Op::SetClipMode, .required = {A::ClipMode}},
    {.op = Op::SetCharSubMode, .required = {A::CharSubModeArray}},
    {.op = Op::CloseSubPath},
    {.op = Op::NewPath},
    {.op = Op::PaintPath},
    {.op = Op::BezierPath,
     .forms = {{{.required = {A::ControlPoint1, A::ControlPoint2, A::EndPoint}},
                {.required = {A::NumberOfPoints, A::PointType}, .data = true}}},
     .n_forms = 2},
    {.op = Op::BezierRelPath,
     .forms = {{{.required = {A::ControlPoint1, A::ControlPoint2, A::EndPoint}},
                {.required = {A::NumberOfPoints, A::PointType}, .data = true}}},
     .n_forms = 2},
    {.op = Op::Ellipse, .required = {A::BoundingBox}},
    {.op = Op::LinePath,
     .forms = {{{.required = {A::EndPoint}}, {.required = {A::NumberOfPoints, A::PointType}, .data = true}}},
     .n_forms = 2},
    {.op = Op::LineRelPath,
     .forms = {{{.required = {A::EndPoint}}, {.required = {A::NumberOfPoints, A::PointType}, .data = true}}},
     .n_forms = 2},
    {.op = Op::Rectangle, .required = {A::BoundingBox}},
    {.op = Op::Text, .required = {A::TextData}, .optional = {A::XSpacingData, A::YSpacingData}},
    {.op = Op::BeginImage,
     .required = {A::ColorMapping, A::ColorDepth, A::SourceWidth, A::SourceHeight, A::DestinationSize}},
    {.op = Op::ReadImage,
     .required = {A::StartLine, A::BlockHeight, A::CompressMode},
     .optional = {A::PadBytesMultiple, A::BlockByteLength},
     .data = true},
    {.op = Op::EndImage},
    {.op = Op::BeginRastPattern,
     .required = {A::ColorMapping, A::ColorDepth, A::SourceWidth, A::SourceHeight, A::DestinationSize,
                  A::PatternDefineID, A::PatternPersistence}},
    {.op = Op::ReadRastPattern,
     .required = {A::StartLine, A::BlockHeight, A::CompressMode},
     .optional = {A::PadBytesMultiple, A::BlockByteLength},
     .data = true},
    {.op = Op::EndRastPattern},
};
// One rule for every operator the driver writes.
static_assert(std::size(kRules) == vorlgfx::kXLWriterOperators.size());

// A null result is no fault: CheckAttributes then stops after the value forms and accepts any set
// of attributes.
const OpRule* RuleFor(std::uint8_t code) {
  for (const OpRule& r : kRules) {
    if (static_cast<std::uint8_t>(r.op) == code) return &r;
  }
  return nullptr;
}

std::string Names(const AttrList& l) {
  std::string s;
  for (std::size_t k = 0; k < l.n; ++k) {
    if (k) s += ", ";
    s += vorlgfx::XLAttributeName(l.ids[k]);
  }
  return s;
}

// Numbers outside the known list are printed as "attr#200" so that an error message can still name
// them.
std::string AttrName(std::uint16_t id) {
  for (XLAttribute a : vorlgfx::kXLAllAttributes) {
    if (static_cast<std::uint16_t>(a) == id) return vorlgfx::XLAttributeName(a);
  }
  return "attr#" + std::to_string(id);
}

// True for an empty list, which is why CheckAttributes sorts out forms without required attributes
// before it calls this.
bool AllPresent(const AttrList& l, const Operation& op) {
  for (std::size_t k = 0; k < l.n; ++k) {
    if (!op.has(l.ids[k])) return false;
  }
  return true;
}

// Builds a fault to return. The callers test the result as a condition, and a default Fault{}
// means that nothing was found.
Fault At(std::size_t offset, std::string message) { return Fault{offset, std::move(message)}; }

// Attribute values of the right form, and the attribute set of the rule.
Fault CheckAttributes(const Operation& op) {
  // Looks at the values first, before the operator's rule, so this part also holds for operators
  // without a rule. An identifier missing from the table passes unchecked.
  for (const Attribute& a : op.attributes) {
    for (const AttrForm& f : kAttrForms) {
      if (static_cast<std::uint16_t>(f.id) != a.id) continue;
      if ((ShapeOf(a.value) & f.shapes) == 0) {
        return At(a.offset, op.name() + ": " + AttrName(a.id) + " given as " + a.value.str() +
                                ", which is not the form it takes");
      }
      // The type decides, not the number: a NumberOfPoints of 1.0 given as real32 is refused
      // although it is whole.
      if (f.integer && a.value.is_real()) {
        return At(a.offset, op.name() + ": " + AttrName(a.id) + " must be an integer, not " + a.value.str());
      }
    }
  }

  const OpRule* rule = RuleFor(op.code);
  if (rule == nullptr) return {};
  const Form* form = nullptr;
  if (rule->n_forms != 0) {
    // Kept apart from the forms that match, so the place of the empty form in the list makes no
    // difference.
    const Form* fallback = nullptr;
    int matches = 0;
    for (std::size_t k = 0; k < rule->n_forms; ++k) {
      const Form& f = rule->forms[k];
      if (f.required.n == 0) {
        fallback = &f;
      } else if (AllPresent(f.required, op)) {
        // When several forms match, this holds the last of them, but the count then leads to a
        // fault before it is used.
        form = &f;
        ++matches;
      }
    }
    // SetBrushSource with both RGBColor and GrayLevel ends here, since each of the two completes a
    // form.
    if (matches > 1) return At(op.offset, op.name() + " has attributes of more than one of its forms");
    // A form that is only partly present does not count as a match. Its attributes are then left
    // over under the fallback and refused one by one further down.
    if (form == nullptr) form = fallback;
    // Reached only when the rule has no fallback, so that one of the listed forms is required.
    if (form == nullptr) {
      std::string options;
      for (std::size_t k = 0; k < rule->n_forms; ++k) options += (k ? " | " : "") + Names(rule->forms[k].required);
      return At(op.offset, op.name() + " lacks the attributes of one of its forms: " + options);
    }
  }
  for (std::size_t k = 0; k < rule->required.n; ++k) {
    if (!op.has(rule->required.ids[k])) {
      return At(op.offset, op.name() + " lacks its attribute " + vorlgfx::XLAttributeName(rule->required.ids[k]));
    }
  }
  for (const Attribute& a : op.attributes) {
    // form is null for rules without forms, hence the test before it is used. Attributes of the
    // forms not chosen are refused here: LinePath with EndPoint does not also take PointType.
    const bool allowed = rule->required.contains(a.id) || rule->optional.contains(a.id) ||
                         (form && (form->required.contains(a.id) || form->optional.contains(a.id)));
    if (!allowed) return At(a.offset, op.name() + " does not take the attribute " + AttrName(a.id));
  }
  // Data may depend on the form: LinePath with NumberOfPoints needs it, while LinePath with
  // EndPoint takes none.
  const bool data = rule->data || (form && form->data);
  if (data && !op.has_data) return At(op.offset, op.name() + " needs embedded data after it");
  if (!data && op.has_data) return At(op.offset, op.name() + " takes no embedded data");
  return {};
}

// Embedded data lengths and values that only make sense together.
Fault CheckContents(const Operation& op) {
  switch (op.op()) {
    case Op::LinePath:
    case Op::LineRelPath:
    case Op::BezierPath:
    case Op::BezierRelPath: {
      const Value* n = op.get(A::NumberOfPoints);
      // Without a count the operator gives its points as attributes, and there is no data to
      // measure.
      if (n == nullptr) return {};
      // PointType is present here because the only form that takes NumberOfPoints requires both.
      const std::int64_t type = op.get(A::PointType)->i();
      if (type < 0 || type > 3) return At(op.offset, op.name() + ": PointType " + std::to_string(type) + " is no point type");
      // Point types 0 and 1 have one byte per coordinate, 2 and 3 have two. Two points of type 1
      // need 2 * 2 = 4 bytes; of type 2 they would need 8.
      const std::uint64_t expected = static_cast<std::uint64_t>(n->i()) * (type < 2 ? 2 : 4);
      if (op.data_size != expected) {
        return At(op.offset, op.name() + ": " + std::to_string(n->i()) + " points of type " + std::to_string(type) +
                                 " need " + std::to_string(expected) + " bytes of data, not " +
                                 std::to_string(op.data_size));
      }
      return {};
    }
    case Op::ReadChar: {
      const std::int64_t size = op.get(A::CharDataSize)->i();
      // A negative size becomes a huge unsigned number in the cast and so counts as a mismatch.
      if (static_cast<std::uint64_t>(size) != op.data_size) {
        return At(op.offset, "ReadChar: CharDataSize " + std::to_string(size) + " but " +
                                 std::to_string(op.data_size) + " bytes of data");
      }
      return {};
    }
    case Op::ReadFontHeader: {
      const std::int64_t size = op.get(A::FontHeaderLength)->i();
      if (static_cast<std::uint64_t>(size) != op.data_size) {
        return At(op.offset, "ReadFontHeader: FontHeaderLength " + std::to_string(size) + " but " +
                                 std::to_string(op.data_size) + " bytes of data");
      }
      return {};
    }
    case Op::Text: {
      // Counts elements, not bytes: two characters given as uint16 take four bytes but need two
      // spacing entries.
      const std::size_t n = op.get(A::TextData)->count();
      for (XLAttribute a : {A::XSpacingData, A::YSpacingData}) {
        const Value* v = op.get(a);
        if (v && v->count() != n) {
          return At(op.offset, "Text: " + std::string(vorlgfx::XLAttributeName(a)) + " has " +
                                   std::to_string(v->count()) + " entries for " + std::to_string(n) + " characters");
        }
      }
      return {};
    }
    case Op::SetColorSpace: {
      const std::int64_t cs = op.get(A::ColorSpace)->i();
      const Value* data = op.get(A::PaletteData);
      if (data == nullptr) return {};
      // Requires one byte per colour component, which the entry count below relies on.
      if (op.get(A::PaletteDepth)->i() != 2) return At(op.offset, "SetColorSpace: PaletteDepth is not 8 bits");
      // An RGB entry takes three bytes, so a palette of 4 bytes would end within its second entry.
      if (ColorSpaceComponents(static_cast<int>(cs)) == 3 && data->count() % 3 != 0) {
        return At(op.offset, "SetColorSpace: an RGB palette of " + std::to_string(data->count()) +
                                 " bytes is not whole entries");
      }
      return {};
    }
    case Op::BeginImage:
    case Op::BeginRastPattern: {
      const std::int64_t mapping = op.get(A::ColorMapping)->i();
      const std::int64_t depth = op.get(A::ColorDepth)->i();
      if (mapping < 0 || mapping > 1) return At(op.offset, op.name() + ": ColorMapping " + std::to_string(mapping));
      // CheckRasterBlock uses the depth as an index into a table of three, so this range must be
      // settled before the block is measured.
      if (depth < 0 || depth > 2) return At(op.offset, op.name() + ": ColorDepth " + std::to_string(depth));
      return {};
    }
    default:
      return {};
  }
}

// The operators that may stand outside a page; CheckStructure may still accept them within one.
// EndPage is left out and excepted by the caller, so that it gets its own message.
bool IsSessionLevel(Op op) {
  switch (op) {
    case Op::OpenDataSource: case Op::CloseDataSource: case Op::BeginPage: case Op::EndSession:
    case Op::BeginFontHeader: case Op::ReadFontHeader: case Op::EndFontHeader:
    case Op::BeginChar: case Op::ReadChar: case Op::EndChar: case Op::RemoveFont:
    case Op::BeginRastPattern: case Op::ReadRastPattern: case Op::EndRastPattern:
    case Op::BeginStream: case Op::ReadStream: case Op::EndStream: case Op::RemoveStream:
    case Op::Comment:
      return true;
    default:
      return false;
  }
}

}  // namespace

// The order matters: the structure check reads attributes that the first two steps have shown to
// be there and in range, and the raster check needs the state that the structure check keeps. The
// first fault ends the check.
Fault Checker::Check(const Operation& op) {
  if (Fault f = CheckAttributes(op)) return f;
  if (Fault f = CheckContents(op)) return f;
  // Without this step no Begin operator is recorded, so CheckRasterBlock has nothing to measure
  // against and passes the block.
  if (options_.check_structure) {
    if (Fault f = CheckStructure(op)) return f;
  }
  if (op.op() == Op::ReadImage || op.op() == Op::ReadRastPattern) return CheckRasterBlock(op);
  return {};
}

// Moves the state forward by one operator. The general rules come first, then the switch with the
// rules and changes of single operators; an operator that is refused returns before it changes the
// state.
Fault Checker::CheckStructure(const Operation& op) {
  const Op o = op.op();
  const std::string name = op.name();
  auto here = [&](std::string message) { return At(op.offset, std::move(message)); };

  // Stands before the other tests, so a comment is accepted anywhere: before BeginSession, inside
  // a definition and after EndSession.
  if (o == Op::Comment) return {};
  // Tested before BeginSession is handled, so a second session in the same stream is refused too.
  if (phase_ == Phase::AfterSession) return here(name + " after EndSession");
  if (o == Op::BeginSession) {
    if (phase_ != Phase::BeforeSession) return here("BeginSession inside a session");
    phase_ = Phase::InSession;
    return {};
  }
  if (phase_ == Phase::BeforeSession) return here(name + " before BeginSession");

  // Inside a definition only its own reads and its end may stand.
  static const std::pair<Bracket, std::array<Op, 2>> kInside[] = {
      {Bracket::Image, {Op::ReadImage, Op::EndImage}},
      {Bracket::Pattern, {Op::ReadRastPattern, Op::EndRastPattern}},
      {Bracket::FontHeader, {Op::ReadFontHeader, Op::EndFontHeader}},
      {Bracket::Char, {Op::ReadChar, Op::EndChar}},
  };
  // Works in both directions: a foreign operator may not interrupt an open definition, and a read
  // or end operator may not stand without its own. The cases for EndImage, EndChar and the others
  // below can therefore close the bracket without a further test.
  for (const auto& [bracket, ops] : kInside) {
    if (bracket_ == bracket && o != ops[0] && o != ops[1]) {
      return here(name + " inside the definition opened at byte " + std::to_string(bracket_offset_));
    }
    if (bracket_ != bracket && (o == ops[0] || o == ops[1])) {
      return here(name + " without its Begin operator");
    }
  }

  // Handled before the next test, which would otherwise refuse the very operator that opens the
  // data source.
  if (o == Op::OpenDataSource) {
    if (in_page_) return here("OpenDataSource inside a page");
    if (data_source_open_) return here("OpenDataSource while the data source is open");
    data_source_open_ = true;
    return {};
  }
  // EndSession is excepted because it needs a closed data source, CloseDataSource so that the
  // switch can give the more exact message.
  if (!data_source_open_ && o != Op::EndSession && o != Op::CloseDataSource) {
    return here(name + " while no data source is open");
  }
  if (!in_page_ && !IsSessionLevel(o) && o != Op::EndPage) return here(name + " outside a page");

  switch (o) {
    case Op::CloseDataSource:
      if (!data_source_open_) return here("CloseDataSource without an open data source");
      if (in_page_) return here("CloseDataSource inside a page");
      data_source_open_ = false;
      return {};
    case Op::EndSession:
      if (in_page_) return here("EndSession inside a page");
      if (data_source_open_) return here("EndSession while the data source is open");
      phase_ = Phase::AfterSession;
      return {};
    // Each page starts with an empty graphics state stack and no colour space, marked by -1. A
    // PushGS left open on the page before is dropped here. The downloaded fonts stay, as they
    // outlast the page.
    case Op::BeginPage:
      if (in_page_) return here("BeginPage inside a page");
      in_page_ = true;
      gs_depth_ = 0;
      color_space_ = -1;
      color_space_stack_.clear();
      return {};
    case Op::EndPage:
      if (!in_page_) return here("EndPage without BeginPage");
      in_page_ = false;
      return {};
    case Op::PushGS:
      ++gs_depth_;
      // The stack grows and shrinks together with gs_depth_, so back() in PopGS has an entry
      // whenever the depth is not zero. PopGS thereby brings back the colour space that held
      // before the matching PushGS.
      color_space_stack_.push_back(color_space_);
      return {};
    case Op::PopGS:
      if (gs_depth_ == 0) return here("PopGS without PushGS");
      --gs_depth_;
      color_space_ = color_space_stack_.back();
      color_space_stack_.pop_back();
      return {};
    case Op::SetColorSpace:
      color_space_ = static_cast<int>(op.get(A::ColorSpace)->i());
      return {};
    case Op::BeginImage:
    case Op::BeginRastPattern:
      bracket_ = o == Op::BeginImage ? Bracket::Image : Bracket::Pattern;
      bracket_offset_ = op.offset;
      // Takes a copy of what the blocks will be measured by, with 0 as the first line expected.
      // The colour space is the one in force at the Begin operator.
      raster_ = Raster{op.get(A::ColorMapping)->i(), op.get(A::ColorDepth)->i(), op.get(A::SourceWidth)->i(),
                       op.get(A::SourceHeight)->i(), 0, color_space_};
      return {};
    case Op::EndImage:
    case Op::EndRastPattern:
      bracket_ = Bracket::None;
      return {};
    case Op::BeginFontHeader: {
      const std::string font = op.get(A::FontName)->text();
      // The name becomes free again only through RemoveFont, so the same font may be downloaded
      // afresh after that.
      if (fonts_.count(font)) return here("BeginFontHeader of font \"" + font + "\", which is already downloaded");
      if (op.get(A::FontFormat)->i() != 0) return here("BeginFontHeader with FontFormat other than 0");
      bracket_ = Bracket::FontHeader;
      bracket_offset_ = op.offset;
      font_being_defined_ = font;
      font_header_blocks_ = 0;
      return {};
    }
    case Op::ReadFontHeader:
      ++font_header_blocks_;
      return {};
    case Op::EndFontHeader:
      if (font_header_blocks_ == 0) return here("EndFontHeader without any ReadFontHeader");
      bracket_ = Bracket::None;
      // The font counts as downloaded only once its header is complete; from then on BeginChar
      // accepts its name, on later pages too.
      fonts_.insert(font_being_defined_);
      return {};
    case Op::BeginChar: {
      const std::string font = op.get(A::FontName)->text();
      if (!fonts_.count(font)) return here("BeginChar for font \"" + font + "\", which has no header");
      bracket_ = Bracket::Char;
      bracket_offset_ = op.offset;
      return {};
    }
    case Op::EndChar:
      bracket_ = Bracket::None;
      return {};
    case Op::RemoveFont: {
      const std::string font = op.get(A::FontName)->text();
      // erase returns the number of names removed, so one call both tests for the font and forgets
      // it.
      if (!fonts_.erase(font)) return here("RemoveFont of font \"" + font + "\", which was not downloaded");
      return {};
    }
    default:
      return {};
  }
}

// Keeps the blocks of an image or pattern in order and, for uncompressed ones, works out how many
// bytes the rows must take. It relies on the raster_ that CheckStructure filled at the Begin
// operator.
Fault Checker::CheckRasterBlock(const Operation& op) {
  // Without the Begin operator (a fragment) the block cannot be measured.
  if (bracket_ != Bracket::Image && bracket_ != Bracket::Pattern) return {};
  const std::int64_t start = op.get(A::StartLine)->i();
  const std::int64_t height = op.get(A::BlockHeight)->i();
  const std::int64_t compress = op.get(A::CompressMode)->i();
  if (start != raster_.next_line) {
    return At(op.offset, op.name() + ": StartLine " + std::to_string(start) + " where line " +
                             std::to_string(raster_.next_line) + " is next");
  }
  if (start + height > raster_.height) {
    return At(op.offset, op.name() + ": lines " + std::to_string(start) + " to " + std::to_string(start + height) +
                             " pass the SourceHeight " + std::to_string(raster_.height));
  }
  // Set before the size is looked at, because compressed blocks leave early and must still move
  // the next line on.
  raster_.next_line = start + height;
  if (compress < 0 || compress > 3) return At(op.offset, op.name() + ": CompressMode " + std::to_string(compress));
  if (const Value* v = op.get(A::BlockByteLength); v && static_cast<std::uint64_t>(v->i()) != op.data_size) {
    return At(op.offset, op.name() + ": BlockByteLength " + std::to_string(v->i()) + " but " +
                             std::to_string(op.data_size) + " bytes of data");
  }
  // The length of compressed rows depends on their content, so it cannot be worked out from the
  // width.
  if (compress != 0) return {};
  // Uncompressed rows: whole bytes, padded to the pad multiple.
  if (raster_.mapping == 0 && raster_.color_space < 0) return {};
  static constexpr int kBits[] = {1, 4, 8};
  // For direct RGB pixels of 8 bits this gives 8 * 3 = 24 bits; an indexed pixel of depth 0 takes
  // 1 bit whatever the colour space.
  const std::int64_t bits = kBits[raster_.depth] * (raster_.mapping == 0 ? ColorSpaceComponents(raster_.color_space) : 1);
  // Rows are padded to 4 bytes when the operator does not give PadBytesMultiple.
  std::int64_t pad = 4;
  if (const Value* v = op.get(A::PadBytesMultiple)) pad = v->i();
  if (pad < 1 || pad > 4) return At(op.offset, op.name() + ": PadBytesMultiple " + std::to_string(pad));
  // Rounds up to whole bytes and then to the pad multiple. Three RGB pixels take 72 bits, so 9
  // bytes, and (9 + 3) / 4 * 4 = 12 with the default pad; with pad 1 they stay 9. Three one-bit
  // pixels take (3 + 7) / 8 = 1 byte, padded to 4.
  const std::int64_t row = (raster_.width * bits + 7) / 8;
  const std::int64_t padded = (row + pad - 1) / pad * pad;
  if (static_cast<std::uint64_t>(padded * height) != op.data_size) {
    return At(op.offset, op.name() + ": " + std::to_string(height) + " uncompressed rows of " +
                             std::to_string(padded) + " bytes need " + std::to_string(padded * height) +
                             " bytes of data, not " + std::to_string(op.data_size));
  }
  return {};
}

// Called with the end of the stream, which becomes the offset of the fault, since there is no
// operator left to point at.
Fault Checker::Finish(std::size_t end) const {
  if (!options_.check_structure) return {};
  if (phase_ == Phase::BeforeSession) return At(end, "stream without BeginSession");
  // Stands after the test for BeginSession, so allow_unfinished excuses an open session, page or
  // definition but not a stream that began no session.
  if (phase_ == Phase::AfterSession || options_.allow_unfinished) return {};
  // The innermost open part is named first: a definition, then the page, then the session. A
  // stream cut off within an image on a page thus points to the operator that opened the image.
  if (bracket_ != Bracket::None) {
    return At(end, "stream ends inside the definition opened at byte " + std::to_string(bracket_offset_));
  }
  if (in_page_) return At(end, "stream ends inside a page (no EndPage)");
  return At(end, "stream ends inside the session (no EndSession)");
}

}  // namespace vtest::xl::detail
