/*
 * Builds the fatal stop, whose what() text is its first message line, or "run stopped" when there
 * are none, and throws it on behalf of input readers.
 */
#include "base/failure.h"

#include <utility>

namespace hdfe {
inline namespace base {

FatalStop::FatalStop(Channel channel_, std::vector<std::string> lines_, InputLocation where_)
    : std::runtime_error(lines_.empty() ? std::string("run stopped") : lines_.front()),
      channel(channel_),
      lines(std::move(lines_)),
      where(std::move(where_)) {}

void inputFailure(std::string line, InputLocation where) {
  throw FatalStop(Channel::Err, {std::move(line)}, std::move(where));
}

}  // namespace base
}  // namespace hdfe
