"""The login daemon's side of the password methods of a login request:
the block method's decoding (and, for the peers' own tests, its encoding).

The block method: Twofish with a 256-bit key given as 64 hexadecimal
digits; the text in 16-byte blocks (the last padded with zeros, an empty
text one block), each block encrypted 16 times in a row, written as
upper-case hexadecimal digits; decoding stops at the first zero byte of
the last block. Methods 3 and 4 of the login request send the untagged
form under the first key of the method table.

Twofish itself is written here from the cipher's published description
(q permutations from their 4-bit tables, the MDS and RS matrices, the h
function, the key schedule and the 16 Feistel rounds), with only
Python's standard library.
"""

MASK = 0xFFFFFFFF

# The first key of the method table ("$1S$"), which the login request's
# methods 3 and 4 use untagged.
LOGIN_KEY = "741D03A928430D73AD758FBAA6CF7F8718F3FA66128B9929775AE5E8F325C1BF"

_Q_TABLES = (
    ((8, 1, 7, 13, 6, 15, 3, 2, 0, 11, 5, 9, 14, 12, 10, 4),
     (14, 12, 11, 8, 1, 2, 3, 5, 15, 4, 10, 6, 7, 0, 9, 13),
     (11, 10, 5, 14, 6, 13, 9, 0, 12, 8, 15, 3, 2, 4, 7, 1),
     (13, 7, 15, 4, 1, 2, 6, 14, 9, 11, 3, 0, 8, 5, 12, 10)),
    ((2, 8, 11, 13, 15, 7, 6, 14, 3, 1, 9, 4, 0, 10, 12, 5),
     (1, 14, 2, 11, 4, 12, 3, 7, 6, 13, 10, 5, 15, 9, 0, 8),
     (4, 12, 7, 5, 1, 6, 9, 10, 0, 14, 13, 8, 2, 11, 3, 15),
     (11, 9, 5, 1, 12, 3, 13, 14, 6, 4, 7, 15, 2, 0, 8, 10)),
)

_MDS = ((0x01, 0xEF, 0x5B, 0x5B), (0x5B, 0xEF, 0xEF, 0x01),
        (0xEF, 0x5B, 0x01, 0xEF), (0xEF, 0x01, 0xEF, 0x5B))
_RS = ((0x01, 0xA4, 0x55, 0x87, 0x5A, 0x58, 0xDB, 0x9E),
       (0xA4, 0x56, 0x82, 0xF3, 0x1E, 0xC6, 0x68, 0xE5),
       (0x02, 0xA1, 0xFC, 0xC1, 0x47, 0xAE, 0x3D, 0x19),
       (0xA4, 0x55, 0x87, 0x5A, 0x58, 0xDB, 0x9E, 0x03))
_MDS_POLY, _RS_POLY = 0x169, 0x14D


def _ror4(x, n):
    return ((x >> n) | (x << (4 - n))) & 0xF


def _make_q(tables):
    t0, t1, t2, t3 = tables
    out = []
    for x in range(256):
        a0, b0 = x >> 4, x & 15
        a1, b1 = a0 ^ b0, (a0 ^ _ror4(b0, 1) ^ (8 * a0)) & 15
        a2, b2 = t0[a1], t1[b1]
        a3, b3 = a2 ^ b2, (a2 ^ _ror4(b2, 1) ^ (8 * a2)) & 15
        a4, b4 = t2[a3], t3[b3]
        out.append(16 * b4 + a4)
    return out


Q0, Q1 = _make_q(_Q_TABLES[0]), _make_q(_Q_TABLES[1])


def _gf_mul(a, b, poly):
    r = 0
    while b:
        if b & 1:
            r ^= a
        a <<= 1
        if a & 0x100:
            a ^= poly
        b >>= 1
    return r


def _rol(x, n):
    return ((x << n) | (x >> (32 - n))) & MASK


def _ror(x, n):
    return ((x >> n) | (x << (32 - n))) & MASK


def _bytes_of(word):
    return [(word >> (8 * i)) & 0xFF for i in range(4)]


def _word_of(b):
    return b[0] | b[1] << 8 | b[2] << 16 | b[3] << 24


def _h_bytes(y, words):
    """The key-dependent S-boxes of the h function on the bytes Y."""
    l = [_bytes_of(w) for w in words]
    k = len(words)
    if k == 4:
        y = [Q1[y[0]] ^ l[3][0], Q0[y[1]] ^ l[3][1], Q0[y[2]] ^ l[3][2], Q1[y[3]] ^ l[3][3]]
    if k >= 3:
        y = [Q1[y[0]] ^ l[2][0], Q1[y[1]] ^ l[2][1], Q0[y[2]] ^ l[2][2], Q0[y[3]] ^ l[2][3]]
    y = [Q1[Q0[Q0[y[0]] ^ l[1][0]] ^ l[0][0]],
         Q0[Q0[Q1[y[1]] ^ l[1][1]] ^ l[0][1]],
         Q1[Q1[Q0[y[2]] ^ l[1][2]] ^ l[0][2]],
         Q0[Q1[Q1[y[3]] ^ l[1][3]] ^ l[0][3]]]
    return y


def _mds_column(j, value):
    """Column J of the MDS matrix times VALUE, as a word."""
    return _word_of([_gf_mul(_MDS[i][j], value, _MDS_POLY) for i in range(4)])


def _h(x, words):
    """The h function of X over the list of key words L0..Lk-1."""
    y = _h_bytes(_bytes_of(x), words)
    z = [0, 0, 0, 0]
    for i in range(4):
        for j in range(4):
            z[i] ^= _gf_mul(_MDS[i][j], y[j], _MDS_POLY)
    return _word_of(z)


class Twofish:
    """One key (16, 24 or 32 bytes); blocks of 16 bytes."""

    def __init__(self, key):
        if len(key) not in (16, 24, 32):
            raise ValueError("a Twofish key has 16, 24 or 32 bytes, not %d" % len(key))
        k = len(key) // 8
        m = [_word_of(key[4 * i:4 * i + 4]) for i in range(2 * k)]
        even, odd = m[0::2], m[1::2]
        s = []
        for i in range(k):
            chunk = key[8 * i:8 * i + 8]
            s.append(_word_of([_reduce_rs(row, chunk) for row in _RS]))
        self.s = list(reversed(s))
        rho = 0x01010101
        self.k = []
        for i in range(20):
            a = _h((2 * i * rho) & MASK, even)
            b = _rol(_h(((2 * i + 1) * rho) & MASK, odd), 8)
            self.k.append((a + b) & MASK)
            self.k.append(_rol((a + 2 * b) & MASK, 9))
        # g over the fixed S words: each input byte goes through its own
        # S-box and MDS column, so g is the XOR of four tables.
        boxes = [_h_bytes([v, v, v, v], self.s) for v in range(256)]
        self.g_tables = [[_mds_column(pos, boxes[v][pos]) for v in range(256)]
                         for pos in range(4)]

    def _g(self, x):
        t = self.g_tables
        return t[0][x & 0xFF] ^ t[1][(x >> 8) & 0xFF] ^ t[2][(x >> 16) & 0xFF] ^ t[3][x >> 24]

    def encrypt(self, block):
        r = [_word_of(block[4 * i:4 * i + 4]) ^ self.k[i] for i in range(4)]
        for rnd in range(16):
            t0 = self._g(r[0])
            t1 = self._g(_rol(r[1], 8))
            f0 = (t0 + t1 + self.k[2 * rnd + 8]) & MASK
            f1 = (t0 + 2 * t1 + self.k[2 * rnd + 9]) & MASK
            r = [_ror(r[2] ^ f0, 1), _rol(r[3], 1) ^ f1, r[0], r[1]]
        out = [r[2] ^ self.k[4], r[3] ^ self.k[5], r[0] ^ self.k[6], r[1] ^ self.k[7]]
        return bytes(b for w in out for b in _bytes_of(w))

    def decrypt(self, block):
        c = [_word_of(block[4 * i:4 * i + 4]) for i in range(4)]
        r = [c[2] ^ self.k[6], c[3] ^ self.k[7], c[0] ^ self.k[4], c[1] ^ self.k[5]]
        for rnd in range(15, -1, -1):
            # r holds (R2, R3, R0, R1) of the round's output order.
            a, b, c2, d = r[2], r[3], r[0], r[1]
            t0 = self._g(a)
            t1 = self._g(_rol(b, 8))
            f0 = (t0 + t1 + self.k[2 * rnd + 8]) & MASK
            f1 = (t0 + 2 * t1 + self.k[2 * rnd + 9]) & MASK
            r = [a, b, _rol(c2, 1) ^ f0, _ror(d ^ f1, 1)]
        out = [r[i] ^ self.k[i] for i in range(4)]
        return bytes(b for w in out for b in _bytes_of(w))


def _reduce_rs(row, chunk):
    v = 0
    for coefficient, byte in zip(row, chunk):
        v ^= _gf_mul(coefficient, byte, _RS_POLY)
    return v


BLOCK = 16
ROUNDS = 16
_ciphers = {}


def _cipher(key_text):
    if len(key_text) != 64:
        raise ValueError("a key text has 64 hexadecimal digits")
    if key_text not in _ciphers:
        _ciphers[key_text] = Twofish(bytes.fromhex(key_text))
    return _ciphers[key_text]


def block_encode(plain, key_text=LOGIN_KEY):
    """PLAIN (bytes) in the untagged block form, as bytes of hex digits."""
    cipher = _cipher(key_text)
    blocks = [plain[i:i + BLOCK] for i in range(0, len(plain), BLOCK)] or [b""]
    out = []
    for block in blocks:
        block = block.ljust(BLOCK, b"\0")
        for _ in range(ROUNDS):
            block = cipher.encrypt(block)
        out.append(block.hex().upper())
    return "".join(out).encode("ascii")


def block_decode(text, key_text=LOGIN_KEY):
    """The plain bytes of an untagged block-form TEXT (bytes); ValueError
    when TEXT is not a whole number of blocks of hexadecimal digits."""
    if not text or len(text) % (2 * BLOCK):
        raise ValueError("%d digits are no whole blocks" % len(text))
    if any(c not in b"0123456789ABCDEFabcdef" for c in text):
        raise ValueError("not hexadecimal digits")
    raw = bytes.fromhex(text.decode("ascii"))
    cipher = _cipher(key_text)
    plain = b""
    for i in range(0, len(raw), BLOCK):
        block = raw[i:i + BLOCK]
        for _ in range(ROUNDS):
            block = cipher.decrypt(block)
        plain += block
    last = plain[-BLOCK:]
    end = last.find(b"\0")
    return plain[:-BLOCK] + (last if end < 0 else last[:end])


# The request's crypt methods the block form serves.
BLOCK_METHODS = (3, 4)
