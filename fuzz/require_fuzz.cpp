// The --require expression of hdfe-study over arbitrary bytes.
//
// Input layout: the whole input is one expression, as typed after --require.
//
// Checks: no crash or sanitizer report; a refusal is a FatalStop with a
// message; an accepted requirement names a column of name characters, holds
// a finite number unless it is against the base, and its own text reads back
// as the same requirement; binding it to a study's columns either finds the
// column or refuses with a message; a row of any numbers is judged without a
// fault, and a NaN on its column always fails.

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "study/keys.h"
#include "study/requirements.h"

namespace {

using hdfe::fuzz::finding;
using namespace hdfe::study;

void checkAccepted(const Requirement& requirement) {
  if (requirement.column.empty()) finding("a requirement without a column");
  for (const char c : requirement.column) {
    const bool name =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!name) finding("column '" + requirement.column + "' holds another character");
  }
  if (!requirement.againstBase) hdfe::fuzz::requireFinite(requirement.value, "requirement value");
  Requirement again;
  if (!hdfe::fuzz::acceptedBy("parseRequirement of its own text",
                              [&] { again = parseRequirement(requirement.text); })) {
    finding("the text '" + requirement.text + "' of an accepted requirement is refused");
  }
  if (again.text != requirement.text || again.column != requirement.column ||
      again.comparison != requirement.comparison || again.againstBase != requirement.againstBase ||
      !(again.value == requirement.value)) {
    finding("'" + requirement.text + "' reads back as another requirement");
  }
}

void checkJudged(Requirement requirement) {
  const NumericColumns columns = numericColumns({findKey("final_ratio"), findKey("kf1")});
  std::vector<Requirement> requirements{requirement};
  if (!hdfe::fuzz::acceptedBy("bindRequirements",
                              [&] { bindRequirements(requirements, columns); })) {
    return;
  }
  const std::size_t index = requirements.front().index;
  if (index >= columns.names.size()) finding("a requirement bound beyond the columns");
  std::vector<double> row(columns.names.size(), requirement.value);
  std::vector<double> base(columns.names.size(), 1.0);
  (void)firstFailed(requirements, row, base);
  row[index] = std::numeric_limits<double>::quiet_NaN();
  if (!firstFailed(requirements, row, base))
    finding("a missing value meets '" + requirement.text + "'");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string expression(hdfe::fuzz::bytesOf(data, size));
  Requirement requirement;
  if (!hdfe::fuzz::acceptedBy("parseRequirement",
                              [&] { requirement = parseRequirement(expression); })) {
    return 0;
  }
  checkAccepted(requirement);
  checkJudged(requirement);
  return 0;
}
