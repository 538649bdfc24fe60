"""A tiny synthesiser: oscillators, noise, envelopes, filters, plucked
strings and a reverb, over plain lists of floats. Standard library only."""

import math
import random
import struct
import wave

RATE = 22050
TAU = 2 * math.pi


def silence(seconds):
    return [0.0] * int(seconds * RATE)


def n_of(seconds):
    return int(seconds * RATE)


def mix_into(dst, src, at=0.0, gain=1.0):
    """Add src into dst starting at time `at` (seconds); grows dst if needed."""
    i0 = int(at * RATE)
    need = i0 + len(src)
    if need > len(dst):
        dst.extend([0.0] * (need - len(dst)))
    for i, v in enumerate(src):
        dst[i0 + i] += v * gain
    return dst


def env_adsr(n, a, d, s_level, r, total=None):
    """Envelope of n samples: attack a s, decay d s to s_level, release r s at the end."""
    na, nd, nr = n_of(a), n_of(d), n_of(r)
    out = []
    for i in range(n):
        if i < na:
            v = i / max(1, na)
        elif i < na + nd:
            v = 1 - (1 - s_level) * (i - na) / max(1, nd)
        else:
            v = s_level
        if i > n - nr:
            v *= max(0.0, (n - i) / max(1, nr))
        out.append(v)
    return out


def env_exp(n, tau, attack=0.002):
    na = max(1, n_of(attack))
    k = 1.0 / max(1e-6, tau * RATE)
    return [min(1.0, i / na) * math.exp(-i * k) for i in range(n)]


def sine(freq, seconds, phase=0.0):
    n = n_of(seconds)
    if callable(freq):
        out, ph = [], phase
        for i in range(n):
            ph += TAU * freq(i / RATE) / RATE
            out.append(math.sin(ph))
        return out
    w = TAU * freq / RATE
    return [math.sin(phase + w * i) for i in range(n)]


def tri(freq, seconds):
    n = n_of(seconds)
    out, ph = [], 0.0
    for i in range(n):
        f = freq(i / RATE) if callable(freq) else freq
        ph = (ph + f / RATE) % 1.0
        out.append(4 * abs(ph - 0.5) - 1)
    return out


def square(freq, seconds, duty=0.5):
    n = n_of(seconds)
    out, ph = [], 0.0
    for i in range(n):
        f = freq(i / RATE) if callable(freq) else freq
        ph = (ph + f / RATE) % 1.0
        out.append(1.0 if ph < duty else -1.0)
    return out


def noise(seconds, rng=None):
    rng = rng or random.Random(1)
    return [rng.uniform(-1, 1) for _ in range(n_of(seconds))]


def mul(a, b):
    return [x * y for x, y in zip(a, b)]


def scale(a, k):
    return [x * k for x in a]


def add(*sigs):
    n = max(len(s) for s in sigs)
    out = [0.0] * n
    for s in sigs:
        for i, v in enumerate(s):
            out[i] += v
    return out


def lowpass(x, cutoff):
    """One-pole low-pass; cutoff may be a function of time."""
    out, y = [], 0.0
    for i, v in enumerate(x):
        c = cutoff(i / RATE) if callable(cutoff) else cutoff
        a = 1 - math.exp(-TAU * c / RATE)
        y += a * (v - y)
        out.append(y)
    return out


def highpass(x, cutoff):
    lp = lowpass(x, cutoff)
    return [a - b for a, b in zip(x, lp)]


def bandpass(x, center, q=4.0):
    """Biquad band-pass (constant peak gain); centre may vary with time."""
    out = []
    x1 = x2 = y1 = y2 = 0.0
    for i, v in enumerate(x):
        fc = center(i / RATE) if callable(center) else center
        fc = min(fc, RATE * 0.45)
        w0 = TAU * fc / RATE
        alpha = math.sin(w0) / (2 * q)
        b0, b2 = alpha, -alpha
        a0, a1, a2 = 1 + alpha, -2 * math.cos(w0), 1 - alpha
        y = (b0 * v + b2 * x2 - a1 * y1 - a2 * y2) / a0
        x2, x1 = x1, v
        y2, y1 = y1, y
        out.append(y)
    return out


def pluck(freq, seconds, damping=0.996, bright=0.5, rng=None):
    """Karplus-Strong plucked string: the guqin and the lead's voice."""
    rng = rng or random.Random(int(freq * 10))
    p = max(2, int(RATE / freq))
    buf = [rng.uniform(-1, 1) for _ in range(p)]
    # soften the excitation for a warmer, wound-string tone
    for _ in range(int((1 - bright) * 4)):
        buf = [(buf[i] + buf[i - 1]) * 0.5 for i in range(p)]
    out = []
    n = n_of(seconds)
    idx = 0
    for i in range(n):
        v = buf[idx]
        nxt = buf[(idx + 1) % p]
        buf[idx] = damping * 0.5 * (v + nxt)
        out.append(v)
        idx = (idx + 1) % p
    return out


def reverb(x, mix=0.25, room=0.8, wrap=False):
    """Schroeder reverb: four combs and two all-passes. With wrap the tail
    is folded onto the start, so a loop joins itself."""
    combs = [1116, 1188, 1277, 1356]
    combs = [int(c * RATE / 44100) for c in combs]
    tail = int(RATE * 2.0)
    src = x + [0.0] * tail
    n = len(src)
    wet = [0.0] * n
    for d in combs:
        buf = [0.0] * d
        j = 0
        fb = room * 0.84
        lp = 0.0
        for i in range(n):
            out = buf[j]
            lp = out * 0.6 + lp * 0.4
            buf[j] = src[i] + lp * fb
            j = (j + 1) % d
            wet[i] += out * 0.25
    for d, g in ((int(556 * RATE / 44100), 0.5), (int(225 * RATE / 44100), 0.5)):
        buf = [0.0] * d
        j = 0
        for i in range(n):
            b = buf[j]
            y = -wet[i] + b
            buf[j] = wet[i] + b * g
            wet[i] = y
            j = (j + 1) % d
    res = [src[i] * (1 - mix) + wet[i] * mix for i in range(n)]
    if wrap:
        body = res[:len(x)]
        for i in range(tail):
            body[i % len(x)] += res[len(x) + i]
        return body
    return res


def fold(x, n):
    """Wrap everything past n samples onto the start: notes that ring over
    the end of a loop carry on at its beginning."""
    out = x[:n] + [0.0] * max(0, n - len(x))
    for i in range(n, len(x)):
        out[i % n] += x[i]
    return out


def dc_block(x, r=0.995):
    out, px, py = [], 0.0, 0.0
    for v in x:
        py = v - px + r * py
        px = v
        out.append(py)
    return out


def normalize(x, peak=0.9):
    m = max(1e-9, max(abs(v) for v in x))
    return [v * peak / m for v in x]


def fade(x, fin=0.003, fout=0.01):
    n = len(x)
    a, b = n_of(fin), n_of(fout)
    for i in range(min(a, n)):
        x[i] *= i / a
    for i in range(min(b, n)):
        x[n - 1 - i] *= i / b
    return x


def soft_clip(x, drive=1.0):
    return [math.tanh(v * drive) for v in x]


def write_wav(path, x):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", int(max(-1.0, min(1.0, v)) * 32767)) for v in x))


def note_hz(name):
    """'A4', 'C#5', 'D3' to Hz."""
    names = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}
    k = names[name[0]]
    rest = name[1:]
    if rest.startswith("#"):
        k += 1
        rest = rest[1:]
    elif rest.startswith("b"):
        k -= 1
        rest = rest[1:]
    midi = 12 * (int(rest) + 1) + k
    return 440.0 * 2 ** ((midi - 69) / 12)
