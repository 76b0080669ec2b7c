#pragma once
// A specification file with a line too few or too many. Its twenty values are
// read one a line, so a lost line moves every later value onto the item
// before it: a rolling resistance addend is read as the trace output and is
// not a whole number, a schedule name is read as Kf2, and the shift parameter
// file is read as a gear schedule. Rather than a finding for each consequence,
// the check names the line: when every value from some line on fits the item
// after (or before) the one it is read as, that line seems to be missing (or
// extra).

#include <array>
#include <optional>
#include <string>

#include "check/findings.h"
#include "check/input_files.h"
#include "check/scan.h"

namespace hdfe::check {

struct SpecLineDiagnosis {
  Finding finding;        // "line 7 seems to be missing: …"
  SpecFileValues values;  // the text values and their places as the file was meant
};

// The diagnosis of a specification file whose values as read do not fit
// their items, or nullopt when no single missing or extra line explains it
// better than the file as it stands.
std::optional<SpecLineDiagnosis> diagnoseSpecLines(const ScannedFile& file);

}  // namespace hdfe::check
