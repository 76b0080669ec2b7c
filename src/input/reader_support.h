#pragma once
// Helpers shared by the input file readers: opening a file, reads whose
// failure carries the reader's own message and the place of the value,
// records read one line each, the sort of the two-pass readers, and the
// a fast sort that gives the same order.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <istream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/failure.h"
#include "input/freeformat.h"
#include "input/input_files.h"

namespace hdfe {
inline namespace input {

// What an input file holds, for the bounds on what is read of it. Each bound
// lies far beyond any real file of its kind (a gear schedule needs 3121
// lines, a measured fuel map a few thousand points), so that a file that is
// not one (a log, a disk image, a runaway script's output) is refused at
// once instead of being read into memory whole.
enum class InputKind {
  Values,        // specification, engine, transmission and shift parameter files
  TorqueCurve,   // full-load and motoring curves
  FuelMap,       // the fuel map
  GearSchedule,  // the URBAN and HIGHWAY gear schedules
  Variants,      // a study's variants table
  Route,         // an own route: one row a second
};

struct InputBounds {
  std::size_t bytes;   // the file's size
  std::int32_t lines;  // its lines, the last one counted without a line end too
  const char* kind;    // what the file is, for the message
};

InputBounds boundsOf(InputKind kind);

// No line of any input file is longer: a value is at most 1024 characters,
// so this leaves room for any comment a person writes after it.
inline constexpr std::size_t kMaxLineLength = 65'536;

// The one place input files are opened. Gives the text held in `files` under
// that name, or else the file's bytes, read whole; null when the file is
// missing, unreadable or not a regular file (a folder, a device or a FIFO is
// refused without waiting on it). A UTF-8 byte order mark at the very start
// is not part of the content. A file beyond the bounds of its kind, or with a
// line longer than kMaxLineLength, is refused (FatalStop naming the file, the
// line and the bound) as soon as the read reaches the bound. Texts held in
// `files` were bounded when they were read, or are made by the program. A
// name written inside an input file is looked for in the folder of `files`;
// the specification file's name, given on the command line, as it is.
enum class NamedIn { InputFile, CommandLine };
std::unique_ptr<std::istream> openInput(const std::string& name, const InputFiles& files,
                                        InputKind kind, NamedIn namedIn = NamedIn::InputFile);

// Reads of one value each, counting the lines taken, so that a refusal can
// say where the value stood. A read error ends the run with the reader's
// `failure` line; end of file with the unguarded diagnostic naming the file.
struct ValueReader {
  std::istream& in;
  std::string name;
  std::string failure;
  std::int32_t linesTaken = 0;
  // Where a number cut by a comma with digits after it is noted; may be null.
  std::vector<InputNote>* notes = nullptr;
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

}  // namespace input
}  // namespace hdfe
