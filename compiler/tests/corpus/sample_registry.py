"""Class registry of the corpus cases: the sample counter class registered as
its library registers itself, plus a class whose library is missing and a
ProgID whose class is not registered. The cases' .env points QEL_WINDIR at
the folder "win"."""
import os

COUNTER = "{3E3FB0D1-F7E2-4C7D-80E7-8A360D77A141}"
BROKEN = "{11111111-2222-3333-4444-555555555555}"
STRAY = "{66666666-7777-8888-9999-AAAAAAAAAAAA}"


def key(path, default):
    return '[%s]\n@=sz:"%s"\n' % (path, default)


def write():
    lib = os.environ["QEL_COM_SAMPLE_LIB"]
    text = "; QEL registry 1\n[CLSID]\n"
    text += key("CLSID\\" + COUNTER, "Sample Counter")
    text += key("CLSID\\" + COUNTER + "\\InprocServer32", lib)
    text += key("CLSID\\" + COUNTER + "\\ProgID", "QelTest.Counter.1")
    text += key("CLSID\\" + BROKEN, "Broken")
    text += key("CLSID\\" + BROKEN + "\\InprocServer32", "/nonexistent/libbroken.so")
    text += key("CLSID\\" + BROKEN + "\\ProgID", "Broken.Counter")
    text += key("QelTest.Counter.1\\CLSID", COUNTER)
    text += key("QelTest.Counter", "Sample Counter")
    text += key("QelTest.Counter\\CurVer", "QelTest.Counter.1")
    text += key("OldMaker.Counter\\CLSID", COUNTER)
    text += key("Broken.Counter\\CLSID", BROKEN)
    text += key("Stray.Counter\\CLSID", STRAY)
    os.makedirs("win/registry", mode=0o700, exist_ok=True)
    os.chmod("win", 0o700)
    with open("win/registry/classes.reg", "w", encoding="utf-8") as f:
        f.write(text)
