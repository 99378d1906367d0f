// A printed job against the clean one.
#include "job_compare.h"

#include <algorithm>
#include <set>

#include "job_runs.h"
#include "xl_decoder.h"

namespace vtest::e2e {
namespace {

using vtest::xl::Operation;
using vtest::xl::PjlLine;
using vtest::xl::XLOperator;

// Compares a printed job with a clean one and says in words where they first part, or returns an
// empty string. Each comparison tries the raw bytes first and only then turns both streams into
// lists of lines for FirstDifference. XlJobDifference decodes both jobs and goes through header,
// stream line, operators and trailer, stopping at the first part that differs; PsJobDifference
// splits its bytes at newlines. Time stamps are replaced by the same text on both sides before the
// lines are compared. JobDifference chooses between the two by the package's printer.
bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// A line as a message shows it: at most 160 characters.
std::string Shown(std::string_view text) {
  constexpr std::size_t kMost = 160;
  // The dots come on top of the 160 characters, so a shortened text is 163 long.
  return text.size() <= kMost ? std::string(text) : std::string(text.substr(0, kMost)) + "...";
}

// The PJL comments that stamp the job with the time it was made.
bool TimeStamp(std::string_view line) {
  return StartsWith(line, "@PJL COMMENT DATE=") || StartsWith(line, "@PJL COMMENT TIME=");
}

// The first place two lists of lines part, named `what`; empty when they
// are the same.
std::string FirstDifference(const std::vector<std::string>& got, const std::vector<std::string>& clean,
                            const std::string& what) {
  // This form of mismatch stops at the end of the shorter list, so either iterator may be at its
  // end; only when both are do the lists agree.
  const auto [a, b] = std::mismatch(got.begin(), got.end(), clean.begin(), clean.end());
  if (a == got.end() && b == clean.end()) return {};
  const std::size_t at = static_cast<std::size_t>(a - got.begin());
  // Places are counted from 1. If `got` has three lines and `clean` the same three and a fourth,
  // the message says "4 of 3" with "(none)" for the missing line.
  return what + " " + std::to_string(at + 1) + " of " + std::to_string(got.size()) + ": [" +
         (a == got.end() ? "(none)" : Shown(*a)) + "] where the clean job (" + std::to_string(clean.size()) +
         ") has [" + (b == clean.end() ? "(none)" : Shown(*b)) + "]";
}

std::vector<std::string> HeaderLines(const std::vector<PjlLine>& lines, const JobMask& mask) {
  std::vector<std::string> out;
  for (const PjlLine& l : lines) {
    std::string text = l.text;
    // Only the text after '=' is replaced, so a stamp that is missing or in another place still
    // shows as a difference.
    if (TimeStamp(text)) text = text.substr(0, text.find('=') + 1) + "(the time)";
    // A masked line is rewritten, not dropped: both jobs must still have a line with that prefix
    // at the same place.
    for (std::string_view prefix : mask.header_lines)
      if (StartsWith(text, prefix)) text = std::string(prefix) + "(may differ)";
    out.push_back(std::move(text));
  }
  return out;
}

std::vector<std::string> TrailerLines(const std::vector<PjlLine>& lines) {
  std::vector<std::string> out;
  for (const PjlLine& l : lines) out.push_back(l.text);
  return out;
}

// What the job's settings make of the stream: the session and data source,
// each page's attributes and copies, and the colour spaces the pages use.
std::vector<std::string> SettingsMade(const std::vector<Operation>& ops) {
  std::vector<std::string> out;
  // The set sorts the colour spaces and drops repeats, so neither the order nor the number of
  // their uses counts. They are listed after the operators that keep their order.
  std::set<std::string> spaces;
  for (const Operation& op : ops) {
    switch (op.op()) {
      case XLOperator::BeginSession:
      case XLOperator::EndSession:
      case XLOperator::OpenDataSource:
      case XLOperator::CloseDataSource:
      case XLOperator::BeginPage:
      case XLOperator::EndPage:
        out.push_back(op.str());
        break;
      case XLOperator::SetColorSpace:
        spaces.insert(op.str());
        break;
      default:
        break;
    }
  }
  for (const std::string& s : spaces) out.push_back("used: " + s);
  return out;
}

// The operators one a line, each with the page it is on.
std::vector<std::string> PagedListing(const std::vector<Operation>& ops) {
  std::vector<std::string> out;
  int page = 0;
  for (const Operation& op : ops) {
    // Counted before the line is made, so BeginPage itself bears the number of the page it opens;
    // operators ahead of the first page show page 0.
    if (op.op() == XLOperator::BeginPage) ++page;
    out.push_back("(page " + std::to_string(page) + ") " + op.str());
  }
  return out;
}

}  // namespace

std::string XlJobDifference(std::span<const std::uint8_t> got, std::span<const std::uint8_t> clean,
                            const JobMask& mask) {
  // Identical bytes are accepted without decoding, so a decoding error is reported only for jobs
  // that differ.
  if (std::equal(got.begin(), got.end(), clean.begin(), clean.end())) return {};
  const auto g = xl::DecodeJob(got);
  if (!g.ok) return "it does not decode: " + g.error;
  const auto c = xl::DecodeJob(clean);
  if (!c.ok) return "the clean job does not decode: " + c.error;
  if (auto d = FirstDifference(HeaderLines(g.job.header, mask), HeaderLines(c.job.header, mask), "PJL line");
      !d.empty())
    return d;
  if (g.job.stream_line != c.job.stream_line)
    return "stream header [" + Shown(g.job.stream_line) + "] where the clean job has [" + Shown(c.job.stream_line) +
           "]";
  // With the drawing masked, only what SettingsMade lists is compared, and the operators' data is
  // left out.
  if (mask.drawing) {
    if (auto d = FirstDifference(SettingsMade(g.job.ops), SettingsMade(c.job.ops), "session or page setting");
        !d.empty())
      return d;
  } else {
    if (auto d = FirstDifference(PagedListing(g.job.ops), PagedListing(c.job.ops), "operator"); !d.empty()) return d;
    // PagedListing makes one line for each operator, so equal listings mean equally many operators
    // and `k` is a valid index in both jobs.
    for (std::size_t k = 0; k < g.job.ops.size(); ++k)
      if (g.job.ops[k].data != c.job.ops[k].data)
        return "the data of operator " + std::to_string(k + 1) + " (" + Shown(g.job.ops[k].str()) + ")";
  }
  // Reached when all earlier parts agree. Jobs that differ only in time stamps or masked parts end
  // here with an empty string.
  return FirstDifference(TrailerLines(g.job.trailer), TrailerLines(c.job.trailer), "PJL trailer line");
}

std::string PsJobDifference(std::span<const std::uint8_t> got, std::span<const std::uint8_t> clean) {
  if (std::equal(got.begin(), got.end(), clean.begin(), clean.end())) return {};
  auto lines = [](std::span<const std::uint8_t> bytes) {
    std::vector<std::string> out;
    std::string line;
    for (std::uint8_t b : bytes) {
      if (b != '\n') {
        line.push_back(static_cast<char>(b));
        continue;
      }
      if (StartsWith(line, "%%CreationDate:")) line = "%%CreationDate: (the time)";
      out.push_back(std::move(line));
      // A string that was moved from holds unspecified text, so it is cleared before the next line
      // is gathered.
      line.clear();
    }
    // Keeps a last line that has no newline; after a final newline nothing is left, and no empty
    // line is added.
    if (!line.empty()) out.push_back(std::move(line));
    return out;
  };
  return FirstDifference(lines(got), lines(clean), "line");
}

std::string JobDifference(const Package& package, std::span<const std::uint8_t> got,
                          std::span<const std::uint8_t> clean) {
  // Any package whose printer is not that of kPsPackage is read as PCL XL.
  return package.printer == kPsPackage.printer ? PsJobDifference(got, clean) : XlJobDifference(got, clean);
}

}  // namespace vtest::e2e
