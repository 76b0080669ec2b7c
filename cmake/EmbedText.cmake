# Turns text files into C++ string constants: for each NAME=FILE pair of
# PAIRS (separated by '|'), `inline constexpr std::string_view NAME` viewing
# the file's text, written to OUTPUT. The text goes into raw string literals
# of at most 16,000 characters each, concatenated by the compiler; a file
# holding the literal's delimiter is refused.
set(text "// Generated from ${PAIRS}; do not edit.\n#include <string_view>\n")
string(REPLACE "|" ";" pairs "${PAIRS}")
foreach(pair IN LISTS pairs)
  string(REGEX MATCH "^([A-Za-z0-9_]+)=(.*)$" matched "${pair}")
  set(name "${CMAKE_MATCH_1}")
  set(file "${CMAKE_MATCH_2}")
  file(READ "${file}" content)
  string(FIND "${content}" ")hdfe_embed\"" found)
  if(NOT found EQUAL -1)
    message(FATAL_ERROR "${file} holds the delimiter )hdfe_embed\" and cannot be embedded")
  endif()
  string(LENGTH "${content}" length)
  # An array of its characters and a view of them with their count: no
  # constant evaluation walks the text to find its end.
  string(APPEND text "inline constexpr char ${name}Characters[] =\n")
  set(offset 0)
  while(offset LESS length)
    string(SUBSTRING "${content}" ${offset} 16000 chunk)
    string(APPEND text "    R\"hdfe_embed(${chunk})hdfe_embed\"\n")
    math(EXPR offset "${offset} + 16000")
  endwhile()
  if(length EQUAL 0)
    string(APPEND text "    \"\"")
  endif()
  string(APPEND text "    ;\ninline constexpr std::string_view ${name}{${name}Characters,\n"
                     "                                     sizeof ${name}Characters - 1};\n")
endforeach()
file(WRITE "${OUTPUT}.tmp" "${text}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
