#!/usr/bin/env python3
"""Writes the traced vendor wrappers and the recording fake libraries from the
wrapper table (tables/*.tbl) and the prototypes of the vendor header set.

  gen_wrappers.py --tables DIR --headers DIR --out DIR [--list]

Table files: '#' starts a comment. A family begins with "family NAME" and its
settings, one per line, indented:
  header    vendor/voice.h          (the prototypes are read from here)
  library   "FIRST" "SECOND"        (a blank first name never loads)
  newer     "FIRST"                 (first name once another family loaded a first name)
  describe  "TEXT"                  (the loader's not-found text)
  loader    LoadVoiceLibrary        (function binding the family, returns the handle)
  count     VoiceFuncCount          (function returning the row count)
  fail      -1                      (failure value of the int members)
  bindfirst SRL                     (family bound before this one)
  devname   GcDeviceNameForTrace    (name maker of "%d[%s]" handles; DevNameForTrace)
  modetext  SyncModeToStrL          (text maker of a lone "%s" without its own)
  retry                             (a missing library is sought again on every call)
  rows      138                     (checked against the rows given)
  speech                            (engine library: wrappers not exported, no board
                                     version check)
  suffix    PublicWrapper           (the library exports NAME + suffix)
  result    =%d[%s] : r, Text(r)    (result form of rows that give none)
  writer    TraceResult             (result-line writer of rows that give none)

Then one row per member, in table order, fields separated by '|':
  NAME [quiet] [hidden] [exported] [ownname] [fail=EXPR] [row=N] [needs=PARAM]
                                       exported: a speech member exported all the same;
                                       ownname: exported under its own name despite
                                       the suffix; needs: the member is not called
                                       unless PARAM points at readable memory
| (ARGUMENT PART) [param=Text ...]    %s and [%s] slots name their text maker;
                                       param=& prints the address the wrapper holds
| *item=Formatter ...                  "Formatter" quotes the text; Formatter(param)
                                       reads another argument; Formatter(param,count)
                                       reads no more than count bytes of it;
                                       /N sets the buffer size
| =RESULT FORM [: expr, ...]           r is the result
| WRITER                               result-line writer
| dumpX(param) ...                     calls after the result line (writer first);
                                       entry:dumpX(param) after the entry line and
                                       after a not-found line

A proxy class over an object interface of a family's header:
  proxy NAME
    header     speech/rcapi.h       (where the interface is declared)
    interface  RCEngineInterface    (its pure virtual methods are forwarded)
    create     NewRCEngineNIA       (wrapper making the object; its arguments
                                     are the constructor's)
    destroy    DeleteRCEngineNIA    (wrapper destroying it)
    ownlines                        (constructor and destructor write entry lines)
    voidresult Dispatch             (methods writing "NAME::M=void" when they return)
    noobject   NuanceStatus=1       (what a method answers without an object, by
                                     result type; others answer a zero value)
"""
import argparse
import os
import re
import sys

WRITERS = {
    # writer: (arguments between the line writer and the format, when it may
    # write a line). The result line's texts (device names, the items a
    # pointer argument points at) are made only when a line may be written:
    # naming a device asks the vendor library, which is most of a call's cost
    # when tracing is off.
    "TraceResult": ("StatusOf(r)", "IsLogExit() || (StatusOf(r) < 0 && LogErrors())"),
    "TraceBoolResult": ("static_cast<long>(r), lastError", "IsLogExit() || !r"),
    "TracePtrResult": ("r, lastError", "IsLogExit() || !r"),
    "TraceVoidResult": (None, "IsLogExit()"),
    "TraceAtdxResult": ("static_cast<long>(r), static_cast<long>({dev})", "IsLogExit() || (static_cast<long>(r) < 0 && LogErrors())"),
    "TraceAtdxPtrResult": ("r, static_cast<long>({dev})", "IsLogExit() || (!r && LogErrors())"),
    "TraceDevResult": ("static_cast<long>(r)", "IsLogExit() || (static_cast<long>(r) == -1 && LogErrors())"),
    "TraceCnfResult": ("static_cast<long>(r)", "IsLogExit() || (static_cast<long>(r) == -1 && LogErrors())"),
    "TraceGcResult": ("static_cast<long>(r)", "IsLogExit() || (static_cast<long>(r) < 0 && LogErrors())"),
    "TraceGcParmResult": ("r", "IsLogExit()"),
    "TracePriCrnResult": ("static_cast<long>(r), static_cast<long>({dev})", "IsLogExit() || LogErrors()"),
    "DialAPITraceISDNCrnPtr": ("static_cast<long>(r), {dev}", None),
    "none": (None, None),
}

CONVERSION = re.compile(r"%[-#0 +]*\d*(hh|h|ll|l)?([diuxXcspSf])")
GROUP = re.compile(r"(%l?d|0x%x)\[%s\]")


def fail(where, message):
    sys.exit(f"gen_wrappers: {where}: {message}")


class Param:
    def __init__(self, ctype, name):
        self.ctype = ctype
        self.name = name

    def is_pointer(self):
        return "*" in self.ctype or self.ctype.endswith(("_CB", "HANDLER", "_READ", "_WRITE", "_SEEK"))


def read_prototypes(path):
    text = open(path).read()
    text = re.sub(r"//[^\n]*", "", text)
    text = re.sub(r"/\*.*?\*/", "", text, flags=re.S)
    protos = {}
    for m in re.finditer(r"(?m)^\s*([A-Za-z_][\w\s\*]*?[\s\*])(\w+)\(([^;{}]*)\);", text):
        ret, name, params = m.group(1).strip(), m.group(2), m.group(3).strip()
        if ret.startswith(("typedef", "return", "constexpr", "using")):
            continue
        plist = []
        if params and params != "void":
            for p in params.split(","):
                p = " ".join(p.split())
                pm = re.match(r"(.*?)(\w+)$", p)
                if not pm:
                    fail(path, f"cannot read parameter '{p}' of {name}")
                plist.append(Param(pm.group(1).strip(), pm.group(2)))
        protos[name] = (ret, plist)
    return protos


def split_conversions(fmt):
    """The placeholder groups of a format, in order: '%d[%s]' counts as one."""
    groups = []
    pos = 0
    while True:
        g = GROUP.search(fmt, pos)
        c = CONVERSION.search(fmt, pos)
        if not c:
            return groups
        if g and g.start() <= c.start():
            groups.append(("named", g.group(1)))
            pos = g.end()
        else:
            if c.group(0) == "%%":
                pos = c.end()
                continue
            groups.append(("plain", c.group(0)))
            pos = c.end()


def widen(fmt, widened):
    """The format with the conversions of addresses printed as numbers made long."""
    out, pos, i = "", 0, 0
    while True:
        g = GROUP.search(fmt, pos)
        c = CONVERSION.search(fmt, pos)
        if not c:
            return out + fmt[pos:]
        start, end, conv = (g.start(), g.end(), g.group(1)) if g and g.start() <= c.start() else (c.start(), c.end(), c.group(0))
        piece = fmt[start:end]
        if i < len(widened) and widened[i]:
            piece = re.sub(r"(%0?\d*)(d|x)", lambda mm: mm.group(1) + "l" + mm.group(2), piece, count=1)
        out += fmt[pos:start] + piece
        pos = end
        i += 1


def cast(conv, expr, param=None):
    spec = conv.lstrip("0x")
    if spec.endswith("p"):
        return f"VPtr({expr})"
    if spec.endswith(("s", "S")):
        return expr
    if spec in ("%ld",):
        return f"static_cast<long>({expr})"
    if spec in ("%lu", "%lx"):
        return f"static_cast<unsigned long>({expr})"
    if spec in ("%d", "%i"):
        return f"static_cast<int>({expr})"
    if spec in ("%u", "%x", "%X"):
        return f"static_cast<unsigned>({expr})"
    if spec == "%hu":
        return f"static_cast<unsigned short>({expr})"
    if spec == "%hd":
        return f"static_cast<short>({expr})"
    if spec == "%c":
        return f"static_cast<char>({expr})"
    if spec == "%f":
        return f"static_cast<double>({expr})"
    fail("format", f"no cast for {conv}")


class Member:
    pass


def parse_row(family, line, where):
    # 'family' gives the prototypes and the default text makers.
    fields = [f.strip() for f in line.split("|")]
    if len(fields) != 6:
        fail(where, f"expected 6 fields, got {len(fields)}")
    m = Member()
    head = fields[0].split()
    m.name = head[0]
    m.quiet = "quiet" in head
    m.hidden = ("hidden" in head or family.speech) and "exported" not in head
    m.export = m.name if "ownname" in head or not family.suffix else m.name + family.suffix
    m.fail = None
    m.row = None
    m.needs = None
    for flag in head[1:]:
        if flag.startswith("fail="):
            m.fail = flag[5:]
        elif flag.startswith("row="):
            m.row = int(flag[4:])
        elif flag.startswith("needs="):
            m.needs = flag[6:]
        elif flag not in ("quiet", "hidden", "exported", "ownname"):
            fail(where, f"unknown flag {flag}")
    if m.name not in family.protos:
        fail(where, f"{m.name} is not declared in {family.header}")
    m.ret, m.params = family.protos[m.name]
    pnames = {p.name: p for p in m.params}
    if m.needs and m.needs not in pnames:
        fail(where, f"needs names unknown parameter {m.needs}")
    fields[3] = fields[3] or family.result or ""
    fields[4] = fields[4] or family.writer or ""

    am = re.match(r"(\(.*\))\s*(.*)$", fields[1])
    if not am:
        fail(where, "argument part must be parenthesised")
    m.argfmt = am.group(1)
    notes = {}
    for note in am.group(2).split():
        k, _, v = note.partition("=")
        if k not in pnames:
            fail(where, f"annotation for unknown parameter {k}")
        notes[k] = v
    groups = split_conversions(m.argfmt)
    if len(groups) != len(m.params):
        fail(where, f"{len(groups)} placeholders for {len(m.params)} parameters")
    m.args = []
    widened = []
    for (kind, conv), p in zip(groups, m.params):
        note = notes.get(p.name)
        maker = note if note and note != "&" else None
        address = note == "&" or p.is_pointer()
        expr = f"&{p.name}" if note == "&" else p.name
        # An address printed as a number keeps its full width.
        if address and (conv in ("%d", "%x") or re.match(r"%0\d+x$", conv)):
            widened.append(conv)
            number = f"reinterpret_cast<{'long' if conv == '%d' else 'unsigned long'}>({expr})"
        else:
            widened.append(None)
            number = None
        if kind == "named":
            name = f"TextOf({maker}({p.name}))" if maker else f"{family.devname}(static_cast<long>({p.name}))"
            if conv == "0x%x" and not maker:
                fail(where, f"{p.name}: 0x%x[%s] needs a text maker")
            m.args += [number or cast(conv, expr), name]
        elif conv.endswith("s") or conv.endswith("S"):
            maker = maker or family.modetext
            if not maker:
                fail(where, f"{p.name}: %s needs a text maker")
            m.args.append(f"TextOf({maker}({p.name}))")
        elif maker:
            m.args.append(cast(conv, f"{maker}({p.name})"))
        else:
            m.args.append(number or cast(conv, expr))
    m.argfmt = widen(m.argfmt, widened)

    m.items = []
    for item in fields[2].split():
        im = re.match(r'\*(\w+)=("?)(\w+)\2(?:\((\w+)(?:,(\w+))?\))?(?:/(\d+))?$', item)
        if not im:
            fail(where, f"cannot read item {item}")
        label, quoted, maker, source, count, size = im.groups()
        source = source or label
        for name in (source, count):
            if name and name not in pnames:
                fail(where, f"item {label} reads unknown parameter {name}")
        source = f"{source}, {count}" if count else source
        m.items.append((label, bool(quoted), maker, source, int(size) if size else (64 if maker.startswith(("Dev", "GcDev")) else 24)))

    rm = re.match(r"=(.*?)(?:\s+:\s+(.*))?$", fields[3])
    if not rm:
        fail(where, "result must start with '='")
    m.resfmt = rm.group(1)
    if m.ret == "void":
        if m.resfmt != "void":
            fail(where, "a void member's result is 'void'")
        m.resargs = []
    elif rm.group(2):
        exprs = [e.strip() for e in rm.group(2).split(",")]
        groups = split_conversions(m.resfmt)
        flat = []
        for kind, conv in groups:
            flat += [conv, "%s"] if kind == "named" else [conv]
        if len(flat) != len(exprs):
            fail(where, "result expressions do not match the result form")
        m.resargs = [cast(c, e) for c, e in zip(flat, exprs)]
    else:
        m.resargs = []
        for kind, conv in split_conversions(m.resfmt):
            if kind == "named":
                m.resargs += [cast(conv, "r"), "DevNameForTrace(static_cast<long>(r))"]
            elif conv.endswith("s"):
                fail(where, "a %s in the result form needs its expression")
            else:
                m.resargs.append(cast(conv, "r"))
    m.writer = fields[4]
    if m.writer not in WRITERS:
        fail(where, f"unknown writer {m.writer}")
    calls = re.findall(r"(entry:)?(\w+)\(([^)]*)\)", fields[5])
    m.after = [(fn, arg) for entry, fn, arg in calls if not entry]
    m.entry_after = [(fn, arg) for entry, fn, arg in calls if entry]
    for fn, arg in m.after + m.entry_after:
        for a in (x.strip() for x in arg.split(",")):
            base = a.lstrip("&")
            if base and base not in pnames and base != "r" and not re.match(r"^\d+$", base):
                fail(where, f"{fn} reads unknown {a}")
    return m


class Family:
    pass


class Proxy:
    pass


PROXY_KEYS = ("header", "interface", "create", "destroy", "voidresult", "noobject")


def read_interface(path, name):
    """The pure virtual methods of class 'name' in the header, in slot order."""
    text = open(path).read()
    text = re.sub(r"//[^\n]*", "", text)
    cm = re.search(r"class\s+" + name + r"\s*\{(.*?)\n\};", text, flags=re.S)
    if not cm:
        fail(path, f"no class {name}")
    methods = []
    for m in re.finditer(r"virtual\s+([\w\s\*&]*?[\s\*&])(\w+)\(([^;{}]*)\)\s*=\s*0;", cm.group(1)):
        params = []
        for p in [x for x in m.group(3).split(",") if x.strip()]:
            p = " ".join(p.split())
            pm = re.match(r"(.*?)(\w+)$", p)
            params.append(Param(pm.group(1).strip(), pm.group(2)))
        methods.append((m.group(1).strip(), m.group(2), params))
    return methods


def parse_table(path, headers):
    families = []
    proxies = []
    fam = None
    proxy = None
    for n, raw in enumerate(open(path), 1):
        where = f"{os.path.basename(path)}:{n}"
        line = "" if raw.lstrip().startswith("#") else raw.rstrip()
        if not line.strip():
            continue
        if line.startswith("proxy "):
            proxy = Proxy()
            proxy.name = line.split()[1]
            proxy.ownlines = False
            proxy.voidresult = []
            proxy.noobject = {}
            proxy.header = proxy.interface = proxy.create = proxy.destroy = None
            proxies.append(proxy)
            fam = None
            continue
        if proxy is not None and fam is None:
            key, _, value = line.strip().partition(" ")
            value = value.strip()
            if key == "ownlines":
                proxy.ownlines = True
            elif key == "voidresult":
                proxy.voidresult = value.split()
            elif key == "noobject":
                proxy.noobject = dict(v.split("=", 1) for v in value.split())
            elif key in PROXY_KEYS:
                setattr(proxy, key, value)
            else:
                fail(where, f"unknown proxy setting {key}")
            if key == "interface":
                proxy.methods = read_interface(os.path.join(headers, proxy.header), value)
            continue
        if line.startswith("family "):
            proxy = None
            fam = Family()
            fam.name = line.split()[1]
            fam.members = []
            fam.first = fam.second = fam.describe = fam.loader = fam.count = None
            fam.newer = None
            fam.failvalue = "-1"
            fam.bindfirst = None
            fam.retry = False
            fam.rows = None
            fam.header = None
            fam.devname = "DevNameForTrace"
            fam.modetext = None
            fam.speech = False
            fam.suffix = None
            fam.result = None
            fam.writer = None
            fam.protos = {}
            families.append(fam)
            continue
        if fam is None:
            fail(where, "row before the first family")
        if line.startswith((" ", "\t")) and "|" not in line:
            key, _, value = line.strip().partition(" ")
            value = value.strip()
            if key == "header":
                fam.header = value
                fam.protos = read_prototypes(os.path.join(headers, value))
            elif key == "library":
                names = re.findall(r'"([^"]*)"', value)
                if len(names) != 2:
                    fail(where, "library takes two quoted names")
                fam.first, fam.second = names
            elif key == "newer":
                fam.newer = re.findall(r'"([^"]*)"', value)[0]
            elif key == "describe":
                fam.describe = re.findall(r'"([^"]*)"', value)[0]
            elif key in ("loader", "count", "bindfirst", "rows", "devname", "modetext"):
                setattr(fam, key, value)
            elif key == "fail":
                fam.failvalue = value
            elif key == "retry":
                fam.retry = True
            elif key == "speech":
                fam.speech = True
            elif key in ("suffix", "result", "writer"):
                setattr(fam, key, value)
            else:
                fail(where, f"unknown setting {key}")
            continue
        fam.members.append(parse_row(fam, line.strip(), where))
    for fam in families:
        if fam.rows and int(fam.rows) != len(fam.members):
            fail(path, f"family {fam.name}: {len(fam.members)} rows, expected {fam.rows}")
        for i, m in enumerate(fam.members):
            if m.row is not None and m.row != i:
                fail(path, f"{m.name} stands in row {i}, the table says {m.row}")
    return families, proxies


def c_string(s):
    return '"' + s.replace("\\", "\\\\").replace('"', '\\"') + '"'


def item_buffers(m):
    return [f"  char b_{label}[{size}];" for label, quoted, maker, source, size in m.items if not maker.startswith("SafeStr")]


def item_format(m):
    out = ""
    for label, quoted, maker, source, size in m.items:
        out += f', *{label}=\\"%s\\"' if quoted else f", *{label}=%s"
    return out


def item_args(m):
    args = []
    for label, quoted, maker, source, size in m.items:
        if maker.startswith("SafeStr"):
            args.append(f"{maker}({source})")
        else:
            args.append(f"{maker}({source}, b_{label}, sizeof b_{label})")
    return args


def call_args(parts):
    return "".join(", " + a for a in parts)


def failure_value(fam, m):
    if m.fail is not None:
        return m.fail
    if m.ret == "void":
        return None
    if "*" in m.ret:
        return "nullptr"
    return fam.failvalue


def emit_member(fam, m, index):
    p = m.params
    sig = ", ".join(f"{x.ctype} {x.name}" for x in p)
    exported = "VAPI_HIDDEN " if m.hidden else ""
    callfmt = '"' + m.name + m.argfmt.replace('"', '\\"') + item_format(m) + '"'
    resfmt_text = m.name + m.argfmt.replace('"', '\\"') + "=" + m.resfmt.replace('"', '\\"') + item_format(m)
    resfmt = '"' + resfmt_text + '"'
    entry_args = call_args(m.args + item_args(m))
    result_args = call_args(m.args + m.resargs + item_args(m))
    writer = "SecondaryWriter()" if m.quiet else "LogWriter()"
    fv = failure_value(fam, m)
    lines = []
    lines.append(f'extern "C" {exported}{m.ret} {m.name}({sig}) {{')
    lines.append(f"  BindFamily(g_{fam.name}Family);")
    lines.append(f"  const LOGWRITEF w = {writer};")
    lines.append(f"  void* const fn = g_{fam.name}Table[{index}].address;")
    lines += item_buffers(m)
    ret_stmt = "return;" if fv is None else f"return {fv};"
    entry_dumps = [f"{fn}(w, {arg.strip()});" for fn, arg in m.entry_after]
    lines.append(f"  if (Unbound(fn)) {{")
    lines.append(f"    TraceNotFound(w, fn, {callfmt}{entry_args});")
    lines += ["    " + d for d in entry_dumps]
    lines.append(f"    {ret_stmt}")
    lines.append(f"  }}")
    if entry_dumps:
        lines.append(f"  if (IsLogOnEntry()) {{")
        lines.append(f"    TraceOnEntry(w, {callfmt}{entry_args});")
        lines += ["    " + d for d in entry_dumps]
        lines.append(f"  }}")
    else:
        lines.append(f"  if (IsLogOnEntry()) TraceOnEntry(w, {callfmt}{entry_args});")
    call = f"reinterpret_cast<decltype(&{m.name})>(fn)({', '.join(x.name for x in p)})"
    guarded = []
    if m.ret == "void":
        guarded.append(f"try {{")
        guarded.append(f"  {call};")
        guarded.append(f"}} catch (...) {{")
        guarded.append(f'  TraceException(w, "{m.name}");')
        guarded.append(f"}}")
    else:
        lines.append(f"  {m.ret} r;")
        guarded.append(f"try {{")
        guarded.append(f"  r = {call};")
        guarded.append(f"}} catch (...) {{")
        guarded.append(f'  TraceException(w, "{m.name}");')
        guarded.append(f"  r = {fv};")
        guarded.append(f"}}")
    if m.needs:
        # The vendor writes through this pointer: a bad one is refused here.
        lines.append(f"  if (!Readable({m.needs}, sizeof *{m.needs})) {{")
        lines.append(f"    SetLastError(ERROR_INVALID_PARAMETER);")
        if m.ret != "void":
            lines.append(f"    r = {fv};")
        lines.append(f"  }} else {{")
        lines += ["    " + g for g in guarded]
        lines.append(f"  }}")
    else:
        lines += ["  " + g for g in guarded]
    lines.append(f"  const DWORD lastError = GetLastError();")
    if m.writer != "none":
        pre, wanted = WRITERS[m.writer]
        if pre:
            dev = m.params[0].name if m.params else "0"
            pre = ", " + pre.format(dev=dev)
        else:
            pre = ""
        guard = f"if ({wanted}) " if wanted else ""
        lines.append(f"  {guard}{m.writer}(w{pre}, {resfmt}{result_args});")
    else:
        lines.append(f"  (void)lastError;")
    for fn, arg in m.after:
        args = ", ".join(a.strip() for a in arg.split(",") if a.strip())
        lines.append(f"  {fn}(w{', ' if args else ''}{args});")
    lines.append(f"  SetLastError(lastError);")
    if m.ret != "void":
        lines.append(f"  return r;")
    lines.append("}")
    return "\n".join(lines)


def emit_family(fam):
    out = []
    out.append(f"// Generated by gen_wrappers.py from the wrapper table: family {fam.name}.")
    out.append("#include <cstdint>")
    out.append("")
    out.append('#include "vendor_families.h"')
    out.append('#include "wrapper_support.h"')
    out.append(f'#include "{fam.header}"')
    out.append("")
    out.append("namespace {")
    out.append(f"DialAPIFuncEntry g_{fam.name}Table[] = {{")
    for m in fam.members:
        out.append(f'    {{"{m.export}", nullptr}},')
    out.append("};")
    out.append("}  // namespace")
    out.append("")
    first = c_string(fam.first)
    newer = c_string(fam.newer) if fam.newer else "nullptr"
    bindfirst = f"&g_{fam.bindfirst}Family" if fam.bindfirst else "nullptr"
    retry = "true" if fam.retry else "false"
    out.append(f"VendorFamily g_{fam.name}Family{{{first}, {newer}, {c_string(fam.second)}, {c_string(fam.describe)},")
    boards = "false" if fam.speech else "true"
    out.append(f"                     g_{fam.name}Table, {len(fam.members)}, {bindfirst}, {retry}, {boards}}};")
    out.append("")
    if fam.loader:
        out.append(f"HMODULE {fam.loader}() {{")
        out.append(f"  BindFamily(g_{fam.name}Family);")
        out.append(f"  return g_{fam.name}Family.handle;")
        out.append("}")
    if fam.count:
        out.append(f"int {fam.count}() {{ return {len(fam.members)}; }}")
    out.append("")
    for i, m in enumerate(fam.members):
        out.append(emit_member(fam, m, i))
        out.append("")
    out.append(f"const VendorWrapperEntry g_{fam.name}Wrappers[] = {{")
    for m in fam.members:
        out.append(f'    {{"{m.name}", reinterpret_cast<void*>(&{m.name})}},')
    out.append("    {nullptr, nullptr}};")
    return "\n".join(out) + "\n"


def emit_families_header(families):
    out = ["// Generated by gen_wrappers.py: the families of the wrapper table.", "#pragma once", ""]
    out.append('#include "binding.h"')
    out.append('#include "wrapper_directory.h"')
    out.append("")
    for fam in families:
        out.append(f"extern VendorFamily g_{fam.name}Family;")
        out.append(f"extern const VendorWrapperEntry g_{fam.name}Wrappers[];")
        if fam.loader:
            out.append(f"HMODULE {fam.loader}();")
        if fam.count:
            out.append(f"int {fam.count}();")
    return "\n".join(out) + "\n"


def emit_directory(families):
    out = ["// Generated by gen_wrappers.py: every family's wrappers by name.", '#include "vendor_families.h"', ""]
    out.append("const VendorWrapperEntry* const g_vendorWrapperLists[] = {")
    for fam in families:
        out.append(f"    g_{fam.name}Wrappers,")
    out.append("    nullptr};")
    return "\n".join(out) + "\n"


def emit_calls(families):
    """One call of every wrapper with ordinary arguments, for the tests."""
    out = ["// Generated by gen_wrappers.py: one call of every wrapper.", "// {family, member, call}"]
    for fam in families:
        for m in fam.members:
            args = ", ".join(f"Canon<{x.ctype}>()" for x in m.params)
            if m.hidden:
                target = f'reinterpret_cast<decltype(&{m.name})>(GetVendorWrapper("{m.name}"))'
            else:
                target = m.name
            out.append(f'{{"{fam.name}", "{m.name}", [] {{ {target}({args}); }}}},')
    return "\n".join(out) + "\n"


def fake_library(fam):
    base = re.split(r"[\\/]", fam.second)[-1].lower()
    if base.endswith(".dll"):
        base = base[:-4]
    if not base.startswith("lib"):
        base = "lib" + base
    return base[3:]


def emit_fake(lib, families):
    out = [f"// Generated by gen_wrappers.py: recording fake of lib{lib}.so."]
    out.append('#include "vendorfake.h"')
    for fam in families:
        out.append(f'#include "{fam.header}"')
    out.append("")
    for fam in families:
        for m in fam.members:
            sig = ", ".join(f"{x.ctype} {x.name}" for x in m.params)
            raw = ", ".join(f"vfake::Raw({x.name})" for x in m.params)
            out.append(f"#ifndef VFAKE_LACKS_{m.name}")
            if m.export != m.name:
                out.append(f'extern "C" decltype({m.name}) {m.export};')
            out.append(f'extern "C" {m.ret} {m.export}({sig}) {{')
            out.append(f"  const vfake::Arg args[] = {{{raw}}};" if m.params else "  const vfake::Arg* args = nullptr;")
            out.append(f'  return vfake::Call<{m.ret}>("{m.name}", args, {len(m.params)});')
            out.append("}")
            out.append("#endif")
    return "\n".join(out) + "\n"


def proxy_failure(proxy, ret):
    if ret in proxy.noobject:
        return proxy.noobject[ret]
    return None if ret == "void" else f"{ret}()" if re.match(r"^\w+$", ret) else f"static_cast<{ret}>(nullptr)"


def proxy_params(params):
    return ", ".join(f"{x.ctype} {x.name}" for x in params)


def emit_proxy_header(proxy, create):
    out = [f"// Generated by gen_wrappers.py from the wrapper table: the traced proxy {proxy.name}."]
    out += ["#pragma once", "", f'#include "{proxy.header}"', ""]
    out.append(f"// Every method writes its entry line and forwards to the library's object,")
    out.append(f"// which the constructor has the library make and the destructor destroy.")
    out.append(f"class {proxy.name} : public {proxy.interface} {{")
    out.append(" public:")
    out.append(f"  {proxy.name}({proxy_params(create[1])});")
    out.append(f"  ~{proxy.name}() override;")
    out.append(f"  {proxy.name}(const {proxy.name}&) = delete;")
    out.append(f"  {proxy.name}& operator=(const {proxy.name}&) = delete;")
    for ret, name, params in proxy.methods:
        out.append(f"  {ret} {name}({proxy_params(params)}) override;")
    out.append("")
    out.append(" private:")
    out.append(f"  {proxy.interface}* m_object;")
    out.append("};")
    return "\n".join(out) + "\n"


def emit_proxy_source(proxy, create):
    n = proxy.name
    out = [f"// Generated by gen_wrappers.py from the wrapper table: the traced proxy {n}."]
    out += [f'#include "vendorapi/{n.lower()}_proxy.h"', "", '#include "vendorapi/lines.h"', ""]
    out.append(f"{n}::{n}({proxy_params(create[1])}) {{")
    if proxy.ownlines:
        out.append(f'  TraceOnEntry(LogWriter(), "{n}::%s", "{n}");')
    out.append(f"  m_object = {proxy.create}({', '.join(x.name for x in create[1])});")
    out.append("}")
    out.append("")
    out.append(f"{n}::~{n}() {{")
    if proxy.ownlines:
        out.append(f'  TraceOnEntry(LogWriter(), "{n}::%s", "~{n}");')
    out.append(f"  {proxy.destroy}(m_object);")
    out.append("  m_object = nullptr;")
    out.append("}")
    for ret, name, params in proxy.methods:
        out.append("")
        out.append(f"{ret} {n}::{name}({proxy_params(params)}) {{")
        out.append(f'  TraceOnEntry(LogWriter(), "{n}::%s", "{name}");')
        failure = proxy_failure(proxy, ret)
        out.append(f"  if (!m_object) return{'' if failure is None else ' ' + failure};")
        call = f"m_object->{name}({', '.join(x.name for x in params)})"
        if name in proxy.voidresult:
            out.append(f"  {call};")
            out.append(f'  TraceVoidResult(LogWriter(), "{n}::{name}=void");')
        elif ret == "void":
            out.append(f"  {call};")
        else:
            out.append(f"  return {call};")
        out.append("}")
    return "\n".join(out) + "\n"


def emit_recording_object(proxy):
    """A test object of the proxy's interface: every method records its call
    and answers as the test asked, through the recording fake."""
    cls = f"Recording{proxy.interface}"
    out = [f"// Generated by gen_wrappers.py: a recording object of {proxy.interface} for the tests."]
    out += ["#pragma once", "", '#include "vendorfake.h"', f'#include "{proxy.header}"', ""]
    out.append(f"class {cls} : public {proxy.interface} {{")
    out.append(" public:")
    for ret, name, params in proxy.methods:
        raw = ", ".join(f"vfake::Raw({x.name})" for x in params)
        out.append(f"  {ret} {name}({proxy_params(params)}) override {{")
        out.append(f"    const vfake::Arg args[] = {{{raw}}};" if params else "    const vfake::Arg* args = nullptr;")
        out.append(f'    return vfake::Call<{ret}>("{proxy.name}::{name}", args, {len(params)});')
        out.append("  }")
    out.append("};")
    return "\n".join(out) + "\n"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--tables", required=True)
    ap.add_argument("--headers", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--list", action="store_true")
    a = ap.parse_args()
    tables = sorted(os.path.join(a.tables, f) for f in os.listdir(a.tables) if f.endswith(".tbl"))
    families = []
    proxies = []
    for t in tables:
        fams, prox = parse_table(t, a.headers)
        families += fams
        proxies += prox
    protos = {}
    for fam in families:
        protos.update(fam.protos)
    fakes = {}
    for fam in families:
        fakes.setdefault(fake_library(fam), []).append(fam)
    outputs = {f"{fam.name.lower()}_wrappers.cpp": emit_family(fam) for fam in families}
    outputs.update({f"fake_{lib}.cpp": emit_fake(lib, fams) for lib, fams in fakes.items()})
    outputs["vendor_families.h"] = emit_families_header(families)
    outputs["vendor_directory.cpp"] = emit_directory(families)
    outputs["wrapper_calls.inc"] = emit_calls(families)
    headers = sorted({fam.header for fam in families})
    outputs["wrapper_headers.inc"] = "// Generated by gen_wrappers.py: the headers of every family.\n" + "".join(
        f'#include "{h}"\n' for h in headers)
    for proxy in proxies:
        for wrapper in (proxy.create, proxy.destroy):
            if wrapper not in protos:
                fail(proxy.name, f"{wrapper} is no wrapper")
        create = protos[proxy.create]
        outputs[f"include/vendorapi/{proxy.name.lower()}_proxy.h"] = emit_proxy_header(proxy, create)
        outputs[f"{proxy.name.lower()}_proxy.cpp"] = emit_proxy_source(proxy, create)
        outputs[f"recording_{proxy.name.lower()}.h"] = emit_recording_object(proxy)
    if a.list:
        print(";".join(sorted(outputs)))
        return
    os.makedirs(a.out, exist_ok=True)
    for name, text in outputs.items():
        path = os.path.join(a.out, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        if not os.path.exists(path) or open(path).read() != text:
            with open(path, "w") as f:
                f.write(text)


if __name__ == "__main__":
    main()
