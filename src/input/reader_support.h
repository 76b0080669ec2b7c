#pragma once
// Helpers shared by the input file readers: opening a file, reads whose
// failure carries the reader's own message and the place of the value,
// records read one line each, the sort of the two-pass readers, and the
// a fast sort that gives the same order.

#include <cstdint>
#include <initializer_list>
#include <istream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "input/failure.h"
#include "input/freeformat.h"
#include "input/input_files.h"

namespace hdfe {

// The one place input files are opened. Gives the text held in `files` under
// that name, or else the file's bytes, read whole; null when the file is
// missing, unreadable or not a regular file (a folder, a device or a FIFO is
// refused without waiting on it). A UTF-8 byte order mark at the very start
// is not part of the content.
std::unique_ptr<std::istream> openInput(const std::string& name, const InputFiles& files);

// Where a file name not held in memory is read: a relative name inside
// `folder` when one is given, any other name as it stands.
std::string resolveInputName(const std::string& name, const std::string& folder);

// Reads of one value each, counting the lines taken, so that a refusal can
// say where the value stood. A read error ends the run with the reader's
// `failure` line; end of file with the unguarded diagnostic naming the file.
struct ValueReader {
  std::istream& in;
  std::string name;
  std::string failure;
  std::int32_t linesTaken = 0;
};

InputLocation readValue(ValueReader& reader, FreeItem item);

// Data files that hold one record per line (torque curves, fuel maps, gear
// schedules) are read line by line: a line that ends before its record is
// complete would otherwise take the missing values from the next line and
// shift every later record without a word.
enum class RecordStatus { Ok, ReadError, EndOfFile, ShortLine };

// The cursor takes the stream's unread text when it is made and splits it
// into lines itself; the stream is then at its end. A stream that fails
// part way gives its text up to the failure, and the line the failure cut
// short is a read error.
struct LineCursor {
  explicit LineCursor(std::istream& stream);
  // The last line is a view of the cursor's own text.
  LineCursor(const LineCursor&) = delete;
  LineCursor& operator=(const LineCursor&) = delete;

  std::istream& in;
  std::int32_t lineNumber = 0;   // physical lines taken so far
  std::string_view recordText;   // the last line taken, without its line end (a
                                 // carriage return before the line feed is not part of it)
  ReadPlace place;               // where the values of the last line stood
  std::string text;              // the stream's text from where the cursor was made
  std::size_t next = 0;          // where the next line of `text` starts
  bool failedAfterText = false;  // the stream failed after `text`
};

// Passes over lines holding no value, then reads the items from the next line
// alone. ShortLine: that line ran out before every item had a value.
RecordStatus readRecordLine(LineCursor& cursor, std::initializer_list<FreeItem> items);

// The two halves of readRecordLine, for a reader with a quicker read of its
// usual lines: takes the next line holding a value (Ok, ReadError or
// EndOfFile), then reads the items from it.
RecordStatus takeRecordLine(LineCursor& cursor);
RecordStatus readTakenLine(LineCursor& cursor, std::initializer_list<FreeItem> items);

// The place of item `item` of the last record line, or of the value that
// failed to read there (`item` < 0).
InputLocation recordLocation(const LineCursor& cursor, std::string_view name, int item);

// Reads the items again from the start of the last record line, free to go
// on to the following lines: what a plain free-format read makes of a short
// line, so that a read error or end of file there keeps its usual message.
// Consumes the rest of the input; the reader stops right after it.
ReadStatus rereadAcrossLines(LineCursor& cursor, std::initializer_list<FreeItem> items);

// Gapped insertion sort of positions first..last by `key`, ascending; two
// entries are exchanged only when the earlier key is strictly greater. Every
// sequence of `companions` is exchanged along with the key. The gap starts at
// (m + 1) / 2 for m positions and is halved, rounded down, until it is 0.
// This order, that of equal keys included, is the one the readers give.
void gappedInsertionSort(std::vector<double>& key,
                         std::initializer_list<std::vector<double>*> companions, std::int32_t first,
                         std::int32_t last);

// The same result as gappedInsertionSort, in n log n time when no two keys
// are equal (then every correct sort gives that one order); with equal keys
// or a NaN it is gappedInsertionSort itself.
void sortByKey(std::vector<double>& key, std::initializer_list<std::vector<double>*> companions,
               std::int32_t first, std::int32_t last);

// Sorts positions first..last by `key` and, among equal keys, by `second`
// (both carried along with the companions) in n log n time, when no two
// (key, second) pairs are equal and none holds a NaN: the one order every
// correct sort gives then. Returns false, leaving everything untouched,
// otherwise.
bool sortDistinctPairs(std::vector<double>& key, std::vector<double>& second,
                       std::initializer_list<std::vector<double>*> companions, std::int32_t first,
                       std::int32_t last);

}  // namespace hdfe
