# The include rule of the layers: a source or header of src/<folder> may
# include "<other>/..." only where <other> is the folder itself or one the
# folder declares it uses (src/<folder>/CMakeLists.txt). An include that runs
# up a layer, or sideways to a folder not declared, is refused with the file,
# the line and the include, so the build stops there.
#
# A folder declares only what it uses: a declared folder that none of its
# files includes is refused too (-DUNUSED=ON in script mode), so the
# declarations stay a true picture of the layers.
#
# The namespace rule: each folder is one namespace named after it, and its
# files open only that one (and groupings inside it, and anonymous ones). The
# layers below the tools' own are one vocabulary every layer above them uses,
# so theirs are inline (hdfe::inline sim, opened as `namespace hdfe {` and
# `inline namespace sim {`, which clang-format keeps apart): a call reads
# `evaluate(...)` while the symbol is `hdfe::eval::evaluate`, and a name
# defined in two such layers is ambiguous instead of silently shadowed. The
# other layers' namespaces are named (`namespace hdfe::study {`). A file that
# opens `namespace hdfe {` or another layer's namespace is refused with its
# line (-DNAMESPACE=hdfe::inline sim, or hdfe::study).
#
# Used at configure time (cmake/HdfeLayers.cmake) and, through the script
# mode at the end of this file, before each folder's library is compiled:
#   cmake -DFOLDER=sim -DDIR=<src/sim> -DALLOWED=base;input -DKNOWN=<all folders>
#         [-DNAMESPACE=<namespace>] [-DUNUSED=ON] [-DSTAMP=<file>]
#         -P cmake/LayerIncludes.cmake
if(CMAKE_SCRIPT_MODE_FILE)
  cmake_minimum_required(VERSION 3.20)
endif()

# The lines of `file` as a CMake list, for messages with line numbers. The
# characters that CMake's lists treat specially are neutralised first
# (backslash, semicolon, brackets).
function(_hdfe_file_lines file out)
  file(READ ${file} text)
  string(REPLACE "\\" "/" text "${text}")
  string(REPLACE ";" "," text "${text}")
  string(REPLACE "[" "(" text "${text}")
  string(REPLACE "]" ")" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()

# The project folders named by the includes of `file`, as "line:folder:include"
# entries of the includes that are not allowed.
function(_hdfe_refused_includes file folder allowed known out)
  # Fast path: most files only include what they may.
  file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
  set(suspect FALSE)
  foreach(include IN LISTS includes)
    if(include MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\"")
      set(name ${CMAKE_MATCH_1})
      set(quoted TRUE)
    elseif(include MATCHES "^[ \t]*#[ \t]*include[ \t]*<([^>]*)>")
      set(name ${CMAKE_MATCH_1})
      set(quoted FALSE)
    else()
      continue()
    endif()
    if(name MATCHES "(^|/)\\.\\.(/|$)")
      set(suspect TRUE)  # a relative climb out of the folder
    elseif(name MATCHES "^([^/]+)/")
      set(top ${CMAKE_MATCH_1})
      if(NOT top STREQUAL folder AND NOT top IN_LIST allowed
         AND (quoted OR top IN_LIST known))
        set(suspect TRUE)
      endif()
    endif()
  endforeach()
  if(NOT suspect)
    set(${out} "" PARENT_SCOPE)
    return()
  endif()
  # Slow path, for the message: the same test line by line, with line numbers.
  _hdfe_file_lines(${file} lines)
  set(found "")
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]*)[\">]")
      continue()
    endif()
    set(name ${CMAKE_MATCH_1})
    if(name MATCHES "(^|/)\\.\\.(/|$)")
      list(APPEND found "${number}|${name}|climbs out of the folder with ..")
    elseif(name MATCHES "^([^/]+)/")
      set(top ${CMAKE_MATCH_1})
      if(NOT top STREQUAL folder AND NOT top IN_LIST allowed
         AND (line MATCHES "include[ \t]*\"" OR top IN_LIST known))
        list(APPEND found "${number}|${name}|${top}/ is not a layer ${folder}/ uses")
      endif()
    endif()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# Checks every .h and .cpp of `dir` (the folder `folder`); stops with one line
# per refused include.
function(hdfe_check_layer_includes folder dir allowed known)
  file(GLOB files ${dir}/*.h ${dir}/*.cpp)
  list(SORT files)
  set(report "")
  foreach(file IN LISTS files)
    _hdfe_refused_includes(${file} ${folder} "${allowed}" "${known}" found)
    foreach(entry IN LISTS found)
      string(REPLACE "|" ";" parts "${entry}")
      list(GET parts 0 line)
      list(GET parts 1 name)
      list(GET parts 2 why)
      get_filename_component(base ${file} NAME)
      string(APPEND report "\n  src/${folder}/${base}:${line}: #include \"${name}\": ${why}")
    endforeach()
  endforeach()
  if(report)
    if(allowed)
      string(REPLACE ";" " " uses "${allowed}")
    else()
      set(uses "nothing (the bottom layer)")
    endif()
    message(FATAL_ERROR
            "An include runs against the layers:${report}\n"
            "src/${folder} uses ${uses}. Include from a layer below, or move the code: "
            "the layers and what each uses are declared in src/CMakeLists.txt and "
            "src/<folder>/CMakeLists.txt.")
  endif()
endfunction()

# Stops when a folder of `uses` is included by no .h or .cpp of `dir`.
function(hdfe_check_layer_uses folder dir uses)
  file(GLOB files ${dir}/*.h ${dir}/*.cpp)
  set(included "")
  foreach(file IN LISTS files)
    file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^/\"]+/")
    foreach(include IN LISTS includes)
      if(include MATCHES "include[ \t]*\"([^/\"]+)/")
        list(APPEND included ${CMAKE_MATCH_1})
      endif()
    endforeach()
  endforeach()
  set(unused "")
  foreach(used IN LISTS uses)
    if(NOT used IN_LIST included)
      list(APPEND unused ${used})
    endif()
  endforeach()
  if(unused)
    string(REPLACE ";" " " unused "${unused}")
    message(FATAL_ERROR
            "src/${folder} declares that it uses ${unused}, but none of its files includes "
            "anything of it: remove it from the USES of src/${folder}/CMakeLists.txt.")
  endif()
endfunction()

# Checks that every namespace of hdfe the .h and .cpp files of `dir` open is
# `namespace` or one inside it; stops with one line per other one. An inline
# layer's namespace (hdfe::inline sim) is opened on two lines, as
# clang-format keeps it: `namespace hdfe {`, then `inline namespace sim {`.
# Namespaces outside hdfe (anonymous ones, groupings nested in the layer's
# own, std for a specialisation) are let through.
function(hdfe_check_layer_namespaces folder dir namespace)
  file(GLOB files ${dir}/*.h ${dir}/*.cpp)
  list(SORT files)
  set(layer "")
  if(namespace MATCHES "^hdfe::inline (.+)$")
    set(layer ${CMAKE_MATCH_1})
  endif()
  set(report "")
  foreach(file IN LISTS files)
    file(STRINGS ${file} lines REGEX "namespace[ \t]+hdfe")
    if(NOT lines)
      continue()
    endif()
    get_filename_component(base ${file} NAME)
    # Again line by line, for the line numbers.
    _hdfe_file_lines(${file} lines)
    set(number 0)
    set(pending "")  # the line of a `namespace hdfe {` awaiting its inline namespace
    foreach(line IN LISTS lines)
      math(EXPR number "${number} + 1")
      if(pending)
        if(line MATCHES "^[ \t]*inline[ \t]+namespace[ \t]+${layer}[ \t]*{[ \t]*$")
          set(pending "")
          continue()
        endif()
        string(APPEND report "\n  src/${folder}/${base}:${pending}: namespace hdfe "
                             "without inline namespace ${layer} on the next line")
        set(pending "")
      endif()
      if(NOT line MATCHES "^[ \t]*(inline[ \t]+)?namespace[ \t]+(hdfe[^{]*){")
        continue()
      endif()
      string(STRIP "${CMAKE_MATCH_2}" opened)
      string(REGEX REPLACE "[ \t]*::[ \t]*" "::" opened "${opened}")
      string(REGEX REPLACE "[ \t]+" " " opened "${opened}")
      if(layer)
        if(line MATCHES "^[ \t]*namespace[ \t]+hdfe[ \t]*{[ \t]*$")
          set(pending ${number})
          continue()
        endif()
      elseif(opened STREQUAL namespace OR opened MATCHES "^${namespace}::[A-Za-z_][A-Za-z0-9_:]*$")
        continue()
      endif()
      string(APPEND report "\n  src/${folder}/${base}:${number}: namespace ${opened}")
    endforeach()
    if(pending)
      string(APPEND report "\n  src/${folder}/${base}:${pending}: namespace hdfe "
                           "without inline namespace ${layer} on the next line")
    endif()
  endforeach()
  if(report)
    if(layer)
      set(form "namespace hdfe { inline namespace ${layer} {, on two lines")
    else()
      set(form "namespace ${namespace}")
    endif()
    message(FATAL_ERROR
            "A namespace other than the folder's own is opened:${report}\n"
            "The code of src/${folder} lives in ${form} (and namespaces inside it); "
            "cmake/LayerIncludes.cmake says why.")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE AND DEFINED FOLDER)
  hdfe_check_layer_includes(${FOLDER} ${DIR} "${ALLOWED}" "${KNOWN}")
  if(NAMESPACE)
    hdfe_check_layer_namespaces(${FOLDER} ${DIR} "${NAMESPACE}")
  endif()
  if(UNUSED)
    hdfe_check_layer_uses(${FOLDER} ${DIR} "${ALLOWED}")
  endif()
  if(STAMP)
    file(TOUCH ${STAMP})
  endif()
endif()
