# DOSBox-X, the second emulator of the DOS tests: the npm package
# `emulators` (pinned in tools/npm/package.json, installed into the build
# tree by tools/install-deps.sh) run by node. Without node or the package
# the DOSBox-X rows fail with what is missing.
find_program(NODE_PROGRAM node)
file(READ ${PROJECT_SOURCE_DIR}/tools/npm/package.json _npm_pins)
string(JSON EMULATORS_VERSION GET "${_npm_pins}" dependencies emulators)
set(EMULATORS_DIR ${CMAKE_BINARY_DIR}/npm/node_modules/emulators)
if(NOT NODE_PROGRAM OR NOT EXISTS ${EMULATORS_DIR}/package.json)
  message(WARNING "node or the npm package emulators in ${EMULATORS_DIR} is missing (tools/install-deps.sh ${CMAKE_BINARY_DIR}): the DOSBox-X tests fail")
endif()
if(NOT NODE_PROGRAM)
  set(NODE_PROGRAM "")
endif()

# The runner's screen dump and the processor test of the PCs: 8086 code,
# assembled behind the 16-bit toolchain's 8086-only check where it is built.
function(add_dosboxx_com target com source)
  if(CC86_AVAILABLE)
    get_filename_component(name ${source} NAME_WE)
    set(obj ${CMAKE_CURRENT_BINARY_DIR}/${name}.o)
    add_custom_command(OUTPUT ${com}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/dos
      COMMAND bash ${CC86_DRIVER} ${CC86_ENV} compile tiny ${source} ${obj}
      COMMAND ${CC86_LD} -m elf_i386 --emit-relocs --no-warn-rwx-segments -z noexecstack -nostdlib
              -T ${CC86_SRC}/link/tiny.ld ${obj} -o ${com}.elf
      COMMAND elf2mz com ${com}.elf ${com}
      DEPENDS ${source} ${CC86_TOOL_DEPENDS} ${CC86_SRC}/link/tiny.ld elf2mz
      COMMENT "${com}")
  else()
    add_custom_command(OUTPUT ${com}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/dos
      COMMAND ${CMAKE_C_COMPILER} -m32 -nostdlib -static -Wl,--oformat=binary -Wl,-Ttext=0x100 -Wl,-e,_start
              -Wl,--build-id=none -o ${com} ${source}
      DEPENDS ${source}
      COMMENT "${com}")
  endif()
  add_custom_target(${target} DEPENDS ${com})
endfunction()
set(SCRDUMP_COM ${CMAKE_BINARY_DIR}/dos/SCRDUMP.COM)
add_dosboxx_com(scrdump_com ${SCRDUMP_COM} ${CMAKE_CURRENT_SOURCE_DIR}/dosboxx/scrdump.S)
set(CPUTYPE_COM ${CMAKE_BINARY_DIR}/dos/CPUTYPE.COM)
add_dosboxx_com(cputype_com ${CPUTYPE_COM} ${CMAKE_CURRENT_SOURCE_DIR}/dosboxx/cputype.S)

find_program(DOSBOXX_TIMEOUT_PROGRAM timeout REQUIRED)
add_library(dos_machines STATIC ${CMAKE_CURRENT_SOURCE_DIR}/machines.cpp)
target_link_libraries(dos_machines PUBLIC dosbox_rig GTest::gtest)
target_include_directories(dos_machines PUBLIC ${PROJECT_SOURCE_DIR})
target_compile_definitions(dos_machines PRIVATE
  NODE_PROGRAM="${NODE_PROGRAM}" DOSBOXX_RUNNER="${CMAKE_CURRENT_SOURCE_DIR}/dosboxx/run.mjs"
  EMULATORS_DIR="${EMULATORS_DIR}" EMULATORS_VERSION="${EMULATORS_VERSION}"
  SCRDUMP_COM="${SCRDUMP_COM}" TIMEOUT_PROGRAM="${DOSBOXX_TIMEOUT_PROGRAM}"
  VCPION_COM="${CMAKE_BINARY_DIR}/dos/VCPION.COM" DOSBOXX_SLOTS="${CMAKE_BINARY_DIR}/dosboxx-slots")
add_dependencies(dos_machines scrdump_com)

# The runner itself on each DOSBox-X PC.
add_executable(test_dosboxx_runner ${CMAKE_CURRENT_SOURCE_DIR}/test_dosboxx_runner.cpp)
target_link_libraries(test_dosboxx_runner PRIVATE dos_machines GTest::gtest_main)
target_compile_definitions(test_dosboxx_runner PRIVATE CPUTYPE_COM="${CPUTYPE_COM}")
add_dependencies(test_dosboxx_runner cputype_com)
gtest_discover_tests(test_dosboxx_runner PROPERTIES LABELS dos TIMEOUT 120)
