#pragma once
// The history of a search: every evaluation as a row of the study table,
// with its evaluation and generation numbers after the study's columns. One
// layout for the history file of hdfe-optimize and the history table of the
// Python package.

#include <sstream>
#include <string>

#include "optimize/design.h"
#include "optimize/search.h"
#include "study/file_values.h"
#include "study/study.h"

namespace hdfe::optimize {

class History {
 public:
  History(const DesignSpace& space, const study::BaseFiles& base, const SearchOptions& options);

  // Appends the trial's row; trials come in evaluation order (TrialSink).
  void add(const Trial& trial);

  // The header and every row so far, as CSV text.
  std::string text() const { return text_.str(); }

 private:
  const DesignSpace& space_;
  const study::BaseFiles& base_;
  study::StudyOptions studyOptions_;
  std::ostringstream text_;
};

}  // namespace hdfe::optimize
