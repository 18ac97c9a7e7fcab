// SPDX-License-Identifier: MIT
// posix_spawn with standard output and error sent to files.
#include "tool_run.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

// Starts child processes with their output sent to files, waits for them and hands back exit
// status and text, next to small file helpers for tests. Both blocking runners follow one path:
// choose two temporary file names, spawn, wait, read the files back, delete them. Starting and
// waiting are also separate calls, so a caller can act while the child runs; it must then pass the
// same two paths to both and remove the files itself.
extern char** environ;

namespace rendertest {

namespace fs = std::filesystem;

namespace {

int spawn(std::string tool, const std::vector<std::string>& args, const std::string& outPath,
          const std::string& errPath, const std::vector<std::string>& extraEnv)
{
    std::vector<char*> argv;
    argv.push_back(tool.data());
    // argv holds pointers into these strings, so they must stay alive and unresized until the
    // spawn call returns.
    std::vector<std::string> copies = args;
    for (std::string& a : copies)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    std::vector<std::string> envCopies;
    for (char** e = environ; *e; e++) {
        std::string entry = *e;
        bool replaced = false;
        // Names are compared up to and including the '=', so an extra "TOOL=x" replaces "TOOL=old"
        // but leaves "TOOLS=y" alone.
        for (const std::string& x : extraEnv)
            if (entry.substr(0, entry.find('=') + 1) == x.substr(0, x.find('=') + 1))
                replaced = true;
        if (!replaced)
            envCopies.push_back(entry);
    }
    for (const std::string& x : extraEnv)
        envCopies.push_back(x);
    std::vector<char*> envp;
    for (std::string& e : envCopies)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard input is empty, so a child that reads it sees end of file at once instead of
    // waiting on the terminal.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    // posix_spawn returns an error number rather than setting errno; any failure becomes -1, which
    // waitTool recognises.
    if (posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

}  // namespace

int startTool(const std::vector<std::string>& args, const std::string& outPath, const std::string& errPath,
              const std::vector<std::string>& extraEnv)
{
    return spawn(RENDER_TOOL, args, outPath, errPath, extraEnv);
}

ToolResult runShell(const std::string& command)
{
    // The process id keeps test programs running side by side apart, and the counter separates
    // runs within one. runTool counts on its own, so the two stems must differ in their text.
    static int runs = 0;
    const std::string stem = fs::temp_directory_path() /
        ("iir1-render-shell-" + std::to_string(getpid()) + "-" + std::to_string(runs++));
    const std::string outPath = stem + ".out", errPath = stem + ".err";
    ToolResult r =
        waitTool(spawn("/bin/sh", {"-c", command}, outPath, errPath, {std::string("TOOL=") + RENDER_TOOL}),
                 outPath, errPath);
    fs::remove(outPath);
    fs::remove(errPath);
    return r;
}

bool have(const char* program)
{
    if (runShell(std::string("command -v ") + program + " >/dev/null").exitCode == 0)
        return true;
    const char* ci = std::getenv("CI");
    // ADD_FAILURE records the failure without leaving the function, so the caller still gets false
    // and skips its check.
    if (ci && std::string(ci) == "true")
        ADD_FAILURE() << program << " is missing (scripts/test-packages.txt installs it)";
    return false;
}

ToolResult waitTool(int pid, const std::string& outPath, const std::string& errPath)
{
    ToolResult r;
    int status = 0;
    // waitpid would take -1 to mean any child, so a failed spawn skips the wait and keeps exitCode
    // -1 with signal 0.
    if (pid > 0) {
        // A signal handled by the test process can interrupt the wait before the child has ended.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
        if (WIFEXITED(status))
            r.exitCode = WEXITSTATUS(status);
        else if (WIFSIGNALED(status))
            r.signal = WTERMSIG(status);
    }
    // Read only after the wait, when the child has finished writing.
    r.out = readText(outPath);
    r.err = readText(errPath);
    return r;
}

ToolResult runTool(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv)
{
    static int runs = 0;
    const std::string stem = fs::temp_directory_path() /
        ("iir1-render-test-" + std::to_string(getpid()) + "-" + std::to_string(runs++));
    const std::string outPath = stem + ".out", errPath = stem + ".err";
    ToolResult r = waitTool(startTool(args, outPath, errPath, extraEnv), outPath, errPath);
    fs::remove(outPath);
    fs::remove(errPath);
    return r;
}

void addRepeated(std::vector<std::string>* args, const std::string& option,
                 const std::vector<std::string>& values)
{
    for (const std::string& v : values) {
        args->push_back(option);
        args->push_back(v);
    }
}

std::string scratchFolder(const std::string& name)
{
    fs::path p = fs::path(TEST_SCRATCH_DIR) / (name + "-" + std::to_string(getpid()));
    // Clears what an earlier process with the same id may have left.
    fs::remove_all(p);
    fs::create_directories(p);
    return p.string();
}

std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeText(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

std::vector<std::string> folderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    // Directory iteration has no set order; sorting lets tests compare with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace rendertest
