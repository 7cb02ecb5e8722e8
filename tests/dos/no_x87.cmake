# Fails when the disassembly of IMAGE holds an x87 instruction (every x87
# mnemonic starts with "f"; "fs" alone is a segment prefix) or WAIT, or
# an instruction newer than the 486.
# The image's header (its first 72 bytes, platform/dos/ext/layout.h) is
# data: its sizes and offsets may read as any instruction.
execute_process(COMMAND ${OBJDUMP} -d --no-show-raw-insn --start-address=72 ${IMAGE}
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
# Nor ENDBR32: a no-op from the Pentium Pro on, an invalid opcode before.
if(listing MATCHES "\tendbr32")
  message(FATAL_ERROR "ENDBR32 in ${IMAGE}: a 386 cannot run it")
endif()
message(STATUS "no x87 instruction in ${IMAGE}")
