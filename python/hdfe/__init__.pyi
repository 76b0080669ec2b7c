# Type stubs of the package hdfe (the docstrings are in its modules).
# tests/python/test_api.py checks them against the module: every public
# name, every parameter.

import os
from typing import (Any, Dict, Iterable, Iterator, List, Mapping, Optional, Sequence, Tuple,
                    Union)

import numpy
import pandas

__version__: str
__all__: List[str]

PathLike = Union[str, bytes, os.PathLike[str], os.PathLike[bytes]]

class Finding:
    file: str
    line: int
    column: int
    severity: str
    code: str
    message: str
    def __init__(
        self, file: str, line: int, column: int, severity: str, code: str, message: str
    ) -> None: ...

class InputError(ValueError):
    message: str
    file: Optional[str]
    line: int
    column: int
    findings: List[Finding]
    run_message: str
    def __init__(
        self,
        message: str,
        file: Optional[str] = ...,
        line: int = ...,
        column: int = ...,
        findings: Sequence[Finding] = ...,
        run_message: Optional[str] = ...,
    ) -> None: ...

class Key:
    name: str
    file: str
    position: int
    kind: str
    drivetrain: bool
    meaning: str
    def __init__(
        self, name: str, file: str, position: int, kind: str, drivetrain: bool, meaning: str
    ) -> None: ...

class Event:
    cycle: str
    second: int
    kind: str
    preparatory: bool
    repeats: int
    text: str
    def __init__(
        self, cycle: str, second: int, kind: str, preparatory: bool, repeats: int, text: str
    ) -> None: ...

class Stop:
    kind: str
    message: str
    cycle: Optional[str]
    second: int
    gear: int
    target_km_per_h: float
    start_km_per_h: float
    reached_km_per_h: float
    engine_speed_rpm: float
    full_load_pct: float
    preparatory: bool
    file: Optional[str]
    line: int
    def __init__(
        self,
        kind: str,
        message: str,
        cycle: Optional[str] = ...,
        second: int = ...,
        gear: int = ...,
        target_km_per_h: float = ...,
        start_km_per_h: float = ...,
        reached_km_per_h: float = ...,
        engine_speed_rpm: float = ...,
        full_load_pct: float = ...,
        preparatory: bool = ...,
        file: Optional[str] = ...,
        line: int = ...,
    ) -> None: ...

class Evaluation:
    def __init__(self, *args: Any, **kwargs: Any) -> None: ...
    @property
    def complete(self) -> bool: ...
    @property
    def certification(self) -> bool: ...
    @property
    def stop(self) -> Optional[Stop]: ...
    @property
    def events(self) -> List[Event]: ...
    @property
    def limits(self) -> Dict[str, float]: ...
    @property
    def figures(self) -> Dict[str, float]: ...
    @property
    def vehicle_name(self) -> str: ...
    def trace(self, cycle: str) -> Union[pandas.DataFrame, Dict[str, numpy.ndarray]]: ...

class Vehicle(Mapping[str, Any]):
    def __init__(self, spec_file: PathLike) -> None: ...
    @classmethod
    def load(cls, spec_file: PathLike) -> Vehicle: ...
    def vary(self, **changes: Any) -> Vehicle: ...
    def __getitem__(self, key: str) -> Any: ...
    def __iter__(self) -> Iterator[str]: ...
    def __len__(self) -> int: ...
    def __contains__(self, key: object) -> bool: ...
    @property
    def changes(self) -> Dict[str, str]: ...
    @property
    def spec_file(self) -> str: ...
    @property
    def schedules(self) -> Optional[str]: ...
    def evaluate(
        self,
        schedules: Optional[str] = ...,
        cycles: Sequence[PathLike] = ...,
        co2_factor: float = ...,
    ) -> Evaluation: ...
    def write(self, folder: PathLike, schedules: Optional[str] = ...) -> None: ...

class OptimizeResult:
    best: Optional[Vehicle]
    figures: Dict[str, float]
    base_figures: Dict[str, float]
    history: pandas.DataFrame
    front: Optional[pandas.DataFrame]
    interrupted: bool
    message: str
    evaluations: int
    seconds: float
    threads: int
    best_evaluation: Optional[int]
    requirements: List[str]
    base_misses: List[str]
    def __init__(self, *args: Any, **kwargs: Any) -> None: ...

def keys() -> List[Key]: ...
def check(spec_file: PathLike) -> List[Finding]: ...
def evaluate(
    vehicle: Union[PathLike, Vehicle],
    schedules: Optional[str] = ...,
    cycles: Sequence[PathLike] = ...,
    co2_factor: float = ...,
) -> Evaluation: ...
def read_table(path: PathLike) -> pandas.DataFrame: ...
def variants(
    vary: Optional[Mapping[str, Any]] = ..., variants: Any = ...
) -> pandas.DataFrame: ...
def study(
    vehicle: Union[PathLike, Vehicle],
    vary: Optional[Mapping[str, Any]] = ...,
    variants: Any = ...,
    schedules: Optional[str] = ...,
    jobs: Optional[int] = ...,
    *,
    require: Union[str, Iterable[str], None] = ...,
    sensitivity: Optional[float] = ...,
    sensitivity_keys: Optional[Iterable[str]] = ...,
    sample: Optional[Mapping[str, Any]] = ...,
    samples: Optional[int] = ...,
    seed: Optional[int] = ...,
    report: Optional[PathLike] = ...,
    results: Optional[PathLike] = ...,
    allow_behind_target: bool = ...,
    cycles: Sequence[PathLike] = ...,
    co2_factor: float = ...,
) -> pandas.DataFrame: ...
def optimize(
    vehicle: Union[PathLike, Vehicle],
    free: Optional[Mapping[str, Any]] = ...,
    choose: Optional[Mapping[str, Sequence[Any]]] = ...,
    *,
    objective: str = ...,
    pareto: Optional[Sequence[str]] = ...,
    require: Union[str, Iterable[str], None] = ...,
    allow_behind_target: bool = ...,
    evaluations: int = ...,
    seed: int = ...,
    jobs: Optional[int] = ...,
    cycles: Sequence[PathLike] = ...,
    co2_factor: float = ...,
) -> OptimizeResult: ...
