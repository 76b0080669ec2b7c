#pragma once
// The frame every page of the tools shares: the head with its style, and the
// end with the script of the plots' read-outs. The page is self-contained:
// no file or network address is fetched when it is opened.

#include <string>

namespace hdfe {
inline namespace page {

// The page's start up to the opening of its body, titled `title` (plain text).
std::string reportPageStart(const std::string& title);
// The page's end: the script of the time plots (page.js), and the closing
// tags. Point at a second to read the value of every line there; drag across
// a time range to zoom into it (the drawn series are stretched along x, their
// data stay as written, and the x axis is redrawn); double-click to show the
// whole cycle again.
std::string reportPageEnd();

}  // namespace page
}  // namespace hdfe
