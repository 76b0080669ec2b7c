# hdfe_embed_text(OUTPUT FILE.inc SOURCE FILE.cpp COMMENT TEXT TEXTS NAME=FILE...)
# Embeds text files (a page's style and script, the what-if module) into
# FILE.inc at build time as C++ string constants, one per NAME=FILE (see
# EmbedText.cmake), and has SOURCE, the file that includes FILE.inc, built
# again whenever one of them changes. Relative FILEs are taken in the
# calling folder.
function(hdfe_embed_text)
  cmake_parse_arguments(EMBED "" "OUTPUT;SOURCE;COMMENT" "TEXTS" ${ARGN})
  set(pairs "")
  set(files "")
  foreach(text IN LISTS EMBED_TEXTS)
    string(REGEX MATCH "^([A-Za-z0-9_]+)=(.+)$" matched "${text}")
    if(NOT matched)
      message(FATAL_ERROR "hdfe_embed_text: ${text} is not NAME=FILE")
    endif()
    get_filename_component(file "${CMAKE_MATCH_2}" ABSOLUTE BASE_DIR
                           "${CMAKE_CURRENT_SOURCE_DIR}")
    list(APPEND pairs "${CMAKE_MATCH_1}=${file}")
    list(APPEND files "${file}")
  endforeach()
  list(JOIN pairs "|" joined)
  add_custom_command(
    OUTPUT ${EMBED_OUTPUT}
    COMMAND ${CMAKE_COMMAND} "-DPAIRS=${joined}" -DOUTPUT=${EMBED_OUTPUT}
            -P ${PROJECT_SOURCE_DIR}/cmake/EmbedText.cmake
    DEPENDS ${files} ${PROJECT_SOURCE_DIR}/cmake/EmbedText.cmake
    COMMENT "${EMBED_COMMENT}"
    VERBATIM)
  set_source_files_properties(${EMBED_SOURCE} PROPERTIES OBJECT_DEPENDS ${EMBED_OUTPUT})
endfunction()
