// SPDX-License-Identifier: MIT
// The sample depths FLAC is read and written at through libFLAC directly.
#pragma once

#include <sndfile.h>

namespace renderer {

// The bits of a libsndfile FLAC subformat, 0 for one libsndfile's FLAC
// does not take.
inline int flacDepth(int format)
{
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8: return 8;
    case SF_FORMAT_PCM_16: return 16;
    case SF_FORMAT_PCM_24: return 24;
    default: return 0;
    }
}

}  // namespace renderer
