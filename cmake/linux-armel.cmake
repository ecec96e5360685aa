# Cross toolchain: Linux on ARMv6 (Raspberry Pi Zero, Zero W and Pi 1 under
# Raspberry Pi OS 32-bit), with Debian's armel cross compiler
# (crossbuild-essential-armel). Debian's armhf is ARMv7 code, its libc and
# libstdc++ included, and an ARM1176 stops at its first ARMv7 instruction;
# armel's is ARMv5TE, which an ARMv6 runs. The programs are static: they
# take none of the board's libraries (armhf, whose hard-float calls armel's
# soft-float code could not make anyway).
#
# The target's libraries (libpng, zlib, xxHash, GoogleTest) are Debian's
# armel packages unpacked into KESTREL_ARMEL_ROOT by scripts/install-deps.sh,
# not installed: Debian's security archive has no armel, so libc6:armel
# cannot be the version of this machine's libc6 that multiarch asks for.
# The tests run under qemu-arm-static as an ARM1176, so that an ARMv7
# instruction anywhere stops them as it would stop the board.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR armv6l)
set(KESTREL_TARGET_TRIPLET arm-linux-gnueabi)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross-common.cmake)

set(KESTREL_ARMEL_ROOT /opt/kestrel-armel CACHE PATH "Debian's armel library packages, unpacked (dpkg -x)")
if(NOT EXISTS ${KESTREL_ARMEL_ROOT}/packages)
  message(FATAL_ERROR "${KESTREL_ARMEL_ROOT} holds no unpacked armel libraries: run scripts/install-deps.sh, "
                      "or name another folder with -DKESTREL_ARMEL_ROOT=...")
endif()
# The compiler's own root (libc, libstdc++) and the unpacked packages; never
# the build machine's / (CMake looks in ROOT/usr/lib/TRIPLET through
# CMAKE_LIBRARY_ARCHITECTURE).
set(CMAKE_FIND_ROOT_PATH /usr/${KESTREL_TARGET_TRIPLET} ${KESTREL_ARMEL_ROOT})
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
set(PKG_CONFIG_LIBDIR ${KESTREL_ARMEL_ROOT}/usr/lib/${KESTREL_TARGET_TRIPLET}/pkgconfig)
set(ENV{PKG_CONFIG_LIBDIR} ${PKG_CONFIG_LIBDIR})
set(ENV{PKG_CONFIG_SYSROOT_DIR} ${KESTREL_ARMEL_ROOT})
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
# ARMv6K, the ARM1176's architecture, for the program's own code: ARMv5TE
# has no 64-bit atomic instructions, and libatomic, which does them there,
# brings ARMv7 code that it picks at run time, so that the program would
# say ARMv7 (readelf -A). ARMv6K has LDREXD and STREXD, which the compiler
# then uses inline. The libraries stay armel's ARMv5TE, and libstdc++'s
# headers must see the int atomics as its library was built with them
# (not always lock-free): by ATOMIC_INT_LOCK_FREE they choose the layout of
# std::future's state and whether its waits are the library's futex calls,
# which an ARMv5TE libstdc++ does not have.
set(kestrel_armv6_flags "-march=armv6k -U__GCC_ATOMIC_INT_LOCK_FREE -D__GCC_ATOMIC_INT_LOCK_FREE=1")
set(CMAKE_C_FLAGS_INIT ${kestrel_armv6_flags})
set(CMAKE_CXX_FLAGS_INIT ${kestrel_armv6_flags})

# A static program needs no root of libraries in the emulator. Debian 12
# has the static emulator as qemu-user-static's qemu-arm-static; from
# Debian 13 on, qemu-user's own qemu-arm is static.
if(EXISTS /usr/bin/qemu-arm-static)
  set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/qemu-arm-static -cpu arm1176)
else()
  set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/qemu-arm -cpu arm1176)
endif()
