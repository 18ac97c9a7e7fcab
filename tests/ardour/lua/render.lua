-- Puts the plug-in on track T, sets its parameters, exports the track through the mono master
-- as float WAV and saves the session.
-- Arguments: session folder, session name, export folder, export name, export preset id,
-- export length in samples, plug-in name, then the plain parameter values by index
-- (index=value ...). With the plug-in name "-" the track stays without a plug-in.
local dir, name, out_dir, out_name, preset, length, plugin_name = table.unpack(arg, 1, 7)

-- Bit transparency: no denormal handling of Ardour's own, and a playback buffer long enough for
-- every rate.
local cfg = ARDOUR.config()
cfg:set_denormal_model(ARDOUR.DenormalModel.DenormalNone)
cfg:set_buffering_preset(ARDOUR.BufferingPreset.Custom)
cfg:set_audio_playback_buffer_seconds(30)

local s = assert(load_session(dir, name), "cannot load the session")
local t = assert(s:route_by_name("T"), "no track T")
print("BLOCK " .. s:get_block_size())

-- New routes are connected in the background; do it here and check it.
local port = t:output():audio(0)
if not port:connected_to("Master/audio_in 1") then
  assert(port:connect("Master/audio_in 1") == 0, "cannot connect T to the master")
end
assert(port:connected_to("Master/audio_in 1"), "T is not connected to the master")

if plugin_name ~= "-" then
  local proc = ARDOUR.LuaAPI.new_plugin(s, plugin_name, ARDOUR.PluginType.VST3, "")
  assert(not proc:isnil(), "Ardour cannot create the plug-in " .. plugin_name)
  assert(t:add_processor_by_index(proc, 0, nil, true) == 0, "cannot add the plug-in to T")
  for i = 8, #arg do
    local index, value = arg[i]:match("^(%d+)=(.+)$")
    assert(ARDOUR.LuaAPI.set_processor_param(proc, tonumber(index), tonumber(value)),
           "cannot set parameter " .. index)
  end
end
-- The values reach the processor in its next cycles.
assert(ARDOUR.LuaAPI.wait_for_process_callback(8, 5000), "the engine does not run")

local ex = s:simple_export()
ex:set_name(out_name)
ex:set_folder(out_dir)
ex:set_range(0, tonumber(length))
assert(ex:set_preset(preset), "unknown export preset " .. preset)
assert(ex:check_outputs(), "nothing to export")
assert(ex:run_export(), "export failed")

if plugin_name ~= "-" then
  local proc = t:nth_plugin(0)
  for i = 0, 2 do
    local value, ok = ARDOUR.LuaAPI.get_processor_param(proc, i, true)
    print(string.format("PARAM %d %.17g", i, value))
  end
end
assert(port:connected_to("Master/audio_in 1"), "T lost its connection to the master")
s:save_state("", false, false, false, false, false)
close_session()
print("RENDER_OK")
