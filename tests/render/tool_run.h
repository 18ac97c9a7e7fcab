// SPDX-License-Identifier: MIT
// Running the built iir1-render as a user does, with its output captured.
#pragma once

#include <string>
#include <vector>

namespace rendertest {

struct ToolResult {
    int exitCode = -1;  // -1 when it ended by a signal
    int signal = 0;
    std::string out, err;
};

// Runs the tool with args, environment as ours plus extra "NAME=VALUE" entries.
ToolResult runTool(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv = {});

// Appends the option once for each value, as "--set A --set B".
void addRepeated(std::vector<std::string>* args, const std::string& option,
                 const std::vector<std::string>& values);

// Runs a shell command line, as a user types it, with $TOOL naming the tool.
ToolResult runShell(const std::string& command);

// Whether a program the tests read files back with is installed: when it
// is missing the caller skips that check, except under CI (CI=true), where
// it is a failure.
bool have(const char* program);

// Starts the tool without waiting, environment as runTool's; returns its
// process id. Its output goes to the files outPath and errPath.
int startTool(const std::vector<std::string>& args, const std::string& outPath, const std::string& errPath,
              const std::vector<std::string>& extraEnv = {});
// Waits for a started tool.
ToolResult waitTool(int pid, const std::string& outPath, const std::string& errPath);

// A fresh empty folder for one test under the build's scratch folder.
std::string scratchFolder(const std::string& name);
// The whole content of a file ("" if it cannot be read).
std::string readText(const std::string& path);
void writeText(const std::string& path, const std::string& text);
// Names in a folder, sorted.
std::vector<std::string> folderEntries(const std::string& folder);

}  // namespace rendertest
