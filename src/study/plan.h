#pragma once
// The variants of a study: a grid of --vary value lists, explicit rows of a
// variants file, or every row of the file combined with the grid. The study
// order: file rows first to last, and within a row the grid with the first
// --vary key changing slowest and the last one fastest. Variants are made
// from their position on demand, so a study of any size takes no memory per
// variant.

#include <cstddef>
#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "study/file_values.h"
#include "study/keys.h"
#include "study/sampling.h"

namespace hdfe::study {

struct VaryAxis {
  const StudyKey* key = nullptr;
  std::vector<Value> values;
  // Set when the values look like a mistake the user should see: two whole
  // numbers for a real key (final_ratio=4,1) look like a decimal comma.
  std::string warning;
};

// The --vary options of a study hold at most these many values in all, the
// bound of one range too: each value is held for the whole study.
inline constexpr std::size_t kMaxVaryValues = 1'000'000;

// Reads one --vary option: KEY=a,b,c, where a numeric element may also be a
// range start:stop:step (inclusive, stepping in decimal so that 0.1 steps
// give 0.3 exactly as typed). `heldBefore` values of earlier --vary options
// count towards kMaxVaryValues; a list beyond it is refused before its
// values are made. A refusal throws FatalStop naming the option as
// `optionName` (another tool reads its value lists the same way).
VaryAxis parseVary(std::string_view option, std::size_t heldBefore = 0,
                   std::string_view optionName = "--vary");

// The values of a range, each as the decimal text it stands for; a range of
// more than `maxValues` is refused before any is made.
std::vector<std::string> expandRange(std::string_view range,
                                     std::size_t maxValues = kMaxVaryValues);

// A variants file: a header of keys and an optional `name` column, then one
// variant a row. An empty cell keeps the base vehicle's value.
struct VariantTable {
  std::vector<const StudyKey*> keys;
  std::vector<std::string> names;  // empty without a name column
  std::vector<std::vector<std::optional<Value>>> rows;
};

VariantTable readVariantTable(std::istream& in, const std::string& fileName);

struct Variant {
  std::string name;
  std::vector<std::optional<Value>> values;  // one per column of the plan
  Assignment changes;
};

// Random variants: `count` of them, each key of `axes` drawn for each.
struct SamplePlan {
  std::vector<SampleAxis> axes;
  std::size_t count = 0;
  std::uint64_t seed = 1;
};

class StudyPlan {
 public:
  StudyPlan(std::vector<VaryAxis> axes, std::optional<VariantTable> table);
  // Variants given one by one over the keys `columns` (a sensitivity study).
  StudyPlan(std::vector<const StudyKey*> columns, std::vector<Variant> variants);
  explicit StudyPlan(SamplePlan samples);

  std::size_t size() const { return size_; }
  // The varied keys as columns: the file's keys, then the --vary keys.
  const std::vector<const StudyKey*>& columns() const { return columns_; }
  Variant variant(std::size_t index) const;
  // The --vary axes, none for given or sampled variants. Variant i lies at
  // position i % gridSize() of the grid, whose last axis changes fastest;
  // i / gridSize() is its row of the variants file.
  const std::vector<VaryAxis>& axes() const { return axes_; }
  std::size_t gridSize() const { return gridSize_; }
  bool sampled() const { return samples_.has_value(); }

 private:
  std::vector<VaryAxis> axes_;
  std::optional<VariantTable> table_;
  std::vector<Variant> given_;
  std::optional<SamplePlan> samples_;
  std::vector<const StudyKey*> columns_;
  std::size_t gridSize_ = 1;
  std::size_t size_ = 0;
};

// A variant's name must serve as a file name of --results.
std::string nameProblem(std::string_view name);

}  // namespace hdfe::study
