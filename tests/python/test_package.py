"""The package hdfe against the executables: the same figures, traces and
study tables, value for value; input problems as InputError with their
place; vehicles written, pickled and evaluated from several threads."""

import csv
import io
import json
import pickle
import threading
from concurrent.futures import ThreadPoolExecutor

import numpy
import pandas
import pytest

import hdfe
from conftest import EXAMPLES, ROOT, tool


def report_json(folder, tmp_path):
    out = tmp_path / "figures.json"
    done = tool("hdfe-report", "spec.txt", "-o", tmp_path / "r.html", "--json", out, cwd=folder)
    assert done.returncode == 0, done.stderr
    return json.loads(out.read_text(encoding="utf-8"))["figures"]


@pytest.mark.parametrize("example", EXAMPLES)
def test_figures_are_those_of_hdfe_and_its_report(example, tmp_path):
    folder = ROOT / "examples" / example
    figures = hdfe.evaluate(folder / "spec.txt").figures
    report = report_json(folder, tmp_path)
    expected = {
        "urban_km_per_l": report["URBAN"]["FuelEconomy"],
        "urban_average_speed_km_per_h": report["URBAN"]["AveSpeed"],
        "urban_transient_km_per_l": report["URBAN"]["Transient"],
        "urban_kf_km_per_l": report["URBAN"]["Kf"],
        "midtown_km_per_l": report["MID-TOWN"]["FuelEconomy"],
        "midtown_average_speed_km_per_h": report["MID-TOWN"]["AveSpeed"],
        "midtown_transient_km_per_l": report["MID-TOWN"]["Transient"],
        "midtown_kf_km_per_l": report["MID-TOWN"]["Kf"],
        "highway_km_per_l": report["HIGHWAY"]["FuelEconomy"],
        "highway_average_speed_km_per_h": report["HIGHWAY"]["AveSpeed"],
        "highway_kf_km_per_l": report["HIGHWAY"]["Kf"],
        "average_km_per_l": report["AVERAGE"]["FuelEconomy"],
    }
    # hdfe's own results file prints each of these doubles rounded.
    run = tool("hdfe", "spec.txt", tmp_path / "results", cwd=folder)
    assert run.returncode == 0, run.stdout
    results = (tmp_path / "results").read_bytes().decode("cp932")
    for name, figure in expected.items():
        assert figures[name] == figure["value"], name
        assert figure["text"] in results, name
    # The units engineers quote: the report's doubles, one division of km/l.
    for span, key in (("URBAN", "urban"), ("MID-TOWN", "midtown"), ("HIGHWAY", "highway"),
                      ("AVERAGE", "average")):
        km_per_l = figures[key + "_km_per_l"]
        assert figures[key + "_l_per_100km"] == report[span]["LitresPer100km"]["value"] == \
            100.0 / km_per_l
        assert figures[key + "_co2_g_per_km"] == report[span]["Co2GramsPerKm"]["value"] == \
            2580.0 / km_per_l


def test_trace_is_the_report_csv(tmp_path):
    folder = ROOT / "examples" / "br4-city-bus"
    out = tmp_path / "trace.csv"
    done = tool("hdfe-report", "spec.txt", "-o", tmp_path / "r.html", "--csv", out, cwd=folder)
    assert done.returncode == 0, done.stderr
    table = pandas.read_csv(out, float_precision="round_trip")
    evaluation = hdfe.evaluate(folder / "spec.txt")
    for cycle in ("URBAN", "HIGHWAY"):
        expected = table[table.cycle == cycle].drop(columns="cycle").reset_index(drop=True)
        trace = evaluation.trace(cycle.lower())
        assert list(trace.columns) == list(expected.columns)
        pandas.testing.assert_frame_equal(trace, expected, check_exact=True, check_dtype=False)
    with pytest.raises(ValueError, match="not a cycle"):
        evaluation.trace("MID-TOWN")


def cli_study(folder, tmp_path, *args):
    out = tmp_path / "study.csv"
    done = tool("hdfe-study", "spec.txt", *args, "-o", out, "--jobs", 2, cwd=folder)
    assert done.returncode == 0, done.stderr
    return pandas.read_csv(out, float_precision="round_trip", keep_default_na=False,
                           dtype=str)


def as_cli_texts(frame):
    """The study DataFrame as the CLI table's texts: numbers as the shortest
    text of their double, as the CSV holds them."""
    def text(value):
        if value is None or value is pandas.NA or (isinstance(value, float) and numpy.isnan(value)):
            return ""
        if isinstance(value, (bool, numpy.bool_)):
            return "yes" if value else "no"
        if isinstance(value, float):
            return repr(value).removesuffix(".0") if value.is_integer() else repr(value)
        return str(value)
    return frame.apply(lambda column: column.map(text)).astype(str)


def test_study_equals_the_cli_table(tmp_path):
    folder = ROOT / "examples" / "t5-truck"
    vary = {"final_ratio": "4.1:6.5:0.8", "kf1": [1.0, 1.05]}
    cli = cli_study(folder, tmp_path, "--vary", "final_ratio=4.1:6.5:0.8", "--vary", "kf1=1.0,1.05",
                    "--schedules", "files")
    table = hdfe.study(folder / "spec.txt", vary=vary, schedules="files", jobs=2)
    assert table.dtypes["average_km_per_l"] == float
    assert list(table.status) == list(cli.status)
    assert "stopped" in set(table.status) and "complete" in set(table.status)
    pandas.testing.assert_frame_equal(as_cli_texts(table), cli)


def test_study_of_a_variants_table_with_made_schedules(tmp_path):
    folder = ROOT / "examples" / "tt2-tractor"
    rows = pandas.DataFrame({"name": ["low", "base", "tall"],
                             "final_ratio": [3.1, None, 2.4],
                             "main_ratios": [None, None, [12.1, 6.0, 3.5, 2.1, 1.3, 0.8]]})
    variants = tmp_path / "variants.csv"
    variants.write_text("name,final_ratio,main_ratios\r\nlow,3.1,\r\nbase,,\r\n"
                        "tall,2.4,12.1 6 3.5 2.1 1.3 0.8\r\n")
    cli = cli_study(folder, tmp_path, "--variants", variants)
    table = hdfe.study(folder / "spec.txt", variants=rows)
    pandas.testing.assert_frame_equal(as_cli_texts(table), cli)
    # The same from the file, and the plan as the study sees it.
    pandas.testing.assert_frame_equal(hdfe.study(folder / "spec.txt", variants=variants), table)
    plan = hdfe.variants(variants=rows)
    assert list(plan.name) == ["low", "base", "tall"]
    assert plan.final_ratio[1] is None


def test_varied_vehicle_equals_its_study_row(tmp_path):
    folder = ROOT / "examples" / "t5-truck"
    cli = cli_study(folder, tmp_path, "--vary", "final_ratio=4.3", "--vary", "tire_radius=0.39",
                    "--vary", "main_ratios=6.2 3.5 2.0 1.36 1.0 0.76")
    vehicle = hdfe.Vehicle.load(folder / "spec.txt").vary(
        final_ratio=4.3, tire_radius=0.39, main_ratios=(6.2, 3.5, 2.0, 1.36, 1.0, 0.76))
    figures = vehicle.evaluate().figures
    assert vehicle["final_ratio"] == 4.3 and vehicle["nidle"] == 650.0
    for name, value in figures.items():
        assert repr(float(value)).removesuffix(".0") == cli[name][0], name
    # Pickled whole, files included: the same doubles elsewhere.
    assert pickle.loads(pickle.dumps(vehicle)).evaluate().figures == figures


def test_a_written_vehicle_folder_runs_in_hdfe(tmp_path):
    folder = ROOT / "examples" / "t5-truck"
    vehicle = hdfe.Vehicle.load(folder / "spec.txt").vary(final_ratio=5.2, nidle=640,
                                                           fuel_map_file="../t5-truck/fuelmap.txt")
    target = tmp_path / "written"
    vehicle.write(target)
    assert sorted(p.name for p in target.iterdir()) == sorted(
        p.name for p in folder.iterdir() if p.suffix == ".txt")
    run = tool("hdfe", "spec.txt", tmp_path / "results", cwd=target)
    assert run.returncode == 0, run.stdout
    written = hdfe.evaluate(target / "spec.txt")
    assert written.figures == vehicle.evaluate().figures
    # Never over a file the vehicle is read from.
    before = (folder / "spec.txt").read_bytes()
    with pytest.raises(hdfe.InputError, match="it is the input file"):
        hdfe.Vehicle.load(folder / "spec.txt").vary(kf1=1.1).write(folder)
    assert (folder / "spec.txt").read_bytes() == before


# The error says what hdfe-check says at that place: a missing engine file
# where the specification names it.
@pytest.mark.parametrize("line, change, file, at_line, column, says, run_says", [
    (5, "abc  final gear ratio", "spec.txt", 5, 1, "'abc' is not a number (final gear ratio)",
     "Failed to read spec_data file"),
    (3, "missing_engine.txt", "spec.txt", 3, 1, "cannot open the engine file 'missing_engine.txt'",
     "missing_engine.txt"),
])
def test_input_errors_carry_file_line_and_column(example_copy, line, change, file, at_line,
                                                  column, says, run_says):
    folder = example_copy()
    spec = folder / "spec.txt"
    lines = spec.read_text().splitlines()
    lines[line - 1] = change
    spec.write_text("\n".join(lines) + "\n")
    with pytest.raises(hdfe.InputError) as raised:
        hdfe.evaluate(spec)
    error = raised.value
    assert (error.file, error.line, error.column) == (str(folder / file), at_line, column)
    assert error.message.startswith(says) and str(error).startswith(str(folder / file))
    assert run_says in error.run_message
    assert error.findings == hdfe.check(spec) and error.findings


def test_findings_are_data(example_copy):
    folder = example_copy()
    (folder / "spec.txt").write_text((folder / "spec.txt").read_text().replace("4.875", "4,875"))
    findings = hdfe.check(folder / "spec.txt")
    comma = [f for f in findings if f.file == str(folder / "spec.txt") and f.line == 5]
    assert comma and comma[0].severity == "warning" and comma[0].column > 0
    assert pandas.DataFrame(findings).columns.tolist() == [
        "file", "line", "column", "severity", "code", "message"]


@pytest.mark.parametrize("call, error, text", [
    (lambda v: v.vary(final_ratios=4.3), ValueError, "not a study key"),
    (lambda v: v.vary(final_ratio="4,3"), ValueError, "not a number"),
    (lambda v: v.vary(final_ratio=float("nan")), ValueError, "not a number"),
    (lambda v: v.vary(low_gear_count=1.5), TypeError, "whole number"),
    (lambda v: v.vary(category=5), TypeError, "a text"),
    (lambda v: v.vary(kind=True), TypeError, "True or False"),
    (lambda v: v.evaluate(schedules="made"), ValueError, "schedules"),
    (lambda v: hdfe.study(v, vary={"final_ratio": "4:3:0.1"}), ValueError, "final_ratio"),
    (lambda v: hdfe.study(v, variants=pandas.DataFrame({"tyre": [1]})), ValueError, "tyre"),
    (lambda v: hdfe.study(v, jobs=0), ValueError, "jobs"),
])
def test_refused_arguments(call, error, text):
    vehicle = hdfe.Vehicle.load(ROOT / "examples" / "t5-truck" / "spec.txt")
    with pytest.raises(error, match=text):
        call(vehicle)


def cli_text(value):
    return as_cli_texts(pandas.DataFrame({"v": [value]})).v[0]


# The examples; a tractor with 60 % of its full-load torque (it falls
# behind in both cycles); with half of it, it stops in URBAN on its own
# schedule, and no schedule can be made for it; a truck whose final ratio
# overruns its engine in URBAN.
@pytest.mark.parametrize("example, changes, schedules", [
    ("t5-truck", {}, "files"),
    ("tt2-tractor", {}, "files"),
    ("br4-city-bus", {}, "files"),
    ("tt2-tractor", {"full_load_scale": 0.6}, "auto"),
    ("tt2-tractor", {"full_load_scale": 0.5}, "files"),
    ("tt2-tractor", {"full_load_scale": 0.5}, "auto"),
    ("t5-truck", {"final_ratio": 8.0}, "files"),
])
def test_events_stop_and_limits_agree_with_figures_and_the_study_table(example, changes,
                                                                         schedules, tmp_path):
    folder = ROOT / "examples" / example
    vary = [arg for key, value in changes.items() for arg in ("--vary", f"{key}={value}")]
    row = cli_study(folder, tmp_path, *vary, "--schedules", schedules).iloc[0]
    evaluation = hdfe.Vehicle.load(folder / "spec.txt").vary(**changes).evaluate(schedules)
    assert evaluation.limits and all(
        cli_text(value) == row[name] for name, value in evaluation.limits.items())
    events = evaluation.events
    assert all(isinstance(e.second, int) and e.second >= 1 and e.text for e in events)
    assert all(e.repeats == 1 for e in events if e.kind != "slow_convergence")
    assert [e.cycle for e in events] == sorted((e.cycle for e in events),
                                               key=lambda cycle: cycle != "URBAN")
    for cycle in ("urban", "highway"):
        lacking = {e.second for e in events if e.cycle == cycle.upper()
                   and e.kind == "lack_of_torque"}
        if evaluation.complete:
            assert evaluation.figures[f"{cycle}_lack_of_torque_s"] == len(lacking)
            assert row[f"{cycle}_lack_of_torque_s"] == str(len(lacking))
    assert row.status == ("complete" if evaluation.complete else "stopped")
    if evaluation.complete:
        assert evaluation.stop is None
        return
    stop = evaluation.stop
    assert str(stop) == stop.message == row.message
    if stop.kind == "failed":  # before any cycle ran
        assert stop.cycle is None and events == []
        return
    assert stop.cycle in stop.message and str(stop.second) in stop.message
    # Nothing after the stop.
    def when(cycle, second):
        return ("URBAN", "HIGHWAY").index(cycle), second
    assert all(when(e.cycle, e.second) <= when(stop.cycle, stop.second) for e in events)


def test_lack_of_torque_is_an_event():
    weak = hdfe.Vehicle.load(ROOT / "examples" / "tt2-tractor" / "spec.txt").vary(
        full_load_scale=0.6).evaluate("auto")
    table = pandas.DataFrame(weak.events)
    assert {"URBAN", "HIGHWAY"} <= set(table[table.kind == "lack_of_torque"].cycle)
    assert weak.figures["highway_lack_of_torque_s"] > 0


# A schedule line changed (second 30 of URBAN is on line 31, in gear 2 at
# speed): each stop with its place and values.
@pytest.mark.parametrize("text, kind, gear, line", [
    ("30\t0", "missing_gear", 0, 0),
    ("30\t9", "unknown_gear", 9, 0),
    ("30\tabc", "schedule_refused", 0, 31),
])
def test_a_stop_is_data(example_copy, text, kind, gear, line):
    folder = example_copy()
    schedule = folder / "urban_shift.txt"
    lines = schedule.read_bytes().split(b"\r\n")
    lines[30] = text.encode()
    schedule.write_bytes(b"\r\n".join(lines))
    stopped = hdfe.evaluate(folder / "spec.txt")
    stop = stopped.stop
    assert not stopped.complete and stopped.figures == {}
    # The trace holds the seconds up to the stop; a schedule that does not
    # read leaves none.
    assert len(stopped.trace("URBAN")) == (0 if kind == "schedule_refused" else 29)
    assert len(stopped.trace("HIGHWAY")) == 0
    assert (stop.kind, stop.cycle, stop.gear, stop.line) == (kind, "URBAN", gear, line)
    if kind == "schedule_refused":
        assert stop.file == str(schedule) and stop.second == 0
    else:
        assert stop.second == 30 and stop.target_km_per_h > 0 and stop.file is None
    assert all(e.cycle == "URBAN" and e.second <= 30 for e in stopped.events)


# The T5 truck as a T10 cannot move off at URBAN second 26: its trace is
# hdfe-report's CSV up to the stop, value for value.
def test_the_trace_of_a_stopped_run_is_the_reports_up_to_the_stop(example_copy, tmp_path):
    folder = example_copy()
    spec = folder / "spec.txt"
    spec.write_bytes(spec.read_bytes().replace(b"\nT5 ", b"\nT10", 1))
    stopped = hdfe.evaluate(spec)
    assert (stopped.stop.cycle, stopped.stop.second) == ("URBAN", 26)
    trace = stopped.trace("URBAN")
    assert list(trace.second) == list(range(1, 26))
    csv_file = tmp_path / "t.csv"
    done = tool("hdfe-report", spec, "-o", tmp_path / "r.html", "--csv", csv_file, cwd=tmp_path)
    assert done.returncode == 1 and b"the run stops at URBAN second 26" in done.stderr
    report = pandas.read_csv(csv_file)
    assert list(report.cycle) == ["URBAN"] * 25
    pandas.testing.assert_frame_equal(report.drop(columns="cycle"), trace, check_dtype=False)


def test_an_engine_overrun_stops_with_its_speeds():
    vehicle = hdfe.Vehicle.load(ROOT / "examples" / "t5-truck" / "spec.txt")
    stop = vehicle.vary(final_ratio=8.0).evaluate(schedules="files").stop
    assert (stop.kind, stop.cycle) == ("engine_overrun", "URBAN")
    assert stop.gear >= 1 and stop.engine_speed_rpm >= vehicle["nex"]
    assert 0 < stop.reached_km_per_h and stop.start_km_per_h >= 0
    assert "overrun" in str(stop) and repr(stop).startswith("Stop(kind='engine_overrun'")


def test_threads_give_the_results_of_one_and_release_the_lock():
    vehicle = hdfe.Vehicle.load(ROOT / "examples" / "tt2-tractor" / "spec.txt")
    # Enough variants that the threads run for many of the ticker's
    # milliseconds, now that a variant with made schedules takes about one.
    ratios = [2.4 + 0.0125 * k for k in range(64)]
    one = [vehicle.vary(final_ratio=r).evaluate().figures for r in ratios]
    ticks = []
    stop = threading.Event()

    def tick():
        while not stop.is_set():
            ticks.append(1)
            stop.wait(0.001)

    ticker = threading.Thread(target=tick)
    ticker.start()
    with ThreadPoolExecutor(4) as pool:
        four = list(pool.map(lambda r: vehicle.vary(final_ratio=r).evaluate().figures, ratios))
    stop.set()
    ticker.join()
    assert four == one
    assert len(ticks) > 10  # the ticker ran while the threads evaluated


@pytest.mark.timing
def test_four_threads_run_at_least_1_7_times_as_fast_as_one():
    import os
    import time
    if len(os.sched_getaffinity(0)) < 2:
        pytest.skip("needs 2 cores")
    vehicle = hdfe.Vehicle.load(ROOT / "examples" / "t5-truck" / "spec.txt")
    variants = [vehicle.vary(kf1=1.0 + k / 1000) for k in range(200)]

    def rate(threads):
        start = time.perf_counter()
        with ThreadPoolExecutor(threads) as pool:
            list(pool.map(lambda v: v.evaluate(), variants))
        return len(variants) / (time.perf_counter() - start)

    # The best of three tries, so that a moment's load elsewhere does not
    # decide it.
    ratios = []
    for _ in range(3):
        ratios.append(rate(4) / rate(1))
        if ratios[-1] >= 1.7:
            break
    print(f"4 threads / 1 thread: {max(ratios):.2f}")
    assert max(ratios) >= 1.7


def test_study_ranks_only_variants_that_follow_the_cycles_unless_lifted(tmp_path):
    folder = ROOT / "examples" / "t5-truck"
    vary = {"final_ratio": [3.5, 3.75, 4.0, 4.25]}
    table = hdfe.study(folder / "spec.txt", vary=vary, jobs=2)
    assert list(table.feasible) == [True, False, False, True]
    assert list(table.failed_requirement) == ["", "highway_behind_target_s<=base",
                                              "highway_behind_target_s<=base", ""]
    cli = cli_study(folder, tmp_path, "--vary", "final_ratio=3.5,3.75,4,4.25")
    pandas.testing.assert_frame_equal(as_cli_texts(table), cli)
    lifted = hdfe.study(folder / "spec.txt", vary=vary, jobs=2, allow_behind_target=True)
    assert "feasible" not in lifted.columns
    assert lifted.loc[lifted.average_km_per_l.idxmax()].final_ratio == 4.0


# The tools keep .hdfe-* names for their lock and scratch files, which they
# remove behind the run's back: a vehicle file of such a name is written
# under another, never lost.
@pytest.mark.parametrize("reserved", [".hdfe-lock", ".HDFE-Ab12cD", ".hdfe-lock.txt"])
def test_a_written_folder_keeps_files_named_as_the_tools_own(example_copy, tmp_path, reserved):
    folder = example_copy()
    (folder / "urban_shift.txt").rename(folder / reserved)
    spec = folder / "spec.txt"
    spec.write_bytes(spec.read_bytes().replace(b"urban_shift.txt", reserved.encode()))
    vehicle = hdfe.Vehicle(spec)
    target = tmp_path / "written"
    vehicle.write(target)
    names = sorted(p.name for p in target.iterdir())
    assert "_" + reserved in names and not any(n.lower().startswith(".hdfe-") for n in names)
    assert (target / ("_" + reserved)).read_bytes() == (folder / reserved).read_bytes()
    run = tool("hdfe", "spec.txt", tmp_path / "results", cwd=target)
    assert run.returncode == 0, run.stdout
    assert hdfe.evaluate(target / "spec.txt").figures == vehicle.evaluate().figures


def test_own_routes_join_the_figures_and_refuse_with_their_place(tmp_path):
    folder = ROOT / "examples" / "t5-truck"
    routes = ROOT / "examples" / "routes"
    evaluation = hdfe.evaluate(folder / "spec.txt",
                               cycles=[routes / "hilly_delivery.csv", routes / "motorway_run.csv"])
    figures = evaluation.figures
    plain = hdfe.evaluate(folder / "spec.txt").figures
    # The certification figures stay; each route's figures come under its stem.
    assert all(figures[name] == value for name, value in plain.items())
    for route in ("hilly_delivery", "motorway_run"):
        km_per_l = figures[route + "_km_per_l"]
        assert figures[route + "_l_per_100km"] == 100.0 / km_per_l
        assert figures[route + "_co2_g_per_km"] == 2580.0 / km_per_l
        assert figures[route + "_fuel_l"] > 0
    # The same doubles as hdfe-study's route columns.
    table = tmp_path / "s.csv"
    done = tool("hdfe-study", "spec.txt", "--vary", "kf1=1.0", "--cycle",
                routes / "hilly_delivery.csv", "-o", table, cwd=folder)
    assert done.returncode == 0, done.stderr
    row = next(csv.DictReader(table.open(encoding="utf-8")))
    assert float(row["hilly_delivery_km_per_l"]) == figures["hilly_delivery_km_per_l"]
    bad = tmp_path / "bad.csv"
    bad.write_text("second,speed_km_per_h,altitude_m\n0,0,10\n1,0,12\n")
    with pytest.raises(hdfe.InputError) as refused:
        hdfe.evaluate(folder / "spec.txt", cycles=[bad])
    assert (refused.value.line, refused.value.column) == (3, 5)


def test_loads_mark_the_figures_and_never_reach_files(tmp_path):
    folder = ROOT / "examples" / "t5-truck"
    vehicle = hdfe.Vehicle(folder / "spec.txt")
    # A load the vehicle keeps is its category's.
    assert (vehicle["payload"], vehicle["riders"]) == (4239.0, 2)
    plain = vehicle.evaluate()
    same = vehicle.vary(payload=4239, curb_weight=3473, riders=2, load_factor=0.5).evaluate()
    half = vehicle.vary(payload=2000).evaluate()
    assert plain.certification and not same.certification and not half.certification
    assert same.figures == plain.figures
    assert half.figures["average_km_per_l"] != plain.figures["average_km_per_l"]
    # No file holds a load: writing or studying from a loaded vehicle would drop it.
    with pytest.raises(ValueError, match="payload sets a load"):
        vehicle.vary(payload=2000).write(tmp_path / "written")
    assert not (tmp_path / "written").exists()
    with pytest.raises(ValueError, match=r"vary payload in the study instead"):
        hdfe.study(vehicle.vary(payload=2000), vary={"kf1": [1.0, 1.1]})
    # A study that varies a load marks its rows, as hdfe-study does.
    table = hdfe.study(vehicle, vary={"payload": [2000, 3000]})
    assert not table.certification.any() and table.certification.dtype == bool
    assert list(table["average_km_per_l"])[0] == half.figures["average_km_per_l"]


def test_routes_and_the_co2_factor_in_evaluate_and_study(tmp_path):
    folder = ROOT / "examples" / "t5-truck"
    route = ROOT / "examples" / "routes" / "hilly_delivery.csv"
    figures = hdfe.evaluate(folder / "spec.txt", cycles=[route], co2_factor=3000).figures
    for name in ("urban", "average", "hilly_delivery"):
        assert figures[name + "_co2_g_per_km"] == 3000 / figures[name + "_km_per_l"]
    # The study's route columns, required and followed as in hdfe-study.
    table = hdfe.study(folder / "spec.txt", vary={"final_ratio": [4.5, 5.5]}, cycles=[route],
                       co2_factor=3000, require=["hilly_delivery_km_per_l>=1"])
    cli = tmp_path / "s.csv"
    done = tool("hdfe-study", "spec.txt", "--vary", "final_ratio=4.5,5.5", "--cycle", route,
                "--co2-factor", 3000, "--require", "hilly_delivery_km_per_l>=1", "-o", cli,
                cwd=folder)
    assert done.returncode == 0, done.stderr
    pandas.testing.assert_frame_equal(table, hdfe.read_table(cli), check_exact=True)
    taller = hdfe.Vehicle(folder / "spec.txt").vary(final_ratio=4.5)
    assert (table.hilly_delivery_km_per_l[0]
            == taller.evaluate(cycles=[route]).figures["hilly_delivery_km_per_l"])
    with pytest.raises(ValueError, match="co2_factor"):
        hdfe.evaluate(folder / "spec.txt", co2_factor=0)
    with pytest.raises(TypeError, match="cycles"):
        hdfe.study(folder / "spec.txt", vary={"final_ratio": [4.5]}, cycles=route)
