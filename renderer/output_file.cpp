// SPDX-License-Identifier: MIT
// Temporary files named .TARGET.XXXXXX in the target's folder, so the
// final rename stays within one file system; streams opened as they are.
#include "output_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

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

// The descriptor an output path names itself (/dev/stdout, /dev/stderr,
// /dev/fd/N, /proc/self/fd/N), -1 for another path. Written through the
// descriptor: reopening it by name fails for a socket and would truncate
// or replace what the shell opened.
int descriptorNamed(const std::string& path)
{
    if (path == "/dev/stdout")
        return STDOUT_FILENO;
    if (path == "/dev/stderr")
        return STDERR_FILENO;
    for (const char* folder : {"/dev/fd/", "/proc/self/fd/"}) {
        const size_t n = std::strlen(folder);
        if (path.compare(0, n, folder) != 0 || path.size() == n || path.size() > n + 6)
            continue;
        int fd = 0;
        for (size_t i = n; i < path.size(); i++) {
            if (path[i] < '0' || path[i] > '9')
                return -1;
            fd = fd * 10 + (path[i] - '0');
        }
        return fd;
    }
    return -1;
}

// The file a chain of symbolic links ends at (the path itself if it is
// none), so that the render replaces the file and keeps the links; *fd
// set instead where a link leads to a descriptor's name.
std::string throughLinks(const std::string& path, int* fd)
{
    namespace fs = std::filesystem;
    fs::path p(path);
    std::error_code ec;
    *fd = descriptorNamed(path);
    for (int hops = 0; hops < 40 && *fd < 0 && fs::is_symlink(p, ec); hops++) {
        const fs::path to = fs::read_symlink(p, ec);
        if (ec)
            break;
        p = to.is_absolute() ? to : p.parent_path() / to;
        *fd = descriptorNamed(p.string());
    }
    return p.string();
}

// Whether a path leads to something written in place: a descriptor's
// name, or an existing device, FIFO or socket. *st: what it leads to.
bool leadsToStream(const std::string& path, struct stat* st)
{
    int fd = -1;
    const std::string target = throughLinks(path, &fd);
    if (fd >= 0) {
        if (fstat(fd, st) != 0)
            *st = {};
        return true;
    }
    return stat(target.c_str(), st) == 0 && !S_ISREG(st->st_mode) && !S_ISDIR(st->st_mode);
}

// A Unix socket's path is connected to, not opened.
int connectSocket(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return -1;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && connect(fd, (const sockaddr*)&address, sizeof address) != 0) {
        const int why = errno;
        ::close(fd);
        errno = why;
        return -1;
    }
    return fd;
}

// Copies all of from into to from its start, then cuts to there.
bool copyInto(int from, int to)
{
    std::vector<char> chunk(1 << 20);
    off_t at = 0;
    for (;;) {
        const ssize_t got = read(from, chunk.data(), chunk.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            break;
        if (!writeAllAt(to, chunk.data(), (size_t)got, at))
            return false;
        at += got;
    }
    return ftruncate(to, at) == 0;
}

}  // namespace

bool isStreamOutput(const std::string& path)
{
    struct stat st;
    return path == "-" || leadsToStream(path, &st);
}

bool isStandardOutput(const std::string& path)
{
    int fd = -1;
    throughLinks(path, &fd);
    if (path == "-" || fd == STDOUT_FILENO)
        return true;
    // Another name for what standard output is open on (its FIFO or terminal).
    struct stat out, st;
    return leadsToStream(path, &st) && fstat(STDOUT_FILENO, &out) == 0 && !S_ISREG(out.st_mode) &&
        out.st_dev == st.st_dev && out.st_ino == st.st_ino;
}

OutputFile::~OutputFile()
{
    discard();
    if (targetFd_ >= 0)
        ::close(targetFd_);
    if (ownsStream_ && streamFd_ >= 0)
        ::close(streamFd_);
}

bool OutputFile::create(const std::string& named, std::string* error, bool streamsTaken)
{
    int fd = -1;
    const std::string target = throughLinks(named, &fd);
    struct stat st;
    const bool exists = fd < 0 && stat(target.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) {
        *error = "cannot write " + target + ": it is a folder";
        return false;
    }
    if (fd < 0 && !(exists && !S_ISREG(st.st_mode)))
        return createTemporary(target, error);
    target_ = fd >= 0 ? named : target;
    if (!streamsTaken) {
        *error =
            "cannot write " + named + ": it is not a regular file (a device, FIFO, socket or descriptor)";
        return false;
    }
    kind_ = OutputKind::Stream;
    if (fd >= 0) {
        if (fcntl(fd, F_GETFL) < 0) {
            *error = "cannot write " + named + ": " + std::strerror(errno);
            return false;
        }
        streamFd_ = fd;
        return true;
    }
    streamFd_ =
        S_ISSOCK(st.st_mode) ? connectSocket(target) : open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (streamFd_ < 0) {
        *error = "cannot write " + target + ": " + std::strerror(errno);
        return false;
    }
    ownsStream_ = true;
    return true;
}

bool OutputFile::createTemporary(const std::string& target, std::string* error)
{
    namespace fs = std::filesystem;
    fs::path t(target);
    fs::path dir = t.parent_path().empty() ? fs::path(".") : t.parent_path();
    std::string pattern = (dir / ("." + t.filename().string() + ".XXXXXX")).string();
    int fd = mkstemp(pattern.data());
    if (fd < 0) {
        *error = "cannot create a file in " + dir.string() + ": " + std::strerror(errno);
        return false;
    }
    struct stat st, mine;
    mode_t mode;
    kind_ = OutputKind::Replace;
    if (stat(target.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
        // Another link to the file, or an owner the new file cannot take:
        // the render is copied into the file itself when complete.
        const bool ownerKept = fstat(fd, &mine) == 0 &&
            ((mine.st_uid == st.st_uid && mine.st_gid == st.st_gid) || fchown(fd, st.st_uid, st.st_gid) == 0);
        if (st.st_nlink > 1 || !ownerKept) {
            targetFd_ = open(target.c_str(), O_WRONLY | O_CLOEXEC);
            if (targetFd_ < 0) {
                *error = "cannot write " + target + ": " + std::strerror(errno);
                close(fd);
                unlink(pattern.c_str());
                return false;
            }
            kind_ = OutputKind::WriteBack;
        }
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
    if (kind_ == OutputKind::Stream) {
        const int fd = streamFd_;
        streamFd_ = -1;
        if (ownsStream_ && ::close(fd) != 0) {
            *error = "cannot finish " + target_ + ": " + std::strerror(errno);
            return false;
        }
        return true;
    }
    if (temp_.empty())
        return true;
    if (kind_ == OutputKind::WriteBack)
        return writeBack(error);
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

// The copy is not interrupted by the signals that would leave the target
// half written; where it fails, the complete render stays in the
// temporary file, which the reason names.
bool OutputFile::writeBack(std::string* error)
{
    sigset_t block, before;
    sigemptyset(&block);
    for (int sig : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&block, sig);
    sigprocmask(SIG_BLOCK, &block, &before);
    const int from = open(temp_.c_str(), O_RDONLY | O_CLOEXEC);
    bool copied = from >= 0 && copyInto(from, targetFd_);
    const int why = errno;
    if (from >= 0)
        ::close(from);
    copied = ::close(targetFd_) == 0 && copied;
    targetFd_ = -1;
    if (copied) {
        discard();
    } else {
        untrack(slot_);
        slot_ = -1;
        *error = "cannot write into " + target_ + ": " + std::strerror(why ? why : errno) +
            "; the complete output is in " + temp_;
        temp_.clear();
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
    return copied;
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
    if (!out.create(path, error, true))
        return false;
    FILE* f = out.kind() == OutputKind::Stream ? fdopen(dup(out.streamFd()), "w")
                                               : std::fopen(out.tempPath().c_str(), "w");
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

bool writeAllAt(int fd, const char* data, size_t n, long long at)
{
    for (size_t done = 0; done < n;) {
        const ssize_t put = pwrite(fd, data + done, n - done, (off_t)(at + done));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            if (put == 0)
                errno = EIO;
            return false;
        }
        done += put;
    }
    return true;
}

}  // namespace renderer
