"""The caller of a script case: its #phone commands handed to the phone
program one by one on its standard input, in order.

A command "wait suspended BUILTIN [N]" is the runner's own: the commands
after it wait until the engine's log shows the N-th suspension (1 when not
given) of a task in BUILTIN ("@B BUILTIN(...) Task is suspending", so the
case traces builtins). A ring thus comes once a task waits for a call
("wait suspended TrunkWaitCall"), not after a time that a loaded machine
may not keep. The phone keeps its line until the engine has ended: its
input is closed then, which ends it.
"""
import re
import subprocess
import threading
import time

STEP = re.compile(r'wait suspended (\w+)(?: (\d+))?$')
POLL_SECONDS = 0.02


def suspensions(log_path, builtin):
    """How many times the log shows a task suspending in the builtin."""
    try:
        data = open(log_path, 'rb').read()
    except FileNotFoundError:
        return 0
    text = data.decode('utf-16-le', 'replace') if data.startswith(b'\xff\xfe') else data.decode('latin-1')
    return len(re.findall(r'@B %s\(.*\) Task is suspending' % re.escape(builtin), text))


class PhoneFeed:
    def __init__(self, phone, commands, log_path, limit):
        self.phone, self.commands, self.log_path, self.limit = phone, commands, log_path, limit
        self.problem = None
        self.at = None  # the command being handed over or waited for
        self.ended = threading.Event()
        self.output = []
        self.threads = [threading.Thread(target=self._feed, daemon=True),
                        threading.Thread(target=lambda: self.output.append(phone.stdout.read()), daemon=True)]
        for t in self.threads:
            t.start()

    def _wait(self, builtin, count):
        deadline = time.monotonic() + self.limit
        while suspensions(self.log_path, builtin) < count:
            ended = self.ended.is_set()
            if ended or time.monotonic() >= deadline:
                self.problem = ('%s before the phone saw suspension %d of a task in %s() '
                                '(its "@B %s(...) Task is suspending" line); the log has %d'
                                % ('the engine ended' if ended else '%d s passed' % self.limit, count, builtin,
                                   builtin, suspensions(self.log_path, builtin)))
                return False
            time.sleep(POLL_SECONDS)
        return True

    def _feed(self):
        try:
            for command in self.commands:
                self.at = command
                step = STEP.match(command)
                if step:
                    if not self._wait(step.group(1), int(step.group(2) or 1)):
                        break
                    continue
                self.phone.stdin.write(command + '\n')
                self.phone.stdin.flush()
            self.at = None
            self.ended.wait()
        except OSError:  # the phone failed a command and ended
            pass
        finally:
            try:
                self.phone.stdin.close()
            except OSError:
                pass

    def where(self):
        """What the phone was at, for a case that did not end."""
        return 'the phone was at "%s"' % self.at if self.at else 'the phone had done all its commands'

    def finish(self, timeout=30):
        """Once the engine has ended: the phone's output, its exit status
        (None when it did not end in time)."""
        self.ended.set()
        self.threads[0].join()
        try:
            code = self.phone.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            code = None
        self.threads[1].join(1)
        return ''.join(self.output), code

