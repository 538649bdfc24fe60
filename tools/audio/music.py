"""The two music loops: the main scene's calm guqin over a drone, and the
battle's drums, bass and pentatonic lead. Both join end to start."""

import math
import random

from synth import (RATE, sine, tri, square, noise, mul, add, scale, lowpass, highpass, bandpass, pluck, reverb,
                   env_exp, env_adsr, normalize, soft_clip, mix_into, note_hz, n_of, fold, dc_block)

# ---------------------------------------------------------------- main scene

D_PENTA = ["D", "E", "F#", "A", "B"]


def degree_hz(deg, base_oct):
    octave, k = divmod(deg, 5)
    return note_hz("%s%d" % (D_PENTA[k], base_oct + octave))


def guqin(freq, d, rng):
    s = pluck(freq, d, damping=0.9975, bright=0.35, rng=rng)
    body = lowpass(s, 2600)
    # the wood's low resonance under the string
    e = env_exp(len(body), 0.4)
    res = sine(freq, d)
    return [b * 0.9 + r * e[i] * 0.25 for i, (b, r) in enumerate(zip(body, res))]


def harmonic(freq, d):
    """A guqin harmonic: a pure, bell-like overtone."""
    n = n_of(d)
    return mul(add(sine(freq, d), scale(sine(freq * 2, d), 0.2)), env_exp(n, 0.9, 0.004))


MAIN_PHRASES = [
    # (degree in D pentatonic from D4, beats); None is a rest
    [(3, 1.5), (4, 0.5), (5, 2), (4, 1), (3, 1), (2, 2), (1, 1), (2, 1), (3, 4), (None, 2)],
    [(5, 1), (6, 1), (7, 2), (6, 1.5), (5, 0.5), (4, 2), (3, 1), (4, 1), (2, 2), (1, 2), (0, 2)],
    [(3, 1.5), (4, 0.5), (5, 2), (7, 1), (6, 1), (5, 2), (4, 2), (None, 2)],
    [(2, 1), (3, 1), (1, 2), (0, 1.5), (1, 0.5), (2, 2), (-1, 2), (0, 2)],
]


def main_theme():
    bpm = 72
    beat = 60.0 / bpm
    bars = 14
    total = bars * 4 * beat
    out = [0.0] * n_of(total)
    rng = random.Random(21)
    # drone: D2 and A2, swelling once a bar
    for b in range(bars):
        t0 = b * 4 * beat
        d = 4 * beat
        n = n_of(d)
        e = [0.55 + 0.45 * math.sin(math.pi * i / n) for i in range(n)]
        pad = add(sine(note_hz("D2"), d), scale(sine(note_hz("A2"), d), 0.6), scale(sine(note_hz("D3"), d), 0.25))
        mix_into(out, mul(pad, e), t0, 0.07)
    # low string on the first beat of each bar
    roots = ["D2", "D2", "A2", "D2", "B1", "D2", "A2", "D2", "D2", "A2", "B1", "D2", "A2", "D2"]
    for b in range(bars):
        mix_into(out, guqin(note_hz(roots[b]), 3.2, rng), b * 4 * beat, 0.35)
        mix_into(out, guqin(note_hz(roots[b]) * 1.5, 2.4, rng), b * 4 * beat + 2 * beat, 0.18)
    # melody, phrase after phrase (bars 1..14), harmonics as grace
    order = [0, 1, 2, 3]
    t = 0.0
    for idx in order:
        for deg, beats in MAIN_PHRASES[idx]:
            if deg is not None:
                f = degree_hz(deg + 5, 3)
                mix_into(out, guqin(f, min(3.5, beats * beat + 1.5), rng), t, 0.5)
                if beats >= 2 and rng.random() < 0.5:
                    mix_into(out, harmonic(f * 2, 2.0), t + beats * beat * 0.5, 0.12)
            t += beats * beat
    # pad the phrases' end to the bar line and close on a soft chord of harmonics
    end_t = min(t, total - 3.0)
    for k, deg in enumerate((0, 3, 5)):
        mix_into(out, harmonic(degree_hz(deg + 5, 4), 2.6), end_t + k * 0.25, 0.08)
    out = reverb(fold(out, n_of(total)), 0.32, 0.86, wrap=True)
    return normalize(dc_block(out), 0.8)


# ---------------------------------------------------------------- battle

A_PENTA = ["A", "C", "D", "E", "G"]


def a_deg(deg, base_oct):
    octave, k = divmod(deg, 5)
    name = A_PENTA[k]
    # A minor pentatonic climbs from A: C, D, E, G sit in the next octave number
    oc = base_oct + octave + (1 if name != "A" else 0)
    return note_hz("%s%d" % (name, oc))


def taiko(d=0.5):
    n = n_of(d)
    body = mul(sine(lambda t: 60 + 90 * math.exp(-t * 25), d), env_exp(n, 0.16))
    skin = mul(lowpass(noise(d, random.Random(31)), 900), env_exp(n, 0.03))
    return soft_clip(add(body, scale(skin, 0.5)), 1.4)


def tom(freq, d=0.3):
    n = n_of(d)
    return mul(sine(lambda t: freq + freq * 0.6 * math.exp(-t * 30), d), env_exp(n, 0.08))


def snare(d=0.2):
    n = n_of(d)
    nz = mul(bandpass(noise(d, random.Random(32)), 2500, 0.9), env_exp(n, 0.05))
    tone = mul(sine(220, d), env_exp(n, 0.03))
    return add(scale(nz, 1.2), scale(tone, 0.4))


def woodblock(d=0.08):
    n = n_of(d)
    return mul(add(sine(1100, d), scale(sine(1750, d), 0.5)), env_exp(n, 0.018))


def gong(d=2.5):
    n = n_of(d)
    sig = [0.0] * n
    for ratio, amp in ((1.0, 1.0), (1.48, 0.6), (2.13, 0.45), (2.9, 0.3), (4.1, 0.2)):
        s = sine(110 * ratio, d)
        e = env_exp(n, 1.2 / ratio, 0.01)
        for i in range(n):
            sig[i] += s[i] * e[i] * amp
    return sig


def lead_note(freq, d):
    """A reedy, suona-like lead with a late vibrato."""
    vib = lambda t: freq * (1 + 0.012 * math.sin(2 * math.pi * 6 * t) * min(1.0, t / 0.15))
    n = n_of(d)
    body = add(scale(square(vib, d, 0.32), 0.5), scale(tri(vib, d), 0.6))
    body = lowpass(body, 3200)
    return mul(body, env_adsr(n, 0.012, 0.08, 0.75, min(0.08, d * 0.3)))


FIGHT_PHRASES = [
    [(5, 1), (7, 0.5), (8, 0.5), (9, 1), (8, 0.5), (7, 0.5), (5, 1), (7, 1), (4, 2)],
    [(5, 1), (7, 0.5), (8, 0.5), (9, 1), (10, 1), (9, 0.5), (8, 0.5), (7, 1), (5, 2)],
    [(10, 1.5), (9, 0.5), (8, 1), (7, 1), (8, 0.5), (7, 0.5), (5, 1), (3, 1), (4, 1)],
    [(5, 0.5), (5, 0.5), (7, 1), (8, 0.5), (9, 0.5), (7, 1), (5, 1), (4, 1), (5, 2)],
]


def fight_theme():
    bpm = 140
    beat = 60.0 / bpm
    bars = 28
    total = bars * 4 * beat
    out = [0.0] * n_of(total)
    drums = [0.0] * n_of(total)
    rng = random.Random(41)
    tk, sn, wb = taiko(), snare(), woodblock()
    t_hi, t_lo = tom(180), tom(120)
    for b in range(bars):
        t0 = b * 4 * beat
        e8 = beat / 2
        mix_into(drums, tk, t0, 1.0)
        mix_into(drums, tk, t0 + 2.5 * beat, 0.8)
        mix_into(drums, tk, t0 + 3 * beat, 0.6 if b % 2 else 0.0)
        mix_into(drums, sn, t0 + beat, 0.55)
        mix_into(drums, sn, t0 + 3 * beat, 0.55)
        for k in range(8):
            mix_into(drums, wb, t0 + k * e8, 0.25 if k % 2 else 0.15)
        if b % 4 == 3:  # a tom fill into the next phrase
            for k, (tt, g) in enumerate(((t_hi, 0.6), (t_hi, 0.6), (t_lo, 0.7), (t_lo, 0.8))):
                mix_into(drums, tt, t0 + 3 * beat + k * beat / 4, g)
        if b % 8 == 0:
            mix_into(drums, gong(), t0, 0.25)
    # bass ostinato, eighth notes
    bass_pat = ["A1", "A1", "E2", "A1", "G1", "G1", "D2", "E2"]
    prog = ["A", "A", "F", "G"]  # shifts the pattern every bar of a four-bar phrase
    shift = {"A": 0, "F": -4, "G": -2}
    for b in range(bars):
        t0 = b * 4 * beat
        sft = shift[prog[b % 4]]
        for k, nm in enumerate(bass_pat):
            f = note_hz(nm) * 2 ** (sft / 12.0)
            s = pluck(f, beat * 0.6, damping=0.99, bright=0.6, rng=rng)
            mix_into(out, lowpass(s, 900), t0 + k * beat / 2, 0.55)
    # lead: bars 5..20 and 25..28; plucked arpeggios in the break
    def play_phrases(start_bar, order):
        t = start_bar * 4 * beat
        for idx in order:
            pt = t
            for deg, beats in FIGHT_PHRASES[idx]:
                f = a_deg(deg, 3)
                mix_into(out, lead_note(f, beats * beat * 0.92), pt, 0.32)
                pt += beats * beat
            t += 8 * beat  # each phrase spans two bars
    play_phrases(4, [0, 1, 0, 2, 0, 1, 3, 2])
    for b in range(20, 24):
        t0 = b * 4 * beat
        for k in range(8):
            deg = [0, 2, 3, 4, 5, 4, 3, 2][k] + (5 if b % 2 else 0)
            mix_into(out, lowpass(pluck(a_deg(deg, 3), beat, 0.995, 0.7, rng), 3000), t0 + k * beat / 2, 0.3)
    play_phrases(24, [1, 3])
    n = n_of(total)
    mix = add(reverb(fold(out, n), 0.18, 0.7, wrap=True), scale(reverb(fold(drums, n), 0.1, 0.5, wrap=True), 0.9))
    return normalize(soft_clip(dc_block(mix), 1.2), 0.85)
