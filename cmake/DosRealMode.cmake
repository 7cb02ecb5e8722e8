# add_rm86_program(TARGET OUTPUT TARGETS libs... SOURCES extra...): the
# sources of the listed static libraries plus the extra ones as a
# real-mode medium-model program (any PC from the 8086 on), over the
# back end of platform/dos/rm86.
include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/Cc86.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/Cc86Warnings.cmake)

function(add_rm86_program target output)
  cmake_parse_arguments(P "" "" "TARGETS;SOURCES" ${ARGN})
  set(rm86 ${PROJECT_SOURCE_DIR}/platform/dos/rm86)
  set(backend
    ${rm86}/bios.cpp
    ${rm86}/bios.s
    ${rm86}/breaks.cpp
    ${rm86}/calls.s
    ${rm86}/child_hooks.cpp
    ${rm86}/console.cpp
    ${rm86}/cpu_flags.cpp
    ${rm86}/dos.cpp
    ${rm86}/exec.cpp
    ${rm86}/far_memory.cpp
    ${rm86}/far_table.cpp
    ${rm86}/hw.cpp
    ${rm86}/idle.cpp
    ${rm86}/interrupts.s
    ${rm86}/program.cpp
    ${rm86}/stdout.cpp
    ${rm86}/vectors.cpp
    ${PROJECT_SOURCE_DIR}/platform/common/dos_streams.cpp)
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
  add_cc86_program(${target} ${output} MODEL medium
    SOURCES ${backend} ${sources} ${P_SOURCES}
    INCLUDES ${PROJECT_SOURCE_DIR}
    FLAGS ${CC86_STRICT_FLAGS})
endfunction()
