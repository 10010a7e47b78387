// xattr -d[r] NAME PATH...: Linux has no download quarantine flag, so there is nothing to remove;
// says so and succeeds for paths that exist.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc < 4 || (std::strcmp(argv[1], "-d") != 0 && std::strcmp(argv[1], "-dr") != 0 &&
                     std::strcmp(argv[1], "-rd") != 0)) {
        std::fprintf(stderr, "usage: xattr -d[r] NAME PATH...\n");
        return 64;
    }
    int status = 0;
    for (int i = 3; i < argc; ++i) {
        struct stat st {};
        if (::lstat(argv[i], &st) != 0) {
            std::fprintf(stderr, "xattr: No such file: %s\n", argv[i]);
            status = 1;
            continue;
        }
        std::printf("xattr: %s: Linux keeps no %s flag, nothing to remove\n", argv[i], argv[2]);
    }
    return status;
}
