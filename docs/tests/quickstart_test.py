#!/usr/bin/env python3
"""Runs the README's quick start as a reader would: its code blocks, in order,
in one shell, from a fresh folder that stands for the top of a clone.

  quickstart_test.py <README.md> <build dir> [section]

The section (default "Quick start") names another page's part to run the same
way, such as the workbench guide's command lines, whose windowed programs run
on Qt's offscreen platform.

A block whose info string names a file after its language ("ini hello.pym")
is that file's content, written where the shell stands at that point; "sh"
blocks are the commands; a "text output" block holds lines the commands must
print (the log's time stamp and task prefix are not compared). The build is
installed into the fresh folder's install/, as demo.sh installs its own.
"""
import os
import re
import signal
import subprocess
import sys
import tempfile

FENCE = re.compile(r'^```(\S*)(?: (\S+))?\s*$')
# The log's time stamp, then a task line's "program:offset[task] ".
PREFIX = re.compile(r'^\d{6} \d{6}\.\d\d (?:\S+:[0-9a-f]{4,}\[\d+\] )?')


def section(text, title):
    m = re.search(r'^## ' + re.escape(title) + r'.*?$(.*?)(?=^## |\Z)', text, re.M | re.S)
    if not m:
        sys.exit('no section "## %s" in the README' % title)
    return m.group(1)


def blocks(text):
    """(language, name, body) of each fenced block, in order."""
    out, lines, i = [], text.split('\n'), 0
    while i < len(lines):
        m = FENCE.match(lines[i])
        i += 1
        if not m or not m.group(1):
            continue
        body = []
        while i < len(lines) and lines[i].rstrip() != '```':
            body.append(lines[i])
            i += 1
        i += 1
        out.append((m.group(1), m.group(2), '\n'.join(body) + '\n'))
    return out


def script_and_expected(parts):
    script, expected = ['set -euo pipefail'], []
    for lang, name, body in parts:
        if lang == 'sh' and not name:
            script.append(body)
        elif lang == 'text' and name == 'output':
            expected += [PREFIX.sub('', l) for l in body.splitlines() if l.strip()]
        elif name:
            script.append("cat > '%s' <<'QUICKSTART_EOF'\n%sQUICKSTART_EOF" % (name, body))
        else:
            sys.exit('a %s block that is neither a command, a file nor an output' % lang)
    return '\n'.join(script) + '\n', expected


def run(script, build, windows):
    with tempfile.TemporaryDirectory(prefix='qel-quickstart-') as tmp:
        clone = os.path.join(tmp, 'clone')
        os.makedirs(clone)
        env = {k: v for k, v in os.environ.items() if not k.startswith('QEL_')}
        installed = subprocess.run(['cmake', '--install', os.path.abspath(build), '--prefix',
                                    os.path.join(clone, 'install')], env=env, text=True,
                                   stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        if installed.returncode != 0:
            return installed.returncode, installed.stdout
        env.update(HOME=tmp, XDG_CONFIG_HOME=os.path.join(tmp, 'config'),
                   XDG_RUNTIME_DIR=os.path.join(tmp, 'run'), QEL_HEADLESS='1')
        if windows:
            env['QT_QPA_PLATFORM'] = 'offscreen'
        os.makedirs(env['XDG_RUNTIME_DIR'], mode=0o700)
        p = subprocess.Popen(['bash', '-c', script], cwd=clone, env=env, text=True,
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                             start_new_session=True)
        try:
            out = p.communicate(timeout=180)[0]
        except subprocess.TimeoutExpired:
            os.killpg(p.pid, signal.SIGKILL)
            return 1, p.communicate()[0] + '\n(timed out)'
        finally:
            try:
                os.killpg(p.pid, signal.SIGKILL)  # a phone left waiting
            except ProcessLookupError:
                pass
        return p.returncode, out


def main():
    readme, build = sys.argv[1], sys.argv[2]
    title = sys.argv[3] if len(sys.argv) > 3 else 'Quick start'
    text = open(readme, encoding='utf-8').read()
    script, expected = script_and_expected(blocks(section(text, title)))
    if not expected:
        sys.exit('the section "%s" shows no output to compare' % title)
    code, out = run(script, build, title != 'Quick start')
    got = [PREFIX.sub('', l) for l in out.splitlines()]
    missing = [l for l in expected if l not in got]
    if code != 0 or missing:
        print('script:\n' + script)
        print('output:\n' + out)
        print('exit code %d; expected lines not printed: %r' % (code, missing))
        return 1
    print('%s ok' % title)
    return 0


if __name__ == '__main__':
    sys.exit(main())
