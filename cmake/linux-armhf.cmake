# Cross toolchain: Linux on 32-bit ARM with hardware floating point
# (Raspberry Pi OS 32-bit), with Debian's cross compiler
# (crossbuild-essential-armhf) and the armhf multiarch libraries. Qt's host
# tools come from the build machine's own packages. The tests run under
# qemu-arm (see linux-cross-common.cmake for its root).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(KESTREL_TARGET_TRIPLET arm-linux-gnueabihf)
set(KESTREL_QEMU qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross-common.cmake)
