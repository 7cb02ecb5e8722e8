# add_dos_program(): a program's libraries compiled for the 32-bit DOS
# image, over the back end of platform/dos/pm. The header-only parts of
# the C++ library (<new>, <array>) come from the host's libstdc++ headers;
# platform/dos/libc/include stands in for the one glibc header they name.
include(${CMAKE_CURRENT_LIST_DIR}/DosExe.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/Dos16.cmake)
if(DOSX_AVAILABLE AND NOT DOS16_AVAILABLE)
  message(STATUS "g++ -m16 does not work: the DOS programs are not built (their child-window hooks need it)")
  set(DOSX_AVAILABLE OFF)
endif()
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

# dos_child_window_block(TARGET OUTVAR): the real-mode block of the child
# window's hooks (platform/dos/pm/real_mode, g++ -m16, linked at offset 0)
# as an object of the 32-bit image, its bytes between
# _binary_child_window_bin_start and _end.
function(dos_child_window_block target outvar)
  set(src ${PROJECT_SOURCE_DIR}/platform/dos/pm/real_mode)
  set(objects)
  foreach(s ${src}/child_window_entry.S ${src}/child_window_hooks.cpp)
    dos_compile(${target} ${s} ${DOS16_CXX} "${DOS16_CXX_FLAGS}" "real mode" "" obj)
    list(APPEND objects ${obj})
  endforeach()
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${target}.dir)
  add_custom_command(
    OUTPUT ${dir}/child_window.o
    COMMAND ${DOS16_CXX} ${DOS16_LINK_FLAGS} -Wl,-T,${src}/child_window.ld ${objects} -o ${dir}/child_window.bin
    COMMAND ${CMAKE_COMMAND} -E chdir ${dir} ${DOSX_OBJCOPY} -I binary -O elf32-i386 -B i386
            --rename-section .data=.rodata.childwin,alloc,load,readonly,data,contents child_window.bin child_window.o
    DEPENDS ${objects} ${src}/child_window.ld
    COMMENT "Linking the child window's real-mode block for ${target}"
    VERBATIM)
  set(${outvar} ${dir}/child_window.o PARENT_SCOPE)
endfunction()

# add_dos_program(TARGET OUTPUT_FILE TARGETS... SOURCES extra...): the
# sources of the listed static libraries plus the extra ones, with the
# 32-bit back end.
function(add_dos_program target output)
  cmake_parse_arguments(P "" "" "TARGETS;SOURCES" ${ARGN})
  set(sources)
  foreach(lib ${P_TARGETS})
    get_target_property(dir ${lib} SOURCE_DIR)
    get_target_property(list ${lib} SOURCES)
    foreach(s ${list})
      if(s MATCHES "\\.cpp$")
        list(APPEND sources ${dir}/${s})
      endif()
    endforeach()
  endforeach()
  set(DOSX_CXX_FLAGS ${DOSX_CXX_FLAGS} -isystem ${DOS_CXX_HEADERS} -isystem ${DOS_CXX_CONFIG}
      -isystem ${PROJECT_SOURCE_DIR}/platform/dos/libc/include)
  file(GLOB backend CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/platform/dos/pm/*.cpp)
  dos_child_window_block(${target} child_window)
  add_dos_exe(${target} ${output} ${backend} ${child_window}
              ${PROJECT_SOURCE_DIR}/platform/common/dos_streams.cpp
              ${sources} ${P_SOURCES})
endfunction()

