"""Small SVG toolkit for the game's art: documents, gradients, filters,
smooth shapes and brush strokes. Standard library only."""

import math
import random

# ---------------------------------------------------------------- palette

GROUND = "#1e2a24"
STONE = "#2f3d35"
MOSS = "#3f5a3a"
PARCH = "#efe2c4"
PARCH_TEXT = "#3a2a1a"
LACQ = "#2a1a14"
LACQ_TEXT = "#f4e6c8"
GOLD = "#d9a441"
GOLD_LIGHT = "#f6d585"
GOLD_DARK = "#8a5f1c"
JADE = "#3f8f6e"
JADE_DARK = "#2e6b52"
JADE_LIGHT = "#7cc7a4"
HP = "#d24b3c"
EXP = "#58b6e8"
ICE = "#8fe3ff"
FIRE = "#ff8a3d"
POISON = "#7bd64a"
THUNDER = "#b98cff"
VOID = "#7a5cff"
SWORD = "#e8f0ff"
WIND = "#c8f0d8"
SOUL = "#d8f4ff"
INK = "#15131a"
INK_MID = "#34303f"
MOON = "#dfe6ee"
ROBE = "#ece6d6"
WHITE = "#ffffff"

ELEMENT = {
    "ice": ICE, "fire": FIRE, "poison": POISON, "thunder": THUNDER,
    "void": VOID, "sword": SWORD, "wind": WIND, "soul": SOUL, "taichi": GOLD,
}


def hex_rgb(c):
    c = c.lstrip("#")
    return tuple(int(c[i:i + 2], 16) for i in (0, 2, 4))


def rgb_hex(r, g, b):
    return "#%02x%02x%02x" % tuple(max(0, min(255, int(round(v)))) for v in (r, g, b))


def mix(a, b, t):
    """Blend colour a toward colour b by t (0..1)."""
    ra, ga, ba = hex_rgb(a)
    rb, gb, bb = hex_rgb(b)
    return rgb_hex(ra + (rb - ra) * t, ga + (gb - ga) * t, ba + (bb - ba) * t)


def lighten(c, t):
    return mix(c, "#ffffff", t)


def darken(c, t):
    return mix(c, "#000000", t)


def f(v):
    """Compact number text."""
    if isinstance(v, int):
        return str(v)
    s = "%.2f" % v
    s = s.rstrip("0").rstrip(".")
    return s if s not in ("-0", "") else "0"


# ---------------------------------------------------------------- document


class Svg:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.defs = []
        self.body = []
        self._ids = 0

    def uid(self, stem="d"):
        self._ids += 1
        return "%s%d" % (stem, self._ids)

    def add(self, s):
        self.body.append(s)
        return self

    def text(self):
        return ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" '
                'viewBox="0 0 %d %d"><defs>%s</defs>%s</svg>'
                % (self.w, self.h, self.w, self.h, "".join(self.defs), "".join(self.body)))

    # gradients ------------------------------------------------------

    def radial(self, stops, cx=0.5, cy=0.5, r=0.5, fx=None, fy=None, units=None):
        gid = self.uid("rg")
        fxy = ""
        if fx is not None:
            fxy = ' fx="%s" fy="%s"' % (f(fx), f(fy))
        u = ' gradientUnits="userSpaceOnUse"' if units == "user" else ""
        self.defs.append('<radialGradient id="%s" cx="%s" cy="%s" r="%s"%s%s>%s</radialGradient>'
                         % (gid, f(cx), f(cy), f(r), fxy, u, _stops(stops)))
        return "url(#%s)" % gid

    def linear(self, stops, x1=0, y1=0, x2=0, y2=1, units=None):
        gid = self.uid("lg")
        u = ' gradientUnits="userSpaceOnUse"' if units == "user" else ""
        self.defs.append('<linearGradient id="%s" x1="%s" y1="%s" x2="%s" y2="%s"%s>%s</linearGradient>'
                         % (gid, f(x1), f(y1), f(x2), f(y2), u, _stops(stops)))
        return "url(#%s)" % gid

    # filters --------------------------------------------------------

    def blur(self, std):
        fid = self.uid("bl")
        self.defs.append('<filter id="%s" x="-60%%" y="-60%%" width="220%%" height="220%%">'
                         '<feGaussianBlur stdDeviation="%s"/></filter>' % (fid, f(std)))
        return "url(#%s)" % fid

    def glow(self, std, strength=1.6):
        """Blurred copy under the original, brightened: a soft halo."""
        fid = self.uid("gl")
        self.defs.append(
            '<filter id="%s" x="-60%%" y="-60%%" width="220%%" height="220%%">'
            '<feGaussianBlur in="SourceGraphic" stdDeviation="%s" result="b"/>'
            '<feComponentTransfer in="b" result="b2"><feFuncA type="linear" slope="%s"/></feComponentTransfer>'
            '<feMerge><feMergeNode in="b2"/><feMergeNode in="SourceGraphic"/></feMerge></filter>'
            % (fid, f(std), f(strength)))
        return "url(#%s)" % fid

    def ink(self, scale=3.0, freq=0.06, seed=1, octaves=2):
        """Rough, brushed edges: displaces the shape by fractal noise."""
        fid = self.uid("ik")
        self.defs.append(
            '<filter id="%s" x="-20%%" y="-20%%" width="140%%" height="140%%">'
            '<feTurbulence type="fractalNoise" baseFrequency="%s" numOctaves="%d" seed="%d" result="n"/>'
            '<feDisplacementMap in="SourceGraphic" in2="n" scale="%s" xChannelSelector="R" yChannelSelector="G"/>'
            '</filter>' % (fid, f(freq), octaves, seed, f(scale)))
        return "url(#%s)" % fid

    def ink_glow(self, scale, freq, seed, std):
        fid = self.uid("ig")
        self.defs.append(
            '<filter id="%s" x="-50%%" y="-50%%" width="200%%" height="200%%">'
            '<feTurbulence type="fractalNoise" baseFrequency="%s" numOctaves="2" seed="%d" result="n"/>'
            '<feDisplacementMap in="SourceGraphic" in2="n" scale="%s" xChannelSelector="R" yChannelSelector="G" result="d"/>'
            '<feGaussianBlur in="d" stdDeviation="%s" result="b"/>'
            '<feMerge><feMergeNode in="b"/><feMergeNode in="d"/></feMerge></filter>'
            % (fid, f(freq), seed, f(scale), f(std)))
        return "url(#%s)" % fid

    def edge(self, color, radius=1.5, std=3.0, halo=0.9):
        """A solid outline of the given colour around the shape, with a soft
        halo of the same colour beyond it (the super forms' gold edge)."""
        fid = self.uid("ge")
        self.defs.append(
            '<filter id="%s" x="-50%%" y="-50%%" width="200%%" height="200%%">'
            '<feMorphology in="SourceAlpha" operator="dilate" radius="%s" result="d"/>'
            '<feFlood flood-color="%s"/><feComposite in2="d" operator="in" result="e"/>'
            '<feGaussianBlur in="e" stdDeviation="%s" result="eb"/>'
            '<feComponentTransfer in="eb" result="eb2"><feFuncA type="linear" slope="%s"/></feComponentTransfer>'
            '<feMerge><feMergeNode in="eb2"/><feMergeNode in="e"/><feMergeNode in="SourceGraphic"/></feMerge></filter>'
            % (fid, f(radius), color, f(std), f(halo)))
        return "url(#%s)" % fid

    def shadow(self, dx=0, dy=3, std=2.5, opacity=0.55):
        fid = self.uid("sh")
        self.defs.append(
            '<filter id="%s" x="-30%%" y="-30%%" width="160%%" height="160%%">'
            '<feGaussianBlur in="SourceAlpha" stdDeviation="%s"/>'
            '<feOffset dx="%s" dy="%s" result="o"/>'
            '<feComponentTransfer in="o" result="o2"><feFuncA type="linear" slope="%s"/></feComponentTransfer>'
            '<feMerge><feMergeNode in="o2"/><feMergeNode in="SourceGraphic"/></feMerge></filter>'
            % (fid, f(std), f(dx), f(dy), f(opacity)))
        return "url(#%s)" % fid

    def clip(self, inner):
        cid = self.uid("cp")
        self.defs.append('<clipPath id="%s">%s</clipPath>' % (cid, inner))
        return "url(#%s)" % cid

    def mask(self, inner):
        mid = self.uid("mk")
        self.defs.append('<mask id="%s">%s</mask>' % (mid, inner))
        return "url(#%s)" % mid


def _stops(stops):
    out = []
    for st in stops:
        if len(st) == 2:
            off, col = st
            op = 1
        else:
            off, col, op = st
        out.append('<stop offset="%s" stop-color="%s" stop-opacity="%s"/>' % (f(off), col, f(op)))
    return "".join(out)


# ---------------------------------------------------------------- attributes


def attrs(**kw):
    out = []
    for k, v in kw.items():
        if v is None:
            continue
        k = k.rstrip("_").replace("_", "-")
        if isinstance(v, float):
            v = f(v)
        out.append('%s="%s"' % (k, v))
    return " ".join(out)


def g(inner, **kw):
    return "<g %s>%s</g>" % (attrs(**kw), "".join(inner) if isinstance(inner, list) else inner)


def circle(cx, cy, r, **kw):
    return '<circle cx="%s" cy="%s" r="%s" %s/>' % (f(cx), f(cy), f(r), attrs(**kw))


def ellipse(cx, cy, rx, ry, **kw):
    return '<ellipse cx="%s" cy="%s" rx="%s" ry="%s" %s/>' % (f(cx), f(cy), f(rx), f(ry), attrs(**kw))


def rect(x, y, w, h, rx=0, **kw):
    return '<rect x="%s" y="%s" width="%s" height="%s" rx="%s" %s/>' % (f(x), f(y), f(w), f(h), f(rx), attrs(**kw))


def path(d, **kw):
    return '<path d="%s" %s/>' % (d, attrs(**kw))


def line(x1, y1, x2, y2, **kw):
    return '<line x1="%s" y1="%s" x2="%s" y2="%s" %s/>' % (f(x1), f(y1), f(x2), f(y2), attrs(**kw))


def text(x, y, s, size, fill, weight="bold", anchor="middle", family="WenQuanYi Micro Hei", **kw):
    return ('<text x="%s" y="%s" font-family="%s" font-size="%s" font-weight="%s" text-anchor="%s" fill="%s" %s>%s</text>'
            % (f(x), f(y), family, f(size), weight, anchor, fill, attrs(**kw), s))


# ---------------------------------------------------------------- geometry


def poly_d(pts, close=True):
    d = "M" + " L".join("%s %s" % (f(x), f(y)) for x, y in pts)
    return d + (" Z" if close else "")


def smooth_d(pts, close=True, tension=1.0):
    """Catmull-Rom spline through the points, as cubic Béziers."""
    n = len(pts)
    if n < 3:
        return poly_d(pts, close)
    out = ["M%s %s" % (f(pts[0][0]), f(pts[0][1]))]
    rng = range(n) if close else range(n - 1)
    for i in rng:
        p0 = pts[(i - 1) % n] if (close or i > 0) else pts[0]
        p1 = pts[i]
        p2 = pts[(i + 1) % n]
        p3 = pts[(i + 2) % n] if (close or i + 2 < n) else pts[-1]
        c1 = (p1[0] + (p2[0] - p0[0]) / 6 * tension, p1[1] + (p2[1] - p0[1]) / 6 * tension)
        c2 = (p2[0] - (p3[0] - p1[0]) / 6 * tension, p2[1] - (p3[1] - p1[1]) / 6 * tension)
        out.append("C%s %s %s %s %s %s" % (f(c1[0]), f(c1[1]), f(c2[0]), f(c2[1]), f(p2[0]), f(p2[1])))
    if close:
        out.append("Z")
    return " ".join(out)


def blob(cx, cy, r, n=9, jitter=0.18, rng=None, sx=1.0, sy=1.0, rot=0.0):
    rng = rng or random.Random(1)
    pts = []
    for i in range(n):
        a = rot + 2 * math.pi * i / n
        rr = r * (1 + rng.uniform(-jitter, jitter))
        pts.append((cx + math.cos(a) * rr * sx, cy + math.sin(a) * rr * sy))
    return smooth_d(pts)


def star_pts(cx, cy, r_out, r_in, n, rot=-math.pi / 2):
    pts = []
    for i in range(2 * n):
        r = r_out if i % 2 == 0 else r_in
        a = rot + math.pi * i / n
        pts.append((cx + math.cos(a) * r, cy + math.sin(a) * r))
    return pts


def arc_pt(cx, cy, r, deg):
    a = math.radians(deg)
    return (cx + math.cos(a) * r, cy + math.sin(a) * r)


def ring_sector_d(cx, cy, r_out, r_in, a0, a1):
    """Band between two circles from angle a0 to a1 (degrees, clockwise on screen)."""
    p0 = arc_pt(cx, cy, r_out, a0)
    p1 = arc_pt(cx, cy, r_out, a1)
    q1 = arc_pt(cx, cy, r_in, a1)
    q0 = arc_pt(cx, cy, r_in, a0)
    large = 1 if (a1 - a0) % 360 > 180 else 0
    return ("M%s %s A%s %s 0 %d 1 %s %s L%s %s A%s %s 0 %d 0 %s %s Z"
            % (f(p0[0]), f(p0[1]), f(r_out), f(r_out), large, f(p1[0]), f(p1[1]),
               f(q1[0]), f(q1[1]), f(r_in), f(r_in), large, f(q0[0]), f(q0[1])))


def crescent_d(cx, cy, r, a0, a1, w_max, steps=24):
    """A brushed crescent along a circle of radius r from a0 to a1 degrees,
    thick in the middle (w_max) and pointed at both ends."""
    outer, inner = [], []
    for i in range(steps + 1):
        t = i / steps
        a = a0 + (a1 - a0) * t
        w = w_max * math.sin(math.pi * t) ** 0.8
        outer.append(arc_pt(cx, cy, r + w * 0.5, a))
        inner.append(arc_pt(cx, cy, r - w * 0.5, a))
    return poly_d(outer + inner[::-1])


def stroke_d(pts, widths):
    """Closed outline of a brush stroke following pts with the given widths."""
    n = len(pts)
    left, right = [], []
    for i in range(n):
        x, y = pts[i]
        if i == 0:
            dx, dy = pts[1][0] - x, pts[1][1] - y
        elif i == n - 1:
            dx, dy = x - pts[i - 1][0], y - pts[i - 1][1]
        else:
            dx, dy = pts[i + 1][0] - pts[i - 1][0], pts[i + 1][1] - pts[i - 1][1]
        ln = math.hypot(dx, dy) or 1
        nx, ny = -dy / ln, dx / ln
        w = widths[i] / 2
        left.append((x + nx * w, y + ny * w))
        right.append((x - nx * w, y - ny * w))
    return smooth_d(left + right[::-1], close=True, tension=0.9)


def brush(pts, w0, w1=None, taper=True, **kw):
    """A brush stroke along pts, width w0 at the start to w1 at the end,
    pointed at the tail when taper is set."""
    w1 = w0 * 0.2 if w1 is None else w1
    n = len(pts)
    ws = []
    for i in range(n):
        t = i / (n - 1)
        w = w0 + (w1 - w0) * t
        if taper:
            w *= min(1.0, 0.35 + 2.2 * t) if t < 0.3 else 1.0
        ws.append(max(0.3, w))
    return path(stroke_d(pts, ws), **kw)


def curve_pts(p0, p1, p2, n=12):
    """Points on a quadratic Bézier."""
    out = []
    for i in range(n):
        t = i / (n - 1)
        x = (1 - t) ** 2 * p0[0] + 2 * (1 - t) * t * p1[0] + t * t * p2[0]
        y = (1 - t) ** 2 * p0[1] + 2 * (1 - t) * t * p1[1] + t * t * p2[1]
        out.append((x, y))
    return out


def rounded_square_plate(s, x, y, size, base, rim=GOLD, radius=None, sid=None):
    """The plate every icon sits on: rounded square with a rim and a soft sheen."""
    r = radius if radius is not None else size * 0.2
    fill = s.radial([(0, lighten(base, 0.25)), (0.75, base), (1, darken(base, 0.35))], cx=0.5, cy=0.38, r=0.7)
    out = [rect(x, y, size, size, r, fill=fill, stroke=darken(rim, 0.25), stroke_width=size * 0.05),
           rect(x + size * 0.06, y + size * 0.06, size * 0.88, size * 0.88, r * 0.8, fill="none",
                stroke=rim, stroke_width=size * 0.025, opacity=0.85)]
    return "".join(out)


def round_plate(s, cx, cy, r, base, rim=GOLD):
    fill = s.radial([(0, lighten(base, 0.25)), (0.75, base), (1, darken(base, 0.35))], cx=0.5, cy=0.38, r=0.7)
    return (circle(cx, cy, r, fill=fill, stroke=darken(rim, 0.25), stroke_width=r * 0.1)
            + circle(cx, cy, r * 0.88, fill="none", stroke=rim, stroke_width=r * 0.05, opacity=0.85))
