#pragma once
// The frame every page of the tools shares: the head with its style, and the
// end with the script of the plots' read-outs. The page is self-contained:
// no file or network address is fetched when it is opened.

#include <string>

namespace hdfe {

// The page's start up to the opening of its body, titled `title` (plain text).
std::string reportPageStart(const std::string& title);
// The page's end: the read-out and zoom script of the plots, and the closing tags.
std::string reportPageEnd();

}  // namespace hdfe
