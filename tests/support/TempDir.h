// A fresh temporary folder for one test, removed with everything in it at the end.
#pragma once

#include <string>

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    // path() + "/" + relative, with the folders on the way created.
    std::string file(const std::string& relative) const;
    // Writes `bytes` to the relative path and returns the full path.
    std::string write(const std::string& relative, const std::string& bytes) const;

private:
    std::string path_;
};

// What a command left: its exit status (-1 when it did not exit normally), standard output
// and standard error.
struct RunResult {
    int status = -1;
    std::string out, err;
};

// Runs `program` with `args` (shell words) from `dir`, after the shell assignments in `env`;
// its output is kept in dir/stdout and dir/stderr.
RunResult runInFolder(const TempDir& dir, const std::string& program, const std::string& args,
                      const std::string& env = "");

// The bytes of a file; empty when it cannot be read.
std::string readWholeFile(const std::string& path);

// Changes the working directory for the lifetime of the object (the data paths are relative).
class ScopedWorkingDirectory {
public:
    explicit ScopedWorkingDirectory(const std::string& path);
    ~ScopedWorkingDirectory();

private:
    std::string previous_;
};
