// Shared set-up of the gfx fuzzing harnesses.
#include "tests/fuzz/GfxFuzzSupport.h"

#include "app/headless/OffscreenGL.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace fuzzsupport {

namespace {

std::string scratch;

void removeScratch() {
    std::error_code ec;
    std::filesystem::current_path("/", ec);
    std::filesystem::remove_all(scratch, ec);
}

}  // namespace

void setUp(int* argc, char*** argv, const char* subfolder) {
    // Crash inputs go where the fuzzer was started, not into the scratch folder removed at exit.
    static std::string artifacts = "-artifact_prefix=" + std::filesystem::current_path().string() + "/";
    static char quiet[] = "-close_fd_mask=3";
    static std::vector<char*> args;
    args.assign(*argv, *argv + *argc);
    bool prefixGiven = false;
    for (char* arg : args) prefixGiven = prefixGiven || std::string(arg).rfind("-artifact_prefix=", 0) == 0;
    args.insert(args.begin() + 1, quiet);
    if (!prefixGiven) args.insert(args.begin() + 1, artifacts.data());
    args.push_back(nullptr);
    *argc = static_cast<int>(args.size()) - 1;
    *argv = args.data();

    // Every input is written to a file, so a memory-backed folder is preferred when there is one.
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec)
                                           ? std::filesystem::path("/dev/shm")
                                           : std::filesystem::temp_directory_path();
    std::string pattern = (base / "vesperine-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    scratch = pattern;
    std::atexit(removeScratch);
    std::filesystem::current_path(pattern);
    std::filesystem::create_directories(subfolder);
}

void writeFile(const std::string& path, const unsigned char* data, size_t size) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) std::abort();
    if (size && std::fwrite(data, 1, size, file) != size) std::abort();
    std::fclose(file);
}

void makeGLCurrent() {
    // Kept for the whole run: the uploads of every input go to the same context.
    static headless::OffscreenGL* context = nullptr;
    if (context) return;
    context = new headless::OffscreenGL;
    if (context->create(headless::Renderer::Software) != headless::GLFailure::None ||
        context->makeCurrent(16, 16) != headless::GLFailure::None)
        std::abort();
}

}  // namespace fuzzsupport
