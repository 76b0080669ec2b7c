"""hdfe.optimize: the search of hdfe-optimize, in-process."""

from __future__ import annotations

import numbers
import os
from typing import Any, Dict, Iterable, List, Mapping, Optional, Sequence, Tuple, Union

from . import _hdfe
from ._api import PathLike, Vehicle, _co2_factor, _cycle_paths, _vehicle_of
from ._tables import _texts_of, _typed, _whole


class OptimizeResult:
    """What ``hdfe.optimize`` found: made by it, never by hand.

    - ``best``: the best feasible design as a Vehicle (None when no design
      met every requirement), evaluated with its gear schedules made, as
      the search evaluated it: ``best.evaluate().figures == figures`` and
      ``best.write(folder)`` writes the folder ``hdfe-optimize -o`` writes;
    - ``figures``: the best design's figures (as ``Evaluation.figures``);
    - ``base_figures``: the base vehicle's, with its gear schedules made;
    - ``history``: every evaluation as a row, the table of
      ``hdfe-optimize --history`` for the same seed (``hdfe.read_table`` of
      that file equals it);
    - ``front``: for a Pareto search, the rows of ``history`` no other
      feasible design beats in both figures, highest first figure first;
      None for one objective;
    - ``requirements``: every requirement the designs were held to, the
      default ones included; ``base_misses``: those the base vehicle fails,
      with how (a base that fails one is a starting point: the search looks
      for a design that meets it);
    - ``interrupted``: True when Ctrl-C ended the search early (the best so
      far is the result); ``message``: why there is no best (the closest
      design and what it misses), else "".

    >>> found = hdfe.optimize(truck, free={"final_ratio": (3.5, 6.5)}, evaluations=60)
    >>> found.best["final_ratio"], found.figures["average_km_per_l"]
    >>> found.history.plot.scatter("final_ratio", "average_km_per_l")
    """

    __slots__ = ("best", "figures", "base_figures", "history", "front", "interrupted",
                 "message", "evaluations", "seconds", "threads", "best_evaluation",
                 "requirements", "base_misses")

    def __init__(self, *args: Any, **kwargs: Any) -> None:
        raise TypeError("an OptimizeResult is made by hdfe.optimize(...)")

    def __repr__(self) -> str:
        state = " interrupted" if self.interrupted else ""
        if self.best is None:
            return f"<hdfe.OptimizeResult{state}: {self.message}>"
        return (f"<hdfe.OptimizeResult{state} best of {self.evaluations} evaluations: "
                f"evaluation {self.best_evaluation}, {self.best.changes}>")


def _number(value: Any, what: str) -> str:
    if isinstance(value, bool) or not isinstance(value, numbers.Real):
        raise TypeError(f"{what}: a number, not {value!r}")
    if isinstance(value, numbers.Integral):
        return str(int(value))
    return repr(float(value))


def _free_options(free: Optional[Mapping[str, Any]]) -> List[str]:
    """{KEY: (LO, HI)} or (LO, HI, STEP), or a text "LO:HI", as the command
    line's KEY=LO:HI."""
    options = []
    for key, bounds in dict(free or {}).items():
        if isinstance(bounds, str):
            options.append(f"{key}={bounds}")
            continue
        try:
            bounds = tuple(bounds)
        except TypeError:
            raise TypeError(f"free: {key}: (LO, HI) or (LO, HI, STEP), not {bounds!r}") from None
        if len(bounds) not in (2, 3):
            raise ValueError(f"free: {key}: (LO, HI) or (LO, HI, STEP), not {bounds!r}")
        options.append(f"{key}=" + ":".join(_number(b, f"free: {key}") for b in bounds))
    return options


def _choose_options(choose: Optional[Mapping[str, Any]]) -> List[bytes]:
    """{KEY: [a, b, c]} as the command line's KEY=a,b,c, each value the text
    the key reads (Shift_JIS for texts)."""
    options = []
    for key, values in dict(choose or {}).items():
        if isinstance(values, (str, bytes)):
            raise TypeError(f"choose: {key}: a list of values, such as [4.1, 4.3]")
        texts = [_hdfe.value_text(key, value) for value in values]
        if any(b"," in text for text in texts):
            raise ValueError(f"choose: {key}: a value holds a comma, which separates the values")
        options.append(key.encode() + b"=" + b",".join(texts))
    return options


def _no_feasible(found: Dict[str, Any]) -> str:
    text = f"no feasible design in {found['evaluations']} evaluations"
    failed = list(found["failed_first"])
    require = list(found["requirements"])
    if require and failed and max(failed) > 0:
        most = failed.index(max(failed))
        text += f": the requirement {require[most]} failed most (first in {failed[most]})"
    if found["stopped"]:
        text += f"; {found['stopped']} stopped"
    if found["closest"] is not None:
        text += (f"; the closest design, e{found['closest']}, misses "
                 + "; ".join(found["closest_misses"]))
    return text + "; widen the bounds, loosen the requirements or give more evaluations"


def optimize(vehicle: Union[PathLike, Vehicle], free: Optional[Mapping[str, Any]] = None,
             choose: Optional[Mapping[str, Sequence[Any]]] = None, *,
             objective: str = "average_km_per_l", pareto: Optional[Sequence[str]] = None,
             require: Union[str, Iterable[str], None] = None,
             allow_behind_target: bool = False, evaluations: int = 300,
             seed: int = 1, jobs: Optional[int] = None,
             cycles: Sequence[PathLike] = (), co2_factor: float = 2580.0) -> OptimizeResult:
    """Searches the drivetrain values given free for the design that
    maximises a figure (or the Pareto front of two) within the requirements,
    as ``hdfe-optimize`` does: each candidate evaluated exactly as ``hdfe``
    evaluates it with both gear schedules made. Returns an OptimizeResult
    (``.best``, ``.figures``, ``.history``, ``.front``).

    ``free``: ``{key: (LO, HI)}`` a numeric key free between its bounds
    (``(LO, HI, STEP)`` in decimal steps; each gear ratio on its own as
    ``main_ratio_N`` or ``sub_ratio_N``). ``choose``: ``{key: [values]}``
    one of the values for any key. ``objective``: the figure to maximise, a
    column of the study table; ``pareto``: two of them instead.
    ``require``: "COLUMN<=VALUE" texts as in ``hdfe.study``; as there, a
    design counts only when it falls behind the target on each cycle for no
    more seconds than the base (``allow_behind_target=True`` lifts that).
    ``evaluations``: the most candidates evaluated; ``seed``: one seed gives
    one search on every machine and for every ``jobs`` (threads, default the
    machine's). ``cycles``: own route files (as ``--cycle``); their columns
    (``hilly_delivery_km_per_l``, ...) can be the objective or required, and
    a design follows each route at least as well as the base unless
    ``allow_behind_target``. ``co2_factor``: grams of CO2 a litre (2580).
    Ctrl-C ends the search after the evaluations under way and
    returns the best found so far (``interrupted`` True). Raises InputError
    when the base vehicle stops or fails a requirement, or an option is
    refused.

    >>> found = hdfe.optimize("examples/t5-truck/spec.txt",
    ...                       free={"final_ratio": (3.5, 6.5)},
    ...                       require=["gradeability_pct>=25"], evaluations=60)
    >>> found.figures["average_km_per_l"], found.best["final_ratio"]
    >>> found.best.write("best")
    """
    if not getattr(_hdfe, "optimizer", False):
        raise RuntimeError("hdfe.optimize is not built: the optimiser library (pagmo2, Debian "
                           "libpagmo-dev) was not found when the module was built")
    vehicle = _vehicle_of(vehicle)
    if pareto is not None:
        if objective != "average_km_per_l":
            raise ValueError("objective= and pareto= exclude each other")
        objectives = list(pareto)
        if len(objectives) != 2 or not all(isinstance(o, str) for o in objectives):
            raise ValueError("pareto= takes two figures, e.g. ('urban_km_per_l', "
                             "'highway_km_per_l')")
    else:
        objectives = [objective]
    if jobs is None:
        jobs = os.cpu_count() or 1
    requirements = _texts_of("require", require)
    free_options = _free_options(free)
    choose_options = _choose_options(choose)
    if not free_options and not choose_options:
        raise ValueError("nothing to search: give free= or choose=")
    found = _hdfe.optimize(vehicle._vehicle, free_options, choose_options, objectives,
                           requirements, bool(allow_behind_target),
                           _whole("evaluations", evaluations, 2, 100000),
                           _whole("seed", seed, 0, 2**64 - 1), _whole("jobs", jobs, 1, 1024),
                           _cycle_paths(cycles), _co2_factor(co2_factor))
    result = object.__new__(OptimizeResult)
    result.best = None if found["best"] is None else Vehicle._of(found["best"])
    result.figures = dict(found["figures"])
    result.base_figures = dict(found["base_figures"])
    result.history = _typed(*found["history"])
    result.front = None
    if len(objectives) == 2 and hasattr(result.history, "set_index"):
        rows = result.history.set_index("evaluation", drop=False)
        result.front = rows.loc[list(found["front"])].reset_index(drop=True)
    result.interrupted = bool(found["interrupted"])
    result.evaluations = int(found["evaluations"])
    result.seconds = float(found["seconds"])
    result.threads = int(found["threads"])
    result.best_evaluation = found["best_evaluation"]
    result.message = "" if result.best is not None else _no_feasible(found)
    result.base_misses = list(found["base_misses"])
    result.requirements = list(found["requirements"])
    return result
