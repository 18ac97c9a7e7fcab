// SPDX-License-Identifier: MIT
// The output path written as what it names: an open descriptor, a FIFO, a
// device node and a socket in place, as a stream; a file with other hard
// links in its own inode; a replaced file with its mode and owner.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "sound.h"
#include "tool_run.h"

namespace {

using namespace rendertest;
namespace fs = std::filesystem;

const std::string fx = testhost::fxModule.bundle;

// Device nodes and other owners need root: without it the test is
// skipped, except under CI, which runs the tests as root.
bool root()
{
    if (geteuid() == 0)
        return true;
    const char* ci = std::getenv("CI");
    if (ci && std::string(ci) == "true")
        ADD_FAILURE() << "not root: CI runs the tests as root, for device nodes and owners";
    return false;
}

std::string shellQuoted(const std::string& s) { return "'" + s + "'"; }

uint32_t le32At(const std::string& bytes, size_t at)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; i--)
        v = v << 8 | (unsigned char)bytes.at(at + i);
    return v;
}

// A folder with an input, the tool's options, and the samples a render
// of it into a file gives.
struct Scene {
    std::string dir, in, tool;
    std::vector<float> expected;
};

Scene prepare(const std::string& name)
{
    Scene s;
    s.dir = scratchFolder(name);
    s.in = s.dir + "/in.wav";
    writeSound(
        s.in,
        interleave({testSignal(4001, 3), testSignal(4001, 4)}, 48000, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    s.tool = "\"$TOOL\" --plugin '" + fx + "' --set Cutoff=900 " + shellQuoted(s.in) + " ";
    EXPECT_EQ(runShell(s.tool + shellQuoted(s.dir + "/file.wav")).exitCode, 0);
    s.expected = readSound(s.dir + "/file.wav").samples;
    return s;
}

// A WAV that arrived as a stream: the render's samples, its lengths
// true (the input's length is known before writing).
void expectWholeStream(const Scene& s, const std::string& path)
{
    EXPECT_EQ(readSound(path).samples, s.expected);
    const std::string bytes = readText(path);
    ASSERT_GT(bytes.size(), 44u);
    EXPECT_EQ(le32At(bytes, 4), bytes.size() - 8);
}

// /dev/stdout and /dev/fd/N, by name or through a link, are the
// descriptors the shell opened: written in place, the summary then kept
// out of the audio (on standard error for standard output).
TEST(OutputPath, DescriptorNamesAreWrittenInPlace)
{
    const Scene s = prepare("descriptors");
    const std::string got = shellQuoted(s.dir + "/got.wav");
    fs::create_symlink("/dev/stdout", s.dir + "/to-stdout");
    for (const std::string& line : {s.tool + "/dev/stdout > " + got, s.tool + "/dev/stdout | cat > " + got,
                                    s.tool + "/dev/fd/3 3> " + got, s.tool + "/proc/self/fd/3 3> " + got,
                                    s.tool + shellQuoted(s.dir + "/to-stdout") + " | cat > " + got}) {
        SCOPED_TRACE(line);
        fs::remove(s.dir + "/got.wav");
        ToolResult r = runShell(line);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        expectWholeStream(s, s.dir + "/got.wav");
        EXPECT_NE((r.out + r.err).find(" -> "), std::string::npos) << "the summary";
    }
    EXPECT_TRUE(fs::is_symlink(s.dir + "/to-stdout"));
}

// A FIFO with a reader (given 20 s, should the FIFO be lost): the reader
// gets the stream and the FIFO stays. A
// container that cannot be streamed is refused before the FIFO is opened
// (which would wait for a reader).
TEST(OutputPath, FifoIsWrittenAsAStream)
{
    const Scene s = prepare("fifo");
    const std::string fifo = shellQuoted(s.dir + "/fifo");
    ToolResult r =
        runShell("mkfifo " + fifo + " && { timeout 20 cat " + fifo + " > " + shellQuoted(s.dir + "/got.wav") +
                 " & " + s.tool + fifo + "; status=$?; wait; exit $status; }");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(fs::is_fifo(s.dir + "/fifo"));
    expectWholeStream(s, s.dir + "/got.wav");
    ToolResult aiff = runShell("timeout 20 " + s.tool + fifo + " --format aiff");
    EXPECT_EQ(aiff.exitCode, 2) << aiff.err;
    EXPECT_NE(aiff.err.find("which is written as a stream"), std::string::npos) << aiff.err;
    EXPECT_EQ(folderEntries(s.dir), (std::vector<std::string>{"fifo", "file.wav", "got.wav", "in.wav"}));
}

// A device node of its own (the null device's numbers, in the test's
// folder, never the system's): written, and still that device.
TEST(OutputPath, DeviceNodeStaysADevice)
{
    if (!root())
        return;
    const Scene s = prepare("device");
    const std::string node = s.dir + "/null";
    ASSERT_EQ(mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0) << std::strerror(errno);
    for (const char* format : {"wav", "flac", "au"}) {
        SCOPED_TRACE(format);
        ToolResult r = runShell(s.tool + shellQuoted(node) + " --format " + format);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        struct stat st;
        ASSERT_EQ(stat(node.c_str(), &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode));
        EXPECT_EQ(st.st_rdev, makedev(1, 3));
    }
    EXPECT_EQ(folderEntries(s.dir), (std::vector<std::string>{"file.wav", "in.wav", "null"}));
}

// A Unix socket's listener is sent the stream.
TEST(OutputPath, SocketIsConnectedTo)
{
    const Scene s = prepare("socket");
    const std::string path = s.dir + "/socket";
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    ASSERT_EQ(bind(listener, (const sockaddr*)&address, sizeof address), 0) << std::strerror(errno);
    ASSERT_EQ(listen(listener, 1), 0);
    const int pid = startTool({"--plugin", fx, "--set", "Cutoff=900", s.in, path}, s.dir + "/out.txt",
                              s.dir + "/err.txt");
    pollfd waiting{listener, POLLIN, 0};
    std::string got;
    if (poll(&waiting, 1, 20000) == 1) {
        const int peer = accept(listener, nullptr, nullptr);
        char chunk[65536];
        for (ssize_t n; (n = read(peer, chunk, sizeof chunk)) > 0;)
            got.append(chunk, (size_t)n);
        close(peer);
    }
    close(listener);
    ToolResult r = waitTool(pid, s.dir + "/out.txt", s.dir + "/err.txt");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    writeText(s.dir + "/got.wav", got);
    expectWholeStream(s, s.dir + "/got.wav");
    EXPECT_TRUE(fs::is_socket(path));
}

// A file with another hard link is written into its own inode, so every
// name sees the render; no temporary file is left.
TEST(OutputPath, HardLinkedFileKeepsItsInode)
{
    const Scene s = prepare("hard-link");
    const std::string a = s.dir + "/a.wav", b = s.dir + "/b.wav";
    writeText(a, std::string(100000, 'x'));  // longer than the render: cut to it
    fs::create_hard_link(a, b);
    struct stat before, after;
    ASSERT_EQ(stat(a.c_str(), &before), 0);
    ToolResult r = runShell(s.tool + shellQuoted(b));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ASSERT_EQ(stat(a.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_nlink, 2u);
    EXPECT_EQ(readSound(a).samples, s.expected);
    EXPECT_EQ(readText(a), readText(s.dir + "/file.wav"));
    EXPECT_EQ(folderEntries(s.dir), (std::vector<std::string>{"a.wav", "b.wav", "file.wav", "in.wav"}));
}

// A file replaced by the render keeps its permission bits, and (as root)
// its owner and group.
TEST(OutputPath, ReplacedFileKeepsModeAndOwner)
{
    const Scene s = prepare("mode");
    const std::string out = s.dir + "/out.wav";
    for (mode_t mode : {0640, 0604, 0755, 02750}) {
        SCOPED_TRACE(mode);
        writeText(out, "an older take");
        // chown clears the set-group-id bit: the mode after it.
        const bool owner = geteuid() == 0 && chown(out.c_str(), 4321, 8765) == 0;
        ASSERT_EQ(chmod(out.c_str(), mode), 0);
        ToolResult r = runShell(s.tool + shellQuoted(out));
        ASSERT_EQ(r.exitCode, 0) << r.err;
        struct stat st;
        ASSERT_EQ(stat(out.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode);
        if (owner) {
            EXPECT_EQ(st.st_uid, 4321u);
            EXPECT_EQ(st.st_gid, 8765u);
        }
        EXPECT_EQ(readSound(out).samples, s.expected);
    }
    root();
}

}  // namespace
