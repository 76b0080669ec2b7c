/*
 * Decides which combinations of study options are refused and what a study must keep for its
 * outputs. refusedCombination checks the asked options in a fixed order and returns the first
 * conflict as a sentence in the surface's own option names, or nothing. ranksVariants,
 * addDefaultRequirements and keepForOutputs follow from whether the study is a grid or variants
 * file, a sensitivity study or a sample. refusedReport bounds the number of variants a page may
 * draw.
 */
#include "study/policy.h"

#include "study/study_report.h"

namespace hdfe::study {

std::optional<std::string> refusedCombination(const StudyAsk& ask, const OptionNames& n) {
  const std::string sensitivity = n.sensitivity;
  // The checks are ordered, so only the first conflict is told: a sensitivity mixed with a grid
  // and a require gets only this message.
  if (ask.sensitivity && (ask.grid || ask.sample)) {
    return sensitivity + " moves each key alone around the base; it takes no " + n.vary + ", " +
           n.variants + " or " + n.sample;
  }
  if (ask.sample && ask.grid) {
    return std::string(n.sample) + " draws every value of its variants; it takes no " + n.vary +
           " or " + n.variants;
  }
  if (ask.sensitivity && ask.require) {
    return std::string(n.require) +
           " judges the variants of a grid or a sample; a sensitivity study ranks none";
  }
  if ((ask.sensitivity || ask.sample) && ask.allowBehindTarget) {
    return std::string(n.allowBehindTarget) +
           " lifts a requirement of the ranking of a grid or a " + n.variantsKind +
           "; a sensitivity or a sampled study ranks no variant";
  }
  if (ask.sensitivityKeys && !ask.sensitivity) {
    return std::string(n.sensitivityKeys) + " needs " + n.sensitivityWithValue;
  }
  // Both bounds are open: 0 and 100 are refused, as is NaN, since both comparisons are then false.
  if (ask.sensitivity && !(*ask.sensitivity > 0.0 && *ask.sensitivity < 100.0)) {
    return sensitivity + " takes a percentage above 0 and below 100";
  }
  if (ask.samplesOrSeed && !ask.sample) {
    return std::string(n.samplesAndSeed) + " are those of " + n.sample + "; give " + n.sample +
           " too";
  }
  return std::nullopt;
}

// Only grid or variants-file studies rank; sensitivity and sampled studies do not.
bool ranksVariants(const StudyAsk& ask) { return !ask.sensitivity && !ask.sample; }

void addDefaultRequirements(const StudyAsk& ask, std::vector<Requirement>& requirements,
                            const FigureScope& scope) {
  // Ranked studies get the following-the-cycles requirement by default unless behind-target
  // variants are allowed.
  if (ranksVariants(ask) && !ask.allowBehindTarget) addFollowingTheCycles(requirements, scope);
}

void keepForOutputs(const StudyAsk& ask, StudyOptions& options) {
  // evaluateBase and keepNumbers are always overwritten, while keepAudits is set only when a
  // report is asked for, and then only for a ranked study.
  options.evaluateBase = ask.sensitivity.has_value();
  options.keepNumbers = ask.sensitivity.has_value() || ask.sample;
  if (ask.report) {
    // The page compares with the base vehicle and draws every row; a
    // ranking's best are set against the base.
    options.evaluateBase = true;
    options.keepNumbers = true;
    options.keepAudits = ranksVariants(ask);
  }
}

std::optional<std::string> refusedReport(std::size_t variants, const OptionNames& names) {
  // A study of exactly kMaxReportVariants variants is still drawn.
  if (variants <= kMaxReportVariants) return std::nullopt;
  return std::string(names.report) + " draws at most " + std::to_string(kMaxReportVariants) +
         " variants, and this study has " + std::to_string(variants) +
         "; make the grid coarser or study its parts one by one";
}

}  // namespace hdfe::study
