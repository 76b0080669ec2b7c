/*
 * Test helpers that give each test its own scratch folder, read and write files byte for byte, run
 * the program in-process inside a folder or a built tool through bash, and shape expected texts.
 * runHdfeIn feeds the program an in-memory console and changes the working directory only for the
 * run, so relative names in the input files resolve inside the folder. runToolIn builds a shell
 * command of quoted pieces and hands it to runShellIn, which collects the output through two files
 * in the folder and then deletes them. The rest splits text, turns newlines into CRLF and checks
 * clock text.
 */
#include "support/test_support.h"

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <istream>
#include <sstream>
#include <stdexcept>

#include "run/driver.h"

namespace hdfe::testing {

namespace fs = std::filesystem;

ScratchDir::ScratchDir() {
  // The process id and a shared atomic counter keep names apart across threads and across
  // concurrent test processes.
  static std::atomic<int> counter{0};
  const auto base = fs::temp_directory_path();
  for (;;) {
    path_ = base / ("hdfe-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    // create_directory returns false when the name already exists, so the loop tries the next
    // counter value until it makes a new folder.
    if (fs::create_directory(path_)) break;
  }
}

ScratchDir::~ScratchDir() {
  // The error is kept in a variable and ignored so the destructor never throws.
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

std::string ScratchDir::write(std::string_view name, std::string_view content) const {
  const auto full = path_ / fs::path(name);
  writeFile(full, content);
  return full.string();
}

std::string ScratchDir::file(std::string_view name) const {
  return (path_ / fs::path(name)).string();
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void writeFile(const fs::path& path, std::string_view content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + path.string());
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

fs::path fixturePath(std::string_view relative) {
  return fs::path(HDFE_SOURCE_DIR) / "tests" / "fixtures" / fs::path(relative);
}

WorkingDirectory::WorkingDirectory(const fs::path& folder) : previous_(fs::current_path()) {
  fs::current_path(folder);
}

WorkingDirectory::~WorkingDirectory() {
  std::error_code ignored;
  // This uses the error_code overload so that going back to the old directory cannot throw from
  // the destructor.
  fs::current_path(previous_, ignored);
}

void copyExample(std::string_view name, const fs::path& folder) {
  fs::copy(fs::path(HDFE_SOURCE_DIR) / "examples" / fs::path(name), folder,
           fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

RunOutput runHdfeIn(const fs::path& folder, const std::vector<std::string>& args,
                    const std::string& consoleInput) {
  std::istringstream in(consoleInput);
  std::ostringstream out;
  std::ostringstream err;
  Console console{in, out, err};
  RunOutput result;
  {
    // The inner block restores the previous working directory before the captured streams are
    // read.
    WorkingDirectory inside(folder);
    result.status = runHdfe(args, console);
  }
  result.out = out.str();
  result.err = err.str();
  return result;
}

std::string shellQuoted(const std::string& text) {
  std::string quoted = "'";
  // Each single quote becomes '\'' so that it closes the quote, adds an escaped quote and reopens;
  // it's becomes 'it'\''s'.
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string quotedTool(const std::string& tool) {
  return shellQuoted(std::string(HDFE_BINARY_DIR) + "/" + tool);
}

RunOutput runShellIn(const fs::path& folder, const std::string& script) {
  const fs::path out = folder / ".tool_out";
  const fs::path err = folder / ".tool_err";
  // The folder is quoted inside the cd, and then the whole cd-and-script is quoted again as one
  // bash -c argument. The outer redirections apply to everything the script writes.
  const std::string command =
      "bash -c " + shellQuoted("cd " + shellQuoted(folder.string()) + " && " + script) +
      " </dev/null >" + shellQuoted(out.string()) + " 2>" + shellQuoted(err.string());
  const int status = std::system(command.c_str());
  // A child ended by a signal gives status -1. readFile throws if either capture file is missing.
  RunOutput result{WIFEXITED(status) ? WEXITSTATUS(status) : -1, readFile(out), readFile(err)};
  fs::remove(out);
  fs::remove(err);
  return result;
}

RunOutput runToolIn(const std::string& tool, const fs::path& folder,
                    const std::vector<std::string>& args) {
  std::string command = quotedTool(tool);
  for (const std::string& arg : args) command += " " + shellQuoted(arg);
  return runShellIn(folder, command);
}

TorqueCurve curveOf(std::initializer_list<std::pair<double, double>> points) {
  TorqueCurve curve;
  curve.Count = static_cast<std::int32_t>(points.size());
  // Entry 0 is a zero placeholder, so the given points sit at indexes 1 to Count.
  curve.Speed.push_back(0.0);
  curve.Torque.push_back(0.0);
  for (const auto& [speed, torque] : points) {
    curve.Speed.push_back(speed);
    curve.Torque.push_back(torque);
  }
  return curve;
}

std::string crlf(std::string_view text) {
  std::string result;
  result.reserve(text.size() + text.size() / 16);
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The check looks at the previous byte, so "a\r\nb\nc" becomes "a\r\nb\r\nc" with the existing
    // CRLF left unchanged.
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) result += '\r';
    result += text[i];
  }
  return result;
}

namespace {

bool isOneOf(std::string_view word, std::string_view names) {
  // The names are three-letter words each followed by one blank, hence the stride of 4. A word
  // matches only if it equals one of them exactly.
  for (std::size_t at = 0; at + 3 <= names.size(); at += 4) {
    if (names.substr(at, 3) == word) return true;
  }
  return false;
}

bool digitIn(char c, char low, char high) { return c >= low && c <= high; }

}  // namespace

std::vector<std::string> split(const std::string& text, const std::string& separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t at; (at = text.find(separator, start)) != std::string::npos;
       start = at + separator.size()) {
    // Empty parts are kept: split("a,,b", ",") gives "a", "", "b", and an empty text gives one
    // empty part.
    parts.push_back(text.substr(start, at - start));
  }
  parts.push_back(text.substr(start));
  return parts;
}

bool isClockText(std::string_view text) {
  // "Www Mmm dd hh:mm:ss yyyy"
  if (text.size() != 24) return false;
  // These are the blanks after the weekday, the month, the day and the time.
  for (const std::size_t blank : {3u, 7u, 10u, 19u}) {
    if (text[blank] != ' ') return false;
  }
  if (text[13] != ':' || text[16] != ':') return false;
  const auto digits = [&](std::size_t from, std::size_t count) {
    for (std::size_t i = from; i < from + count; ++i) {
      if (!digitIn(text[i], '0', '9')) return false;
    }
    return true;
  };
  // The first digit of the day may be a blank or 1 to 3. The hour, minute and second each have a
  // limited first digit followed by any digit, and the year is four digits.
  return isOneOf(text.substr(0, 3), "Mon Tue Wed Thu Fri Sat Sun") &&
         isOneOf(text.substr(4, 3), "Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec") &&
         (text[8] == ' ' || digitIn(text[8], '1', '3')) && digits(9, 1) &&
         digitIn(text[11], '0', '2') && digits(12, 1) && digitIn(text[14], '0', '5') &&
         digits(15, 1) && digitIn(text[17], '0', '6') && digits(18, 1) && digits(20, 4);
}

}  // namespace hdfe::testing
