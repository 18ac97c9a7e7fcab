-- Opens a saved session, lets the engine run a few cycles, prints the plug-in's three values
-- as Ardour reads them back and saves the session again.
-- Arguments: session folder, session name.
local dir, name = arg[1], arg[2]

local cfg = ARDOUR.config()
cfg:set_denormal_model(ARDOUR.DenormalModel.DenormalNone)
cfg:set_buffering_preset(ARDOUR.BufferingPreset.Custom)
cfg:set_audio_playback_buffer_seconds(30)

local s = assert(load_session(dir, name), "cannot load the session")
local t = assert(s:route_by_name("T"), "no track T")
local proc = t:nth_plugin(0)
assert(not proc:isnil(), "the plug-in did not come back on track T")
print("PLUGIN " .. proc:display_name())

-- Restored values reach the processor in its next cycles.
assert(ARDOUR.LuaAPI.wait_for_process_callback(8, 5000), "the engine does not run")
for i = 0, 2 do
  local value, ok = ARDOUR.LuaAPI.get_processor_param(proc, i, true)
  print(string.format("PARAM %d %.17g", i, value))
end
s:save_state("", false, false, false, false, false)
close_session()
print("REOPEN_OK")
