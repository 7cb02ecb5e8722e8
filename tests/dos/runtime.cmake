# The DOS programs' tests under DOSBox and DOSBox-X. Only the g++ tree
# builds DOS programs; there a missing part (g++-multilib, the 16-bit
# toolchain, dosbox) makes the tests fail with what is missing instead of
# leaving them out.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU" OR DOSPC_SANITIZE OR DOSPC_FUZZ)
  return()
endif()
find_program(DOSBOX_PROGRAM dosbox)
find_program(TIMEOUT_PROGRAM timeout)
set(_missing)
if(NOT DOS16_AVAILABLE)
  list(APPEND _missing "g++ -m16 (g++-multilib)")
endif()
if(NOT CC86_AVAILABLE)
  list(APPEND _missing "the 16-bit toolchain (clang-14, llvm-14-dev, binutils)")
endif()
if(NOT DOSBOX_PROGRAM OR NOT TIMEOUT_PROGRAM)
  list(APPEND _missing "dosbox or timeout")
endif()
if(_missing)
  string(JOIN ", " _what ${_missing})
  add_test(NAME dos_runtime_parts_missing
           COMMAND ${CMAKE_COMMAND} -E echo "the DOS tests need: ${_what}")
  set_tests_properties(dos_runtime_parts_missing PROPERTIES WILL_FAIL OFF LABELS dos
                       PASS_REGULAR_EXPRESSION "^never$")
  return()
endif()

set(DOS_PROGRAMS ${CMAKE_BINARY_DIR}/dos)
# The small programs of the tests: 8086 code, for every machine.
include(${PROJECT_SOURCE_DIR}/tools/rig/rm86_com.cmake)
add_rm86_com(memstat_com ${DOS_PROGRAMS}/MEMSTAT.COM
  ${CMAKE_CURRENT_SOURCE_DIR}/programs/memstat_asm.s ${CMAKE_CURRENT_SOURCE_DIR}/programs/memstat.cpp)
# Puts DOSBox into virtual-8086 mode under its VCPI server: the machines
# of the VCPI path.
add_dos_com(vcpion_com ${DOS_PROGRAMS}/VCPION.COM
  ${CMAKE_CURRENT_SOURCE_DIR}/programs/vcpion_asm.S
  ${CMAKE_CURRENT_SOURCE_DIR}/programs/vcpion.cpp)

# The rig's own tests.
add_executable(test_dos_runtime test_runtime_dosbox.cpp)
target_link_libraries(test_dos_runtime PRIVATE dosbox_rig dos_machines GTest::gtest_main)
target_compile_definitions(test_dos_runtime PRIVATE
  MEMSTAT_COM="${DOS_PROGRAMS}/MEMSTAT.COM" RIG_COM="${RIG_COM}"
  DOSBOX_PROGRAM="${DOSBOX_PROGRAM}" TIMEOUT_PROGRAM="${TIMEOUT_PROGRAM}")
add_dependencies(test_dos_runtime memstat_com rig_com)
gtest_discover_tests(test_dos_runtime PROPERTIES LABELS dos TIMEOUT 300)

add_executable(test_dos_cpu_check test_cpu_check.cpp)
target_link_libraries(test_dos_cpu_check PRIVATE GTest::gtest_main)
target_compile_definitions(test_dos_cpu_check PRIVATE VGAPROBE_COM="${VGAPROBE_COM}")
add_dependencies(test_dos_cpu_check vgaprobe_com)
gtest_discover_tests(test_dos_cpu_check PROPERTIES LABELS dos)

find_program(OBJDUMP_PROGRAM objdump REQUIRED)

# The installer's scenarios on both machines, with a child program of ours
# in the archiver window on each.
add_rm86_com(testsfx_com ${DOS_PROGRAMS}/TESTSFX.COM
  ${CMAKE_CURRENT_SOURCE_DIR}/programs/testsfx_asm.s ${CMAKE_CURRENT_SOURCE_DIR}/programs/testsfx_dos.cpp)
add_executable(testsfx_host programs/testsfx_host.cpp)
target_include_directories(testsfx_host PRIVATE ${PROJECT_SOURCE_DIR})

# The rig and the small programs on every machine, the 8086 and 286 too.
add_executable(test_dos_rig test_rig_machines.cpp)
target_link_libraries(test_dos_rig PRIVATE dosbox_rig dos_machines GTest::gtest_main)
target_compile_definitions(test_dos_rig PRIVATE
  RIG_COM="${RIG_COM}" MEMSTAT_COM="${DOS_PROGRAMS}/MEMSTAT.COM" TESTSFX_COM="${DOS_PROGRAMS}/TESTSFX.COM"
  PKUNZIP_COM="${PKUNZIP_COM}" DOSBOX_PROGRAM="${DOSBOX_PROGRAM}" TIMEOUT_PROGRAM="${TIMEOUT_PROGRAM}")
add_dependencies(test_dos_rig rig_com memstat_com testsfx_com demounzip_com vcpion_com)
gtest_discover_tests(test_dos_rig PROPERTIES LABELS dos TIMEOUT 300)

add_executable(test_dos_install test_install_both.cpp)
target_link_libraries(test_dos_install PRIVATE dosbox_rig dos_machines GTest::gtest_main)
target_compile_definitions(test_dos_install PRIVATE
  INSTALL_EXE="${INSTALL_EXE}" INSTALL_HOST="$<TARGET_FILE:install_exe>" DOSRUN="$<TARGET_FILE:dosrun>"
  UNINSTALL_EXE="${UNINSTALL_EXE}" UNINSTALL_HOST="$<TARGET_FILE:uninstall_exe>"
  INSTKIT="$<TARGET_FILE:instkit>" MEMSTAT_COM="${DOS_PROGRAMS}/MEMSTAT.COM"
  DEMO_DISK1="${PROJECT_SOURCE_DIR}/examples/demo/disk1"
  TESTSFX_COM="${DOS_PROGRAMS}/TESTSFX.COM" TESTSFX_HOST="$<TARGET_FILE:testsfx_host>"
  RIG_COM="${RIG_COM}" VCPION_COM="${DOS_PROGRAMS}/VCPION.COM"
  DOSBOX_PROGRAM="${DOSBOX_PROGRAM}" TIMEOUT_PROGRAM="${TIMEOUT_PROGRAM}")
add_dependencies(test_dos_install install_dos install_exe uninstall_dos uninstall_exe dosrun instkit rig_com memstat_com testsfx_com testsfx_host vcpion_com)
gtest_discover_tests(test_dos_install PROPERTIES LABELS dos TIMEOUT 300)

# instkit try on the sample's diskette images, with its dosrun comparison.
if(PKUNZIP_COM AND RIG_COM AND DISKSWAP_COM)
  add_executable(test_instkit_try test_instkit_try.cpp)
  target_link_libraries(test_instkit_try PRIVATE GTest::gtest_main)
  target_compile_definitions(test_instkit_try PRIVATE
    SOURCE_DIR="${PROJECT_SOURCE_DIR}" BUILD_DIR="${PROJECT_BINARY_DIR}" RIG_COM="${RIG_COM}"
    INSTKIT="$<TARGET_FILE:instkit>" DOSRUN="$<TARGET_FILE:dosrun>"
    INSTALL_HOST="$<TARGET_FILE:install_exe>" UNINSTALL_HOST="$<TARGET_FILE:uninstall_exe>"
    STRIP_PROGRAM="${CMAKE_STRIP}" DOSBOX_PROGRAM="${DOSBOX_PROGRAM}")
  add_dependencies(test_instkit_try install_dos uninstall_dos demounzip_com diskswap_com rig_com instkit dosrun
                   install_exe uninstall_exe)
  gtest_discover_tests(test_instkit_try PROPERTIES LABELS dos TIMEOUT 300)
endif()

# The linked images beside the programs (build/dos/INSTALL.elf).
string(REGEX REPLACE "\\.EXE$" ".elf" _install_elf ${INSTALL_EXE})
string(REGEX REPLACE "\\.EXE$" ".elf" _uninstall_elf ${UNINSTALL_EXE})
add_test(NAME dos_install_has_no_x87
  COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${OBJDUMP_PROGRAM} -DIMAGE=${_install_elf}
          -P ${CMAKE_CURRENT_SOURCE_DIR}/no_x87.cmake)
set_tests_properties(dos_install_has_no_x87 PROPERTIES LABELS dos)
add_test(NAME dos_uninstall_has_no_x87
  COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${OBJDUMP_PROGRAM} -DIMAGE=${_uninstall_elf}
          -P ${CMAKE_CURRENT_SOURCE_DIR}/no_x87.cmake)
set_tests_properties(dos_uninstall_has_no_x87 PROPERTIES LABELS dos)
