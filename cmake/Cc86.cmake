# The 16-bit toolchain: C and C++ through clang's msp430 front end and our
# 8086 code generator (llc86), GNU as and ld, and elf2mz for the DOS image.
# Real-mode programs for any PC from the 8086 on, tiny (.COM) or medium
# (.EXE: far code, near data).
include_guard(GLOBAL)

find_program(CC86_CLANG NAMES clang-14)
find_program(CC86_AS NAMES as)
find_program(CC86_LD NAMES ld)
find_program(CC86_AR NAMES ar)
set(CC86_SRC ${PROJECT_SOURCE_DIR}/cc86)
set(CC86_BIN ${PROJECT_BINARY_DIR}/cc86)
set(CC86_RT_DIR ${CC86_BIN}/rt)
set(CC86_ENV ${CC86_BIN}/cc86-env.sh)
set(CC86_DRIVER ${CC86_SRC}/link/cc86.sh)
set(CC86_LLC_FLAGS "" CACHE STRING "extra options of llc86 for every 16-bit source")

# The code generator (cc86/CMakeLists.txt) builds from the same LLVM.
find_package(LLVM 14 CONFIG QUIET HINTS /usr/lib/llvm-14/lib/cmake/llvm)
find_program(CC86_TBLGEN llvm-tblgen-14 HINTS /usr/lib/llvm-14/bin)
set(CC86_AVAILABLE OFF)
if(CC86_CLANG AND CC86_AS AND CC86_LD AND CC86_AR AND LLVM_FOUND AND CC86_TBLGEN)
  set(CC86_AVAILABLE ON)
  execute_process(COMMAND ${CC86_CLANG} -print-resource-dir OUTPUT_VARIABLE _res OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(CC86_CLANG_INCLUDE ${_res}/include)
else()
  message(STATUS "clang-14, LLVM 14, as, ld or ar missing: no 16-bit programs (Debian packages clang-14, llvm-14-dev, binutils)")
endif()

# The tools as the driver finds them; llc86 and elf2mz are built here.
if(CC86_AVAILABLE)
  file(GENERATE OUTPUT ${CC86_ENV} CONTENT
"CC86_CLANG='${CC86_CLANG}'
CC86_CLANG_INCLUDE='${CC86_CLANG_INCLUDE}'
CC86_LLC='$<$<TARGET_EXISTS:llc86>:$<TARGET_FILE:llc86>>'
CC86_LLC_FLAGS='${CC86_LLC_FLAGS}'
CC86_AS='${CC86_AS}'
CC86_LD='${CC86_LD}'
CC86_AR='${CC86_AR}'
CC86_ELF2MZ='$<$<TARGET_EXISTS:elf2mz>:$<TARGET_FILE:elf2mz>>'
CC86_SRC='${CC86_SRC}'
CC86_RT_DIR='${CC86_RT_DIR}'
")
endif()
set(CC86_TOOL_DEPENDS ${CC86_DRIVER} ${CC86_SRC}/link/as86.sh ${CC86_SRC}/link/i8086.s ${CC86_SRC}/rt/model.inc)

# cc86_object(TARGET SOURCE MODEL OUTVAR [FLAGS...]): one source to an
# object of the model; the object's path in OUTVAR.
function(cc86_object target src model outvar)
  get_filename_component(src ${src} ABSOLUTE)
  get_filename_component(name ${src} NAME)
  string(MD5 tag ${src})
  string(SUBSTRING ${tag} 0 6 tag)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${target}.cc86)
  set(obj ${dir}/${name}-${tag}.o)
  set(extra)
  if(NOT src MATCHES "\\.s$")
    set(extra DEPFILE ${obj}.d)
  endif()
  if(src MATCHES "\\.s$" OR src MATCHES "\\.S$")
    set(tools)
  else()
    set(tools llc86)
  endif()
  add_custom_command(
    OUTPUT ${obj}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND bash ${CC86_DRIVER} ${CC86_ENV} compile ${model} ${src} ${obj} ${ARGN}
    DEPENDS ${src} ${CC86_TOOL_DEPENDS} ${tools}
    ${extra}
    COMMENT "cc86 (${model}) ${name}"
    VERBATIM)
  set(${outvar} ${obj} PARENT_SCOPE)
endfunction()

# add_cc86_program(TARGET OUTPUT MODEL tiny|medium SOURCES... [INCLUDES
# dirs...] [DEFINES defs...] [FLAGS options...] [STACK bytes]): a DOS
# program of the sources
# with the start-up code and the C library; OUTPUT is its .COM or .EXE.
function(add_cc86_program target output)
  cmake_parse_arguments(P "" "MODEL;STACK" "SOURCES;INCLUDES;DEFINES;FLAGS" ${ARGN})
  if(NOT P_MODEL MATCHES "^(tiny|medium)$")
    message(FATAL_ERROR "add_cc86_program(${target}): MODEL tiny or medium")
  endif()
  set(flags)
  foreach(i ${P_INCLUDES})
    list(APPEND flags -I${i})
  endforeach()
  foreach(d ${P_DEFINES})
    list(APPEND flags -D${d})
  endforeach()
  list(APPEND flags ${P_FLAGS})
  set(objects)
  foreach(src ${P_SOURCES})
    cc86_object(${target} ${src} ${P_MODEL} obj ${flags})
    list(APPEND objects ${obj})
  endforeach()
  set(stack)
  if(P_STACK)
    set(stack --stack ${P_STACK})
  endif()
  get_filename_component(outdir ${output} DIRECTORY)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${outdir}
    COMMAND bash ${CC86_DRIVER} ${CC86_ENV} link ${P_MODEL} ${output} ${stack} ${objects}
    DEPENDS ${objects} ${CC86_TOOL_DEPENDS} ${CC86_SRC}/link/tiny.ld elf2mz cc86_rt_${P_MODEL}
            ${CC86_RT_DIR}/libcc86-${P_MODEL}.a ${CC86_RT_DIR}/crt0-${P_MODEL}.o
    COMMENT "cc86 linking ${output}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${output})
endfunction()
