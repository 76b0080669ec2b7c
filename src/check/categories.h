#pragma once
// What each category code of the specification file stands for: the body
// data of the built-in table and the masses the evaluation derives from them,
// as a Markdown table (hdfe-check --categories; the README carries the same).

#include <string>

namespace hdfe::check {

std::string categoryTableMarkdown();

}  // namespace hdfe::check
