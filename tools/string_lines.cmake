# Reads the "<id> <text>" files of the string tables, for the generators of both kinds of table.
# A line is "<id> <text>"; blank lines and lines starting with "#" are skipped; a malformed line or an
# id already in the list named by seenVar is an error.
#
# CMake keeps lists as ";"-separated text, and a "\" before a ";" or brackets around it hide the
# separator and run lines together: so while the file is cut into lines, ";", "\", "[" and "]" wait in
# placeholders. Each text comes back unmasked in mv_text_<id>; the ids, in file order, in idsVar.
macro(mv_read_string_lines file idsVar seenVar)
  file(READ ${file} _content)
  string(REPLACE ";" "@SEMI@" _content "${_content}")
  string(REPLACE "\\" "@BSL@" _content "${_content}")
  string(REPLACE "[" "@LBR@" _content "${_content}")
  string(REPLACE "]" "@RBR@" _content "${_content}")
  string(REPLACE "\r" "" _content "${_content}")
  string(REPLACE "\n" ";" _lines "${_content}")
  set(${idsVar} "")
  foreach(_line IN LISTS _lines)
    if(_line MATCHES "^[ \t]*$" OR _line MATCHES "^#")
      continue()
    endif()
    if(NOT _line MATCHES "^([0-9]+)[ \t]+(.*)$")
      message(FATAL_ERROR "${file}: bad string line: ${_line}")
    endif()
    set(_id ${CMAKE_MATCH_1})
    set(_text "${CMAKE_MATCH_2}")
    if(_id IN_LIST ${seenVar})
      message(FATAL_ERROR "${file}: string id ${_id} is defined twice")
    endif()
    list(APPEND ${seenVar} ${_id})
    list(APPEND ${idsVar} ${_id})
    string(REPLACE "@SEMI@" ";" _text "${_text}")
    string(REPLACE "@BSL@" "\\" _text "${_text}")
    string(REPLACE "@LBR@" "[" _text "${_text}")
    string(REPLACE "@RBR@" "]" _text "${_text}")
    set(mv_text_${_id} "${_text}")
  endforeach()
endmacro()
