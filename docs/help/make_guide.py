#!/usr/bin/env python3
"""Writes the installed HTML guide from the Markdown pages.

  make_guide.py <out dir> <topics.txt> <page.md>...

Each page becomes <name>.html (README.md becomes readme.html), with links to
the other pages pointing at their HTML; index.html lists the pages with
their sections (the guide's contents); each help topic of topics.txt gets
<topic>.html, which leads a browser to its page and section, and the table
itself is copied beside them for the programs' own help window. A topic
whose page or section does not exist, or whose name is a page's, fails the
build, so the map cannot drift from the pages.
"""
import html
import os
import re
import shutil
import sys

import markdown

STYLE = ('body{font-family:sans-serif;max-width:50em;margin:1em auto;padding:0 1em;line-height:1.4}'
         'pre,code{background:#f4f4f4}pre{padding:.5em;overflow:auto}'
         'table{border-collapse:collapse}td,th{border:1px solid #ccc;padding:.2em .4em}img{max-width:100%}')


def page_name(md):
    base = os.path.splitext(os.path.basename(md))[0]
    return 'readme' if base.upper() == 'README' else base


def wrap(title, body):
    return ('<!DOCTYPE html>\n<html><head><meta charset="utf-8"><title>%s</title><style>%s</style></head>\n'
            '<body><p><a href="index.html">Contents</a></p>\n%s\n</body></html>\n' % (html.escape(title), STYLE, body))


def relink(body, names):
    """Links to another page's Markdown lead to its HTML."""
    def sub(m):
        target, anchor = m.group(2), m.group(3) or ''
        name = page_name(target)
        return m.group(1) + (name + '.html' if name in names else target) + anchor + '"'
    return re.sub(r'(href=")((?:[^"#]*/)?[^"#/]+\.md)(#[^"]*)?"', sub, body)


def main():
    out, topics, pages = sys.argv[1], sys.argv[2], sys.argv[3:]
    os.makedirs(out, exist_ok=True)
    names = {page_name(p): p for p in pages}
    anchors, contents = {}, []
    for name, md in names.items():
        conv = markdown.Markdown(extensions=['tables', 'fenced_code', 'toc'])
        with open(md, encoding='utf-8') as f:
            body = conv.convert(f.read())
        title = conv.toc_tokens[0]['name'] if conv.toc_tokens else name
        anchors[name] = set(re.findall(r' id="([^"]+)"', body))
        with open(os.path.join(out, name + '.html'), 'w', encoding='utf-8') as f:
            f.write(wrap(title, relink(body, names)))
        sections = ''.join('<li><a href="%s.html#%s">%s</a></li>' % (name, t['id'], t['name'])
                           for top in conv.toc_tokens for t in top['children'])
        contents.append('<li><a href="%s.html">%s</a><ul>%s</ul></li>' % (name, title, sections))
        # The pictures a page shows, beside it.
        for img in re.findall(r'<img[^>]* src="([^":]+)"', body):
            src = os.path.join(os.path.dirname(md), img)
            os.makedirs(os.path.dirname(os.path.join(out, img)) or out, exist_ok=True)
            shutil.copyfile(src, os.path.join(out, img))
    with open(os.path.join(out, 'index.html'), 'w', encoding='utf-8') as f:
        f.write(wrap('QEL guide', '<h1>QEL guide</h1>\n<ul>%s</ul>' % ''.join(contents)))
    for line in open(topics, encoding='utf-8'):
        line = line.split('#', 1)[0] if line.startswith('#') else line
        if not line.strip():
            continue
        topic, target = line.split()
        name, _, anchor = target.partition('#')
        name = name[:-len('.html')]
        if name not in anchors or (anchor and anchor not in anchors[name]):
            sys.exit('help topic %s leads to %s, which the guide does not have' % (topic, target))
        if topic in anchors or topic == 'index':
            sys.exit('help topic %s has the name of a page' % topic)
        with open(os.path.join(out, topic + '.html'), 'w', encoding='utf-8') as f:
            f.write('<!DOCTYPE html>\n<html><head><meta charset="utf-8">'
                    '<meta http-equiv="refresh" content="0; url=%s"></head>'
                    '<body><a href="%s">%s</a></body></html>\n' % (target, target, target))
    shutil.copyfile(topics, os.path.join(out, os.path.basename(topics)))
    return 0


if __name__ == '__main__':
    sys.exit(main())
