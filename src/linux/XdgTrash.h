#pragma once

#include <ctime>
#include <optional>
#include <string>

namespace owl {

// The freedesktop.org Trash: the home trash under the data folder for files on its volume, the
// volume's own .Trash/UID or .Trash-UID for files elsewhere, each file beside its .trashinfo record so
// file managers can list it and put it back.
class XdgTrash {
public:
    // dataHome is $XDG_DATA_HOME as resolved for this user (home + "/.local/share" when unset).
    explicit XdgTrash(std::string dataHome);

    // Moves path (a file, folder or link) into the trash; absent on success, else a sentence saying
    // why it stayed where it is.
    std::optional<std::string> moveToTrash(const std::string& path) const;

    // The record written beside a trashed file: the original location (absolute, or relative to the
    // volume's top folder for a volume trash) percent-encoded, and the local deletion time.
    static std::string trashInfo(const std::string& location, std::time_t deleted);

private:
    std::string dataHome_;
};

} // namespace owl
