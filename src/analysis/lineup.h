#pragma once
// A line-up on one page: any number of vehicles side by side, their figures
// and drivetrain limits, one bar chart per figure, the inputs that differ,
// and, with the user's targets by category, each vehicle's margin to its
// category's target and each category's shipment-weighted harmonic mean.

#include <optional>
#include <string>
#include <vector>

#include "analysis/vehicle_analysis.h"
#include "sim/limits.h"

namespace hdfe {
inline namespace analysis {

struct LineupVehicle {
  std::string spec;                 // the specification file as given
  std::string name;                 // UTF-8, from the specification file
  std::string category;             // the code, upper case
  std::optional<double> shipments;  // from the line-up file's shipments column
  // Absent where the run stopped or the vehicle did not load; `stop` says why.
  std::optional<VehicleAnalysis> analysis;
  std::string stop;
  std::optional<DrivetrainLimits> limits;  // once the vehicle loaded
};

// A key whose values are not the same for every vehicle, as the files hold
// them (empty where a vehicle has no such value).
struct LineupDifference {
  std::string key;
  std::vector<std::string> values;  // one per vehicle
};

// The user's target of a category (the AVERAGE, km/l).
struct LineupTarget {
  std::string category;
  double kmPerL = 0.0;
};

// A category's standing: its vehicles, their shipments and the
// shipment-weighted harmonic mean of their AVERAGE, Σn / Σ(n / km/l).
struct LineupCategory {
  std::string category;
  std::vector<std::size_t> vehicles = {};  // indices into the line-up, in its order
  double shipments = 0.0;
  // With shipments for every vehicle of the category and each complete.
  std::optional<double> weightedHarmonicMean = {};
  std::optional<double> target = {};
  std::optional<double> margin = {};  // the mean (or, without shipments, nothing) − target
};

struct Lineup {
  std::vector<LineupVehicle> vehicles;
  std::vector<LineupDifference> differences;
  std::vector<LineupTarget> targets;
  bool withShipments = false;
  double co2Factor = 0.0;
};

// The shipment-weighted harmonic mean of figures x with shipments n:
// Σn / Σ(n / x), summed in the order given. Empty for no shipments.
std::optional<double> weightedHarmonicMean(const std::vector<double>& x,
                                           const std::vector<double>& n);

// The categories of the line-up in order of first appearance.
std::vector<LineupCategory> lineupCategories(const Lineup& lineup);

// A vehicle's AVERAGE (km/l), when its run completed.
std::optional<double> lineupAverage(const LineupVehicle& vehicle);

// Its margin to its category's target (AVERAGE − target, km/l).
std::optional<double> lineupMargin(const Lineup& lineup, const LineupVehicle& vehicle);

// How much a vehicle pulls its category's mean down: the mean without it
// minus the mean with it (km/l; negative when it lifts the mean). Empty
// without shipments or for a category's only vehicle.
std::optional<double> lineupPull(const Lineup& lineup, std::size_t vehicle);

std::string lineupPage(const Lineup& lineup);
std::string lineupJson(const Lineup& lineup);

}  // namespace analysis
}  // namespace hdfe
