# INSTALL.EXE: install's libraries and the decoder compiled for the 32-bit
# DOS image.
include(${CMAKE_CURRENT_LIST_DIR}/DosProgram.cmake)
if(NOT DOSX_AVAILABLE)
  return()
endif()

set(INSTALL_EXE ${CMAKE_BINARY_DIR}/dos/INSTALL.EXE CACHE INTERNAL "the DOS build of install")
add_dos_program(install_dos ${INSTALL_EXE}
  TARGETS install_base install_ui install_copy install_sysedit install_core install_lib
  SOURCES ${PROJECT_SOURCE_DIR}/install/main.cpp ${PROJECT_SOURCE_DIR}/dcl/dcl.cpp)
