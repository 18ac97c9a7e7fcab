// SPDX-License-Identifier: MIT
// The bar is redrawn at most ten times a second with a carriage return.
#include "progress.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "output_file.h"

namespace renderer {

// Draws a throttled status line on standard error: update may be called for every block and mostly
// returns at once, and finish wipes the line. The destructor calls finish as well, so a render
// that returns early leaves no bar behind.
Progress::Progress(int64_t totalFrames, double sampleRate, bool enabled)
    : total_(totalFrames)
    , rate_(sampleRate)
    , enabled_(enabled && isatty(STDERR_FILENO) == 1)
    , start_(Clock::now())
    , lastDraw_(start_)
{
}

Progress::~Progress() { finish(); }

void Progress::update(int64_t done)
{
    if (!enabled_)
        return;
    const Clock::time_point now = Clock::now();
    // Both limits are needed, as lastDraw_ starts equal to start_ and alone would allow a first
    // bar after 100 ms.
    if (now - start_ < std::chrono::milliseconds(250) || now - lastDraw_ < std::chrono::milliseconds(100))
        return;
    lastDraw_ = now;
    drawn_ = true;
    setProgressShown(true);
    constexpr int width = 40;
    char bar[width + 1];
    if (total_ > 0) {
        // Capped at 1 because more frames than expected would make filled exceed width and the
        // memset calls overrun bar. With 150 of 400 frames, 15 of the 40 cells are filled and 37%
        // is shown.
        const double part = done >= total_ ? 1.0 : (double)done / (double)total_;
        const int filled = (int)(part * width);
        std::memset(bar, '#', filled);
        std::memset(bar + filled, '.', width - filled);
        bar[width] = 0;
        std::fprintf(stderr, "\r[%s] %3d%%  %.1f / %.1f s", bar, (int)(part * 100), done / rate_,
                     total_ / rate_);
    } else {
        std::fprintf(stderr, "\r%.1f s rendered", done / rate_);
    }
    std::fflush(stderr);
}

void Progress::finish()
{
    // Blanks overwrite the line; clearing drawn_ afterwards makes a second call print nothing.
    if (drawn_)
        std::fprintf(stderr, "\r%*s\r", 72, "");
    drawn_ = false;
    setProgressShown(false);
}

}  // namespace renderer
