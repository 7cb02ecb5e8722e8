# dos_compile(TARGET SOURCE COMPILER "FLAGS" "WHAT" "EXTRA_DEPENDS" OUTVAR):
# one object of a DOS program, under TARGET.dir/ by the source's path, with
# its header dependencies; the object's path goes to OUTVAR (the g++ -m16
# .COM programs).
include_guard(GLOBAL)
function(dos_compile target src compiler flags what depends outvar)
  get_filename_component(abs ${src} ABSOLUTE)
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${abs})
  set(obj ${CMAKE_CURRENT_BINARY_DIR}/${target}.dir/${rel}.o)
  get_filename_component(objdir ${obj} DIRECTORY)
  add_custom_command(
    OUTPUT ${obj}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${objdir}
    COMMAND ${compiler} ${flags} -I${PROJECT_SOURCE_DIR} -MD -MF ${obj}.d -c ${abs} -o ${obj}
    DEPENDS ${abs} ${depends}
    DEPFILE ${obj}.d
    COMMENT "Compiling ${rel} for ${what}"
    VERBATIM)
  set(${outvar} ${obj} PARENT_SCOPE)
endfunction()
