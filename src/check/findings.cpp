/*
 * Counts, formats and writes the checker's findings. shownFindings keeps at most kShownPerKind
 * findings of each code and puts one counting finding in place of the rest. writeText and
 * writeJson both print that shortened list, while summaryLine and exitStatus count every finding.
 * Text output is compiler-style lines with control bytes escaped; JSON output is an indented
 * array.
 */
#include "check/findings.h"

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>

#include "base/shift_jis.h"
#include "check/scan.h"

namespace hdfe::check {
namespace {

// The singular form is used only for exactly 1, so 0 gives "0 errors".
std::string counted(std::int32_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

const char* severityName(Severity severity) {
  return severity == Severity::Error ? "error" : "warning";
}

std::int32_t countOf(const Findings& findings, Severity severity) {
  return static_cast<std::int32_t>(std::count_if(
      findings.begin(), findings.end(), [&](const Finding& f) { return f.severity == severity; }));
}

std::string formatFinding(const Finding& finding) {
  std::string text = messageToUtf8(finding.file);
  // The column is printed only together with a line, so a finding that has a column but no line
  // reads "file: error: message".
  if (finding.line > 0) {
    text.append(":").append(std::to_string(finding.line));
    if (finding.column > 0) text.append(":").append(std::to_string(finding.column));
  }
  return text + ": " + severityName(finding.severity) + ": " + finding.message;
}

std::string summaryLine(const Findings& findings) {
  return counted(countOf(findings, Severity::Error), "error", "errors") + ", " +
         counted(countOf(findings, Severity::Warning), "warning", "warnings");
}

std::vector<ShownFinding> shownFindings(const Findings& findings) {
  std::map<std::string, std::size_t> seen;     // findings of each code so far
  std::map<std::string, std::size_t> counter;  // where the count of a code stands
  std::vector<ShownFinding> shown;
  for (const Finding& finding : findings) {
    const std::size_t count = ++seen[finding.code];
    if (count <= kShownPerKind) {
      shown.push_back({finding, 0});
    } else if (count == kShownPerKind + 1) {
      counter[finding.code] = shown.size();
      shown.push_back({finding, 1});
    } else {
      ++shown[counter[finding.code]].omitted;
    }
  }
  for (const auto& [code, index] : counter) {
    ShownFinding& more = shown[index];
    // Clearing the location makes formatFinding print "file: severity: message", and clearing
    // counts keeps cycle and counts out of the JSON. File, severity and code stay those of the
    // first finding left out.
    more.finding.line = 0;
    more.finding.column = 0;
    more.finding.cycle.clear();
    more.finding.counts.clear();
    more.finding.message = "and " + std::to_string(more.omitted) + " more " + code +
                           " findings like those above, not shown";
  }
  return shown;
}

void writeText(std::ostream& out, const Findings& findings) {
  for (const ShownFinding& shown : shownFindings(findings)) {
    out << withoutControlBytes(formatFinding(shown.finding)) << '\n';
  }
  out << summaryLine(findings) << '\n';
}

void writeJson(std::ostream& out, const Findings& findings) {
  nlohmann::json array = nlohmann::json::array();
  for (const ShownFinding& shown : shownFindings(findings)) {
    const Finding& f = shown.finding;
    nlohmann::json object = {
        {"file", messageToUtf8(f.file)},        {"line", f.line}, {"column", f.column},
        {"severity", severityName(f.severity)}, {"code", f.code}, {"message", f.message}};
    if (shown.omitted > 0) object["omitted"] = shown.omitted;
    if (!f.counts.empty()) {
      // The cycle is written only alongside counts, so a finding with a cycle but no counts
      // carries neither.
      if (!f.cycle.empty()) object["cycle"] = f.cycle;
      nlohmann::json counts = nlohmann::json::object();
      for (const auto& [name, count] : f.counts) counts[name] = count;
      object["counts"] = std::move(counts);
    }
    array.push_back(std::move(object));
  }
  // Input bytes that are not UTF-8 (a Shift_JIS vehicle name quoted in a
  // message) are replaced rather than stopping the output.
  out << array.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
}

int exitStatus(const Findings& findings) { return countOf(findings, Severity::Error) > 0 ? 1 : 0; }

}  // namespace hdfe::check
