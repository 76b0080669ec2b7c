# The tools other than hdfe-optimize must not ask the dynamic loader for the
# optimiser's libraries (pagmo2, and the Boost and TBB it brings): loading
# them and running their initialisers cost about 20 M instructions at every
# start, forty times what the tools need themselves, and users script
# hdfe-check and hdfe-schedule over many vehicles.
#   cmake -DREADELF=<readelf> -DTOOLS=<path;path...> -P light_start_test.cmake
set(failed "")
foreach(tool IN LISTS TOOLS)
  execute_process(COMMAND ${READELF} -d ${tool} OUTPUT_VARIABLE dynamic
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cannot read the dynamic section of ${tool}")
  endif()
  string(REGEX MATCHALL "Shared library: \\[[^]]*\\]" needed "${dynamic}")
  foreach(library IN LISTS needed)
    if(library MATCHES "pagmo|boost|tbb")
      list(APPEND failed "${tool} needs ${library}")
    endif()
  endforeach()
endforeach()
if(failed)
  list(JOIN failed "\n" text)
  message(FATAL_ERROR "tools load the optimiser's libraries at start:\n${text}")
endif()
message(STATUS "no tool but hdfe-optimize loads the optimiser's libraries")
