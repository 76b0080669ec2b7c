"""Fuel economy of heavy-duty trucks and buses, evaluated in-process.

The figures are the very doubles ``hdfe`` prints into its results file: the
package calls the same library as the executables (the C++ module
``hdfe._hdfe``), with the same readers, solver and figures.

    >>> import hdfe
    >>> result = hdfe.evaluate("examples/t5-truck/spec.txt")
    >>> result.figures["average_km_per_l"]
    7.359...
    >>> lighter = hdfe.Vehicle.load("examples/t5-truck/spec.txt").vary(final_ratio=4.3)
    >>> lighter.evaluate().trace("URBAN")          # a pandas DataFrame

File names inside the input files are read in the specification file's
folder. Evaluations release the interpreter lock: several Python threads
evaluate in parallel, and every object here is immutable and safe to share.
"""

from __future__ import annotations

import csv
import dataclasses
import io
import math
import numbers
import os
from typing import Any, Dict, Iterable, List, Mapping, Optional, Union

from . import _hdfe

__all__ = [
    "Evaluation",
    "Event",
    "Finding",
    "InputError",
    "Key",
    "Stop",
    "Vehicle",
    "check",
    "evaluate",
    "keys",
    "study",
    "variants",
]

__version__: str = _hdfe.version

PathLike = Union[str, "os.PathLike[str]"]


class InputError(ValueError):
    """An input the evaluation refuses: a file that does not read, a value
    that cannot be read, a variants table or range the study does not take.
    A ValueError, as are the refusals of arguments (a key that does not
    exist, a value of the wrong kind).

    ``file`` is the path of the file at fault (None where no file is at
    fault, as for a study key), ``line`` and ``column`` count from 1 (0 where
    not known), ``message`` is the reason in one line.
    """

    def __init__(self, message: str, file: Optional[str] = None, line: int = 0,
                 column: int = 0) -> None:
        super().__init__(message, file, line, column)
        self.message = message
        self.file = file
        self.line = line
        self.column = column

    def __str__(self) -> str:
        place = self.file or ""
        if place and self.line:
            place += f":{self.line}"
            if self.column:
                place += f":{self.column}"
        return f"{place}: {self.message}" if place else self.message


@dataclasses.dataclass(frozen=True)
class Finding:
    """One finding of ``hdfe-check``: ``severity`` is "error" (``hdfe`` would
    stop) or "warning" (accepted, but almost certainly a mistake); ``code`` is
    a short stable identifier such as "unreadable-value"."""

    file: str
    line: int
    column: int
    severity: str
    code: str
    message: str

    def __str__(self) -> str:
        place = self.file
        if self.line:
            place += f":{self.line}"
            if self.column:
                place += f":{self.column}"
        return f"{place}: {self.severity}: {self.message}"


@dataclasses.dataclass(frozen=True)
class Key:
    """A study key: an input value by name. ``file`` is "specification",
    "engine" or "transmission", ``position`` the value's place in it (from
    1), ``kind`` "text", "real", "integer" or "real list"; ``drivetrain``
    keys make the prescribed gear schedules unfit for the changed vehicle."""

    name: str
    file: str
    position: int
    kind: str
    drivetrain: bool
    meaning: str


def keys() -> List[Key]:
    """Every study key, in file order, as ``hdfe-study --keys`` lists them."""
    return [Key(*key) for key in _hdfe.keys()]


def check(spec_file: PathLike) -> List[Finding]:
    """Every problem of a vehicle's input files at once, as ``hdfe-check``
    reports them (errors and warnings, with file, line and column), as data:
    ``pandas.DataFrame(hdfe.check(path))`` makes a table of them."""
    return [Finding(*finding) for finding in _hdfe.check(os.fspath(spec_file))]


@dataclasses.dataclass(frozen=True)
class Event:
    """Something the run met in a cycle and went on: what ``hdfe`` warns of
    on its console, as data. ``cycle`` is "URBAN" or "HIGHWAY", ``second``
    the second of the cycle (the preparatory step made before second 1 counts
    as second 1, ``preparatory`` True). ``kind`` is one of

    - "lack_of_torque": the speed search ran, the vehicle falls behind the
      target (the caution; ``figures``' ``*_lack_of_torque_s`` counts the
      distinct seconds);
    - "speed_capped": in the top gear the speed is capped where the engine
      reaches Nex;
    - "slow_convergence": the speed search took more than 995 iterations,
      ``repeats`` of them beyond;
    - "above_target": the trace check found the real speed above the target
      by more than the speed tolerance.

    ``repeats`` is 1 for every other kind; ``text`` says the kind in English.
    """

    cycle: str
    second: int
    kind: str
    preparatory: bool
    repeats: int
    text: str


@dataclasses.dataclass(frozen=True)
class Stop:
    """Why a run stopped, as data; ``str(stop)`` is the reason in one line.

    ``kind`` is one of "missing_gear" (gear 0 with a target above
    standstill), "unknown_gear" (a gear the gearbox does not have),
    "speed_under_limit" (the speed search ends below the gear's minimum
    engine speed), "engine_overrun" (the engine would reach Nex),
    "speed_below_zero", "torque_above_full_load" (the trace check),
    "schedule_refused" (a gear schedule file does not read; ``file`` and
    ``line`` say where), "fuel_rate_failed" (the fuel map cannot give the
    fuel rate), or "failed" (none of these; only ``message`` is set).

    ``cycle`` ("URBAN" or "HIGHWAY") and ``second`` say where (second 0:
    belongs to no second); ``gear`` is the scheduled gear of that second,
    ``target_km_per_h`` its target, ``start_km_per_h`` the speed it started
    from, ``reached_km_per_h`` and ``engine_speed_rpm`` where the solver got
    before it stopped, ``full_load_pct`` the engine torque as a share of the
    full-load torque (torque_above_full_load), ``preparatory`` True in the
    preparatory step made for second 1.
    """

    kind: str
    message: str
    cycle: Optional[str] = None
    second: int = 0
    gear: int = 0
    target_km_per_h: float = math.nan
    start_km_per_h: float = math.nan
    reached_km_per_h: float = math.nan
    engine_speed_rpm: float = math.nan
    full_load_pct: float = math.nan
    preparatory: bool = False
    file: Optional[str] = None
    line: int = 0

    def __str__(self) -> str:
        return self.message


def _frame(columns: Dict[str, Any]) -> Any:
    """A pandas DataFrame of the columns, or the columns themselves when
    pandas is not installed."""
    try:
        import pandas
    except ImportError:
        return columns
    return pandas.DataFrame(columns)


class Evaluation:
    """One vehicle evaluated over URBAN and HIGHWAY.

    ``complete`` is False when the run stopped (``hdfe`` would write no
    results file): ``stop`` then says why and ``figures`` is empty; the
    ``events`` up to the stop and the ``limits`` are still there.
    """

    __slots__ = ("_result", "_figures", "_events", "_stop")

    def __init__(self, result: Any) -> None:
        self._result = result
        self._figures: Optional[Dict[str, float]] = None
        self._events: Optional[List[Event]] = None
        self._stop: Optional[Stop] = None

    @property
    def complete(self) -> bool:
        """True when both cycles ran to their end and the checks passed."""
        return bool(self._result.complete)

    @property
    def stop(self) -> Optional[Stop]:
        """Why the run stopped (a Stop: kind, cycle, second, gear, speeds;
        ``str()`` of it is the reason in one line); None for a complete run."""
        if self._stop is None and not self._result.complete:
            self._stop = Stop(**self._result.stop())
        return self._stop

    @property
    def events(self) -> List[Event]:
        """Every Event of the run in the order it met them: URBAN's, then
        HIGHWAY's, each cycle's solver events second by second, then the
        seconds its trace check found above the target. Up to the stop when
        the run stopped. ``pandas.DataFrame(evaluation.events)`` makes a
        table of them."""
        if self._events is None:
            self._events = [Event(*event) for event in self._result.events()]
        return list(self._events)

    @property
    def limits(self) -> Dict[str, float]:
        """What the drivetrain can do at all, under the names of the
        ``hdfe-study`` table's columns and with the very doubles it writes:
        ``gradeability_pct`` (the steepest grade climbed at gross vehicle
        weight, %), ``grade_at_80_pct`` (the steepest grade held at 80 km/h,
        %), ``top_speed_km_per_h`` (on a level road) and
        ``engine_speed_at_80_rpm`` (in the highest gear). NaN where a limit
        does not exist (no gear holds 80 km/h, say). There also when the run
        stopped."""
        return dict(self._result.limits())

    @property
    def figures(self) -> Dict[str, float]:
        """The figures under the names of the ``hdfe-study`` table's columns
        (``urban_km_per_l`` ... ``average_km_per_l``), each the exact double
        ``hdfe`` rounds into its results file, then each cycle's seconds
        behind the target, with the lack-of-torque caution and outside the
        measured map (``urban_lack_of_torque_s`` ... ``highway_outside_map_s``,
        whole numbers). Empty when the run stopped."""
        if self._figures is None:
            self._figures = dict(self._result.figures())
        return dict(self._figures)

    @property
    def vehicle_name(self) -> str:
        """The vehicle name of the specification file (read as Shift_JIS)."""
        return _decoded(self._result.vehicle_name)

    def trace(self, cycle: str) -> Any:
        """The second-by-second trace of "URBAN" or "HIGHWAY": a DataFrame
        with the columns of ``hdfe-report --csv`` after ``cycle`` (a dict of
        numpy arrays when pandas is not installed). URBAN is the trace after
        idle stop. Empty for a run that stopped."""
        return _frame(dict(self._result.trace(cycle)))

    def __repr__(self) -> str:
        if not self.complete:
            return f"<hdfe.Evaluation stopped: {self.stop}>"
        return f"<hdfe.Evaluation AVERAGE {self.figures['average_km_per_l']:.4f} km/l>"


def _decoded(text: Any) -> str:
    if isinstance(text, bytes):
        return text.decode("cp932", "backslashreplace")
    return str(text)


class Vehicle:
    """A vehicle read once from its files, changed by study keys.

    A vehicle never changes: ``vary`` makes a new one. It carries every file
    it reads, so it pickles whole (to a Dask worker on another machine, say)
    and later edits of the files do not change it.
    """

    __slots__ = ("_vehicle",)

    def __init__(self, vehicle: Any) -> None:
        self._vehicle = vehicle

    @classmethod
    def load(cls, spec_file: PathLike) -> "Vehicle":
        """Reads the vehicle of a specification file and every file it names
        (names read in the specification file's folder). Raises InputError
        where ``hdfe`` would stop on an input file."""
        return cls(_hdfe.Vehicle.load(os.fspath(spec_file)))

    def vary(self, **changes: Any) -> "Vehicle":
        """A new vehicle with the given study keys changed, e.g.
        ``vary(final_ratio=4.3, tire_radius=0.39)``; ``hdfe.keys()`` lists the
        keys. Numbers are taken as their exact doubles, texts as a file would
        hold them, ratio lists as sequences of numbers."""
        return Vehicle(self._vehicle.vary(changes))

    def __getitem__(self, key: str) -> Any:
        """The value of a study key for this vehicle, e.g. ``v["final_ratio"]``."""
        return self._vehicle.value(key)

    @property
    def changes(self) -> Dict[str, str]:
        """The keys changed from the files as read, with their values as text."""
        return dict(self._vehicle.changes())

    @property
    def spec_file(self) -> str:
        """The path of the specification file the vehicle was read from."""
        return str(self._vehicle.spec_file)

    def evaluate(self, schedules: Optional[str] = None) -> Evaluation:
        """Evaluates the vehicle as ``hdfe`` evaluates the vehicle whose files
        say the same. ``schedules``: "files" uses the specification's gear
        schedule files, "auto" makes both with the ``hdfe-schedule`` rule;
        None (the default) makes them when a changed key changes the
        drivetrain, as ``hdfe-study`` does. A stop of the run is a result
        (``complete`` False); a changed file that does not read raises
        InputError."""
        return Evaluation(self._vehicle.evaluate(schedules))

    def write(self, folder: PathLike, schedules: Optional[str] = None) -> None:
        """Writes a complete vehicle folder that ``hdfe`` reads: every file
        of the vehicle under its plain name (names in the files changed to
        match), the changed files as the evaluation reads them, and the gear
        schedules made for it when ``schedules`` makes them (see
        ``evaluate``). Every file is written whole or not at all; a file the
        vehicle is read from is never written over."""
        self._vehicle.write(os.fspath(folder), schedules)

    def __reduce__(self) -> Any:
        return (Vehicle, (self._vehicle,))

    def __repr__(self) -> str:
        changes = ", ".join(f"{k}={v}" for k, v in self.changes.items())
        return f"<hdfe.Vehicle {self.spec_file}{' ' + changes if changes else ''}>"


def evaluate(spec_file: PathLike, schedules: str = "files") -> Evaluation:
    """Evaluates the vehicle of a specification file, exactly as ``hdfe``
    does, without writing anything. File names inside the input files are
    read in the specification file's folder. Raises InputError where ``hdfe``
    stops on an input file; a stop of the run itself is a result (see
    Evaluation)."""
    return Vehicle.load(spec_file).evaluate(schedules)


def _cell_text(key: str, value: Any) -> str:
    """A variants table's cell as the CSV text the study reads; empty keeps
    the base value."""
    if value is None or (isinstance(value, float) and math.isnan(value)):
        return ""
    if key == "name":
        return str(value)
    if isinstance(value, str):
        return value
    return _hdfe.value_text(key, value)


def _variants_csv(table: Any) -> str:
    """A variants table (a DataFrame, or a mapping of columns) as CSV text."""
    if hasattr(table, "to_dict") and hasattr(table, "columns"):
        columns = {str(name): list(table[name]) for name in table.columns}
    else:
        columns = {str(name): list(values) for name, values in dict(table).items()}
    lengths = {len(values) for values in columns.values()}
    if len(lengths) > 1:
        raise ValueError("variants: the columns differ in length")
    out = io.StringIO()
    writer = csv.writer(out, lineterminator="\r\n")
    writer.writerow(list(columns))
    for row in zip(*columns.values()):
        writer.writerow([_cell_text(key, value) for key, value in zip(columns, row)])
    return out.getvalue()


def _plan_arguments(vary: Optional[Mapping[str, Any]], variants: Any) -> tuple:
    vary = dict(vary or {})
    if variants is None:
        return vary, None, ""
    if isinstance(variants, (str, os.PathLike)):
        path = os.fspath(variants)
        try:
            with open(path, "rb") as file:
                return vary, file.read(), path
        except OSError as error:
            raise InputError(f"cannot open the variants file: {error.strerror}", path) from None
    return vary, _variants_csv(variants), "variants"


def variants(vary: Optional[Mapping[str, Any]] = None, variants: Any = None) -> Any:
    """The variants of a study, in study order, before any is evaluated: a
    DataFrame with ``name`` and one column per varied key (values as text,
    None where a variant keeps the base value). Any slice of it given back
    as ``variants=`` to ``study`` evaluates those variants under the same
    names: the way to split a study over many machines."""
    header, rows = _hdfe.variants(*_plan_arguments(vary, variants))
    return _frame({name: [row[k] for row in rows] for k, name in enumerate(header)})


def _typed_columns(header: List[str], rows: List[List[str]]) -> Dict[str, Any]:
    kinds = {key.name: key.kind for key in keys()}
    columns: Dict[str, Any] = {}
    for k, name in enumerate(header):
        texts = [row[k] for row in rows]
        kind = kinds.get(name)
        if name in ("name", "status", "message", "failed_requirement") or kind in ("text",
                                                                                 "real list"):
            columns[name] = texts
        elif name == "feasible":
            columns[name] = [t == "yes" for t in texts]
        elif kind == "integer" or name.endswith("_s"):
            columns[name] = _integers([int(t) if t else None for t in texts])
        else:
            columns[name] = _reals([float(t) if t else math.nan for t in texts])
    return columns


def _integers(values: List[Optional[int]]) -> Any:
    try:
        import pandas
    except ImportError:
        return values
    return pandas.array(values, dtype="Int64")


def _reals(values: List[float]) -> Any:
    try:
        import numpy
    except ImportError:
        return values
    return numpy.array(values, dtype=float)


def study(vehicle: Union[PathLike, Vehicle], vary: Optional[Mapping[str, Any]] = None,
          variants: Any = None, schedules: Optional[str] = None,
          jobs: Optional[int] = None, allow_behind_target: bool = False) -> Any:
    """Evaluates many variants of one vehicle, as ``hdfe-study`` does, and
    returns its table as a DataFrame, value for value: ``name``, the varied
    values, the figures (exact doubles, NaN where a variant stopped), the
    counts of seconds behind the target, lacking torque and outside the
    measured map, the drivetrain limits, ``status`` ("complete" or "stopped"),
    ``message``, ``feasible`` (a bool) and ``failed_requirement``.

    Following the cycles is part of every answer: as in ``hdfe-study``, a
    variant is feasible only when it falls behind the target speed on each
    cycle for no more seconds than the base vehicle, evaluated the same way
    (``urban_behind_target_s<=base``, ``highway_behind_target_s<=base``).
    ``allow_behind_target=True`` lifts that requirement (and the two columns).

    ``vehicle``: a specification file or a Vehicle (its changes become the
    base). ``vary``: ``{key: values}``, values a list or a text in the
    command line's form ("4.1:4.9:0.2", ranges inclusive, stepping in
    decimal); the first key changes slowest. ``variants``: explicit rows, a
    DataFrame or a CSV file with key columns and an optional ``name`` column;
    combined with every ``vary`` combination. ``schedules``: as in
    Vehicle.evaluate. ``jobs``: evaluation threads (default: the machine's).
    Ctrl-C lets the running variants finish, then raises KeyboardInterrupt.
    """
    if not isinstance(vehicle, Vehicle):
        vehicle = Vehicle.load(vehicle)
    if jobs is None:
        jobs = os.cpu_count() or 1
    if isinstance(jobs, bool) or not isinstance(jobs, numbers.Integral) or jobs < 1:
        raise ValueError(f"jobs is a whole number of at least 1, not {jobs!r}")
    header, rows = _hdfe.study(vehicle._vehicle, *_plan_arguments(vary, variants), schedules,
                               int(jobs), bool(allow_behind_target))
    return _frame(_typed_columns(header, rows))
