// Temporary folders and working-directory changes for tests.
#include "tests/support/TempDir.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

namespace fs = std::filesystem;

TempDir::TempDir() {
    // mkdtemp fills in the XXXXXX in place and creates the folder; on failure path_ stays empty,
    // so the destructor removes nothing.
    std::string pattern = (fs::temp_directory_path() / "vesperine-test-XXXXXX").string();
    if (char* made = mkdtemp(pattern.data())) path_ = made;
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    if (!path_.empty()) fs::remove_all(path_, ec);
}

std::string TempDir::file(const std::string& relative) const {
    const fs::path full = fs::path(path_) / relative;
    std::error_code ec;
    // Errors here are ignored; a folder that could not be made shows only when the file fails to
    // open.
    fs::create_directories(full.parent_path(), ec);
    return full.string();
}

std::string TempDir::write(const std::string& relative, const std::string& bytes) const {
    const std::string full = file(relative);
    std::ofstream(full, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return full;
}

ScopedWorkingDirectory::ScopedWorkingDirectory(const std::string& path) {
    // The old directory is saved first so the destructor can go back; current_path(path) throws
    // when path cannot be entered.
    previous_ = fs::current_path().string();
    fs::current_path(path);
}

ScopedWorkingDirectory::~ScopedWorkingDirectory() {
    std::error_code ec;
    fs::current_path(previous_, ec);
}

RunResult runInFolder(const TempDir& dir, const std::string& program, const std::string& args,
                      const std::string& env) {
    // Paths are single-quoted for the shell; env and args go in unquoted as shell words.
    const std::string cmd = "cd '" + dir.path() + "' && " + env + " '" + program + "' " + args + " >'" +
                            dir.path() + "/stdout' 2>'" + dir.path() + "/stderr'";
    RunResult r;
    const int status = std::system(cmd.c_str());
    // A child ended by a signal gives -1.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = readWholeFile(dir.path() + "/stdout");
    r.err = readWholeFile(dir.path() + "/stderr");
    return r;
}

std::string readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
