#!/usr/bin/env python3
"""Writes the KDM messages of the reader's tests, one file per scenario
(<folder>/<scenario>.kdm), into the folder named on the command line. The
messages are laid out here from the format itself, not with the engine's
code."""
import os
import struct
import sys

MAGIC = 0x76554321


def text(s):
    return s.encode('utf-16-le') + b'\0\0'


def message(kind, body, magic=MAGIC, length=None):
    n = len(body) if length is None else length
    return struct.pack('<III', magic, kind, n) + body


def stop(task, offset, in_body):
    return struct.pack('<hii', task, offset, in_body)


def task_list(programs, tasks):
    body = struct.pack('<hh', len(programs), len(tasks))
    for name in programs:
        field = text(name)
        body += field + b'\0' * (522 - len(field))
    for program, state, offset in tasks:
        body += struct.pack('<hii', program, state, offset)
    return body


def event(kind, task, number, index, offset, frames, message_text, text_offset=None):
    """frames: (call offset, [argument texts]) innermost first."""
    texts = bytearray()
    area = 60 + 134 * len(frames)

    def place(s):
        at = area + len(texts)
        texts.extend(text(s))
        return at

    text_at = place(message_text) if text_offset is None else text_offset
    fixed = struct.pack('<IIHhiiii', kind, text_at, 0, task, number, index, len(frames), offset)
    fixed += b'\0' * (60 - len(fixed))
    for call, args in frames:
        offsets = [place(a) for a in args] + [0] * (32 - len(args))
        fixed += struct.pack('<ih32I', call, len(args), *offsets)
    return fixed + bytes(texts)


SCENARIOS = {
    'in_order': [
        message(8, task_list(['C:\\proj\\main.kx'], [(0, 2, 105), (-1, 6, 0)])),
        message(4, stop(0, 100, 1)),
        message(6, stop(0, 120, 0) + b'extra'),
        message(7, text('617 array index out of bounds')),
        message(9, event(4, 0, 3, 0, 120, [(88, ['6', 'four']), (-1, [])], 'new')),
    ],
    'empty_error': [message(7, b'')],
    'unknown_type': [message(5, b'\x01' * 20), message(7, text('after'))],
    'half_body': [message(7, text('whole'))[:12 + 4]],
    'no_programs': [message(8, task_list([], [(-1, 1, 0), (-1, 6, 0)]))],
    'no_frames': [message(9, event(1, 2, 0, 0, 40, [], ''))],
    'bad_magic': [message(7, text('x'), magic=0x12345678), message(7, text('never'))],
    'huge_length': [message(7, b'', length=1 << 31)],
    'text_past_body': [message(9, event(2, 0, 0, 0, 0, [], '', text_offset=4000))],
    'frames_past_body': [message(9, event(1, 0, 0, 0, 0, [], '')[:20] + struct.pack('<i', 50) +
                                 event(1, 0, 0, 0, 0, [], '')[24:])],
    'unterminated_error': [message(7, 'abc'.encode('utf-16-le'))],
    'unterminated_name': [message(8, struct.pack('<hh', 1, 0) + b'A\0' * 261)],
    'program_out_of_list': [message(8, task_list([], [(0, 1, 0)]))],
    'short_stop': [message(4, stop(0, 1, 1)[:8])],
}


def main():
    folder = sys.argv[1]
    for name, messages in SCENARIOS.items():
        with open(os.path.join(folder, name + '.kdm'), 'wb') as f:
            f.write(b''.join(messages))


main()
