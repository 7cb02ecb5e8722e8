# add_rm86_com(TARGET OUTPUT SOURCES...): a small .COM program of ours on
# the 16-bit toolchain (8086 code, any PC) with the real-mode back end of
# the platform calls it makes: output and exit, ports, far memory, the
# video BIOS.
include_guard(GLOBAL)
function(add_rm86_com target output)
  add_cc86_program(${target} ${output} MODEL tiny
    SOURCES ${ARGN}
            ${PROJECT_SOURCE_DIR}/platform/dos/rm86/hw.cpp
            ${PROJECT_SOURCE_DIR}/platform/dos/rm86/process.cpp
            ${PROJECT_SOURCE_DIR}/platform/dos/rm86/stdout.cpp
            ${PROJECT_SOURCE_DIR}/platform/dos/rm86/bios.s
    INCLUDES ${PROJECT_SOURCE_DIR})
endfunction()
