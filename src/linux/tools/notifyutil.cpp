// notifyutil -p NAME: posts a notification to every observing Owlstay process of this user.
#include "linux/RuntimeFolder.h"
#include "linux/SocketNotifications.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc != 3 || std::strcmp(argv[1], "-p") != 0 || argv[2][0] == '\0') {
        std::fprintf(stderr, "usage: notifyutil -p NAME\n");
        return 64;
    }
    auto folder = owl::owlRuntimeFolder();
    if (!folder) {
        std::fprintf(stderr, "notifyutil: no private runtime folder for this user\n");
        return 1;
    }
    if (!owl::postToFolder(*folder, argv[2])) {
        std::fprintf(stderr, "notifyutil: could not post %s\n", argv[2]);
        return 1;
    }
    return 0;
}
