-- SPDX-License-Identifier: MIT
-- Adds the mono track T with strict I/O to a session with a mono master and saves it.
-- Arguments: session folder, session name.
local common = dofile(debug.getinfo(1, "S").source:sub(2):match("^(.*/)") .. "session_common.lua")
local dir, name = arg[1], arg[2]

local s = assert(load_session(dir, name), "cannot load the session")
print("BLOCK " .. s:get_block_size())
local tl = s:new_audio_track(1, 1, nil, 1, "T", ARDOUR.PresentationInfo.max_order,
                             ARDOUR.TrackMode.Normal, true, false)
local t = assert(tl:front(), "no track")
t:set_strict_io(true)
t:input():disconnect_all(nil)
common.connect_to_master(s, t)
common.check_transparent(s, t)
common.save_and_finish(s, "TRACK_OK")
