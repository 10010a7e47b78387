/*
 * Judges a bundle by its path text alone, without looking at the disk.
 */
#include "logic/Packaged.h"

namespace owl {

bool installedByPackage(std::string_view bundlePath) {
    for (std::string_view prefix : {"/usr/", "/opt/"}) {
        if (bundlePath.starts_with(prefix)) {
            // A parent step could lead back out, as in /usr/../home.
            return bundlePath.find("/../") == std::string_view::npos;
        }
    }
    return false;
}

} // namespace owl
