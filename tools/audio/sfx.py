"""The game's sound effects, one function per clip, named as the sound
player's sources."""

import math
import random

from synth import (RATE, sine, tri, square, noise, mul, add, scale, lowpass, highpass, bandpass, pluck, reverb,
                   env_exp, env_adsr, normalize, fade, soft_clip, mix_into, note_hz, n_of)


def BingDong():
    """Freeze: a crystalline shimmer over a cracking frost."""
    rng = random.Random(1)
    out = [0.0] * n_of(0.7)
    for k, f in enumerate((2637, 3136, 3951, 4699, 5274)):
        t0 = k * 0.035
        tone = mul(sine(f, 0.5), env_exp(n_of(0.5), 0.12))
        mix_into(out, tone, t0, 0.22)
    crack = mul(highpass(noise(0.12, rng), 3000), env_exp(n_of(0.12), 0.02))
    mix_into(out, crack, 0.0, 0.8)
    hiss = mul(bandpass(noise(0.6, rng), lambda t: 6000 - 5000 * t, 3), env_exp(n_of(0.6), 0.2))
    mix_into(out, hiss, 0.02, 0.5)
    return reverb(out, 0.3, 0.7)


def DianJi():
    """Button click: a soft wooden tick."""
    n = n_of(0.09)
    body = mul(sine(lambda t: 1500 - 4000 * t, 0.09), env_exp(n, 0.012))
    click = mul(highpass(noise(0.01, random.Random(2)), 2000), env_exp(n_of(0.01), 0.002))
    return add(scale(body, 0.8), scale(click, 0.4))


def ZhongDu():
    """Poison: bubbles rising in a hissing pool."""
    rng = random.Random(3)
    out = [0.0] * n_of(0.75)
    for k in range(7):
        t0 = k * 0.08 + rng.uniform(0, 0.03)
        f0 = rng.uniform(300, 600)
        d = 0.07
        blip = mul(sine(lambda t, f0=f0: f0 + 6000 * t, d), env_exp(n_of(d), 0.025))
        mix_into(out, blip, t0, 0.5)
    hiss = mul(bandpass(noise(0.75, rng), 1800, 1.5), env_adsr(n_of(0.75), 0.05, 0.2, 0.6, 0.3))
    mix_into(out, hiss, 0, 0.25)
    return out


def hit():
    """An enemy falls: a punchy thud with a crunch."""
    rng = random.Random(4)
    n = n_of(0.3)
    thud = mul(sine(lambda t: 55 + 140 * math.exp(-t * 30), 0.3), env_exp(n, 0.09))
    crunch = mul(lowpass(noise(0.3, rng), 2500), env_exp(n, 0.03))
    return soft_clip(add(scale(thud, 1.0), scale(crunch, 0.6)), 1.5)


def pohunbiao():
    """Soul dart: a spinning whirr with a ghostly ring."""
    rng = random.Random(5)
    d = 0.4
    n = n_of(d)
    whirr = mul(bandpass(noise(d, rng), lambda t: 1200 + 2600 * t, 5), env_adsr(n, 0.02, 0.1, 0.7, 0.2))
    am = [0.6 + 0.4 * math.sin(2 * math.pi * 28 * i / RATE) for i in range(n)]
    ring = mul(add(sine(1320, d), scale(sine(1980, d), 0.5)), env_exp(n, 0.15))
    return reverb(add(mul(whirr, am), scale(ring, 0.25)), 0.25, 0.6)


def puGong():
    """The hero's blade swing: a quick swish."""
    rng = random.Random(6)
    d = 0.26
    n = n_of(d)
    sw = mul(bandpass(noise(d, rng), lambda t: 4200 - 12000 * t if t < 0.25 else 1200, 2.5),
             env_adsr(n, 0.03, 0.08, 0.5, 0.15))
    return add(scale(sw, 1.2), scale(mul(sine(180, d), env_exp(n, 0.05)), 0.15))


def quxiao():
    """Cancel: two soft falling notes."""
    out = [0.0] * n_of(0.32)
    for k, nm in enumerate(("E5", "A4")):
        tone = mul(add(tri(note_hz(nm), 0.18), scale(sine(note_hz(nm) * 2, 0.18), 0.2)), env_exp(n_of(0.18), 0.06))
        mix_into(out, tone, k * 0.11, 0.5)
    return out


def bell(freq, d, decay=0.5):
    n = n_of(d)
    parts = [(1.0, 1.0), (2.76, 0.4), (5.4, 0.2), (0.5, 0.3)]
    sig = [0.0] * n
    for ratio, amp in parts:
        e = env_exp(n, decay / ratio ** 0.5)
        s = sine(freq * ratio, d)
        for i in range(n):
            sig[i] += s[i] * e[i] * amp
    return sig


def ShengJi():
    """Level-up: a rising pentatonic run of bells."""
    out = [0.0] * n_of(1.3)
    for k, nm in enumerate(("C5", "D5", "E5", "G5", "A5", "C6")):
        mix_into(out, bell(note_hz(nm), 0.8, 0.35), k * 0.07, 0.28)
    mix_into(out, bell(note_hz("C6"), 1.0, 0.6), 0.45, 0.25)
    mix_into(out, bell(note_hz("G5"), 1.0, 0.6), 0.45, 0.2)
    return reverb(out, 0.3, 0.75)


def TianLeiYin():
    """Thunder strike: a sharp crack and a rolling rumble."""
    rng = random.Random(7)
    out = [0.0] * n_of(1.4)
    crack = mul(highpass(noise(0.15, rng), 1500), env_exp(n_of(0.15), 0.03))
    mix_into(out, crack, 0, 1.0)
    zap = mul(square(lambda t: 900 - 3000 * t, 0.12, 0.3), env_exp(n_of(0.12), 0.04))
    mix_into(out, zap, 0, 0.2)
    rumble = lowpass(noise(1.35, rng), lambda t: 400 - 250 * t)
    am = [0.7 + 0.3 * math.sin(2 * math.pi * 5 * i / RATE) for i in range(len(rumble))]
    rumble = mul(mul(rumble, am), env_adsr(len(rumble), 0.05, 0.3, 0.6, 0.9))
    mix_into(out, rumble, 0.05, 2.6)
    return soft_clip(out, 1.3)


def XukongShi():
    """Void stone: a deep warping hum that swells and folds in."""
    d = 0.9
    n = n_of(d)
    hum = add(sine(lambda t: 110 - 50 * t, d), scale(sine(lambda t: 113 - 52 * t, d), 0.8),
              scale(sine(lambda t: 330 + 200 * math.sin(t * 9), d), 0.15))
    e = env_adsr(n, 0.25, 0.2, 0.7, 0.35)
    swell = mul(bandpass(noise(d, random.Random(8)), lambda t: 300 + 1500 * t, 3), e)
    return reverb(add(mul(hum, e), scale(swell, 0.5)), 0.35, 0.8)


def YuJianShu():
    """Flying sword: a bright metallic shing riding a whoosh."""
    rng = random.Random(9)
    d = 0.55
    n = n_of(d)
    ring = [0.0] * n
    for ratio, amp in ((1.0, 1.0), (2.41, 0.5), (3.87, 0.35), (5.13, 0.2)):
        s = sine(1760 * ratio, d)
        e = env_exp(n, 0.22 / ratio ** 0.4, 0.004)
        for i in range(n):
            ring[i] += s[i] * e[i] * amp
    whoosh = mul(bandpass(noise(d, rng), lambda t: 900 + 5000 * t, 2), env_adsr(n, 0.05, 0.1, 0.5, 0.3))
    return reverb(add(scale(ring, 0.35), scale(whoosh, 0.9)), 0.25, 0.6)


def YunShi():
    """Falling meteor: a descending roar and a heavy impact."""
    rng = random.Random(10)
    out = [0.0] * n_of(1.3)
    fall = mul(bandpass(noise(0.6, rng), lambda t: 3000 - 4000 * t, 3), env_adsr(n_of(0.6), 0.3, 0.1, 0.9, 0.05))
    mix_into(out, fall, 0, 0.9)
    whistle = mul(sine(lambda t: 1400 - 1500 * t, 0.6), env_adsr(n_of(0.6), 0.3, 0.1, 0.8, 0.05))
    mix_into(out, whistle, 0, 0.12)
    boom = mul(sine(lambda t: 40 + 120 * math.exp(-t * 12), 0.7), env_exp(n_of(0.7), 0.2))
    mix_into(out, boom, 0.58, 1.0)
    debris = mul(lowpass(noise(0.6, rng), 1800), env_exp(n_of(0.6), 0.12))
    mix_into(out, debris, 0.58, 0.8)
    return soft_clip(out, 1.6)


CLIPS = [BingDong, DianJi, ZhongDu, hit, pohunbiao, puGong, quxiao, ShengJi, TianLeiYin, XukongShi, YuJianShu, YunShi]
LEVEL = {"DianJi": 0.55, "quxiao": 0.55, "hit": 0.7, "puGong": 0.6}  # frequent clips sit lower
