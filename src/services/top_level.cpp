/*
 * Turns whatever ends a tool's work early into printed lines and exit status 1, and keeps the
 * reason of failed writes. WriteRecorder sits between a stream and its real buffer, passing each
 * write on and keeping errno from the first one that fails. StandardStreams puts one recorder in
 * front of std::cout and one in front of std::cerr for its lifetime, and its finish turns a
 * remembered failure into a message and status 1. streamWriteFailure prefers a recorder's kept
 * reason over errno.
 */
#include "services/top_level.h"

#include <cerrno>
#include <cstring>
#include <exception>
#include <iostream>
#include <string>

#include "base/failure.h"
#include "base/output.h"

namespace hdfe {
inline namespace services {

int runGuarded(std::ostream& out, std::ostream& err, const std::function<int()>& work) {
  try {
    return work();
  } catch (const FatalStop& stop) {
    std::ostream& stream = stop.channel == Channel::Err ? err : out;
    for (const std::string& line : stop.lines) writeFixed(stream, line);
  } catch (const std::exception& failure) {
    // Not a condition of the evaluation itself (out of memory, for example):
    // still a failed run, reported as such.
    writeFixed(err, std::string(" Run stopped: ") + failure.what());
  } catch (...) {
    writeFixed(err, " Run stopped: unknown failure");
  }
  // Reached only after an exception; flushing here gets the message out before the caller exits.
  out.flush();
  err.flush();
  return 1;
}

std::optional<std::string> WriteRecorder::failure() const {
  if (!failed_) return std::nullopt;
  return error_ != 0 ? std::strerror(error_) : "write failed";
}

WriteRecorder::int_type WriteRecorder::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  if (failed_) return traits_type::eof();
  // Cleared first so fail() keeps the reason of this call, not an older errno; a call that fails
  // without setting it reads as "write failed".
  errno = 0;
  if (traits_type::eq_int_type(inner_->sputc(traits_type::to_char_type(c)), traits_type::eof())) {
    fail();
    return traits_type::eof();
  }
  return c;
}

std::streamsize WriteRecorder::xsputn(const char* text, std::streamsize count) {
  if (failed_) return 0;
  errno = 0;
  const std::streamsize written = inner_->sputn(text, count);
  if (written < count) fail();
  return written;
}

int WriteRecorder::sync() {
  if (failed_) return -1;
  errno = 0;
  if (inner_->pubsync() != 0) {
    fail();
    return -1;
  }
  return 0;
}

void WriteRecorder::fail() {
  // Once failed, every later write is refused before it reaches the inner buffer, so the first
  // reason is never replaced.
  if (failed_) return;
  failed_ = true;
  error_ = errno;
}

std::optional<std::string> streamWriteFailure(std::ostream& stream) {
  // Read before the flush, which may itself set errno.
  int error = errno;  // the reason of a write that has just failed, if one has
  if (stream.good()) {
    errno = 0;
    stream.flush();
    if (stream.good()) return std::nullopt;
    error = errno;
  }
  if (const auto* recorder = dynamic_cast<const WriteRecorder*>(stream.rdbuf())) {
    if (std::optional<std::string> reason = recorder->failure()) return reason;
  }
  return error != 0 ? std::strerror(error) : "write failed";
}

StandardStreams::StandardStreams()
    : out_(new WriteRecorder(std::cout.rdbuf())), err_(new WriteRecorder(std::cerr.rdbuf())) {
  std::cout.rdbuf(out_);
  std::cerr.rdbuf(err_);
}

StandardStreams::~StandardStreams() {
  std::cout.flush();
  std::cerr.flush();
  // The real buffers go back before the recorders are deleted, so the standard streams never hold
  // a freed buffer.
  std::cout.rdbuf(out_->inner());
  std::cerr.rdbuf(err_->inner());
  delete out_;
  delete err_;
}

int StandardStreams::finish(
    int status,
    const std::function<void(std::ostream& err, const std::string& reason)>& sayFailure) {
  const std::optional<std::string> outFailure = streamWriteFailure(std::cout);
  if (outFailure) sayFailure(std::cerr, *outFailure);
  const bool errFailed = streamWriteFailure(std::cerr).has_value();
  if ((outFailure || errFailed) && status == 0) return 1;
  return status;
}

int StandardStreams::finish(int status, const std::string& tool) {
  return finish(status, [&](std::ostream& err, const std::string& reason) {
    err << tool << ": cannot write standard output: " << reason << '\n';
  });
}

}  // namespace services
}  // namespace hdfe
