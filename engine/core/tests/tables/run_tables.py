#!/usr/bin/python3
"""Scripts on tables, end to end: tables made and read back by python3-dbf,
and appends of several engine processes and tasks to one shared table.

Needs QEL_COMPILER and QEL_ENGINE_TESTHOST; the dbf module of Debian's python3.
"""
import datetime
import fcntl
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time

import dbf

STAMP = re.compile(r'^\d{6} \d{6}\.\d\d \S+:[0-9a-f]{4,}\[\d+\] (.*)$')
COMPILER = os.environ['QEL_COMPILER']
HOST = os.environ['QEL_ENGINE_TESTHOST']
LOCK_BASE = 1000000000


class Engine:
    """One engine process in its own folder, running the given programs."""

    def __init__(self, root, name, programs, pym_extra=''):
        self.dir = os.path.join(root, name)
        os.makedirs(os.path.join(self.dir, 'win'))
        os.makedirs(os.path.join(self.dir, 'run'), mode=0o700)
        with open(os.path.join(self.dir, 'win', 'QEL.INI'), 'w') as f:
            f.write('[Compatibility]\nUseShortKxNames=1\n')
        lines = ['[GUI]', 'StopIfNoTasks=1', '[AutoStart]']
        lines += ['KXProgram%d=%s.kx' % (i + 1, p) for i, p in enumerate(programs)]
        with open(os.path.join(self.dir, 'app.pym'), 'w') as f:
            f.write('\n'.join(lines) + '\n' + pym_extra)
        self.env = dict(os.environ, QEL_WINDIR=os.path.join(self.dir, 'win'),
                        QEL_RUNDIR=os.path.join(self.dir, 'run'))
        for p, src in programs.items():
            with open(os.path.join(self.dir, p + '.ks'), 'w') as f:
                f.write(src)
            c = subprocess.run([COMPILER, p + '.ks', 'app.pym'], cwd=self.dir, env=self.env,
                               capture_output=True, text=True, timeout=60)
            if c.returncode:
                raise SystemExit('compile failed: ' + c.stdout + c.stderr)

    def start(self):
        return subprocess.Popen([HOST, 'app.pym'], cwd=self.dir, env=self.env,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)

    def text(self):
        data = open(os.path.join(self.dir, 'QEL.log'), 'rb').read()
        text = data.decode('utf-16-le') if data.startswith(b'\xff\xfe') else data.decode('latin-1')
        return text.replace('\ufeff', '').replace('\r', '')

    def lines(self):
        out = []
        for line in self.text().split('\n'):
            m = STAMP.match(line)
            if m and m.group(1).startswith('QEL '):
                break  # the engine's stop lines follow
            if m:
                out.append(m.group(1))
        return out


def run(engines):
    procs = [e.start() for e in engines]
    for p in procs:
        out, err = p.communicate(timeout=240)
        if p.returncode:
            raise AssertionError('engine exit %d: %s' % (p.returncode, err.decode()))


def check(cond, what):
    if not cond:
        raise AssertionError(what)


def case_dbf_roundtrip(root):
    path = os.path.join(root, 'people.dbf')
    t = dbf.Table(path, 'name C(8); qty N(6,2); when D; ok L', dbf_type='db3', codepage='cp1252')
    t.open(dbf.READ_WRITE)
    for row in [('ANNA', 1.5, datetime.date(2024, 1, 31), True), ('BERT', 12, datetime.date(2023, 12, 1), False),
                ('CARL', 3.25, datetime.date(2022, 6, 15), True)]:
        t.append(row)
    t.close()
    src = '''dec var bd:5, rd:5; enddec
program
  bd = db_open("%s", 0, 0);
  pymlog("n ", db_nrecs(bd), " f ", db_nfields(bd), " ", db_fname(bd, 1), " ", db_fwidth(bd, "QTY"));
  rd = db_get(bd, 2);
  pymlog(db_fget(rd, "NAME"), "|", db_fget(rd, "QTY"), "|", db_fget(rd, "WHEN"), "|", db_fget(rd, "OK"));
  pymlog(db_fput(rd, "QTY", "-5"));
  db_fput(rd, "NAME", "CHANGED");
  db_fput(rd, "QTY", " 99.25");
  db_rls(rd);
  rd = db_get(bd, 3);
  db_fput(rd, -1, "*");
  db_rls(rd);
  rd = db_append(bd);
  db_fput(rd, "NAME", "NEW");
  db_fput(rd, "QTY", "  7.00");
  db_fput(rd, "WHEN", "20251224");
  db_fput(rd, "OK", "T");
  db_rls(rd);
  pymlog(db_close(bd));
endprogram
''' % path
    e = Engine(root, 'rt', {'rt': src})
    run([e])
    got = e.lines()
    want = ['n 3 f 4 QTY 6', 'BERT| 12.00|20231201|F',
            '@F db_fput(0,QTY,-5): 140 Field QTY is type N',
            '-20', '0']
    check(got == want, 'log lines %r, expected %r' % (got, want))
    t = dbf.Table(path)
    t.open(dbf.READ_ONLY)
    rows = [(r.name.strip(), float(r.qty), r.when, r.ok, dbf.is_deleted(r)) for r in t]
    t.close()
    check(rows == [('ANNA', 1.5, datetime.date(2024, 1, 31), True, False),
                   ('CHANGED', 99.25, datetime.date(2023, 12, 1), False, False),
                   ('CARL', 3.25, datetime.date(2022, 6, 15), True, True),
                   ('NEW', 7.0, datetime.date(2025, 12, 24), True, False)], 'python3-dbf read %r' % rows)


def empty_table(path, fields):
    """A header-only table written from the layout (no python3-dbf)."""
    reclen = 1 + sum(w for _, _, w in fields)
    head = struct.pack('<B3BIHH20x', 3, 125, 1, 1, 0, 32 * len(fields) + 33, reclen)
    for name, typ, width in fields:
        head += struct.pack('<11sc4xBB14x', name.encode(), typ.encode(), width, 0)
    open(path, 'wb').write(head + b'\r')


def append_program(path, tag, count):
    return '''dec var bd:5, rd:5, i:6, tries:8; enddec
program
  bd = db_open("%s", 0, 1);
  for (i = 1; i <= %d; i += 1)
    rd = db_append(bd);
    while (rd < 0)
      tries++;
      rd = db_append(bd);
    endwhile
    db_fput(rd, "TAG", "%s");
    db_fput(rd, "SEQ", i);
    db_rls(rd);
  endfor
  pymlog("%s done ", db_close(bd));
endprogram
''' % (path, count, tag, tag)


def case_table_made_by_script(root):
    path = os.path.join(root, 'made.dbf')
    empty_table(path, [('TAG', 'C', 4), ('SEQ', 'C', 6)])
    e = Engine(root, 'made', {'made': append_program(path, 'M', 25)})
    run([e])
    t = dbf.Table(path)
    t.open(dbf.READ_ONLY)
    rows = [(r.tag.strip(), r.seq.strip()) for r in t]
    t.close()
    check(rows == [('M', str(i)) for i in range(1, 26)], 'python3-dbf read %r' % rows)


def case_concurrent_appends(root):
    path = os.path.join(root, 'shared.dbf')
    empty_table(path, [('TAG', 'C', 4), ('SEQ', 'C', 6)])
    per = 2500
    engines = [Engine(root, 'e%d' % k, {'p%d%s' % (k, s): append_program(path, '%d%s' % (k, s), per)
                                        for s in 'ab'}) for k in (1, 2)]
    run(engines)
    for k, e in zip((1, 2), engines):
        # The first task to close leaves the table open for the other.
        got = sorted(e.lines())
        check(got in (['%da done ' % k, '%db done 0' % k], ['%da done 0' % k, '%db done ' % k]),
              'log lines %r' % got)
    data = open(path, 'rb').read()
    count = struct.unpack_from('<I', data, 4)[0]
    body = data[97:]
    check(len(body) == 4 * per * 11 and count == 4 * per, 'records %d / count %d' % (len(body) // 11, count))
    seen = sorted(body[i * 11:i * 11 + 11].decode() for i in range(4 * per))
    want = sorted(' %-4s%-6s' % (tag, i) for tag in ('1a', '1b', '2a', '2b') for i in range(1, per + 1))
    check(seen == want, 'records lost or doubled')


def indexed_table(root, name):
    """A table whose SEQ field carries the index SEQIX.NTX (empty)."""
    path = os.path.join(root, name)
    fields = [('TAG', 'C', 4, b''), ('SEQ', 'C', 6, b'SEQIX')]
    head = struct.pack('<B3BIHH20x', 3, 125, 1, 1, 0, 32 * len(fields) + 33, 11)
    for fname, typ, width, ref in fields:
        head += struct.pack('<11sc4xBB4x9sB', fname.encode(), typ.encode(), width, 0, ref, 6 if ref else 0)
    open(path, 'wb').write(head + b'\r')
    tool = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'ntx_tool.py')
    subprocess.run([sys.executable, tool, 'make', os.path.join(root, 'SEQIX.NTX'), '6', 'SEQ'], check=True)
    return path


def writer_program(path, mode, tag, count):
    return '''dec var bd:5, rd:5, i:6, r:5; enddec
program
  bd = db_open("%s", 0, %d);
  if (bd < 0)
    pymlog("%s refused ", bd);
  else
  for (i = 1; i <= %d; i += 1)
    rd = db_append(bd);
    while (rd < 0)
      rd = db_append(bd);
    endwhile
    db_fput(rd, "TAG", "%s");
    r = db_fput(rd, "SEQ", i);
    while (r < 0)
      r = db_fput(rd, "SEQ", i);
    endwhile
    db_rls(rd);
  endfor
  pymlog("%s done");
  endif
endprogram
''' % (path, mode, tag, count, tag, tag)


def case_two_engines_in_each_mode(root):
    """Two engines of two tasks each append 1,500 records apiece to one
    indexed table: shared, all 6,000 arrive and the index holds exactly
    them; denying writers, an engine that finds the table taken is refused
    and the other's records are all there, the index with them."""
    per = 1500
    tool = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'ntx_tool.py')
    for mode in (1, 0):
        d = os.path.join(root, 'mode%d' % mode)
        os.makedirs(d)
        path = indexed_table(d, 'each.dbf')
        engines = [Engine(d, 'e%d' % k, {'w%d%s' % (k, s): writer_program(path, mode, '%d%s' % (k, s), per)
                                         for s in 'ab'}) for k in (1, 2)]
        run(engines)
        done, refused = set(), set()
        for e in engines:
            for line in e.lines():
                if line.endswith(' done'):
                    done.add(line.split()[0])
                elif ' refused ' in line:
                    refused.add(line.split()[0])
        check(len(done) + len(refused) == 4, 'mode %d: tasks %r / %r' % (mode, done, refused))
        refusing = [e for e in engines if any(t in refused for t in (e.dir[-1] + 'a', e.dir[-1] + 'b'))]
        if mode == 1:
            # The refusing engine's log says which step of the opening failed.
            check(not refused, 'shared opening refused: %r\n%s' % (refused, ''.join(e.text() for e in refusing)))
        for e in refusing:
            check('051 Cannot _topen(%s, 0x22), Error 13' % path in e.text(), 'mode 0: no refusal text')
        t = dbf.Table(path)
        t.open(dbf.READ_ONLY)
        rows = [(r.tag.strip(), r.seq.strip()) for r in t]
        t.close()
        want = sorted((tag, str(i)) for tag in done for i in range(1, per + 1))
        check(sorted(rows) == want, 'mode %d: %d records, expected %d' % (mode, len(rows), len(want)))
        out = subprocess.run([sys.executable, tool, 'dump', os.path.join(d, 'SEQIX.NTX')],
                             capture_output=True, text=True)
        check(out.returncode == 0, 'mode %d: index: %s' % (mode, out.stdout))
        entries = sorted(l.rsplit('|', 1) for l in out.stdout.splitlines())
        table = sorted([('%-6s' % seq, str(n + 1)) for n, (_, seq) in enumerate(rows)])
        check([tuple(e) for e in entries] == table, 'mode %d: index and table disagree' % mode)


def case_other_holder(root):
    path = os.path.join(root, 'held.dbf')
    empty_table(path, [('TAG', 'C', 4), ('SEQ', 'C', 6)])
    with open(path, 'ab') as f:
        f.write(b' X   1     ')
    fd = os.open(path, os.O_RDWR)
    for off in (LOCK_BASE + 1, LOCK_BASE):
        fcntl.fcntl(fd, fcntl.F_OFD_SETLK, struct.pack('hhqqi', fcntl.F_WRLCK, 0, off, 1, 0))
    src = '''dec var bd:5; enddec
program
  bd = db_open("%s", 0, 1);
  pymlog(db_get(bd, 1, 2), " ", db_get(bd, 1, 0), " ", db_append(bd), " ", db_nrecs(bd));
endprogram
''' % path
    e = Engine(root, 'held', {'held': src})
    run([e])
    os.close(fd)
    check(e.lines() == ['-24 0 -33 1'], 'log lines %r' % e.lines())


def case_file_size_limit(root):
    """A table at the file-size limit (a full disk's stand-in): the append
    fails with the limit's error number and the engine goes on."""
    import resource
    path = os.path.join(root, 'full.dbf')
    empty_table(path, [('TAG', 'C', 4), ('SEQ', 'C', 6)])
    limit = 64 * 1024
    with open(path, 'ab') as f:
        f.write(b' X   1     ' * ((limit - 97) // 11))
    src = '''program
  pymlog(db_append(db_open("%s", 0, 0)));
  pymlog("after");
endprogram
''' % path
    e = Engine(root, 'full', {'full': src})
    # Only this engine runs under the limit.
    e.start = lambda: subprocess.Popen([HOST, 'app.pym'], cwd=e.dir, env=e.env, stdout=subprocess.PIPE,
                                       stderr=subprocess.PIPE,
                                       preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit)))
    run([e])
    want = ['@F db_append(0): 085 Error 27 writing record', '-6', 'after']
    check(e.lines() == want, 'log lines %r, expected %r' % (e.lines(), want))


def case_files(root):
    d = os.path.join(root, 'f')
    os.makedirs(d)
    open(os.path.join(d, 'lf.txt'), 'wb').write(b'one\ntwo\r\nthree')
    src = '''dec var h:5; enddec
program
  h = fil_open("D/a.txt", "rwc");
  pymlog(h, " ", fil_putline(h, "first"), " ", fil_putline(h, "second"), " ", fil_seek(h, 0, 0));
  pymlog("[", fil_getline(h), "] [", fil_getline(h), "] [", fil_getline(h), "] ", fil_eof(h));
  pymlog(fil_close(h));
  pymlog(fil_close(h));
  h = fil_open("D/lf.txt", "r");
  pymlog("[", fil_getline(h), "] [", fil_getline(h), "] [", fil_getline(h), "] [", fil_getline(h), "]");
  fil_close(h);
  h = fil_open("D/u.txt", "rwcu");
  fil_putline(h, "uni");
  fil_seek(h, 0, 0);
  pymlog("[", fil_getline(h), "]");
  fil_close(h);
  pymlog(fil_info("D/a.txt", 1), " ", fil_info("D/a.txt", 4), " ", fil_info("D", 4), " [", fil_info("D/none", 1), "]");
  pymlog(dos_mkdir("D/sub"), " ", dos_rmdir("D/sub"), " ", fil_rename("D/a.txt", "D/b.txt"));
  pymlog(find_first("D/b*.txt"), " ", find_next(), " ", dir_first("D/lf*", "n"), " ", dir_next());
  find_end();
  dir_end();
  h = fil_open("D/held.bin", "rwcs");
  pymlog(fil_lock(h, 10, 5), " ", fil_lock(h, 100, 5), " ", fil_unlock(h, 100), " ", fil_unlock(h, 100));
  fil_writes(h, "abc");
  pymlog(fil_setsize(h, 2), " ", fil_eof(h), " ", fil_delete("D/gone"));
  pymlog(fil_open("D/lf.txt", "rt"));
  h = fil_open("D/lf.txt", "rw");
  pymlog(fil_close(h));
endprogram
'''.replace('D/', d + '/').replace('"D"', '"%s"' % d)
    fd = os.open(os.path.join(d, 'held.bin'), os.O_RDWR | os.O_CREAT)
    fcntl.fcntl(fd, fcntl.F_OFD_SETLK, struct.pack('hhqqi', fcntl.F_WRLCK, 0, 12, 1, 0))
    e = Engine(root, 'files', {'files': src})
    run([e])
    os.close(fd)
    want = ['0 0 0 0', '[first] [second] [] 1', '0',
            '@F fil_close(0): Invalid handle value 0. No open file with this handle value.', '-6',
            '[one] [two] [three] []', '[uni]', '15 F D []', '0 0 0', 'b.txt ? lf.txt ?',
            '-33 0 0 -1', '2 1 -2']
    got = e.lines()
    want.insert(10, '@F fil_unlock(0,100): Region not locked')
    want.insert(12, '@F fil_delete(%s/gone): DeleteFile:The system cannot find the file specified.' % d)
    # A truncation that fails gives the file back: the next open gets it.
    want += ['@F fil_open(%s/lf.txt,rt): SetEndOfFile() failed.:The parameter is incorrect.' % d, '-87', '0']
    check(got == want, 'log lines %r, expected %r' % (got, want))
    u = open(os.path.join(d, 'u.txt'), 'rb').read()
    check(u == b'\xff\xfeu\x00n\x00i\x00\r\x00\n\x00', 'unicode file %r' % u)


def case_file_transfers(root):
    """One script in both modes. Overlapped transfers (the default) and the
    synchronous builtins move the same bytes; each mode reports with its own
    texts and numbers handles its own way (table index, or the descriptor);
    copies run on a thread in both."""
    src = '''dec var h:5, u:5; enddec
program
  h = fil_open("D/bin.dat", "rwc");
  buf_set(0, 0, "abcdefgh");
  pymlog(h);
  pymlog(fil_write(h, 0, 8), " ", fil_seek(h, 0, 1), " ", fil_seek(h, 2, 0), " ", fil_read(h, 1, 4), " ", buf_get(1, 0, 4), " ", fil_seek(h, 0, 1));
  pymlog(fil_read(h, 1, 10), " ", fil_read(h, 1, 10), " ", fil_read(h, 9999, 4), " ", fil_read(h, 1, 5000));
  pymlog(fil_putline(h, "tail"), " ", fil_writes(h, "end"), " ", fil_seek(h, 0, 0), " [", fil_getline(h), "] [", fil_getline(h), "]");
  pymlog(fil_setsize(h, 3), " ", fil_seek(h, 0, 1), " ", fil_lock(h, 0, 2), " ", fil_unlock(h, 1), " ", fil_unlock(h, 0));
  fil_close(h);
  pymlog(fil_close(h), " ", fil_seek(h, 0, 0), " ", fil_lock(h, 0, 1), " [", fil_getline(h), "]");
  u = fil_open("D/w.txt", "rwcu");
  pymlog(fil_write(u, 0, 2), " ", fil_info("D/w.txt", 1), " ", fil_open("D/w.txt", "r"), " ", fil_open("D/none/x", "rwc"));
  fil_close(u);
  pymlog("[", fil_copy("D/bin.dat", "D/copy.dat"), "] ", fil_info("D/copy.dat", 1), " ", fil_copy("D/none.dat", "D/x.dat"));
  pymlog("[", fil_delete("D/copy.dat"), "] ", fil_rename("D/none.dat", "D/y.dat"));
endprogram
'''
    shared = ['8 8 2 4 cdef 6', '{r9999}', '{r5000}', '2 0 -5 -8', '0 0 0 [abcdefghtail] [end]']
    texts = {
        'overlapped': {
            'r9999': '@F fil_read(H,9999,4): Buffer Number 9999 is not valid.',
            'r5000': '@F fil_read(H,1,5000): 5000 bytes exceed the buffer size 4096',
            'tail': ['@F fil_unlock(H,1): Region not locked', '3 3 0 -1 0',
                     '@F fil_close(H): Invalid handle value H. No open file with this handle value.',
                     '@F fil_seek(H,0,0): Invalid handle value H. No open file with this handle value.',
                     '@F fil_lock(H,0,1): Invalid handle value H. No open file with this handle value.',
                     '@F fil_getline(H): Invalid handle value H. No open file with this handle value.',
                     '-6 -6 -6 [-6]',
                     '@F fil_open(D/w.txt,r): CreateFile() failed.:Access is denied.',
                     '@F fil_open(D/none/x,rwc): CreateFile() failed.:The system cannot find the file specified.',
                     '2 2 -5 -2', '[] 3 -1',
                     '@F fil_rename(D/none.dat,D/y.dat): MoveFile:The system cannot find the file specified.',
                     '[0] -2']},
        'synchronous': {
            'r9999': '@F fil_read(H,9999,4): 012 Bad buffer nr',
            'r5000': '@F fil_read(H,1,5000): 414 Bytes exceeds buffer size',
            'tail': ['@F fil_unlock(H,1): 400 file/address not locked', '3 17 0 -1 0',
                     '@F fil_close(H): 016 Bad handle/not owner',
                     '@W fil_seek(H,0,0): 016 Bad handle/not owner', '@F fil_seek(H,0,0): 088 Error 6',
                     '@F fil_lock(H,0,1): 016 Bad handle/not owner',
                     '@W fil_getline(H): 016 Bad handle/not owner', '@F fil_getline(H): 088 Error 6',
                     '-6 -6 -5 []',
                     '@F fil_open(D/w.txt,r): 088 error 5',
                     '@F fil_open(D/none/x,rwc): 0042 Cannot create file, error 2',
                     '2 4 -5 -2', '[] 3 -1',
                     '@F fil_rename(D/none.dat,D/y.dat): 088 Error 2',
                     '[] -2']},
    }
    for mode, extra in (('overlapped', ''), ('synchronous', '[Task]\nSynchronousFileIO=1\n')):
        d = os.path.join(root, mode)
        os.makedirs(d)
        e = Engine(d, 'xfer', {'xfer': src.replace('D/', d + '/')}, extra)
        run([e])
        got = e.lines()
        h = got[0] if got else ''
        # The descriptor of the synchronous mode is past the standard ones
        # and the engine's own files.
        check(h == '0' if mode == 'overlapped' else h.isdigit() and int(h) > 2, '%s: handle %r' % (mode, h))
        t = texts[mode]
        want = [h] + [t[line[1:-1]] if line.startswith('{') else line for line in shared] + t['tail']
        want = [w.replace('(H', '(' + h).replace('value H.', 'value %s.' % h).replace('D/', d + '/')
                for w in want]
        check(got == want, '%s: log lines %r, expected %r' % (mode, got, want))
        # The copy's thread ends outside the task: its report has no task stamp.
        failed = '@E fil_copy(%s/none.dat,%s/x.dat) failed with Windows error 0x2' % (d, d)
        check(failed in e.text(), '%s: no line %r' % (mode, failed))
        w = open(os.path.join(d, 'w.txt'), 'rb').read()
        check(w == (b'ab' if mode == 'overlapped' else b'\xff\xfeab'), '%s: unicode buffer file %r' % (mode, w))


def case_names_that_are_not_files(root):
    """A FIFO nobody opens, a device or a folder named where a script opens a
    file is refused at once, in both modes: the calling task gets an error,
    another task ticks on to its end, and the engine ends."""
    d = os.path.join(root, 'nf')
    os.makedirs(d)
    os.mkfifo(os.path.join(d, 'fifo'))
    open(os.path.join(d, 'plain.txt'), 'w').write('plain')
    opener = '''program
  pymlog("w ", fil_open("D/fifo", "wc"));
  pymlog("r ", fil_open("D/fifo", "r"));
  pymlog("rw ", fil_open("D/fifo", "rws"));
  pymlog("dev ", fil_open("/dev/zero", "r"));
  pymlog("dir ", fil_open("D", "r"));
  pymlog("copy ", fil_copy("D/fifo", "D/copy.dat"), " ", fil_copy("D/plain.txt", "D/fifo"));
  pymlog("db ", db_open("D/fifo", 0, 0));
  pymlog("end");
endprogram
'''.replace('D/', d + '/').replace('"D"', '"%s"' % d)
    ticker = '''dec var i:5; enddec
program
  for (i = 0; i < 5; i++)
    pymlog("tick ", i);
    sleep(1);
  endfor
endprogram
'''
    ticks = ['tick %d' % i for i in range(5)]
    for mode, extra, refused in (('overlapped', '', 'CreateFile() failed.:Access is denied.'),
                                 ('synchronous', '[Task]\nSynchronousFileIO=1\n', '088 error 5')):
        e = Engine(os.path.join(root, mode), 'nf', {'opener': opener, 'ticker': ticker}, extra)
        p = e.start()
        try:
            p.communicate(timeout=120)
        except subprocess.TimeoutExpired:
            p.kill()
            p.communicate()
            raise AssertionError('%s: the engine did not end: a task held it up on the FIFO' % mode)
        check(p.returncode == 0, '%s: engine exit %d' % (mode, p.returncode))
        got = e.lines()
        check([l for l in got if l.startswith('tick ')] == ticks, '%s: ticks %r' % (mode, got))
        results = dict(l.split(' ', 1) for l in got if l.split(' ')[0] in ('w', 'r', 'rw', 'dev', 'dir', 'copy', 'db'))
        want = {'w': '-5', 'r': '-5', 'rw': '-5', 'dev': '-5', 'dir': '-5', 'copy': '-1 -1'}
        for key, value in want.items():
            check(results.get(key) == value, '%s: %s gave %r, expected %r: %r' % (mode, key, results.get(key), value, got))
        check(results.get('db', '0').startswith('-'), '%s: db_open of a FIFO %r' % (mode, got))
        check('end' in got, '%s: the opening task did not end: %r' % (mode, got))
        for name in ('fifo', 'D'):
            line = '@F fil_open(%s,r): %s' % (os.path.join(d, name) if name == 'fifo' else d, refused)
            check(line in got, '%s: no line %r in %r' % (mode, line, got))


def case_sync_tasks(root):
    """Synchronous mode: a task's handle refused to another task, the
    handles and regions of a task given back at its end, the tables' limits."""
    sync = '[Task]\nSynchronousFileIO=1\n'
    owner = '''dec var h:5; enddec
program
  h = fil_open("D/t.txt", "rwc");
  glb_set(1, h);
  pymlog("a ", fil_lock(h, 0, 5));
  sleep(5);
endprogram
'''
    other = '''dec var h:5, k:5; enddec
program
  sleep(2);
  h = glb_get(1);
  pymlog("b ", fil_writes(h, "x"), " ", fil_lock(h, 0, 1), " ", fil_close(h), " ", fil_open("D/t.txt", "r"));
  sleep(10);
  k = fil_open("D/t.txt", "rw");
  pymlog("c ", fil_lock(k, 0, 5), " ", fil_close(k));
endprogram
'''
    progs = {n: p.replace('D/', root + '/') for n, p in (('owner', owner), ('other', other))}
    e = Engine(root, 'tasks', progs, sync)
    run([e])
    got = e.lines()
    h = got[1].split('(')[1].split(',')[0] if len(got) > 1 and '(' in got[1] else '?'
    want = ['a 0', '@F fil_writes(H,x): 016 Bad handle/not owner', '@F fil_lock(H,0,1): 016 Bad handle/not owner',
            '@F fil_close(H): 016 Bad handle/not owner', '@F fil_open(D/t.txt,r): 088 error 5',
            'b -6 -5 -6 -5', 'c 0 0']
    want = [w.replace('(H,', '(%s,' % h).replace('(H)', '(%s)' % h).replace('D/', root + '/') for w in want]
    check(got == want, 'log lines %r, expected %r' % (got, want))

    few = Engine(root, 'few', {'few': 'program\n  pymlog(fil_open("%s/f.txt", "rwc"));\nendprogram\n' % root},
                 sync + '[File]\nMaxHandles=3\n')
    run([few])
    want = ['@F fil_open(%s/f.txt,rwc): 001 Too many files open' % root, '-1']
    check(few.lines() == want, 'log lines %r, expected %r' % (few.lines(), want))

    big = Engine(root, 'big', {'big': 'program\nendprogram\n'}, sync + '[File]\nMaxHandles=999999999\n')
    big.start().communicate(timeout=60)
    check('XXX [File] MaxHandles=999999999 too big' in big.text(), 'start error missing: %r' % big.text()[-300:])


def case_serial(root):
    if not shutil.which('socat'):
        print('socat missing: serial case skipped')
        return
    a, b = os.path.join(root, 'com1'), os.path.join(root, 'com2')
    socat = subprocess.Popen(['socat', 'pty,raw,echo=0,link=' + a, 'pty,raw,echo=0,link=' + b],
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        for _ in range(100):
            if os.path.exists(a) and os.path.exists(b):
                break
            time.sleep(0.05)
        src = '''program
  pymlog(ser_parms(0, 9600, "n", 8, 1, 0), " ", ser_parms(1, 9600, "N", 8, 1, 0), " ", ser_parms(2, 9600, "n", 8, 1, 0));
  pymlog(ser_parms(0, 14400, "n", 8, 1, 0));
  pymlog(ser_parms(0, 19200, "e", 7, 2, 1), " [", ser_get(1), "]");
  pymlog(ser_write(0, "hello", 5), " ", ser_put(0, "!"), " ", ser_rdbuf(1, 0, 6, 3), " ", buf_get(0, 0, 6));
  pymlog(ser_write(1, "back", 5), " ", ser_rdbuf(0, 1, 4, 3), " ", buf_get(1, 0, 4));
  pymlog(ser_rdbuf(0, 0, 10, 0), " ", ser_rdbuf(0, 0, 10, 1), " ", ser_rdbuf(0, 0, 10, 4000));
  pymlog(ser_write(0, "Q", 5), " ", ser_rdbuf(1, 2, 1, 2), " ", buf_get(2, 0, 1));
endprogram
'''
        e = Engine(root, 'ser', {'ser': src}, '[Ser]\nPorts=2\n')
        e.env.update(QEL_COM1=a, QEL_COM2=b)
        run([e])
        want = ['@F ser_parms(2,9600,n,8,1,0): 417 Bad port number (exceeds ser_ports)', '0 0 -1',
                '@F ser_parms(0,14400,n,8,1,0): 423 Invalid speed', '-2', '0 []', '5 1 6 hello!', '4 4 back',
                '@F ser_rdbuf(0,0,10,4000): 439 Time-out too long', '0 0 -2', '1 1 Q']
        check(e.lines() == want, 'log lines %r, expected %r' % (e.lines(), want))
    finally:
        socat.terminate()
        socat.wait()


CASES = [case_serial, case_file_size_limit, case_files, case_file_transfers, case_names_that_are_not_files,
         case_sync_tasks, case_dbf_roundtrip, case_table_made_by_script, case_other_holder, case_concurrent_appends,
         case_two_engines_in_each_mode]


def main():
    base = '/dev/shm' if os.path.isdir('/dev/shm') else None
    failed = 0
    for case in CASES:
        root = tempfile.mkdtemp(prefix='qel-tables-', dir=base)
        try:
            case(root)
            print('%-28s ok' % case.__name__)
        except AssertionError as e:
            print('%-28s FAILED: %s' % (case.__name__, e))
            failed += 1
        finally:
            shutil.rmtree(root, ignore_errors=True)
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
