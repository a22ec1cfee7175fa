#!/usr/bin/env python3
"""Writes the IVR demo's audio into a folder:
make_audio.py [--speech] DIR [LONG_SECONDS]

greeting.wav  the greeting, 8 kHz 16-bit mono: with --speech spoken by
              espeak-ng, else a three-note chime (the tests' fixed-length
              audio)
caller.wav    the caller's "voice" the simulated line records from
caller.raw    the same as bare samples, for the simulated board's callers
digits.ipf    indexed prompt file: prompt d+1 says digit d, 16-bit linear
              at 8 kHz: with --speech its word spoken by espeak-ng, else
              its keypad tone pair
long.wav      only with LONG_SECONDS: a tone of that length
"""
import math
import os
import struct
import subprocess
import sys
import tempfile
import wave

RATE = 8000
KEYPAD = {'1': (697, 1209), '2': (697, 1336), '3': (697, 1477), '4': (770, 1209),
          '5': (770, 1336), '6': (770, 1477), '7': (852, 1209), '8': (852, 1336),
          '9': (852, 1477), '0': (941, 1336)}


def tone(freqs, seconds, level=0.3, fade=0.02):
    n = int(RATE * seconds)
    ramp = max(1, int(RATE * fade))
    out = []
    for i in range(n):
        env = min(1.0, i / ramp, (n - 1 - i) / ramp)
        v = sum(math.sin(2 * math.pi * f * i / RATE) for f in freqs) / len(freqs)
        out.append(int(32767 * level * env * v))
    return out


def silence(seconds):
    return [0] * int(RATE * seconds)


def pcm(samples):
    return struct.pack('<%dh' % len(samples), *samples)


def write_wav(path, samples):
    with wave.open(path, 'wb') as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(pcm(samples))


def voice(seconds):
    """A gliding two-formant sound with a syllable rhythm."""
    out = []
    for i in range(int(RATE * seconds)):
        t = i / RATE
        pitch = 140 + 30 * math.sin(2 * math.pi * 0.7 * t)
        syllable = 0.5 + 0.5 * math.sin(2 * math.pi * 3.0 * t)
        v = 0.6 * math.sin(2 * math.pi * pitch * t) + 0.3 * math.sin(2 * math.pi * 3.2 * pitch * t)
        out.append(int(32767 * 0.35 * syllable * v))
    return out


GREETING = 'Welcome. Please key in up to four digits, then press hash.'
WORDS = ['zero', 'one', 'two', 'three', 'four', 'five', 'six', 'seven', 'eight', 'nine']


def speak(text):
    """espeak-ng's speech of the text as 8 kHz samples, silence trimmed at
    both ends (sox resamples and trims)."""
    with tempfile.TemporaryDirectory() as tmp:
        spoken, narrow = os.path.join(tmp, 'spoken.wav'), os.path.join(tmp, 'narrow.wav')
        subprocess.run(['espeak-ng', '-v', 'en', '-s', '165', '-w', spoken, text], check=True)
        subprocess.run(['sox', spoken, '-r', str(RATE), '-b', '16', '-c', '1', narrow,
                        'silence', '1', '0.01', '0.5%', 'reverse', 'silence', '1', '0.01', '0.5%', 'reverse'],
                       check=True)
        with wave.open(narrow, 'rb') as w:
            data = w.readframes(w.getnframes())
    return list(struct.unpack('<%dh' % (len(data) // 2), data))


def write_ipf(path, prompts):
    blobs = [pcm(p) for p in prompts]
    header = struct.pack('<6I', len(blobs), RATE, len(blobs), 0, sum(len(b) for b in blobs), 0)
    pos = 24 + 12 * len(blobs)
    directory = b''
    for b in blobs:
        directory += struct.pack('<3I', pos, len(b), 0)
        pos += len(b)
    with open(path, 'wb') as f:
        f.write(header + directory + b''.join(blobs))


def main():
    args = sys.argv[1:]
    speech = args[:1] == ['--speech']
    if speech:
        args = args[1:]
    folder = args[0]
    os.makedirs(folder, exist_ok=True)
    if speech:
        greeting = speak(GREETING) + silence(0.2)
        digits = [speak(WORDS[d]) + silence(0.1) for d in range(10)]
    else:
        greeting = tone([523.25], 0.25) + tone([659.25], 0.25) + tone([783.99], 0.5) + silence(0.2)
        digits = [tone(KEYPAD[d], 0.3) + silence(0.1) for d in '0123456789']
    write_wav(os.path.join(folder, 'greeting.wav'), greeting)
    caller = voice(2.0)
    write_wav(os.path.join(folder, 'caller.wav'), caller)
    with open(os.path.join(folder, 'caller.raw'), 'wb') as f:
        f.write(pcm(caller))
    write_ipf(os.path.join(folder, 'digits.ipf'), digits)
    if len(args) > 1:
        write_wav(os.path.join(folder, 'long.wav'), tone([440], float(args[1]), fade=0.5))


main()
