# add_dos_program(): a program's libraries compiled for the 32-bit DOS
# image, over the back end of platform/dos/pm. The header-only parts of
# the C++ library (<new>, <array>) come from the host's libstdc++ headers;
# platform/dos/libc/include stands in for the one glibc header they name.
include(${CMAKE_CURRENT_LIST_DIR}/DosExe.cmake)
if(NOT DOSX_AVAILABLE)
  return()
endif()

string(REGEX MATCH "^[0-9]+" _gcc_major ${CMAKE_CXX_COMPILER_VERSION})
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -m32 -dumpmachine OUTPUT_VARIABLE _machine OUTPUT_STRIP_TRAILING_WHITESPACE)
set(DOS_CXX_HEADERS /usr/include/c++/${_gcc_major})
file(GLOB DOS_CXX_CONFIG /usr/include/*/c++/${_gcc_major}/32)
if(NOT EXISTS ${DOS_CXX_HEADERS}/new OR NOT DOS_CXX_CONFIG)
  message(STATUS "libstdc++ headers for -m32 not found: the DOS programs are not built")
  set(DOSX_AVAILABLE OFF)
  return()
endif()
list(GET DOS_CXX_CONFIG 0 DOS_CXX_CONFIG)

# add_dos_program(TARGET OUTPUT_FILE TARGETS... SOURCES extra... REPLACED
# file...): the sources of the listed static libraries but the replaced
# ones, plus the extra ones, with the 32-bit back end.
function(add_dos_program target output)
  cmake_parse_arguments(P "" "" "TARGETS;SOURCES;REPLACED" ${ARGN})
  set(sources)
  foreach(lib ${P_TARGETS})
    get_target_property(dir ${lib} SOURCE_DIR)
    get_target_property(list ${lib} SOURCES)
    foreach(s ${list})
      if(s MATCHES "\\.cpp$" AND NOT "${dir}/${s}" IN_LIST P_REPLACED)
        list(APPEND sources ${dir}/${s})
      endif()
    endforeach()
  endforeach()
  set(DOSX_CXX_FLAGS ${DOSX_CXX_FLAGS} -isystem ${DOS_CXX_HEADERS} -isystem ${DOS_CXX_CONFIG}
      -isystem ${PROJECT_SOURCE_DIR}/platform/dos/libc/include)
  file(GLOB backend CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/platform/dos/pm/*.cpp)
  add_dos_exe(${target} ${output} ${backend} ${PROJECT_SOURCE_DIR}/platform/dos/pm/child_window.S
              ${PROJECT_SOURCE_DIR}/platform/common/dos_streams.cpp
              ${sources} ${P_SOURCES})
endfunction()

