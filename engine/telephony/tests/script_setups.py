"""Set-ups of the script runner (engine/core/tests/script_runner) for the
telephony builtins: a simulated telephone line, and the simulated devices."""
import os
import re
import struct
import subprocess
import sys
import tempfile
import wave

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'core', 'tests',
                                'script_runner'))
from qel_log import own_line  # noqa: E402
from run_scripts import add_settings, bin_path, directives, write_ini  # noqa: E402

EXAMPLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', '..', 'examples', 'ivr')

# The device layer's own error texts: their wording is the layer's.
LAYER_ERROR = re.compile(r'^@[EFW] .*(Velim Resource Manager error:|\(\d+ \S+:\d+\)$)')


class Line:
    """The engine host on the simulated line, with phonesim as the caller
    (started for every case). The run folder's audio/ holds greeting.wav,
    caller.wav (what a recording reads), long.wav (a 30 s tone) and
    digits.ipf (language English).

    Own directives:
      #velim [Sec] Key=V   a setting for Velim.INI
    Task lines: error, warning and failure lines included, other "@" trace
    lines and the device layer's own errors not; the lines of all tasks
    together are compared with the case's #> lines."""
    settings = {}
    per_task = False
    phone_always = True
    timeout = 120

    def prepare(self, tmp, lines, env):
        audio = os.path.join(tmp, 'audio')
        subprocess.run([sys.executable, os.path.join(EXAMPLES, 'make_audio.py'), audio, '30'], check=True)
        sections = {'Profile': [('Path', 'Profile')],
                    'WaveDevice': [('Backend', 'file'), ('OutputFile', os.path.join(tmp, 'played.wav')),
                                   ('InputFile', os.path.join(audio, 'caller.wav'))]}
        write_ini(os.path.join(env['QEL_WINDIR'], 'Velim.INI'), add_settings(sections, directives(lines, '#velim')))
        env = dict(env, IVR_AUDIO=audio, IVR_DIR=tmp)
        subprocess.run([bin_path('ivr-profile'), os.path.join(audio, 'digits.ipf'),
                        os.path.join(EXAMPLES, 'digits.lang')], check=True, env=env, timeout=60)
        return env

    def host(self):
        return bin_path('engine')

    def keep(self, text):
        return own_line(text) and not LAYER_ERROR.match(text)


class BoardLine(Line):
    """The same scripts on line 1 of the simulated board: the profile comes
    from the board scan (analog trunk, voice channel, and the technologies
    named in #techs), the caller is board_phone.py, which plays the #phone
    commands through the board's control socket.

    Own directives:
      #velim [Sec] Key=V   a setting for Velim.INI
      #profile KEY=VALUE   a profile line (profcli's form) after the scan
      #techs NAME ...      more technologies the scan keeps
      #speech NAME TEXT    NAME in the run folder: TEXT spoken by espeak-ng,
                           8 kHz mu-law (board_phone's "source NAME" plays it)
    Its variant is "board" (#>[board] lines): what the board's devices do
    otherwise than the simulated telephone's (technology names; no
    played.wav, as the board plays into the line; the trunk finds calls
    without a media device, which a task opens at its first media function)."""
    variant = 'board'
    phone_always = False
    scanned = ('R4DxMedia', 'R4AgTrunk')
    left_out = ('R4FxFax', 'WaveMedia', 'SimTrunk', 'SimMedia', 'SapiTTS', 'Sapi5TTS', 'Sapi5VR', 'SWVR', 'SPVR',
                'OsrVR', 'Nu8VR', 'NuVR', 'NuTTS', 'LHTTS')
    # The caller's number and name reach the trunk; dialling gives the board
    # time to hang up between calls.
    profile = ('\\Techs[R4AgTrunk]\\Devs[0]\\ANISupported=true',
               '\\Techs[R4AgTrunk]\\Devs[0]\\DNISSupported=true',
               '\\Techs[R4AgTrunk]\\Devs[0]\\OnHookDelayMs=200')

    def prepare(self, tmp, lines, env):
        audio = os.path.join(tmp, 'audio')
        subprocess.run([sys.executable, os.path.join(EXAMPLES, 'make_audio.py'), audio, '30'], check=True)
        control = 'qelscript%d' % os.getpid()
        keep = set(self.scanned) | {w for l in directives(lines, '#techs') for w in l.split()}
        win = env['QEL_WINDIR']
        with open(os.path.join(win, 'Velim.INI'), 'w') as f:
            f.write('[Profile]\nPath=Profile\n[ProfileExcludeTechnologies]\n')
            f.write(''.join(t + '\n' for t in self.left_out if t not in keep))
            for l in directives(lines, '#velim'):
                f.write('[%s]\n%s=%s\n' % re.match(r'\[(\w+)\] (\w+)=(.*)$', l).groups())
        write_ini(os.path.join(win, 'simboard.ini'),
                  {'Simulator': [('Control', control)], 'Board1': [('Kind', 'analog'), ('Channels', '4')]})
        for l in directives(lines, '#speech'):
            name, _, text = l.partition(' ')
            speak(text, os.path.join(tmp, name))
        keys = os.path.join(tmp, 'profile.txt')
        with open(keys, 'w') as f:
            f.write('\\IPFCount=1\n\\IPFs[0]\\IPFName=digits\n\\IPFs[0]\\IPFFile=%s\n'
                    '\\IPFs[0]\\AudioFormatCoding=Linear\n\\IPFs[0]\\AudioFormatSamplesPerSecond=8000\n'
                    '\\IPFs[0]\\AudioFormatBitsPerSample=16\n\\IPFs[0]\\AudioFormatChannelCount=1\n'
                    '\\LanguageCount=1\n\\Languages[0]\\LanguageName=English\n\\Languages[0]\\LanguageFile=%s\n'
                    % (os.path.join(audio, 'digits.ipf'), os.path.join(EXAMPLES, 'digits.lang')))
            f.write(''.join(l + '\n' for l in self.profile + tuple(directives(lines, '#profile'))))
        env = dict(env, IVR_AUDIO=audio, IVR_DIR=tmp, QEL_SIMBOARD_CONTROL=control,
                   QEL_LIBPATH=os.path.join(os.environ['QEL_BUILD_DIR'], 'lib', 'qel'))
        for args in (['-S'], ['-C', keys]):
            r = subprocess.run([bin_path('profcli')] + args, env=env, cwd=tmp, capture_output=True, text=True,
                               timeout=60)
            if r.returncode != 0:
                raise RuntimeError('profcli %s: %s%s' % (' '.join(args), r.stdout, r.stderr))
        return env

    def phone(self):
        return [sys.executable, os.path.join(os.path.dirname(os.path.abspath(__file__)), 'board_phone.py')]


class FullDisk:
    """A set-up's line with the run folder's full/ on a tmpfs of a few KiB
    (#fullfs KiB, 8 by default), mounted in a mount namespace of the
    engine's own (unshare -m), so nothing stays mounted after the run. The
    layer's own error lines are kept: the script's failures show them."""
    MOUNT = 'mount -t tmpfs -o size=%sk tmpfs full && exec "$@"'

    def unavailable(self):
        with tempfile.TemporaryDirectory(prefix='qel-tmpfs-') as probe:
            os.makedirs(os.path.join(probe, 'full'))
            r = subprocess.run(['unshare', '-m', '--propagation', 'private', 'sh', '-c', self.MOUNT % 4, 'sh', 'true'],
                               cwd=probe, capture_output=True, text=True)
        if r.returncode != 0:
            return 'no small tmpfs here (unshare -m and mount need root): ' + r.stderr.strip()
        return None

    def prepare(self, tmp, lines, env):
        os.makedirs(os.path.join(tmp, 'full'))
        self.size = (directives(lines, '#fullfs') or ['8'])[0]
        return super().prepare(tmp, lines, env)

    def host(self):
        return ['unshare', '-m', '--propagation', 'private', 'sh', '-c', self.MOUNT % self.size, 'sh',
                bin_path('engine')]

    def keep(self, text):
        return own_line(text)


class FullDiskLine(FullDisk, Line):
    """The simulated telephone's line, its recordings going to a full tmpfs."""


class FullDiskBoardLine(FullDisk, BoardLine):
    """Line 1 of the simulated board, its recordings going to a full tmpfs."""


class GcSpanLine(BoardLine):
    """The same scripts on time slot 1 of a simulated ISDN span on an E1: the scan keeps
    the call-control trunk and the voice channel (its media), the caller is
    gc_phone.py (board_phone's commands on the slot's line device). The
    call-control trunk opens its media with the call, as the simulated
    telephone's trunk does: the analog line's variant lines do not apply."""
    variant = None
    scanned = ('R4DxMedia', 'R4GcTrunk')
    left_out = BoardLine.left_out + ('R4AgTrunk',)
    profile = ('\\Techs[R4GcTrunk]\\Devs[0]\\ANISupported=true',
               '\\Techs[R4GcTrunk]\\Devs[0]\\DNISSupported=true')

    def prepare(self, tmp, lines, env):
        # BoardLine's own ini names its analog board; this one wins. The scan
        # needs no control socket, the engine's board the one the caller uses.
        span = os.path.join(tmp, 'simboard-span.ini')
        self.write_span(span, 'off')
        env = super().prepare(tmp, lines, dict(env, QEL_SIMBOARD=span))
        self.write_span(span, env['QEL_SIMBOARD_CONTROL'])
        return env

    @staticmethod
    def write_span(path, control):
        write_ini(path, {'Simulator': [('Control', control)],
                         'Board1': [('Kind', 'digital'), ('Span', 'isdn'), ('Channels', '30')]})

    def phone(self):
        return [sys.executable, os.path.join(os.path.dirname(os.path.abspath(__file__)), 'gc_phone.py')]


def speak(text, path):
    """TEXT spoken by espeak-ng into PATH as 8 kHz mu-law bytes."""
    wav = path + '.wav'
    subprocess.run(['espeak-ng', '-v', 'en-us', '-w', wav, text], check=True)
    subprocess.run(['sox', wav, '-r', '8000', '-c', '1', '-t', 'raw', '-e', 'mu-law', '-b', '8', path], check=True)
    os.remove(wav)

def tiff_bytes(pages):
    """A little-endian bilevel TIFF: each page 8 x 8 pixels, one strip."""
    out = bytearray(b'II*\x00\x00\x00\x00\x00')
    offsets = []
    for p in range(pages):
        strip = len(out)
        out += bytes([p] * 8)
        ifd = len(out)
        offsets.append(ifd)
        tags = [(256, 3, 8), (257, 3, 8), (258, 3, 1), (259, 3, 1), (262, 3, 0),
                (273, 4, strip), (277, 3, 1), (278, 3, 8), (279, 4, 8)]
        out += struct.pack('<H', len(tags))
        for tag, typ, val in tags:
            out += struct.pack('<HHI', tag, typ, 1) + (struct.pack('<HH', val, 0) if typ == 3
                                                      else struct.pack('<I', val))
        out += b'\x00\x00\x00\x00'
    struct.pack_into('<I', out, 4, offsets[0] if offsets else 0)
    for a, b in zip(offsets, offsets[1:]):
        count = struct.unpack_from('<H', out, a)[0]
        struct.pack_into('<I', out, a + 2 + 12 * count, b)
    return bytes(out)


def board_chassis(conferences):
    """The simulated board of the conference variants: voice channels on one
    digital board, fax resources on another (a conference joins them as
    separate parties; no analog front end restricts what they listen to) and
    a CNF or DCB conferencing board."""
    conference = ([('Kind', 'conference'), ('Style', 'cnf'), ('Conferences', '2'), ('Parties', '8')]
                  if conferences == 'cnf' else
                  [('Kind', 'conference'), ('Style', 'dcb'), ('Dsps', '1'), ('Resources', '16')])
    return {'Simulator': [('Control', 'off'), ('TimeScale', '10')],
            'Board1': [('Kind', 'digital'), ('Span', 't1')],
            'Board2': [('Kind', 'digital'), ('Span', 't1'), ('FaxChannels', '4')],
            'Board3': conference}


def station_chassis(control):
    """The simulated board of the station variant: one MSI board of four
    stations, its control socket named 'control'."""
    return {'Simulator': [('Control', control), ('TimeScale', '10')],
            'Board1': [('Kind', 'msi'), ('Channels', '4'), ('Resources', '8')]}


class Devices:
    """The engine host with the simulated conference, fax, text-to-speech and
    recognition devices (sim-engine), builtins traced. Scripts find the run
    folder in SIM_DIR.

    Own directives:
      #velim [Sec] Key=V  a setting for Velim.INI
      #vr TEXT            a line of the recogniser's results file, in order
      #devices COUNTS     the simulated devices, as "conf=0 listenconf=1 ..."
                          ("trunk=1": the simulated telephone's trunk as well)
      #tiff NAME PAGES    a TIFF file of that many pages in the run folder
      #text NAME TEXT     a text file in the run folder
    With QEL_SIM_CONF_BOARD set to cnf or dcb the media, fax and conference
    devices are those of the simulated board instead (board_chassis); with
    msi the trunks are its MSI stations (station_chassis).
    Task lines: error, warning and failure lines included, other "@" lines
    not; each task's lines are compared with its own program's #> lines."""
    settings = {'Trace': [('Builtins', '1')]}
    per_task = True
    phone_always = False
    timeout = 120
    board = None

    def prepare(self, tmp, lines, env):
        with open(os.path.join(env['QEL_WINDIR'], 'Velim.INI'), 'w') as f:
            f.write('[Profile]\nPath=Profile\n[WaveDevice]\nBackend=file\nOutputFile=%s\n'
                    'InputFile=%s\n[SimVR]\nResultFile=%s\n' % (
                        os.path.join(tmp, 'played.wav'), os.path.join(tmp, 'caller.wav'),
                        os.path.join(tmp, 'results.txt')))
            for l in directives(lines, '#velim'):
                f.write('[%s]\n%s=%s\n' % re.match(r'\[(\w+)\] (\w+)=(.*)$', l).groups())
        with open(os.path.join(tmp, 'results.txt'), 'w') as f:
            f.write(''.join(l + '\n' for l in directives(lines, '#vr')))
        for l in directives(lines, '#tiff'):
            name, pages = l.split()
            open(os.path.join(tmp, name), 'wb').write(tiff_bytes(int(pages)))
        for l in directives(lines, '#text'):
            name, _, text = l.partition(' ')
            open(os.path.join(tmp, name), 'w').write(text)
        with wave.open(os.path.join(tmp, 'caller.wav'), 'wb') as w:
            w.setnchannels(1)
            w.setsampwidth(2)
            w.setframerate(8000)
            w.writeframes(b'\x00\x00' * 8000)
        devices = directives(lines, '#devices')
        board = self.board or os.environ.get('QEL_SIM_CONF_BOARD')
        if board == 'msi':
            control = 'qelscript%d' % os.getpid()
            write_ini(os.path.join(env['QEL_WINDIR'], 'simboard.ini'), station_chassis(control))
            env = dict(env, QEL_SIMBOARD_CONTROL=control)
        elif board:
            write_ini(os.path.join(env['QEL_WINDIR'], 'simboard.ini'), board_chassis(board))
        if board:
            devices.append('board=' + board)
        return dict(env, SIM_DIR=tmp, QEL_SIM_DEVICES=' '.join(devices),
                    QEL_LIBPATH=os.path.join(os.environ['QEL_BUILD_DIR'], 'lib', 'qel'))

    def host(self):
        return bin_path('sim-engine')

    def keep(self, text):
        return own_line(text)


class Stations(Devices):
    """The same host with the simulated board's MSI stations as its trunks
    (station_chassis); the caller is station_phone.py, which plays the
    #phone commands on the stations' telephones through the board's control
    socket."""
    board = 'msi'

    def phone(self):
        return [sys.executable, os.path.join(os.path.dirname(os.path.abspath(__file__)), 'station_phone.py')]


def pattern(count, seed):
    """Bytes that differ from those of another seed."""
    return bytes((i * seed + seed) % 251 for i in range(count))


def ipf_bytes(slots, sizes):
    """An indexed prompt file: header, directory, then prompt n's audio as
    pattern(size, n + 1)."""
    at = 24 + 12 * slots
    directory, audio = b'', b''
    for n, size in enumerate(sizes):
        directory += struct.pack('<III', at + len(audio), size, 0)
        audio += pattern(size, n + 2)
    directory += b'\x00' * (12 * slots - len(directory))
    return struct.pack('<IIIIII', slots, 8000, len(sizes), 0, at + len(audio), 0) + directory + audio


class Board:
    """The engine test host on the simulated board, whose chassis the case
    gives with its own directives:
      #simboard [Sec] Key=V   a line of simboard.ini (none: the default chassis)
      #bytes NAME COUNT       a file of COUNT bytes of a fixed pattern
      #pack NAME FORMAT V...  a file of the values packed by Python's struct
      #ipf NAME SLOTS SIZE... an indexed prompt file: SLOTS directory slots,
                              prompts 1, 2, ... of those sizes, each of its
                              own pattern
      #text NAME TEXT         a text file (PR.PAR)
      #tiff NAME PAGES        a TIFF file of that many pages
    Every stamped line up to the closing banner is a task line."""
    settings = {}
    per_task = False
    phone_always = False
    timeout = 60

    def prepare(self, tmp, lines, env):
        rows = directives(lines, '#simboard')
        if rows:
            sections = add_settings({'Simulator': [('Control', 'off')]}, rows)
            write_ini(os.path.join(env['QEL_WINDIR'], 'simboard.ini'), sections)
        for l in directives(lines, '#bytes'):
            name, count = l.split()
            open(os.path.join(tmp, name), 'wb').write(pattern(int(count), 7))
        for l in directives(lines, '#pack'):
            name, fmt, *values = l.split()
            open(os.path.join(tmp, name), 'wb').write(struct.pack(fmt, *map(int, values)))
        for l in directives(lines, '#ipf'):
            name, slots, *sizes = l.split()
            open(os.path.join(tmp, name), 'wb').write(ipf_bytes(int(slots), [int(n) for n in sizes]))
        for l in directives(lines, '#text'):
            name, _, text = l.partition(' ')
            open(os.path.join(tmp, name), 'w').write(text.replace('\\n', '\n'))
        for l in directives(lines, '#tiff'):
            name, pages = l.split()
            open(os.path.join(tmp, name), 'wb').write(tiff_bytes(int(pages)))
        return env

    def host(self):
        return os.environ['QEL_ENGINE_TESTHOST']

    def keep(self, text):
        return True


class Speech:
    """The speech host on the simulated board (every channel with continuous
    speech processing) and the simulated speech engines, builtins traced.
    Scripts find the run folder in SIM_DIR; prompt.wav there is a second of
    8 kHz mu-law quiet.

    Own directives:
      #say TEXT|CONFIDENCE|INTERPRETATION   what the caller says next
      #fail FUNCTION|STATUS|COUNT           an engine call that fails, COUNT times
      #board STEP         a step of the board's scenario script
      #simboard [Sec] Key=V   a line of simboard.ini
    Task lines: error, warning and failure lines included, other "@" lines
    not; each task's lines are compared with its own program's #> lines."""
    settings = {'Trace': [('Builtins', '1')]}
    per_task = True
    phone_always = False
    timeout = 180

    def prepare(self, tmp, lines, env):
        sections = add_settings({'Simulator': [('Control', 'off')],
                                 'Board1': [('Kind', 'analog'), ('Channels', '4'), ('Csp', 'all')]},
                                directives(lines, '#simboard'))
        write_ini(os.path.join(env['QEL_WINDIR'], 'simboard.ini'), sections)
        write_ini(os.path.join(env['QEL_WINDIR'], 'Velim.INI'), {'Profile': [('Path', 'Profile')]})
        audio = b'\xfe' * 8000
        fmt = struct.pack('<HHIIHH', 7, 1, 8000, 8000, 1, 8)
        with open(os.path.join(tmp, 'prompt.wav'), 'wb') as f:
            f.write(b'RIFF' + struct.pack('<I', 4 + 8 + len(fmt) + 8 + len(audio)) + b'WAVE' +
                    b'fmt ' + struct.pack('<I', len(fmt)) + fmt + b'data' + struct.pack('<I', len(audio)) + audio)
        return dict(env, SIM_DIR=tmp, QEL_SPEECH_SAY='\n'.join(directives(lines, '#say')),
                    QEL_SPEECH_FAIL='\n'.join(directives(lines, '#fail')),
                    QEL_SPEECH_BOARD='\n'.join(directives(lines, '#board')),
                    QEL_LIBPATH=os.path.join(os.environ['QEL_BUILD_DIR'], 'lib', 'qel'))

    def host(self):
        return bin_path('speech-engine')

    def keep(self, text):
        return own_line(text)
