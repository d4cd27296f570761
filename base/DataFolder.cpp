// Finding and entering the data folder at start.
#include "base/DataFolder.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// A folder counts as the data folder when it holds a data subfolder; an error from the check
// counts as no.
bool holdsData(const fs::path& folder) {
    std::error_code ec;
    return fs::is_directory(folder / "data", ec);
}

}  // namespace

// Tries the executable's folder first, then installedRelative taken from it; empty when neither
// holds data or the executable's folder is unknown.
std::string findDataFolder(const std::string& executableFolder, const std::string& installedRelative) {
    if (executableFolder.empty()) return std::string();
    const fs::path beside(executableFolder);
    if (holdsData(beside)) return beside.string();
    if (!installedRelative.empty()) {
        // lexically_normal folds ".." without touching the disk: "/opt/v/bin" with "../share"
        // gives "/opt/v/share".
        const fs::path installed = (beside / installedRelative).lexically_normal();
        if (holdsData(installed)) return installed.string();
    }
    return std::string();
}

bool enterDataFolder(const std::string& executableFolder, const std::string& installedRelative) {
    const std::string folder = findDataFolder(executableFolder, installedRelative);
    // On failure the working directory stays as it was, so data paths resolve from wherever the
    // program started.
    if (folder.empty()) {
        std::fprintf(stderr, "vesperine: no data folder beside %s; reading data from the working directory\n",
                     executableFolder.empty() ? "the program" : executableFolder.c_str());
        return false;
    }
    std::error_code ec;
    // Data paths are relative to the working directory, so this must come before any data file is
    // opened.
    fs::current_path(folder, ec);
    if (ec) {
        std::fprintf(stderr, "vesperine: cannot enter the data folder %s: %s\n", folder.c_str(),
                     ec.message().c_str());
        return false;
    }
    return true;
}
