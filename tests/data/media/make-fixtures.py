#!/usr/bin/env python3
# Writes the small sound files the media tests play: two WAVE tones of known
# level, a one-note MIDI song, and a file that is neither.
import math, os, struct

here = os.path.dirname(os.path.abspath(__file__))

def wave(name, freq, amplitude, seconds, rate=11025):
    # 8-bit mono; 11025 Hz converts to the 44100 Hz output without losing
    # the file's last milliseconds (SDL_mixer drops a few at other rates).
    n = int(rate * seconds)
    data = bytes(int(round(128 + amplitude * 127 * math.sin(2 * math.pi * freq * i / rate))) for i in range(n))
    header = b'RIFF' + struct.pack('<I', 36 + len(data)) + b'WAVE'
    fmt = b'fmt ' + struct.pack('<IHHIIHH', 16, 1, 1, rate, rate, 1, 8)
    with open(os.path.join(here, name), 'wb') as f:
        f.write(header + fmt + b'data' + struct.pack('<I', len(data)) + data)

def midi(name, note_ticks):
    # Format 0, 480 ticks a quarter, default tempo (0.5 s a quarter): one
    # loud piano note of `note_ticks`, then the end of the track.
    events = bytes([0x00, 0xC0, 0x00,              # program: piano
                    0x00, 0x90, 60, 120])          # note on
    d = note_ticks
    vlq = [d & 0x7F]
    d >>= 7
    while d:
        vlq.insert(0, 0x80 | (d & 0x7F))
        d >>= 7
    events += bytes(vlq) + bytes([0x80, 60, 0])   # note off
    events += bytes([0x00, 0xFF, 0x2F, 0x00])      # end of track
    with open(os.path.join(here, name), 'wb') as f:
        f.write(b'MThd' + struct.pack('>IHHH', 6, 0, 1, 480))
        f.write(b'MTrk' + struct.pack('>I', len(events)) + events)

wave('quiet.wav', 440, 0.25, 0.4)
wave('loud.wav', 660, 0.6, 0.4)
midi('note.mid', 576)  # 0.6 s
with open(os.path.join(here, 'garbage.mid'), 'wb') as f:
    f.write(bytes((i * 37 + 11) % 256 for i in range(600)))
