"""Set-up of the script runner for the speech devices on the simulated board:
the host speech-lhnu8-engine scans one voice channel with an L&H RealSpeak device
and a Nuance 8 recogniser on it.

Own directives:
  #say WORDS|CONFIDENCE|INTERPRETATION   what the caller says, in order
Task lines: error, warning and failure lines included, other "@" lines not."""
import os
import sys

sys.path.insert(0, os.path.join(os.environ['QEL_SOURCE_DIR'], 'engine', 'core', 'tests', 'script_runner'))
from qel_log import own_line  # noqa: E402
from run_scripts import directives  # noqa: E402


class Speech:
    settings = {'Trace': [('Builtins', '1')]}
    per_task = True
    phone_always = False
    timeout = 120

    def prepare(self, tmp, lines, env):
        with open(os.path.join(env['QEL_WINDIR'], 'Velim.INI'), 'w') as f:
            f.write('[Profile]\nPath=Profile\n')
        with open(os.path.join(env['QEL_WINDIR'], 'simboard.ini'), 'w') as f:
            # The recogniser's audio provider streams what the channel hears.
            f.write('[Simulator]\nControl=off\nTimeScale=20\n[Board1]\nKind=analog\nChannels=4\nCsp=1,2,3,4\n')
        with open(os.path.join(tmp, 'prompt.vox'), 'wb') as f:
            f.write(b'\xff' * 4000)
        build = os.environ['QEL_BUILD_DIR']
        return dict(env, SIM_DIR=tmp, QEL_SIMBOARD=os.path.join(env['QEL_WINDIR'], 'simboard.ini'),
                    QEL_LIBPATH=os.path.join(build, 'lib', 'qel'), NUANCE='/opt/nuance',
                    ORVELNUANCE8PACKAGE='/srv/nuance/package', QEL_SPEECH_SAY=';'.join(directives(lines, '#say')))

    def host(self):
        return os.path.join(os.environ['QEL_BUILD_DIR'], 'bin', 'speech-lhnu8-engine')

    def keep(self, text):
        return own_line(text)
