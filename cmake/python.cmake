# Finds the Python and the pybind11 the module `hdfe` is built with. Sets
# HDFE_PYTHON_MODULE when both are found.
#
# -DPython_EXECUTABLE=/path/to/python3 chooses the Python; without it, the
# first of `python3` on the PATH and /usr/bin/python3 that has pybind11 among
# its packages (Debian's python3-pybind11), so that the module, its tests and
# `cmake --install` serve the Python that holds numpy, pandas and pytest.
option(HDFE_PYTHON "Build the Python module hdfe when pybind11 is found" ON)
option(HDFE_PYTHON_REQUIRED "Stop the configuration when the Python module cannot be built" OFF)
set(HDFE_PYTHON_MODULE OFF)

# A module built under the sanitizers or for fuzzing cannot be loaded by a
# plain Python; a cross build has no Python to load it.
if(HDFE_PYTHON AND NOT CMAKE_CROSSCOMPILING AND NOT HDFE_SANITIZE AND NOT HDFE_FUZZ)
  if(NOT DEFINED Python_EXECUTABLE)
    find_program(HDFE_PATH_PYTHON NAMES python3 NO_CACHE)
    foreach(candidate ${HDFE_PATH_PYTHON} /usr/bin/python3)
      if(EXISTS "${candidate}")
        execute_process(COMMAND "${candidate}" -c "import pybind11"
                        RESULT_VARIABLE has_pybind11 OUTPUT_QUIET ERROR_QUIET)
        if(has_pybind11 EQUAL 0)
          set(Python_EXECUTABLE "${candidate}" CACHE FILEPATH "The Python of the module hdfe")
          break()
        endif()
      endif()
    endforeach()
  endif()
  find_package(Python 3.8 COMPONENTS Interpreter Development.Module)
  if(Python_FOUND)
    execute_process(COMMAND "${Python_EXECUTABLE}" -c "import pybind11; print(pybind11.get_cmake_dir())"
                    OUTPUT_VARIABLE pybind11_from_python OUTPUT_STRIP_TRAILING_WHITESPACE
                    ERROR_QUIET)
    find_package(pybind11 2.6 CONFIG QUIET HINTS "${pybind11_from_python}")
  endif()
  if(Python_FOUND AND pybind11_FOUND)
    set(HDFE_PYTHON_MODULE ON)
    message(STATUS "Python module hdfe: for ${Python_EXECUTABLE} (Python ${Python_VERSION}, "
                   "pybind11 ${pybind11_VERSION})")
  else()
    message(STATUS "Python module hdfe: not built, pybind11 or the Python headers are missing "
                   "(apt-get install pybind11-dev python3-pybind11 python3-dev)")
  endif()
endif()

if(HDFE_PYTHON_REQUIRED AND NOT HDFE_PYTHON_MODULE)
  message(FATAL_ERROR "The Python module hdfe cannot be built here: it needs Python 3.8 or later "
                      "with its headers and pybind11 (apt-get install python3-dev pybind11-dev "
                      "python3-pybind11)")
endif()
