#pragma once
// The one evaluation of a loaded vehicle, as data: per cycle the trace, the
// solver's events in order and the trace check, the stop if the run stopped,
// then the figures. It never writes to a console, never reads one and does
// not throw for a stop of the run: every tool, binding or program that
// evaluates a vehicle calls `evaluate`, and only hdfe's driver turns the
// result into console lines.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/failure.h"
#include "eval/definitions.h"
#include "eval/figures.h"
#include "eval/vehicle.h"
#include "fuel/fuel.h"
#include "input/input_files.h"
#include "input/route_file.h"
#include "sim/cycles.h"
#include "sim/simulate.h"

namespace hdfe {
inline namespace eval {

// Route: an own route (input/route_file.h), simulated beside the two
// built-in cycles as URBAN is, idle stop included.
enum class CycleId : std::uint8_t { Urban, Highway, Route };

std::string_view cycleName(CycleId cycle);  // "URBAN", "HIGHWAY" or "ROUTE"

// Where a cycle's gears come from.
struct CycleSchedule {
  // The gear of every second, seconds 1..n (n entries); empty: read the
  // schedule file below.
  std::vector<std::int32_t> gears;
  // The schedule file; empty: the file the specification names.
  std::string file;
};

// The trace check of a finished cycle.
struct TraceCheck {
  // Seconds whose real speed exceeds the target by more than the speed
  // tolerance, in order; the run goes on.
  std::vector<std::int32_t> aboveTarget;
  // The first second whose engine torque exceeds the full-load torque, 0 for
  // none; the run stops there.
  std::int32_t torqueAboveFullLoad = 0;
};

// The trace check of a cycle's final trace, seconds 1..Seconds.
TraceCheck checkTrace(const DriveCycle& cycle, const ModeTrace& trace);

// The counts every tool reports for a cycle, each by its one definition
// (eval/definitions.h).
struct CycleCounts {
  std::int32_t behindTarget = 0;  // seconds behind the target
  std::int32_t lackOfTorque = 0;  // seconds with the lack-of-torque caution
  std::int32_t outsideMap = 0;    // seconds outside the measured fuel map
  double worstDeficit = 0.0;      // km/h, the largest shortfall of a second behind
  std::int32_t worstDeficitSecond = 0;
};

// The motion of one cycle, kept for the evaluations of further vehicles
// that move alike (eval/motion.h).
struct CycleMotion;

// An own route to evaluate, with its gears (seconds 1..n, made by the
// gear-schedule rule for the vehicle).
struct RouteRun {
  std::shared_ptr<const RouteTable> route;
  std::vector<std::int32_t> gears;
};

struct EvaluateOptions {
  bool urban = true;    // simulate URBAN (and with it MID-TOWN)
  bool highway = true;  // simulate HIGHWAY
  CycleSchedule urbanSchedule;
  CycleSchedule highwaySchedule;
  // Count the seconds behind the target, with the caution and outside the
  // map (CycleCounts). hdfe's own run prints none of them and skips the work.
  bool counts = true;
  // Texts standing in for files of those names (the schedule files); may be
  // null.
  const InputFiles* files = nullptr;
  // Keep each cycle's motion (CycleEvaluation::motion) for evaluations of
  // further vehicles that move alike.
  bool keepMotion = false;
  // Fill the whole trace and the events of every cycle. A caller that reads
  // only the figures, counts and stop sets false: a cycle that takes an
  // earlier motion with its fuel rates' source, trace check and counts then
  // is taken whole (CycleEvaluation::taken), without a trace of its own.
  bool traces = true;
  // A cycle's motion from an earlier evaluation: taken instead of
  // simulating when the vehicle moves alike (eval/motion.h) and its gears are
  // the same, its fuel rates too where the fuel inputs are the same; ignored
  // otherwise.
  std::shared_ptr<const CycleMotion> urbanMotion;
  std::shared_ptr<const CycleMotion> highwayMotion;
  // Own routes, evaluated once both cycles completed.
  std::vector<RouteRun> routes;
};

// Why a run stopped.
enum class StopKind : std::uint8_t {
  // The solver's stops at a second (see StepStop).
  MissingGear,      // no gear (0) with a target above standstill
  UnknownGear,      // a gear the gearbox does not have
  SpeedUnderLimit,  // the speed search ended below the gear's minimum engine speed
  EngineOverrun,    // the engine would reach Nex
  SpeedBelowZero,   // the speed search went below standstill
  // The trace check: the engine torque above the full-load torque at a second.
  TorqueAboveFullLoad,
  // The cycle's gear schedule did not read; `failure` holds the reader's message.
  ScheduleRefused,
  // The fuel rate's interpolation in the fuel map failed; `failure` holds its message.
  FuelRateFailed,
};

// The run's stop for a stop of the solver (not None).
StopKind stopKindOf(StepStop stop);

struct RunStop {
  StopKind kind = StopKind::MissingGear;
  CycleId cycle = CycleId::Urban;
  std::int32_t second = 0;   // 0 where the stop belongs to no second
  std::int32_t gear = 0;     // the scheduled gear of that second
  double Vtarget = 0.0;      // km/h, the target of that second
  double Vprev = 0.0;        // km/h, the speed the second started from
  double Vreal = 0.0;        // km/h, where the solver got before it stopped
  double Ne = 0.0;           // rpm, the engine speed there
  double T_norm = 0.0;       // %, TorqueAboveFullLoad: the torque share of the full load
  bool preparatory = false;  // in the preparatory step made for second 1
  // ScheduleRefused and FuelRateFailed: the reader's or the interpolation's
  // own stop, as hdfe prints it.
  std::optional<FatalStop> failure = {};
  // What the second asked of the engine, for a stop in a gear of the gearbox
  // (`demandKnown`): at the target speed in the scheduled gear, accelerating
  // from Vprev, the engine speed the solver takes the full-load torque at
  // (its floors applied), the torque the target needs and the full-load
  // torque there. For the torque check: the second's own engine speed and
  // torque.
  bool demandKnown = false;
  double NeDemand = 0.0;  // rpm
  double Tneeded = 0.0;   // N m
  double Tfull = 0.0;     // N m
  // rpm, the limit the stop hit: the gear's minimum speed (SpeedUnderLimit),
  // Nex (EngineOverrun); 0 for the other stops.
  double limit = 0.0;
};

// Fills the demand and the limit of a stop of the solver from the vehicle
// and the cycle it stopped in, as the solver works them out.
void addDemand(RunStop& stop, const LoadedVehicle& v, const DriveCycle& cycle);

// A cycle taken whole from an earlier motion of a vehicle that moves alike,
// for a caller that reads no trace (EvaluateOptions::traces false): its own
// fuel rates, the rest the motion's.
struct TakenCycle {
  // Its gears, real speeds, engine values (Ne before idle stop) and events.
  std::shared_ptr<const CycleMotion> motion;
  std::vector<double> FC;  // l/h, seconds 1..n (entry 0 unused), after idle stop
};

struct CycleEvaluation {
  CycleId id = CycleId::Urban;
  DriveCycle cycle;  // the cycle as driven: targets and gradients
  // False when the cycle was not asked for, or the run stopped before it or
  // in it (the solver's stops).
  bool simulated = false;
  // The final trace: URBAN after idle stop. Filled up to the second before a
  // stop of the solver, fuel rates and idle stop included. Empty for a cycle
  // taken whole (`taken`).
  ModeTrace trace;
  // The seconds 1..seconds of the trace that hold the run's values: the
  // whole cycle when it ran to its end; up to the stop when the run stopped
  // (the second before a stop of the solver, the second of a torque above
  // the full load itself); 0 for a cycle after the one the run stopped in.
  std::int32_t seconds = 0;
  double startSpeed = 0.0;          // km/h, the speed the preparatory step reached
  std::vector<SolverEvent> events;  // none for a cycle taken whole
  TraceCheck check;                 // once the whole cycle is simulated
  // Once the whole cycle is simulated; for a cycle the solver stopped, those
  // of the seconds before the stop behind the target and with the caution.
  CycleCounts counts;
  // With keepMotion, once the cycle is simulated (also when it stopped).
  std::shared_ptr<const CycleMotion> motion;
  // Without EvaluateOptions::traces, where the cycle took an earlier motion
  // whole: its fuel rates, in place of the trace.
  std::optional<TakenCycle> taken;
  // The real speeds and fuel rates of seconds 0..n the figures are made from:
  // the trace's, or those of a cycle taken whole.
  const std::vector<double>& speeds() const;
  const std::vector<double>& fuelRates() const;
};

// An own route as evaluated: the cycle with its trace, events and counts,
// its own stop (a route that stops leaves the certification figures as they
// are) and its figures.
struct RouteEvaluation {
  std::string name;  // RouteTable::name
  CycleEvaluation run;
  std::optional<RunStop> stop;  // its cycle is CycleId::Route
  // After the torque-converter factor (routeConverterFactor).
  ModeFigures figures;
  double fuelLitres = 0.0;  // l, the fuel of every second (after idle stop)
  bool complete() const { return !stop.has_value(); }
};

// The drive cycle of a route; it views the route's tables.
DriveCycle routeCycle(const RouteTable& route);

// The torque-converter factor of an automatic (Kind 1) on a route: URBAN's
// 0.91 for a route that comes to a standstill again once it moved, as
// stop-and-go traffic does; HIGHWAY's 0.96 for one that, once moving, keeps
// moving to its end (its final stop aside).
double routeConverterFactor(const RouteTable& route);

struct Evaluation {
  CycleEvaluation urban;
  CycleEvaluation highway;
  // Set when the run stopped: hdfe writes no results file then, and the
  // figures of the cycles not completed stay zero.
  std::optional<RunStop> stop;
  // After the torque-converter factors.
  ModeFigures urbanFigures;
  ModeFigures midTownFigures;
  ModeFigures highwayFigures;
  DerivedFigures derived;  // with both cycles
  // The routes of EvaluateOptions::routes, in order, once both cycles
  // completed.
  std::vector<RouteEvaluation> routes;

  bool complete() const { return !stop.has_value(); }
  const CycleEvaluation& of(CycleId id) const { return id == CycleId::Urban ? urban : highway; }
};

// Evaluates the loaded vehicle. Input refusals of the schedules and a failed
// fuel-rate interpolation are reported as stops; only a fault of the caller
// (gears of the wrong length) throws std::invalid_argument.
Evaluation evaluate(const LoadedVehicle& v, const EvaluateOptions& options = {});

// The stop as one line of plain English (UTF-8), for tools other than hdfe:
// "HIGHWAY second 812: engine overrun in gear 9 (2650 rpm at 80.00 km/h)".
// `cycleLabel`, when given, names the cycle instead ("route hilly").
std::string describeStop(const RunStop& stop, std::string_view cycleLabel = {});
// What stopped the run, without where: describeStop's text after its place
// ("engine overrun in gear 9 (2650 rpm at 80.00 km/h)").
std::string whatStopped(const RunStop& stop);
// Whether gear schedules made for the vehicle by the hdfe-schedule rule run
// both cycles through.
enum class MadeSchedules : std::uint8_t { NotTried, RunThrough, StopToo };

// The likely cause of a stop in plain words, and what to change: the
// schedule that does not fit (regenerate it with `scheduleCommand`, the
// command that makes the vehicle's schedules from the working directory),
// the engine that lacks torque for this mass (category, full load), the
// gear's minimum speed rule (final ratio, start gear). One line of UTF-8
// but for the file names of `scheduleCommand`, which stay as written; the
// tools put "likely cause: " before it.
std::string likelyCause(const RunStop& stop, const LoadedVehicle& v, MadeSchedules made,
                        const std::string& scheduleCommand);

// What a kind of stop is, without its second and values: "engine overrun",
// for grouping many stops.
std::string_view stopKindText(StopKind kind);

// A short English text for each kind of solver event and for the speed
// check, for tools that list what happened (hdfe prints its own lines).
std::string_view eventText(SolverEventKind kind);
inline constexpr std::string_view kAboveTargetText =
    "real speed above the target by more than the speed tolerance (trace check)";

// A stop's message lines as one line, the one form of a stop in a table
// cell, a JSON member, a finding or an exception's message (a tool's console
// says each line apart): each line readable, the lines with nothing to say
// dropped, the others joined by "; ".
std::string describeFailure(const FatalStop& failure);
// A message line readable: blanks collapsed and trimmed, the system's
// Japanese texts in UTF-8.
std::string readableText(const std::string& text);

}  // namespace eval
}  // namespace hdfe
