-- Adds the mono track T with strict I/O to a session with a mono master and saves it.
-- Arguments: session folder, session name.
local dir, name = arg[1], arg[2]
local s = assert(load_session(dir, name), "cannot load the session")
assert(s:master_out():input():n_ports():n_audio() == 1, "the master bus is not mono")

local tl = s:new_audio_track(1, 1, nil, 1, "T", ARDOUR.PresentationInfo.max_order,
                             ARDOUR.TrackMode.Normal, true, false)
local t = assert(tl:front(), "no track")
t:set_strict_io(true)
t:input():disconnect_all(nil)
-- New routes are connected in the background; connect explicitly and check.
local port = t:output():audio(0)
if not port:connected_to("Master/audio_in 1") then
  assert(port:connect("Master/audio_in 1") == 0, "cannot connect T to the master")
end
assert(port:connected_to("Master/audio_in 1"), "T is not connected to the master")
s:save_state("", false, false, false, false, false)
close_session()
print("TRACK_OK")
