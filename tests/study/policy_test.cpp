// The study's option policy, which hdfe-study and the Python module both
// follow: which options go together, in each surface's own words, and what
// each kind of study and a page of it keep.

#include "study/policy.h"

#include <gtest/gtest.h>

#include <string>

#include "study/study_report.h"

namespace hdfe::study {
namespace {

// Builders of a StudyAsk with a single kind of study set; the cases below add further fields by
// hand to make each mixture.
StudyAsk grid() {
  StudyAsk ask;
  ask.grid = true;
  return ask;
}
// The default of 5 % lies inside the accepted range, so only the cases that pass 0, 100 or 150
// reach the percentage check.
StudyAsk sensitivity(double percent = 5.0) {
  StudyAsk ask;
  ask.sensitivity = percent;
  return ask;
}
StudyAsk sample() {
  StudyAsk ask;
  ask.sample = true;
  return ask;
}

// Each ask is checked in both wordings; an expected empty string stands for no refusal, because
// value_or("") turns an empty optional into it.
TEST(StudyPolicy, MixturesAreRefusedInEachSurfacesWords) {
  struct Case {
    StudyAsk ask;
    const char* commandLine;  // "" where the options go together
    const char* python;
  };
  StudyAsk sensitivityOnGrid = sensitivity();
  sensitivityOnGrid.grid = true;
  StudyAsk sensitivityOnSample = sensitivity();
  sensitivityOnSample.sample = true;
  StudyAsk sampleOnGrid = sample();
  sampleOnGrid.grid = true;
  // require and allowBehindTarget are refused outside a ranked study, yet on a grid both pass
  // together with report (allowedGrid below).
  StudyAsk requiredSensitivity = sensitivity();
  requiredSensitivity.require = true;
  StudyAsk allowedSample = sample();
  allowedSample.allowBehindTarget = true;
  // sensitivityKeys on its own is refused; beside a sensitivity percentage (keyedSensitivity) it
  // is accepted.
  StudyAsk keysAlone;
  keysAlone.sensitivityKeys = true;
  StudyAsk allowedGrid = grid();
  allowedGrid.allowBehindTarget = true;
  allowedGrid.require = true;
  allowedGrid.report = true;
  StudyAsk keyedSensitivity = sensitivity();
  keyedSensitivity.sensitivityKeys = true;
  keyedSensitivity.report = true;
  // The first mixture met is the one named: a sensitivity of 150 % that
  // also lifts a ranking's requirement is refused for the lifting.
  StudyAsk twoFaults = sensitivity(150.0);
  twoFaults.allowBehindTarget = true;
  // A number of samples or a seed says nothing to a grid: it was meant for
  // a sample.
  StudyAsk seededGrid = grid();
  seededGrid.samplesOrSeed = true;
  // The same flag on a sample passes, so the refusal of seededGrid hinges on the kind of study,
  // not on the flag alone.
  StudyAsk seededSample = sample();
  seededSample.samplesOrSeed = true;
  const Case cases[] = {
      {sensitivityOnGrid,
       "--sensitivity moves each key alone around the base; it takes no --vary, --variants or "
       "--sample",
       "sensitivity= moves each key alone around the base; it takes no vary=, variants= or "
       "sample="},
      {sensitivityOnSample,
       "--sensitivity moves each key alone around the base; it takes no --vary, --variants or "
       "--sample",
       "sensitivity= moves each key alone around the base; it takes no vary=, variants= or "
       "sample="},
      {sampleOnGrid, "--sample draws every value of its variants; it takes no --vary or --variants",
       "sample= draws every value of its variants; it takes no vary= or variants="},
      {requiredSensitivity,
       "--require judges the variants of a grid or a sample; a sensitivity study ranks none",
       "require= judges the variants of a grid or a sample; a sensitivity study ranks none"},
      {allowedSample,
       "--allow-behind-target lifts a requirement of the ranking of a grid or a variants file; "
       "a sensitivity or a sampled study ranks no variant",
       "allow_behind_target= lifts a requirement of the ranking of a grid or a variants table; "
       "a sensitivity or a sampled study ranks no variant"},
      {keysAlone, "--sensitivity-keys needs --sensitivity PCT",
       "sensitivity_keys= needs sensitivity=PCT"},
      {sensitivity(0.0), "--sensitivity takes a percentage above 0 and below 100",
       "sensitivity= takes a percentage above 0 and below 100"},
      {sensitivity(100.0), "--sensitivity takes a percentage above 0 and below 100",
       "sensitivity= takes a percentage above 0 and below 100"},
      {twoFaults,
       "--allow-behind-target lifts a requirement of the ranking of a grid or a variants file; "
       "a sensitivity or a sampled study ranks no variant",
       "allow_behind_target= lifts a requirement of the ranking of a grid or a variants table; "
       "a sensitivity or a sampled study ranks no variant"},
      {seededGrid, "--samples and --seed are those of --sample; give --sample too",
       "samples= and seed= are those of sample=; give sample= too"},
      {seededSample, "", ""},
      {allowedGrid, "", ""},
      {keyedSensitivity, "", ""},
      {sample(), "", ""},
      {StudyAsk{}, "", ""},
  };
  // The two surfaces must refuse the same asks; only the option names in the message differ.
  for (const Case& c : cases) {
    EXPECT_EQ(refusedCombination(c.ask, kCommandLineOptions).value_or(""), c.commandLine);
    EXPECT_EQ(refusedCombination(c.ask, kPythonKeywords).value_or(""), c.python);
  }
}

TEST(StudyPolicy, OnlyAGridIsRankedAndHeldToTheBasesFollowing) {
  struct Case {
    StudyAsk ask;
    bool ranked;
  };
  StudyAsk lifted = grid();
  lifted.allowBehindTarget = true;
  // An empty ask is ranked like a grid, and lifting the requirement leaves a grid ranked; only
  // sensitivity and sample are not.
  const Case cases[] = {{grid(), true},
                        {StudyAsk{}, true},
                        {lifted, true},
                        {sensitivity(), false},
                        {sample(), false}};
  for (const Case& c : cases) {
    EXPECT_EQ(ranksVariants(c.ask), c.ranked);
    // Starts empty each time, so the size check counts only what addDefaultRequirements appended
    // for this ask.
    std::vector<Requirement> requirements;
    addDefaultRequirements(c.ask, requirements);
    // Two requirements against the base are added only to a ranked study that has not lifted them:
    // grid() gets 2, lifted, sensitivity() and sample() get 0.
    const bool held = c.ranked && !c.ask.allowBehindTarget;
    ASSERT_EQ(requirements.size(), held ? 2u : 0u);
    for (const Requirement& r : requirements) EXPECT_TRUE(r.byDefault && r.againstBase);
  }
}

TEST(StudyPolicy, APageKeepsTheBaseTheNumbersAndARankingsAudits) {
  struct Case {
    StudyAsk ask;
    bool evaluateBase, keepNumbers, keepAudits;
  };
  StudyAsk gridPage = grid();
  gridPage.report = true;
  StudyAsk sensitivityPage = sensitivity();
  sensitivityPage.report = true;
  StudyAsk samplePage = sample();
  samplePage.report = true;
  // Without a page only sensitivity evaluates the base, and a sample keeps its numbers without it;
  // with a page every kind evaluates the base and keeps numbers, but only a grid keeps audits.
  const Case cases[] = {
      {grid(), false, false, false},        {sensitivity(), true, true, false},
      {sample(), false, true, false},       {gridPage, true, true, true},
      {sensitivityPage, true, true, false}, {samplePage, true, true, false},
  };
  for (const Case& c : cases) {
    // Fresh default options per case, so flags set by keepForOutputs for one ask cannot carry into
    // the next.
    StudyOptions options;
    keepForOutputs(c.ask, options);
    EXPECT_EQ(options.evaluateBase, c.evaluateBase);
    EXPECT_EQ(options.keepNumbers, c.keepNumbers);
    EXPECT_EQ(options.keepAudits, c.keepAudits);
  }
}

TEST(StudyPolicy, APageTakesAtMostItsVariants) {
  // The limit itself is accepted and one past it is refused; the message names both the limit and
  // the study's count.
  EXPECT_FALSE(refusedReport(kMaxReportVariants, kCommandLineOptions));
  EXPECT_EQ(refusedReport(kMaxReportVariants + 1, kPythonKeywords).value_or(""),
            "report= draws at most 100000 variants, and this study has 100001; make the grid "
            "coarser or study its parts one by one");
}

}  // namespace
}  // namespace hdfe::study
