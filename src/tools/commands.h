#pragma once
// The command lines of the tools. Each executable is src/tools/main.cpp
// calling its tool's `run`; the command lines themselves are one library, so
// the command-line parser, a large header that generates much code of its
// own, is compiled once for every tool.

#include <ostream>
#include <string>
#include <vector>

namespace hdfe::tools {

namespace check_command {
int run(int argc, char** argv);
// The command line of hdfe-check (args without the program name). Returns the
// exit status: 0 without errors, 1 with errors, 2 for a usage problem.
int runCheck(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
}  // namespace check_command

namespace report_command {
int run(int argc, char** argv);
}

namespace schedule_command {
int run(int argc, char** argv);
}

namespace study_command {
int run(int argc, char** argv);
}

namespace optimize_command {
int run(int argc, char** argv);
}

}  // namespace hdfe::tools
