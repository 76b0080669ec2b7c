#pragma once
// The one top-level handler of every executable: whatever ends the work
// early is printed and becomes exit status 1, never an abort; an output that
// could not be written is a failure too, never a silent exit 0.

#include <functional>
#include <optional>
#include <ostream>
#include <streambuf>
#include <string>

namespace hdfe {
inline namespace services {

// Passes every write on to a stream buffer and keeps the reason of the
// first one that fails, taken from errno right after the failing call.
// Unbuffered itself: the buffer it wraps does the buffering.
class WriteRecorder : public std::streambuf {
 public:
  explicit WriteRecorder(std::streambuf* inner) : inner_(inner) {}
  std::streambuf* inner() const { return inner_; }
  // The reason of the first failed write, nullopt while none failed.
  std::optional<std::string> failure() const;

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* text, std::streamsize count) override;
  int sync() override;

 private:
  void fail();
  std::streambuf* inner_;
  bool failed_ = false;
  int error_ = 0;
};

// Runs `work` and returns its exit status. A FatalStop prints its lines on
// `out` or `err` as its channel says; any other exception prints one line on
// `err`; both return 1.
int runGuarded(std::ostream& out, std::ostream& err, const std::function<int()>& work);

// Flushes `stream` and tells whether everything written to it so far reached
// its file: nullopt when it did, else the system's reason ("No space left on
// device", "File too large"): the one a StandardStreams buffer kept, else
// errno, so call it right after the write that failed.
std::optional<std::string> streamWriteFailure(std::ostream& stream);

// Standard output and standard error for the lifetime of the object: the
// first write that fails on either (a full disk, a file-size limit, a closed
// descriptor) is remembered with its reason, which the stream state alone
// forgets. Made once in main, after any change of the streams' buffers
// (std::ios::sync_with_stdio).
class StandardStreams {
 public:
  StandardStreams();
  ~StandardStreams();
  StandardStreams(const StandardStreams&) = delete;
  StandardStreams& operator=(const StandardStreams&) = delete;

  // The exit status of a tool whose work returned `status`: when standard
  // output could not be written, `sayFailure` tells standard error why, and
  // the status is 1 unless `status` already says failure; when standard
  // error could not be written, nothing can be said, and the status is 1 all
  // the same.
  int finish(int status,
             const std::function<void(std::ostream& err, const std::string& reason)>& sayFailure);

  // finish() for the tools with UTF-8 messages: "TOOL: cannot write
  // standard output: REASON".
  int finish(int status, const std::string& tool);

 private:
  WriteRecorder* out_;
  WriteRecorder* err_;
};

}  // namespace services
}  // namespace hdfe
