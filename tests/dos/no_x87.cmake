# Fails when the disassembly of IMAGE (a linked 16-bit program, its code
# sections read as 8086 code) holds an x87 instruction (every x87 mnemonic
# starts with "f"; "fs" alone is a segment prefix) or WAIT: it must run on
# a PC without a coprocessor.
execute_process(COMMAND ${OBJDUMP} -d -m i8086 --no-show-raw-insn ${IMAGE}
                OUTPUT_VARIABLE listing RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "objdump failed on ${IMAGE}")
endif()
string(REGEX MATCHALL "\n +[0-9a-f]+:\t(f[a-z0-9]*|wait)[ \n]" hits "${listing}")
set(found)
foreach(h ${hits})
  if(NOT h MATCHES "\t(fs|fs:)[ \n]")
    list(APPEND found "${h}")
  endif()
endforeach()
if(found)
  string(REPLACE "\n" "" found "${found}")
  message(FATAL_ERROR "x87 instructions in ${IMAGE}: ${found}")
endif()
message(STATUS "no x87 instruction in ${IMAGE}")
