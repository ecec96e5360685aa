/*
 * Forwards each open to the wrapped Files and holds a failed one's name until the next open or
 * take().
 */
#include "app/FailedOpenNote.h"

namespace kestrel {

std::unique_ptr<platform::File> FailedOpenNote::openForReading(const std::string& path, platform::OpenFailure& why) {
    std::unique_ptr<platform::File> file = files_.openForReading(path, why);
    if (file) {
        name_.reset();
    } else {
        name_ = describe_ ? describe_(path) : path;
    }
    return file;
}

std::optional<std::string> FailedOpenNote::take() {
    std::optional<std::string> name = std::move(name_);
    // A moved-from optional stays engaged, so without this reset the next take would still return
    // a name.
    name_.reset();
    return name;
}

}  // namespace kestrel
