// A whole job stream: the PJL part, the stream header line, the binary
// stream and the PJL trailer; and the readable listings of decoded streams.
#include <cstring>
#include <string_view>

#include "xl_decoder.h"

namespace vtest::xl {
namespace {

// Walks one offset, `at`, through a print job, with each stage taking up where the last one
// stopped. DecodeJob skips an opening UEL, gathers PJL lines until a byte that can open the stream
// header line, checks that line and hands the rest to DecodeXl. The offset where DecodeXl ends
// then decides between a finished job and a trailer to collect. Listing, OperatorNames and
// Comments turn decoded operations into strings, in stream order.
constexpr std::string_view kUel = "\x1B%-12345X";

// The bound on `at` is tested first, so the unsigned subtraction cannot wrap when `at` lies past
// the end.
bool StartsWith(std::span<const std::uint8_t> b, std::size_t at, std::string_view s) {
  return at <= b.size() && b.size() - at >= s.size() && std::memcmp(b.data() + at, s.data(), s.size()) == 0;
}

// One line ending in LF (CR LF noted); false when no LF follows.
bool ReadLine(std::span<const std::uint8_t> b, std::size_t& at, PjlLine& line) {
  line = PjlLine{};
  line.offset = at;
  std::size_t k = at;
  while (k < b.size() && b[k] != '\n') ++k;
  // On failure `at` has not moved, and `line` holds the offset but no text.
  if (k == b.size()) return false;
  std::size_t end = k;
  if (end > at && b[end - 1] == '\r') {
    line.crlf = true;
    --end;
  }
  line.text.assign(reinterpret_cast<const char*>(b.data() + at), end - at);
  // Steps over the LF as well: "AB\r\n" at 10 gives the text "AB" and leaves `at` at 14.
  at = k + 1;
  return true;
}

// "@PJL" alone or followed by a space passes; "@PJLX" and an empty line do not.
bool IsPjlCommand(const std::string& text) {
  return text.rfind("@PJL", 0) == 0 && (text.size() == 4 || text[4] == ' ');
}

// "<digits>;" at `pos` of `s`; moves past it.
bool ReadNumberField(const std::string& s, std::size_t& pos, int& out) {
  std::size_t k = pos;
  // Takes at most four digits, so `out` cannot pass 9999; a fifth digit then fails the test for
  // ';'. `pos` moves only on success.
  out = 0;
  while (k < s.size() && s[k] >= '0' && s[k] <= '9' && k - pos < 4) out = out * 10 + (s[k++] - '0');
  if (k == pos || k >= s.size() || s[k] != ';') return false;
  pos = k + 1;
  return true;
}

}  // namespace

JobResult DecodeJob(std::span<const std::uint8_t> bytes, const Options& options) {
  JobResult result;
  // Returns a copy of `result`, so a failed job still carries the header lines and fields read
  // before the error.
  auto fail = [&](std::size_t offset, const std::string& message) {
    result.ok = false;
    result.error_offset = offset;
    result.error = "byte " + std::to_string(offset) + ": " + message;
    return result;
  };

  std::size_t at = 0;
  Job& job = result.job;
  if (StartsWith(bytes, 0, kUel)) {
    job.header_uel = true;
    at = kUel.size();
  }

  // The PJL lines, up to the stream header line.
  for (;;) {
    if (at >= bytes.size()) return fail(at, "job ends before the PCL XL stream header line");
    PjlLine line;
    const std::size_t line_at = at;
    // All three characters leave the loop, though only ')' is accepted below; the other two then
    // get an error about the binding instead of one about PJL.
    if (bytes[at] == ')' || bytes[at] == '(' || bytes[at] == '`') break;
    // PJL lines are accepted only after an opening UEL; without one the stream header line must
    // come first.
    if (!job.header_uel) return fail(at, "job starts with neither a UEL nor the PCL XL stream header line");
    if (!ReadLine(bytes, at, line)) return fail(line_at, "PJL line without its line end");
    if (!IsPjlCommand(line.text)) return fail(line_at, "line \"" + line.text + "\" is not a PJL command");
    job.header.push_back(std::move(line));
  }

  // ") HP-PCL XL;<class>;<revision>;<comment>" LF
  const std::size_t header_at = at;
  PjlLine header;
  if (!ReadLine(bytes, at, header)) return fail(header_at, "stream header line without its line end");
  if (header.crlf) return fail(header_at, "stream header line ends with CR LF");
  const std::string& s = header.text;
  if (s[0] != ')') return fail(header_at, "stream header line of a binding other than low byte first");
  static constexpr std::string_view kPrefix = ") HP-PCL XL;";
  if (s.rfind(kPrefix, 0) != 0) return fail(header_at, "stream header line \"" + s + "\" is not \") HP-PCL XL;...\"");
  // For ") HP-PCL XL;2;1;x" `pos` goes from 12 to 14 to 16, and the comment is what remains from
  // there, "x".
  std::size_t pos = kPrefix.size();
  if (!ReadNumberField(s, pos, job.protocol_class) || !ReadNumberField(s, pos, job.protocol_revision)) {
    return fail(header_at, "stream header line \"" + s + "\" lacks the protocol class and revision");
  }
  if (job.protocol_class != 2 || job.protocol_revision > 1) {
    return fail(header_at, "protocol class " + std::to_string(job.protocol_class) + "." +
                               std::to_string(job.protocol_revision) + " is not 2.0 or 2.1");
  }
  job.stream_line = s;
  job.stream_comment = s.substr(pos);

  // `at` goes along as the base of the subspan, and `xl.end` is read back as an offset into the
  // whole job.
  XlResult xl = DecodeXl(bytes.subspan(at), options, at);
  // Moved out before the check of `xl.ok`, so a failed decode still hands over the operations and
  // blocks it returned.
  job.ops = std::move(xl.ops);
  job.blocks = std::move(xl.blocks);
  if (!xl.ok) {
    result.ok = false;
    result.error = std::move(xl.error);
    result.error_offset = xl.error_offset;
    return result;
  }
  at = xl.end;

  if (at == bytes.size()) {
    // A job that opened with a UEL must also close with one, unless the options allow an
    // unfinished job; a bare stream may just end.
    if (job.header_uel && !options.allow_unfinished) return fail(at, "job ends without the closing UEL");
    result.ok = true;
    return result;
  }
  // DecodeXl stops early only at a UEL.
  job.trailer_uel = true;
  at += kUel.size();
  while (at < bytes.size()) {
    PjlLine line;
    const std::size_t line_at = at;
    // Trailer lines are not checked for "@PJL", but each needs its LF.
    if (!ReadLine(bytes, at, line)) return fail(line_at, "trailer line without its line end");
    job.trailer.push_back(std::move(line));
  }
  result.ok = true;
  return result;
}

std::vector<std::string> Listing(const std::vector<Operation>& ops) {
  std::vector<std::string> out;
  out.reserve(ops.size());
  for (const Operation& op : ops) out.push_back(op.str());
  return out;
}

std::vector<std::string> OperatorNames(const std::vector<Operation>& ops) {
  std::vector<std::string> out;
  out.reserve(ops.size());
  for (const Operation& op : ops) out.push_back(op.name());
  return out;
}

std::vector<std::string> Comments(const std::vector<Operation>& ops) {
  std::vector<std::string> out;
  for (const Operation& op : ops) {
    if (op.op() != XLOperator::Comment) continue;
    const Value* v = op.get(XLAttribute::CommentData);
    // A comment operator without data adds an empty string, so the list keeps one entry per
    // comment operator.
    out.push_back(v ? v->text() : std::string());
  }
  return out;
}

}  // namespace vtest::xl
