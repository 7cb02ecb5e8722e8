# The README's DOSBox walk through the sample product, typed on a private X
# server (label "dos"). Built where the DOS programs are; a missing tool
# makes the test fail with the package to install.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU" OR DOSPC_SANITIZE OR DOSPC_FUZZ OR NOT INSTALL_EXE OR NOT DISKSWAP_COM OR NOT PKUNZIP_COM)
  return()
endif()
find_program(XVFB_PROGRAM Xvfb)
find_program(XDOTOOL_PROGRAM xdotool)
find_program(IMPORT_PROGRAM import)
if(NOT XVFB_PROGRAM OR NOT XDOTOOL_PROGRAM OR NOT IMPORT_PROGRAM OR NOT DOSBOX_PROGRAM OR NOT TIMEOUT_PROGRAM)
  add_test(NAME DemoWalkthrough.ToolsAreInstalled
           COMMAND bash -c "echo 'the walkthrough needs Xvfb, xdotool, import and dosbox (Debian packages xvfb, xdotool, imagemagick, dosbox)' >&2; exit 1")
  set_tests_properties(DemoWalkthrough.ToolsAreInstalled PROPERTIES LABELS dos)
  return()
endif()
add_executable(test_demo_walkthrough test_demo_walkthrough.cpp)
target_link_libraries(test_demo_walkthrough PRIVATE GTest::gtest_main)
target_compile_definitions(test_demo_walkthrough PRIVATE
  README_FILE="${PROJECT_SOURCE_DIR}/README.md" SOURCE_DIR="${PROJECT_SOURCE_DIR}" BUILD_DIR="${PROJECT_BINARY_DIR}"
  XVFB_PROGRAM="${XVFB_PROGRAM}" XDOTOOL_PROGRAM="${XDOTOOL_PROGRAM}" IMPORT_PROGRAM="${IMPORT_PROGRAM}"
  DOSBOX_PROGRAM="${DOSBOX_PROGRAM}" TIMEOUT_PROGRAM="${TIMEOUT_PROGRAM}")
add_dependencies(test_demo_walkthrough install_dos install_exe diskswap_com demounzip_com instkit dosrun)
gtest_discover_tests(test_demo_walkthrough PROPERTIES LABELS dos TIMEOUT 900)
