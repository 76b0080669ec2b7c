// The run driver's frame: names from the command line or the console prompts,
// the special first arguments, and the exit status of a stopped run.

#include "run/driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace hdfe {
namespace {

using hdfe::testing::RunOutput;

// A run of the whole program in the current working directory.
RunOutput run(const std::vector<std::string>& args, const std::string& consoleInput = "") {
  // Runs in whatever the current directory is; for CompleteRun tests that is the scratch copy of
  // the example, and for DriverNames tests it is the test's own directory, where names such as
  // no-such-spec are expected not to exist.
  return hdfe::testing::runHdfeIn(std::filesystem::current_path(), args, consoleInput);
}

// The prompts end without a newline, so consecutive prompts run together in standard output;
// expected outputs are built by concatenating them.
const std::string kInputPrompt = " TYPE FILENAME FOR INPUT : ";
const std::string kOutputPrompt = " TYPE FILENAME FOR OUTPUT : ";

// Every case names a specification that cannot be opened, so each run stops with status 1 right
// after the names are settled. The test therefore sees which prompts were printed and which name
// reached the open. Trace of the slash case: ',' is a null value (second prompt); '/' leaves it
// blank (third prompt); the blank line is skipped without a prompt; the quoted name is taken and
// the words after it are ignored.
TEST(DriverNames, PromptsAppearOnlyForMissingNames) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string console;
    std::string expectedOut;
    std::string missingSpec;  // the name the run then fails to open
  };
  // In the blank-arguments case, "   " and "" both count as missing, and the typed "  spec2  \r"
  // loses its blanks and carriage return, becoming spec2.
  const std::vector<Case> cases = {
      {"both on the command line", {"no-such-spec", "run1"}, "", "", "no-such-spec"},
      {"only the specification", {"no-such-spec"}, "run1\n", kOutputPrompt, "no-such-spec"},
      {"neither", {}, "no-such-spec\nrun1\n", kInputPrompt + kOutputPrompt, "no-such-spec"},
      {"blank arguments count as missing",
       {"   ", ""},
       "  spec2  \r\nrun1\n",
       kInputPrompt + kOutputPrompt,
       "spec2"},
      {"null value and slash ask again",
       {},
       ",\n/\n\n'spec 3' trailing words\n, \nrun1\n",
       kInputPrompt + kInputPrompt + kInputPrompt + kOutputPrompt + kOutputPrompt,
       "spec 3"},
      {"extra arguments are ignored", {"no-such-spec", "run1", "extra"}, "", "", "no-such-spec"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RunOutput result = run(c.args, c.console);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, c.expectedOut);
    EXPECT_EQ(result.err, "  Cannot open spec-file : " + c.missingSpec + "\r\n");
  }
}

// A slash ends a typed name as it ends a value in a file; the prompts stay as
// they are and standard error says what became of the name.
TEST(DriverNames, SlashInATypedNameIsNoted) {
  struct Case {
    const char* what;
    std::string console;
    std::string expectedOut;
    std::string expectedErr;
  };
  // Unquoted, the typed name specs/t5.txt is cut to specs. Only standard error differs between the
  // cases; the prompts printed stay the same.
  const std::vector<Case> cases = {
      {"cut at the slash", "specs/t5.txt\nrun1\n", kInputPrompt + kOutputPrompt,
       "hdfe: a slash ends a name typed here: 'specs/t5.txt' is taken as 'specs'; to keep the "
       "slash, type the name in quotes: 'specs/t5.txt'\r\n  Cannot open spec-file : specs\r\n"},
      {"left blank, asked again", "\n  /data/t5.txt\n'no-such-spec'\nrun1\n",
       kInputPrompt + kInputPrompt + kOutputPrompt,
       "hdfe: a slash ends a name typed here: '/data/t5.txt' leaves the name blank, so it is asked "
       "for again; to keep the slash, type the name in quotes: '/data/t5.txt'\r\n  Cannot open "
       "spec-file : no-such-spec\r\n"},
      {"quoted", "'specs/t5.txt'\nrun1\n", kInputPrompt + kOutputPrompt,
       "  Cannot open spec-file : specs/t5.txt\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // No arguments are given, so both names come from the console lines of each case.
    const RunOutput result = run({}, c.console);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, c.expectedOut);
    EXPECT_EQ(result.err, c.expectedErr);
  }
}

// A name longer than its 1024-character field is refused rather than cut:
// cut, it would name a different file. Trailing blanks are not part of it.
TEST(DriverNames, NameLongerThanTheFieldIsRefused) {
  // 1030 characters is over the limit and 1024 is exactly at it. The "fitting, with blanks after"
  // argument has 1027 characters, but its three trailing blanks are dropped, so it fits. In "2*" +
  // longName, the repeat count gives the same long value twice, and it is refused with the same
  // single-name message.
  const std::string longName(1030, 'a');
  const std::string refusal = " Name longer than 1024 characters (1030): " + longName + "\r\n";
  const std::string fits(1024, 'a');
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string console;
    std::string expectedErr;
  };
  const std::vector<Case> cases = {
      {"on the command line", {longName, "out"}, "", refusal},
      {"at the prompt", {}, "'" + longName + "'\nout\n", refusal},
      {"at the prompt, repeated", {}, "2*" + longName + "\n", refusal},
      {"fitting, with blanks after",
       {fits + "   ", "out"},
       "",
       "  Cannot open spec-file : " + fits + "\r\n"},
      {"fitting, at the prompt",
       {},
       fits + "\nout\n",
       "  Cannot open spec-file : " + fits + "\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RunOutput result = run(c.args, c.console);
    EXPECT_EQ(result.status, 1);
    // The whole of standard error is compared, so a refused name must produce no "Cannot open"
    // line: it is not tried at all.
    EXPECT_EQ(result.err, c.expectedErr);
  }
}

TEST(DriverNames, EndOfConsoleInputWhileWaitingForANameFails) {
  // Blank lines bring no new prompt, so the single prompt is followed by end of input while the
  // first name is still awaited.
  const RunOutput result = run({}, "\n\n");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, kInputPrompt);
  EXPECT_NE(result.err.find("console"), std::string::npos) << result.err;
}

TEST(DriverNames, HelpAndVersionAreTheOnlySpecialFirstArguments) {
  const RunOutput help = run({"--help"});
  EXPECT_EQ(help.status, 0);
  // rfind with position 0 matches only at the start, so this checks a prefix.
  EXPECT_EQ(help.out.rfind("Usage: hdfe", 0), 0u) << help.out;
  const RunOutput version = run({"--version", "ignored"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "hdfe Version 20221014\r\n");
  // Anywhere else they are plain names.
  const RunOutput second = run({"spec-missing", "--help"});
  EXPECT_EQ(second.status, 1);
  EXPECT_EQ(second.err, "  Cannot open spec-file : spec-missing\r\n");
}

// A complete run in a copy of the T5 example truck, inside its folder.
class CompleteRun : public ::testing::Test {
 protected:
  // The members are built before this body runs: scratch_ first, then inside_ enters it, and only
  // then is the example copied there. On destruction, inside_ leaves the folder before scratch_
  // removes it.
  CompleteRun() { hdfe::testing::copyExample("t5-truck", scratch_.path()); }

  hdfe::testing::ScratchDir scratch_;
  hdfe::testing::WorkingDirectory inside_{scratch_.path()};
};

TEST_F(CompleteRun, NamesFromThePromptsGiveTheSameRunAsTheCommandLine) {
  const RunOutput byArguments = run({"spec.txt", "first"});
  const RunOutput byPrompts = run({}, "spec.txt\nsecond\n");
  ASSERT_EQ(byArguments.status, 0) << byArguments.err;
  ASSERT_EQ(byPrompts.status, 0) << byPrompts.err;
  // The two runs differ only in the output name on the last console line and in the two prompts
  // printed at the start of the prompted run.
  const std::string tail = " OUTPUT FILE : first\r\n  complete.\r\n";
  ASSERT_GT(byArguments.out.size(), tail.size());
  EXPECT_EQ(byArguments.out.substr(byArguments.out.size() - tail.size()), tail);
  std::string expected = byArguments.out;
  expected.replace(expected.size() - tail.size(), tail.size(),
                   " OUTPUT FILE : second\r\n  complete.\r\n");
  EXPECT_EQ(byPrompts.out, kInputPrompt + kOutputPrompt + expected);
  EXPECT_EQ(hdfe::testing::readFile("first"), hdfe::testing::readFile("second"));
  // 19 characters cover " Version 20221014" plus CR LF, the first line of the info file named
  // after the output.
  EXPECT_EQ(hdfe::testing::readFile("second_info.txt").substr(0, 19), " Version 20221014\r\n");
}

TEST_F(CompleteRun, RerunningRewritesTheResultsFileInsteadOfAppending) {
  ASSERT_EQ(run({"spec.txt", "result"}).status, 0);
  const std::string once = hdfe::testing::readFile("result");
  ASSERT_EQ(run({"spec.txt", "result"}).status, 0);
  // Identical content after a second run means the file was truncated, not appended to.
  EXPECT_EQ(hdfe::testing::readFile("result"), once);
  // Only the two files of the run remain beside the inputs: no scratch file.
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    EXPECT_EQ(entry.path().filename().string().find(".partial"), std::string::npos);
  }
}

TEST_F(CompleteRun, TraceOutputOtherThanOneEndsTheFileAfterMidTown) {
  for (const std::string value : {"0", "2"}) {
    std::string spec = hdfe::testing::readFile("spec.txt");
    // The spec holds the trace-output flag as the 1 at the start of this line; the replacement
    // swaps only that character.
    const auto line8 = spec.find("1                  trace output");
    ASSERT_NE(line8, std::string::npos);
    spec.replace(line8, 1, value);
    hdfe::testing::writeFile("spec.txt", spec);
    ASSERT_EQ(run({"spec.txt", "result"}).status, 0);
    const std::string result = hdfe::testing::readFile("result");
    // Thirty line ends and no URBAN trace heading show the file ends after the summary blocks with
    // no trace.
    EXPECT_EQ(std::count(result.begin(), result.end(), '\n'), 30);
    EXPECT_EQ(result.find("URBAN\r\ntime(s)"), std::string::npos);
    // The scratch spec is restored from the source example, so the next value edits an unmodified
    // file.
    hdfe::testing::writeFile(
        "spec.txt", hdfe::testing::readFile(std::filesystem::path(HDFE_SOURCE_DIR) / "examples" /
                                            "t5-truck" / "spec.txt"));
  }
}

// A number a comma cuts, with digits after the comma, is read as its whole
// part (a comma ends a value), as before; standard error says so, naming the
// file and line. A comma before a comment is no decimal comma.
TEST_F(CompleteRun, NumberCutByACommaIsReadAsBeforeAndNoted) {
  struct Case {
    const char* what;
    const char* file;
    // Each case pairs a reference value with an equal-width plain one, e.g. "4,875 " with "4
    // ", so the rest of the line keeps its columns.
    std::string from, to, same;  // `to` reads as `same`
    std::string note;            // empty: none
  };
  const std::vector<Case> cases = {
      {"final ratio", "spec.txt", "4.875 ", "4,875 ", "4     ",
       "hdfe: a comma ends the value '4,875' on line 5 of spec.txt: it is read as 4 (a likely "
       "decimal comma); if 4.875 was meant, write it with a point\r\n"},
      {"idle speed", "engine.txt", "650   Nidle", "650,5 Nidle", "650   Nidle",
       "hdfe: a comma ends the value '650,5' on line 4 of engine.txt: it is read as 650 (a likely "
       "decimal comma); if 650.5 was meant, write it with a point\r\n"},
      {"comma before a comment", "spec.txt", "4.875 ", "4.875,", "4.875 ", ""},
  };
  const std::filesystem::path example =
      std::filesystem::path(HDFE_SOURCE_DIR) / "examples" / "t5-truck";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string original = hdfe::testing::readFile(example / c.file);
    const auto with = [&](const std::string& text) {
      std::string changed = original;
      // Only the first occurrence of `from` is replaced; each `from` carries enough context to
      // pick the intended value.
      changed.replace(changed.find(c.from), c.from.size(), text);
      hdfe::testing::writeFile(c.file, changed);
    };
    // The plain value is run first to make the reference file "same". The comma variant must then
    // match it byte for byte and add only the note.
    with(c.same);
    ASSERT_EQ(run({"spec.txt", "same"}).status, 0);
    with(c.to);
    const RunOutput noted = run({"spec.txt", "noted"});
    ASSERT_EQ(noted.status, 0) << noted.err;
    EXPECT_EQ(noted.err, c.note);
    EXPECT_EQ(hdfe::testing::readFile("noted"), hdfe::testing::readFile("same"));
    // The original is restored because the next case may edit the same file.
    hdfe::testing::writeFile(c.file, original);
  }
}

TEST_F(CompleteRun, SpansWithoutFuelPrintAsteriskFiguresWithAWarning) {
  // A map and an idle rate of zero fuel: no span consumes anything.
  std::ofstream map("fuelmap.txt", std::ios::binary | std::ios::trunc);
  // A header, an idle point of zero fuel, then a 3 by 3 grid of speeds and torques, all with zero
  // fuel.
  map << "FUELMAP\r\nzero\r\n650 0 0\r\n";
  for (const int speed : {650, 1500, 3100}) {
    for (const int torque : {10, 200, 400}) map << speed << " " << torque << " 0\r\n";
  }
  map.close();
  const RunOutput result = run({"spec.txt", "result"});
  ASSERT_EQ(result.status, 0) << result.err;
  for (const char* span : {"URBAN", "MID-TOWN", "HIGHWAY"}) {
    EXPECT_NE(result.out.find(std::string("Warning!: no fuel consumed over ") + span),
              std::string::npos)
        << result.out;
  }
  const std::string file = hdfe::testing::readFile("result");
  // The km/l field is filled with asterisks, while the figures beside it still print as numbers.
  EXPECT_NE(file.find("FC(km/l)\t********\tAve.Speed(km/h)\t 27.3"), std::string::npos);
  EXPECT_NE(file.find("FC(km/l)\t********\tHIGHWAY RATIO\t 0.35"), std::string::npos);
}

TEST_F(CompleteRun, AnOutputFileThatCannotBeCreatedFailsTheRun) {
  const RunOutput result = run({"spec.txt", "no-such-folder/result"});
  EXPECT_EQ(result.status, 1);
  // The refusal names result_info.txt, the info file, not the results name given on the command
  // line.
  EXPECT_EQ(result.err,
            " Cannot write output file [ no-such-folder/result_info.txt ]: No such file or "
            "directory\r\n");
  const std::string last = " OUTPUT FILE : no-such-folder/result\r\n";
  // The OUTPUT FILE line is already printed when the write fails, so it is the last line of
  // standard output.
  EXPECT_EQ(result.out.substr(result.out.size() - last.size()), last);
}

TEST(DriverClock, DateAndTimeHaveTheFixed24CharacterForm) {
  const std::string text = localDateTime();
  // The exact form is checked by isClockText; this line checks only the fixed width of 24.
  ASSERT_EQ(text.size(), 24u) << text;
  EXPECT_TRUE(hdfe::testing::isClockText(text)) << text;
}

}  // namespace
}  // namespace hdfe
