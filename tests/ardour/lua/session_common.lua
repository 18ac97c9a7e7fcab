-- Shared steps of the session scripts: a bit-transparent signal path and a float WAV export.
-- Loaded with dofile from the folder of the running script.
local M = {}

-- Before load_session: no denormal handling of Ardour's own (it would flush the signal on its
-- way), and a playback buffer that feeds the track at every sample rate.
function M.configure()
  local cfg = ARDOUR.config()
  cfg:set_denormal_model(ARDOUR.DenormalModel.DenormalNone)
  cfg:set_buffering_preset(ARDOUR.BufferingPreset.Custom)
  cfg:set_audio_playback_buffer_seconds(30)
end

-- New routes are connected in the background; connect explicitly and check. The master's
-- output stays unconnected: the export reads the master itself, and the playback port's
-- latency (it varied between 256 and 272 samples from one process to the next) would only
-- enter the export's alignment.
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

-- Exports [0, length) samples through the master with the given preset. The latencies Ardour
-- aligns the export with are printed for the log.
function M.export(s, folder, name, preset, length)
  print(string.format("LATENCY output %d input %d route %d io %d preroll %d",
                      s:worst_output_latency(), s:worst_input_latency(), s:worst_route_latency(),
                      s:io_latency(), s:worst_latency_preroll()))
  local ex = s:simple_export()
  ex:set_name(name)
  ex:set_folder(folder)
  ex:set_range(0, tonumber(length))
  assert(ex:set_preset(preset), "unknown export preset " .. preset)
  assert(ex:check_outputs(), "nothing to export")
  assert(ex:run_export(), "export failed")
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

function M.save_and_close(s)
  s:save_state("", false, false, false, false, false)
  close_session()
end

return M
