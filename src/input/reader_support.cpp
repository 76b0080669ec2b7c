#include "input/reader_support.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <ios>
#include <numeric>
#include <sstream>
#include <streambuf>
#include <utility>

#include "base/failure.h"
#include "input/file_names.h"
#include "input/readers.h"

namespace hdfe {
inline namespace input {
namespace {

// Lines holding only blanks and tabs carry no value and are passed over.
bool holdsNoValue(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t'; });
}

// Editors on Windows start UTF-8 files with a byte order mark; it would
// otherwise become part of the first value (a vehicle name, a file name).
std::string withoutByteOrderMark(std::string text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
  return text;
}

// A regular file's bytes; false when it cannot be read or is not a regular
// file. Opened without blocking so that a FIFO without a writer is refused
// rather than waited on.
#ifdef _WIN32
// Windows has no FIFOs to wait on; binary, so that CR LF reaches the reader.
constexpr int kReadFlags = O_RDONLY | O_BINARY;
#else
constexpr int kReadFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;
#endif

// Counts lines and their lengths as the bytes come, so that a read stops
// at the first byte beyond a bound.
class BoundedText {
 public:
  BoundedText(const std::string& name, InputKind kind) : name_(name), bounds_(boundsOf(kind)) {}

  void append(std::string& content, const char* bytes, std::size_t count) {
    for (std::size_t k = 0; k < count; ++k) {
      if (lineLength_ == 0 && ++lines_ > bounds_.lines) {
        refuse("more than " + std::to_string(bounds_.lines) + " lines");
      }
      if (bytes[k] == '\n') {
        lineLength_ = 0;
        continue;
      }
      // A carriage return before the line feed is not part of the line.
      if (++lineLength_ > kMaxLineLength + (bytes[k] == '\r' ? 1 : 0)) {
        inputFailure(" Input line too long [ " + name_ + " ]: line " + std::to_string(lines_) +
                         " is longer than " + std::to_string(kMaxLineLength) + " characters",
                     InputLocation{name_, lines_, 0, {}});
      }
    }
    if (content.size() + count > bounds_.bytes) {
      refuse("more than " + std::to_string(bounds_.bytes) + " bytes by line " +
             std::to_string(lines_));
    }
    content.append(bytes, count);
  }

 private:
  [[noreturn]] void refuse(const std::string& what) const {
    inputFailure(" Input file too large [ " + name_ + " ]: " + what + ", far more than any " +
                     bounds_.kind + " holds",
                 InputLocation{name_, lines_, 0, {}});
  }

  const std::string& name_;
  InputBounds bounds_;
  std::int32_t lines_ = 0;
  std::size_t lineLength_ = 0;
};

bool readRegularFile(const std::string& name, InputKind kind, std::string& content) {
  const int fd = ::open(name.c_str(), kReadFlags);
  if (fd < 0) return false;
  struct stat status {};
  bool ok = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
  BoundedText bounded(name, kind);
  char buffer[65536];
  try {
    while (ok) {
      const ssize_t got = ::read(fd, buffer, sizeof buffer);
      if (got > 0) {
        bounded.append(content, buffer, static_cast<std::size_t>(got));
      } else if (got == 0) {
        break;
      } else if (errno != EINTR) {
        ok = false;
      }
    }
  } catch (...) {
    ::close(fd);
    throw;
  }
  ::close(fd);
  return ok;
}

// The order of positions first..last by (key, second), when no two pairs are
// equal and none holds a NaN.
bool distinctOrder(const std::vector<double>& key, const std::vector<double>* second,
                   std::int32_t first, std::int32_t last, std::vector<std::int32_t>& order) {
  if (last <= first) return false;
  const auto isNaN = [&](std::int32_t p) {
    return std::isnan(key[p]) || (second != nullptr && std::isnan((*second)[p]));
  };
  order.resize(static_cast<std::size_t>(last - first + 1));
  std::iota(order.begin(), order.end(), first);
  if (std::any_of(order.begin(), order.end(), isNaN)) return false;
  const auto before = [&](std::int32_t a, std::int32_t b) {
    if (key[a] != key[b]) return key[a] < key[b];
    return second != nullptr && (*second)[a] < (*second)[b];
  };
  std::sort(order.begin(), order.end(), before);
  return std::adjacent_find(order.begin(), order.end(), [&](std::int32_t a, std::int32_t b) {
           return !before(a, b);
         }) == order.end();
}

void applyOrder(std::vector<double>& values, const std::vector<std::int32_t>& order,
                std::int32_t first) {
  std::vector<double> ordered(order.size());
  for (std::size_t k = 0; k < order.size(); ++k) ordered[k] = values[order[k]];
  std::copy(ordered.begin(), ordered.end(), values.begin() + first);
}

}  // namespace

InputBounds boundsOf(InputKind kind) {
  switch (kind) {
    case InputKind::Values:
      return {1u << 20, 20'000, "specification, engine, transmission or shift parameter file"};
    case InputKind::TorqueCurve:
      return {4u << 20, 4 * kMaxTorquePoints, "torque curve file"};
    case InputKind::FuelMap:
      return {16u << 20, 2 * kMaxFuelMapPoints + 50'000, "fuel map file"};
    case InputKind::GearSchedule:
      return {4u << 20, 50'000, "gear schedule file"};
    case InputKind::Variants:
      return {8u << 20, 1'000'000, "variants file"};
    case InputKind::Route:
      return {16u << 20, 200'000, "route file"};
  }
  return {0, 0, "input file"};
}

std::unique_ptr<std::istream> openInput(const std::string& name, const InputFiles& files,
                                        InputKind kind, NamedIn namedIn) {
  for (const InputFiles* layer = &files; layer != nullptr; layer = layer->common) {
    if (const auto held = layer->texts.find(name); held != layer->texts.end()) {
      return std::make_unique<std::istringstream>(withoutByteOrderMark(held->second));
    }
  }
  std::string content;
  const std::string path = namedIn == NamedIn::CommandLine ? name : inputPath(name, files);
  if (!readRegularFile(path, kind, content)) return nullptr;
  return std::make_unique<std::istringstream>(withoutByteOrderMark(std::move(content)));
}

InputLocation readValue(ValueReader& reader, FreeItem item) {
  ReadPlace place;
  const ReadStatus status = readFree(reader.in, {item}, &place);
  const std::int32_t firstLine = reader.linesTaken;
  reader.linesTaken += place.linesTaken;
  if (status == ReadStatus::ReadError) {
    inputFailure(reader.failure, InputLocation{reader.name, firstLine + place.failed.line,
                                               place.failed.column, place.failed.text});
  }
  if (status == ReadStatus::EndOfFile) unguardedFailure(reader.name, status);
  const ValuePlace& value = place.values.front();
  if (value.line == 0) return InputLocation{reader.name, 0, 0, {}};
  // A number the comma after it ends, with digits after the comma: most
  // likely written with a decimal comma, and read as its whole part.
  const bool number =
      !std::holds_alternative<std::string*>(item) && !std::holds_alternative<WholeText>(item);
  const std::string& rest = place.rest;
  if (reader.notes != nullptr && number && rest.size() >= 2 && rest[0] == ',' && rest[1] >= '0' &&
      rest[1] <= '9') {
    const std::size_t digits = rest.find_first_not_of("0123456789", 1);
    reader.notes->push_back({.file = reader.name,
                             .line = firstLine + value.line,
                             .column = value.column,
                             .written = value.text + rest.substr(0, digits),
                             .taken = value.text});
  }
  return InputLocation{reader.name, firstLine + value.line, value.column, value.text};
}

namespace {

// The stream's unread text, and whether the stream failed before its end.
bool takeText(std::istream& in, std::string& text) {
  if (!in.good()) return in.bad();
  std::streambuf* buffer = in.rdbuf();
  try {
    for (;;) {
      std::streamsize chunk = buffer->in_avail();
      if (chunk <= 0) {
        if (chunk < 0 || buffer->sgetc() == std::char_traits<char>::eof()) break;
        chunk = 4096;
      }
      const std::size_t size = text.size();
      text.resize(size + static_cast<std::size_t>(chunk));
      const std::streamsize got = buffer->sgetn(text.data() + size, chunk);
      text.resize(size + static_cast<std::size_t>(got));
      if (got == 0) break;
    }
  } catch (...) {
    in.setstate(std::ios::badbit);
    return true;
  }
  in.setstate(std::ios::eofbit);
  return false;
}

enum class LineTake { Got, End, Failed };

// The next line of the cursor's text, as a line read from the stream.
LineTake takeLine(LineCursor& cursor) {
  const std::string_view text = cursor.text;
  if (cursor.next >= text.size()) return cursor.failedAfterText ? LineTake::Failed : LineTake::End;
  const std::size_t end = text.find('\n', cursor.next);
  // A line the stream's failure cut short is lost with the failure.
  if (end == std::string_view::npos && cursor.failedAfterText) return LineTake::Failed;
  const std::size_t stop = end == std::string_view::npos ? text.size() : end;
  std::string_view line = text.substr(cursor.next, stop - cursor.next);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  cursor.recordText = line;
  cursor.next = end == std::string_view::npos ? text.size() : end + 1;
  ++cursor.lineNumber;
  return LineTake::Got;
}

RecordStatus recordStatusOf(ReadStatus status) {
  switch (status) {
    case ReadStatus::Ok:
      return RecordStatus::Ok;
    case ReadStatus::ReadError:
      return RecordStatus::ReadError;
    case ReadStatus::EndOfFile:
      break;
  }
  return RecordStatus::ShortLine;
}

}  // namespace

LineCursor::LineCursor(std::istream& stream) : in(stream) { failedAfterText = takeText(in, text); }

RecordStatus takeRecordLine(LineCursor& cursor) {
  for (;;) {
    switch (takeLine(cursor)) {
      case LineTake::Got:
        if (!holdsNoValue(cursor.recordText)) return RecordStatus::Ok;
        break;
      case LineTake::End:
        return RecordStatus::EndOfFile;
      case LineTake::Failed:
        return RecordStatus::ReadError;
    }
  }
}

RecordStatus readTakenLine(LineCursor& cursor, std::initializer_list<FreeItem> items) {
  return recordStatusOf(readFreeLine(cursor.recordText, items, &cursor.place));
}

RecordStatus readRecordLine(LineCursor& cursor, std::initializer_list<FreeItem> items) {
  const RecordStatus taken = takeRecordLine(cursor);
  if (taken != RecordStatus::Ok) return taken;
  return readTakenLine(cursor, items);
}

InputLocation recordLocation(const LineCursor& cursor, std::string_view name, int item) {
  const ValuePlace* value = &cursor.place.failed;
  if (item >= 0 && static_cast<std::size_t>(item) < cursor.place.values.size()) {
    value = &cursor.place.values[static_cast<std::size_t>(item)];
  }
  if (value->line == 0) return InputLocation{std::string(name), cursor.lineNumber, 0, {}};
  return InputLocation{std::string(name), cursor.lineNumber, value->column, value->text};
}

namespace {

// The text after a short line, then the stream's failure when it failed
// there: what the stream itself would give a read across lines.
class RestOfStream : public std::streambuf {
 public:
  RestOfStream(std::string text, bool failsAtEnd)
      : text_(std::move(text)), failsAtEnd_(failsAtEnd) {
    setg(text_.data(), text_.data(), text_.data() + text_.size());
  }

 protected:
  int_type underflow() override {
    if (failsAtEnd_) throw std::ios_base::failure("read error");
    return traits_type::eof();
  }

 private:
  std::string text_;
  bool failsAtEnd_;
};

}  // namespace

ReadStatus rereadAcrossLines(LineCursor& cursor, std::initializer_list<FreeItem> items) {
  // The short line with its line end back on, then whatever is left unread.
  std::string rest = std::string(cursor.recordText) + "\r\n";
  rest.append(std::string_view(cursor.text).substr(std::min(cursor.next, cursor.text.size())));
  RestOfStream buffer(std::move(rest), cursor.failedAfterText);
  std::istream in(&buffer);
  cursor.next = cursor.text.size();
  return readFree(in, items);
}

void gappedInsertionSort(std::vector<double>& key,
                         std::initializer_list<std::vector<double>*> companions, std::int32_t first,
                         std::int32_t last) {
  const std::int32_t count = last - first + 1;
  for (std::int32_t gap = count > 0 ? (count + 1) / 2 : 0; gap > 0; gap /= 2) {
    for (std::int32_t p = first + gap; p <= last; ++p) {
      for (std::int32_t j = p; j - gap >= first && key[j - gap] > key[j]; j -= gap) {
        std::swap(key[j - gap], key[j]);
        for (std::vector<double>* companion : companions) {
          std::swap((*companion)[j - gap], (*companion)[j]);
        }
      }
    }
  }
}

void sortByKey(std::vector<double>& key, std::initializer_list<std::vector<double>*> companions,
               std::int32_t first, std::int32_t last) {
  std::vector<std::int32_t> order;
  if (!distinctOrder(key, nullptr, first, last, order)) {
    gappedInsertionSort(key, companions, first, last);
    return;
  }
  applyOrder(key, order, first);
  for (std::vector<double>* companion : companions) applyOrder(*companion, order, first);
}

bool sortDistinctPairs(std::vector<double>& key, std::vector<double>& second,
                       std::initializer_list<std::vector<double>*> companions, std::int32_t first,
                       std::int32_t last) {
  std::vector<std::int32_t> order;
  if (!distinctOrder(key, &second, first, last, order)) return false;
  applyOrder(key, order, first);
  applyOrder(second, order, first);
  for (std::vector<double>* companion : companions) applyOrder(*companion, order, first);
  return true;
}

}  // namespace input
}  // namespace hdfe
