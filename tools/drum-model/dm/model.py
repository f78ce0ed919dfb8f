"""The drum network: a log-mel front end built from fixed convolutions, a dilated temporal
convolution stack over the mel bands as channels, and sigmoid heads.

Front end (inside the graph, no STFT operator needed):
- low band: 2048-sample Hann window DFT (21.5 Hz bins) for the mel bands below 750 Hz,
- high band: 512-sample Hann window DFT (86 Hz bins) for the bands above,
both as strided Conv1d with fixed cosine/sine kernels and hop 512, centred on the middle
of each 512-sample frame, so frame k covers the hop that starts at sample 512 k.
80 HTK-mel bands from 30 Hz to 16 kHz, log(mel + 1e-9), plus the positive first
difference in time.  With `pitch`, 43 more bands: single bins of a 4096-sample DFT from 43 to
500 Hz, where the mel bands are too wide to tell a kit's toms (or kick and floor tom) apart.
"""
import math
from typing import List

import numpy as np
import torch
import torch.nn as nn
import torch.nn.functional as F

from .common import SR, HOP, NUM_CLASSES, LTOM, HTOM

N_MELS = 80
F_MIN, F_MAX = 30.0, 16000.0
SPLIT_HZ = 750.0
WIN_LO, WIN_HI = 2048, 512
# pitch bands: log power of single bins of a 4096-sample DFT (10.8 Hz apart) from 43 to 500 Hz,
# where the mel bands are several semitones wide and toms of one kit fall into the same band
WIN_PITCH = 4096
PITCH_BINS = np.arange(4, 47)
LOG_EPS = 1e-9
# frames per chunk of the exported graph (ChunkedNet): about 24 s
CHUNK_FRAMES = 2048


def hz_to_mel(f):
    return 2595.0 * np.log10(1.0 + np.asarray(f) / 700.0)


def mel_to_hz(m):
    return 700.0 * (10.0 ** (np.asarray(m) / 2595.0) - 1.0)


def _mel_filters():
    edges = mel_to_hz(np.linspace(hz_to_mel(F_MIN), hz_to_mel(F_MAX), N_MELS + 2))
    lo_bands = [i for i in range(N_MELS) if edges[i + 2] <= SPLIT_HZ]
    hi_bands = [i for i in range(N_MELS) if edges[i + 2] > SPLIT_HZ]
    df_lo = SR / WIN_LO
    df_hi = SR / WIN_HI
    k_lo = np.arange(0, int(math.ceil(SPLIT_HZ / df_lo)) + 2)
    k_hi = np.arange(int(edges[hi_bands[0]] // df_hi), int(math.ceil(F_MAX / df_hi)) + 2)

    def tri(i, freqs):
        l, c, r = edges[i], edges[i + 1], edges[i + 2]
        w = np.maximum(0.0, np.minimum((freqs - l) / (c - l), (r - freqs) / (r - c)))
        if w.sum() == 0:
            w[np.argmin(np.abs(freqs - c))] = 1.0
        return w / w.sum()

    m_lo = np.stack([tri(i, k_lo * df_lo) for i in lo_bands])
    m_hi = np.stack([tri(i, k_hi * df_hi) for i in hi_bands])
    return k_lo, k_hi, m_lo.astype(np.float32), m_hi.astype(np.float32)


def _dft_kernels(win, bins):
    n = np.arange(win)
    w = 0.5 - 0.5 * np.cos(2 * np.pi * n / win)
    w = w / np.sqrt(np.sum(w ** 2))
    ang = 2 * np.pi * np.outer(bins, n) / win
    return (w * np.cos(ang))[:, None, :].astype(np.float32), (-w * np.sin(ang))[:, None, :].astype(np.float32)


class FrontEnd(nn.Module):
    def __init__(self, pitch=False):
        super().__init__()
        self.pitch = pitch
        self.bands = N_MELS + (len(PITCH_BINS) if pitch else 0)
        if pitch:
            p_c, p_s = _dft_kernels(WIN_PITCH, PITCH_BINS)
            self.register_buffer("pitch_cos", torch.from_numpy(p_c))
            self.register_buffer("pitch_sin", torch.from_numpy(p_s))
        k_lo, k_hi, m_lo, m_hi = _mel_filters()
        self.n_lo = len(k_lo)
        self.n_hi = len(k_hi)
        lo_c, lo_s = _dft_kernels(WIN_LO, k_lo)
        hi_c, hi_s = _dft_kernels(WIN_HI, k_hi)
        self.register_buffer("lo_cos", torch.from_numpy(lo_c))
        self.register_buffer("lo_sin", torch.from_numpy(lo_s))
        self.register_buffer("hi_cos", torch.from_numpy(hi_c))
        self.register_buffer("hi_sin", torch.from_numpy(hi_s))
        self.register_buffer("mel_lo", torch.from_numpy(m_lo))
        self.register_buffer("mel_hi", torch.from_numpy(m_hi))

    def forward(self, audio):
        """audio [B, n] (n a multiple of 512) -> log bands [B, bands, n / 512]."""
        x = audio.unsqueeze(1)
        pad = (WIN_LO - HOP) // 2
        re = F.conv1d(x, self.lo_cos, stride=HOP, padding=pad)
        im = F.conv1d(x, self.lo_sin, stride=HOP, padding=pad)
        p_lo = re * re + im * im
        re = F.conv1d(x, self.hi_cos, stride=HOP)
        im = F.conv1d(x, self.hi_sin, stride=HOP)
        p_hi = re * re + im * im
        bands = [torch.matmul(self.mel_lo, p_lo), torch.matmul(self.mel_hi, p_hi)]
        if self.pitch:
            pad = (WIN_PITCH - HOP) // 2
            re = F.conv1d(x, self.pitch_cos, stride=HOP, padding=pad)
            im = F.conv1d(x, self.pitch_sin, stride=HOP, padding=pad)
            bands.append(re * re + im * im)
        return torch.log(torch.cat(bands, dim=1) + LOG_EPS)


class Block(nn.Module):
    def __init__(self, ch, dilation):
        super().__init__()
        self.conv = nn.Conv1d(ch, ch, 3, padding=dilation, dilation=dilation)
        self.bn = nn.BatchNorm1d(ch)
        self.mix = nn.Conv1d(ch, ch, 1)

    def forward(self, x):
        return x + self.mix(F.relu(self.bn(self.conv(x))))


class Stem2d(nn.Module):
    """Frequency-local features: two small 2-D convolutions over (mel, time) that halve the
    mel axis each time, flattened to channels (80 bands -> 20 x 16 channels)."""

    def __init__(self, bands, c1=12, c2=16):
        super().__init__()
        self.c1 = nn.Conv2d(2, c1, (5, 3), stride=(2, 1), padding=(2, 1))
        self.b1 = nn.BatchNorm2d(c1)
        self.c2 = nn.Conv2d(c1, c2, (3, 3), stride=(2, 1), padding=(1, 1))
        self.b2 = nn.BatchNorm2d(c2)
        self.out_channels = c2 * ((bands + 3) // 4)

    def forward(self, m, d):
        x = torch.stack([m, d], dim=1)
        x = F.relu(self.b1(self.c1(x)))
        x = F.relu(self.b2(self.c2(x)))
        return x.flatten(1, 2)


SOUNDING_LOG_MEL = math.log(LOG_EPS) + 2.0


class ClipContext(nn.Module):
    """What the whole recording sounds like, fed back into every frame: the mean and the
    spread over time of each channel scale and shift the channels (one kit plays a whole
    recording, so its toms, snare and cymbals can be told apart against each other).
    Mean and spread do not grow with the recording's length, unlike a maximum, and they are
    taken over the frames where something sounds: the gate leaves silence as exact zeros, and
    a long silence would otherwise wash out what the kit sounds like.

    With `slots`, learned attention pools add what the mean blurs: each pool weighs the
    sounding frames by a learned score (a soft pick of, say, the lowest tom of the recording)
    and averages a small projection of them. With `read`, every frame also asks the pools
    which of them it resembles, so a hit can be set against the kit's other drums one by one."""

    SLOT_WIDTH = 32

    def __init__(self, ch, slots=0, read=False):
        super().__init__()
        self.slots = slots
        pooled = 2 * ch
        if slots:
            self.score = nn.Conv1d(ch, slots, 1)
            self.value = nn.Conv1d(ch, self.SLOT_WIDTH, 1)
            pooled += slots * self.SLOT_WIDTH
        self.hidden = nn.Conv1d(pooled, ch, 1)
        self.film = nn.Conv1d(ch, 2 * ch, 1)
        nn.init.zeros_(self.film.weight)
        nn.init.zeros_(self.film.bias)
        self.read = None
        if slots and read:
            self.query = nn.Conv1d(ch, self.SLOT_WIDTH, 1)
            self.read = nn.Conv1d(self.SLOT_WIDTH, 2 * ch, 1)
            nn.init.zeros_(self.read.weight)
            nn.init.zeros_(self.read.bias)

    def forward(self, h, sounding):
        """h [B, ch, T]; sounding [B, 1, T]: 1 where the frame holds sound, else 0."""
        count = sounding.sum(dim=2, keepdim=True).clamp(min=1.0)
        mean = (h * sounding).sum(dim=2, keepdim=True) / count
        spread = torch.sqrt(F.relu((h * h * sounding).sum(dim=2, keepdim=True) / count - mean * mean) + 1e-6)
        pooled = [mean, spread]
        if self.slots:
            weights = torch.softmax(self.score(h) + (sounding - 1.0) * 1e4, dim=2)  # [B, S, T]
            slots = torch.matmul(weights, self.value(h).transpose(1, 2))  # [B, S, W]
            pooled.append(slots.reshape(slots.shape[0], -1, 1))
        g = self.film(F.relu(self.hidden(torch.cat(pooled, dim=1))))
        scale, shift = torch.chunk(g, 2, dim=1)
        if self.read is not None:
            q = self.query(h)  # [B, W, T]
            att = torch.softmax(torch.matmul(slots, q) / math.sqrt(self.SLOT_WIDTH), dim=1)  # [B, S, T]
            r = self.read(torch.matmul(slots.transpose(1, 2), att))  # [B, 2 ch, T]
            rs, rb = torch.chunk(r, 2, dim=1)
            scale = scale + rs
            shift = shift + rb
        return h * (1 + torch.tanh(scale)) + shift


# a tom logit that loses to another tom of the same hit drops this far, well under any threshold
TOM_LOSER_DROP = 20.0


def one_tom_per_hit(on, first: int = LTOM, stop: int = HTOM + 1, drop: float = TOM_LOSER_DROP):
    """One stroke sounds one tom: where the network calls two or three toms on one hit (within
    a frame of each other), only the one it is surest of keeps a score (two toms struck together
    are reported as one). That score is at least the chance that any tom was struck there,
    1 - (1 - p_low)(1 - p_mid)(1 - p_high), so a stroke the network splits between two toms, each
    below its threshold, is still found as the likelier one. on: onset logits [B, 9, T]; the tom
    rows are first..stop."""
    toms = on[:, first:stop]
    near = F.max_pool1d(toms, 3, stride=1, padding=1)
    nearby = near.amax(dim=1, keepdim=True)
    any_tom = (1 - torch.prod(1 - torch.sigmoid(near), dim=1, keepdim=True)).clamp(1e-6, 1 - 1e-6)
    any_logit = torch.log(any_tom / (1 - any_tom))
    toms = torch.where(toms >= nearby, torch.maximum(toms, any_logit), toms - drop)
    return torch.cat([on[:, :first], toms, on[:, stop:]], dim=1)


FIRST_DILATIONS = (1, 2, 4, 8, 16, 1, 2, 4, 8, 16)  # checkpoints that do not record theirs


def from_checkpoint(st):
    m = DrumNet(ch=st.get("channels", 128), dilations=tuple(st.get("dilations", FIRST_DILATIONS)),
                stem=st.get("stem", "1d"), context=st.get("context", False),
                slots=st.get("slots", 0), read=st.get("read", False), one_tom=st.get("one_tom", False),
                pitch=st.get("pitch", False), context2=st.get("context2", False), input_shift=st.get("input_shift", 0))
    m.load_state_dict(st["model"])
    m.eval()
    return m


class _ChunkedContext(nn.Module):
    """A clip context's layers as ChunkedNet uses them: its sums gathered chunk by chunk, then
    applied to every frame (the same computation as ClipContext.forward)."""

    def __init__(self, ctx):
        super().__init__()
        self.score, self.value, self.hidden, self.film, self.query, self.read = \
            ctx.score, ctx.value, ctx.hidden, ctx.film, ctx.query, ctx.read
        self.width = float(ctx.SLOT_WIDTH)

    def sums(self, h, sounding):
        """One chunk's share: sums of h and h^2 over its sounding frames, their count, and per
        attention pool the maximum score, the sum of exp(score - maximum) and the sum of those
        weights times the pool's projection."""
        score = self.score(h) + (sounding - 1.0) * 1e4
        top = score.amax(dim=2, keepdim=True)
        e = torch.exp(score - top)
        return (h * sounding).sum(dim=2, keepdim=True), (h * h * sounding).sum(dim=2, keepdim=True), \
            sounding.sum(dim=2, keepdim=True), top, e.sum(dim=2, keepdim=True), \
            torch.matmul(e, self.value(h).transpose(1, 2))

    def film_of(self, s1, s2, count, weight, pooled):
        """Scale, shift and pools from the sums over all chunks."""
        count = count.clamp(min=1.0)
        mean = s1 / count
        spread = torch.sqrt(F.relu(s2 / count - mean * mean) + 1e-6)
        slots = pooled / weight
        g = self.film(F.relu(self.hidden(torch.cat([mean, spread, slots.reshape(1, -1, 1)], dim=1))))
        scale, shift = torch.chunk(g, 2, dim=1)
        return scale, shift, slots

    def forward(self, h, scale, shift, slots):
        att = torch.softmax(torch.matmul(slots, self.query(h)) / math.sqrt(self.width), dim=1)
        rs, rb = torch.chunk(self.read(torch.matmul(slots.transpose(1, 2), att)), 2, dim=1)
        return h * (1 + torch.tanh(scale + rs)) + shift + rb


class ChunkedNet(nn.Module):
    """The network as it is exported: the same computation as `DrumNet.forward` (with the
    calibration, the one-tom step and the input shift), run over the recording in chunks of
    `chunk` frames inside one graph, so that a long recording needs the memory of one chunk at
    a time plus the 128 channels of every frame before the first clip context, not that of
    every layer over the whole recording (a ten-minute clip: about 35 MB in ONNX Runtime
    instead of about 250 MB).

    Three passes over the chunks: the first runs the front end and the first half of the
    blocks and gathers the first clip context's sums; the second runs the blocks up to the
    second clip context and gathers its sums; the third runs the rest and the heads. A chunk
    reads as many frames around it as the convolutions reach (`halo_*`), and at the
    recording's ends exactly what the whole-recording run reads, so every frame sees the same
    numbers; the clip contexts' sums over the chunks (the attention pools' softmax carried as a
    running maximum) equal the whole-recording ones up to rounding."""

    def __init__(self, net, chunk=CHUNK_FRAMES):
        super().__init__()
        assert net.context is not None and net.context2 is not None and net.context.read is not None \
            and net.context2.read is not None and net.front.pitch and net.stem is None and len(net.blocks) == 10, \
            "the chunked export knows the shipped network's layout only"
        fe = net.front
        self.chunk = int(chunk)
        self.shift = int(net.input_shift)
        self.one_tom = bool(net.one_tom)
        self.sounding = float(SOUNDING_LOG_MEL)
        self.hop = HOP
        self.log_eps = LOG_EPS
        self.lo_pad = (WIN_LO - HOP) // 2
        self.pitch_pad = (WIN_PITCH - HOP) // 2
        self.slot_count = net.context.slots
        self.slot_width = ClipContext.SLOT_WIDTH
        self.channels = net.inp.out_channels
        d = net.dilations
        # frames a chunk reads beyond its own: the time difference and the input convolution one
        # each, a block its dilation, the one-tom step's neighbourhood one
        self.halo_first = 2 + sum(d[:5])
        self.halo_middle = sum(d[5:8])
        self.halo_last = self.halo_middle + sum(d[8:]) + 1
        for k in ("lo_cos", "lo_sin", "hi_cos", "hi_sin", "pitch_cos", "pitch_sin", "mel_lo", "mel_hi"):
            self.register_buffer(k, getattr(fe, k))
        self.register_buffer("cal_scale", net.cal_scale)
        self.register_buffer("cal_shift", net.cal_shift)
        self.norm, self.inp, self.inp_bn, self.out_bn = net.norm, net.inp, net.inp_bn, net.out_bn
        self.first = nn.ModuleList(net.blocks[:5])
        self.middle = nn.ModuleList(net.blocks[5:8])
        self.last = nn.ModuleList(net.blocks[8:])
        self.context, self.context2 = _ChunkedContext(net.context), _ChunkedContext(net.context2)
        self.onset, self.velocity = net.onset, net.velocity

    def _audio(self, audio, a0: int, b0: int):
        """The shifted signal that frames a0..b0 read, zeros outside the recording: [1, 1, samples]."""
        n = audio.shape[0]
        lo = self.hop * a0 - self.pitch_pad - self.shift
        hi = self.hop * b0 + self.pitch_pad - self.shift
        s_lo = max(0, lo)
        s_hi = min(n - self.shift, hi)
        return F.pad(audio[s_lo:s_hi].reshape(1, 1, -1), [s_lo - lo, hi - s_hi])

    def _bands(self, x):
        """Log bands of the frames of `_audio` (as FrontEnd.forward)."""
        cut = self.pitch_pad - self.lo_pad
        xl = x[:, :, cut:x.shape[2] - cut]
        re = F.conv1d(xl, self.lo_cos, stride=self.hop)
        im = F.conv1d(xl, self.lo_sin, stride=self.hop)
        p_lo = re * re + im * im
        xh = x[:, :, self.pitch_pad:x.shape[2] - self.pitch_pad]
        re = F.conv1d(xh, self.hi_cos, stride=self.hop)
        im = F.conv1d(xh, self.hi_sin, stride=self.hop)
        p_hi = re * re + im * im
        re = F.conv1d(x, self.pitch_cos, stride=self.hop)
        im = F.conv1d(x, self.pitch_sin, stride=self.hop)
        bands = [torch.matmul(self.mel_lo, p_lo), torch.matmul(self.mel_hi, p_hi), re * re + im * im]
        return torch.log(torch.cat(bands, dim=1) + self.log_eps)

    def _first(self, logmel):
        m = self.norm(logmel)
        d = F.pad(F.relu(m[:, :, 1:] - m[:, :, :-1]), [1, 0])
        h = F.relu(self.inp_bn(self.inp(torch.cat([m, d], dim=1))))
        for b in self.first:
            h = b(h)
        return h

    def _gather(self, pieces: List[torch.Tensor], a0: int, b0: int):
        """Frames a0..b0 of the chunks' features."""
        c = self.chunk
        parts: List[torch.Tensor] = []
        for j in range(a0 // c, (b0 - 1) // c + 1):
            parts.append(pieces[j][:, :, max(a0 - j * c, 0):min(b0 - j * c, c)])
        return torch.cat(parts, dim=2)

    def forward(self, audio):
        """audio [n] (n a multiple of 512) -> onset [1, 9, n/512], velocity [1, 9, n/512]."""
        c = self.chunk
        frames = audio.shape[0] // self.hop
        chunks = (frames + c - 1) // c
        pieces: List[torch.Tensor] = []
        sounding: List[torch.Tensor] = []
        zero = torch.zeros(1, self.channels, 1)
        s1, s2, count = zero, zero, torch.zeros(1, 1, 1)
        top = torch.full((1, self.slot_count, 1), -1e30)
        weight = torch.zeros(1, self.slot_count, 1)
        pooled = torch.zeros(1, self.slot_count, self.slot_width)
        for i in range(chunks):
            a = i * c
            b = min(frames, a + c)
            a0 = max(0, a - self.halo_first)
            b0 = min(frames, b + self.halo_first)
            lm = self._bands(self._audio(audio, a0, b0))
            snd = (lm.amax(dim=1, keepdim=True) > self.sounding).to(lm.dtype)[:, :, a - a0:b - a0]
            h = self._first(lm)[:, :, a - a0:b - a0]
            p1, p2, pc, pt, pw, pp = self.context.sums(h, snd)
            t = torch.maximum(top, pt)
            fa, fb = torch.exp(top - t), torch.exp(pt - t)
            s1, s2, count, top = s1 + p1, s2 + p2, count + pc, t
            weight, pooled = weight * fa + pw * fb, pooled * fa + pp * fb
            pieces.append(h)
            sounding.append(snd)
        sc1, sf1, sl1 = self.context.film_of(s1, s2, count, weight, pooled)
        s1, s2, count = zero, zero, torch.zeros(1, 1, 1)
        top = torch.full((1, self.slot_count, 1), -1e30)
        weight = torch.zeros(1, self.slot_count, 1)
        pooled = torch.zeros(1, self.slot_count, self.slot_width)
        for i in range(chunks):
            a = i * c
            b = min(frames, a + c)
            a0 = max(0, a - self.halo_middle)
            b0 = min(frames, b + self.halo_middle)
            h = self.context(self._gather(pieces, a0, b0), sc1, sf1, sl1)
            for blk in self.middle:
                h = blk(h)
            p1, p2, pc, pt, pw, pp = self.context2.sums(h[:, :, a - a0:b - a0], sounding[i])
            t = torch.maximum(top, pt)
            fa, fb = torch.exp(top - t), torch.exp(pt - t)
            s1, s2, count, top = s1 + p1, s2 + p2, count + pc, t
            weight, pooled = weight * fa + pw * fb, pooled * fa + pp * fb
        sc2, sf2, sl2 = self.context2.film_of(s1, s2, count, weight, pooled)
        onsets: List[torch.Tensor] = []
        velocities: List[torch.Tensor] = []
        for i in range(chunks):
            a = i * c
            b = min(frames, a + c)
            a0 = max(0, a - self.halo_last)
            b0 = min(frames, b + self.halo_last)
            h = self.context(self._gather(pieces, a0, b0), sc1, sf1, sl1)
            for blk in self.middle:
                h = blk(h)
            h = self.context2(h, sc2, sf2, sl2)
            for blk in self.last:
                h = blk(h)
            h = F.relu(self.out_bn(h))
            on = self.onset(h)
            if self.one_tom:
                on = one_tom_per_hit(on)
            onsets.append(on[:, :, a - a0:b - a0])
            velocities.append(self.velocity(h)[:, :, a - a0:b - a0])
        on = torch.cat(onsets, dim=2)
        return torch.sigmoid(on * self.cal_scale + self.cal_shift), torch.sigmoid(torch.cat(velocities, dim=2))


class DrumNet(nn.Module):
    def __init__(self, ch=128, dilations=FIRST_DILATIONS, stem="1d", context=False, slots=0, read=False, one_tom=False,
                 pitch=False, context2=False, input_shift=0):
        super().__init__()
        # set after training (see fit_input_shift in export.py): samples of silence the exported
        # graph puts before the audio (dropping as many at its end), so that the network's hits,
        # which it places in the frame they start in, land on the frame whose start lies nearest
        self.input_shift = int(input_shift)
        # set after training: one tom class per hit (see one_tom_per_hit)
        self.one_tom = one_tom
        self.dilations = tuple(dilations)
        # the clip context sits halfway, so that the later blocks work with it
        self.context = ClipContext(ch, slots, read) if context else None
        # a second one before the ninth block: the last blocks set their finer picture of each
        # hit against the kit once more
        self.context2 = ClipContext(ch, slots, read) if context2 else None
        self.front = FrontEnd(pitch)
        bands = self.front.bands
        self.norm = nn.BatchNorm1d(bands)
        self.stem = Stem2d(bands) if stem == "2d" else None
        stem_out = self.stem.out_channels if self.stem is not None else 0
        self.inp = nn.Conv1d(2 * bands + stem_out, ch, 3, padding=1)
        self.inp_bn = nn.BatchNorm1d(ch)
        self.blocks = nn.ModuleList([Block(ch, d) for d in dilations])
        self.out_bn = nn.BatchNorm1d(ch)
        self.onset = nn.Conv1d(ch, NUM_CLASSES, 1)
        self.velocity = nn.Conv1d(ch, NUM_CLASSES, 1)
        # per-class monotone calibration of the onset logits (fitted after training)
        self.register_buffer("cal_scale", torch.ones(1, NUM_CLASSES, 1))
        self.register_buffer("cal_shift", torch.zeros(1, NUM_CLASSES, 1))

    def body(self, logmel):
        m = self.norm(logmel)
        d = F.relu(m[:, :, 1:] - m[:, :, :-1])
        d = F.pad(d, (1, 0))
        feats = [m, d] if self.stem is None else [m, d, self.stem(m, d)]
        h = F.relu(self.inp_bn(self.inp(torch.cat(feats, dim=1))))
        # a frame of digital silence has every band at the floor log(LOG_EPS)
        sounding = (logmel.amax(dim=1, keepdim=True) > SOUNDING_LOG_MEL).to(logmel.dtype)
        for i, b in enumerate(self.blocks):
            if self.context is not None and i == len(self.blocks) // 2:
                h = self.context(h, sounding)
            if self.context2 is not None and i == len(self.blocks) - 2:
                h = self.context2(h, sounding)
            h = b(h)
        h = F.relu(self.out_bn(h))
        return self.onset(h), self.velocity(h)

    def config(self):
        """What a checkpoint records besides the weights, so that `from_checkpoint` rebuilds it."""
        return {"channels": self.inp.out_channels, "stem": "2d" if self.stem is not None else "1d",
                "dilations": list(self.dilations), "context": self.context is not None,
                "slots": self.context.slots if self.context is not None else 0,
                "read": self.context is not None and self.context.read is not None,
                "one_tom": self.one_tom, "pitch": self.front.pitch, "context2": self.context2 is not None,
                "input_shift": self.input_shift}

    def forward_logmel(self, logmel):
        """Training path: raw onset logits and velocity logits."""
        return self.body(logmel)

    def onset_logits(self, logmel):
        """Inference path before calibration: onset logits (one tom per hit if set) and velocity
        logits."""
        on, vel = self.body(logmel)
        if self.one_tom:
            on = one_tom_per_hit(on)
        return on, vel

    def forward(self, audio):
        """Export path: audio [n] -> onset [1, 9, n/512], velocity [1, 9, n/512]."""
        if self.input_shift:
            audio = torch.cat([audio.new_zeros(self.input_shift), audio[:-self.input_shift]])
        logmel = self.front(audio.unsqueeze(0))
        on, vel = self.onset_logits(logmel)
        onset = torch.sigmoid(on * self.cal_scale + self.cal_shift)
        return onset, torch.sigmoid(vel)


def from_onnx(path, calibrated=False):
    """A network rebuilt from an exported model. The graph names every weight after the module
    it belongs to (a ChunkedNet's blocks after their pass: first.k, middle.k, last.k), except
    the input and block convolutions, which the exporter fused with their batch norms: the
    chunked export names them after their convolution, an earlier whole-recording export
    ("onnx::..." names) lists them in graph order, the input convolution first. Those batch
    norms become identities. Without `calibrated` the calibration and the one-tom step are left
    out (the raw network); with it the network answers as the exported model does."""
    import onnx
    from onnx import numpy_helper
    m = onnx.load(path)
    weights = {i.name: torch.from_numpy(numpy_helper.to_array(i).copy()) for i in m.graph.initializer}
    meta = {p.key: p.value for p in m.metadata_props}
    chunked = "chunk_frames" in meta
    if chunked:
        renamed = {}
        for name, value in weights.items():
            for part, first in (("first.", 0), ("middle.", 5), ("last.", 8)):
                if name.startswith(part):
                    k, rest = name[len(part):].split(".", 1)
                    name = "blocks.%d.%s" % (first + int(k), rest)
            renamed[name] = value
        weights = renamed
        fused = [(weights[c + ".weight"], weights[c + ".bias"]) for c in
                 ["inp"] + ["blocks.%d.conv" % i for i in range(len(FIRST_DILATIONS))]]
    else:
        nodes = [n for n in m.graph.node if n.op_type == "Conv" and n.input[1].startswith("onnx::")]
        fused = [(weights[n.input[1]], weights[n.input[2]]) for n in nodes]
    has_pitch = "front.pitch_cos" in weights or "pitch_cos" in weights or fused[0][0].shape[1] == 2 * (N_MELS + len(PITCH_BINS))
    net = DrumNet(ch=fused[0][0].shape[0], context="context.film.weight" in weights,
                  slots=weights["context.score.weight"].shape[0] if "context.score.weight" in weights else 0,
                  read="context.read.weight" in weights, pitch=has_pitch, context2="context2.film.weight" in weights)
    state = net.state_dict()
    for name, value in weights.items():
        if name in state and not name.startswith("cal_"):
            state[name] = value.reshape(state[name].shape)
    convs = [("inp", "inp_bn")] + [("blocks.%d.conv" % i, "blocks.%d.bn" % i) for i in range(len(net.blocks))]
    assert len(fused) == len(convs), "unexpected fused convolutions in %s" % path
    for (conv, bn), (weight, bias) in zip(convs, fused):
        state[conv + ".weight"] = weight
        state[conv + ".bias"] = bias
        eps = dict(net.named_modules())[bn].eps
        state[bn + ".weight"] = torch.ones_like(state[bn + ".weight"])
        state[bn + ".bias"] = torch.zeros_like(state[bn + ".bias"])
        state[bn + ".running_mean"] = torch.zeros_like(state[bn + ".running_mean"])
        state[bn + ".running_var"] = torch.full_like(state[bn + ".running_var"], 1.0 - eps)
    if calibrated:
        state["cal_scale"] = weights["cal_scale"]
        state["cal_shift"] = weights["cal_shift"]
        net.one_tom = True
        net.input_shift = int(meta["input_shift"]) if chunked else input_shift_of(m)
    net.load_state_dict(state)
    net.eval()
    return net


def input_shift_of(onnx_model):
    """The input shift of an earlier whole-recording export: the length of the silence its graph puts before the
    audio (a Concat of a constant of zeros and the audio), 0 when it has none."""
    from onnx import numpy_helper
    consts = {}
    for n in onnx_model.graph.node:
        if n.op_type == "Constant":
            for att in n.attribute:
                if att.name == "value":
                    consts[n.output[0]] = numpy_helper.to_array(att.t)
    for init in onnx_model.graph.initializer:
        consts[init.name] = numpy_helper.to_array(init)
    for n in onnx_model.graph.node:
        if n.op_type == "Concat" and len(n.input) == 2 and n.input[0] in consts:
            zeros = consts[n.input[0]]
            if zeros.ndim == 1 and not zeros.any():
                return int(zeros.shape[0])
    return 0
