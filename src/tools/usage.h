#pragma once
// The tools' messages on a usage problem (a missing argument, an unknown
// option): the command-line parser words them, and they start with the
// tool's name like every other message of the tool, so a script running
// several tools knows which one refused.

#include <CLI/CLI.hpp>
#include <string>

namespace hdfe::tools {

inline void nameTheToolInUsageMessages(CLI::App& app, const std::string& tool) {
  app.failure_message([tool](const CLI::App* parsed, const CLI::Error& error) {
    return tool + ": " + CLI::FailureMessage::simple(parsed, error);
  });
}

}  // namespace hdfe::tools
