-- Opens a saved session in a new process, lets the engine run, prints the plug-in's values
-- as Ardour reads them back, exports again when asked, and saves the session.
-- Arguments: session folder, session name, and optionally export folder, export name,
-- export preset id, export length in samples.
local common = dofile(debug.getinfo(1, "S").source:sub(2):match("^(.*/)") .. "session_common.lua")
local dir, name, out_dir, out_name, preset, length = table.unpack(arg, 1, 6)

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
if out_dir then
  common.export(s, out_dir, out_name, preset, length)
end
common.save_and_close(s)
print("REOPEN_OK")
