# One static library per folder of src/, hdfe_<folder>, and the folders it
# uses. src/CMakeLists.txt adds the folders bottom layer first, and a folder
# may only use folders already added, so the layers cannot form a cycle. The
# includes of each folder are checked against what it declares, at configure
# time and again before its library is compiled (cmake/LayerIncludes.cmake);
# a declared folder that no file of the folder includes is refused as well.

include(${CMAKE_CURRENT_LIST_DIR}/LayerIncludes.cmake)
set(HDFE_LAYER_CHECK_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/LayerIncludes.cmake)

# Settings every layer's code is compiled with: the include root src/.
add_library(hdfe_layer_settings INTERFACE)
target_include_directories(hdfe_layer_settings INTERFACE ${PROJECT_SOURCE_DIR}/src)

# Every folder of src/ is a layer: the names, for the include check.
file(GLOB _hdfe_src_entries RELATIVE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/src/*)
set(HDFE_SOURCE_FOLDERS "")
foreach(_entry IN LISTS _hdfe_src_entries)
  if(IS_DIRECTORY ${PROJECT_SOURCE_DIR}/src/${_entry})
    list(APPEND HDFE_SOURCE_FOLDERS ${_entry})
  endif()
endforeach()

# The include check of the current folder against `uses`, and the check that
# its files open only its namespace `namespace` (cmake/LayerIncludes.cmake),
# now and at build time (a stamp redone whenever a file of the folder
# changes). Returns the name of the build-time check's target in
# `out_target`.
function(hdfe_layer_check folder uses namespace out_target)
  foreach(used IN LISTS uses)
    if(NOT TARGET hdfe_${used})
      message(FATAL_ERROR
              "src/${folder} uses ${used}, which is not a layer below it: "
              "add_subdirectory(${used}) must come before add_subdirectory(${folder}) "
              "in src/CMakeLists.txt, and a lower layer may not use a higher one.")
    endif()
  endforeach()
  hdfe_check_layer_includes(${folder} ${CMAKE_CURRENT_SOURCE_DIR} "${uses}"
                            "${HDFE_SOURCE_FOLDERS}")
  hdfe_check_layer_uses(${folder} ${CMAKE_CURRENT_SOURCE_DIR} "${uses}")
  hdfe_check_layer_namespaces(${folder} ${CMAKE_CURRENT_SOURCE_DIR} "${namespace}")
  file(GLOB files CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/layer-includes.stamp)
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DFOLDER=${folder} -DDIR=${CMAKE_CURRENT_SOURCE_DIR}
            "-DALLOWED=${uses}" "-DKNOWN=${HDFE_SOURCE_FOLDERS}" "-DNAMESPACE=${namespace}"
            -DUNUSED=ON -DSTAMP=${stamp}
            -P ${HDFE_LAYER_CHECK_SCRIPT}
    DEPENDS ${files} ${HDFE_LAYER_CHECK_SCRIPT}
    COMMENT "Checking the includes of src/${folder} against its layers"
    VERBATIM)
  add_custom_target(hdfe_${folder}_includes DEPENDS ${stamp})
  set_property(GLOBAL APPEND PROPERTY HDFE_LAYERS ${folder})
  set_property(GLOBAL PROPERTY HDFE_LAYER_USES_${folder} "${uses}")
  set_property(GLOBAL PROPERTY HDFE_LAYER_NAMESPACE_${folder} "${namespace}")
  set(${out_target} hdfe_${folder}_includes PARENT_SCOPE)
endfunction()

# hdfe_layer(<folder> [VOCABULARY] USES <folder>... [APART <folder>...]
#            SOURCES <file>...):
# the library hdfe_<folder> of the current src/ folder, linked with the
# libraries of the folders it uses. Its code lives in namespace
# hdfe::<folder>, inline for a VOCABULARY layer (one of those below the
# tools' own, whose names every layer above uses unqualified). The folders
# under APART may be included by the folder's sources too, but the library
# does not link them: a source that needs them is compiled into a library of
# its own in the folder, so the executables that do not need them do not
# load them.
function(hdfe_layer folder)
  cmake_parse_arguments(PARSE_ARGV 1 arg "VOCABULARY" "" "USES;APART;SOURCES")
  set(includable ${arg_USES} ${arg_APART})
  if(arg_VOCABULARY)
    set(namespace "hdfe::inline ${folder}")
  else()
    set(namespace "hdfe::${folder}")
  endif()
  hdfe_layer_check(${folder} "${includable}" "${namespace}" check)
  add_library(hdfe_${folder} STATIC ${arg_SOURCES})
  add_dependencies(hdfe_${folder} ${check})
  target_link_libraries(hdfe_${folder} PUBLIC hdfe_layer_settings)
  foreach(used IN LISTS arg_USES)
    target_link_libraries(hdfe_${folder} PUBLIC hdfe_${used})
  endforeach()
  hdfe_instrument_for_fuzzing(hdfe_${folder})
endfunction()

# hdfe_light_optimisation(<target>): a layer above the evaluation (the
# study, the optimiser, the report pages, the command lines, the Python
# bindings) compiles at -Og in the plain build, in about 40 % less time; the
# evaluation itself (readers, solver, fuel rates, figures, results file, gear
# schedule rule) and the input check, which the tests run thousands of times,
# stay at -O2, so a study of the plain build runs only about 1 to 3 % more
# instructions. Release builds (the packages, the Windows build, the
# measurements) keep -O2 throughout. The doubles are the same at any level:
# every level keeps -ffp-contract=off and IEEE arithmetic.
function(hdfe_light_optimisation target)
  if(HDFE_PLAIN_BUILD)
    target_compile_options(${target} PRIVATE -Og)
  endif()
endfunction()

# hdfe_executable(<name> <source> USES <folder>...): one of the executables,
# built from one source of the current folder.
function(hdfe_executable name source)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "USES")
  add_executable(${name} ${source})
  # All executables side by side at the top of the build folder.
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
  foreach(used IN LISTS arg_USES)
    target_link_libraries(${name} PRIVATE hdfe_${used})
  endforeach()
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  if(TARGET hdfe_${folder}_includes)
    add_dependencies(${name} hdfe_${folder}_includes)
  endif()
  set_property(GLOBAL APPEND PROPERTY HDFE_EXECUTABLES ${name})
endfunction()

# Every folder of src/ must have been added as a layer. Writes the layers and
# what each uses to <build>/layers.cmake, for the test of the include rule.
function(hdfe_check_every_folder_is_a_layer)
  get_property(layers GLOBAL PROPERTY HDFE_LAYERS)
  set(text "set(HDFE_LAYER_NAMES \"${layers}\")\n")
  foreach(folder IN LISTS layers)
    get_property(uses GLOBAL PROPERTY HDFE_LAYER_USES_${folder})
    string(APPEND text "set(HDFE_LAYER_USES_${folder} \"${uses}\")\n")
    get_property(namespace GLOBAL PROPERTY HDFE_LAYER_NAMESPACE_${folder})
    string(APPEND text "set(HDFE_LAYER_NAMESPACE_${folder} \"${namespace}\")\n")
  endforeach()
  file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/layers.cmake CONTENT "${text}")
  foreach(folder IN LISTS HDFE_SOURCE_FOLDERS)
    if(NOT folder IN_LIST layers)
      message(FATAL_ERROR
              "src/${folder} is not a layer: give it a CMakeLists.txt calling "
              "hdfe_layer(${folder} USES ... SOURCES ...) and add it to src/CMakeLists.txt.")
    endif()
  endforeach()
endfunction()
