"""Random but musical drum performances.

`performance(rng, seconds, have)` returns a list of hits (time s, class, velocity 0..1,
label) where `label` is False for flam grace notes, which sound but are not written down
(a drummer notates a flam as one note).  `have` is the set of classes the kit can play;
the generator substitutes what is missing (ride -> hi-hat, a missing tom -> another tom).
"""
import numpy as np

from .common import KICK, SNARE, CHH, OHH, LTOM, MTOM, HTOM, CRASH, RIDE, NUM_CLASSES

STYLES = ["rock", "funk", "halftime", "four_floor", "shuffle", "jazz", "blast", "double_kick",
          "tom_groove", "latin", "ballad", "random"]
STYLE_P = np.array([16, 12, 8, 8, 7, 8, 3, 5, 6, 6, 6, 15], dtype=float)


class Perf:
    def __init__(self, rng, have):
        self.rng = rng
        self.have = set(have)
        self.hits = []

    def sub(self, c):
        """Substitute a class the kit lacks."""
        if c in self.have:
            return c
        alts = {RIDE: [CHH, CRASH, OHH], CRASH: [RIDE, OHH], OHH: [CHH, RIDE], CHH: [RIDE, OHH],
                LTOM: [MTOM, HTOM], MTOM: [LTOM, HTOM], HTOM: [MTOM, LTOM], KICK: [LTOM], SNARE: [HTOM, MTOM]}
        for a in alts.get(c, []):
            if a in self.have:
                return a
        return None

    def add(self, t, c, v, label=True):
        c = self.sub(c)
        if c is None or t < 0:
            return
        self.hits.append([float(t), int(c), float(np.clip(v, 0.02, 1.0)), label])


def _vel(rng, kind):
    lo, hi = {"accent": (0.82, 1.0), "normal": (0.55, 0.85), "soft": (0.3, 0.6), "ghost": (0.06, 0.3)}[kind]
    return rng.uniform(lo, hi)


def performance(rng, seconds, have, style=None):
    p = Perf(rng, have)
    if style is None:
        style = rng.choice(STYLES, p=STYLE_P / STYLE_P.sum())
    if style == "random":
        _random_hits(p, seconds)
        return _finish(p, seconds, 0.0)
    tempo = float(np.exp(rng.uniform(np.log(60), np.log(200))))
    if style in ("blast", "double_kick"):
        tempo = rng.uniform(110, 200) if style == "double_kick" else rng.uniform(150, 200)
    if style == "ballad":
        tempo = rng.uniform(60, 90)
    beat = 60.0 / tempo
    bpb = int(rng.choice([4, 4, 4, 4, 4, 4, 3, 6, 5, 7]))
    if style == "shuffle" or style == "jazz" or bpb == 6:
        sub = 3
    elif style in ("funk", "latin") or (tempo < 100 and rng.random() < 0.6):
        sub = 4
    else:
        sub = 2 if rng.random() < 0.6 else 4
    if tempo > 165 and sub == 4 and style not in ("blast",):
        sub = 2
    swing = rng.uniform(0.05, 0.3) if (sub in (2, 4) and rng.random() < 0.25) else 0.0
    jitter = rng.uniform(0.0, 0.012)
    start = rng.uniform(0.0, 0.6) if rng.random() < 0.5 else 0.0
    phrase = int(rng.choice([2, 4, 4, 8]))
    t_bar = start
    bar = 0
    keeper = _pick_keeper(rng, style)
    pattern = _make_pattern(rng, style, bpb, sub)
    dyn = rng.uniform(-0.15, 0.1)
    while t_bar < seconds:
        if bar > 0 and bar % phrase == 0:
            if rng.random() < 0.5:
                keeper = _pick_keeper(rng, style)
            if rng.random() < 0.3:
                pattern = _make_pattern(rng, style, bpb, sub)
            dyn = float(np.clip(dyn + rng.uniform(-0.1, 0.1), -0.25, 0.1))
        section_start = bar % phrase == 0
        fill = (bar % phrase == phrase - 1) and rng.random() < 0.75
        rest = rng.random() < 0.03
        if not rest:
            if section_start and rng.random() < 0.6 and (bar > 0 or rng.random() < 0.5):
                v = _vel(rng, "accent")
                p.add(t_bar, CRASH, v)
                p.add(t_bar, KICK, _vel(rng, "accent"))
            fill_from = bpb * sub
            if fill:
                fill_beats = int(rng.choice([1, 2, 2, bpb])) if bpb >= 2 else 1
                fill_from = max(0, (bpb - fill_beats) * sub)
            _play_bar(p, pattern, keeper, t_bar, beat, bpb, sub, swing, fill_from, dyn, style)
            if fill:
                _fill(p, t_bar + fill_from / sub * beat, (bpb * sub - fill_from) / sub * beat, beat, sub, tempo)
        t_bar += bpb * beat
        bar += 1
    return _finish(p, seconds, jitter)


def _pick_keeper(rng, style):
    if style == "jazz":
        return RIDE if rng.random() < 0.85 else CHH
    if style == "tom_groove":
        return [CHH, RIDE, LTOM, None][rng.choice(4, p=[0.35, 0.2, 0.3, 0.15])]
    opts = [CHH, RIDE, OHH, CRASH, LTOM]
    return opts[rng.choice(5, p=[0.62, 0.22, 0.08, 0.05, 0.03])]


def _make_pattern(rng, style, bpb, sub):
    """Per bar step -> list of (class, velocity kind).  Steps are bpb * sub."""
    n = bpb * sub
    pat = [[] for _ in range(n)]
    beats = [b * sub for b in range(bpb)]
    back = [b * sub for b in range(bpb) if b % 2 == 1] or [0]
    if bpb == 3:
        back = [sub * 2]
    if style in ("rock", "ballad", "latin", "shuffle"):
        for s in beats:
            if (s // sub) % 2 == 0:
                pat[s].append((KICK, "normal"))
        for s in back:
            pat[s].append((SNARE, "accent"))
        for s in range(n):
            if s % sub and rng.random() < (0.15 if style != "ballad" else 0.05):
                pat[s].append((KICK, "soft" if rng.random() < 0.3 else "normal"))
    elif style == "funk":
        pat[0].append((KICK, "accent"))
        for s in back:
            pat[s].append((SNARE, "accent"))
        for s in range(1, n):
            r = rng.random()
            if r < 0.22 and not any(c == SNARE for c, _ in pat[s]):
                pat[s].append((KICK, "normal"))
            elif r < 0.5 and not pat[s]:
                pat[s].append((SNARE, "ghost"))
    elif style == "halftime":
        pat[0].append((KICK, "accent"))
        pat[n // 2].append((SNARE, "accent"))
        for s in range(1, n):
            if s != n // 2 and rng.random() < 0.15:
                pat[s].append((KICK, "normal"))
            elif s != n // 2 and rng.random() < 0.12:
                pat[s].append((SNARE, "ghost"))
    elif style == "four_floor":
        for s in beats:
            pat[s].append((KICK, "accent"))
        for s in back:
            pat[s].append((SNARE, "normal"))
    elif style == "jazz":
        for s in beats:
            if rng.random() < 0.35:
                pat[s].append((KICK, "soft"))
        for s in range(n):
            if rng.random() < 0.15:
                pat[s].append((SNARE, "ghost" if rng.random() < 0.6 else "soft"))
    elif style == "blast":
        for s in range(n):
            pat[s].append((KICK, "normal") if s % 2 == 0 else (SNARE, "normal"))
    elif style == "double_kick":
        for s in range(n):
            pat[s].append((KICK, "normal"))
        for s in back:
            pat[s].append((SNARE, "accent"))
    elif style == "tom_groove":
        toms = [LTOM, MTOM, HTOM]
        for s in range(n):
            if rng.random() < 0.45:
                pat[s].append((toms[rng.choice(3, p=[0.5, 0.25, 0.25])], "normal" if rng.random() < 0.6 else "accent"))
            if s % sub == 0 and rng.random() < 0.4:
                pat[s].append((KICK, "normal"))
        for s in back:
            if rng.random() < 0.5:
                pat[s].append((SNARE, "accent"))
    return pat


def _step_time(t_bar, step, beat, sub, swing):
    b, k = divmod(step, sub)
    frac = k / sub
    if swing and sub in (2, 4):
        # delay the off-beat partials
        half = 1 if sub == 2 else 2
        if k % half == 0 and (k // half) % 2 == 1 or (sub == 2 and k == 1):
            frac += swing / sub
        elif sub == 4 and k % 2 == 1:
            frac += swing / sub * 0.5
    return t_bar + (b + frac) * beat


def _play_bar(p, pattern, keeper, t_bar, beat, bpb, sub, swing, until, dyn, style):
    rng = p.rng
    n = bpb * sub
    keeper_every = 1 if sub == 2 else (2 if sub == 4 and beat < 0.45 else 1)
    if sub == 3:
        keeper_steps = [s for s in range(n) if s % 3 in (0, 2)]
        if style == "jazz":
            keeper_steps = [s for s in range(n) if s % 3 == 0 or (s % 3 == 2 and (s // 3) % 2 == 1)]
    else:
        keeper_steps = list(range(0, n, keeper_every))
    if keeper in (CRASH, LTOM) or (keeper == RIDE and beat < 0.35):
        keeper_steps = [s for s in keeper_steps if s % sub == 0]
    hat_open_prob = 0.12 if keeper == CHH else 0.0
    for s in range(min(until, n)):
        t = _step_time(t_bar, s, beat, sub, swing)
        for c, kind in pattern[s]:
            v = _vel(rng, kind) + (dyn if kind != "ghost" else 0)
            if rng.random() < 0.04 and c in (SNARE, LTOM, MTOM, HTOM):
                p.add(t - rng.uniform(0.015, 0.035), c, v * rng.uniform(0.3, 0.6), label=False)
            p.add(t, c, v)
        if keeper is not None and s in keeper_steps:
            on_beat = s % sub == 0
            kind = "accent" if (on_beat and rng.random() < 0.5) else ("normal" if on_beat else "soft")
            c = keeper
            if keeper == CHH and not on_beat and rng.random() < hat_open_prob:
                c = OHH
                kind = "normal"
            if style == "four_floor" and keeper == CHH and s % sub == sub // 2 and sub % 2 == 0:
                c = OHH if rng.random() < 0.7 else CHH
            p.add(t, c, _vel(rng, kind) + dyn)
        if style == "jazz" and s % sub == 0 and (s // sub) % 2 == 1 and keeper != CHH:
            p.add(t, CHH, _vel(rng, "soft"))


def _fill(p, t0, length, beat, sub, tempo):
    rng = p.rng
    if tempo <= 100 and rng.random() < 0.4:
        step = beat / (2 * sub if sub != 3 else 6)
    elif tempo <= 150:
        step = beat / (4 if sub != 3 else 3)
    else:
        step = beat / (2 if sub != 3 else 3)
    voices = [SNARE, HTOM, MTOM, LTOM]
    kind = rng.choice(["descend", "snare", "random", "toms"])
    n = max(1, int(round(length / step)))
    order = np.linspace(0, 3.999, n).astype(int)
    for i in range(n):
        t = t0 + i * step
        if kind == "descend":
            c = voices[order[i]]
        elif kind == "snare":
            c = SNARE if rng.random() < 0.85 else HTOM
        elif kind == "toms":
            c = voices[1 + rng.integers(3)]
        else:
            c = voices[rng.integers(4)]
        if rng.random() < 0.15:
            continue
        v = _vel(rng, "normal" if rng.random() < 0.6 else ("accent" if rng.random() < 0.5 else "soft"))
        if kind == "snare":
            v = 0.25 + 0.75 * (i + 1) / n * rng.uniform(0.8, 1.1)
        if rng.random() < 0.06:
            p.add(t - rng.uniform(0.015, 0.035), c, v * 0.5, label=False)
        p.add(t, c, v)
        if rng.random() < 0.25 and i % 2 == 0:
            p.add(t, KICK, _vel(rng, "normal"))


def _random_hits(p, seconds):
    """Unstructured hits: every class on its own, pairs and chords, all velocities."""
    rng = p.rng
    t = rng.uniform(0, 0.3)
    rate = rng.uniform(3, 12)
    while t < seconds:
        k = 1 if rng.random() < 0.6 else int(rng.integers(2, 4))
        cls = rng.choice(NUM_CLASSES, size=k, replace=False)
        for c in cls:
            p.add(t, c, rng.uniform(0.05, 1.0))
        t += rng.exponential(1.0 / rate) + 0.03


def _finish(p, seconds, jitter):
    rng = p.rng
    hits = []
    for t, c, v, lab in p.hits:
        t = t + rng.normal(0, jitter) if jitter > 0 else t
        v = float(np.clip(v + rng.normal(0, 0.04), 0.03, 1.0))
        if 0 <= t < seconds:
            hits.append([t, c, v, lab])
    hits.sort(key=lambda h: (h[0], h[1]))
    # One hi-hat cannot sound closed and open within 40 ms: keep the first.
    last_hat = None
    kept = []
    for h in hits:
        if h[1] in (CHH, OHH):
            if last_hat is not None and last_hat[1] != h[1] and h[0] - last_hat[0] < 0.04:
                continue
            last_hat = h
        kept.append(h)
    hits = kept
    # Same-class hits closer than 30 ms sound as one: keep the louder as the written note.
    out = []
    last = {}
    for h in hits:
        j = last.get(h[1])
        if j is not None and h[0] - out[j][0] < 0.03:
            if h[3] and (not out[j][3] or h[2] > out[j][2]):
                out[j][3] = False
                out.append(h)
                last[h[1]] = len(out) - 1
            else:
                h[3] = False
                out.append(h)
            continue
        out.append(h)
        last[h[1]] = len(out) - 1
    return out
