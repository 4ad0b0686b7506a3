# Helpers shared by the subsystems' build files.

# nimbro_unit_test(NAME SOURCES... LIBS lib... [PROPERTIES name value...]): a
# GoogleTest executable that ctest runs, its tests given the properties.
# Tests that need a PC make one with PcTestBoot (pc/pctest.h). They run with
# the allocator's per-thread cache off, which would otherwise count freed
# blocks as in use, so that tests can compare the heap block for block.
# PREFIX: put before each test's name (a second build of the same tests).
function(nimbro_unit_test name)
  cmake_parse_arguments(T "" "PREFIX" "SOURCES;LIBS;PROPERTIES" ${ARGN})
  add_executable(${name} ${T_SOURCES} ${T_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest_main GTest::gmock)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_PREFIX "${T_PREFIX}" PROPERTIES LABELS unit
    ENVIRONMENT GLIBC_TUNABLES=glibc.malloc.tcache_count=0 ${T_PROPERTIES})
endfunction()

# nimbro_dos_program(TARGET DOSPATH SOURCES... LIBS lib... [SIZE n]
#                    [DATE "YYYY-MM-DD HH:MM:SS"]): a DOS program.
# The host executable is built as TARGET; a program file naming it is placed
# in the ready drive tree at DOSPATH (for example C/NIMBRO/NIMBROPR.EXE),
# padded to SIZE bytes and dated DATE when given.
function(nimbro_dos_program name dospath)
  cmake_parse_arguments(P "" "SIZE;DATE" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${P_SOURCES} ${P_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${P_LIBS} pc_main pc)
  if(NOT P_SIZE)
    set(P_SIZE 0)
  endif()
  if(dospath)
    add_custom_command(TARGET ${name} POST_BUILD
      COMMAND pc-mkprog $<TARGET_FILE:${name}> ${NIMBRO_PC_DIR}/${dospath} ${P_SIZE} ${P_DATE}
      VERBATIM)
  endif()
endfunction()

find_package(PkgConfig REQUIRED)
pkg_check_modules(PIXMAN IMPORTED_TARGET GLOBAL pixman-1)

# One layer of the window system: every *.cpp of the folder but the tests is
# the library LIB, which stands on the layers DEPS below it; each *_test.cpp
# is a unit test linked with TEST_LIBS (the whole window system by default:
# start-up wires every layer). The files named in APART belong to a library
# of their own that the folder's build file makes.
function(nimbro_layer lib)
  cmake_parse_arguments(L "" "" "DEPS;TEST_LIBS;APART" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "_test\\.cpp$")
  foreach(f ${L_APART})
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${f})
  endforeach()
  add_library(${lib} STATIC ${sources})
  target_include_directories(${lib} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${lib} PUBLIC ${L_DEPS})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  if(NOT L_TEST_LIBS)
    set(L_TEST_LIBS winsys)
  endif()
  foreach(t ${tests})
    get_filename_component(n ${t} NAME_WE)
    set(libs ${lib} ${L_TEST_LIBS})
    if(PIXMAN_FOUND)
      list(APPEND libs PkgConfig::PIXMAN)
    endif()
    nimbro_unit_test(${lib}_${n} SOURCES ${t} LIBS ${libs})
  endforeach()
endfunction()

# nimbro_reduced_library(LIB DEPS lib...): LIB's sources compiled a second
# time as LIB_reduced for the reduced browser (NIMBRO_REDUCED_BUILD, which
# its users see too), standing on DEPS. A program or test that links one
# sets its target property NIMBRO_REDUCED_BUILD, which leaves the print
# jobs, printer languages and print files out of its graphics engine.
function(nimbro_reduced_library lib)
  cmake_parse_arguments(R "" "" "DEPS" ${ARGN})
  get_target_property(sources ${lib} SOURCES)
  add_library(${lib}_reduced STATIC ${sources})
  target_include_directories(${lib}_reduced PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_definitions(${lib}_reduced PUBLIC NIMBRO_REDUCED_BUILD)
  target_link_libraries(${lib}_reduced PUBLIC ${R_DEPS})
endfunction()
