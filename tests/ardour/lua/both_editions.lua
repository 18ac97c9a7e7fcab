-- SPDX-License-Identifier: MIT
-- Loads every named plug-in into one session, side by side on one mono track, untouched,
-- prints what Ardour made of each and saves the session:
--   PLUGIN <unique id> <audio inputs> <audio outputs> <name>
--   PARAM <index> <plain value>   (one line per parameter after each PLUGIN line)
-- Arguments: session folder, session name, plug-in names.
local common = dofile(debug.getinfo(1, "S").source:sub(2):match("^(.*/)") .. "session_common.lua")
local s = assert(load_session(arg[1], arg[2]), "cannot load the session")
local tl = s:new_audio_track(1, 1, nil, 1, "T", ARDOUR.PresentationInfo.max_order,
                             ARDOUR.TrackMode.Normal, true, false)
local t = assert(tl:front(), "no track")
t:set_strict_io(true)
for i = 3, #arg do
  local proc = ARDOUR.LuaAPI.new_plugin(s, arg[i], ARDOUR.PluginType.VST3, "")
  assert(not proc:isnil(), "Ardour cannot create the plug-in " .. arg[i])
  assert(t:add_processor_by_index(proc, -1, nil, true) == 0, "cannot add " .. arg[i])
end
common.run_cycles()
for i = 0, #arg - 3 do
  local pi = t:nth_plugin(i):to_plugininsert()
  local info = pi:plugin(0):get_info()
  print(string.format("PLUGIN %s %d %d %s", info.unique_id, info.n_inputs:n_audio(),
                      info.n_outputs:n_audio(), info.name))
  common.print_params(t:nth_plugin(i))
end
common.save_and_finish(s, "BOTH_OK")
