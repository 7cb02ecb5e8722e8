# The interrupt side of the real-mode back end: RMTEST.EXE (8086 code from
# the 16-bit toolchain) on every machine, the 8086 and the 286 among them.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU" OR DOSPC_SANITIZE OR DOSPC_FUZZ)
  return()
endif()
if(NOT CC86_AVAILABLE)
  dos_tests_cannot_run("the 16-bit toolchain (clang-14, llvm-14-dev, binutils) is missing")
  return()
endif()
set(_rm86 ${PROJECT_SOURCE_DIR}/platform/dos/rm86)
set(RMTEST_EXE ${CMAKE_BINARY_DIR}/dos/RMTEST.EXE)
add_cc86_program(rmtest_exe ${RMTEST_EXE} MODEL medium
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/programs/rmtest.cpp ${CMAKE_CURRENT_SOURCE_DIR}/programs/rmtest_asm.s
          ${_rm86}/interrupts.s ${_rm86}/breaks.cpp ${_rm86}/child_hooks.cpp ${_rm86}/exec.cpp ${_rm86}/cpu_flags.cpp ${_rm86}/vectors.cpp
          ${_rm86}/hw.cpp ${_rm86}/process.cpp ${_rm86}/stdout.cpp ${_rm86}/bios.s
          ${PROJECT_SOURCE_DIR}/install/base/processor.cpp
  INCLUDES ${PROJECT_SOURCE_DIR})

add_executable(test_dos_rm86 test_rm86_interrupts.cpp)
target_link_libraries(test_dos_rm86 PRIVATE dosbox_rig dos_machines GTest::gtest_main)
target_compile_definitions(test_dos_rm86 PRIVATE
  RMTEST_EXE="${RMTEST_EXE}" RIG_COM="${RIG_COM}"
  DOSBOX_PROGRAM="${DOSBOX_PROGRAM}" TIMEOUT_PROGRAM="${TIMEOUT_PROGRAM}")
add_dependencies(test_dos_rm86 rmtest_exe)
if(TARGET vcpion_com)
  add_dependencies(test_dos_rm86 vcpion_com)
endif()
gtest_discover_tests(test_dos_rm86 PROPERTIES LABELS dos TIMEOUT 300)

# MINCPUTYPE with INSTALL.EXE under the rig, on each processor it runs on.
if(INSTALL_EXE AND RIG_COM)
  add_executable(test_dos_min_cpu_type test_min_cpu_type.cpp)
  target_link_libraries(test_dos_min_cpu_type PRIVATE dosbox_rig dos_machines GTest::gtest_main)
  target_compile_definitions(test_dos_min_cpu_type PRIVATE
    INSTALL_EXE="${INSTALL_EXE}" RIG_COM="${RIG_COM}"
    DOSBOX_PROGRAM="${DOSBOX_PROGRAM}" TIMEOUT_PROGRAM="${TIMEOUT_PROGRAM}")
  add_dependencies(test_dos_min_cpu_type install_dos rig_com)
  gtest_discover_tests(test_dos_min_cpu_type PROPERTIES LABELS dos TIMEOUT 300)
endif()
