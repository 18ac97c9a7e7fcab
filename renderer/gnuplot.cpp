// SPDX-License-Identifier: MIT
// The script goes to a temporary file beside the plot, removed once
// gnuplot has run it.
#include "gnuplot.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "output_file.h"

// Writes one gnuplot script that draws the same commands as a PNG and then as an SVG, runs it in a
// child process with this process's environment, and commits the pictures only if gnuplot
// succeeded and neither is empty. A step that fails stops the work with false.
extern char** environ;

namespace renderer {

namespace {

// Runs gnuplot on a script file; false with the reason.
bool runGnuplot(const std::string& script, std::string* error)
{
    // No shell is involved, so the path needs no quoting here.
    const char* argv[] = {"gnuplot", script.c_str(), nullptr};
    pid_t pid = 0;
    int err = posix_spawnp(&pid, "gnuplot", nullptr, nullptr, const_cast<char**>(argv), environ);
    if (err != 0) {
        *error = std::string("cannot run gnuplot: ") + std::strerror(err) +
            " (it comes with the Debian package gnuplot-nox)";
        return false;
    }
    int status = 0;
    // A signal can interrupt the wait; going on then would read the status, still 0, as success
    // while gnuplot is drawing.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        *error = "gnuplot failed to draw the plot";
        return false;
    }
    return true;
}

}  // namespace

std::string gnuplotQuoted(const std::string& s)
{
    // For example, it's becomes 'it''s'.
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("''") : std::string(1, c);
    return q + "'";
}

bool drawWithGnuplot(const std::string& stem, const std::string& commands, int width, int height,
                     std::string* error)
{
    OutputFile png, svg, script;
    if (!png.create(stem + ".png", error) || !svg.create(stem + ".svg", error) ||
        !script.create(stem + ".gp", error))
        return false;
    const std::string size = std::to_string(width) + "," + std::to_string(height);
    std::string text = "set datafile separator ','\n";
    text += "set terminal pngcairo size " + size + " enhanced font 'Sans,10' background rgb 'white'\n";
    // The commands must end with a newline, or the closing set output would join their last line.
    // Without a name, set output closes the file, so the picture is complete before the terminal
    // changes.
    text += "set output " + gnuplotQuoted(png.tempPath()) + "\n" + commands + "set output\n";
    text += "set terminal svg size " + size + " dynamic enhanced font 'Sans,10' background rgb 'white'\n";
    text += "set output " + gnuplotQuoted(svg.tempPath()) + "\n" + commands + "set output\n";
    FILE* f = std::fopen(script.tempPath().c_str(), "w");
    bool written = f && std::fputs(text.c_str(), f) >= 0;
    // Buffered text may reach the disk only at fclose, so a full disk can show up here first.
    if (f && std::fclose(f) != 0)
        written = false;
    if (!written) {
        *error = "cannot write the plotting script beside " + stem;
        return false;
    }
    if (!runGnuplot(script.tempPath(), error))
        return false;
    script.discard();
    std::error_code ec;
    // An exit status of 0 does not prove that a picture was drawn. Both are checked before either
    // is committed.
    for (OutputFile* out : {&png, &svg})
        if (std::filesystem::file_size(out->tempPath(), ec) == 0 || ec) {
            *error = "gnuplot wrote no " + out->target();
            return false;
        }
    return png.commit(error) && svg.commit(error);
}

}  // namespace renderer
