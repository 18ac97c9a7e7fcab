"""An export preset of our own: float WAV at the session rate, nothing added or taken away."""

import os

PRESET_ID = "6d1e5a3c-1f0b-4c55-9a43-2b7e0f4d8a11"
FORMAT_ID = "0c7f4b52-93d6-4e1e-8f2a-5d3b6a9e7c20"

FORMAT = """<?xml version="1.0" encoding="UTF-8"?>
<ExportFormatSpecification name="Float WAV as is" id="%s" with-cue="false" with-toc="false" with-mp4chaps="false" command="" analyse="false" soundcloud-upload="false">
  <Encoding id="F_WAV" type="T_Sndfile" extension="wav" name="WAV" has-sample-format="true" channel-limit="256"/>
  <SampleRate rate="1"/>
  <SRCQuality quality="SRC_SincBest"/>
  <EncodingOptions>
    <Option name="sample-format" value="SF_Float"/>
    <Option name="dithering" value="D_None"/>
    <Option name="tag-metadata" value="false"/>
    <Option name="tag-support" value="false"/>
    <Option name="broadcast-info" value="false"/>
  </EncodingOptions>
  <Processing>
    <Normalize enabled="false" loudness="no" dbfs="0" lufs="-23" dbtp="-1"/>
    <Silence>
      <Start>
        <Trim enabled="false"/>
        <Add enabled="false">
          <Duration format="Timecode" hours="0" minutes="0" seconds="0" frames="0"/>
        </Add>
      </Start>
      <End>
        <Trim enabled="false"/>
        <Add enabled="false">
          <Duration format="Timecode" hours="0" minutes="0" seconds="0" frames="0"/>
        </Add>
      </End>
    </Silence>
  </Processing>
</ExportFormatSpecification>
""" % FORMAT_ID

PRESET = """<?xml version="1.0" encoding="UTF-8"?>
<ExportPreset id="%s" name="Float WAV as is">
  <ExportFormat id="%s"/>
  <ExportFilename>
    <Folder relative="true" path="/export"/>
    <Field name="label" enabled="false"/>
    <Field name="session" enabled="false"/>
    <Field name="revision" enabled="false"/>
    <Field name="time" enabled="false" value="T_None"/>
    <Field name="date" enabled="false" value="D_None"/>
  </ExportFilename>
</ExportPreset>
""" % (PRESET_ID, FORMAT_ID)


def install(config_home):
    """Writes the preset where Ardour looks for the user's own presets."""
    folder = os.path.join(config_home, "ardour7", "export")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "float-wav-as-is.format"), "w") as f:
        f.write(FORMAT)
    with open(os.path.join(folder, "float-wav-as-is.preset"), "w") as f:
        f.write(PRESET)
    return PRESET_ID
