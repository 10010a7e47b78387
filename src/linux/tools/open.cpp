// open [--env NAME=value]... BUNDLE [--args ARG...]: starts the app bundle's executable, detached, with
// the given variables added to its environment and the arguments after --args, then returns.
#include "linux/BundleInfo.h"
#include "linux/DetachedProcess.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

int usage() {
    std::fprintf(stderr, "usage: open [--env NAME=value]... BUNDLE [--args ARG...]\n");
    return 64;
}

} // namespace

int main(int argc, char** argv) {
    int i = 1;
    // Each pass consumes the flag and its value, so i ends on the bundle. A trailing --env without
    // a value fails i + 1 < argc, stays unconsumed and is turned away below for its leading "--".
    for (; i + 1 < argc && std::string(argv[i]) == "--env"; i += 2) {
        const std::string pair = argv[i + 1];
        const auto eq = pair.find('=');
        // "=x" has no name and "x" no separator, but "NAME=" passes and sets an empty value. The
        // first '=' splits, so "A=b=c" sets A to "b=c".
        if (eq == 0 || eq == std::string::npos) {
            std::fprintf(stderr, "open: not a NAME=value pair: %s\n", pair.c_str());
            return 64;
        }
        ::setenv(pair.substr(0, eq).c_str(), pair.substr(eq + 1).c_str(), 1);
    }
    if (i >= argc || std::string(argv[i]).starts_with("--")) {
        return usage();
    }
    const std::string bundle = argv[i++];
    std::vector<std::string> arguments;
    if (i < argc) {
        if (std::string(argv[i]) != "--args") {
            return usage();
        }
        // When --args comes last, both ends of this range meet and the list is empty.
        arguments.assign(argv + i + 1, argv + argc);
    }

    const auto name = owl::bundleInfoText(bundle, "CFBundleExecutable");
    // The name is joined to a path, so a slash or a dot name must not lead out of Contents/MacOS
    // or name a folder.
    if (!name || name->empty() || name->find('/') != std::string::npos || *name == "." || *name == "..") {
        std::fprintf(stderr, "open: %s is not an application bundle\n", bundle.c_str());
        return 1;
    }
    const std::string program = bundle + "/Contents/MacOS/" + *name;
    if (::access(program.c_str(), X_OK) != 0) {
        std::fprintf(stderr, "open: %s cannot be run\n", program.c_str());
        return 1;
    }
    std::vector<std::string> command{program};
    command.insert(command.end(), arguments.begin(), arguments.end());
    const owl::Detached started = owl::startDetached(command, STDERR_FILENO);
    if (started.pid < 0) {
        std::fprintf(stderr, "open: %s\n", started.error.c_str());
        return 1;
    }
    return 0;
}
