cmake_policy(SET CMP0057 NEW)
# Turns resources/strings/*.txt into strings.rc (a STRINGTABLE for windres) and strings_table.inc
# (the same table as C++ for the native build). A line is "<id> <text>"; the text uses C escapes
# (\n, \t, \\, \"); blank lines and lines starting with "#" are skipped. An id given twice is an error.
include(${CMAKE_CURRENT_LIST_DIR}/string_lines.cmake)
set(rc "// Generated from resources/strings: do not edit.\nSTRINGTABLE\nBEGIN\n")
set(inc "// Generated from resources/strings: do not edit.\n")
set(seen "")
string(REPLACE "|" ";" INPUTS "${INPUTS}")
foreach(f ${INPUTS})
  mv_read_string_lines(${f} ids seen)
  foreach(id IN LISTS ids)
    # windres wants a quote inside a string doubled, not escaped.
    string(REPLACE "\\\"" "\"\"" rctext "${mv_text_${id}}")
    string(APPEND rc "  ${id}, \"${rctext}\"\n")
    string(APPEND inc "{${id}, \"${mv_text_${id}}\"},\n")
  endforeach()
endforeach()
string(APPEND rc "END\n")
file(MAKE_DIRECTORY ${OUT_DIR})
file(WRITE ${OUT_DIR}/strings.rc "${rc}")
file(WRITE ${OUT_DIR}/strings_table.inc "${inc}")
