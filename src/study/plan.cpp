/*
 * Turns a study's inputs into a plan of variants and makes each variant from its position. --vary
 * options are parsed into axes, where numeric ranges are expanded by exact decimal arithmetic on
 * scaled integers, and a variants file is read as CSV into a header of keys and rows of optional
 * values. StudyPlan combines these, or takes given or sampled variants, checks for repeated keys
 * and the one-billion bound, and later decodes any index into a file row, a grid cell, its values
 * and its name. Refusals go through inputFailure, naming the file, line and column or the option.
 */
#include "study/plan.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <set>

#include "base/failure.h"
#include "study/csv.h"
#include "study/expression_text.h"

namespace hdfe::study {
namespace {

// The bound on a whole study, grid times rows; the constructor checks it by division so that the
// product never overflows size_t.
constexpr std::size_t kMaxVariants = 1'000'000'000;
// At most 17 digits in all, so units stays below 10^17 and fits an int64 before any rescaling.
constexpr int kMaxDecimalDigits = 17;

// A plain decimal number as an integer count of 10^-digits.
struct Decimal {
  std::int64_t units = 0;
  int digits = 0;
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Accepts an optional sign, digits and at most one point, nothing else: no exponent, blanks or
// grouping. Example: '-2.50' gives units -250 and digits 2, '1.' gives 1 with 0 digits and '.5'
// gives 5 with 1; a text with no digit, such as '.' or '-', is refused, as is an 18th digit.
bool parseDecimal(std::string_view text, Decimal& decimal) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  int total = 0;
  bool point = false;
  decimal = {};
  for (const char c : text) {
    if (c == '.' && !point) {
      point = true;
    } else if (isDigit(c) && total < kMaxDecimalDigits) {
      decimal.units = decimal.units * 10 + (c - '0');
      ++total;
      if (point) ++decimal.digits;
    } else {
      return false;
    }
  }
  if (total == 0) return false;
  if (negative) decimal.units = -decimal.units;
  return true;
}

// The same number counted in 10^-digits, false when it would not fit.
bool rescale(Decimal& decimal, int digits) {
  // Example: 1.5, held as (15, 1), rescaled to 3 digits becomes (1500, 3); each multiplication is
  // checked against the int64 bounds first.
  for (; decimal.digits < digits; ++decimal.digits) {
    if (decimal.units > std::numeric_limits<std::int64_t>::max() / 10 ||
        decimal.units < std::numeric_limits<std::int64_t>::min() / 10) {
      return false;
    }
    decimal.units *= 10;
  }
  return true;
}

// Built by appending: GCC 12 warns wrongly (-Wrestrict) on string inserts
// and additions here.
std::string decimalText(std::int64_t units, int digits) {
  // Pads the magnitude with zeros to at least digits + 1 characters, so there is always a digit
  // before the point. Example: units -5 and digits 2 pad '5' to '005' and give '-0.05'; units 250
  // and digits 2 give '2.50', the trailing zero kept.
  const std::string magnitude = std::to_string(units < 0 ? -units : units);
  const std::size_t fraction = static_cast<std::size_t>(digits);
  const std::size_t width = std::max(magnitude.size(), fraction + 1);
  const std::string padded = std::string(width - magnitude.size(), '0').append(magnitude);
  std::string text(units < 0 ? "-" : "");
  text.append(padded, 0, width - fraction);
  if (fraction > 0) text.append(1, '.').append(padded, width - fraction, fraction);
  return text;
}

// Every separator makes a cut, so the result has at least one part: an empty text gives one empty
// part, and 'a,,b' gives 'a', '' and 'b'.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    const std::size_t end = text.find(separator);
    parts.push_back(text.substr(0, end));
    if (end == std::string_view::npos) return parts;
    text.remove_prefix(end + 1);
  }
}

// Zero-fills on the left up to width: padded(7, 3) is '007'; a longer number is left whole.
std::string padded(std::size_t number, std::size_t width) {
  std::string text = std::to_string(number);
  if (text.size() < width) text.insert(0, width - text.size(), '0');
  return text;
}

// Each column name is trimmed, and a repeated one, 'name' included, is refused. The name column's
// index is kept aside, and every other column must be a known key, appended to table.keys in
// column order so that keys and a row's values line up.
void readHeader(const CsvRecord& header, const std::string& fileName, VariantTable& table,
                std::optional<std::size_t>& nameColumn) {
  std::set<std::string> seen;
  for (std::size_t c = 0; c < header.size(); ++c) {
    const CsvField& field = header[c];
    const std::string where =
        fileName + ":" + std::to_string(field.line) + ":" + std::to_string(field.column) + ": ";
    const std::string name(trimmed(field.text));
    if (!seen.insert(name).second)
      inputFailure(where + "the column " + quotedText(name) + " is repeated");
    if (name == "name") {
      nameColumn = c;
      continue;
    }
    const StudyKey* key = findKey(name);
    if (key == nullptr) {
      inputFailure(where + "unknown key " + quotedText(name) +
                   " (hdfe-study --keys lists the keys)");
    }
    table.keys.push_back(key);
  }
}

// keyIndex counts only key columns, skipping the name column, so it follows table.keys; the caller
// has already checked the row against the header's width. A blank cell becomes an empty optional,
// which keeps the base vehicle's value. Names are checked for use as file names and, through the
// set shared across rows, for repeats.
void readRow(const CsvRecord& record, const std::string& fileName,
             std::optional<std::size_t> nameColumn, std::set<std::string>& names,
             VariantTable& table) {
  std::vector<std::optional<Value>> row;
  std::size_t keyIndex = 0;
  for (std::size_t c = 0; c < record.size(); ++c) {
    const CsvField& field = record[c];
    const std::string where =
        fileName + ":" + std::to_string(field.line) + ":" + std::to_string(field.column) + ": ";
    if (nameColumn == c) {
      const std::string name(trimmed(field.text));
      if (const std::string problem = nameProblem(name); !problem.empty()) {
        inputFailure(where + "name " + quotedText(name) + ": " + problem);
      }
      if (!names.insert(name).second)
        inputFailure(where + "the name " + quotedText(name) + " is repeated");
      table.names.push_back(name);
      continue;
    }
    const StudyKey& key = *table.keys[keyIndex++];
    if (trimmed(field.text).empty()) {
      row.emplace_back();
      continue;
    }
    Value value;
    if (const std::string problem = parseValue(key, field.text, value); !problem.empty()) {
      inputFailure(where + std::string(key.name) + ": " + problem);
    }
    row.emplace_back(std::move(value));
  }
  table.rows.push_back(std::move(row));
}

bool allDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), isDigit);
}

// Two small whole numbers for a key that holds a real, such as
// final_ratio=4,1, are far more likely one value written with a decimal
// comma than two values: the study warns, naming the ways to say either.
std::string decimalCommaWarning(const StudyKey& key, const std::vector<std::string_view>& elements,
                                const std::string& what) {
  // Warns only for a real key with exactly two elements, both plain digit strings, the first of
  // one or two digits. '4,1' and '12,5' warn; '120,5', '4.0,1' and '4,1,2' do not. The result is a
  // warning shown beside the values, not a refusal.
  if (key.kind != ValueKind::Real || elements.size() != 2) return {};
  const std::string first(trimmed(elements[0]));
  const std::string second(trimmed(elements[1]));
  if (!allDigits(first) || !allDigits(second) || first.size() > 2) return {};
  const std::string name(key.name);
  return what + quotedText(first + "," + second) + " looks like a decimal comma and makes two " +
         "variants, " + first + " and " + second + "; write " + name + "=" + first + "." + second +
         " for one value, or " + name + "=" + first + ".0," + second + ".0 for two";
}

}  // namespace

namespace {

// A range as counts of 10^-digits: its first value, its step and how many
// values it has.
struct Range {
  std::int64_t start = 0;
  std::int64_t step = 0;
  int digits = 0;
  std::uint64_t count = 0;
};

// All three numbers are brought to the most decimal places among them, so the arithmetic is exact
// in integers. The count is the whole number of steps that fit, plus one, so a stop off the step
// is not reached. '0.1:0.3:0.1' is 1, 3 and 1 tenths with count 3; '0:1:0.3' is 0, 10 and 3 tenths
// with count 10 / 3 + 1 = 4, that is 0.0 to 0.9.
Range parseRange(std::string_view range) {
  const std::vector<std::string_view> parts = split(range, ':');
  const std::string what = "the range " + quotedText(range);
  if (parts.size() != 3) inputFailure(what + " is not start:stop:step");
  Decimal start, stop, step;
  if (!parseDecimal(trimmed(parts[0]), start) || !parseDecimal(trimmed(parts[1]), stop) ||
      !parseDecimal(trimmed(parts[2]), step)) {
    inputFailure(what + " needs plain decimal numbers");
  }
  const int digits = std::max({start.digits, stop.digits, step.digits});
  if (!rescale(start, digits) || !rescale(stop, digits) || !rescale(step, digits)) {
    inputFailure(what + " has too many digits");
  }
  // A zero step would never reach its stop and would divide by zero in the count below.
  if (step.units == 0) inputFailure(what + " has a step of 0");
  // A start equal to its stop passes either way and gives a single value.
  if ((step.units > 0 && stop.units < start.units) ||
      (step.units < 0 && stop.units > start.units)) {
    inputFailure(what + " steps away from its stop");
  }
  // Distances are taken as unsigned magnitudes, so the division below works the same way for
  // falling ranges.
  const std::uint64_t span = static_cast<std::uint64_t>(
      stop.units > start.units ? stop.units - start.units : start.units - stop.units);
  const std::uint64_t stride =
      static_cast<std::uint64_t>(step.units > 0 ? step.units : -step.units);
  return {start.units, step.units, digits, span / stride + 1};
}

}  // namespace

// The count is checked before the vector is filled, so an oversized range costs no memory. Each
// value is start + k * step, written with the range's decimal places: '0:1:0.3' gives '0.0',
// '0.3', '0.6' and '0.9'.
std::vector<std::string> expandRange(std::string_view range, std::size_t maxValues) {
  const Range parsed = parseRange(range);
  if (parsed.count > maxValues) {
    inputFailure("the range " + quotedText(range) + " has more than " + std::to_string(maxValues) +
                 " values");
  }
  std::vector<std::string> values;
  for (std::uint64_t k = 0; k < parsed.count; ++k) {
    values.push_back(
        decimalText(parsed.start + static_cast<std::int64_t>(k) * parsed.step, parsed.digits));
  }
  return values;
}

// An option as a message quotes it: a long one is cut.
std::string shownOption(std::string_view option) {
  // Cuts at 100 bytes and adds an ellipsis, so a very long option does not flood a message.
  constexpr std::size_t kShown = 100;
  if (option.size() <= kShown) return std::string(option);
  return std::string(option.substr(0, kShown)).append("\u2026");
}

VaryAxis parseVary(std::string_view option, std::size_t heldBefore, std::string_view optionName) {
  const std::string what = std::string(optionName) + " " + shownOption(option) + ": ";
  const auto tooMany = [&] {
    inputFailure(what + "more than " + std::to_string(kMaxVaryValues) + " values" +
                 (heldBefore > 0 ? " with the earlier --vary options" : ""));
  };
  // Refused at once when earlier options already fill the bound, before this option is even split.
  if (heldBefore >= kMaxVaryValues) tooMany();
  const std::size_t equals = option.find('=');
  if (equals == std::string_view::npos) inputFailure(what + "expected KEY=VALUES");
  const std::string name(trimmed(option.substr(0, equals)));
  VaryAxis axis;
  axis.key = findKey(name);
  if (axis.key == nullptr) {
    inputFailure(what + "unknown key " + quotedText(name) + " (hdfe-study --keys lists the keys)");
  }
  // Split on every comma. A numeric element holding a colon is a range and any other element is
  // one value, each read by parseValue for the key's kind. Example: 'final_ratio=3.5,4:4.2:0.1'
  // gives 3.5, 4.0, 4.1 and 4.2.
  const std::vector<std::string_view> elements = split(option.substr(equals + 1), ',');
  // The warning is judged on the raw elements, before any of them is parsed.
  axis.warning = decimalCommaWarning(*axis.key, elements, what);
  for (const std::string_view element : elements) {
    // held counts the values of earlier options and those already taken from this one, so the
    // bound covers all of the study's --vary options together.
    const std::size_t held = heldBefore + axis.values.size();
    if (held >= kMaxVaryValues) tooMany();
    std::vector<std::string> texts;
    if (isNumeric(*axis.key) && element.find(':') != std::string_view::npos) {
      const std::string_view range = trimmed(element);
      // With values already held, the range's count is checked against what remains before
      // expanding. With none held, expandRange's own bound of kMaxVaryValues makes the same check.
      if (held > 0 && parseRange(range).count > kMaxVaryValues - held) tooMany();
      texts = expandRange(range);
    } else {
      texts.emplace_back(element);
    }
    for (const std::string& text : texts) {
      Value value;
      if (const std::string problem = parseValue(*axis.key, text, value); !problem.empty()) {
        inputFailure(what + problem);
      }
      axis.values.push_back(std::move(value));
    }
  }
  return axis;
}

VariantTable readVariantTable(std::istream& in, const std::string& fileName) {
  std::vector<CsvRecord> records = readCsv(in, fileName);
  // Drops records of one empty field, the blank lines, so that they neither serve as the header
  // nor count as rows.
  std::erase_if(records, [](const CsvRecord& r) { return r.size() == 1 && r[0].text.empty(); });
  if (records.empty()) inputFailure(fileName + ": no header line of keys");
  VariantTable table;
  std::optional<std::size_t> nameColumn;
  readHeader(records.front(), fileName, table, nameColumn);
  std::set<std::string> names;
  for (std::size_t r = 1; r < records.size(); ++r) {
    const CsvRecord& record = records[r];
    // Every row must have exactly as many fields as the header, which keeps readRow's key index
    // within table.keys.
    if (record.size() != records.front().size()) {
      inputFailure(fileName + ":" + std::to_string(record.front().line) + ": " +
                   std::to_string(record.size()) + " fields, the header has " +
                   std::to_string(records.front().size()));
    }
    readRow(record, fileName, nameColumn, names, table);
  }
  if (table.rows.empty()) inputFailure(fileName + ": no variants below the header");
  return table;
}

// Columns are the file's keys followed by the --vary keys, the layout variant() fills. A key given
// twice, in the file and in a --vary or in two --vary options, is refused by pointer identity,
// since every key pointer comes from the one key list.
StudyPlan::StudyPlan(std::vector<VaryAxis> axes, std::optional<VariantTable> table)
    : axes_(std::move(axes)), table_(std::move(table)) {
  if (table_) columns_ = table_->keys;
  for (const VaryAxis& axis : axes_) columns_.push_back(axis.key);
  std::set<const StudyKey*> seen;
  for (const StudyKey* key : columns_) {
    if (!seen.insert(key).second) inputFailure(std::string(key->name) + " is varied twice");
  }
  for (const VaryAxis& axis : axes_) {
    if (axis.values.empty()) inputFailure(std::string(axis.key->name) + " has no values");
    // Checked by division before each multiplication, so the product cannot overflow; an empty
    // axis is refused first, so the divisor is never 0. Example: axes of 10 and 20 values give a
    // grid of 200, and a file of 3 rows makes 600 variants.
    if (gridSize_ > kMaxVariants / axis.values.size()) inputFailure("more than 1e9 variants");
    gridSize_ *= axis.values.size();
  }
  // Without a file, the grid counts as one row of its own.
  const std::size_t rows = table_ ? table_->rows.size() : 1;
  if (gridSize_ > kMaxVariants / rows) inputFailure("more than 1e9 variants");
  size_ = gridSize_ * rows;
}

StudyPlan::StudyPlan(std::vector<const StudyKey*> columns, std::vector<Variant> variants)
    : given_(std::move(variants)), columns_(std::move(columns)) {
  // Given variants are taken as they are; gridSize_ stays 1 and no axes are held.
  size_ = given_.size();
}

StudyPlan::StudyPlan(SamplePlan samples) : samples_(std::move(samples)) {
  std::set<const StudyKey*> seen;
  for (const SampleAxis& axis : samples_->axes) {
    if (!seen.insert(axis.key).second)
      inputFailure(std::string(axis.key->name) + " is sampled twice");
    columns_.push_back(axis.key);
  }
  size_ = samples_->count;
}

Variant StudyPlan::variant(std::size_t index) const {
  // Given variants are returned by position, so index must be below their count.
  if (!given_.empty()) return given_[index];
  if (samples_) {
    // Each variant from its own generator: the same values whatever the
    // order or the thread in which variants are made.
    Variant variant;
    // Named 's' and the index counted from 1, padded to the number of digits of the size: with 250
    // samples, index 6 is 's007'.
    variant.name = std::string(1, 's').append(padded(index + 1, std::to_string(size_).size()));
    VariantRandom random(samples_->seed, index);
    for (const SampleAxis& axis : samples_->axes) {
      const Value value = draw(axis, random);
      variant.values.emplace_back(value);
      variant.changes.emplace_back(axis.key, value);
    }
    return variant;
  }
  Variant variant;
  // The index splits into a file row and a grid cell, and the cell is read as a mixed-radix number
  // whose last digit belongs to the last axis. Example: axes of 2 and 3 values (grid 6) with a
  // two-row file make index 10 row 1, cell 4. The last axis takes 4 % 3 = 1, then cell 1 gives the
  // first axis 1 % 2 = 1.
  const std::size_t row = index / gridSize_;
  std::size_t cell = index % gridSize_;
  // The row's values fill the first columns, one per file key, with empty cells kept empty; the
  // axes' values follow at tableColumns + a.
  if (table_) variant.values = table_->rows[row];
  const std::size_t tableColumns = variant.values.size();
  variant.values.resize(columns_.size());
  for (std::size_t a = axes_.size(); a-- > 0;) {
    const std::vector<Value>& values = axes_[a].values;
    variant.values[tableColumns + a] = values[cell % values.size()];
    cell /= values.size();
  }
  // Only set values become changes, so an empty cell of the file leaves that key at the base
  // vehicle's value.
  for (std::size_t c = 0; c < columns_.size(); ++c) {
    if (variant.values[c]) variant.changes.emplace_back(columns_[c], *variant.values[c]);
  }
  // Without a name column the name is 'v' and the padded position. A named row with no grid takes
  // the row's own name. Otherwise it is the row's name, a dash and the padded position in the
  // grid: with rows 'a' and 'b' and a grid of 12, index 13 is 'b-02'.
  const bool named = table_ && !table_->names.empty();
  if (!named) {
    variant.name = std::string(1, 'v').append(padded(index + 1, std::to_string(size_).size()));
  } else if (gridSize_ == 1) {
    variant.name = table_->names[row];
  } else {
    variant.name = std::string(table_->names[row])
                       .append(1, '-')
                       .append(padded(index % gridSize_ + 1, std::to_string(gridSize_).size()));
  }
  return variant;
}

// Checks run in order, and the first problem found is the one reported. The explicit length 4 puts
// the embedded NUL into the searched set, and the length bound counts bytes.
std::string nameProblem(std::string_view name) {
  if (name.empty()) return "empty";
  if (name == "." || name == "..") return "not a file name";
  if (name.find_first_of(std::string_view("/\0\r\n", 4)) != std::string_view::npos) {
    return "a slash or control character cannot be part of a file name";
  }
  if (name.size() > 200) return "longer than 200 characters";
  return {};
}

}  // namespace hdfe::study
