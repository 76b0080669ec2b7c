# The include rule of the layers, tried on a probe file placed in a folder
# with that folder's real declarations (LAYERS_FILE, written at configure
# time): includes down a layer pass; up a layer, sideways, or climbing out
# with .. are refused, naming the file and line; a declared folder that
# nothing includes is refused, named; a namespace other than the folder's
# own is refused, with its file and line.
#   cmake -DLAYERS_FILE=<build>/layers.cmake -DSCRATCH=<dir> -P includes_test.cmake
cmake_minimum_required(VERSION 3.20)
include(${LAYERS_FILE})
set(script ${CMAKE_CURRENT_LIST_DIR}/../../cmake/LayerIncludes.cmake)

# folder | include line | refused?
set(cases
    "sim|#include \"report/reports.h\"|yes"
    "fuel|#include \"sim/vehstep.h\"|no"
    "fuel|#include \"run/driver.h\"|yes"
    "base|#include \"input/records.h\"|yes"
    "input|#include \"base/output.h\"|no"
    "input|#include \"../report/reports.h\"|yes"
    "sim|#include <eval/figures.h>|yes"
    "sim|  #  include \"eval/figures.h\"|yes"
    "sim|#include <vector>|no"
    "report|#include \"eval/figures.h\"|no"
    "eval|#include \"report/reports.h\"|yes"
    "check|#include \"study/plan.h\"|yes"
    "tools|#include \"study/plan.h\"|no"
    # The shared services and the page kit stay below every tool.
    "services|#include \"run/driver.h\"|yes"
    "services|#include \"eval/evaluate.h\"|yes"
    "run|#include \"services/output_files.h\"|no"
    "page|#include \"analysis/html_report.h\"|yes"
    "page|#include \"services/version.h\"|yes"
    "study|#include \"page/svg_plot.h\"|no")

set(failures "")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 folder)
  list(GET parts 1 include)
  list(GET parts 2 refused)
  set(dir ${SCRATCH}/${folder})
  file(REMOVE_RECURSE ${dir})
  file(WRITE ${dir}/probe.cpp "// a probe\n\n${include}\n\nint probe() { return 0; }\n")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DFOLDER=${folder} -DDIR=${dir} "-DALLOWED=${HDFE_LAYER_USES_${folder}}"
            "-DKNOWN=${HDFE_LAYER_NAMES}" -P ${script}
    RESULT_VARIABLE result ERROR_VARIABLE message OUTPUT_QUIET)
  if(refused STREQUAL "yes")
    if(result EQUAL 0)
      string(APPEND failures "\n  ${folder}: ${include} was let through")
    elseif(NOT message MATCHES "src/${folder}/probe.cpp:3: ")
      string(APPEND failures "\n  ${folder}: ${include} refused without its file and line:\n${message}")
    endif()
  elseif(NOT result EQUAL 0)
    string(APPEND failures "\n  ${folder}: ${include} was refused:\n${message}")
  endif()
endforeach()
# A folder declares only what it includes: the probe stands for the whole
# folder, with the folder's real declarations.
# folder | include line | refused, and the message names
set(uses_cases
    "page|#include \"base/numbers.h\"|"
    "schedule|#include \"eval/figures.h\"|sim base"
    "services|#include \"base/failure.h\"|input")
foreach(case IN LISTS uses_cases)
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 folder)
  list(GET parts 1 include)
  list(GET parts 2 unused)
  set(dir ${SCRATCH}/uses-${folder})
  file(REMOVE_RECURSE ${dir})
  file(WRITE ${dir}/probe.cpp "// a probe\n\n${include}\n\nint probe() { return 0; }\n")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DFOLDER=${folder} -DDIR=${dir} "-DALLOWED=${HDFE_LAYER_USES_${folder}}"
            "-DKNOWN=${HDFE_LAYER_NAMES}" -DUNUSED=ON -P ${script}
    RESULT_VARIABLE result ERROR_VARIABLE message OUTPUT_QUIET)
  if(unused STREQUAL "")
    if(NOT result EQUAL 0)
      string(APPEND failures "\n  ${folder}: ${include} alone was refused:\n${message}")
    endif()
  elseif(result EQUAL 0)
    string(APPEND failures "\n  ${folder}: declaring ${unused} unused was let through")
  elseif(NOT message MATCHES "src/${folder} declares that it uses ${unused}, but")
    string(APPEND failures "\n  ${folder}: refused without naming ${unused}:\n${message}")
  endif()
endforeach()

# Each folder opens only its own namespace: inline for the vocabulary layers
# (on two lines), named for the others; groupings inside it, anonymous
# namespaces and aliases pass.
# folder | namespace line | refused?
set(namespace_cases
    "sim|namespace hdfe {\ninline namespace sim {|no"
    "page|namespace hdfe {\ninline namespace page {\nnamespace palette {|no"
    "check|namespace hdfe::check {|no"
    "tools|namespace hdfe::tools::check_command {|no"
    "analysis|namespace {|no"
    "tools|namespace study = hdfe::study|no"
    "sim|namespace hdfe {|yes"
    "sim|namespace hdfe {\ninline namespace eval {|yes"
    "sim|namespace hdfe {\nnamespace sim {|yes"
    "sim|namespace hdfe {\n\ninline namespace sim {|yes"
    "sim|namespace hdfe::sim {|yes"
    "sim|namespace hdfe::inline sim {|yes"
    "sim|namespace hdfe {\ninline namespace simulate {|yes"
    "check|namespace hdfe {\ninline namespace check {|yes"
    "study|namespace hdfe::check {|yes"
    "study|namespace hdfe::studying {|yes"
    "study|  inline namespace hdfe {|yes")
foreach(case IN LISTS namespace_cases)
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 folder)
  list(GET parts 1 line)
  list(GET parts 2 refused)
  set(dir ${SCRATCH}/namespace-${folder})
  file(REMOVE_RECURSE ${dir})
  file(WRITE ${dir}/probe.h "#pragma once\n\n${line}\n\nint probe();\n")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DFOLDER=${folder} -DDIR=${dir} "-DALLOWED=${HDFE_LAYER_USES_${folder}}"
            "-DKNOWN=${HDFE_LAYER_NAMES}" "-DNAMESPACE=${HDFE_LAYER_NAMESPACE_${folder}}"
            -P ${script}
    RESULT_VARIABLE result ERROR_VARIABLE message OUTPUT_QUIET)
  if(refused STREQUAL "yes")
    if(result EQUAL 0)
      string(APPEND failures "\n  ${folder}: ${line} was let through")
    elseif(NOT message MATCHES "src/${folder}/probe.h:3: ")
      string(APPEND failures "\n  ${folder}: ${line} refused without its file and line:\n${message}")
    endif()
  elseif(NOT result EQUAL 0)
    string(APPEND failures "\n  ${folder}: ${line} was refused:\n${message}")
  endif()
endforeach()

if(failures)
  message(FATAL_ERROR "The include rule is wrong:${failures}")
endif()
