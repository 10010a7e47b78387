#include "linux/ProcBootTime.h"

#include "linux/SysfsFiles.h"

#include <fstream>

namespace owl {

std::optional<double> procBootTime(const std::string& root) {
    // /proc/stat grows with the number of CPUs, so it is read line by line rather than whole.
    std::ifstream in(root + "/proc/stat");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("btime ", 0) == 0) {
            const auto seconds = sysfs::parseInteger(std::string_view(line).substr(6));
            if (!seconds || *seconds <= 0) {
                return std::nullopt;
            }
            return static_cast<double>(*seconds);
        }
    }
    return std::nullopt;
}

} // namespace owl
