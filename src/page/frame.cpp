#include "page/frame.h"

#include <string>

#include "page/svg_plot.h"
#include "page_kit_assets.inc"

namespace hdfe {
inline namespace page {

// The style (page.css) and the script (page.js) are the kit's own files,
// embedded at build time; each starts on a line of its own in the page.

std::string reportPageStart(const std::string& title) {
  return "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
         "<title>" +
         escapeXml(title) + "</title><style>\n" + std::string(kFrameStyle) +
         "</style></head><body>\n";
}

std::string reportPageEnd() {
  return "<script>\n" + std::string(kFrameScript) + "</script></body></html>\n";
}

}  // namespace page
}  // namespace hdfe
