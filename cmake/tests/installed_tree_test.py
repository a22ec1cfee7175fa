#!/usr/bin/env python3
"""The installed system, run from the installed tree only.

  installed_tree_test.py <build dir>

Installs the build into a temporary prefix (cmake --install), then with no
variable but QEL_WINDIR (and the sanitizers' own options) and nothing of the
build folder on any path: checks that no installed program or library looks
in the build folder for libraries; compiles and runs two QEL programs in two
engines, one serving the hub and waiting for a message, the other sending
"hi"; declares the hub object by its ProgID in a program and uses a member;
then unregisters the hub's class and shows that the hub plug-in's last
error names the missing class.
"""
import os
import shutil
import socket
import subprocess
import sys
import tempfile

SERVING = r'''dec
  var r : 20, n : 5;
  rll "hubplug.dll";
enddec
program
  pymlog("start ", HubStartServer(%(port)d));
  pymlog("connect ", HubServerConnect("127.0.0.1", %(port)d));
  pymlog("name ", HubSetName("taskA"));
  r = HubMsgGet(50);
  while (r <> 0 and n < 60)
    n++;
    r = HubMsgGet(50);
  endwhile
  pymlog("get ", r);
  pymlog("text ", HubGetMsgString());
endprogram
'''

SENDING = r'''dec
  var r : 20, n : 5;
  rll "hubplug.dll";
enddec
program
  r = HubServerConnect("127.0.0.1", %(port)d);
  while (r <> 0 and n < 100)
    n++;
    sleep(1);
    r = HubServerConnect("127.0.0.1", %(port)d);
  endwhile
  pymlog("connect ", r);
  pymlog("name ", HubSetName("taskB"));
  n = 0;
  r = HubMsgSend("taskA", "hi");
  while (r <> 0 and n < 100)
    n++;
    sleep(1);
    r = HubMsgSend("taskA", "hi");
  endwhile
  pymlog("send ", r);
endprogram
'''

BY_PROGID = r'''dec
  var r : 20;
  object hub : "Halvern.HubObj";
enddec
program
  hub.Log = 1;
  r = hub.Log;
  pymlog("log ", r);
endprogram
'''

NO_CLASS = r'''dec
  rll "hubplug.dll";
enddec
program
  pymlog("name ", HubSetName("lonely"));
  pymlog("error ", HubGetLastError());
  pymlog("why ", HubGetLastErrorString());
endprogram
'''

PYM = '[AutoStart]\nKXProgram1=%s.kx\n[GUI]\nStopIfNoTasks=1\n[RLLs]\nRLL1=hubplug.dll\n[Log]\nUnicode=0\n'


class Failure(Exception):
    pass


def check(ok, what, detail=''):
    if not ok:
        raise Failure(what + ('\n' + detail if detail else ''))


def free_port():
    with socket.socket() as s:
        s.bind(('127.0.0.1', 0))
        return s.getsockname()[1]


class Installed:
    def __init__(self, build, tmp):
        self.build = os.path.realpath(build)
        self.prefix = os.path.join(tmp, 'prefix')
        self.win = os.path.join(tmp, 'win')
        os.makedirs(self.win)
        run_dir = os.path.join(tmp, 'run')
        os.makedirs(run_dir, mode=0o700)
        self.tmp = tmp
        # Only what any program gets, QEL_WINDIR, and the sanitizers' options.
        self.env = {'PATH': '/usr/bin:/bin', 'HOME': tmp, 'XDG_RUNTIME_DIR': run_dir,
                    'XDG_CONFIG_HOME': os.path.join(tmp, 'config'), 'QEL_WINDIR': self.win}
        for name in ('ASAN_OPTIONS', 'LSAN_OPTIONS', 'UBSAN_OPTIONS'):
            if name in os.environ:
                self.env[name] = os.environ[name]

    def install(self):
        env = {k: v for k, v in os.environ.items() if not k.startswith('QEL_')}
        p = subprocess.run(['cmake', '--install', self.build, '--prefix', self.prefix], env=env,
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        check(p.returncode == 0, 'cmake --install failed', p.stdout[-3000:])
        check('Registered: %s/lib/qel/libhubobj.so' % self.prefix in p.stdout,
              'the install did not register the hub object', p.stdout[-2000:])
        for sub in ('bin/engine', 'bin/compiler', 'bin/regsvr32', 'lib/qel/libhubplug.so',
                    'lib/qel/libhubobj.so', 'lib/qel/sim/libsimboard.so', 'share/qel/docs/builtins.md',
                    'share/qel/registry/classes.reg'):
            check(os.path.exists(os.path.join(self.prefix, sub)), 'not installed: ' + sub)

    def no_build_paths(self):
        """No installed ELF file names the build folder in its run path."""
        readelf = shutil.which('readelf')
        if not readelf:
            return
        for top in ('bin', 'lib'):
            for root, _, files in os.walk(os.path.join(self.prefix, top)):
                for f in files:
                    path = os.path.join(root, f)
                    out = subprocess.run([readelf, '-d', path], stdout=subprocess.PIPE,
                                         stderr=subprocess.DEVNULL, text=True).stdout
                    check(self.build not in out, path + ' looks for libraries in the build folder', out)

    def tool(self, name, args, cwd=None, code=0):
        p = subprocess.run([os.path.join(self.prefix, 'bin', name)] + args, cwd=cwd or self.tmp, env=self.env,
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=120)
        check(p.returncode == code, '%s %s gave %d' % (name, ' '.join(args), p.returncode), p.stdout)
        return p.stdout

    def app(self, name, source):
        d = os.path.join(self.tmp, name)
        os.makedirs(d)
        with open(os.path.join(d, name + '.ks'), 'w') as f:
            f.write(source)
        with open(os.path.join(d, 'app.pym'), 'w') as f:
            f.write(PYM % name)
        self.tool('compiler', [name + '.ks', 'app.pym'], cwd=d)
        return d

    def start_engine(self, d):
        return subprocess.Popen([os.path.join(self.prefix, 'bin', 'engine'), 'app.pym'], cwd=d, env=self.env,
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)


def log_of(d):
    with open(os.path.join(d, 'QEL.log'), encoding='latin-1') as f:
        return f.read()


def task_lines(d):
    """What the tasks wrote, without the time stamp and task prefix."""
    out = []
    for line in log_of(d).splitlines():
        parts = line.split(' ', 3)
        if len(parts) == 4 and '[' in parts[2]:
            out.append(parts[3])
    return out


def wait_engine(p, d):
    try:
        out = p.communicate(timeout=120)[0]
    except subprocess.TimeoutExpired:
        p.kill()
        out = p.communicate()[0]
    check(p.returncode == 0, 'the engine in %s gave %s' % (d, p.returncode), out + log_of(d))


def expect_lines(d, lines):
    got = task_lines(d)
    for line in lines:
        check(line in got, 'missing "%s" in %s' % (line, d), log_of(d))


def main():
    build = sys.argv[1]
    with tempfile.TemporaryDirectory(prefix='qel-installed-') as tmp:
        t = Installed(build, tmp)
        t.install()
        t.no_build_paths()
        with open(os.path.join(t.win, 'WYX.INI'), 'w') as f:
            f.write('[Control]\nErrorPopup=No\nLogForce=No\n[NetworkHub]\nHubServerConnectionAttempts=1\n')

        listed = t.tool('regsvr32', ['--list', '--system'])
        hub_line = [l for l in listed.splitlines() if ' Halvern.HubObj' in l]
        check(hub_line and hub_line[0].endswith(' %s/lib/qel/libhubobj.so' % t.prefix),
              'the installation\'s classes do not hold the hub object', listed)

        port = free_port()
        serving = t.app('serving', SERVING % {'port': port})
        sending = t.app('sending', SENDING % {'port': port})
        a, b = t.start_engine(serving), t.start_engine(sending)
        wait_engine(a, serving)
        wait_engine(b, sending)
        expect_lines(serving, ['start 0', 'connect 0', 'name 0', 'get 0', 'text hi'])
        expect_lines(sending, ['connect 0', 'name 0', 'send 0'])

        progid = t.app('progid', BY_PROGID)
        p = t.start_engine(progid)
        wait_engine(p, progid)
        expect_lines(progid, ['log 1'])

        t.tool('regsvr32', ['/u', '--system', os.path.join(t.prefix, 'lib/qel/libhubobj.so')])
        noclass = t.app('noclass', NO_CLASS)
        p = t.start_engine(noclass)
        wait_engine(p, noclass)
        expect_lines(noclass, ['name -1', 'error 340'])
        why = [l for l in task_lines(noclass) if l.startswith('why ')]
        check(why and 'Halvern.HubObj' in why[0] and 'is not registered' in why[0],
              'HubGetLastErrorString does not name the missing class', log_of(noclass))
    print('The installed tree runs on its own')
    return 0


if __name__ == '__main__':
    try:
        sys.exit(main())
    except Failure as e:
        print('FAIL:', e)
        sys.exit(1)
