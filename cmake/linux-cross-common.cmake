# Shared by the Linux cross toolchains (linux-aarch64.cmake,
# linux-armhf.cmake), which set KESTREL_TARGET_TRIPLET first: Debian's
# cross compilers, and the target's multiarch libraries and headers found
# under /usr/lib/TRIPLET and /usr/include/TRIPLET, never the build machine's.
set(CMAKE_C_COMPILER ${KESTREL_TARGET_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${KESTREL_TARGET_TRIPLET}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${KESTREL_TARGET_TRIPLET})
# The cross compiler's own root, and / for the multiarch packages: CMake
# looks in /usr/lib/TRIPLET through CMAKE_LIBRARY_ARCHITECTURE.
set(CMAKE_FIND_ROOT_PATH /usr/${KESTREL_TARGET_TRIPLET} /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(PKG_CONFIG_LIBDIR /usr/lib/${KESTREL_TARGET_TRIPLET}/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_LIBDIR} ${PKG_CONFIG_LIBDIR})
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
# Qt's host tools (moc, rcc, uic) run on the build machine: Debian's
# qt6-base-dev-tools puts them in /usr/lib/qt6/libexec.
set(QT_HOST_PATH /usr)
# The emulator's root is /, the multiarch packages', never the cross
# compiler's /usr/TRIPLET: the dynamic loader comes from the root, and the
# libraries it then finds in /lib/TRIPLET (libc.so.6 and everything Qt
# needs) are those of the multiarch packages, since /usr/TRIPLET holds no
# lib/TRIPLET. The loader and libc.so.6 must be the same glibc build: they
# share a private table whose layout Debian's updates change (libc6:arm64
# 2.36-9+deb12u15 against libc6-arm64-cross 2.36-8cross1), and with the
# cross loader the first new thread of any program hangs (arm64) or crashes
# (armhf).
set(KESTREL_EMULATOR_ROOT -L /)
# The emulator KESTREL_QEMU (qemu-aarch64, qemu-arm): a static build, since
# it runs the target's programs with the target's libraries on -L. Debian 12
# has it as qemu-user-static's KESTREL_QEMU-static (qemu-user's is dynamic
# there); from Debian 13 on qemu-user's own KESTREL_QEMU is static, and
# qemu-user-static only adds the kernel registration.
if(EXISTS /usr/bin/${KESTREL_QEMU}-static)
  set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/${KESTREL_QEMU}-static ${KESTREL_EMULATOR_ROOT})
else()
  set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/${KESTREL_QEMU} ${KESTREL_EMULATOR_ROOT})
endif()
