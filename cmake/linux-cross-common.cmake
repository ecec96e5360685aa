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
