#!/usr/bin/env python3
"""Object generator: one description file -> dispatch tables, customer header
and type information.

    comgen.py <description> --header H --source S --typeinfo T

Description file (UTF-8, one declaration per line, '#' starts a comment):

    library <Name> {<GUID>} ["help"]

    enum <Name> ["help"]
      <Element> [= <int>]            # without a value: previous + 1 (first 0)
    end

    interface <Name> {<IID>} [dual] ["help"]
      property <Name>[(<params>)]: <type> [get] [put] id=<dispid> ["help"]
      method <Name>(<params>)[: <type>] id=<dispid> ["help"]
    end

    events <Name> {<IID>} ["help"]
      event <Name>(<params>) id=<dispid> ["help"]
    end

    coclass <Name> {<CLSID>} ["help"]
      progid <ProgID> [curver=<ProgID>] ["description"]   # the first is the class's own
      implements <Interface> [default] [source]
      control                    # registered as a control (its keys, bitmap 1)
      named progid               # the CLSID key's default is the own ProgID
    end

  Parameters: comma-separated "[flags] <type> <Name>", flags in brackets:
  optional, default=<value> (a number, or a "text"). An optional parameter
  without a default must be VARIANT.

  Types: long, short, byte, float, double, bool, BSTR, VARIANT, DATE, SCODE,
  IDispatch, IUnknown, an enum of the library, an interface of the library
  (an object of that interface).

Outputs:

  Header (for the object and its customers): LIBID_/IID_/DIID_/CLSID_
  constants, enums, DISPID_<Interface>_<Member> constants, one abstract C++
  interface per interface (get_X/put_X for properties, results as the last
  out-parameter), <Interface>Dispatch (IDispatch from the generated tables;
  the object derives from it and adds QueryInterface/AddRef/Release),
  <Events>Sink (a customer sink: override the event methods, add
  QueryInterface/AddRef/Release) and <Events>Fire (the object fires through a
  com::ConnectionPoint).

  Source (compiled into the object library): the member tables and thunks,
  the embedded type information, and the library exports DllGetClassObject,
  DllRegisterServer, DllUnregisterServer and DllCanUnloadNow. For each
  coclass C the library defines
      HRESULT C_CreateInstance(REFIID iid, void** out);
  and the source defines, for the object's own use (CSERR names, events),
      const char* <Library>_TypeInfoText();   // the embedded type information

  Type information (read by com::TypeLibrary): UTF-8 text, one record per
  line, fields separated by one TAB, '#' lines are comments:

    qel-typeinfo  1                            first record
    library       <name> <guid> [help]
    enum          <name> [help]
    value         <name> <int32>               element of the last enum
    interface     <name> <iid> dispatch|dual [help]
    method        <name> <dispid> <type> [help]      member of the last interface
    propget       <name> <dispid> <type> [help]
    propput       <name> <dispid> <type> [help]
    param         <name> <type> [optional] [default=<text>]   of the last member
    coclass       <name> <clsid> [help]
    progid        <progid>                     of the last coclass, own ProgID first
    implements    <interface> [default] [source]

  <type> is a variant type name (VT_I4, VT_BSTR, VT_VARIANT, VT_VOID for no
  result ...), VT_USERDEFINED:<enum> or VT_PTR:<interface>. A method's type
  is its result; a property's type is its value type, and its params are only
  its index arguments (a put's value is not listed). Event interfaces are
  plain "dispatch" interfaces named by "implements ... source".
"""

import argparse
import re
import sys

GUID_RE = r"\{[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\}"
NAME_RE = r"[A-Za-z_][A-Za-z0-9_]*"
HELP_RE = r'(?:\s+"(?P<help>[^"\t]*)")?'

# type -> (VT for dispatch, C++ type, union field, type-info name)
BASE_TYPES = {
    "long": ("VT_I4", "LONG", "lVal"),
    "short": ("VT_I2", "SHORT", "iVal"),
    "byte": ("VT_UI1", "BYTE", "bVal"),
    "float": ("VT_R4", "FLOAT", "fltVal"),
    "double": ("VT_R8", "DOUBLE", "dblVal"),
    "bool": ("VT_BOOL", "VARIANT_BOOL", "boolVal"),
    "BSTR": ("VT_BSTR", "BSTR", "bstrVal"),
    "VARIANT": ("VT_VARIANT", "VARIANT", None),
    "DATE": ("VT_DATE", "DATE", "date"),
    "SCODE": ("VT_ERROR", "SCODE", "scode"),
    "IDispatch": ("VT_DISPATCH", "IDispatch*", "pdispVal"),
    "IUnknown": ("VT_UNKNOWN", "IUnknown*", "punkVal"),
}


class DescError(Exception):
    pass


class Type:
    """A declared type resolved against the library."""

    def __init__(self, name, lib):
        self.name = name
        self.enum = name in lib.enums
        self.iface = name in lib.interfaces
        if name in BASE_TYPES:
            self.vt, self.cpp, self.field = BASE_TYPES[name]
            self.info = self.vt
        elif self.enum:
            self.vt, self.cpp, self.field = "VT_I4", name, "lVal"
            self.info = "VT_USERDEFINED:" + name
        elif self.iface:
            self.vt, self.cpp, self.field = "VT_DISPATCH", name + "*", "pdispVal"
            self.info = "VT_PTR:" + name
        else:
            raise DescError("unknown type '%s'" % name)


class Param:
    def __init__(self, name, type_name, optional, default):
        self.name, self.type_name = name, type_name
        self.optional, self.default = optional, default
        self.type = None


class Member:
    def __init__(self, kind, name, dispid, type_name, params, help_text, access):
        self.kind, self.name, self.dispid = kind, name, dispid
        self.type_name, self.params, self.help = type_name, params, help_text
        self.access = access      # for properties: subset of {"get", "put"}
        self.type = None


class Interface:
    def __init__(self, name, iid, dual, events, help_text):
        self.name, self.iid, self.dual, self.events = name, iid, dual, events
        self.help, self.members = help_text, []


class CoClass:
    def __init__(self, name, clsid, help_text):
        self.name, self.clsid, self.help = name, clsid, help_text
        self.progids, self.implements = [], []
        self.control = self.named_by_progid = False


class Library:
    def __init__(self):
        self.name = self.guid = None
        self.help = ""
        self.enums = {}
        self.enum_help = {}
        self.interfaces = {}
        self.coclasses = []


def split_params(text):
    """Splits at commas outside brackets and quotes."""
    parts, depth, quoted, cur = [], 0, False, ""
    for ch in text:
        if ch == '"':
            quoted = not quoted
        elif not quoted and ch == "[":
            depth += 1
        elif not quoted and ch == "]":
            depth -= 1
        if ch == "," and depth == 0 and not quoted:
            parts.append(cur)
            cur = ""
        else:
            cur += ch
    if cur.strip():
        parts.append(cur)
    return [p.strip() for p in parts]


def parse_param(text):
    m = re.fullmatch(r"(?:\[(?P<flags>[^\]]*)\]\s*)?(?P<type>%s)\s+(?P<name>%s)" % (NAME_RE, NAME_RE), text)
    if not m:
        raise DescError("bad parameter '%s'" % text)
    optional, default = False, None
    for flag in split_params(m.group("flags") or ""):
        if flag == "optional":
            optional = True
        elif flag.startswith("default="):
            optional, default = True, flag[len("default="):].strip()
            if default.startswith('"'):
                if len(default) < 2 or not default.endswith('"'):
                    raise DescError("bad default '%s'" % default)
                default = default[1:-1]
            elif not re.fullmatch(r"-?[0-9]+(\.[0-9]+)?|True|False", default):
                raise DescError("bad default '%s'" % default)
        else:
            raise DescError("unknown parameter flag '%s'" % flag)
    return Param(m.group("name"), m.group("type"), optional, default)


def strip_comment(line):
    out, quoted = "", False
    for ch in line:
        if ch == '"':
            quoted = not quoted
        if ch == "#" and not quoted:
            break
        out += ch
    return out.strip()


MEMBER_RE = re.compile(
    r"(?P<kind>property|method|event)\s+(?P<name>%s)\s*(?:\((?P<params>[^)]*)\))?"
    r"\s*(?::\s*(?P<type>%s))?(?P<access>(?:\s+(?:get|put))*)\s+id=(?P<id>-?[0-9]+)%s"
    % (NAME_RE, NAME_RE, HELP_RE))


def parse(text):
    lib = Library()
    block = None          # ("enum", name) / ("interface", Interface) / ("coclass", CoClass)
    for number, raw in enumerate(text.splitlines(), 1):
        line = strip_comment(raw)
        if not line:
            continue
        try:
            block = parse_line(lib, block, line)
        except DescError as e:
            raise DescError("line %d: %s" % (number, e))
    if block:
        raise DescError("missing 'end'")
    if not lib.name:
        raise DescError("no library line")
    resolve(lib)
    return lib


def parse_line(lib, block, line):
    if line == "end":
        if not block:
            raise DescError("'end' outside a block")
        return None
    if block is None:
        return parse_top(lib, line)
    kind, obj = block
    if kind == "enum":
        m = re.fullmatch(r"(?P<name>%s)(?:\s*=\s*(?P<value>-?[0-9]+))?" % NAME_RE, line)
        if not m:
            raise DescError("bad enum element '%s'" % line)
        values = lib.enums[obj]
        value = int(m.group("value")) if m.group("value") else (values[-1][1] + 1 if values else 0)
        if not -2**31 <= value < 2**31:
            raise DescError("enum value out of 32-bit range")
        values.append((m.group("name"), value))
    elif kind == "interface":
        obj.members.extend(parse_member(obj, line))
    else:
        parse_coclass_line(obj, line)
    return block


def parse_top(lib, line):
    m = re.fullmatch(r"library\s+(?P<name>%s)\s+(?P<guid>%s)%s" % (NAME_RE, GUID_RE, HELP_RE), line)
    if m:
        lib.name, lib.guid, lib.help = m.group("name"), m.group("guid").upper(), m.group("help") or ""
        return None
    m = re.fullmatch(r"enum\s+(?P<name>%s)%s" % (NAME_RE, HELP_RE), line)
    if m:
        declare(lib, m.group("name"))
        lib.enums[m.group("name")] = []
        lib.enum_help[m.group("name")] = m.group("help") or ""
        return ("enum", m.group("name"))
    m = re.fullmatch(r"(?P<kw>interface|events)\s+(?P<name>%s)\s+(?P<guid>%s)(?P<dual>\s+dual)?%s"
                     % (NAME_RE, GUID_RE, HELP_RE), line)
    if m:
        if m.group("kw") == "events" and m.group("dual"):
            raise DescError("an events interface cannot be dual")
        declare(lib, m.group("name"))
        iface = Interface(m.group("name"), m.group("guid").upper(), bool(m.group("dual")),
                          m.group("kw") == "events", m.group("help") or "")
        lib.interfaces[iface.name] = iface
        return ("interface", iface)
    m = re.fullmatch(r"coclass\s+(?P<name>%s)\s+(?P<guid>%s)%s" % (NAME_RE, GUID_RE, HELP_RE), line)
    if m:
        declare(lib, m.group("name"))
        c = CoClass(m.group("name"), m.group("guid").upper(), m.group("help") or "")
        lib.coclasses.append(c)
        return ("coclass", c)
    raise DescError("cannot read '%s'" % line)


def declare(lib, name):
    if name in lib.enums or name in lib.interfaces or any(c.name == name for c in lib.coclasses):
        raise DescError("'%s' declared twice" % name)


def parse_member(iface, line):
    m = MEMBER_RE.fullmatch(line)
    if not m:
        raise DescError("bad member '%s'" % line)
    kind, name = m.group("kind"), m.group("name")
    if (kind == "event") != iface.events:
        raise DescError("'%s' does not belong in %s" % (kind, iface.name))
    params = [parse_param(p) for p in split_params(m.group("params") or "")]
    access = set(m.group("access").split())
    dispid, help_text = int(m.group("id")), m.group("help") or ""
    if kind == "property":
        if not m.group("type") or not access:
            raise DescError("property '%s' needs a type and get and/or put" % name)
        return [Member("propget" if a == "get" else "propput", name, dispid, m.group("type"),
                       params, help_text, access) for a in ("get", "put") if a in access]
    if access:
        raise DescError("get/put on a method")
    if kind == "event" and m.group("type"):
        raise DescError("an event has no result")
    return [Member("method", name, dispid, m.group("type") or "void", params, help_text, access)]


def parse_coclass_line(c, line):
    m = re.fullmatch(r"progid\s+(?P<p>[A-Za-z0-9_.]+)(?:\s+curver=(?P<cur>[A-Za-z0-9_.]+))?%s" % HELP_RE, line)
    if m:
        c.progids.append((m.group("p"), m.group("cur") or "", m.group("help") or ""))
        return
    if line == "control":
        c.control = True
        return
    if line == "named progid":
        c.named_by_progid = True
        return
    m = re.fullmatch(r"implements\s+(?P<name>%s)(?P<flags>(?:\s+(?:default|source))*)" % NAME_RE, line)
    if m:
        c.implements.append((m.group("name"), set(m.group("flags").split())))
        return
    raise DescError("bad coclass line '%s'" % line)


def resolve(lib):
    for iface in lib.interfaces.values():
        seen = set()
        for mem in iface.members:
            key = (mem.name.lower(), mem.kind)
            if key in seen:
                raise DescError("%s.%s declared twice" % (iface.name, mem.name))
            seen.add(key)
            try:
                mem.type = None if mem.type_name == "void" else Type(mem.type_name, lib)
                for p in mem.params:
                    p.type = Type(p.type_name, lib)
                    if p.optional and p.default is None and p.type_name != "VARIANT":
                        raise DescError("optional parameter '%s' without default must be VARIANT" % p.name)
                    if p.default is not None and (p.type.iface or p.type_name in ("VARIANT", "IDispatch", "IUnknown")):
                        raise DescError("parameter '%s' cannot have a default" % p.name)
            except DescError as e:
                raise DescError("%s.%s: %s" % (iface.name, mem.name, e))
            if [p for p in mem.params if not p.optional] != mem.params[:len([p for p in mem.params if not p.optional])]:
                raise DescError("%s.%s: optional parameters must come last" % (iface.name, mem.name))
    for c in lib.coclasses:
        if not c.implements:
            raise DescError("coclass %s implements nothing" % c.name)
        for name, _ in c.implements:
            if name not in lib.interfaces:
                raise DescError("coclass %s: unknown interface '%s'" % (c.name, name))


# ---------------------------------------------------------------- outputs

def guid_init(g):
    h = g.strip("{}").split("-")
    d4 = h[3] + h[4]
    return "{0x%s, 0x%s, 0x%s, {%s}}" % (h[0], h[1], h[2], ", ".join("0x" + d4[i:i + 2] for i in range(0, 16, 2)))


def cstr(text):
    return '"%s"' % text.replace("\\", "\\\\").replace('"', '\\"')


def u16(text):
    return "u" + cstr(text)


def iid_name(iface):
    return ("DIID_" if iface.events else "IID_") + iface.name


def cpp_method_name(m):
    return {"propget": "get_", "propput": "put_"}.get(m.kind, "") + m.name


def vtable_params(m, unnamed=False):
    """C++ parameter list of the interface method (names as comments when
    unnamed, for bodies that do not use them)."""
    out = []
    for p in m.params:
        out.append(("%s /*%s*/" if unnamed else "%s %s") % (p.type.cpp, p.name))
    if m.kind == "propput":
        out.append("%s value" % m.type.cpp)
    elif m.type:
        out.append("%s* %s" % (m.type.cpp, "value" if m.kind == "propget" else "result"))
    return ", ".join(out)


def arg_expr(t, index, pre):
    """Expression for argument a[index] of type t, with QueryInterface
    code for interface-typed arguments added to pre."""
    if t.vt == "VT_VARIANT":
        return "a[%d]" % index
    if t.enum:
        return "static_cast<%s>(a[%d].lVal)" % (t.name, index)
    if t.iface:
        pre.append("  %s* p%d = nullptr;" % (t.name, index))
        pre.append("  if (a[%d].pdispVal && FAILED(a[%d].pdispVal->QueryInterface(IID_%s, reinterpret_cast<void**>(&p%d))))"
                   % (index, index, t.name, index))
        pre.append("    return DISP_E_TYPEMISMATCH;")
        return "p%d" % index
    return "a[%d].%s" % (index, t.field)


def thunk(iface_cpp, m, name):
    pre, args = [], []
    for i, p in enumerate(m.params):
        args.append(arg_expr(p.type, i, pre))
    if m.kind == "propput":
        args.append(arg_expr(m.type, len(m.params), pre))
    post = []
    if m.kind != "propput" and m.type:
        t = m.type
        if t.vt == "VT_VARIANT":
            args.append("r")
        else:
            pre.append("  %s out{};" % t.cpp)
            args.append("&out")
            post.append("  if (SUCCEEDED(hr)) {")
            post.append("    r->vt = %s;" % t.vt)
            value = "static_cast<LONG>(out)" if t.enum else "out"
            post.append("    r->%s = %s;" % (t.field, value))
            post.append("  }")
    releases = ["  if (p%d) p%d->Release();" % (i, i) for i in range(len(m.params) + 1)
                if ("p%d" % i) in args]
    lines = ["HRESULT %s(void* self, VARIANT* a, VARIANT* r) {" % name]
    if not m.params and m.kind != "propput":
        lines.append("  (void)a;")
    if not (m.kind != "propput" and m.type):
        lines.append("  (void)r;")
    lines += pre
    lines.append("  HRESULT hr = static_cast<%s*>(self)->%s(%s);" % (iface_cpp, cpp_method_name(m), ", ".join(args)))
    lines += releases + post
    lines += ["  return hr;", "}"]
    return lines


def table(iface_cpp, iface, prefix, linkage):
    """Thunks, parameter arrays and the DispTable of one interface."""
    out, rows = [], []
    for k, m in enumerate(iface.members):
        tname = "%s_%s_%d" % (prefix, m.name, k)
        out += ["%s%s" % (linkage, l) if l.startswith("HRESULT") else l for l in thunk(iface_cpp, m, tname)]
        params = list(m.params)
        if m.kind == "propput":
            params.append(Param("value", m.type_name, False, None))
            params[-1].type = m.type
        if params:
            cells = ", ".join("{%s, %s, %s, %s}" % (u16(p.name), p.type.vt, "true" if p.optional else "false",
                                                    u16(p.default) if p.default is not None else "nullptr")
                              for p in params)
            out.append("%sconst com::DispParam %s_params[] = {%s};" % (linkage, tname, cells))
        kind = {"method": "DISPATCH_METHOD", "propget": "DISPATCH_PROPERTYGET", "propput": "DISPATCH_PROPERTYPUT"}[m.kind]
        result_vt = "VT_EMPTY" if m.kind == "propput" or not m.type else m.type.vt
        rows.append("{%s, %d, %s, %s, %s, %d, &%s}" % (
            u16(m.name), m.dispid, kind, result_vt, ("%s_params" % tname) if params else "nullptr",
            len(params), tname))
    out.append("%sconst com::DispMember %s_members[] = {" % (linkage, prefix))
    out += ["    %s," % r for r in rows] or ["    {nullptr, 0, 0, 0, nullptr, 0, nullptr},"]
    out.append("};")
    return out


def typeinfo(lib):
    t = ["# Generated by comgen.py: do not edit.", "qel-typeinfo\t1", "library\t%s\t%s\t%s" % (lib.name, lib.guid, lib.help)]
    for name, values in lib.enums.items():
        t.append("enum\t%s\t%s" % (name, lib.enum_help[name]))
        t += ["value\t%s\t%d" % v for v in values]
    for iface in lib.interfaces.values():
        t.append("interface\t%s\t%s\t%s\t%s" % (iface.name, iface.iid, "dual" if iface.dual else "dispatch", iface.help))
        for m in iface.members:
            vt = m.type.info if m.type else "VT_VOID"
            t.append("%s\t%s\t%d\t%s\t%s" % (m.kind, m.name, m.dispid, vt, m.help))
            for p in m.params:
                flags = ""
                if p.default is not None:
                    flags = "\tdefault=" + p.default
                elif p.optional:
                    flags = "\toptional"
                t.append("param\t%s\t%s%s" % (p.name, p.type.info, flags))
    for c in lib.coclasses:
        t.append("coclass\t%s\t%s\t%s" % (c.name, c.clsid, c.help))
        t += ["progid\t%s" % p[0] for p in c.progids]
        t += ["implements\t%s%s" % (n, "".join("\t" + f for f in ("default", "source") if f in flags))
              for n, flags in c.implements]
    return "\n".join(t) + "\n"


def header(lib, source_name):
    h = ["// Generated from %s by comgen.py: do not edit." % source_name, "#pragma once",
         '#include "com/connpoint.h"', "",
         "inline constexpr GUID LIBID_%s = %s;" % (lib.name, guid_init(lib.guid)),
         "// The type information embedded in the object library (for the object itself).",
         "const char* %s_TypeInfoText();" % lib.name]
    for name, values in lib.enums.items():
        h.append("")
        h.append("enum %s : LONG {" % name)
        h += ["  %s = %d," % v for v in values]
        h.append("};")
    h.append("")
    for iface in lib.interfaces.values():
        h.append("struct %s;" % iface.name)
    for iface in lib.interfaces.values():
        h += [""] + iface_decl(iface)
    for c in lib.coclasses:
        h += ["", "inline constexpr CLSID CLSID_%s = %s;" % (c.name, guid_init(c.clsid))]
    return "\n".join(h) + "\n"


def iface_decl(iface):
    h = ["inline constexpr IID %s = %s;" % (iid_name(iface), guid_init(iface.iid))]
    seen = set()
    for m in iface.members:
        if m.name not in seen:
            seen.add(m.name)
            h.append("constexpr DISPID DISPID_%s_%s = %d;" % (iface.name, m.name, m.dispid))
    if iface.events:
        return h + sink_decl(iface) + fire_decl(iface)
    h.append("")
    h.append("struct %s : IDispatch {" % iface.name)
    h += ["  virtual HRESULT %s(%s) = 0;" % (cpp_method_name(m), vtable_params(m)) for m in iface.members]
    h.append("};")
    h += ["", "// IDispatch of %s from the generated tables." % iface.name,
          "class %sDispatch : public %s {" % (iface.name, iface.name), " public:",
          "  HRESULT GetTypeInfoCount(UINT* count) override;",
          "  HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** out) override;",
          "  HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;",
          "  HRESULT Invoke(DISPID id, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,",
          "                 EXCEPINFO* excep, UINT* argErr) override;", "};"]
    return h


def sink_decl(iface):
    sink = iface.name + "Sink"
    h = ["", "// A customer's sink of %s: override the events wanted and add" % iface.name,
         "// QueryInterface (IUnknown, IDispatch, %s), AddRef and Release." % iid_name(iface),
         "class %s : public IDispatch {" % sink, " public:"]
    h += ["  virtual HRESULT %s(%s) { return S_OK; }" % (m.name, vtable_params(m, True)) for m in iface.members]
    h += ["  HRESULT GetTypeInfoCount(UINT* count) override {",
          "    if (!count) return E_POINTER;", "    *count = 0;", "    return S_OK;", "  }",
          "  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** out) override {",
          "    if (out) *out = nullptr;", "    return E_NOTIMPL;", "  }",
          "  HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {",
          "    return com::DispGetIDsOfNames(Table(), names, count, ids);", "  }",
          "  HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,",
          "                 EXCEPINFO* excep, UINT* argErr) override {",
          "    return com::DispInvoke(Table(), this, id, flags, params, result, excep, argErr);", "  }",
          "  static const com::DispTable& Table();", "};", ""]
    body = table(sink, iface, "%s_thunk" % sink, "inline ")
    h += body
    h += ["inline const com::DispTable& %s::Table() {" % sink,
          "  static const com::DispTable t{%s_thunk_members, %d};" % (sink, len(iface.members)),
          "  return t;", "}"]
    return h


def fire_decl(iface):
    h = ["", "// Fires %s on every sink of a connection point." % iface.name,
         "struct %sFire {" % iface.name]
    for m in iface.members:
        h.append("  static HRESULT %s(com::ConnectionPoint& cp%s) {" % (
            m.name, "".join(", %s %s" % (p.type.cpp, p.name) for p in m.params)))
        n = len(m.params)
        if n:
            h.append("    VARIANT args[%d];" % n)
            for i, p in enumerate(reversed(m.params)):
                t = p.type
                if t.vt == "VT_VARIANT":
                    h.append("    args[%d] = %s;" % (i, p.name))
                    continue
                h.append("    VariantInit(&args[%d]);" % i)
                h.append("    args[%d].vt = %s;" % (i, t.vt))
                value = "static_cast<LONG>(%s)" % p.name if t.enum else p.name
                h.append("    args[%d].%s = %s;" % (i, t.field, value))
            h.append("    DISPPARAMS params{args, nullptr, %d, 0};" % n)
        else:
            h.append("    DISPPARAMS params{nullptr, nullptr, 0, 0};")
        h.append("    return cp.Fire(%d, &params);" % m.dispid)
        h.append("  }")
    h.append("};")
    return h


def source(lib, header_name, typeinfo_text):
    s = ["// Generated by comgen.py: do not edit.", '#include "%s"' % header_name, "",
         '#include "com/classreg.h"', '#include "com/typeinfo.h"', "", "namespace {", "",
         'const char kTypeInfo[] = R"QELTYPEINFO(%s)QELTYPEINFO";' % typeinfo_text, ""]
    for iface in lib.interfaces.values():
        if iface.events:
            continue
        s += table(iface.name, iface, "%s_thunk" % iface.name, "") + [""]
        s.append("const com::DispTable k%sTable{%s_thunk_members, %d};" % (iface.name, iface.name, len(iface.members)))
        s.append("")
    s += ["}  // namespace", "", "const char* %s_TypeInfoText() { return kTypeInfo; }" % lib.name, ""]
    for iface in lib.interfaces.values():
        if not iface.events:
            s += dispatch_impl(iface)
    for c in lib.coclasses:
        s.append("HRESULT %s_CreateInstance(REFIID iid, void** out);" % c.name)
    s += exports(lib)
    return "\n".join(s) + "\n"


def dispatch_impl(iface):
    d = iface.name + "Dispatch"
    return [
        "HRESULT %s::GetTypeInfoCount(UINT* count) {" % d,
        "  if (!count) return E_POINTER;", "  *count = 1;", "  return S_OK;", "}", "",
        "HRESULT %s::GetTypeInfo(UINT index, LCID, ITypeInfo** out) {" % d,
        "  if (!out) return E_POINTER;", "  *out = nullptr;",
        "  if (index != 0) return DISP_E_BADINDEX;",
        '  return com::TypeInfoFromText(kTypeInfo, "%s", out);' % iface.name, "}", "",
        "HRESULT %s::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {" % d,
        "  return com::DispGetIDsOfNames(k%sTable, names, count, ids);" % iface.name, "}", "",
        "HRESULT %s::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result," % d,
        "                   EXCEPINFO* excep, UINT* argErr) {",
        "  return com::DispInvoke(k%sTable, static_cast<%s*>(this), id, flags, params, result, excep, argErr,"
        % (iface.name, iface.name),
        "                         dynamic_cast<com::OptionalArgReporter*>(this));", "}", ""]


def exports(lib):
    e = ["", "namespace {", "", "std::vector<com::ClassRegistration> Registrations() {",
         "  std::vector<com::ClassRegistration> r;"]
    for c in lib.coclasses:
        progids = ", ".join("{%s, %s, %s}" % tuple(cstr(x) for x in p) for p in c.progids)
        e.append("  r.push_back({CLSID_%s, %s, {%s}, LIBID_%s, %s, %s});" % (
            c.name, cstr(c.help), progids, lib.name, str(c.control).lower(), str(c.named_by_progid).lower()))
    e += ["  return r;", "}", "", "}  // namespace", "",
          'extern "C" HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {',
          "  if (!out) return E_POINTER;", "  *out = nullptr;"]
    for c in lib.coclasses:
        e.append("  if (clsid == CLSID_%s) return com::MakeClassFactory(&%s_CreateInstance, iid, out);" % (c.name, c.name))
    e += ["  return CLASS_E_CLASSNOTAVAILABLE;", "}", "",
          'extern "C" HRESULT DllRegisterServer() {',
          "  // An object of this library names it (a global symbol might be another library's).",
          "  std::string path = com::ModulePathOf(kTypeInfo);",
          "  for (const com::ClassRegistration& r : Registrations()) {",
          "    HRESULT hr = com::RegisterClassObject(r, path);",
          "    if (FAILED(hr)) return hr;", "  }", "  return S_OK;", "}", "",
          'extern "C" HRESULT DllUnregisterServer() {',
          "  for (const com::ClassRegistration& r : Registrations()) com::UnregisterClassObject(r);",
          "  return S_OK;", "}", "",
          "// Objects may outlive every reference the loader knows of; stay loaded.",
          'extern "C" HRESULT DllCanUnloadNow() { return S_FALSE; }']
    return e


def write(path, text):
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    except OSError:
        pass
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def main():
    ap = argparse.ArgumentParser(description="object description -> dispatch tables, header, type information")
    ap.add_argument("description")
    ap.add_argument("--header", required=True)
    ap.add_argument("--source", required=True)
    ap.add_argument("--typeinfo", required=True)
    args = ap.parse_args()
    try:
        with open(args.description, encoding="utf-8") as f:
            lib = parse(f.read())
    except (OSError, DescError) as e:
        print("%s: %s" % (args.description, e), file=sys.stderr)
        return 1
    info = typeinfo(lib)
    import os
    header_name = os.path.basename(args.header)
    write(args.typeinfo, info)
    write(args.header, header(lib, os.path.basename(args.description)))
    write(args.source, source(lib, header_name, info))
    return 0


if __name__ == "__main__":
    sys.exit(main())
