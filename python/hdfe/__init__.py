"""Fuel economy of heavy-duty trucks and buses, evaluated in-process.

The figures are the very doubles ``hdfe`` prints into its results file: the
package calls the same library as the executables (the C++ module
``hdfe._hdfe``), with the same readers, solver and figures.

    >>> import hdfe
    >>> result = hdfe.evaluate("examples/t5-truck/spec.txt")
    >>> result.figures["average_km_per_l"]
    7.359768331082192
    >>> truck = hdfe.Vehicle("examples/t5-truck/spec.txt")
    >>> urban = truck.vary(final_ratio=4.3).evaluate().trace("URBAN")  # a DataFrame
    >>> urban.fuel_rate_lph.sum() / 3600                  # litres over URBAN
    >>> hdfe.study(truck, vary={"final_ratio": "4.1:4.9:0.2"}, require=["gradeability_pct>=25"])
    >>> hdfe.optimize(truck, free={"final_ratio": (3.5, 6.5)}).best

File names inside the input files are read in the specification file's
folder. Evaluations release the interpreter lock: several Python threads
evaluate in parallel, and every object here is immutable and safe to share.
"""

from . import _hdfe
from ._api import (Evaluation, Event, Finding, InputError, Key, Stop, Vehicle, check, evaluate,
                   keys)
from ._optimize import OptimizeResult, optimize
from ._tables import read_table, study, variants

__all__ = [
    "Evaluation",
    "Event",
    "Finding",
    "InputError",
    "Key",
    "OptimizeResult",
    "Stop",
    "Vehicle",
    "check",
    "evaluate",
    "keys",
    "optimize",
    "read_table",
    "study",
    "variants",
]

__version__: str = _hdfe.version

# The public names are hdfe's own, wherever they are defined: help() and
# repr() name them so, and pickles refer to them so.
for _name in __all__:
    globals()[_name].__module__ = __name__
del _name
