#pragma once
// A stop raised anywhere below a tool (a reader, the evaluation, the study)
// said as the tool's own messages: one UTF-8 line each, the Japanese texts
// of the messages made readable, the input files' names quoted in them
// decoded from Shift_JIS, and the tool's name in front, so a script running
// several tools knows which one stopped. Lines with nothing to say are
// dropped.

#include <string>
#include <string_view>
#include <vector>

#include "base/failure.h"
#include "base/shift_jis.h"
#include "eval/evaluate.h"

namespace hdfe::tools {

inline void sayAsTool(FatalStop& stop, std::string_view tool) {
  std::vector<std::string> said;
  for (const std::string& line : stop.lines) {
    const std::string text = messageToUtf8(readableText(line));
    if (!text.empty()) said.push_back(std::string(tool) + ": " + text);
  }
  stop.lines = std::move(said);
}

}  // namespace hdfe::tools
