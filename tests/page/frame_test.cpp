// The page kit's frame carries the kit's own style and script files as they
// are, and the style tints A and B with the palette's colours: a page's
// tables and its plots never disagree on which colour is which vehicle.

#include "page/frame.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "page/palette.h"
#include "support/test_support.h"

namespace hdfe {
namespace {

const std::filesystem::path kKit = std::filesystem::path(HDFE_SOURCE_DIR) / "src/page";

TEST(PageFrame, CarriesTheKitsStyleAndScriptFiles) {
  const std::string start = reportPageStart("T5 <truck> & \"bus\"");
  EXPECT_EQ(start.rfind("<!DOCTYPE html>\n", 0), 0u);
  EXPECT_NE(start.find("<title>T5 &lt;truck&gt; &amp; &quot;bus&quot;</title>"), std::string::npos);
  EXPECT_NE(
      start.find("<style>\n" + testing::readFile(kKit / "page.css") + "</style></head><body>\n"),
      std::string::npos);
  EXPECT_EQ(reportPageEnd(),
            "<script>\n" + testing::readFile(kKit / "page.js") + "</script></body></html>\n");
}

TEST(PageFrame, TheStyleTintsAAndBWithThePalettesColours) {
  const std::string style = testing::readFile(kKit / "page.css");
  for (const std::string& rule : {std::string("td.a,th.a{background:") + palette::kPaleBlue + "}",
                                  std::string("td.b,th.b{background:") + palette::kPaleOrange + "}",
                                  std::string(".tag.a{background:") + palette::kBlue + "}",
                                  std::string(".tag.b{background:") + palette::kOrange + "}"}) {
    EXPECT_NE(style.find(rule), std::string::npos) << rule;
  }
}

}  // namespace
}  // namespace hdfe
