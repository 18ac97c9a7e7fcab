// SPDX-License-Identifier: MIT
// Temporary files named .TARGET.XXXXXX in the target's folder, so the
// final rename stays within one file system.
#include "output_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace renderer {

namespace {

// The temporary files being written, for the signal handler: a few slots
// of fixed size, since the handler may only read plain memory.
constexpr int slots = 8;
char pendingPaths[slots][4096];
volatile sig_atomic_t pendingUsed[slots];
volatile sig_atomic_t progressShown = 0;

int track(const std::string& path)
{
    for (int i = 0; i < slots; i++)
        if (!pendingUsed[i] && path.size() < sizeof pendingPaths[i]) {
            std::memcpy(pendingPaths[i], path.c_str(), path.size() + 1);
            pendingUsed[i] = 1;
            return i;
        }
    return -1;
}

void untrack(int slot)
{
    if (slot >= 0)
        pendingUsed[slot] = 0;
}

void say(const char* text) { (void)!write(STDERR_FILENO, text, std::strlen(text)); }

void onSignal(int sig)
{
    for (int i = 0; i < slots; i++)
        if (pendingUsed[i])
            unlink(pendingPaths[i]);
    if (progressShown)
        say("\r\033[K");
    say(sig == SIGINT        ? "iir1-render: interrupted (SIGINT)"
            : sig == SIGTERM ? "iir1-render: terminated (SIGTERM)"
                             : "iir1-render: hung up (SIGHUP)");
    say("; an existing output file is left as it was\n");
    signal(sig, SIG_DFL);
    raise(sig);
}

// The file a chain of symbolic links ends at (the path itself if it is
// none), so that the render replaces the file and keeps the links.
std::string throughLinks(const std::string& path)
{
    namespace fs = std::filesystem;
    fs::path p(path);
    std::error_code ec;
    for (int hops = 0; hops < 40 && fs::is_symlink(p, ec); hops++) {
        const fs::path to = fs::read_symlink(p, ec);
        if (ec)
            break;
        p = to.is_absolute() ? to : p.parent_path() / to;
    }
    return p.string();
}

}  // namespace

OutputFile::~OutputFile() { discard(); }

bool OutputFile::create(const std::string& named, std::string* error)
{
    namespace fs = std::filesystem;
    const std::string target = throughLinks(named);
    std::error_code ec;
    if (fs::is_directory(target, ec)) {
        *error = "cannot write " + target + ": it is a folder";
        return false;
    }
    fs::path t(target);
    fs::path dir = t.parent_path().empty() ? fs::path(".") : t.parent_path();
    std::string pattern = (dir / ("." + t.filename().string() + ".XXXXXX")).string();
    int fd = mkstemp(pattern.data());
    if (fd < 0) {
        *error = "cannot create a file in " + dir.string() + ": " + std::strerror(errno);
        return false;
    }
    struct stat st;
    mode_t mode;
    if (stat(target.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    fchmod(fd, mode);
    close(fd);
    target_ = target;
    temp_ = pattern;
    slot_ = track(temp_);
    return true;
}

bool OutputFile::commit(std::string* error)
{
    if (std::rename(temp_.c_str(), target_.c_str()) != 0) {
        *error = "cannot rename " + temp_ + " to " + target_ + ": " + std::strerror(errno);
        discard();
        return false;
    }
    untrack(slot_);
    slot_ = -1;
    temp_.clear();
    return true;
}

void OutputFile::discard()
{
    if (temp_.empty())
        return;
    untrack(slot_);
    slot_ = -1;
    unlink(temp_.c_str());
    temp_.clear();
}

void setProgressShown(bool shown) { progressShown = shown; }

void removeTemporaryFilesOnSignals()
{
    struct sigaction sa { };
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP})
        sigaction(sig, &sa, nullptr);
}

bool writeTextFile(const std::string& path, const std::function<void(FILE*)>& print, std::string* error)
{
    OutputFile out;
    if (!out.create(path, error))
        return false;
    FILE* f = std::fopen(out.tempPath().c_str(), "w");
    if (!f) {
        *error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    print(f);
    const bool ok = !std::ferror(f);
    if (std::fclose(f) != 0 || !ok) {
        *error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    return out.commit(error);
}

}  // namespace renderer
