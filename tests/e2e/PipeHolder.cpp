// pipe_holder.exe NAME: a Windows helper for the end-to-end tests, run
// under Wine beside kestrel.exe.
//
// Creates the named pipe NAME (such as \\.\pipe\kestrel-test) and never
// writes to it, so a reader that opens the pipe and reads waits for ever.
// Every client that connects gets an instance of its own and a fresh one
// is made for the next, so the pipe can be opened again and again. Prints
// "ready" on standard output once the pipe exists; runs until it is killed.
#include <windows.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: pipe_holder.exe NAME\n");
        return 2;
    }
    bool announced = false;
    for (;;) {
        const HANDLE pipe = CreateNamedPipeA(argv[1], PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT,
                                             PIPE_UNLIMITED_INSTANCES, 4096, 4096, 0, nullptr);
        if (pipe == INVALID_HANDLE_VALUE) {
            std::fprintf(stderr, "pipe_holder: CreateNamedPipeA failed, error %lu\n", GetLastError());
            return 1;
        }
        if (!announced) {
            std::printf("ready\n");
            std::fflush(stdout);
            announced = true;
        }
        // Waits for a client; the instance then stays open, unwritten, until
        // the process ends.
        ConnectNamedPipe(pipe, nullptr);
    }
}
