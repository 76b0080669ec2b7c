#include "check/input_files.h"

#include <filesystem>
#include <functional>
#include <system_error>

#include "base/output.h"
#include "check/encoding.h"
#include "check/likely_mistakes.h"

namespace hdfe::check {
namespace {

using Kind = ValueKind;

Location locationOf(const ScannedLine& line, const Token& token) {
  return {line.number, token.column};
}

void add(Findings& findings, const ScannedFile& file, Location at, Severity severity,
         std::string code, std::string message) {
  findings.push_back({.file = file.name,
                      .line = at.line,
                      .column = at.column,
                      .severity = severity,
                      .code = std::move(code),
                      .message = std::move(message)});
}

// "'abc' is not a number (idle speed Nidle, rpm)"
void reportUnreadable(const ScannedFile& file, const ScannedLine& line, const Token& token,
                      Kind kind, const std::string& what, Findings& findings) {
  const char* expected = kind == Kind::Integer ? "a whole number" : "a number";
  add(findings, file, locationOf(line, token), Severity::Error, "unreadable-value",
      inQuotes(writtenText(line, token)) + " is not " + expected + " (" + what + ")");
}

bool readable(const Token& token, Kind kind) {
  if (kind == Kind::Text) return true;
  return kind == Kind::Integer ? readsAsInteger(token) : readsAsReal(token);
}

// Numbers alone after the values the read takes look like data that is
// lost; a word among them makes the rest a label or a comment ("3  3 s wait").
void reportExtraValues(const ScannedFile& file, const ScannedLine& line, std::size_t taken,
                       Findings& findings) {
  if (line.tokens.size() <= taken) return;
  for (std::size_t k = taken; k < line.tokens.size(); ++k) {
    if (!readsAsReal(line.tokens[k])) return;
  }
  const Token& extra = line.tokens[taken];
  std::string read;
  for (std::size_t k = 0; k < taken; ++k) {
    read += (k > 0 ? " " : "") + line.tokens[k].text;
  }
  const std::string subject =
      taken == 1 ? "only " + read + " is read"
                 : "only the first " + std::to_string(taken) + " values (" + read + ") are read";
  add(findings, file, locationOf(line, extra), Severity::Warning, "extra-values",
      subject + " from this line; " + inQuotes(writtenText(line, extra)) + " after " +
          (taken == 1 ? "it is ignored \u2014 write one value per line" : "them is ignored"));
}

// The names of the values a read takes from a line ("the gear"), worked out
// only when a finding needs them: most lines need none.
using ItemNames = std::function<std::vector<std::string>()>;

// The values after the `taken` values a read takes: a decimal comma among
// the values read, or else numbers that are lost.
void reportExtraOrComma(const ScannedFile& file, const ScannedLine& line, std::size_t taken,
                        const ItemNames& names, Findings& findings) {
  if (const std::optional<DecimalComma> comma = findDecimalComma(line, taken)) {
    add(findings, file, locationOf(line, line.tokens[comma->first]), Severity::Warning,
        "decimal-comma", decimalCommaMessage(line, *comma, names()));
    return;
  }
  reportExtraValues(file, line, taken, findings);
}

// A line holding nothing a read can take: only blanks and tabs.
bool holdsNothing(const ScannedLine& line) {
  return line.text.find_first_not_of(" \t") == std::string::npos;
}

std::string listed(const std::vector<std::string>& items) {
  std::string text;
  for (std::size_t k = 0; k < items.size(); ++k) {
    text += (k == 0 ? "" : k + 1 == items.size() ? " and " : ", ") + items[k];
  }
  return text;
}

// Items the read leaves without a value: the run goes on with what they
// held, which is rarely what was meant. `read` says what the run reads then.
void reportNoValue(const ScannedFile& file, const ScannedLine& line,
                   const std::vector<std::string>& items, const std::string& readAs,
                   Findings& findings) {
  std::string written = line.text;
  while (!written.empty() && (written.back() == ' ' || written.back() == '\t')) written.pop_back();
  add(findings, file, {line.number, 0}, Severity::Warning, "no-value",
      listed(items) + (items.size() == 1 ? " gets" : " get") + " no value from " +
          inQuotes(written) +
          ": a comma with nothing before it, a repeat count such as 3* without a value or a "
          "slash leaves an item unset, and the run reads " +
          readAs);
}

// A value the readers cannot read where the scan sees none amiss (text after
// a closing quote, a repeat count of 0).
void reportUnreadableRead(const ScannedFile& file, const ScannedLine& line, const LineRead& read,
                          const std::string& what, Findings& findings) {
  const ValuePlace& failed = read.place.failed;
  add(findings, file, {line.number, failed.column}, Severity::Error, "unreadable-value",
      (failed.line != 0 ? inQuotes(failed.text) : inQuotes(line.text)) + " cannot be read (" +
          what + ")");
}

// "the idle speed Nidle" of "idle speed Nidle, rpm": the item as a message
// names it in a sentence.
std::string theItem(const std::string& what) { return "the " + what.substr(0, what.find(", ")); }

// The one-item reads of the specification, engine, transmission and shift
// parameter files: each value starts a new line, lines without a value are
// passed over, the rest of a value's line is ignored.
class OneValueReads {
 public:
  OneValueReads(const ScannedFile& file, Findings& findings) : file_(file), findings_(findings) {}

  struct Value {
    const ScannedLine* line = nullptr;
    const Token* token = nullptr;  // null: a slash left the item unset
    bool readable = false;
    Location where() const { return token ? Location{line->number, token->column} : Location{}; }
  };

  // The next value, or nullopt at the end of the file (reported once).
  std::optional<Value> take(Kind kind, const std::string& what) {
    const std::vector<ScannedLine>& lines = file_.lines;
    while (next_ < lines.size() && holdsNothing(lines[next_])) ++next_;
    if (next_ == lines.size()) {
      if (!ended_) {
        add(findings_, file_, {}, Severity::Error, "end-of-file",
            "the file ends before the " + what + " (one value per line)");
      }
      ended_ = true;
      return std::nullopt;
    }
    const ScannedLine& line = lines[next_++];
    // The readers' own read of the line decides whether it gives a value.
    const LineRead read = readOneItem(line.text, kind);
    if (read.status == ReadStatus::Ok && !read.given[0]) {
      if (line.tokens.empty() && line.slash) {
        reportSlashFirst(line, kind, what);
      } else {
        reportNoValue(file_, line, {theItem(what)},
                      kind == Kind::Text ? "an empty name or text" : "0", findings_);
      }
      return Value{&line, nullptr, false};
    }
    const Token* first = line.tokens.empty() ? nullptr : &line.tokens.front();
    if (first != nullptr && !readable(*first, kind)) {
      reportUnreadable(file_, line, *first, kind, what, findings_);
      return Value{&line, first, false};
    }
    if (read.status != ReadStatus::Ok || first == nullptr) {
      reportUnreadableRead(file_, line, read, what, findings_);
      return Value{&line, first, false};
    }
    const Token& token = *first;
    if (kind != Kind::Text) {
      reportExtraOrComma(
          file_, line, 1, [&] { return std::vector<std::string>{theItem(what)}; }, findings_);
    } else if (const auto written = slashCutName(line, &token)) {
      findings_.push_back(slashCutFinding(file_.name, line, &token, *written, what));
    }
    return Value{&line, &token, true};
  }

 private:
  // A slash before any value leaves the item unset: a name is then blank, so
  // a file cannot be opened, and a category matches none.
  void reportSlashFirst(const ScannedLine& line, Kind kind, const std::string& what) {
    const auto written = slashCutName(line, nullptr);
    if (kind != Kind::Text || !written) return;
    Finding finding = slashCutFinding(file_.name, line, nullptr, *written, what);
    if (what != "vehicle name") finding.severity = Severity::Error;
    findings_.push_back(std::move(finding));
  }

  const ScannedFile& file_;
  Findings& findings_;
  std::size_t next_ = 0;
  bool ended_ = false;
};

// Passes over lines holding no value, as a read of one record line does.
const ScannedLine* nextRecordLine(const std::vector<ScannedLine>& lines, std::size_t& next) {
  while (next < lines.size() && lines[next].text.find_first_not_of(" \t") == std::string::npos) {
    ++next;
  }
  return next < lines.size() ? &lines[next++] : nullptr;
}

// One number of a record line: what it is and its unit.
struct Field {
  const char* name;
  const char* unit;
};

// Reads `fields.size()` reals from one record line; false (with an error)
// when one is unreadable or missing.
bool readRecordAsScanned(const ScannedFile& file, const ScannedLine& line,
                         const std::vector<Field>& fields, const std::string& record,
                         Findings& findings, ForeignSeparators* separators);

// Reads `fields.size()` reals from one record line as the readers do; false
// (with an error) when the readers refuse the line. The readers' verdict
// decides; the scan finds the words for it. `values` gets what the run reads.
bool readRecord(const ScannedFile& file, const ScannedLine& line, const std::vector<Field>& fields,
                const std::string& record, Findings& findings,
                ForeignSeparators* separators = nullptr, std::array<double, 3>* values = nullptr) {
  const LineRead read = readRealsOfLine(line.text, fields.size());
  if (values != nullptr) *values = read.reals;
  if (read.status == ReadStatus::Ok && !read.allGiven(fields.size())) {
    std::vector<std::string> unset;
    for (std::size_t k = 0; k < fields.size(); ++k) {
      if (!read.given[k]) unset.push_back(std::string("the ") + fields[k].name);
    }
    reportNoValue(file, line, unset, unset.size() == 1 ? "it as 0" : "them as 0", findings);
    return true;
  }
  const std::size_t before = findings.size();
  const bool scanned = readRecordAsScanned(file, line, fields, record, findings, separators);
  if (read.status == ReadStatus::Ok || !scanned) return scanned;
  // The scan saw nothing amiss, yet the readers refuse the line.
  if (findings.size() == before && read.status == ReadStatus::EndOfFile) {
    add(findings, file, {line.number, 0}, Severity::Error, "short-line",
        record + " holds fewer than its " + std::to_string(fields.size()) +
            " numbers; each needs them all on its own line");
  } else {
    reportUnreadableRead(file, line, read, record, findings);
  }
  return false;
}

bool readRecordAsScanned(const ScannedFile& file, const ScannedLine& line,
                         const std::vector<Field>& fields, const std::string& record,
                         Findings& findings, ForeignSeparators* separators) {
  for (std::size_t k = 0; k < fields.size(); ++k) {
    if (separators != nullptr && k < line.tokens.size() && separators->note(line, line.tokens[k])) {
      return false;
    }
    if (k == line.tokens.size()) {
      add(findings, file, {line.number, 0}, Severity::Error, "short-line",
          record + " holds only " + std::to_string(k) + " of its " + std::to_string(fields.size()) +
              " numbers: the " + fields[k].name + " (" + fields[k].unit +
              ") is missing; each needs them all on its own line");
      return false;
    }
    if (!readsAsReal(line.tokens[k])) {
      reportUnreadable(file, line, line.tokens[k], Kind::Real,
                       std::string(fields[k].name) + " of " + record + ", " + fields[k].unit,
                       findings);
      return false;
    }
  }
  reportExtraOrComma(
      file, line, fields.size(),
      [&] {
        std::vector<std::string> names;
        for (const Field& field : fields) names.push_back(std::string("the ") + field.name);
        return names;
      },
      findings);
  return true;
}

bool startsWithNumbers(const ScannedLine& line, std::size_t count) {
  if (line.tokens.size() < count) return false;
  for (std::size_t k = 0; k < count; ++k) {
    if (!readsAsReal(line.tokens[k])) return false;
  }
  return true;
}

std::string leadingText(const ScannedLine& line, std::size_t count) {
  std::string text;
  for (std::size_t k = 0; k < count && k < line.tokens.size(); ++k) {
    text += (k > 0 ? " " : "") + line.tokens[k].text;
  }
  return inQuotes(text);
}

}  // namespace

SpecFileValues checkSpecFile(const ScannedFile& file, Findings& findings) {
  SpecFileValues values;
  OneValueReads reads(file, findings);
  for (std::size_t k = 0; k < kSpecItems.size(); ++k) {
    const SpecItem& item = kSpecItems[k];
    const std::string what(item.what);
    const std::optional<OneValueReads::Value> value = reads.take(item.kind, what);
    if (!value) break;
    values.where[k] = value->where();
    if (!value->token || !value->readable) continue;
    if (item.kind == Kind::Text) values.text[k] = value->token->text;
    if (item.reachesResults) {
      checkResultsText(file.name, value->where(), what, value->token->text, findings);
    }
  }
  return values;
}

EngineFileValues checkEngineFile(const ScannedFile& file, Findings& findings) {
  EngineFileValues values;
  OneValueReads reads(file, findings);
  for (std::size_t k = 0; k < kEngineItems.size(); ++k) {
    const EngineItem& item = kEngineItems[k];
    const std::optional<OneValueReads::Value> value = reads.take(item.kind, std::string(item.what));
    if (!value) break;
    values.where[k] = value->where();
    if (item.kind == Kind::Text && value->token) values.text[k] = value->token->text;
  }
  return values;
}

TransmissionFileValues checkTransmissionFile(const ScannedFile& file, Findings& findings) {
  TransmissionFileValues values;
  OneValueReads reads(file, findings);
  // A count that cannot be read leaves no sound way to find the values after it.
  const auto count = [&](std::string_view what, std::vector<Location>& where) {
    const auto value = reads.take(Kind::Integer, std::string(what));
    if (value) where.push_back(value->where());
    std::int32_t n = 0;
    if (!value || !value->token || !value->readable || !readsAsInteger(*value->token, &n) ||
        n < 0) {
      return std::optional<std::int32_t>();
    }
    return std::optional(n);
  };
  const auto list = [&](std::int32_t n, std::string_view what, std::vector<Location>& where) {
    for (std::int32_t k = 1; k <= n; ++k) {
      const auto value = reads.take(Kind::Real, std::string(what) + " " + std::to_string(k));
      if (!value) return false;
      where.push_back(value->where());
    }
    return true;
  };
  for (std::size_t k = 0; k < kTransmissionItems.size(); ++k) {
    const TransmissionItem& item = kTransmissionItems[k];
    std::vector<Location>& where = values.where[k];
    if (!item.count) {
      const auto value = reads.take(item.kind, std::string(item.what));
      if (value) where.push_back(value->where());
      continue;
    }
    const auto n = count(item.list == nullptr ? item.what : item.countWhat, where);
    if (!n || (item.list != nullptr && !list(*n, item.what, where))) break;
  }
  return values;
}

ShiftParamValues checkShiftParamFile(const ScannedFile& file, Findings& findings) {
  ShiftParamValues values;
  OneValueReads reads(file, findings);
  for (std::size_t k = 0; k < kShiftParamItems.size(); ++k) {
    const ShiftParamItem& item = kShiftParamItems[k];
    const auto value = reads.take(item.kind, std::string(item.what));
    if (!value) break;
    values.where[k] = value->where();
    double factor = 0.0;
    if (value->token && value->readable && readsAsReal(*value->token, &factor)) {
      values.factor[k] = factor;
    }
  }
  return values;
}

namespace {

// The point lines from `next` on, each a speed and a torque first; the
// points whose every field reads are kept, numbered from 1 in the findings.
void readPoints(const ScannedFile& file, std::size_t& next, const std::vector<Field>& fields,
                std::string_view recordName, Findings& findings, ForeignSeparators& separators,
                std::vector<PointAt>& points) {
  std::int32_t number = 0;
  while (const ScannedLine* line = nextRecordLine(file.lines, next)) {
    const std::string record = std::string(recordName) + std::to_string(++number);
    std::array<double, 3> read{};
    if (!readRecord(file, *line, fields, record, findings, &separators, &read)) continue;
    const std::int32_t column = line->tokens.empty() ? 0 : line->tokens.front().column;
    points.push_back(PointAt{{line->number, column}, read[0], read[1]});
  }
}

}  // namespace

std::vector<PointAt> checkTorqueFile(const ScannedFile& file, Findings& findings) {
  std::vector<PointAt> points;
  if (file.lines.size() < 2) {
    add(findings, file, {}, Severity::Error, "end-of-file",
        "the file ends before its two header lines");
    return points;
  }
  // The two header lines are taken whole, whatever they hold.
  for (std::size_t k = 0; k < 2; ++k) {
    const ScannedLine& header = file.lines[k];
    if (!startsWithNumbers(header, 2)) continue;
    add(findings, file, locationOf(header, header.tokens.front()), Severity::Warning,
        "header-holds-data",
        "this line is read as a header but holds a point (" + leadingText(header, 2) +
            "): the curve has two header lines, so this point is not read");
  }
  std::size_t next = 2;
  ForeignSeparators separators(file, findings);
  readPoints(file, next, {{"speed", "rpm"}, {"torque", "N\u00b7m"}}, "point ", findings, separators,
             points);
  return points;
}

std::vector<PointAt> checkFuelMapFile(const ScannedFile& file, Findings& findings) {
  static const std::vector<Field> kMapFields{
      {"speed", "rpm"}, {"torque", "N\u00b7m"}, {"fuel rate", "l/h"}};
  std::vector<PointAt> points;
  ForeignSeparators separators(file, findings);
  std::size_t next = 0;
  // Two headers, each a one-item read of a word: an empty line does not count.
  bool shifted = false;
  for (std::int32_t k = 1; k <= 2; ++k) {
    const ScannedLine* header = nextRecordLine(file.lines, next);
    if (!header) {
      add(findings, file, {}, Severity::Error, "end-of-file",
          "the file ends before its two header lines and the idle line");
      return points;
    }
    if (!startsWithNumbers(*header, 3)) continue;
    shifted = true;
    add(findings, file, locationOf(*header, header->tokens.front()), Severity::Warning,
        "header-holds-data",
        "this line is read as header " + std::to_string(k) + " but holds data (" +
            leadingText(*header, 3) +
            "): the map needs two header lines before the idle line, so every line from "
            "here on is read one place early");
  }
  const ScannedLine* idle = nextRecordLine(file.lines, next);
  if (!idle) {
    add(findings, file, {}, Severity::Error, "end-of-file",
        "the file ends before the idle line (two numbers not used, then the idle fuel rate, "
        "l/h)");
    return points;
  }
  if (!readRecord(
          file, *idle,
          {{"first number", "not used"}, {"second number", "not used"}, {"idle fuel rate", "l/h"}},
          "the idle line", findings, &separators)) {
    // Lines in a foreign separator are counted together, so read them all.
    if (separators.noted())
      readPoints(file, next, kMapFields, "map point ", findings, separators, points);
    return points;
  }
  if (shifted) {
    add(findings, file, locationOf(*idle, idle->tokens.front()), Severity::Warning,
        "data-read-as-idle-line",
        "this map point is read as the idle line: its fuel rate " + idle->tokens[2].text +
            " l/h becomes the idle fuel rate and the point is lost");
  }
  readPoints(file, next, kMapFields, "map point ", findings, separators, points);
  return points;
}

ScheduleValues checkScheduleFile(const ScannedFile& file, std::int32_t seconds,
                                 const std::string& cycleName, Findings& findings) {
  ScheduleValues values;
  values.where.assign(static_cast<std::size_t>(seconds) + 1, Location{});
  values.gear.assign(static_cast<std::size_t>(seconds) + 1, 0);
  std::size_t next = 0;
  const ScannedLine* header = nextRecordLine(file.lines, next);
  if (!header) {
    add(findings, file, {}, Severity::Error, "end-of-file", "the file is empty");
    return values;
  }
  if (header->tokens.size() >= 2 && readsAsReal(header->tokens[0]) &&
      readsAsInteger(header->tokens[1])) {
    add(findings, file, locationOf(*header, header->tokens.front()), Severity::Warning,
        "header-holds-data",
        "this line is read as the header but holds the gear of a second (" +
            leadingText(*header, 2) +
            "): every gear after it is taken one second early; the file needs a header line");
  }
  ForeignSeparators separators(file, findings);
  for (std::int32_t i = 1; i <= seconds; ++i) {
    const ScannedLine* line = nextRecordLine(file.lines, next);
    if (!line) {
      add(findings, file, {}, Severity::Error, "end-of-file",
          "the schedule ends after " + std::to_string(i - 1) + " seconds; the " + cycleName +
              " cycle needs " + std::to_string(seconds) +
              " (one line per second after the header)");
      break;
    }
    values.secondsRead = i;
    // The readers' own read of the line decides; the time is never used.
    const LineRead read = readScheduleLine(line->text);
    if (read.status == ReadStatus::Ok) {
      values.gear[i] = read.integer;
      values.where[i] = {line->number, read.place.values[1].column};
      if (!read.given[1]) {
        reportNoValue(file, *line, {"the gear of second " + std::to_string(i)}, "gear 0", findings);
      } else if (line->tokens.size() >= 2 && line->tokens[1].column == values.where[i].column) {
        reportExtraOrComma(
            file, *line, 2,
            [] {
              return std::vector<std::string>{"the second", "the gear"};
            },
            findings);
      }
      continue;
    }
    if (line->tokens.size() == 1 && separators.note(*line, line->tokens[0])) continue;
    if (line->tokens.size() < 2) {
      add(findings, file, {line->number, 0}, Severity::Error, "short-line",
          "the line holds no gear number (second " + std::to_string(i) + ")");
      continue;
    }
    const Token& gear = line->tokens[1];
    if (!readsAsInteger(gear, &values.gear[i])) {
      reportUnreadable(file, *line, gear, Kind::Integer, "gear of second " + std::to_string(i),
                       findings);
      continue;
    }
    // The scan sees a gear, yet the readers cannot read the line.
    reportUnreadableRead(file, *line, read, "gear of second " + std::to_string(i), findings);
  }
  return values;
}

void checkResultsText(const std::string& file, Location where, const std::string& what,
                      const std::string& text, Findings& findings) {
  const auto warn = [&](const std::string& why) {
    findings.push_back({.file = file,
                        .line = where.line,
                        .column = where.column,
                        .severity = Severity::Warning,
                        .code = "encoding",
                        .message = "the " + what + " " + inQuotes(text) + why});
  };
  if (looksLikeUtf8(text)) {
    warn(" is UTF-8 text; the results file is Shift_JIS and would carry it as other characters" +
         (where.line > 0 ? " \u2014 save " + file + " in Shift_JIS" : std::string()));
  } else if (!isShiftJis(text)) {
    warn(" is not valid Shift_JIS; the results file would carry these bytes unchanged");
  }
}

std::string unopenedReason(const std::string& name, const std::string& path) {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  if (!std::filesystem::exists(status)) {
    if (path != name) {
      return "there is no such file " + inQuotes(path) +
             " (names are taken in the specification file's folder)";
    }
    return "there is no such file (names are relative to the folder hdfe runs in)";
  }
  if (std::filesystem::is_directory(status)) return "it is a folder";
  if (!std::filesystem::is_regular_file(status)) return "it is not a regular file";
  return "it cannot be read";
}

void reportUnopened(const ScannedFile& file, const std::string& what, const std::string& referrer,
                    Location where, Findings& findings) {
  const std::string reason = unopenedReason(file.name, file.path);
  // A name cut at an unquoted slash is already reported where it is written.
  if (explainUnopenedBySlash(findings, referrer, where.line, where.column,
                             inQuotes(file.name) + ": " + reason)) {
    return;
  }
  const std::string message = "cannot open the " + what + " " + inQuotes(file.name) + ": " + reason;
  findings.push_back({.file = referrer.empty() ? file.name : referrer,
                      .line = where.line,
                      .column = where.column,
                      .severity = Severity::Error,
                      .code = "cannot-open",
                      .message = message});
}

}  // namespace hdfe::check
