// The entry point of every tool: the build compiles this file once per
// executable, HDFE_TOOL_COMMAND naming the tool's command line.

#include "tools/commands.h"

int main(int argc, char** argv) { return hdfe::tools::HDFE_TOOL_COMMAND::run(argc, argv); }
