"""ID3v2 fixtures for the tag command tests, made and read with mutagen.

make OUT AUDIO VERSION [unsync] [exthdr]
    OUT gets an ID3v2.VERSION tag with title, artist, album, a picture, lyrics, two user
    texts and a comment, then the audio of AUDIO (its own tags left out). Versions 3 and 4
    are written by mutagen; version 2, and version 3 with unsynchronisation or an extended
    header, are built by hand (mutagen writes neither).
read FILE
    The tag as JSON: version, the three text fields, the other frames and a digest of the
    audio between the ID3v2 tag and an ID3v1 tag.
"""
import hashlib
import json
import struct
import sys

from mutagen.id3 import APIC, COMM, ID3, TALB, TIT2, TPE1, TXXX, USLT

TITLE, ARTIST, ALBUM = 'Old Title', 'Old Artist \u00c4', 'Old Album \u6b4c'
PICTURE = b'\x89PNG\r\n\x1a\n' + bytes(range(256)) * 3 + b'\xff\xe0\xff\x00\xff'
LYRICS = 'first line\nsecond line \u00e9'
USER_TEXTS = [('MusicBrainz Album Id', 'abc-123'), ('Source', 'demo \u00fc')]
COMMENT = ('eng', 'note', 'kept comment')


def audio_of(data):
    start = 0
    if data[:3] == b'ID3':
        size = data[6:10]
        start = 10 + ((size[0] << 21) | (size[1] << 14) | (size[2] << 7) | size[3])
    end = len(data) - 128 if len(data) >= 128 and data[-128:-125] == b'TAG' else len(data)
    return data[start:end]


def syncsafe(n):
    return bytes([(n >> 21) & 0x7f, (n >> 14) & 0x7f, (n >> 7) & 0x7f, n & 0x7f])


def utf16(text):
    return b'\x01' + text.encode('utf-16')


def frames_v22():
    def frame(fid, body):
        return fid + struct.pack('>I', len(body))[1:] + body
    return b''.join([
        frame(b'TT2', utf16(TITLE)), frame(b'TP1', utf16(ARTIST)), frame(b'TAL', utf16(ALBUM)),
        frame(b'PIC', b'\x00PNG\x03cover\x00' + PICTURE),
        frame(b'ULT', utf16('')[:1] + b'eng' + ''.encode('utf-16') + b'\x00\x00' + LYRICS.encode('utf-16')),
        *[frame(b'TXX', b'\x01' + d.encode('utf-16') + b'\x00\x00' + v.encode('utf-16')) for d, v in USER_TEXTS],
        frame(b'COM', b'\x00' + COMMENT[0].encode() + COMMENT[1].encode() + b'\x00' + COMMENT[2].encode()),
    ])


def frames_v23():
    def frame(fid, body):
        return fid + struct.pack('>I', len(body)) + b'\x00\x00' + body
    return b''.join([
        frame(b'TIT2', utf16(TITLE)), frame(b'TPE1', utf16(ARTIST)), frame(b'TALB', utf16(ALBUM)),
        frame(b'APIC', b'\x00image/png\x00\x03cover\x00' + PICTURE),
        frame(b'USLT', b'\x01eng' + ''.encode('utf-16') + b'\x00\x00' + LYRICS.encode('utf-16')),
        *[frame(b'TXXX', b'\x01' + d.encode('utf-16') + b'\x00\x00' + v.encode('utf-16')) for d, v in USER_TEXTS],
        frame(b'COMM', b'\x00' + COMMENT[0].encode() + COMMENT[1].encode() + b'\x00' + COMMENT[2].encode()),
    ])


def unsynchronise(data):
    out = bytearray()
    for i, b in enumerate(data):
        out.append(b)
        if b == 0xff and (i + 1 == len(data) or data[i + 1] >= 0xe0 or data[i + 1] == 0):
            out.append(0)
    return bytes(out)


def by_hand(version, unsync, exthdr):
    body = frames_v22() if version == 2 else frames_v23()
    flags = 0
    if exthdr:
        body = struct.pack('>IHI', 6, 0, 0) + body
        flags |= 0x40
    if unsync:
        body = unsynchronise(body)
        flags |= 0x80
    return b'ID3' + bytes([version, 0, flags]) + syncsafe(len(body)) + body


def make(out, audio_file, version, options):
    with open(audio_file, 'rb') as f:
        audio = audio_of(f.read())
    if version == 2 or options:
        with open(out, 'wb') as f:
            f.write(by_hand(version, 'unsync' in options, 'exthdr' in options) + audio)
        return
    with open(out, 'wb') as f:
        f.write(audio)
    tag = ID3()
    tag.add(TIT2(encoding=1, text=TITLE))
    tag.add(TPE1(encoding=1, text=ARTIST))
    tag.add(TALB(encoding=1, text=ALBUM))
    tag.add(APIC(encoding=0, mime='image/png', type=3, desc='cover', data=PICTURE))
    tag.add(USLT(encoding=1, lang='eng', desc='', text=LYRICS))
    for desc, value in USER_TEXTS:
        tag.add(TXXX(encoding=1, desc=desc, text=value))
    tag.add(COMM(encoding=0, lang=COMMENT[0], desc=COMMENT[1], text=COMMENT[2]))
    tag.save(out, v2_version=version)


def read(name):
    tag = ID3(name, translate=True)
    with open(name, 'rb') as f:
        data = f.read()

    def text(key):
        frame = tag.get(key)
        return str(frame.text[0]) if frame is not None and frame.text else ''
    print(json.dumps({
        'version': tag.version[1],
        'title': text('TIT2'), 'artist': text('TPE1'), 'album': text('TALB'),
        'pictures': sorted([f.mime.lower().split('/')[-1], int(f.type), f.desc, hashlib.sha256(f.data).hexdigest()]
                           for f in tag.getall('APIC')),
        'lyrics': sorted([f.lang, f.desc, f.text] for f in tag.getall('USLT')),
        'userTexts': sorted([f.desc, str(f.text[0])] for f in tag.getall('TXXX')),
        'comments': sorted([f.lang, f.desc, str(f.text[0])] for f in tag.getall('COMM')),
        'audio': hashlib.sha256(audio_of(data)).hexdigest(),
    }, sort_keys=True))


if __name__ == '__main__':
    if sys.argv[1] == 'make':
        make(sys.argv[2], sys.argv[3], int(sys.argv[4]), sys.argv[5:])
    else:
        read(sys.argv[2])
