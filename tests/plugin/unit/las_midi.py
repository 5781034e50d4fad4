"""Independent reader of the exported MIDI file: prints the header, then one line per message
as "delta type key=value ...", in file order."""
import sys

import mido

f = mido.MidiFile(sys.argv[1])
print("format", f.type, "tpq", f.ticks_per_beat, "tracks", len(f.tracks))
for track in f.tracks:
    for msg in track:
        fields = sorted((k, v) for k, v in msg.dict().items() if k not in ("time", "type"))
        print(msg.time, msg.type, *[f"{k}={v}" for k, v in fields])
