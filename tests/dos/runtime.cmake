# Tests of the 32-bit DOS runtime. Only the g++ tree builds DOS programs;
# there a missing part (newlib-source, g++-multilib, dosbox) makes the tests
# fail with what is missing instead of leaving them out.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU" OR DOSPC_SANITIZE OR DOSPC_FUZZ)
  return()
endif()
find_program(DOSBOX_PROGRAM dosbox)
find_program(TIMEOUT_PROGRAM timeout)
set(_missing)
if(NOT DOSX_AVAILABLE)
  list(APPEND _missing "newlib-source or 32-bit binutils/libgcc (g++-multilib)")
endif()
if(NOT DOS16_AVAILABLE)
  list(APPEND _missing "g++ -m16 (g++-multilib)")
endif()
if(NOT DOSBOX_PROGRAM OR NOT TIMEOUT_PROGRAM)
  list(APPEND _missing "dosbox or timeout")
endif()
if(_missing)
  string(JOIN ", " _what ${_missing})
  add_test(NAME dos_runtime_parts_missing
           COMMAND ${CMAKE_COMMAND} -E echo "the DOS runtime tests need: ${_what}")
  set_tests_properties(dos_runtime_parts_missing PROPERTIES WILL_FAIL OFF LABELS dos
                       PASS_REGULAR_EXPRESSION "^never$")
  return()
endif()

set(DOS_PROGRAMS ${CMAKE_BINARY_DIR}/dos)
add_dos_exe(dxtest_exe ${DOS_PROGRAMS}/DXTEST.EXE ${CMAKE_CURRENT_SOURCE_DIR}/programs/dxtest.cpp)
add_dos_com(memstat_com ${DOS_PROGRAMS}/MEMSTAT.COM
  ${PROJECT_SOURCE_DIR}/platform/dos/crt0.S
  ${PROJECT_SOURCE_DIR}/platform/dos/process.cpp
  ${PROJECT_SOURCE_DIR}/platform/dos/hw.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/programs/memstat.cpp)
