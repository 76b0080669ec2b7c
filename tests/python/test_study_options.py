"""hdfe.study takes every option of hdfe-study and gives its table value for
value, with the columns and dtypes hdfe.read_table gives the CLI's file;
mixtures the tool refuses are refused in the keywords' names."""

import warnings

import numpy
import pandas
import pytest

import hdfe
from conftest import ROOT, tool

T5 = ROOT / "examples" / "t5-truck"


def cli_table(tmp_path, *args):
    out = tmp_path / "study.csv"
    done = tool("hdfe-study", "spec.txt", *args, "-o", out, "--jobs", 2, cwd=T5)
    assert done.returncode == 0, done.stderr
    return out


def as_texts(frame):
    """A table as the CSV's texts: numbers as the shortest text of their
    double, feasible as yes or no, nothing where a value is missing."""
    def text(value):
        if value is None or value is pandas.NA or (isinstance(value, float) and numpy.isnan(value)):
            return ""
        if isinstance(value, (bool, numpy.bool_)):
            return "yes" if value else "no"
        if isinstance(value, float):
            return repr(value).removesuffix(".0") if value.is_integer() else repr(value)
        return str(value)
    return frame.astype(object).apply(lambda column: column.map(text)).astype(str)


# The same study from the command line and from Python: a grid with
# requirements (one against the base), a sensitivity and a sample.
@pytest.mark.parametrize("cli, python", [
    (["--vary", "final_ratio=4.1:6.5:0.8", "--vary", "kf1=1.0,1.05", "--schedules", "files",
      "--require", "gradeability_pct>=25", "--require", "urban_km_per_l>=base"],
     dict(vary={"final_ratio": "4.1:6.5:0.8", "kf1": [1.0, 1.05]}, schedules="files",
          require=["gradeability_pct>=25", "urban_km_per_l>=base"])),
    (["--sensitivity", "5", "--sensitivity-keys", "final_ratio,kf1,tire_radius"],
     dict(sensitivity=5, sensitivity_keys=["final_ratio", "kf1", "tire_radius"])),
    (["--sample", "kf1=normal(1.0,0.02)", "--sample", "final_ratio=uniform(4.5,5.2)",
      "--samples", "12", "--seed", "7", "--require", "highway_lack_of_torque_s<=0"],
     dict(sample={"kf1": "normal(1.0,0.02)", "final_ratio": ("uniform", 4.5, 5.2)},
          samples=12, seed=7, require="highway_lack_of_torque_s<=0")),
])
def test_study_options_give_the_cli_table(tmp_path, cli, python):
    out = cli_table(tmp_path, *cli)
    table = hdfe.study(T5 / "spec.txt", jobs=2, **python)
    read = hdfe.read_table(out)
    pandas.testing.assert_frame_equal(table, read, check_exact=True)
    # Value for value with the file's very texts, not only through one reader.
    raw = pandas.read_csv(out, dtype=str, keep_default_na=False)
    pandas.testing.assert_frame_equal(as_texts(table), raw)


def test_one_dtype_per_kind_of_column_and_one_missing_value_each(tmp_path):
    vehicle = hdfe.Vehicle(T5 / "spec.txt")
    table = hdfe.study(vehicle, vary={"final_ratio": [4.875, 8.0], "vehicle_name": ["a", "b"]},
                       schedules="files", require=["urban_km_per_l>=0"], jobs=2)
    complete, stopped = table.iloc[0], table.iloc[2]
    assert (complete.status, stopped.status) == ("complete", "stopped")
    kinds = {
        "name": object, "vehicle_name": object, "status": object, "message": object,
        "failed_requirement": object,
        "final_ratio": numpy.float64, "average_km_per_l": numpy.float64,
        "gradeability_pct": numpy.float64,
        "urban_lack_of_torque_s": pandas.Int64Dtype(), "highway_outside_map_s": pandas.Int64Dtype(),
        "feasible": bool,
    }
    for name, dtype in kinds.items():
        assert table.dtypes[name] == dtype, name
    # Missing: "" for a text, NaN for a real, <NA> for a whole number.
    assert complete.message == "" and stopped.message
    assert stopped.failed_requirement == "stopped" and complete.failed_requirement == ""
    assert numpy.isnan(stopped.average_km_per_l)
    assert stopped.urban_lack_of_torque_s is pandas.NA
    assert table.feasible.tolist() == [True, True, False, False]
    out = cli_table(tmp_path, "--vary", "final_ratio=4.875,8", "--vary", "vehicle_name=a,b",
                    "--schedules", "files", "--require", "urban_km_per_l>=0")
    pandas.testing.assert_frame_equal(hdfe.read_table(out), table, check_exact=True)


def test_the_report_is_written_whole_and_never_over_an_input(example_copy, tmp_path):
    folder = example_copy()
    page = tmp_path / "study.html"
    hdfe.study(folder / "spec.txt", vary={"final_ratio": [4.5, 4.9]}, report=page, jobs=2)
    text = page.read_text(encoding="utf-8")
    assert text.lstrip().lower().startswith("<!doctype html") and "final_ratio" in text
    before = (folder / "engine.txt").read_bytes()
    with pytest.raises(hdfe.InputError, match="engine.txt"):
        hdfe.study(folder / "spec.txt", vary={"final_ratio": [4.5]}, report=folder / "engine.txt")
    assert (folder / "engine.txt").read_bytes() == before


@pytest.mark.parametrize("kwargs, error, text", [
    (dict(sensitivity=5, vary={"kf1": [1.0]}), ValueError, "sensitivity= .* no vary="),
    (dict(sample={"kf1": "normal(1,0.1)"}, vary={"kf1": [1.0]}), ValueError, "sample= draws"),
    (dict(sensitivity=5, require=["urban_km_per_l>=0"]), ValueError, "require= judges"),
    (dict(sensitivity_keys=["kf1"]), ValueError, "needs sensitivity="),
    (dict(sensitivity=0), ValueError, "above 0 and below 100"),
    (dict(sensitivity=True), ValueError, "percentage"),
    (dict(samples=5), ValueError, "give sample="),
    (dict(seed=3, vary={"kf1": [1.0]}), ValueError, "samples= and seed= are those of sample="),
    (dict(sensitivity=5, allow_behind_target=True), ValueError, "allow_behind_target= lifts"),
    (dict(sample={"kf1": "normal(1,0.1)"}, seed=-1), ValueError, "seed"),
    (dict(sample={"kf1": "normal(1,0.1)"}, seed=2**64), ValueError, "seed"),
    (dict(sample={"kf1": "normal(1,0.1)"}, samples=0), ValueError, "samples"),
    (dict(sample={"kf1": "gamma(1,0.1)"}), hdfe.InputError, "gamma"),
    (dict(sample={"kf1": 1.0}), TypeError, "normal"),
    (dict(sensitivity=5, sensitivity_keys=["nope"]), hdfe.InputError, "nope"),
    (dict(vary={"kf1": [1.0]}, require=["urban_km_per_l<<4"]), hdfe.InputError, "<<"),
    (dict(vary={"kf1": [1.0]}, require=["fuel>=1"]), hdfe.InputError, "fuel"),
    (dict(vary={"kf1": [1.0]}, require=[4]), TypeError, "require"),
])
def test_refused_study_options(kwargs, error, text):
    with pytest.raises(error, match=text):
        hdfe.study(T5 / "spec.txt", jobs=1, **kwargs)


def test_a_warning_of_the_study_is_a_python_warning_and_a_note_is_not():
    # "4,8" makes two variants but looks like a decimal comma (a warning);
    # a load key's figures certify nothing (a note).
    with warnings.catch_warnings(record=True) as warned:
        warnings.simplefilter("always")
        table = hdfe.study(T5 / "spec.txt", vary={"final_ratio": "4,8", "payload": [1000]},
                           schedules="files", jobs=2)
    said = [str(w.message) for w in warned]
    assert len(said) == 1 and "looks like a decimal comma" in said[0]
    notes = table.attrs["notes"]
    assert notes[0] == "Warning: " + said[0]
    assert len(notes) == 2 and notes[1].startswith("Note: payload sets the load")


@pytest.mark.parametrize("text, says", [
    (b"name,final_ratio\r\nv1,4.1,extra\r\n", "3 fields where the header has 2"),
    (b'name,final_ratio\r\n"v1,4.1\r\n', "quote"),
])
def test_a_table_that_is_no_tool_table_is_refused_with_its_place(tmp_path, text, says):
    path = tmp_path / "table.csv"
    path.write_bytes(text)
    with pytest.raises(hdfe.InputError, match=says) as raised:
        hdfe.read_table(path)
    assert str(path) in str(raised.value)


def test_results_files_are_those_of_the_cli(tmp_path):
    cli_table(tmp_path, "--vary", "final_ratio=4.5,8", "--schedules", "files", "--results",
              tmp_path / "cli")
    with warnings.catch_warnings(record=True) as warned:
        warnings.simplefilter("always")
        hdfe.study(T5 / "spec.txt", vary={"final_ratio": [4.5, 8.0]}, schedules="files",
                   results=tmp_path / "py", jobs=2)
    assert not [w for w in warned if "results files" in str(w.message)]
    cli = sorted(p.name for p in (tmp_path / "cli").iterdir())
    assert cli == sorted(p.name for p in (tmp_path / "py").iterdir()) and cli
    # The same files, but for the specification file's name as given: the
    # CLI's relative, Python's a whole path.
    spec = str(T5 / "spec.txt").encode()
    for name in cli:
        python = (tmp_path / "py" / name).read_bytes().replace(spec, b"spec.txt")
        assert python == (tmp_path / "cli" / name).read_bytes(), name


def test_outputs_are_checked_before_the_study_runs(example_copy, tmp_path):
    folder = example_copy()
    before = {p.name: p.read_bytes() for p in folder.iterdir()}
    # A variant named as an input file; a report over the engine file.
    rows = pandas.DataFrame({"name": ["spec.txt"], "kf1": [1.1]})
    with pytest.raises(hdfe.InputError, match="spec.txt"):
        hdfe.study(folder / "spec.txt", variants=rows, results=folder)
    with pytest.raises(hdfe.InputError, match="engine.txt"):
        hdfe.study(folder / "spec.txt", vary={"kf1": [1.1]}, report=folder / "engine.txt",
                   results=tmp_path / "r")
    assert {p.name: p.read_bytes() for p in folder.iterdir()} == before
    assert not (tmp_path / "r").exists() or not any((tmp_path / "r").iterdir())


def test_ctrl_c_keeps_the_rows_of_the_variants_done():
    import os
    import signal
    import subprocess
    import sys
    import time
    from pathlib import Path
    code = f"""
import hdfe
# A first small study does what a study does once (imports, the platform's
# description), so the Ctrl-C below lands among the variants, not before them.
hdfe.study({str(T5 / 'spec.txt')!r}, vary={{"final_ratio": [4.0]}}, jobs=1)
print("studying", flush=True)
vary = {{"final_ratio": "4.0:6.0:0.0001"}}
try:
    hdfe.study({str(T5 / 'spec.txt')!r}, vary=vary, jobs=1)
except KeyboardInterrupt as interrupt:
    table = interrupt.table
    names = list(hdfe.variants(vary=vary).name[:len(table)])
    print(len(table), list(table.name) == names, table.dtypes["average_km_per_l"], flush=True)
"""
    env = dict(os.environ, PYTHONPATH=str(Path(hdfe.__file__).resolve().parents[1]))
    process = subprocess.Popen([sys.executable, "-c", code], env=env, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, text=True)
    assert process.stdout.readline() == "studying\n"
    time.sleep(2)
    process.send_signal(signal.SIGINT)
    out, err = process.communicate(timeout=120)
    assert process.returncode == 0, err
    done, in_order, dtype = out.split()
    assert 0 < int(done) < 20001 and in_order == "True" and dtype == "float64"


# The module's own entry refuses the mixtures by the study's option policy,
# the one hdfe-study follows, in the same words as the Python part: a caller
# of the module that skips the Python part gets no half-checked study.
@pytest.mark.parametrize("kwargs", [
    dict(sensitivity=5, vary={"kf1": [1.0]}),
    dict(sample={"kf1": "normal(1,0.1)"}, vary={"kf1": [1.0]}),
    dict(sensitivity=5, require=["urban_km_per_l>=0"]),
    dict(sensitivity=5, allow_behind_target=True),
    dict(sensitivity_keys=["kf1"]),
    dict(sensitivity=100),
])
def test_the_module_refuses_mixtures_in_the_packages_words(kwargs):
    with pytest.raises(ValueError) as by_package:
        hdfe.study(T5 / "spec.txt", jobs=1, **kwargs)
    from hdfe import _hdfe
    from hdfe._api import _vehicle_of
    options = dict(require=[], sensitivity=None, sensitivity_keys=[], sample=[], samples=100,
                   seed=1, report=None, results=None, allow_behind_target=False)
    vary = kwargs.pop("vary", {})
    if "sample" in kwargs:
        kwargs["sample"] = [f"{key}={spread}" for key, spread in kwargs["sample"].items()]
    options.update(kwargs)
    with pytest.raises(ValueError) as by_module:
        _hdfe.study(_vehicle_of(T5 / "spec.txt")._vehicle, vary, None, "", None, 1, **options)
    assert str(by_module.value) == str(by_package.value).split(", not ")[0]
