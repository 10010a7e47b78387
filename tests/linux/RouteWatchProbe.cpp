// Test helper: runs the default-route watch and appends each report ("online"/"offline") to the file
// named by its argument, until it is killed.
#include "linux/RtnetlinkRouteWatch.h"

#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: route_watch_probe FILE\n");
        return 64;
    }
    const char* path = argv[1];
    owl::RtnetlinkRouteWatch watch;
    const bool started = watch.start([path](bool online) {
        if (FILE* out = std::fopen(path, "a")) {
            std::fputs(online ? "online\n" : "offline\n", out);
            std::fclose(out);
        }
    });
    if (!started) {
        std::fprintf(stderr, "route_watch_probe: the watch could not start\n");
        return 1;
    }
    for (;;) {
        ::pause();
    }
}
