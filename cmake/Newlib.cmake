# The C library of the 32-bit DOS image: newlib from Debian's newlib-source,
# configured for i386 and built once inside the build tree (its stamp files
# keep rebuilds from doing it again). Sets NEWLIB_AVAILABLE, NEWLIB_INCLUDE,
# NEWLIB_LIBC and the target newlib_build.
include(ExternalProject)
# Debian's gcc says it targets Linux; newlib would then expect glibc's
# headers and 64-bit file calls.
set(NEWLIB_NOT_LINUX -U__linux__ -U__gnu_linux__ -U__unix__ -U__unix -Ulinux -Uunix)
string(JOIN " " NEWLIB_NOT_LINUX ${NEWLIB_NOT_LINUX})
file(GLOB NEWLIB_TARBALL /usr/src/newlib/newlib-*.tar.*)
set(NEWLIB_AVAILABLE OFF)
if(NEWLIB_TARBALL)
  list(GET NEWLIB_TARBALL 0 NEWLIB_TARBALL)
  set(NEWLIB_AVAILABLE ON)
  set(_prefix ${CMAKE_BINARY_DIR}/newlib)
  set(NEWLIB_INCLUDE ${_prefix}/install/i386-elf/include)
  set(NEWLIB_LIBC ${_prefix}/install/i386-elf/lib/libc.a)
  cmake_host_system_information(RESULT _cores QUERY NUMBER_OF_LOGICAL_CORES)
  find_program(NEWLIB_MAKE NAMES make gmake REQUIRED)
  # No floating point in the formatted I/O: the image has no x87 code.
  ExternalProject_Add(newlib_build
    URL ${NEWLIB_TARBALL}
    PREFIX ${_prefix}
    INSTALL_DIR ${_prefix}/install
    CONFIGURE_COMMAND <SOURCE_DIR>/configure --target=i386-elf --prefix=<INSTALL_DIR>
      --disable-multilib --disable-newlib-supplied-syscalls --disable-newlib-io-float
      --enable-newlib-io-long-long --disable-nls
      "CC_FOR_TARGET=gcc -m32 -march=i386 ${NEWLIB_NOT_LINUX} -ffreestanding -fno-pic -fno-stack-protector -ffunction-sections -fdata-sections"
      "CFLAGS_FOR_TARGET=-Os -g0"
      "AS_FOR_TARGET=as --32" "LD_FOR_TARGET=ld -m elf_i386"
      AR_FOR_TARGET=ar RANLIB_FOR_TARGET=ranlib NM_FOR_TARGET=nm
    BUILD_COMMAND ${NEWLIB_MAKE} -j${_cores} all-target-newlib
    INSTALL_COMMAND ${NEWLIB_MAKE} install-target-newlib
    BUILD_BYPRODUCTS ${NEWLIB_LIBC}
    LOG_CONFIGURE ON LOG_BUILD ON LOG_INSTALL ON
    DOWNLOAD_EXTRACT_TIMESTAMP ON)
  file(MAKE_DIRECTORY ${NEWLIB_INCLUDE})
else()
  message(STATUS "newlib-source is not installed (/usr/src/newlib): the 32-bit DOS programs cannot be built")
endif()
