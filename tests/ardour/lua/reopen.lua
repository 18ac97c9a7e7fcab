-- SPDX-License-Identifier: MIT
-- Opens a saved session in a new process, lets the engine run, prints the plug-in's values
-- as Ardour reads them back, bounces track T again when asked, and saves the session.
-- Arguments: session folder, session name, and optionally bounce name and length in samples.
local common = dofile(debug.getinfo(1, "S").source:sub(2):match("^(.*/)") .. "session_common.lua")
local dir, name, out_name, length = table.unpack(arg, 1, 4)

common.configure()
local s = assert(load_session(dir, name), "cannot load the session")
local t = assert(s:route_by_name("T"), "no track T")
local proc = t:nth_plugin(0)
assert(not proc:isnil(), "the plug-in did not come back on track T")
print("PLUGIN " .. proc:display_name())
common.connect_to_master(s, t)
common.check_transparent(s, t)

common.run_cycles()
common.print_params(proc)
if out_name then
  common.bounce(s, t, out_name, length)
end
common.save_and_finish(s, "REOPEN_OK")
