#pragma once
// What the checker found in a vehicle's input files: one record per finding,
// with the file and, where there is one, the line and column of the value,
// and the ways the findings are printed (compiler-style lines or JSON).

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace hdfe::check {

enum class Severity { Error, Warning };

struct Finding {
  std::string file;         // as the input files name it
  std::int32_t line = 0;    // from 1; 0 when the finding concerns the whole file
  std::int32_t column = 0;  // from 1; 0 when not known
  Severity severity = Severity::Error;
  std::string code;     // short stable identifier, e.g. "unreadable-value"
  std::string message;  // one line of UTF-8 English
  // A finding that counts seconds: the cycle it concerns ("URBAN" or
  // "HIGHWAY"; empty for both) and the counts under the names of the study
  // table's columns ("urban_behind_target_s", "highway_outside_map_s", ...),
  // for programs that read the JSON.
  std::string cycle = {};
  std::vector<std::pair<std::string, std::int32_t>> counts = {};
};

using Findings = std::vector<Finding>;

// "error" or "warning", as the lines, the JSON and Python name a severity.
const char* severityName(Severity severity);

std::int32_t countOf(const Findings& findings, Severity severity);

// "file:line:col: error: message"; line and column are left out where they
// are not known ("file: warning: message").
std::string formatFinding(const Finding& finding);

// "2 errors, 1 warning".
std::string summaryLine(const Findings& findings);

// Findings of one kind (one code) shown at most; a file of 200,000 bad lines
// gives a screenful, not 200,000 lines.
inline constexpr std::size_t kShownPerKind = 20;

// The findings as they are shown: of each kind the first kShownPerKind, and
// where there were more, in the place of the first one left out, one finding
// of that kind that counts the rest (`omitted`).
struct ShownFinding {
  Finding finding;
  std::size_t omitted = 0;  // > 0: this finding stands for that many left out
};
std::vector<ShownFinding> shownFindings(const Findings& findings);

// The findings as shown, one per line (control bytes escaped), then the
// summary line, which counts every finding.
void writeText(std::ostream& out, const Findings& findings);

// A JSON array of objects with file, line, column, severity, code, message,
// the findings as shown, and cycle and counts where the finding counts seconds
// of a cycle; an object that counts findings left out carries `omitted`, their
// number.
void writeJson(std::ostream& out, const Findings& findings);

// 0 without errors (warnings allowed), 1 with at least one error.
int exitStatus(const Findings& findings);

}  // namespace hdfe::check
