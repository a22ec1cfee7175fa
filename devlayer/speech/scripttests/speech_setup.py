"""Set-up of the script runner for the speech devices on the simulated board:
the host speech-lhnu8-engine scans one voice channel with an L&H RealSpeak device
and a Nuance 8 recogniser on it, and the analog trunk of its line. The caller
is board_phone.py, which plays the #phone commands on line 1 through the
board's control socket.

Own directives:
  #say WORDS|CONFIDENCE|INTERPRETATION   what the caller says, in order
  #speech NAME TEXT    NAME in the run folder: TEXT spoken by espeak-ng,
                       8 kHz mu-law in whole 10 ms frames (board_phone's
                       "source NAME" plays it)
  #timescale N         the board's time scale (default 20); the audio
                       provider's 1 s of record buffer lasts 1/N s of real
                       time, in which the client must read it
The run folder's prompt.vox is 4,000 bytes of mu-law with neither code of
silence. When the engine ends, the run folder gets what the voice channel
played (transmitted.ulaw), what the caller heard (heard.ulaw) and what the
recogniser read through its audio provider (read.ulaw).
Task lines: error, warning and failure lines included, other "@" lines not."""
import os
import sys

TESTS = os.path.join(os.environ['QEL_SOURCE_DIR'], 'engine', 'telephony', 'tests')
sys.path.insert(0, os.path.join(os.environ['QEL_SOURCE_DIR'], 'engine', 'core', 'tests', 'script_runner'))
sys.path.insert(0, TESTS)
from qel_log import own_line  # noqa: E402
from run_scripts import directives  # noqa: E402
from script_setups import speak  # noqa: E402

DEFAULT_TIME_SCALE = '20'
PROMPT_BYTES = 4000
# Mu-law's two codes of silence: the board keeps only the second.
SILENCE_CODES = (0x7F, 0xFF)
# The board's line plays whole frames of 10 ms (it stretches a last part of
# one): spoken files are padded with silence to a whole number of them.
FRAME_BYTES = 80


class Speech:
    settings = {'Trace': [('Builtins', '1')]}
    per_task = True
    phone_always = False
    timeout = 120

    def prepare(self, tmp, lines, env):
        control = 'qelspeech%d' % os.getpid()
        with open(os.path.join(env['QEL_WINDIR'], 'Velim.INI'), 'w') as f:
            f.write('[Profile]\nPath=Profile\n')
        with open(os.path.join(env['QEL_WINDIR'], 'simboard.ini'), 'w') as f:
            # The recogniser's audio provider streams what the channel hears.
            f.write('[Simulator]\nControl=%s\nTimeScale=%s\n[Board1]\nKind=analog\nChannels=4\nCsp=1,2,3,4\n'
                    % (control, (directives(lines, '#timescale') or [DEFAULT_TIME_SCALE])[0]))
        with open(os.path.join(tmp, 'prompt.vox'), 'wb') as f:
            f.write(bytes(b for b in ((0x10 + i * 7 + i // 251) % 0x100 for i in range(PROMPT_BYTES * 2))
                          if b not in SILENCE_CODES)[:PROMPT_BYTES])
        for l in directives(lines, '#speech'):
            name, _, text = l.partition(' ')
            path = os.path.join(tmp, name)
            speak(text, path)
            with open(path, 'rb') as f:
                audio = f.read()
            audio = audio.replace(bytes([SILENCE_CODES[0]]), bytes([SILENCE_CODES[1]]))
            with open(path, 'wb') as f:
                f.write(audio + bytes([SILENCE_CODES[1]]) * (-len(audio) % FRAME_BYTES))
        build = os.environ['QEL_BUILD_DIR']
        return dict(env, SIM_DIR=tmp, IVR_DIR=tmp, QEL_SPEECH_CAPTURE=tmp, QEL_SIMBOARD_CONTROL=control,
                    QEL_SIMBOARD=os.path.join(env['QEL_WINDIR'], 'simboard.ini'),
                    QEL_LIBPATH=os.path.join(build, 'lib', 'qel'), NUANCE='/opt/nuance',
                    ORVELNUANCE8PACKAGE='/srv/nuance/package', QEL_SPEECH_SAY=';'.join(directives(lines, '#say')))

    def host(self):
        return os.path.join(os.environ['QEL_BUILD_DIR'], 'bin', 'speech-lhnu8-engine')

    def phone(self):
        return [sys.executable, os.path.join(TESTS, 'board_phone.py')]

    def keep(self, text):
        return own_line(text)
