#include "study/notes.h"

namespace hdfe::study {

std::string_view severityWord(NoteSeverity severity) {
  return severity == NoteSeverity::Warning ? "warning" : "note";
}

std::string noteLine(const StudyNote& note) {
  return (note.severity == NoteSeverity::Warning ? "Warning: " : "Note: ") + note.text;
}

StudyNote noteOf(const std::string& sentence) { return {NoteSeverity::Note, sentence + "."}; }

StudyNote routeNote(const RouteTable& route) {
  // A study makes the gear schedules of every variant for the route: the
  // schedule files are fit for URBAN and HIGHWAY only.
  return {NoteSeverity::Note, route.file + ": " + describeRoute(route) +
                                  "; its figures are not certification figures; gear schedules "
                                  "made for each variant."};
}

StudyNote resultsNotWritten(std::size_t variants) {
  return {NoteSeverity::Warning, "the results files of " + std::to_string(variants) +
                                     (variants == 1 ? " variant" : " variants") +
                                     " could not be written; the rows marked stopped say why"};
}

}  // namespace hdfe::study
