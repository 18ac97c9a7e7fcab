-- SPDX-License-Identifier: MIT
-- Shared steps of the session scripts: a bit-transparent signal path and a bounce to a file.
-- Loaded with dofile from the folder of the running script.
local M = {}

-- Each line reaches the log as it is printed: a step that dies shows how far it came.
io.stdout:setvbuf("line")

-- Before load_session: no denormal handling of Ardour's own (it would flush the signal on its
-- way), and a playback buffer that feeds the track at every sample rate.
function M.configure()
  local cfg = ARDOUR.config()
  cfg:set_denormal_model(ARDOUR.DenormalModel.DenormalNone)
  cfg:set_buffering_preset(ARDOUR.BufferingPreset.Custom)
  cfg:set_audio_playback_buffer_seconds(30)
end

-- New routes are connected in the background; connect explicitly and check, so that every
-- saved session is wired the same. The master's output stays unconnected: nothing plays.
function M.connect_to_master(s, t)
  s:master_out():output():disconnect_all(nil)
  local port = t:output():audio(0)
  if not port:connected_to("Master/audio_in 1") then
    assert(port:connect("Master/audio_in 1") == 0, "cannot connect T to the master")
  end
  assert(port:connected_to("Master/audio_in 1"), "T is not connected to the master")
end

-- Track T and the master pass the plug-in's output on unchanged: mono, strict I/O, no panner,
-- unity gain and trim.
function M.check_transparent(s, t)
  local master = s:master_out()
  assert(master:input():n_ports():n_audio() == 1, "the master bus is not mono")
  assert(t:strict_io(), "T lacks strict I/O")
  for _, r in ipairs({ t, master }) do
    assert(r:pan_azimuth_control():isnil(), r:name() .. " has a panner")
    assert(r:gain_control():get_value() == 1, r:name() .. " gain is not unity")
    assert(r:trim_control():get_value() == 1, r:name() .. " trim is not unity")
  end
end

-- Renders [0, length) of track T through its processors up to its outputs (Ardour's bounce
-- with processing) into a new audio file named after name, and prints where it is:
--   BOUNCED <name> <path>
-- Not Ardour's export: its freewheeling export corrupted Ardour's own heap now and then (crashes
-- in malloc in the engine thread's export graph or in the next step), with no plug-in at all.
-- The bounce runs in this thread, in the engine's blocks, with the engine's processing held.
function M.bounce(s, t, name, length)
  local region = t:to_track():bounce_range(0, tonumber(length), ARDOUR.InterThreadInfo(),
                                           t:main_outs(), false, name, false)
  assert(not region:isnil(), "the bounce of " .. name .. " failed")
  print("BOUNCED " .. name .. " " .. region:source(0):to_filesource():path())
end

-- The plug-in's values as Ardour reads them back from the controller, plain; the sandbox
-- gives the count of the parameter list.
function M.print_params(proc)
  local count = assert(tonumber(os.getenv("IIR1_PARAMETER_COUNT")), "IIR1_PARAMETER_COUNT is not set")
  for i = 0, count - 1 do
    local value = ARDOUR.LuaAPI.get_processor_param(proc, i, true)
    print(string.format("PARAM %d %.17g", i, value))
  end
end

-- Values and state reach the processor in its next cycles.
function M.run_cycles()
  assert(ARDOUR.LuaAPI.wait_for_process_callback(8, 5000), "the engine does not run")
end

-- Ardour's teardown (close_session, then the interpreter's exit) crashes now and then after
-- everything is written, with or without a plug-in: Lua still holds routes and processors
-- that the session frees. It checks nothing of ours, so it is not run: the script prints the
-- marker once all it wrote is complete, and waits on stdin for the test driver to end it.
-- Run by hand with stdin at its end (< /dev/null), it closes the session itself.
function M.finish(marker)
  print(marker)
  io.stdout:flush()
  io.read("a")
  close_session()
end

function M.save_and_finish(s, marker)
  assert(s:save_state("", false, false, false, false, false) == 0, "cannot save the session")
  M.finish(marker)
end

return M
