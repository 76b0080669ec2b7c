#pragma once
// A vehicle's input values by study key, as its specification, engine and
// transmission files hold them, and what differs between two vehicles.

#include <string>
#include <vector>

#include "input/input_files.h"

namespace hdfe::study {

struct KeyedValue {
  std::string key;    // the study key, e.g. "final_ratio"
  std::string value;  // as the study shows it: numbers as the shortest text
                      // that reads back as the same double, lists blank-separated
};

// Every value of the vehicle's three files, in key order; the files are read
// as the readers read them, names inside them in the folder of `files`. The
// values of a file that does not read are left out.
std::vector<KeyedValue> keyedValues(const std::string& specName, const InputFiles& files);

struct ValueDifference {
  std::string key;
  std::string a;  // empty where the vehicle has no such value
  std::string b;
};

// The keys whose values differ between two vehicles, in key order.
std::vector<ValueDifference> differingValues(const std::vector<KeyedValue>& a,
                                             const std::vector<KeyedValue>& b);

}  // namespace hdfe::study
