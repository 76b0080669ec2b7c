#pragma once
// Which options of a study go together and what each implies, for every
// surface that starts a study (hdfe-study's command line, the Python
// module's hdfe.study): a study varies its vehicle one way (a grid or a
// variants file, a sensitivity around the base, or random samples), only a
// grid's or a variants file's variants are ranked, and a page of the study
// needs the base vehicle and the numbers of every row.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "study/requirements.h"
#include "study/study.h"

namespace hdfe::study {

// What a study is asked for, whichever surface asked.
struct StudyAsk {
  bool grid = false;                  // values to vary, or a variants file
  std::optional<double> sensitivity;  // the percentage each key is moved by
  bool sensitivityKeys = false;       // the keys a sensitivity moves are named
  bool sample = false;                // random samples
  bool require = false;               // requirements of the user's
  bool allowBehindTarget = false;
  bool report = false;         // a page of the study
  bool samplesOrSeed = false;  // a number of samples or a seed, which only samples use
};

// The options as a surface spells them, for its messages.
struct OptionNames {
  const char* vary;
  const char* variants;
  const char* variantsKind;  // what the variants come in
  const char* sensitivity;
  const char* sensitivityWithValue;
  const char* sensitivityKeys;
  const char* sample;
  const char* samplesAndSeed;
  const char* require;
  const char* allowBehindTarget;
  const char* report;
};

inline constexpr OptionNames kCommandLineOptions{.vary = "--vary",
                                                 .variants = "--variants",
                                                 .variantsKind = "variants file",
                                                 .sensitivity = "--sensitivity",
                                                 .sensitivityWithValue = "--sensitivity PCT",
                                                 .sensitivityKeys = "--sensitivity-keys",
                                                 .sample = "--sample",
                                                 .samplesAndSeed = "--samples and --seed",
                                                 .require = "--require",
                                                 .allowBehindTarget = "--allow-behind-target",
                                                 .report = "--report"};
inline constexpr OptionNames kPythonKeywords{.vary = "vary=",
                                             .variants = "variants=",
                                             .variantsKind = "variants table",
                                             .sensitivity = "sensitivity=",
                                             .sensitivityWithValue = "sensitivity=PCT",
                                             .sensitivityKeys = "sensitivity_keys=",
                                             .sample = "sample=",
                                             .samplesAndSeed = "samples= and seed=",
                                             .require = "require=",
                                             .allowBehindTarget = "allow_behind_target=",
                                             .report = "report="};

// Why the options asked for cannot go together, in the first mixture met,
// or nullopt when they can.
std::optional<std::string> refusedCombination(const StudyAsk& ask, const OptionNames& names);

// Whether the study ranks its variants: a grid's or a variants file's.
bool ranksVariants(const StudyAsk& ask);

// The requirements a study judges its rows by: the user's, and for a
// ranking, unless lifted, that a variant follows each cycle at least as well
// as the base does (a sample spreads the inputs of one design rather than
// choosing one: its share that meets the requirements is the user's alone).
// `scope`: the own routes, followed as the cycles are.
void addDefaultRequirements(const StudyAsk& ask, std::vector<Requirement>& requirements,
                            const FigureScope& scope = {});

// What the study keeps for its outputs: a sensitivity compares with the
// base, a sensitivity or a sample keeps every row's numbers, and a page
// needs both, with the audits of a ranking's best to set against the base.
void keepForOutputs(const StudyAsk& ask, StudyOptions& options);

// Why a page cannot be made of a study of `variants` variants, or nullopt.
std::optional<std::string> refusedReport(std::size_t variants, const OptionNames& names);

}  // namespace hdfe::study
