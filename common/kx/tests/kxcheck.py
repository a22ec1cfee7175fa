#!/usr/bin/env python3
"""Independent checker and disassembler for compiled programs (.kx, version 2).

Usage:
  kxcheck.py FILE.kx...         check the files; prints nothing when all are valid
  kxcheck.py --list FILE.kx     check, then print the code listing on stdout
  kxcheck.py --tables FILE.kx   check, then print header and tables on stdout

Exit status: 0 valid, 1 any file invalid (one line per problem on stderr, each
"kxcheck: FILE: problem"), 2 usage error or unreadable file.

Listing: one instruction per line, "OFFSET MNEMONIC OPERANDS", the offset in
decimal padded to 6 places, operands separated by ", ":
  numbers in decimal; texts in double quotes (\\" \\\\ and \\uXXXX escaped);
  jump and call targets as "@OFFSET" (absolute code offset, "@-1" for an
  unset target); iswitch as "var, [n:@T ...] default:@T" listing only the
  non-zero cases; propput/propget/method as
  "obj O, dispid 0xXXXXXXXX, type T, args G/R/D[, target X], types (t ...)";
  jumptab as "N: @T ..."; opcode 80 is listed as "mod".
Checks: magic, version, section sizes adding up to the file size, table
offsets, symbol and object tables, every instruction's code and length,
jump and call targets on instruction starts, variable, array and object
numbers in range, data-area size and array-element count, code ending in
endfile.
"""

import struct
import sys

# code: (mnemonic, operand layout). Layout letters: v var byte, V var word,
# a argument index byte, r array byte, n argument count byte, b byte number,
# w word number, o object word, e event argument byte, d line dword, s text,
# R rel16, A abs32, T iswitch table, P propput, G propget/method, J jumptab.
OPS = {
    1: ("push", "s"), 2: ("pushvar", "v"), 3: ("pusharg", "a"), 7: ("farcall", "nA"),
    9: ("add", ""), 10: ("sub", ""), 11: ("mul", ""), 12: ("div", ""), 13: ("chs", ""),
    14: ("conc", ""), 15: ("eq", ""), 16: ("ne", ""), 17: ("gt", ""), 18: ("lt", ""),
    19: ("ge", ""), 20: ("le", ""), 21: ("streq", ""), 22: ("strneq", ""),
    23: ("and", "R"), 24: ("or", "R"), 25: ("not", ""), 26: ("ass", "v"),
    27: ("jump", "R"), 28: ("jtrue", "R"), 29: ("jfalse", "R"), 30: ("nearcall", "nR"),
    31: ("builtin", "nb"), 32: ("ret", ""), 33: ("retv", ""), 34: ("pop", ""),
    35: ("stop", ""), 37: ("endf", ""), 38: ("case", "R"), 39: ("preinc", "v"),
    40: ("postinc", "v"), 41: ("predec", "v"), 42: ("postdec", "v"), 44: ("pusharr", "r"),
    45: ("arrass", "r"), 46: ("retsig", ""), 47: ("restart", ""), 48: ("pushfile", "s"),
    49: ("line", "d"), 50: ("popfile", "ds"), 51: ("endfile", ""), 52: ("calltsr", "nb"),
    53: ("pushvarw", "V"), 54: ("assw", "V"), 55: ("preincw", "V"), 56: ("postincw", "V"),
    57: ("predecw", "V"), 58: ("postdecw", "V"), 59: ("assind", "v"), 60: ("assindw", "V"),
    61: ("pushind", "v"), 62: ("pushindw", "V"), 63: ("pshindarg", "a"), 64: ("assindarg", "a"),
    65: ("jlabel", "A"), 66: ("builtinx", "nw"), 67: ("iswitch", "VT"), 68: ("line", "d"),
    69: ("propput", "P"), 70: ("propget", "G"), 71: ("method", "G"), 72: ("retevt", "e"),
    73: ("assobj", "oo"), 74: ("jumpind", "A"), 75: ("jumptab", "J"), 76: ("jumpw", "A"),
    77: ("doevent", ""), 78: ("waitevent", ""), 79: ("calltsrw", "nw"), 80: ("mod", ""),
}
UNSET = 0xFFFFFFFF


class Invalid(Exception):
    pass


def u8(b, at):
    if at + 1 > len(b):
        raise Invalid("operand runs past the end of the code at %d" % at)
    return b[at]


def u16(b, at):
    if at + 2 > len(b):
        raise Invalid("operand runs past the end of the code at %d" % at)
    return struct.unpack_from("<H", b, at)[0]


def i16(b, at):
    if at + 2 > len(b):
        raise Invalid("operand runs past the end of the code at %d" % at)
    return struct.unpack_from("<h", b, at)[0]


def u32(b, at):
    if at + 4 > len(b):
        raise Invalid("operand runs past the end of the code at %d" % at)
    return struct.unpack_from("<I", b, at)[0]


def wide_text(b, at, limit=None):
    """UTF-16LE text with its NUL unit at `at`; returns (text, bytes used)."""
    end = len(b) if limit is None else limit
    p = at
    units = []
    while p + 2 <= end:
        u = struct.unpack_from("<H", b, p)[0]
        p += 2
        if u == 0:
            return "".join(chr(x) for x in units), p - at
        units.append(u)
    raise Invalid("text without its terminating NUL at %d" % at)


def quote(text):
    out = []
    for ch in text:
        if ch in '"\\':
            out.append("\\" + ch)
        elif 32 <= ord(ch) < 127:
            out.append(ch)
        else:
            out.append("\\u%04X" % ord(ch))
    return '"' + "".join(out) + '"'


def target(t):
    return "@-1" if t == UNSET else "@%d" % t


class Instr:
    def __init__(self, offset, code):
        self.offset = offset
        self.code = code
        self.length = 0
        self.text = ""
        self.targets = []   # (absolute target, kind) to check
        self.vars = []
        self.arrays = []
        self.objects = []
        self.jumpind = None


def decode(code, at):
    op = code[at]
    if op not in OPS:
        raise Invalid("invalid opcode %d at %d" % (op, at))
    name, layout = OPS[op]
    ins = Instr(at, op)
    p = at + 1
    parts = []
    for k in layout:
        if k in "varnbe":
            v = u8(code, p)
            p += 1
            parts.append(str(v))
            if k == "v":
                ins.vars.append(v)
            elif k == "r":
                ins.arrays.append(v)
        elif k in "Vwo":
            v = u16(code, p)
            p += 2
            parts.append(str(v))
            if k == "V":
                ins.vars.append(v)
            elif k == "o":
                ins.objects.append(v)
        elif k == "d":
            parts.append(str(u32(code, p)))
            p += 4
        elif k == "s":
            text, n = wide_text(code, p)
            parts.append(quote(text))
            p += n
        elif k == "R":
            t = p + i16(code, p)
            ins.targets.append((t, "jump"))
            parts.append(target(t))
            p += 2
        elif k == "A":
            t = u32(code, p)
            if op == 74:
                ins.jumpind = t
            else:
                ins.targets.append((t, "jump"))
            parts.append(target(t))
            p += 4
        elif k == "T":
            base = p
            cases = []
            for i in range(17):
                d = u16(code, p + 2 * i)
                if i < 16 and d == 0:
                    continue
                ins.targets.append((base + d, "iswitch"))
                if i < 16:
                    cases.append("%d:%s" % (i, target(base + d)))
                else:
                    default = target(base + d)
            p += 34
            parts.append("[" + " ".join(cases) + "] default:" + default)
        elif k in "PG":
            obj, lo, hi, typ, given, required, declared = (u16(code, p + 2 * i) for i in range(7))
            if given >= 0x8000:
                raise Invalid("negative argument count at %d" % at)
            p += 14
            ins.objects.append(obj)
            desc = "obj %d, dispid 0x%08X, type %d, args %d/%d/%d" % (
                obj, lo | (hi << 16), typ, given, required, declared)
            if k == "G":
                tgt = u16(code, p)
                p += 2
                if tgt != 0xFFFF:
                    ins.objects.append(tgt)
                desc += ", target %s" % ("-" if tgt == 0xFFFF else str(tgt))
            types = [str(u16(code, p + 2 * i)) for i in range(given)]
            p += 2 * given
            desc += ", types (" + " ".join(types) + ")"
            parts.append(desc)
        elif k == "J":
            n = i16(code, p)
            if n < 0:
                raise Invalid("negative jumptab count at %d" % at)
            p += 2
            ts = []
            for i in range(n):
                t = u32(code, p + 4 * i)
                ins.targets.append((t, "label"))
                ts.append(target(t))
            p += 4 * n
            parts.append("%d:%s" % (n, "".join(" " + t for t in ts)))
    ins.length = p - at
    ins.text = "%6d %s" % (at, name) + ((" " + ", ".join(parts)) if parts else "")
    return ins


class KxFile:
    def __init__(self, data):
        self.data = data
        self.problems = []
        self.listing = []
        self.tables = []

    def fail(self, text):
        self.problems.append(text)

    def check(self):
        try:
            self.check_all()
        except Invalid as e:
            self.fail(str(e))
        return not self.problems

    def check_all(self):
        d = self.data
        if len(d) < 48:
            raise Invalid("file of %d bytes is shorter than the 48-byte header" % len(d))
        (magic, version, data_size, code_size, stack_strings, stack_depth, nvars, narrays,
         elems_lo, onsignal, nlibs, _res, symoff, objoff, elems_hi, longest) = struct.unpack_from(
            "<HHIIIHHHHIHBIIHI", d, 0)
        if magic != 0x0144:
            raise Invalid("bad magic 0x%04X" % magic)
        if version != 0x0200:
            raise Invalid("bad version 0x%04X" % version)
        self.tables.append("header data=%d code=%d stack=%d depth=%d vars=%d arrays=%d "
                           "elements=%d onsignal=%d libs=%d symtab=%d objtab=%d longest=%d" % (
                               data_size, code_size, stack_strings, stack_depth, nvars, narrays,
                               elems_lo | (elems_hi << 16), onsignal, nlibs, symoff, objoff,
                               longest))
        if longest < 127:
            self.fail("longest string %d below 127" % longest)
        pos = 48
        sizes = [struct.unpack_from("<H", d, pos + 2 * i)[0] for i in range(nvars)
                 if pos + 2 * i + 2 <= len(d)]
        pos += 2 * nvars
        arrays = []
        for i in range(narrays):
            if pos + 5 * i + 5 <= len(d):
                arrays.append(struct.unpack_from("<HBH", d, pos + 5 * i))
        pos += 5 * narrays
        code_at = pos
        pos += code_size
        libs_at = pos
        pos += 48 * nlibs
        if pos > len(d):
            raise Invalid("sections need %d bytes, the file has %d" % (pos, len(d)))
        self.check_data(sizes, arrays, data_size, elems_lo | (elems_hi << 16))
        for i in range(nlibs):
            e = libs_at + 48 * i
            name, _ = wide_text(d, e, e + 20)
            ver, _ = wide_text(d, e + 20, e + 48)
            self.tables.append("lib %d %s %s" % (i, quote(name), quote(ver)))
        nobjects = 0
        if symoff:
            if symoff != pos:
                raise Invalid("symbol table offset %d, expected %d" % (symoff, pos))
            pos = self.check_symbols(pos, nvars, narrays, code_size)
        if objoff:
            if objoff != pos:
                raise Invalid("object table offset %d, expected %d" % (objoff, pos))
            pos, nobjects = self.check_objects(pos, code_size)
        if pos != len(d):
            raise Invalid("sections add up to %d bytes, the file has %d" % (pos, len(d)))
        self.check_code(d[code_at:code_at + code_size], nvars, narrays, nobjects, onsignal)

    def check_data(self, sizes, arrays, data_size, elems):
        want = sum(2 * (s + 1) for s in sizes)
        count = 0
        for n, (elem, lower, upper) in enumerate(arrays):
            self.tables.append("array %d elem=%d bounds=%d..%d" % (n, elem, lower, upper))
            if upper < lower:
                self.fail("array %d upper bound %d below lower bound %d" % (n, upper, lower))
                continue
            want += 2 * (elem + 1) * (upper - lower + 1)
            count += upper - lower + 1
        for n, s in enumerate(sizes):
            self.tables.append("var %d size=%d" % (n, s))
            if s == 0:
                self.fail("variable %d has size 0" % n)
        if data_size != want:
            self.fail("data area %d, the tables need %d" % (data_size, want))
        if elems != count:
            self.fail("array elements %d, the tables hold %d" % (elems, count))

    def check_symbols(self, at, nvars, narrays, code_size):
        d = self.data
        if at + 48 > len(d):
            raise Invalid("symbol table header past the end of the file")
        (magic, hsize, pos_str, cb_str, off_dir, pos_var, nv, cb_var, pos_arr, na, cb_arr,
         pos_fun, nf, cb_fun, nfiles, cb_file, pos_file) = struct.unpack_from(
            "<HHIIIIHHIHHIHHHHI", d, at)
        if magic != 0x5359:
            raise Invalid("symbol table magic 0x%04X" % magic)
        if nv != nvars or na != narrays:
            raise Invalid("symbol table counts %d/%d differ from the header's %d/%d" % (
                nv, na, nvars, narrays))
        if (hsize, cb_var, cb_arr, cb_fun, cb_file) != (48, 10, 14, 18, 6):
            raise Invalid("symbol table entry sizes %s" % str((hsize, cb_var, cb_arr, cb_fun,
                                                                cb_file)))
        if pos_str != at + 48 or cb_str % 2:
            raise Invalid("string table at %d size %d" % (pos_str, cb_str))
        p = pos_str + cb_str
        expect = {}
        for name, count, size, field in (("variable", nv, 10, pos_var), ("array", na, 14, pos_arr),
                                         ("function", nf, 18, pos_fun),
                                         ("source file", nfiles, 6, pos_file)):
            want = p if count else 0
            if field != want:
                raise Invalid("%s entries at %d, expected %d" % (name, field, want))
            expect[name] = p
            p += count * size
        if p > len(d):
            raise Invalid("symbol table needs %d bytes, the file has %d" % (p, len(d)))
        str_end = pos_str + cb_str

        def name_at(off, what):
            if off % 2 or off >= cb_str:
                self.fail("%s name offset %d outside the string table" % (what, off))
                return "?"
            try:
                return wide_text(d, pos_str + off, str_end)[0]
            except Invalid:
                self.fail("%s name at %d not terminated in the string table" % (what, off))
                return "?"

        self.tables.append("symbols currdir=%s" % quote(name_at(off_dir, "current directory")))
        for i in range(nv):
            name, num, size, func = struct.unpack_from("<IHHH", d, expect["variable"] + 10 * i)
            if num >= nv:
                self.fail("variable symbol %d numbered %d" % (i, num))
            self.tables.append("symvar %d %s size=%d func=%d" % (num, quote(name_at(name, "variable")),
                                                                 size, func))
        for i in range(na):
            name, num, elem, lo, up, func = struct.unpack_from("<IHHHHH", d, expect["array"] + 14 * i)
            if num >= na:
                self.fail("array symbol %d numbered %d" % (i, num))
            self.tables.append("symarray %d %s elem=%d bounds=%d..%d func=%d" % (
                num, quote(name_at(name, "array")), elem, lo, up, func))
        for i in range(nf):
            name, num, off, params, fileno, line = struct.unpack_from("<IHIHHI", d,
                                                                      expect["function"] + 18 * i)
            if off >= code_size:
                self.fail("function %d starts at %d outside the code" % (num, off))
            if nfiles and fileno >= nfiles:
                self.fail("function %d in source file %d of %d" % (num, fileno, nfiles))
            self.tables.append("symfunc %d %s @%d params=%d file=%d line=%d" % (
                num, quote(name_at(name, "function")), off, params, fileno, line))
        for i in range(nfiles):
            name, num = struct.unpack_from("<IH", d, expect["source file"] + 6 * i)
            if num >= nfiles:
                self.fail("source file symbol %d numbered %d" % (i, num))
            self.tables.append("symfile %d %s" % (num, quote(name_at(name, "source file"))))
        return p

    def check_objects(self, at, code_size):
        d = self.data
        if at + 12 > len(d):
            raise Invalid("object table header past the end of the file")
        magic, hsize, osize, esize, nobj, nev = struct.unpack_from("<HHHHHH", d, at)
        if magic != 0x0B0B:
            raise Invalid("object table magic 0x%04X" % magic)
        if (hsize, osize, esize) != (12, 66, 12):
            raise Invalid("object table sizes %d/%d/%d" % (hsize, osize, esize))
        p = at + 12
        end = p + 66 * nobj + 12 * nev
        if end > len(d):
            raise Invalid("object table needs %d bytes, the file has %d" % (end, len(d)))
        for i in range(nobj):
            e = p + 66 * i
            try:
                name = wide_text(d, e, e + 32)[0]
            except Invalid:
                self.fail("object %d name not terminated" % i)
                name = "?"
            has_events = struct.unpack_from("<H", d, e + 48)[0]
            self.tables.append("object %d %s clsid=%s events=%d iid=%s" % (
                i, quote(name), d[e + 32:e + 48].hex(), has_events, d[e + 50:e + 66].hex()))
        p += 66 * nobj
        for i in range(nev):
            obj, args, dispid, off = struct.unpack_from("<HHII", d, p + 12 * i)
            if obj >= nobj:
                self.fail("event %d names object %d of %d" % (i, obj, nobj))
            if off >= code_size:
                self.fail("event %d handler at %d outside the code" % (i, off))
            self.tables.append("event %d obj=%d args=%d dispid=0x%08X @%d" % (i, obj, args, dispid,
                                                                               off))
        return end, nobj

    def check_code(self, code, nvars, narrays, nobjects, onsignal):
        if not code:
            raise Invalid("no code")
        starts = {}
        instrs = []
        at = 0
        while at < len(code):
            ins = decode(code, at)
            starts[at] = ins
            instrs.append(ins)
            self.listing.append(ins.text)
            at += ins.length
        for ins in instrs:
            for t, kind in ins.targets:
                if t == UNSET or t not in starts:
                    self.fail("%s target %s of %s at %d is no instruction start" % (
                        kind, target(t), OPS[ins.code][0], ins.offset))
            if ins.jumpind is not None:
                tab = starts.get(ins.jumpind)
                if tab is None or tab.code != 75:
                    self.fail("jumpind at %d does not point at a jumptab" % ins.offset)
            for v in ins.vars:
                if v >= nvars:
                    self.fail("variable %d at %d, the program has %d" % (v, ins.offset, nvars))
            for a in ins.arrays:
                if a >= narrays:
                    self.fail("array %d at %d, the program has %d" % (a, ins.offset, narrays))
            for o in ins.objects:
                if o >= nobjects:
                    self.fail("object %d at %d, the program has %d" % (o, ins.offset, nobjects))
        if onsignal and onsignal not in starts:
            self.fail("onsignal offset %d is no instruction start" % onsignal)
        if instrs[-1].code != 51:
            self.fail("code does not end with endfile")


def main(argv):
    args = argv[1:]
    mode = None
    if args and args[0] in ("--list", "--tables"):
        mode = args.pop(0)
    if not args or (mode and len(args) != 1) or any(a.startswith("-") for a in args):
        sys.stderr.write(__doc__)
        return 2
    status = 0
    for path in args:
        try:
            with open(path, "rb") as f:
                data = f.read()
        except OSError as e:
            sys.stderr.write("kxcheck: %s: %s\n" % (path, e.strerror))
            return 2
        kx = KxFile(data)
        if not kx.check():
            status = 1
        for p in kx.problems:
            sys.stderr.write("kxcheck: %s: %s\n" % (path, p))
        if mode == "--list":
            sys.stdout.write("".join(line + "\n" for line in kx.listing))
        elif mode == "--tables":
            sys.stdout.write("".join(line + "\n" for line in kx.tables))
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv))
