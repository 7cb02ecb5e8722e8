# Real-DOS .COM programs built with g++ -m16: 32-bit code with operand-size
# prefixes that runs in real mode on a 386 or later. Needs g++-multilib; the
# check below decides whether the targets exist.
find_program(DOS16_CXX NAMES g++)

set(DOS16_CXX_FLAGS
  -m16 -march=i386 -Os -std=c++20 -ffreestanding -fno-exceptions -fno-rtti -nostdlib
  -fno-pic -fno-pie -fno-stack-protector -fno-asynchronous-unwind-tables
  -fno-unwind-tables -fno-threadsafe-statics -fno-tree-loop-distribute-patterns
  -ffunction-sections -fdata-sections -Wall -Wextra)
if(DOSPC_WERROR)
  list(APPEND DOS16_CXX_FLAGS -Werror)
endif()
set(DOS16_LINK_SCRIPT ${PROJECT_SOURCE_DIR}/platform/dos/com.ld)
set(DOS16_LINK_FLAGS -m16 -nostdlib -no-pie -static -Wl,--gc-sections -Wl,--build-id=none)

set(DOS16_AVAILABLE OFF)
if(DOS16_CXX)
  set(_probe ${CMAKE_BINARY_DIR}/dos16-probe)
  file(MAKE_DIRECTORY ${_probe})
  file(WRITE ${_probe}/probe.cpp "extern \"C\" void _start() { for (;;) { } }\n")
  execute_process(
    COMMAND ${DOS16_CXX} ${DOS16_CXX_FLAGS} ${DOS16_LINK_FLAGS} -Wl,-T,${DOS16_LINK_SCRIPT}
            ${_probe}/probe.cpp -o ${_probe}/probe.com
    RESULT_VARIABLE _rc OUTPUT_QUIET ERROR_QUIET)
  if(_rc EQUAL 0)
    set(DOS16_AVAILABLE ON)
  endif()
endif()
if(NOT DOS16_AVAILABLE)
  message(STATUS "g++ -m16 does not work (install g++-multilib): DOS .COM programs are skipped")
endif()

include(${CMAKE_CURRENT_LIST_DIR}/DosCompile.cmake)

# add_dos_com(TARGET OUTPUT_FILE SOURCES...): compiles the small programs'
# runtime (start-up, process and port calls) and each source with the
# 16-bit flags and links them into a .COM image.
set(DOS16_RUNTIME
  ${CMAKE_CURRENT_LIST_DIR}/../platform/dos/crt0.S
  ${CMAKE_CURRENT_LIST_DIR}/../platform/dos/process.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../platform/dos/hw.cpp)
function(add_dos_com target output)
  set(objects)
  foreach(src ${DOS16_RUNTIME} ${ARGN})
    dos_compile(${target} ${src} ${DOS16_CXX} "${DOS16_CXX_FLAGS}" "DOS" "" obj)
    list(APPEND objects ${obj})
  endforeach()
  get_filename_component(outdir ${output} DIRECTORY)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${outdir}
    COMMAND ${DOS16_CXX} ${DOS16_LINK_FLAGS} -Wl,-T,${DOS16_LINK_SCRIPT} ${objects} -o ${output}
    DEPENDS ${objects} ${DOS16_LINK_SCRIPT}
    COMMENT "Linking ${output}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${output})
endfunction()
