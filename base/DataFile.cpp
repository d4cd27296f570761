// Path resolution for data files: backslashes and a case-insensitive fallback per component.
#include "base/DataFile.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

bool equalIgnoringAsciiCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char ca = static_cast<unsigned char>(a[i]), cb = static_cast<unsigned char>(b[i]);
        if (ca >= 'A' && ca <= 'Z') ca = static_cast<unsigned char>(ca - 'A' + 'a');
        if (cb >= 'A' && cb <= 'Z') cb = static_cast<unsigned char>(cb - 'A' + 'a');
        if (ca != cb) return false;
    }
    return true;
}

}  // namespace

std::string resolveDataPath(const char* path) {
    std::string converted(path ? path : "");
    for (char& c : converted)
        if (c == '\\') c = '/';

    std::error_code ec;
    if (converted.empty() || fs::exists(converted, ec)) return converted;

    // Walk the components, keeping the exact name where it exists and otherwise looking for
    // an entry of the same name in another letter case.
    std::string resolved;
    size_t start = 0;
    if (converted[0] == '/') {
        resolved = "/";
        start = 1;
    }
    while (start <= converted.size()) {
        size_t end = converted.find('/', start);
        if (end == std::string::npos) end = converted.size();
        const std::string part = converted.substr(start, end - start);
        start = end + 1;
        if (part.empty()) continue;

        std::string candidate = resolved.empty() || resolved == "/" ? resolved + part : resolved + "/" + part;
        if (!fs::exists(candidate, ec)) {
            const fs::path dir = resolved.empty() ? fs::path(".") : fs::path(resolved);
            bool found = false;
            for (fs::directory_iterator it(dir, ec), last; !ec && it != last; it.increment(ec)) {
                const std::string name = it->path().filename().string();
                if (equalIgnoringAsciiCase(name, part)) {
                    candidate = resolved.empty() || resolved == "/" ? resolved + name : resolved + "/" + name;
                    found = true;
                    break;
                }
            }
            if (!found) return converted;
        }
        resolved = candidate;
    }
    return resolved;
}

FILE* openDataFile(const char* path, const char* mode) {
    const std::string real = resolveDataPath(path);
    // A folder is no data file. POSIX would open it and fail only on the first read, which
    // readers would take for an empty or short file; refuse it up front, as Windows does.
    std::error_code ec;
    if (fs::is_directory(real, ec)) {
        errno = EISDIR;
        return nullptr;
    }
    return std::fopen(real.c_str(), mode);
}
