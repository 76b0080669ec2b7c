"""The vehicle, its evaluation and their records: the core of the package
hdfe (its public names are exported by hdfe itself)."""

from __future__ import annotations

import collections.abc
import dataclasses
import math
import os
from typing import Any, Dict, Iterator, List, Optional, Sequence, Tuple, Union

from . import _hdfe

PathLike = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]


def _path(path: Any) -> bytes:
    """A path as the bytes the system names it by (a folder whose name is
    not UTF-8 included); a NUL in it is refused as Python's open() refuses
    it, rather than cutting the name short."""
    path = os.fspath(path)
    if isinstance(path, str):
        if "\0" in path:
            raise ValueError("embedded null byte")
        return os.fsencode(path)
    if b"\0" in path:
        raise ValueError("embedded null byte")
    return bytes(path)


def _shown_path(path: Optional[Union[str, bytes]]) -> Optional[str]:
    """A path from the module as a str that names the same file."""
    if path is None or isinstance(path, str):
        return path
    return os.fsdecode(path)


@dataclasses.dataclass(frozen=True)
class Finding:
    """One finding of ``hdfe-check``: ``severity`` is "error" (``hdfe`` would
    stop) or "warning" (accepted, but almost certainly a mistake); ``code`` is
    a short stable identifier such as "unreadable-value"; ``line`` and
    ``column`` count from 1 (0: the whole file, or not known).

    >>> [str(f) for f in hdfe.check("examples/t5-truck/spec.txt")]
    []
    """

    file: str
    line: int
    column: int
    severity: str
    code: str
    message: str

    def __str__(self) -> str:
        return _placed(self.file, self.line, self.column, f"{self.severity}: {self.message}")


def _placed(file: Optional[str], line: int, column: int, message: str) -> str:
    place = file or ""
    if place and line:
        place += f":{line}"
        if column:
            place += f":{column}"
    return f"{place}: {message}" if place else message


def _finding(values: Sequence[Any]) -> Finding:
    file, line, column, severity, code, message = values
    return Finding(_shown_path(file) or "", line, column, severity, code, message)


class InputError(ValueError):
    """An input the evaluation refuses: a file that does not read, a value
    that cannot be read, a variants table, range or option the study does
    not take. A ValueError, as are the refusals of arguments.

    Where a vehicle's files are at fault, the error says what ``hdfe-check``
    says at that place: ``message`` is its reason, ``file`` the path (None
    where no file is at fault), ``line`` and ``column`` count from 1 (0 where
    not known); ``findings`` holds every finding of the check (errors and
    warnings) and ``run_message`` the run's own console line.

    >>> try:
    ...     hdfe.evaluate("broken/spec.txt")
    ... except hdfe.InputError as error:
    ...     print(error)                 # broken/spec.txt:5:1: 'abc' is not a number (...)
    ...     print(len(error.findings))   # every problem of the files at once
    """

    message: str
    file: Optional[str]
    line: int
    column: int
    findings: List[Finding]
    run_message: str

    def __init__(self, message: str, file: Optional[str] = None, line: int = 0,
                 column: int = 0, findings: Sequence[Finding] = (),
                 run_message: Optional[str] = None) -> None:
        super().__init__(message, file, line, column)
        self.message = message
        self.file = _shown_path(file)
        self.line = line
        self.column = column
        self.findings: List[Finding] = list(findings)
        self.run_message = message if run_message is None else run_message

    @classmethod
    def _of_run(cls, run_message: str, file: Optional[bytes], line: int, column: int,
                findings: Sequence[Any]) -> "InputError":
        """The error of a run's stop, said as the check says it where the
        check found an error at the same place (else the run's own line)."""
        found = [_finding(f) for f in findings]
        file_text = _shown_path(file)
        errors = [f for f in found if f.severity == "error"]
        same_file = [f for f in errors if file_text is not None and f.file == file_text]
        same_line = [f for f in same_file if line and f.line == line]
        picked = (same_line or same_file or errors or [None])[0]
        if picked is None:
            return cls(run_message, file_text, line, column, found, run_message)
        return cls(picked.message, picked.file, picked.line, picked.column, found, run_message)

    def __str__(self) -> str:
        return _placed(self.file, self.line, self.column, self.message)


@dataclasses.dataclass(frozen=True)
class Key:
    """A study key: an input value by name. ``file`` is "specification",
    "engine", "transmission" or "curves", ``position`` the value's place in
    it (from 1), ``kind`` "text", "real", "integer" or "real list";
    ``drivetrain`` keys make the prescribed gear schedules unfit for the
    changed vehicle.

    >>> [k.name for k in hdfe.keys() if k.drivetrain][:2]
    ['tire_radius', 'final_ratio']
    """

    name: str
    file: str
    position: int
    kind: str
    drivetrain: bool
    meaning: str


_KEYS: Tuple[Key, ...] = tuple(Key(*key) for key in _hdfe.keys())
_KEY_NAMES = frozenset(key.name for key in _KEYS)


def keys() -> List[Key]:
    """Every study key, in file order, as ``hdfe-study --keys`` lists them.

    >>> {k.name: k.meaning for k in hdfe.keys()}["final_ratio"]
    'final gear ratio'
    """
    return list(_KEYS)


def check(spec_file: PathLike) -> List[Finding]:
    """Every problem of a vehicle's input files at once, as ``hdfe-check``
    reports them (errors and warnings, with file, line and column), as data.

    >>> findings = hdfe.check("examples/t5-truck/spec.txt")
    >>> pandas.DataFrame(findings)          # a table of them
    """
    return [_finding(f) for f in _hdfe.check(_path(spec_file))]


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

    >>> events = hdfe.Vehicle("spec.txt").vary(full_load_scale=0.6).evaluate().events
    >>> pandas.DataFrame(events).kind.value_counts()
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

    >>> stop = truck.vary(final_ratio=8.0).evaluate(schedules="files").stop
    >>> stop.kind, stop.cycle, stop.second
    ('engine_overrun', 'URBAN', ...)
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
    """One vehicle evaluated over URBAN and HIGHWAY: made by
    ``hdfe.evaluate(...)`` or ``Vehicle.evaluate()``.

    ``complete`` is False when the run stopped (``hdfe`` would write no
    results file): ``stop`` then says why and ``figures`` is empty; the
    ``events`` up to the stop and the ``limits`` are still there.

    >>> e = hdfe.evaluate("examples/t5-truck/spec.txt")
    >>> e.figures["average_km_per_l"]
    7.359768331082192
    >>> urban = e.trace("URBAN")                   # a pandas DataFrame
    >>> urban.fuel_rate_lph.sum() / 3600           # litres over the cycle
    """

    __slots__ = ("_result", "_figures", "_events", "_stop")

    def __init__(self, *args: Any, **kwargs: Any) -> None:
        raise TypeError("an Evaluation is made by hdfe.evaluate(spec_file_or_vehicle) "
                        "or vehicle.evaluate()")

    @classmethod
    def _of(cls, result: Any) -> "Evaluation":
        evaluation = object.__new__(cls)
        evaluation._result = result
        evaluation._figures = None
        evaluation._events = None
        evaluation._stop = None
        return evaluation

    @property
    def complete(self) -> bool:
        """True when both cycles ran to their end and the checks passed."""
        return bool(self._result.complete)

    @property
    def certification(self) -> bool:
        """True when the URBAN, HIGHWAY and AVERAGE figures are the
        certification's; False when a load key (``payload``,
        ``curb_weight``, ``riders``, ``load_factor``) sets a load instead
        of the category's. An own route's figures never are."""
        return bool(self._result.certification)

    @property
    def stop(self) -> Optional[Stop]:
        """Why the run stopped (a Stop: kind, cycle, second, gear, speeds;
        ``str()`` of it is the reason in one line); None for a complete run."""
        if self._stop is None and not self._result.complete:
            fields = dict(self._result.stop())
            if fields.get("file") is not None:
                fields["file"] = _shown_path(fields["file"])
            self._stop = Stop(**fields)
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
        return str(self._result.vehicle_name)

    def trace(self, cycle: str) -> Any:
        """The second-by-second trace of "URBAN" or "HIGHWAY": a DataFrame
        with the columns of ``hdfe-report --csv`` after ``cycle`` (a dict of
        numpy arrays when pandas is not installed). URBAN is the trace after
        idle stop. For a run that stopped, the seconds up to the stop (none
        for a cycle after the one it stopped in). ``fuel_rate_lph`` is a rate
        (litres per hour) of each second: the litres of a cycle are its sum
        divided by 3600.

        >>> trace = evaluation.trace("URBAN")
        >>> trace.fuel_rate_lph.sum() / 3600       # litres over URBAN
        """
        return _frame(dict(self._result.trace(cycle)))

    def __repr__(self) -> str:
        if not self.complete:
            return f"<hdfe.Evaluation stopped: {self.stop}>"
        return f"<hdfe.Evaluation AVERAGE {self.figures['average_km_per_l']:.4f} km/l>"


class Vehicle(collections.abc.Mapping):
    """A vehicle read once from its files, changed by study keys.

    ``Vehicle(spec_file)`` (or ``Vehicle.load(spec_file)``) reads the vehicle
    of a specification file and every file it names, in the specification
    file's folder. A vehicle is a read-only mapping of the study keys to its
    values (``vehicle["final_ratio"]``, ``"nidle" in vehicle``,
    ``vehicle.keys()``; a name that is no key raises KeyError). It never
    changes: ``vary`` makes a new one. It carries every file it reads, so it
    pickles whole (to a Dask worker on another machine, say) and later edits
    of the files do not change it. Two vehicles are equal only when they are
    the same object.

    >>> truck = hdfe.Vehicle("examples/t5-truck/spec.txt")
    >>> truck["final_ratio"]
    4.875
    >>> taller = truck.vary(final_ratio=4.3)
    >>> taller.evaluate().figures["average_km_per_l"]
    """

    __slots__ = ("_vehicle",)

    def __init__(self, spec_file: PathLike) -> None:
        self._vehicle = _hdfe.Vehicle.load(_path(spec_file))

    @classmethod
    def load(cls, spec_file: PathLike) -> "Vehicle":
        """Reads the vehicle of a specification file and every file it names
        (names read in the specification file's folder); the same as
        ``Vehicle(spec_file)``. Raises InputError where ``hdfe`` would stop
        on an input file, saying what ``hdfe-check`` says there.

        >>> truck = hdfe.Vehicle.load("examples/t5-truck/spec.txt")
        """
        return cls(spec_file)

    @classmethod
    def _of(cls, native: Any) -> "Vehicle":
        vehicle = object.__new__(cls)
        vehicle._vehicle = native
        return vehicle

    def vary(self, **changes: Any) -> "Vehicle":
        """A new vehicle with the given study keys changed; ``hdfe.keys()``
        lists the keys. Numbers are taken as their exact doubles, texts are
        written as the files hold them (Shift_JIS), ratio lists are
        sequences of numbers.

        >>> truck.vary(final_ratio=4.3, tire_radius=0.39)
        >>> truck.vary(vehicle_name="トラック試験車")
        """
        return Vehicle._of(self._vehicle.vary(changes))

    def __getitem__(self, key: str) -> Any:
        """The value of a study key for this vehicle, e.g. ``v["final_ratio"]``;
        KeyError for a name that is no study key."""
        if not isinstance(key, str) or key not in _KEY_NAMES:
            raise KeyError(key)
        return self._vehicle.value(key)

    def __iter__(self) -> Iterator[str]:
        return iter([key.name for key in _KEYS])

    def __len__(self) -> int:
        return len(_KEYS)

    def __contains__(self, key: object) -> bool:
        return isinstance(key, str) and key in _KEY_NAMES

    __eq__ = object.__eq__
    __hash__ = object.__hash__

    @property
    def changes(self) -> Dict[str, str]:
        """The keys changed from the files as read, with their values as text.

        >>> truck.vary(final_ratio=4.3).changes
        {'final_ratio': '4.3'}
        """
        return dict(self._vehicle.changes())

    @property
    def spec_file(self) -> str:
        """The path of the specification file the vehicle was read from."""
        return os.fsdecode(self._vehicle.spec_file)

    @property
    def schedules(self) -> Optional[str]:
        """The gear schedules the vehicle is evaluated and written with by
        default: "auto" for a design ``hdfe.optimize`` found (its schedules
        made for it, as the search evaluated it), else None (the study's
        rule; see ``evaluate``)."""
        return self._vehicle.schedules

    def evaluate(self, schedules: Optional[str] = None,
                 cycles: Sequence[PathLike] = (),
                 co2_factor: float = 2580.0) -> Evaluation:
        """Evaluates the vehicle as ``hdfe`` evaluates the vehicle whose files
        say the same. ``schedules``: "files" uses the specification's gear
        schedule files, "auto" makes both with the ``hdfe-schedule`` rule;
        None (the default) takes the vehicle's own ``schedules``, else makes
        them when a changed key changes the drivetrain, as ``hdfe-study``
        does. ``cycles``: own route files (CSV, as ``--cycle`` of the tools),
        whose figures join ``figures`` under each file's stem
        (``hilly_delivery_km_per_l``, ...): not certification figures. A stop
        of the run is a result (``complete`` False); a changed file or a route
        that does not read raises InputError. ``co2_factor``: grams of CO2 a
        litre of fuel gives, for the ``*_co2_g_per_km`` figures (2580,
        diesel; as ``--co2-factor`` of the tools).

        >>> truck.vary(final_ratio=4.3).evaluate().figures["urban_km_per_l"]
        """
        return Evaluation._of(self._vehicle.evaluate(schedules, _cycle_paths(cycles),
                                                     _co2_factor(co2_factor)))

    def write(self, folder: PathLike, schedules: Optional[str] = None) -> None:
        """Writes a complete vehicle folder that ``hdfe`` reads: every file
        of the vehicle under its plain name (names in the files changed to
        match), the changed files as the evaluation reads them, and the gear
        schedules made for it when ``schedules`` makes them (see
        ``evaluate``). Every file is written whole or not at all; a file the
        vehicle is read from is never written over.

        >>> truck.vary(final_ratio=4.3).write("taller")   # then: hdfe spec.txt out
        """
        self._vehicle.write(_path(folder), schedules)

    def __reduce__(self) -> Any:
        return (_restored, (self._vehicle.state(),))

    def __repr__(self) -> str:
        changes = ", ".join(f"{k}={v}" for k, v in self.changes.items())
        return f"<hdfe.Vehicle {self.spec_file!r}{' ' + changes if changes else ''}>"


def _restored(state: Any) -> Vehicle:
    """A pickled vehicle made again from its state (every protocol)."""
    return Vehicle._of(_hdfe.vehicle_from_state(state))


def _co2_factor(value: Any) -> float:
    """The CO2 factor in g/l, within the tools' range (1 to 10,000)."""
    if isinstance(value, bool) or not isinstance(value, (int, float)):
        raise TypeError(f"co2_factor is a number of grams a litre, not {type(value).__name__}")
    factor = float(value)
    if not 1.0 <= factor <= 10000.0:
        raise ValueError(f"co2_factor {value!r} is not in [1, 10000] grams a litre")
    return factor


def _cycle_paths(cycles: Sequence[PathLike]) -> List[Union[str, bytes]]:
    """Own route files as paths, refusing a single path given for the list."""
    if isinstance(cycles, (str, bytes, os.PathLike)):
        raise TypeError("cycles is a list of route files: cycles=[path]")
    return [os.fspath(c) for c in cycles]


def _vehicle_of(vehicle: Any) -> Vehicle:
    """A Vehicle, or the vehicle of a specification file's path."""
    if isinstance(vehicle, Vehicle):
        return vehicle
    if isinstance(vehicle, (str, bytes, os.PathLike)):
        return Vehicle(vehicle)
    raise TypeError("a specification file's path or an hdfe.Vehicle, not "
                    f"{type(vehicle).__name__}")


def evaluate(vehicle: Union[PathLike, Vehicle], schedules: Optional[str] = None,
             cycles: Sequence[PathLike] = (), co2_factor: float = 2580.0) -> Evaluation:
    """Evaluates a vehicle exactly as ``hdfe`` does, without writing anything:
    the vehicle of a specification file (file names inside the input files
    read in its folder; its own gear schedule files unless ``schedules`` says
    "auto") or a Vehicle (as ``vehicle.evaluate(schedules)``). Raises
    InputError where ``hdfe`` stops on an input file; a stop of the run
    itself is a result (see Evaluation).

    >>> hdfe.evaluate("examples/t5-truck/spec.txt").figures["average_km_per_l"]
    7.359768331082192
    >>> hdfe.evaluate(truck.vary(final_ratio=4.3))
    """
    if isinstance(vehicle, Vehicle):
        return vehicle.evaluate(schedules, cycles, co2_factor)
    return _vehicle_of(vehicle).evaluate("files" if schedules is None else schedules, cycles,
                                         co2_factor)
