# INSTALL.EXE: install's libraries and the decoder as a real-mode program
# of the 16-bit toolchain.
include(${CMAKE_CURRENT_LIST_DIR}/DosRealMode.cmake)

if(CC86_AVAILABLE)
  set(INSTALL_EXE ${CMAKE_BINARY_DIR}/dos/INSTALL.EXE CACHE INTERNAL "the DOS build of install")
  add_rm86_program(install_dos ${INSTALL_EXE}
    TARGETS install_base install_ui install_copy install_sysedit install_core install_lib
    SOURCES ${PROJECT_SOURCE_DIR}/install/main.cpp ${PROJECT_SOURCE_DIR}/dcl/dcl.cpp)
endif()
