// The study's rows as data and the sinks they go to.

#include "study/table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "study/csv.h"
#include "study/file_values.h"
#include "study/plan.h"
#include "study/requirements.h"
#include "study/study.h"
#include "support/test_support.h"

namespace hdfe {
namespace {

using hdfe::testing::ScratchDir;

std::uint64_t bitsOf(double value) { return std::bit_cast<std::uint64_t>(value); }

// Whether a cell's value is its text's, as the kind of its column reads it:
// a caller that takes the values gets what a reader of the CSV table gets.
void expectValueOfText(const study::TableCell& cell, study::CellKind kind) {
  switch (kind) {
    case study::CellKind::Real:
    case study::CellKind::Integer: {
      if (cell.text.empty()) {
        EXPECT_TRUE(std::isnan(cell.number));
        return;
      }
      double read = 0.0;
      const auto [end, error] =
          std::from_chars(cell.text.data(), cell.text.data() + cell.text.size(), read);
      ASSERT_TRUE(error == std::errc() && end == cell.text.data() + cell.text.size()) << cell.text;
      EXPECT_EQ(bitsOf(read), bitsOf(cell.number)) << cell.text;
      if (kind == study::CellKind::Integer) {
        EXPECT_EQ(cell.text, std::to_string(static_cast<long long>(cell.number)));
      }
      return;
    }
    case study::CellKind::Flag:
      EXPECT_EQ(cell.text, cell.number != 0.0 ? "yes" : "no");
      return;
    case study::CellKind::Text:
      return;
  }
}

struct SmallStudy {
  ScratchDir scratch;
  study::BaseFiles base;
  study::StudyPlan plan;
  study::StudyOptions options;

  explicit SmallStudy(std::vector<study::VaryAxis> axes)
      : base(readBase(scratch)), plan(std::move(axes), std::nullopt) {}

  static study::BaseFiles readBase(const ScratchDir& scratch) {
    const auto folder = scratch.path() / "truck";
    hdfe::testing::copyExample("t5-truck", folder);
    return study::readBaseFiles((folder / "spec.txt").string());
  }
};

// The rows a study hands on as data are the rows of its CSV table, in the
// same order on two threads: each cell's text is the table's field and its
// value the text's own by its column's kind. A variant that stops (no
// figures), a text a spreadsheet would take for a formula and the
// requirements' columns are among them.
TEST(StudyTable, RowsAsDataAreTheCsvTableValueForValue) {
  SmallStudy s(
      {study::parseVary("final_ratio=4.875,8,4.1"), study::parseVary("vehicle_name=a,=b")});
  s.options.jobs = 2;
  s.options.requirements.push_back(study::parseRequirement("urban_km_per_l>=7.5"));
  const std::atomic<bool> stop{false};
  study::KeptRows kept;
  const study::StudySummary summary = study::runStudy(s.base, s.plan, s.options, kept, stop, {});
  std::ostringstream csv;
  study::runStudy(s.base, s.plan, s.options, csv, stop, {});

  ASSERT_EQ(kept.rows().size(), 6u);
  EXPECT_EQ(summary.written, 6u);
  EXPECT_EQ(summary.stopped, 2u);  // the final ratio of 8 stops on the schedule files
  std::ostringstream fromData;
  study::CsvRowSink writer(fromData);
  writer.columns(kept.columns());
  for (const study::TableRow& row : kept.rows()) writer.row(row);
  EXPECT_EQ(fromData.str(), csv.str());

  EXPECT_EQ(study::columnNames(kept.columns()), study::csvHeader(s.plan, s.options));
  std::istringstream text(csv.str());
  const std::vector<study::CsvRecord> records = study::readCsv(text, "study.csv");
  ASSERT_EQ(records.size(), kept.rows().size() + 1);
  std::size_t feasible = 0;
  for (std::size_t r = 0; r < kept.rows().size(); ++r) {
    const study::TableRow& row = kept.rows()[r];
    ASSERT_EQ(row.cells.size(), kept.columns().size());
    for (std::size_t k = 0; k < row.cells.size(); ++k) {
      SCOPED_TRACE(kept.columns()[k].name + " of row " + std::to_string(r + 1));
      expectValueOfText(row.cells[k], kept.columns()[k].kind);
      if (kept.columns()[k].name == "vehicle_name" && row.cells[k].text == "=b") {
        // The data hold the text itself; only the CSV field guards it.
        EXPECT_EQ(records[r + 1][k].text, "'=b");
      } else {
        EXPECT_EQ(records[r + 1][k].text, row.cells[k].text);
      }
      if (kept.columns()[k].name == "feasible") feasible += row.cells[k].number != 0.0;
    }
  }
  EXPECT_EQ(feasible, summary.feasible);
}

// A row that stopped carries its run's stop as data, and what a study keeps
// for its summaries and page (keepNumbers) is its rows': the numbers of
// their cells, the message of each stopped one, the stop.
TEST(StudyTable, StoppedRowsCarryTheirStopAndTheSummaryKeepsTheRows) {
  SmallStudy s({study::parseVary("final_ratio=4.875,8,4.1")});
  s.options.keepNumbers = true;
  const std::atomic<bool> stop{false};
  study::KeptRows kept;
  const study::StudySummary summary = study::runStudy(s.base, s.plan, s.options, kept, stop, {});
  ASSERT_EQ(kept.rows().size(), 3u);
  ASSERT_EQ(summary.numbers.size(), 3u);
  const std::vector<std::string> names = study::columnNames(kept.columns());
  const auto cell = [&](const study::TableRow& row, const std::string& name) {
    return row.cells.at(std::find(names.begin(), names.end(), name) - names.begin()).text;
  };
  for (std::size_t r = 0; r < 3; ++r) {
    const study::TableRow& row = kept.rows()[r];
    const bool stopped = cell(row, "status") == "stopped";
    EXPECT_EQ(stopped, r == 1);  // the final ratio of 8 overruns the engine
    ASSERT_EQ(row.stop.has_value(), stopped);
    EXPECT_EQ(summary.stops[r].has_value(), stopped);
    EXPECT_EQ(summary.messages[r], stopped ? cell(row, "message") : "");
    const auto bits = [](const std::vector<double>& numbers) {
      std::vector<std::uint64_t> all;
      for (double number : numbers) all.push_back(bitsOf(number));
      return all;
    };
    EXPECT_EQ(bits(summary.numbers[r]), bits(study::rowNumbersOf(row, s.plan.columns())));
    if (stopped) {
      EXPECT_EQ(summary.stops[r]->cycle, row.stop->cycle);
      EXPECT_EQ(summary.stops[r]->kind, row.stop->kind);
      EXPECT_TRUE(cell(row, "message").starts_with(std::string(cycleName(row.stop->cycle))))
          << cell(row, "message");
    }
  }
}

// A sink that can take no more rows ends the study as a table that cannot be
// written does: no further variant starts, the reason in the summary.
TEST(StudyTable, ASinkThatFailsEndsTheStudy) {
  struct FullAfterTwo : study::RowSink {
    std::size_t taken = 0;
    void columns(const std::vector<study::TableColumn>&) override {}
    void row(const study::TableRow&) override { ++taken; }
    std::optional<std::string> failure() override {
      return taken >= 2 ? std::optional<std::string>("no space left on device") : std::nullopt;
    }
  };
  SmallStudy s({study::parseVary("kf1=0.95:1.05:0.02")});
  const std::atomic<bool> stop{false};
  FullAfterTwo sink;
  const study::StudySummary summary = study::runStudy(s.base, s.plan, s.options, sink, stop, {});
  EXPECT_EQ(summary.total, 6u);
  EXPECT_EQ(summary.written, 2u);
  EXPECT_EQ(sink.taken, 2u);
  EXPECT_EQ(summary.tableFailure, "no space left on device");
  EXPECT_FALSE(summary.interrupted);
}

}  // namespace
}  // namespace hdfe
