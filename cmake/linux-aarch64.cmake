# Cross toolchain: Linux on 64-bit ARM (Raspberry Pi OS 64-bit), with Debian's
# cross compiler (crossbuild-essential-arm64) and the arm64 multiarch
# libraries (qt6-base-dev:arm64 and the like). Qt's host tools (moc, uic)
# come from the build machine's own packages. The tests run under
# qemu-aarch64 (see linux-cross-common.cmake for its root).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(KESTREL_TARGET_TRIPLET aarch64-linux-gnu)
set(KESTREL_QEMU qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross-common.cmake)
