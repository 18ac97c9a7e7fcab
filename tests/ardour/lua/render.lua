-- SPDX-License-Identifier: MIT
-- Puts the plug-in on track T, sets its parameters, bounces the track through it as NAME,
-- prints the values Ardour shows, switches the plug-in off and on again (Ardour deactivates and
-- reactivates the processor) and bounces once more as NAME-reactivated, then saves the session.
-- Arguments: session folder, session name, bounce name, length in samples, plug-in name, then
-- the plain values by parameter index (index=value ...), or preset=LABEL to create the plug-in
-- with that preset loaded.
local common = dofile(debug.getinfo(1, "S").source:sub(2):match("^(.*/)") .. "session_common.lua")
local dir, name, out_name, length, plugin_name = table.unpack(arg, 1, 5)

common.configure()
local s = assert(load_session(dir, name), "cannot load the session")
local t = assert(s:route_by_name("T"), "no track T")
print("BLOCK " .. s:get_block_size())
common.connect_to_master(s, t)

local plugin_preset = ""
for i = 6, #arg do
  plugin_preset = arg[i]:match("^preset=(.+)$") or plugin_preset
end
local proc = ARDOUR.LuaAPI.new_plugin(s, plugin_name, ARDOUR.PluginType.VST3, plugin_preset)
assert(not proc:isnil(), "Ardour cannot create the plug-in " .. plugin_name)
assert(t:add_processor_by_index(proc, 0, nil, true) == 0, "cannot add the plug-in to T")
common.check_transparent(s, t)
for i = 6, #arg do
  local index, value = arg[i]:match("^(%d+)=(.+)$")
  if index then
    assert(ARDOUR.LuaAPI.set_processor_param(proc, tonumber(index), tonumber(value)),
         "cannot set parameter " .. index)
  end
end
if plugin_preset ~= "" then
  local loaded = proc:to_insert():plugin(0):last_preset()
  assert(loaded.label == plugin_preset, "the preset " .. plugin_preset .. " was not loaded")
  print("PRESET_LOADED " .. loaded.uri)
end
common.run_cycles()

common.bounce(s, t, out_name, length)
common.print_params(proc)

proc:deactivate()
common.run_cycles()
proc:activate()
common.run_cycles()
assert(proc:active(), "the plug-in did not come back on")
common.bounce(s, t, out_name .. "-reactivated", length)
common.connect_to_master(s, t)
common.save_and_finish(s, "RENDER_OK")
