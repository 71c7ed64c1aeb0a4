# Compiles the help file MVLite.chm with chmcmd (Debian's fp-utils) from the pages in SRC_DIR
# (resources/help): they are copied to OUT_DIR, a project file listing every page is written there,
# and the help file is made beside it.
# Usage: cmake -DSRC_DIR=... -DOUT_DIR=... -DCHMCMD=... -P build_help.cmake
file(REMOVE_RECURSE ${OUT_DIR})
file(COPY ${SRC_DIR}/ DESTINATION ${OUT_DIR})
file(GLOB_RECURSE pages RELATIVE ${OUT_DIR} ${OUT_DIR}/*.html ${OUT_DIR}/*.css)
list(SORT pages)
set(nl "\r\n")
set(hhp "[OPTIONS]${nl}")
string(APPEND hhp "Compatibility=1.1 or later${nl}Compiled file=MVLite.chm${nl}Contents file=MVLite.hhc${nl}")
string(APPEND hhp "Index file=MVLite.hhk${nl}Default topic=index.html${nl}Display compile progress=No${nl}")
string(APPEND hhp "Language=0x409 English (United States)${nl}Title=Marvane Lite Help${nl}${nl}")
# The window that shows the CSS property reference.
string(APPEND hhp "[WINDOWS]${nl}CssPropertyWin=\"CSS Property Reference\",\"MVLite.hhc\",\"MVLite.hhk\",")
string(APPEND hhp "\"WDG CSS Reference/properties.html\",\"WDG CSS Reference/properties.html\",,,,,0x2520,,0x300e,,,,,,,,0${nl}${nl}")
string(APPEND hhp "[FILES]${nl}")
foreach(p IN LISTS pages)
  string(APPEND hhp "${p}${nl}")
endforeach()
file(WRITE ${OUT_DIR}/MVLite.hhp "${hhp}")
execute_process(COMMAND ${CHMCMD} --no-html-scan MVLite.hhp WORKING_DIRECTORY ${OUT_DIR}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0 OR NOT EXISTS ${OUT_DIR}/MVLite.chm)
  message(FATAL_ERROR "chmcmd could not compile the help file:\n${out}")
endif()
