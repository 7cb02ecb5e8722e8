# 32-bit DOS programs: a g++ -m32 image over newlib behind the real-mode
# extender stub of platform/dos/ext, in one MZ .EXE. Built in the g++ tree
# only (the sanitizer and fuzzer trees cannot link freestanding images).
# Sets DOSX_AVAILABLE and add_dos_exe().
include_guard(GLOBAL)
set(DOSX_AVAILABLE OFF)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT DOSPC_SANITIZE AND NOT DOSPC_FUZZ)
  include(${CMAKE_CURRENT_LIST_DIR}/Newlib.cmake)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -m32 -print-file-name=include
                  OUTPUT_VARIABLE DOSX_GCC_INCLUDE OUTPUT_STRIP_TRAILING_WHITESPACE)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -m32 -print-libgcc-file-name
                  OUTPUT_VARIABLE DOSX_LIBGCC OUTPUT_STRIP_TRAILING_WHITESPACE)
  find_program(DOSX_LD NAMES ld)
  find_program(DOSX_OBJCOPY NAMES objcopy)
  if(NEWLIB_AVAILABLE AND EXISTS "${DOSX_LIBGCC}" AND DOSX_LD AND DOSX_OBJCOPY)
    set(DOSX_AVAILABLE ON)
  endif()
endif()

set(DOSX_CXX_FLAGS
  -m32 -march=i386 -mno-80387 -Os -std=c++20 -ffreestanding -fno-exceptions -fno-rtti
  -fno-pic -fno-pie -fno-stack-protector -fno-asynchronous-unwind-tables -fno-unwind-tables
  -U__linux__ -U__gnu_linux__ -U__unix__ -U__unix -Ulinux -Uunix
  -fno-threadsafe-statics -ffunction-sections -fdata-sections -Wall -Wextra
  -nostdinc -isystem ${NEWLIB_INCLUDE} -isystem ${DOSX_GCC_INCLUDE})
if(DOSPC_WERROR)
  list(APPEND DOSX_CXX_FLAGS -Werror)
endif()
set(DOSX_DIR ${PROJECT_SOURCE_DIR}/platform/dos/ext)
set(DOSX_RUNTIME ${DOSX_DIR}/start.S ${DOSX_DIR}/runtime.cpp ${PROJECT_SOURCE_DIR}/platform/dos/libc/syscalls.cpp
  ${PROJECT_SOURCE_DIR}/platform/dos/libc/int64.cpp ${PROJECT_SOURCE_DIR}/platform/dos/libc/mem.S)

include(${CMAKE_CURRENT_LIST_DIR}/DosCompile.cmake)
function(_dosx_compile target src flags outvar)
  dos_compile(${target} ${src} ${CMAKE_CXX_COMPILER} "${flags}" "32-bit DOS" newlib_build obj)
  set(${outvar} ${obj} PARENT_SCOPE)
endfunction()

# add_dos_exe(TARGET OUTPUT_FILE SOURCES...): the image from the sources
# (objects, .o, made by a rule of the same directory, are taken as they are)
# and the runtime, its ELF kept beside as OUTPUT_FILE.elf (for objdump
# checks).
# DOSX_STUB_DEFINES, when set, adds -D options to the stub (tests).
function(add_dos_exe target output)
  set(objects)
  foreach(src ${DOSX_RUNTIME} ${ARGN})
    if(src MATCHES "\\.o$")
      list(APPEND objects ${src})
    else()
      _dosx_compile(${target} ${src} "${DOSX_CXX_FLAGS}" obj)
      list(APPEND objects ${obj})
    endif()
  endforeach()
  _dosx_compile(${target} ${DOSX_DIR}/stub.S "-m32;-Wall;-Wextra;${DOSX_STUB_DEFINES}" stub_obj)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${target}.dir)
  get_filename_component(outdir ${output} DIRECTORY)
  add_custom_command(
    OUTPUT ${output} ${output}.elf
    COMMAND ${CMAKE_COMMAND} -E make_directory ${outdir}
    COMMAND ${DOSX_LD} -m elf_i386 -T ${DOSX_DIR}/image.ld --gc-sections --build-id=none -z noexecstack --no-warn-rwx-segments -o ${output}.elf
            ${objects} --start-group ${NEWLIB_LIBC} ${DOSX_LIBGCC} --end-group
    COMMAND ${DOSX_OBJCOPY} -O binary ${output}.elf ${dir}/image.bin
    COMMAND ${CMAKE_COMMAND} -E chdir ${dir} ${DOSX_OBJCOPY} -I binary -O elf32-i386 -B i386
            --rename-section .data=.image,alloc,load,contents image.bin image.o
    COMMAND ${DOSX_LD} -m elf_i386 -T ${DOSX_DIR}/stub.ld --build-id=none -o ${output} ${stub_obj} ${dir}/image.o
    DEPENDS ${objects} ${stub_obj} ${DOSX_DIR}/image.ld ${DOSX_DIR}/stub.ld newlib_build
    COMMENT "Linking ${output}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${output})
endfunction()
