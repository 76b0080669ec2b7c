"""The package's surface as a Python user meets it: only its API exported,
every public name documented with an example, the stubs saying what the
module does, vehicles as read-only mappings, names and paths in any
encoding, pickles of every protocol, threads that never wait on each other."""

import ast
import inspect
import os
import pickle
import pydoc
import subprocess
import sys
from pathlib import Path

import pytest

import hdfe
from conftest import ROOT, tool

T5 = ROOT / "examples" / "t5-truck" / "spec.txt"
STUB = Path(hdfe.__file__).with_name("__init__.pyi")


def test_the_module_exports_only_its_api():
    public = {name for name in dir(hdfe) if not name.startswith("_")}
    assert public == set(hdfe.__all__)
    for name in hdfe.__all__:
        thing = getattr(hdfe, name)
        assert thing.__module__ == "hdfe", name
        # A docstring with a short example for every public name.
        assert thing.__doc__ and ">>>" in thing.__doc__, name


def test_help_shows_the_constructors_users_call():
    text = pydoc.render_doc(hdfe.Vehicle, renderer=pydoc.plaintext)
    assert "Vehicle(spec_file" in text and "load(spec_file)" in text
    assert "vehicle: 'Any'" not in text and "Vehicle(vehicle" not in text
    with pytest.raises(TypeError, match="hdfe.evaluate"):
        hdfe.Evaluation(None)
    with pytest.raises(TypeError, match="hdfe.optimize"):
        hdfe.OptimizeResult()


def stub_signatures():
    """Every function and method of the stubs: {qualified name: (parameter
    names with their kinds, whether each has a default)}."""
    tree = ast.parse(STUB.read_text())
    found = {}

    def signature(node):
        args = node.args
        positional = args.posonlyargs + args.args
        defaults = [False] * (len(positional) - len(args.defaults)) + [True] * len(args.defaults)
        params = [(a.arg, "positional", d) for a, d in zip(positional, defaults)]
        if args.vararg:
            params.append((args.vararg.arg, "var_positional", False))
        params += [(a.arg, "keyword", d is not None)
                   for a, d in zip(args.kwonlyargs, args.kw_defaults)]
        if args.kwarg:
            params.append((args.kwarg.arg, "var_keyword", False))
        return params

    for node in tree.body:
        if isinstance(node, ast.FunctionDef):
            found[node.name] = signature(node)
        elif isinstance(node, ast.ClassDef):
            found[node.name] = None
            for member in node.body:
                if isinstance(member, ast.FunctionDef):
                    found[f"{node.name}.{member.name}"] = signature(member)
                elif isinstance(member, ast.AnnAssign):
                    found[f"{node.name}.{member.target.id}"] = None
    return found


def runtime_signature(thing):
    kinds = {
        inspect.Parameter.POSITIONAL_ONLY: "positional",
        inspect.Parameter.POSITIONAL_OR_KEYWORD: "positional",
        inspect.Parameter.VAR_POSITIONAL: "var_positional",
        inspect.Parameter.KEYWORD_ONLY: "keyword",
        inspect.Parameter.VAR_KEYWORD: "var_keyword",
    }
    params = inspect.signature(thing).parameters.values()
    return [(p.name, kinds[p.kind], p.default is not inspect.Parameter.empty) for p in params]


def test_the_stubs_say_what_the_module_does():
    stubs = stub_signatures()
    assert {name for name in stubs if "." not in name} == set(hdfe.__all__)
    for name, stub in stubs.items():
        owner, _, member = name.partition(".")
        thing = getattr(hdfe, owner)
        if member:
            assert hasattr(thing, member) or member in getattr(thing, "__annotations__", {}) \
                or member in getattr(thing, "__slots__", ()), name
            thing = inspect.getattr_static(thing, member, None)
            if isinstance(thing, property) or thing is None:
                continue
            if isinstance(thing, (classmethod, staticmethod)):
                thing = thing.__func__
                stub = [p for p in stub if p[0] != "cls"]
                runtime = [p for p in runtime_signature(thing) if p[0] != "cls"]
                assert runtime == stub, name
                continue
        if stub is None or not callable(thing):
            continue
        if inspect.isclass(thing):
            continue
        assert runtime_signature(thing) == stub, name
    # The records' fields, in order.
    for record in (hdfe.Finding, hdfe.Key, hdfe.Event, hdfe.Stop):
        fields = [f for f in stubs if f.startswith(record.__name__ + ".")
                  and stubs[f] is None]
        assert [f.split(".")[1] for f in fields] == list(record.__dataclass_fields__), record


def test_a_vehicle_is_a_read_only_mapping_of_its_keys():
    truck = hdfe.Vehicle(T5)
    assert list(truck) == [key.name for key in hdfe.keys()] == list(truck.keys())
    assert len(truck) == len(hdfe.keys())
    assert "final_ratio" in truck and "nope" not in truck and 5 not in truck
    assert truck["final_ratio"] == 4.875 and truck.get("nope") is None
    assert dict(truck.items())["nidle"] == 650.0
    with pytest.raises(KeyError, match="nope"):
        truck["nope"]
    with pytest.raises(TypeError):
        truck["final_ratio"] = 4.3
    # Identity: two vehicles of the same files are two vehicles.
    assert truck == truck and truck != hdfe.Vehicle(T5) and {truck: 1}[truck] == 1


def test_evaluate_takes_a_path_or_a_vehicle():
    truck = hdfe.Vehicle.load(T5)
    taller = truck.vary(final_ratio=4.3)
    assert hdfe.evaluate(taller).figures == taller.evaluate().figures
    assert hdfe.evaluate(str(T5)).figures == hdfe.evaluate(truck).figures
    with pytest.raises(TypeError, match="hdfe.Vehicle"):
        hdfe.evaluate(42)


@pytest.mark.parametrize("protocol", range(pickle.HIGHEST_PROTOCOL + 1))
def test_vehicles_pickle_whole_in_every_protocol(protocol):
    vehicle = hdfe.Vehicle(T5).vary(final_ratio=4.3, vehicle_name="トラック試験車")
    again = pickle.loads(pickle.dumps(vehicle, protocol=protocol))
    assert again.changes == vehicle.changes and again.spec_file == vehicle.spec_file
    assert again["vehicle_name"] == "トラック試験車"
    assert again.evaluate().figures == vehicle.evaluate().figures


def fresh_python(code, timeout=60):
    env = dict(os.environ, PYTHONPATH=str(Path(hdfe.__file__).resolve().parents[1]))
    done = subprocess.run([sys.executable, "-c", code], env=env, capture_output=True, text=True,
                          timeout=timeout, check=False)
    assert done.returncode == 0, done.stderr
    return done.stdout


def test_first_traces_from_two_threads_do_not_wait_on_each_other():
    # In a fresh interpreter, numpy not imported before: five tries.
    code = f"""
import threading, hdfe
for _ in range(5):
    e = hdfe.Vehicle({str(T5)!r}).evaluate()
    ts = [threading.Thread(target=lambda: e.trace("URBAN")) for _ in range(2)]
    [t.start() for t in ts]
    [t.join(20) for t in ts]
    assert not any(t.is_alive() for t in ts), "the threads wait on each other"
print("done")
"""
    for _ in range(3):
        assert fresh_python(code) == "done\n"


def test_texts_are_shift_jis_in_the_files_and_str_in_python(tmp_path):
    name = "トラック試験車"
    vehicle = hdfe.Vehicle(T5).vary(vehicle_name=name)
    assert vehicle["vehicle_name"] == name and vehicle.changes == {"vehicle_name": name}
    assert vehicle.evaluate().vehicle_name == name
    vehicle.write(tmp_path / "named")
    assert name.encode("cp932") in (tmp_path / "named" / "spec.txt").read_bytes()
    written = hdfe.Vehicle(tmp_path / "named" / "spec.txt")
    assert written["vehicle_name"] == name
    done = tool("hdfe-check", "spec.txt", cwd=tmp_path / "named")
    assert done.returncode == 0 and "\\x" not in done.stdout.decode("utf-8")
    # A name Shift_JIS cannot hold is refused, naming the key.
    with pytest.raises(ValueError, match="vehicle_name.*Shift_JIS"):
        hdfe.Vehicle(T5).vary(vehicle_name="truck \U0001F69A")


def test_a_shift_jis_name_read_from_a_file_never_raises(example_copy):
    folder = example_copy()
    spec = folder / "spec.txt"
    lines = spec.read_bytes().split(b"\n")
    lines[0] = "試験車".encode("cp932") + b"\x81\x1b\r"  # a broken byte and an ESC too
    spec.write_bytes(b"\n".join(lines))
    vehicle = hdfe.Vehicle(spec)
    assert vehicle["vehicle_name"].startswith("試験車")
    assert "\x1b" not in vehicle["vehicle_name"] and "\x1b" not in repr(vehicle)


def test_a_folder_named_in_shift_jis_bytes_loads_as_str_and_bytes(example_copy, tmp_path):
    folder = example_copy()
    target = os.fsencode(tmp_path) + b"/" + "車両".encode("cp932")
    os.rename(folder, target)
    spec_bytes = target + b"/spec.txt"
    spec_str = os.fsdecode(spec_bytes)  # with surrogate escapes
    expected = hdfe.evaluate(T5).figures
    for spec in (spec_bytes, spec_str, Path(spec_str)):
        vehicle = hdfe.Vehicle(spec)
        assert os.fsencode(vehicle.spec_file) == spec_bytes
        assert "spec.txt" in repr(vehicle)
        assert vehicle.evaluate().figures == expected
    assert hdfe.check(spec_bytes) == []
    os.remove(target + b"/engine.txt")
    with pytest.raises(hdfe.InputError) as raised:
        hdfe.Vehicle(spec_str)
    assert os.fsencode(raised.value.file) == spec_bytes and str(raised.value)


@pytest.mark.parametrize("call", [
    lambda p: hdfe.Vehicle(p),
    lambda p: hdfe.evaluate(p),
    lambda p: hdfe.check(p),
    lambda p: hdfe.study(p),
    lambda p: hdfe.Vehicle(T5).write(p),
    lambda p: hdfe.read_table(p),
])
@pytest.mark.parametrize("junk", ["\0junk", b"\0junk"])
def test_a_path_with_a_nul_is_refused_as_open_refuses_it(call, junk):
    path = str(T5) + junk if isinstance(junk, str) else bytes(T5) + junk
    with pytest.raises(ValueError, match="null"):
        call(path)
