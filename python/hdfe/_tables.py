"""Studies and their tables: hdfe.study, hdfe.variants and hdfe.read_table.

Every table the tools write (the study table of ``hdfe-study -o``, its
sensitivity table, the history of ``hdfe-optimize --history``) becomes a
DataFrame typed one way, column by column by the kind of the column: a
study's rows come as data with the kinds of the study's own column table, a
file a tool wrote as the CSV's texts, read by the study's own reader.
"""

from __future__ import annotations

import csv
import io
import math
import numbers
import os
import warnings
from typing import Any, Dict, Iterable, List, Mapping, Optional, Sequence, Union

from . import _hdfe
from ._api import (InputError, PathLike, Vehicle, _co2_factor, _cycle_paths, _frame, _path,
                   _vehicle_of)

_KINDS: Dict[str, str] = {}


def _kind(name: str) -> str:
    if name not in _KINDS:
        _KINDS[name] = _hdfe.column_kind(name)
    return _KINDS[name]


def _typed(header: Sequence[str], rows: Sequence[Sequence[str]]) -> Any:
    """The table's texts as typed columns: texts as str ("" where empty),
    reals as float64 (NaN where empty), whole numbers as pandas' nullable
    Int64 (<NA> where empty), the ``feasible`` column as bool."""
    columns: Dict[str, Any] = {}
    for k, name in enumerate(header):
        texts = [row[k] for row in rows]
        kind = _kind(name)
        if kind == "real":
            columns[name] = _reals([float(t) if t else math.nan for t in texts])
        elif kind == "integer":
            columns[name] = _integers([int(t) if t else None for t in texts])
        elif kind == "flag":
            columns[name] = _flags([t == "yes" for t in texts])
        else:
            columns[name] = _texts(texts)
    return _frame(columns)


def _typed_columns(header: Sequence[str], kinds: Sequence[str],
                   columns: Sequence[Sequence[Any]]) -> Any:
    """A study's rows handed over as data: each column's values with the
    kind of the study's own column table, typed as ``_typed`` types texts."""
    typed: Dict[str, Any] = {}
    for name, kind, values in zip(header, kinds, columns):
        if kind == "real":
            typed[name] = _reals(list(values))
        elif kind == "integer":
            typed[name] = _integers(list(values))
        elif kind == "flag":
            typed[name] = _flags(list(values))
        else:
            typed[name] = _texts(list(values))
    return _frame(typed)


def _texts(values: List[str]) -> Any:
    try:
        import numpy
    except ImportError:
        return values
    return numpy.array(values, dtype=object)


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


def _flags(values: List[bool]) -> Any:
    try:
        import numpy
    except ImportError:
        return values
    return numpy.array(values, dtype=bool)


def read_table(path: PathLike) -> Any:
    """A table a tool wrote, as a DataFrame typed as ``hdfe.study`` types
    its tables: the study table of ``hdfe-study -o`` (a sensitivity table
    too) and the history of ``hdfe-optimize --history``. For the same study,
    ``hdfe.read_table`` of the CLI's file equals ``hdfe.study``'s table value
    for value, dtype for dtype.

    >>> cli = hdfe.read_table("study.csv")     # hdfe-study spec.txt ... -o study.csv
    >>> cli.dtypes["urban_lack_of_torque_s"]
    Int64Dtype()
    """
    name = _path(path)
    with open(name, "rb") as file:
        text = file.read()
    header, rows = _hdfe.read_table(text, name)
    return _typed(header, rows)


def _cell_text(key: str, value: Any) -> str:
    """A variants table's cell as the CSV text the study reads; empty keeps
    the base value."""
    if value is None or (isinstance(value, float) and math.isnan(value)):
        return ""
    if key == "name" or isinstance(value, str):
        return str(value)
    return _hdfe.value_text(key, value).decode("cp932", "backslashreplace")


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
    if isinstance(variants, (str, bytes, os.PathLike)):
        path = _path(variants)
        try:
            with open(path, "rb") as file:
                return vary, file.read(), os.fsdecode(path)
        except OSError as error:
            raise InputError(f"cannot open the variants file: {error.strerror}",
                             os.fsdecode(path)) from None
    return vary, _variants_csv(variants), "variants"


def variants(vary: Optional[Mapping[str, Any]] = None, variants: Any = None) -> Any:
    """The variants of a study, in study order, before any is evaluated: a
    DataFrame with ``name`` and one column per varied key (values as text,
    None where a variant keeps the base value). Any slice of it given back
    as ``variants=`` to ``study`` evaluates those variants under the same
    names: the way to split a study over many machines.

    >>> plan = hdfe.variants(vary={"final_ratio": "4.1:4.9:0.2"})
    >>> hdfe.study(truck, variants=plan.iloc[0:2])
    """
    header, rows = _hdfe.variants(*_plan_arguments(vary, variants))
    return _frame({name: [row[k] for row in rows] for k, name in enumerate(header)})


def _whole(name: str, value: Any, low: int, high: int) -> int:
    if isinstance(value, bool) or not isinstance(value, numbers.Integral) or not \
            low <= value <= high:
        raise ValueError(f"{name} is a whole number from {low} to {high}, not {value!r}")
    return int(value)


def _texts_of(name: str, value: Any) -> List[str]:
    """An option given as one text or several."""
    if value is None:
        return []
    if isinstance(value, str):
        return [value]
    texts = list(value)
    if not all(isinstance(text, str) for text in texts):
        raise TypeError(f"{name}: a text or a list of texts, such as \"gradeability_pct>=25\"")
    return texts


def _sample_options(sample: Optional[Mapping[str, Any]]) -> List[str]:
    """{KEY: "normal(M,SD)"} (or a tuple ("normal", M, SD)) as the
    command line's KEY=normal(M,SD)."""
    options = []
    for key, spread in dict(sample or {}).items():
        if isinstance(spread, tuple) and len(spread) == 3 and isinstance(spread[0], str):
            kind, a, b = spread
            spread = f"{kind}({float(a)!r},{float(b)!r})"
        if not isinstance(spread, str):
            raise TypeError(f"sample: {key}: a text such as \"normal(4.3,0.1)\" or "
                            "\"uniform(4,5)\"")
        options.append(f"{key}={spread}")
    return options


def _check_kind(vary: Any, variants: Any, require: List[str], sensitivity: Any,
                sensitivity_keys: Any, sample: List[str], samples: Any, seed: Any,
                report: Any, allow_behind_target: bool) -> None:
    """A study varies values one way: a grid or variants table, a
    sensitivity around the base, or random samples. Which options go
    together is hdfe-study's own policy, asked in the keywords' names."""
    if sensitivity is not None and (isinstance(sensitivity, bool) or
                                    not isinstance(sensitivity, numbers.Real)):
        raise ValueError(f"sensitivity= takes a percentage above 0 and below 100, not "
                         f"{sensitivity!r}")
    refusal = _hdfe.study_refusal(
        grid=bool(vary) or variants is not None,
        sensitivity=None if sensitivity is None else float(sensitivity),
        sensitivity_keys=sensitivity_keys is not None, sample=bool(sample),
        require=bool(require), allow_behind_target=bool(allow_behind_target),
        report=report is not None, samples_or_seed=samples is not None or seed is not None)
    if refusal is not None:
        raise ValueError(refusal)


def study(vehicle: Union[PathLike, Vehicle], vary: Optional[Mapping[str, Any]] = None,
          variants: Any = None, schedules: Optional[str] = None,
          jobs: Optional[int] = None, *, require: Union[str, Iterable[str], None] = None,
          sensitivity: Optional[float] = None,
          sensitivity_keys: Optional[Iterable[str]] = None,
          sample: Optional[Mapping[str, Any]] = None, samples: Optional[int] = None,
          seed: Optional[int] = None, report: Optional[PathLike] = None,
          results: Optional[PathLike] = None, allow_behind_target: bool = False,
          cycles: Sequence[PathLike] = (), co2_factor: float = 2580.0) -> Any:
    """Evaluates many variants of one vehicle, as ``hdfe-study`` does, and
    returns its table as a DataFrame: the very table of ``hdfe-study -o``,
    value for value, with the columns and dtypes ``hdfe.read_table`` gives
    that file. ``name``, the varied values, the figures (exact doubles, NaN
    where a variant stopped), the counts of seconds behind the target,
    lacking torque and outside the measured map, the drivetrain limits,
    ``status`` ("complete" or "stopped"), ``message`` ("" when complete);
    with requirements ``feasible`` (bool) and ``failed_requirement``.

    ``vehicle``: a specification file or a Vehicle (its changes become the
    base). One way of varying it:

    - ``vary``: ``{key: values}``, values a list or a text in the command
      line's form ("4.1:4.9:0.2", ranges inclusive, stepping in decimal);
      the first key changes slowest. ``variants``: explicit rows, a
      DataFrame or a CSV file with key columns and an optional ``name``
      column; combined with every ``vary`` combination;
    - ``sensitivity=PCT``: each key that holds a real (or those of
      ``sensitivity_keys``) alone at -PCT % and +PCT % of its base value;
      the table is the change of every figure (``hdfe-study --sensitivity``);
    - ``sample={key: "normal(MEAN,SD)" or "uniform(LO,HI)"}``: ``samples``
      random variants (100), drawn from ``seed`` (1) the same on every
      machine.

    ``require``: "COLUMN<=VALUE" texts (or >=, <, >, ==, !=; VALUE a number
    or ``base``): each row gets ``feasible`` and the first failed
    requirement. Following the cycles is part of every ranking: as in
    ``hdfe-study``, a grid or a variants table always carries
    ``urban_behind_target_s<=base`` and ``highway_behind_target_s<=base``
    (no more seconds behind the target than the base vehicle; a requirement
    of your own on either column replaces its default);
    ``allow_behind_target=True`` lifts them.

    ``cycles``: own route files (as ``--cycle``), whose figures join each
    row (``hilly_delivery_km_per_l``, ...; not certification figures), can
    be required, and are followed as the cycles are
    (``hilly_delivery_behind_target_s<=base`` by default).
    ``co2_factor``: grams of CO2 a litre gives (2580, diesel), for the
    ``*_co2_g_per_km`` columns.

    ``schedules``: as in Vehicle.evaluate. ``jobs``: evaluation threads
    (default: the machine's). ``report``: also writes the study's HTML page
    there. ``results``: also writes each variant's results and info files
    into that folder, as ``hdfe`` does (a variant whose files cannot be
    written is marked stopped, with a warning). Both are checked before the
    first variant runs. Ctrl-C lets the running variants finish, then raises
    KeyboardInterrupt, whose ``table`` holds the rows of the variants done.

    The study's notes, as ``hdfe-study``'s console says them, are in
    ``table.attrs["notes"]``; each warning among them (a value that looks
    like a decimal comma, results files not written) is also a Python
    warning.

    >>> table = hdfe.study("examples/t5-truck/spec.txt",
    ...                    vary={"final_ratio": "4.1:4.9:0.2"},
    ...                    require=["gradeability_pct>=25"])
    >>> table[table.feasible].sort_values("average_km_per_l").tail(1)
    """
    vehicle = _vehicle_of(vehicle)
    if jobs is None:
        jobs = os.cpu_count() or 1
    jobs = _whole("jobs", jobs, 1, 1024)
    require_texts = _texts_of("require", require)
    sample_options = _sample_options(sample)
    _check_kind(vary, variants, require_texts, sensitivity, sensitivity_keys, sample_options,
                samples, seed, report, allow_behind_target)
    try:
        header, kinds, columns, notes = _hdfe.study(
            vehicle._vehicle, *_plan_arguments(vary, variants), schedules, jobs,
            require=require_texts,
            sensitivity=None if sensitivity is None else float(sensitivity),
            sensitivity_keys=_texts_of("sensitivity_keys", sensitivity_keys),
            sample=sample_options,
            samples=_whole("samples", 100 if samples is None else samples, 1, 100000),
            seed=_whole("seed", 1 if seed is None else seed, 0, 2**64 - 1),
            report=None if report is None else _path(report),
            results=None if results is None else _path(results),
            allow_behind_target=bool(allow_behind_target),
            cycles=_cycle_paths(cycles), co2_factor=_co2_factor(co2_factor))
    except KeyboardInterrupt as interrupt:
        # The rows of the variants done, as hdfe-study writes them.
        rows_done = getattr(interrupt, "_rows", None)
        if rows_done is not None:
            interrupt.table = _typed_columns(*rows_done)
        raise
    for severity, text in notes:
        if severity == "warning":
            warnings.warn(text, stacklevel=2)
    table = _typed_columns(header, kinds, columns)
    if hasattr(table, "attrs"):
        # The notes as hdfe-study's console says them.
        table.attrs["notes"] = [f"{severity.capitalize()}: {text}" for severity, text in notes]
    return table
