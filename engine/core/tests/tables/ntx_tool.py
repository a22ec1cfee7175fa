#!/usr/bin/env python3
"""NTX index files, written from the file layout alone.

  ntx_tool.py make PATH KEYSIZE NAME     an empty index (header and one root page)
  ntx_tool.py verify PATH [CLIPPER]      checks the tree and the free list; prints the key count
  ntx_tool.py dump PATH [CLIPPER]        prints 'key|record' in tree order
CLIPPER bit 0: free-list link of Clipper; bit 1: equal keys in any record order.
"""
import struct
import sys

PAGE = 1024


def layout(key_size):
    max_items = 1022 // (key_size + 10) - 1
    max_items -= max_items % 2
    return max_items, max_items // 2


def empty_page(key_size, max_items):
    item = key_size + 8
    base = 2 + 2 * (max_items + 1)
    page = bytearray(PAGE)
    for i in range(max_items + 1):
        struct.pack_into('<H', page, 2 + 2 * i, base + i * item)
    return page


def make(path, key_size, name):
    max_items, half = layout(key_size)
    head = bytearray(PAGE)
    struct.pack_into('<HHIIHHHHH', head, 0, 6, 0, PAGE, 0, key_size + 8, key_size, 0, max_items, half)
    head[22:22 + len(name)] = name.encode('ascii')
    with open(path, 'wb') as f:
        f.write(head + empty_page(key_size, max_items))


class Bad(Exception):
    pass


class Index:
    def __init__(self, path, clipper=0):
        self.data = open(path, 'rb').read()
        if len(self.data) < PAGE or len(self.data) % PAGE:
            raise Bad('file size %d is not whole pages' % len(self.data))
        (sig, _ver, self.root, self.free, item, self.key, _dec, self.max_items,
         self.half) = struct.unpack_from('<HHIIHHHHH', self.data, 0)
        if sig != 6 or item != self.key + 8 or self.data[278] != 0:
            raise Bad('bad header')
        if (self.max_items, self.half) != layout(self.key):
            raise Bad('max items %d / half %d do not fit key size %d' % (self.max_items, self.half, self.key))
        self.link_pos = 2 * (self.max_items + 2) if clipper & 1 else 0
        self.clipper_order = bool(clipper & 2)
        self.pages = len(self.data) // PAGE

    def page(self, off):
        if off == 0 or off % PAGE or off // PAGE >= self.pages:
            raise Bad('bad page pointer %d' % off)
        return self.data[off:off + PAGE]

    def node(self, off):
        p = self.page(off)
        count = struct.unpack_from('<H', p, 0)[0]
        if count > self.max_items:
            raise Bad('page %d: count %d' % (off, count))
        offs = struct.unpack_from('<%dH' % (self.max_items + 1), p, 2)
        if len(set(offs)) != len(offs):
            raise Bad('page %d: item offsets not distinct' % off)
        lo = 2 + 2 * (self.max_items + 1)
        items = []
        for i in range(count + 1):
            o = offs[i]
            if o < lo or o + self.key + 8 > PAGE or (o - lo) % (self.key + 8):
                raise Bad('page %d: item offset %d' % (off, o))
            child, rec = struct.unpack_from('<Ii', p, o)
            items.append((child, rec, bytes(p[o + 8:o + 8 + self.key])))
        return count, items

    def walk(self):
        """Entries in tree order; checks fill, leaf depth and cycles."""
        seen, out, leaf_depth = set(), [], []

        def visit(off, depth, is_root):
            if off in seen:
                raise Bad('page %d reached twice (cycle or shared page)' % off)
            if depth > 16:
                raise Bad('tree deeper than 16 levels')
            seen.add(off)
            count, items = self.node(off)
            if not is_root and count < self.half:
                raise Bad('page %d holds %d keys, fewer than %d' % (off, count, self.half))
            children = [c for c, _, _ in items]
            if all(c == 0 for c in children):
                leaf_depth.append(depth)
            elif any(c == 0 for c in children):
                raise Bad('page %d mixes leaf and inner links' % off)
            for i in range(count + 1):
                if children[i]:
                    visit(children[i], depth + 1, False)
                if i < count:
                    out.append((items[i][2], items[i][1]))

        visit(self.root, 0, True)
        if len(set(leaf_depth)) > 1:
            raise Bad('leaves at different depths %s' % sorted(set(leaf_depth)))
        return out, seen

    def free_list(self):
        pages, off = [], self.free
        while off:
            if off in pages:
                raise Bad('free list cycle at %d' % off)
            p = self.page(off)
            pages.append(off)
            rest = p[:self.link_pos] + p[self.link_pos + 4:]
            if any(b != 0x46 for b in rest):
                raise Bad('free page %d not filled with F' % off)
            off = struct.unpack_from('<I', p, self.link_pos)[0]
        return pages

    def verify(self):
        entries, tree = self.walk()
        for a, b in zip(entries, entries[1:]):
            # Clipper order: equal keys in any order of their record numbers.
            if not (a[0] <= b[0] if self.clipper_order else a < b):
                raise Bad('keys out of order: %r then %r' % (a, b))
        free = self.free_list()
        if tree & set(free):
            raise Bad('pages both in the tree and free')
        lost = set(range(PAGE, self.pages * PAGE, PAGE)) - tree - set(free)
        if lost:
            raise Bad('pages neither in the tree nor free: %s' % sorted(lost)[:10])
        return entries


def main(argv):
    cmd, path = argv[1], argv[2]
    if cmd == 'make':
        make(path, int(argv[3]), argv[4])
        return 0
    try:
        entries = Index(path, int(argv[3]) if len(argv) > 3 else 0).verify()
    except Bad as e:
        print('bad index: %s' % e)
        return 1
    if cmd == 'dump':
        for key, rec in entries:
            print('%s|%d' % (key.decode('latin-1'), rec))
    else:
        print('%d keys' % len(entries))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
