-- SPDX-License-Identifier: MIT
-- Creates the plug-in and asks Ardour for each preset by its label, as its preset list shows
-- them:  PRESET <label> <uri> <user: true or false>, or MISSING <label>.
-- Arguments: session folder, session name, plug-in name, preset labels.
local common = dofile(debug.getinfo(1, "S").source:sub(2):match("^(.*/)") .. "session_common.lua")
local s = assert(load_session(arg[1], arg[2]), "cannot load the session")
local proc = ARDOUR.LuaAPI.new_plugin(s, arg[3], ARDOUR.PluginType.VST3, "")
assert(not proc:isnil(), "Ardour cannot create the plug-in " .. arg[3])
local plugin = proc:to_insert():plugin(0)
for i = 4, #arg do
  local r = plugin:preset_by_label(arg[i])
  local ok, line = pcall(function()
    return string.format("PRESET %s\t%s\t%s", r.label, r.uri, tostring(r.user))
  end)
  print(ok and line or ("MISSING " .. arg[i]))
end
common.finish("LIST_OK")
