#pragma once
// The design space of an optimisation: the values the optimiser may change,
// each a dimension of its decision vector, and how a decision vector becomes
// the changes of a study variant.
//
// A free value moves continuously between its bounds (--free KEY=LO:HI), or
// over the decimal steps of a range (--free KEY=LO:HI:STEP) or a list of
// choices (--choose KEY=a,b,c), which are whole-number dimensions indexing
// the values. A key holding a whole number is a whole-number dimension over
// its bounds. Each gear ratio can be free on its own (main_ratio_2,
// sub_ratio_1): it changes one element of the gearbox's ratio list.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "study/file_values.h"
#include "study/keys.h"

namespace hdfe::optimize {

struct Dimension {
  std::string name;                      // as typed: final_ratio, main_ratio_3
  const study::StudyKey* key = nullptr;  // the key whose value it changes
  std::int32_t gear = 0;                 // a ratio list's element, from 1; 0: the whole key
  double low = 0.0;                      // bounds of the decision value
  double high = 0.0;
  bool whole = false;                // a whole-number dimension
  std::vector<study::Value> values;  // indexed by the decision value; empty: the value itself
};

struct DesignSpace {
  // The continuous dimensions first, then the whole-number ones: the
  // optimiser takes the last dimensions of a decision vector as integers.
  std::vector<Dimension> dimensions;
  std::size_t wholeCount = 0;
  // The keys the variants change, in key order: the study table's columns.
  std::vector<const study::StudyKey*> columns;
};

// Reads the --free and --choose options; a malformed option, bounds the
// wrong way round, a key that holds no number for --free, an unknown key, a
// gear the base gearbox does not have or a key given twice throws FatalStop
// naming the option. `base` tells the number of gears.
DesignSpace parseDesign(const std::vector<std::string>& free,
                        const std::vector<std::string>& choose, const study::BaseFiles& base);

// The changes of one decision vector. A gear ratio list whose ratios do not
// fall strictly from the first gear to the last gets `disorder` above 0: the
// sum of the rises, relative to the ratios. A gear beyond the gearbox's
// ratios (another gearbox chosen) sets `problem`.
struct Decoded {
  study::Assignment changes;
  double disorder = 0.0;
  std::string problem;
};

Decoded decode(const DesignSpace& space, const std::vector<double>& x,
               const study::BaseFiles& base);

// The decision value of a whole-number dimension as an index or a number:
// the nearest whole number within the bounds.
std::int64_t wholeValue(const Dimension& dimension, double x);

// Each dimension's decision value as the user reads it: the number, or the
// chosen value as the study table shows it.
std::string shownValue(const Dimension& dimension, double x);

}  // namespace hdfe::optimize
