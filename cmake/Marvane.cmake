# Build conventions of the project.
#
# Every layer folder (classlib, core, editor, grids, bars, app) is one static library, mv_<folder>, made of
# the *.cpp files of the folder and its subfolders (app/preview). Every tests/<folder> is one test
# executable, test_<folder>, run by ctest (under Wine for the Windows build). Files whose name ends in
# "_w32.cpp" need Win32 and are left out of the native build, which compiles the rest for the host
# under AddressSanitizer and UBSan.

if(NOT MV_NATIVE)
  enable_language(RC)
endif()

set(MV_GENERATED ${CMAKE_BINARY_DIR}/generated)
set(MV_WIN32_LIBS user32 gdi32 comctl32 comdlg32 advapi32 shell32 ole32 oleaut32 uuid winmm
    winspool crypt32 version shlwapi msimg32 imm32)

function(mv_common_options target)
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR} ${MV_GENERATED})
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  # The compiler warns of a class with a base from an anonymous namespace when it is defined in a
  # header, where each source would see a type of its own. A unity build includes the sources into one
  # unit, so every test fixture of a source looks like one in a header; the source still is the only
  # one to see it.
  if(MV_UNITY)
    target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-Wno-subobject-linkage>)
  endif()
  if(MV_NATIVE)
    if(MV_SANITIZE)
      target_compile_options(${target} PUBLIC -fsanitize=address,undefined -fno-omit-frame-pointer -g)
      target_link_options(${target} PUBLIC -fsanitize=address,undefined)
    endif()
    target_compile_definitions(${target} PUBLIC MV_NATIVE=1)
    if(MV_FUZZ)
      # Coverage for libFuzzer in every library; undefined behaviour stops the run like a crash.
      target_compile_options(${target} PUBLIC -fsanitize=fuzzer-no-link -fno-sanitize-recover=undefined)
      target_link_options(${target} PUBLIC -fno-sanitize-recover=undefined)
    endif()
  else()
    target_compile_definitions(${target} PUBLIC NOMINMAX WINVER=0x0601 _WIN32_WINNT=0x0601
                               _WIN32_IE=0x0700 STRICT)
  endif()
endfunction()

# Sources of a folder and its subfolders for the current build: native builds skip the *_w32.cpp
# files. A subfolder with a CMakeLists.txt of its own (app/main) is a target of its own and left out.
function(mv_sources out dir)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  file(GLOB_RECURSE own_lists CONFIGURE_DEPENDS ${dir}/*/CMakeLists.txt)
  foreach(list_file ${own_lists})
    get_filename_component(own_dir ${list_file} DIRECTORY)
    set(kept)
    foreach(src ${srcs})
      string(FIND "${src}" "${own_dir}/" at)
      if(NOT at EQUAL 0)
        list(APPEND kept ${src})
      endif()
    endforeach()
    set(srcs ${kept})
  endforeach()
  if(MV_NATIVE)
    list(FILTER srcs EXCLUDE REGEX "_w32\\.cpp$")
  endif()
  set(${out} ${srcs} PARENT_SCOPE)
endfunction()

# mv_layer(folder dep...): the static library mv_<folder>.
function(mv_layer folder)
  mv_sources(srcs ${CMAKE_SOURCE_DIR}/${folder})
  set(deps)
  foreach(d ${ARGN})
    list(APPEND deps mv_${d})
  endforeach()
  if(srcs)
    add_library(mv_${folder} STATIC ${srcs})
    mv_common_options(mv_${folder})
    target_link_libraries(mv_${folder} PUBLIC ${deps})
    if(NOT MV_NATIVE)
      target_link_libraries(mv_${folder} PUBLIC ${MV_WIN32_LIBS})
    endif()
    add_dependencies(mv_${folder} mv_strings)
  else()
    add_library(mv_${folder} INTERFACE)
    target_link_libraries(mv_${folder} INTERFACE ${deps})
    target_include_directories(mv_${folder} INTERFACE ${CMAKE_SOURCE_DIR} ${MV_GENERATED})
  endif()
endfunction()

# Link flags of every Windows executable: no DLLs of the compiler's runtime needed at run time. The
# 32-bit ones may use addresses above 2 GB (up to 4 GB on a 64-bit system): a large sheet with its undo
# history and the preview's copy fits where 2 GB ran out. Nothing here keeps addresses in signed ints.
function(mv_static_runtime target)
  if(NOT MV_NATIVE)
    target_link_options(${target} PRIVATE -static -static-libgcc -static-libstdc++)
    if(CMAKE_SIZEOF_VOID_P EQUAL 4)
      target_link_options(${target} PRIVATE -Wl,--large-address-aware)
    endif()
  endif()
endfunction()

# mv_program(name rcfile sources...): a Windows GUI program.
function(mv_program name)
  add_executable(${name} WIN32 ${ARGN})
  mv_common_options(${name})
  mv_static_runtime(${name})
endfunction()

# How long a test executable may run before ctest ends it, in seconds: some three times what it takes
# under Wine on a busy machine (app about 400 s, editor 130, bars 75, grids 30, the others a few
# seconds), so that a hang costs CI minutes and not its budget (a failing Windows executable runs
# twice). A crash ends it at once. The native ones take seconds under the sanitizers (editor 20).
set(MV_TEST_TIMEOUT_app 1200)
set(MV_TEST_TIMEOUT_bars 300)
set(MV_TEST_TIMEOUT_editor 400)
set(MV_TEST_TIMEOUT_grids 180)
set(MV_TEST_TIMEOUT_WINDOWS 120)  # every other folder
set(MV_TEST_TIMEOUT_NATIVE 360)

# The test executable of one folder, with the program's resources linked in so that string-table
# lookups and bitmaps work as they do in the program.
function(mv_layer_tests folder)
  mv_sources(srcs ${CMAKE_SOURCE_DIR}/tests/${folder})
  if(NOT srcs)
    return()
  endif()
  set(name test_${folder})
  if(MV_NATIVE)
    set(name native_test_${folder})
  endif()
  add_executable(${name} ${srcs})
  mv_common_options(${name})
  mv_static_runtime(${name})
  if(TARGET mv_${folder})
    target_link_libraries(${name} PRIVATE mv_${folder})
  endif()
  target_link_libraries(${name} PRIVATE mv_testsupport GTest::gmock)
  if(NOT MV_NATIVE)
    target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/resources/mvlite2.rc)
    # The tests hold the engines against std::regex, which recurses once a character: on a line of
    # thousands of characters it needs more than the 1 MB a Windows program gets by default (64-bit
    # frames most of all).
    target_link_options(${name} PRIVATE -Wl,--stack,33554432)
  endif()
  add_test(NAME ${name} COMMAND ${name} --gtest_color=no
           WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/tests)
  if(MV_NATIVE)
    set(timeout ${MV_TEST_TIMEOUT_NATIVE})
  elseif(DEFINED MV_TEST_TIMEOUT_${folder})
    set(timeout ${MV_TEST_TIMEOUT_${folder}})
  else()
    set(timeout ${MV_TEST_TIMEOUT_WINDOWS})
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${timeout}
    ENVIRONMENT "MV_SOURCE_DIR=${CMAKE_SOURCE_DIR};MV_BINARY_DIR=${CMAKE_BINARY_DIR}")
endfunction()

# The string table: resources/strings/*.txt hold "<id> <text>" lines; the Windows build compiles them
# into a STRINGTABLE, the native build into a C++ table.
function(mv_generate_strings)
  file(GLOB txts CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/strings/*.txt)
  list(SORT txts)
  # A list would be split into separate command arguments: pass it joined with "|".
  string(REPLACE ";" "|" joined "${txts}")
  add_custom_command(
    OUTPUT ${MV_GENERATED}/strings.rc ${MV_GENERATED}/strings_table.inc
    COMMAND ${CMAKE_COMMAND} -DOUT_DIR=${MV_GENERATED} "-DINPUTS=${joined}"
            -P ${CMAKE_SOURCE_DIR}/tools/gen_strings.cmake
    DEPENDS ${txts} ${CMAKE_SOURCE_DIR}/tools/gen_strings.cmake
    COMMENT "Generating the string table" VERBATIM)
  add_custom_target(mv_strings DEPENDS ${MV_GENERATED}/strings.rc ${MV_GENERATED}/strings_table.inc)
endfunction()

# The automation interface of mvlite2, written once in app/host/Marvane.idl. widl (mingw-w64-tools) makes of
# it the type library ${MV_GENERATED}/Marvane.tlb, which resources/mvlite2.rc binds in as TYPELIB 1, the
# C/C++ header Marvane.h (the interface IApplication and the enumeration) and Marvane_i.c, the GUIDs'
# definitions. The standard OLE library it imports is Wine's stdole2.tlb of the same architecture.
function(mv_generate_typelib)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(widl_names x86_64-w64-mingw32-widl widl)
    set(arch --win64)
    set(stdole_dirs /usr/lib/x86_64-linux-gnu/wine/x86_64-windows /usr/lib/wine/x86_64-windows
        /usr/lib64/wine/x86_64-windows /usr/lib/x86_64-linux-gnu/wine)
  else()
    set(widl_names i686-w64-mingw32-widl widl)
    set(arch --win32)
    set(stdole_dirs /usr/lib/i386-linux-gnu/wine/i386-windows /usr/lib/wine/i386-windows
        /usr/lib32/wine/i386-windows /usr/lib/i386-linux-gnu/wine)
  endif()
  find_program(MV_WIDL NAMES ${widl_names} NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  find_path(MV_STDOLE_DIR stdole2.tlb PATHS ${stdole_dirs} NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  set(idl ${CMAKE_SOURCE_DIR}/app/host/Marvane.idl)
  add_custom_command(
    OUTPUT ${MV_GENERATED}/Marvane.tlb ${MV_GENERATED}/Marvane.h ${MV_GENERATED}/Marvane_i.c
    COMMAND ${CMAKE_COMMAND} -E make_directory ${MV_GENERATED}
    COMMAND ${MV_WIDL} ${arch} -t -L ${MV_STDOLE_DIR} -o ${MV_GENERATED}/Marvane.tlb ${idl}
    COMMAND ${MV_WIDL} ${arch} -h -H ${MV_GENERATED}/Marvane.h -u -U ${MV_GENERATED}/Marvane_i.c ${idl}
    DEPENDS ${idl}
    COMMENT "Compiling the automation interface" VERBATIM)
  add_custom_target(mv_typelib DEPENDS ${MV_GENERATED}/Marvane.tlb ${MV_GENERATED}/Marvane.h
                    ${MV_GENERATED}/Marvane_i.c)
  add_dependencies(mv_strings mv_typelib)
  # The resource compiler reports none of the scripts it includes: the script is compiled again when
  # one of them (the generated string tables among them) or the type library changes.
  file(GLOB rc_parts CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/*.rc)
  set(MV_RC_DEPENDS ${MV_GENERATED}/Marvane.tlb ${MV_GENERATED}/strings.rc ${MV_GENERATED}/strres.rc ${rc_parts}
      PARENT_SCOPE)
  set_source_files_properties(${CMAKE_SOURCE_DIR}/resources/mvlite2.rc PROPERTIES
                              OBJECT_DEPENDS "${MV_GENERATED}/Marvane.tlb;${MV_GENERATED}/strings.rc;${MV_GENERATED}/strres.rc;${rc_parts}")
endfunction()

# The GUIDs of the interface's own types, defined once, in target. The base interfaces the IDL
# declares for the slots' sake are the system's: their GUIDs come from its uuid library, so the
# generated definitions of those are made under other names.
function(mv_typelib_guids target)
  set(guids ${MV_GENERATED}/Marvane_i.c)
  set_source_files_properties(${guids} PROPERTIES GENERATED ON SKIP_UNITY_BUILD_INCLUSION ON
    COMPILE_DEFINITIONS "IID_IUnknown=MvIdlBase_IID_IUnknown;IID_IDispatch=MvIdlBase_IID_IDispatch")
  target_sources(${target} PRIVATE ${guids})
endfunction()

# ${MV_GENERATED}/MarvaneIds.h: the ids the registry knows the automation server by, as strings, read
# from app/host/Marvane.idl when CMake configures (the IDL's change reconfigures): the library's and the
# coclass's GUIDs, the library's version, and the ProgID <library>.<coclass>. Both builds and the
# uninstaller include it; the native build needs no widl for it.
function(mv_generate_ids)
  set(idl ${CMAKE_SOURCE_DIR}/app/host/Marvane.idl)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${idl})
  file(READ ${idl} text)
  set(guid "([0-9A-Fa-f]+-[0-9A-Fa-f]+-[0-9A-Fa-f]+-[0-9A-Fa-f]+-[0-9A-Fa-f]+)")
  if(NOT text MATCHES "uuid\\(${guid}\\),[^]]*version\\(([0-9]+)\\.([0-9]+)\\)[^]]*\\][ \t\r\n]*library[ \t\r\n]+([A-Za-z_0-9]+)")
    message(FATAL_ERROR "app/host/Marvane.idl: no library with uuid and version")
  endif()
  string(TOUPPER "${CMAKE_MATCH_1}" libid)
  set(major ${CMAKE_MATCH_2})
  set(minor ${CMAKE_MATCH_3})
  set(library ${CMAKE_MATCH_4})
  if(NOT text MATCHES "uuid\\(${guid}\\)[^]]*\\][ \t\r\n]*coclass[ \t\r\n]+([A-Za-z_0-9]+)")
    message(FATAL_ERROR "app/host/Marvane.idl: no coclass with uuid")
  endif()
  string(TOUPPER "${CMAKE_MATCH_1}" clsid)
  set(coclass ${CMAKE_MATCH_2})
  set(MV_IDS_LIBID "{${libid}}")
  set(MV_IDS_CLSID "{${clsid}}")
  set(MV_IDS_PROGID "${library}.${coclass}")
  set(MV_IDS_MAJOR ${major})
  set(MV_IDS_MINOR ${minor})
  configure_file(${CMAKE_SOURCE_DIR}/app/host/MarvaneIds.h.in ${MV_GENERATED}/MarvaneIds.h @ONLY)
endfunction()
