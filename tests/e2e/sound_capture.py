#!/usr/bin/env python3
"""What a capture of the game's sound holds: OpenAL Soft's wave backend
writes what it mixes into a WAV file in real time from the moment the device
opens, which the game says on stderr ("tolvara: sound started at T ms").

  sound_capture.py FILE START_MS onsets FROM_MS TO_MS   the onsets' times (ms), one a line
  sound_capture.py FILE START_MS level FROM_MS TO_MS    the RMS level of each channel, 0..1
  sound_capture.py FILE - written FROM_SIZE TO_SIZE     the seconds of sound the file grew by
                                                        from FROM_SIZE bytes to TO_SIZE, and
                                                        their loudest channel's RMS level

Times are on the monotonic clock (ms), as the game's and the script's stamps.
An onset is where the peak of 5 ms windows jumps above a threshold after
30 ms below it.
"""
import struct
import sys

WINDOW_MS = 5
QUIET_MS = 30
THRESHOLD = 0.03


def read(path):
    """(rate, frames as lists of floats per channel, where the samples start in
    the file, bytes a frame)."""
    with open(path, 'rb') as f:
        data = f.read()
    # The header's sizes are written when the device closes; a capture cut
    # short keeps what it has.
    if data[:4] != b'RIFF' or data[8:12] != b'WAVE':
        sys.exit(f'{path}: no WAV file')
    at, fmt, body = 12, None, None
    while at + 8 <= len(data):
        tag, size = data[at:at + 4], struct.unpack('<I', data[at + 4:at + 8])[0]
        if tag == b'fmt ':
            fmt = data[at + 8:at + 8 + size]
        if tag == b'data':
            body_at = at + 8
            body = data[body_at:]
            break
        at += 8 + size + (size & 1)
    if fmt is None or body is None:
        sys.exit(f'{path}: no fmt or data chunk')
    kind, channels, rate = struct.unpack('<HHI', fmt[:8])
    bits = struct.unpack('<H', fmt[14:16])[0]
    if kind == 0xFFFE:  # WAVE_FORMAT_EXTENSIBLE: the sub-format's first two bytes
        kind = struct.unpack('<H', fmt[24:26])[0]
    if kind == 3 and bits == 32:
        count = len(body) // 4
        samples = struct.unpack(f'<{count}f', body[:count * 4])
    elif kind == 1 and bits == 16:
        count = len(body) // 2
        samples = [s / 32768.0 for s in struct.unpack(f'<{count}h', body[:count * 2])]
    else:
        sys.exit(f'{path}: format {kind} of {bits} bits not read here')
    frames = count // channels
    return rate, [samples[c:frames * channels:channels] for c in range(channels)], body_at, \
        channels * bits // 8


def main():
    path, what, low, high = sys.argv[1], sys.argv[3], float(sys.argv[4]), float(sys.argv[5])
    start = float(sys.argv[2]) if sys.argv[2] != '-' else 0.0
    rate, chans, body_at, frame_bytes = read(path)
    if what == 'written':
        # The header is written whole at the start: what the file grows by is sound.
        first = max(0, (int(low) - body_at) // frame_bytes)
        last = min(len(chans[0]), max(first, (int(high) - body_at) // frame_bytes))
        level = max((sum(s * s for s in samples[first:last]) / max(1, last - first)) ** 0.5
                    for samples in chans)
        print(f'{(last - first) / rate:.3f} {level:.5f}')
        return
    first = max(0, int((low - start) * rate / 1000))
    last = min(len(chans[0]), int((high - start) * rate / 1000))
    if what == 'level':
        levels = []
        for samples in chans:
            part = samples[first:last]
            levels.append((sum(s * s for s in part) / max(1, len(part))) ** 0.5)
        print(' '.join(f'{level:.5f}' for level in levels))
        return
    window = rate * WINDOW_MS // 1000
    quiet_for = QUIET_MS  # the window starts where nothing sounds yet
    for at in range(first, last - window, window):
        peak = max(max(abs(s) for s in samples[at:at + window]) for samples in chans)
        if peak >= THRESHOLD:
            if quiet_for >= QUIET_MS:
                print(f'{start + at * 1000 / rate:.1f}')
            quiet_for = 0
        else:
            quiet_for += WINDOW_MS


if __name__ == '__main__':
    main()
