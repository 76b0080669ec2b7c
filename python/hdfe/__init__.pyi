# Type stubs of the package hdfe (the docstrings are in __init__.py).

import os
from typing import Any, Dict, List, Mapping, Optional, Union

import numpy
import pandas

__version__: str

PathLike = Union[str, os.PathLike[str]]

class InputError(ValueError):
    message: str
    file: Optional[str]
    line: int
    column: int
    def __init__(
        self, message: str, file: Optional[str] = ..., line: int = ..., column: int = ...
    ) -> None: ...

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
    @property
    def complete(self) -> bool: ...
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

class Vehicle:
    @classmethod
    def load(cls, spec_file: PathLike) -> Vehicle: ...
    def vary(self, **changes: Any) -> Vehicle: ...
    def __getitem__(self, key: str) -> Any: ...
    @property
    def changes(self) -> Dict[str, str]: ...
    @property
    def spec_file(self) -> str: ...
    def evaluate(self, schedules: Optional[str] = ...) -> Evaluation: ...
    def write(self, folder: PathLike, schedules: Optional[str] = ...) -> None: ...

def keys() -> List[Key]: ...
def check(spec_file: PathLike) -> List[Finding]: ...
def evaluate(spec_file: PathLike, schedules: str = ...) -> Evaluation: ...
def variants(
    vary: Optional[Mapping[str, Any]] = ..., variants: Any = ...
) -> pandas.DataFrame: ...
def study(
    vehicle: Union[PathLike, Vehicle],
    vary: Optional[Mapping[str, Any]] = ...,
    variants: Any = ...,
    schedules: Optional[str] = ...,
    jobs: Optional[int] = ...,
    allow_behind_target: bool = ...,
) -> pandas.DataFrame: ...
