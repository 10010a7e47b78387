#pragma once

#include <functional>

namespace owl {

// Unix signals turned into bytes on a socket a loop can watch: the handler only writes the signal's
// number (async-signal-safe), the loop reads it on the main thread. One per process, shared by
// whichever loop runs.
namespace SignalPipe {

// The end to watch for reading; -1 when the socket cannot be made.
int readEnd();
// Routes signo to the socket instead of its default action; false if refused.
bool forward(int signo);
// Reads every waiting signal number and hands each to deliver.
void drain(const std::function<void(int signo)>& deliver);

} // namespace SignalPipe

} // namespace owl
