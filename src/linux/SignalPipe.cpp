/*
 * Carries signals from a handler to the main loop over a socket pair made on first use: the
 * handler writes each number as one byte, and drain reads them back.
 */
#include "linux/SignalPipe.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace owl::SignalPipe {

namespace {

// Written by the signal handler, read on the main thread. Only async-signal-safe calls touch it.
int ends[2] = {-1, -1};

void write(int signo) {
    // The handler may interrupt code that has yet to check its own errno.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signo);
    (void)!::write(ends[1], &byte, 1);
    errno = saved;
}

} // namespace

int readEnd() {
    // Nonblocking at both ends: drain stops when nothing waits, and a full socket loses the byte
    // instead of hanging the handler.
    if (ends[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, ends) != 0) {
        ends[0] = ends[1] = -1;
    }
    return ends[0];
}

bool forward(int signo) {
    if (readEnd() < 0) {
        return false;
    }
    struct sigaction action {};
    action.sa_handler = write;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return ::sigaction(signo, &action, nullptr) == 0;
}

void drain(const std::function<void(int signo)>& deliver) {
    unsigned char byte = 0;
    while (::read(ends[0], &byte, 1) == 1) {
        deliver(byte);
    }
}

} // namespace owl::SignalPipe
