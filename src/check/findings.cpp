#include "check/findings.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace hdfe::check {
namespace {

const char* severityName(Severity severity) {
  return severity == Severity::Error ? "error" : "warning";
}

std::string counted(std::int32_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

std::int32_t countOf(const Findings& findings, Severity severity) {
  return static_cast<std::int32_t>(std::count_if(
      findings.begin(), findings.end(), [&](const Finding& f) { return f.severity == severity; }));
}

std::string formatFinding(const Finding& finding) {
  std::string text = finding.file;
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

void writeText(std::ostream& out, const Findings& findings) {
  for (const Finding& finding : findings) out << formatFinding(finding) << '\n';
  out << summaryLine(findings) << '\n';
}

void writeJson(std::ostream& out, const Findings& findings) {
  nlohmann::json array = nlohmann::json::array();
  for (const Finding& f : findings) {
    nlohmann::json item = {{"file", f.file},     {"line", f.line},
                           {"column", f.column}, {"severity", severityName(f.severity)},
                           {"code", f.code},     {"message", f.message}};
    if (!f.cycle.empty()) {
      item["cycle"] = f.cycle;
      nlohmann::json counts = nlohmann::json::object();
      for (const auto& [name, count] : f.counts) counts[name] = count;
      item["counts"] = std::move(counts);
    }
    array.push_back(std::move(item));
  }
  // Input bytes that are not UTF-8 (a Shift_JIS vehicle name quoted in a
  // message) are replaced rather than stopping the output.
  out << array.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
}

int exitStatus(const Findings& findings) { return countOf(findings, Severity::Error) > 0 ? 1 : 0; }

}  // namespace hdfe::check
