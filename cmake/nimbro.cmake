# Helpers shared by the subsystems' build files.

# nimbro_unit_test(NAME SOURCES... LIBS lib...): a GoogleTest executable that
# ctest runs. Tests that need a PC make one with PcTestBoot (pc/pctest.h).
function(nimbro_unit_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES} ${T_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest_main GTest::gmock)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS unit)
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
