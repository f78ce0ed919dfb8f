#!/usr/bin/python3
"""Checks that the Python ports of the plug-in's preparation and decoder behave like the
plug-in, on the cases where they are easiest to get wrong.  Run: /usr/bin/python3 selftest.py"""
import os
import sys
import unittest

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from dm.common import gate, loudness_normalise, pad_to_hop, DEFAULT_THRESHOLDS, SR  # noqa: E402
from dm.decoder import decode, detection_threshold, peak_candidates, match  # noqa: E402


def mats(frames=40):
    return np.zeros((9, frames), np.float32), np.full((9, frames), 0.5, np.float32)


class Decoder(unittest.TestCase):
    def test_thresholds_follow_sensitivity(self):
        for w, s, want in ((0.9, 0.5, 0.9), (0.93, 0.5, 0.93), (0.9, 0.25, 0.75), (0.9, 0.0, 0.06), (0.9, 1.0, 1.0)):
            self.assertAlmostEqual(float(detection_threshold(w, s)), want, places=6)

    def test_plateaus_give_the_middle_or_later_frame(self):
        for frames, want in (([10, 11, 12], 11), ([10, 11], 11)):
            row = np.zeros(30, np.float32)
            row[frames] = 0.95
            self.assertEqual(peak_candidates(row, np.float32(0.9), 1), [want])

    def test_minimum_gap_keeps_the_stronger(self):
        for gap, want in ((3, [(0.0, 0.97)]), (4, [(0.0, 0.97), (0.0, 0.95)])):
            on, vel = mats()
            on[1, 10], on[1, 10 + gap] = 0.97, 0.95
            got = [(0.0, n[3]) for n in decode(on, vel)]
            self.assertEqual(len(got), len(want))
        on, vel = mats()
        on[0, 10], on[0, 13] = 0.97, 0.95  # kick: never thinned
        self.assertEqual(len(decode(on, vel)), 2)

    def test_hihat_arbitration(self):
        for dist, n in ((0, 1), (1, 1), (2, 2)):
            on, vel = mats()
            on[2, 10], on[3, 10 + dist] = 0.95, 0.92
            notes = decode(on, vel)
            self.assertEqual(len(notes), n)
            self.assertEqual(notes[0][1], 2)

    def test_ghost_snare_filter(self):
        # the nearest float to 0.95 lies below the decimal 0.95 the onset is compared with
        for strength, cls, kept in ((0.94, 1, 0), (0.95, 1, 0), (np.nextafter(np.float32(0.95), np.float32(1)), 1, 1),
                                    (0.94, 0, 1)):
            on, vel = mats()
            on[cls, 10] = strength
            vel[cls, 10] = 0.16
            self.assertEqual(len(decode(on, vel)), kept)

    def test_times_and_clip_length(self):
        on, vel = mats(200)
        on[1, 0] = on[0, 0] = 0.95
        notes = decode(on, vel)
        self.assertEqual(sorted((n[1], n[0]) for n in notes),
                         [(0, float(np.float32(1.567604875241102e-05))), (1, 0.0)])
        on, vel = mats(200)
        f = 2.0 * 44100 / 512  # not a whole frame: take the first frame at or after 2.0 s
        on[0, int(np.ceil(f))] = 0.95
        self.assertEqual(len(decode(on, vel, clip_seconds=2.0)), 0)
        self.assertEqual(len(decode(on, vel, clip_seconds=0.0)), 1)

    def test_invalid_threshold_empties_everything(self):
        on, vel = mats()
        on[0, 10] = 0.95
        for bad in (0.0009, 0.9995):
            th = DEFAULT_THRESHOLDS.copy()
            th[4] = bad
            self.assertEqual(decode(on, vel, 0.5, th), [])


class Matching(unittest.TestCase):
    def test_one_to_one_within_tolerance(self):
        self.assertEqual(len(match([0.0, 0.09], [0.045, 0.13], 0.05)), 2)
        self.assertEqual(len(match([0.0], [0.04, 0.045], 0.05)), 1)
        self.assertEqual(len(match([0.0], [0.051], 0.05)), 0)


class Preparation(unittest.TestCase):
    def test_gate_opens_one_block_early_and_bridges_short_gaps(self):
        B = 512
        x = np.zeros(B * 40, np.float32)
        x[B * 10] = 1.0  # one loud block alone does not open the gate
        self.assertFalse(np.any(gate(x.copy())))
        for gap, bridged in ((2, True), (3, False)):
            x = np.full(B * 40, 1e-4, np.float32)  # below the open level, above zero: marks what survives
            x[B * 10:B * 12] = 1.0  # loud pair at blocks 10 and 11: active from block 9
            nxt = 15 + gap + 1  # region ends with block 14 (third quiet block); next pair opens one early
            x[B * nxt:B * (nxt + 2)] = 1.0
            y = gate(x.copy())
            self.assertEqual(y[B * 8 + 256], 0.0)
            self.assertNotEqual(y[B * 9 + 256], 0.0)
            self.assertNotEqual(y[B * 14 + 256], 0.0)
            self.assertEqual(y[B * 15 + 256] != 0.0, bridged)

    def test_loudness_gain(self):
        for rms_db, peak_db, gain_db in ((-33, -10, 6), (-33, -3, 2), (-20, -3, -7)):
            x = np.zeros(44100, np.float32)
            x[::2] = 10 ** (rms_db / 20) * np.sqrt(2)
            x[::4] *= -1
            x[100] = 10 ** (peak_db / 20)
            rms = np.sqrt(np.mean(x.astype(np.float64) ** 2))
            before = x.copy()
            loudness_normalise(x)
            g = 20 * np.log10(np.max(np.abs(x)) / np.max(np.abs(before)))
            want = min(-27 - 20 * np.log10(rms), max(-1 - peak_db, 0)) if -27 - 20 * np.log10(rms) > 0 \
                else -27 - 20 * np.log10(rms)
            self.assertAlmostEqual(g, want, places=3)
            self.assertAlmostEqual(want, gain_db, delta=0.2)

    def test_padding(self):
        self.assertEqual(len(pad_to_hop(np.zeros(2049, np.float32))), 2560)
        self.assertEqual(len(pad_to_hop(np.zeros(2560, np.float32))), 2560)


class ClipContext(unittest.TestCase):
    def test_silence_around_the_drums_changes_nothing(self):
        # a recording's context is taken where something sounds: silence after the last hit
        # (as the gate leaves it) must not change what the network says about the hits
        import torch
        from dm.model import DrumNet
        for options in ({}, {"slots": 16, "read": True}, {"slots": 16, "read": True, "pitch": True},
                        {"slots": 16, "read": True, "pitch": True, "context2": True}):
            with self.subTest(**options):
                torch.manual_seed(3)
                model = DrumNet(context=True, **options).double().eval()
                torch.nn.init.normal_(model.context.film.weight, std=0.05)
                if model.context.read is not None:
                    torch.nn.init.normal_(model.context.read.weight, std=0.05)
                rng = np.random.default_rng(5)
                x = np.zeros(512 * 200, np.float32)
                # hits in the first half only, so that no sounding frame sees the end of the input
                for start in range(2000, 512 * 100, 9000):
                    x[start:start + 3000] = rng.standard_normal(3000).astype(np.float32) * np.exp(-np.arange(3000) / 600.0)
                longer = np.concatenate([x, np.zeros(512 * 600, np.float32)])
                with torch.no_grad():
                    a, _ = model(torch.from_numpy(x).double())
                    b, _ = model(torch.from_numpy(longer).double())
                    c, _ = model(torch.from_numpy(x * 0.5 + 0.001 * rng.standard_normal(len(x)).astype(np.float32)).double())
                # the last frames see past the end (zero padding of the convolutions against silence)
                away_from_end = 200 - 80
                np.testing.assert_allclose(a[0, :, :away_from_end].numpy(), b[0, :, :away_from_end].numpy(), atol=1e-9)
                self.assertGreater(float((a - c).abs().max()), 1e-3)  # and it does depend on the sound


class PitchBands(unittest.TestCase):
    def test_tones_a_semitone_apart_peak_in_different_bands(self):
        # the mel bands around 150 Hz are wider than a semitone; the pitch bands are not
        import torch
        from dm.model import FrontEnd, N_MELS, PITCH_BINS, WIN_PITCH
        front = FrontEnd(pitch=True).double().eval()
        t = np.arange(512 * 40) / SR
        peaks = []
        for hz in (150.0, 150.0 * 2 ** (1 / 12)):
            with torch.no_grad():
                bands = front(torch.from_numpy(0.1 * np.sin(2 * np.pi * hz * t))[None])[0, :, 20].numpy()
            peak = int(np.argmax(bands[N_MELS:]))
            self.assertLess(abs(PITCH_BINS[peak] * SR / WIN_PITCH - hz), SR / WIN_PITCH)
            peaks.append((peak, int(np.argmax(bands[:N_MELS]))))
        self.assertNotEqual(peaks[0][0], peaks[1][0])
        self.assertEqual(peaks[0][1], peaks[1][1])


class OneTomPerHit(unittest.TestCase):
    def test_only_the_likeliest_tom_of_a_hit_keeps_a_score(self):
        import torch
        from dm.model import one_tom_per_hit, TOM_LOSER_DROP
        on = torch.full((1, 9, 12), -12.0)
        on[0, :, 1] = 3.0                      # every class on one frame: toms compete, the rest not
        on[0, 5, 1] = 4.0
        on[0, 4, 5], on[0, 6, 6] = 0.5, 1.0    # a frame apart: one hit, the high tom wins
        on[0, 4, 9], on[0, 5, 11] = 2.0, 2.5   # two frames apart: two hits
        out = one_tom_per_hit(on)
        for row, frame in ((4, 1), (6, 1), (4, 5)):
            self.assertEqual(float(out[0, row, frame]), float(on[0, row, frame]) - TOM_LOSER_DROP)
        for row in (0, 1, 2, 3, 7, 8):
            self.assertTrue(torch.equal(out[0, row], on[0, row]))

        def chance(*logits):
            p = torch.sigmoid(torch.tensor(logits))
            return float(1 - torch.prod(1 - p))

        # the winner carries the chance that any tom sounded: the high tom's 0.73 and the low
        # tom's 0.62 together make 0.90
        self.assertAlmostEqual(float(torch.sigmoid(out[0, 6, 6])), chance(0.5, 1.0), places=5)
        self.assertAlmostEqual(float(torch.sigmoid(out[0, 5, 1])), chance(3.0, 4.0, 3.0), places=5)
        # a tom alone on its hit keeps its own score
        for row, frame in ((4, 9), (5, 11)):
            self.assertAlmostEqual(float(out[0, row, frame]), float(on[0, row, frame]), places=4)


class Chunks(unittest.TestCase):
    def test_the_network_in_chunks_answers_as_over_the_whole_recording(self):
        # the exported form: small chunks, so that the halos cross several chunk borders, hits
        # on both sides of a border and at both ends, silence in between, the input shift, the
        # one-tom step and the calibration in place; in double precision the two must agree to
        # rounding
        import torch
        from dm.model import DrumNet, ChunkedNet
        torch.manual_seed(4)
        model = DrumNet(context=True, slots=16, read=True, pitch=True, context2=True, input_shift=265).double().eval()
        for ctx in (model.context, model.context2):
            torch.nn.init.normal_(ctx.film.weight, std=0.05)
            torch.nn.init.normal_(ctx.read.weight, std=0.05)
        model.one_tom = True
        model.cal_scale.fill_(1.3)
        model.cal_shift.fill_(-0.4)
        rng = np.random.default_rng(6)
        x = np.zeros(512 * 330, np.float32)
        for start in list(range(0, 512 * 120, 7000)) + list(range(512 * 200, 512 * 330 - 100, 5000)):
            n = min(3000, len(x) - start)
            x[start:start + n] = rng.standard_normal(n).astype(np.float32) * np.exp(-np.arange(n) / 600.0)
        audio = torch.from_numpy(x).double()
        with torch.no_grad():
            whole = model(audio)
            for chunk in (64, 100, 330, 2048):
                with self.subTest(chunk=chunk):
                    parts = torch.jit.script(ChunkedNet(model, chunk).eval())(audio)
                    for a, b in zip(whole, parts):
                        self.assertEqual(a.shape, b.shape)
                        np.testing.assert_allclose(a.numpy(), b.numpy(), atol=1e-9)


class TrainingKits(unittest.TestCase):
    def test_a_kit_without_its_hats_leads_clips_whose_hats_come_from_other_kits(self):
        from unittest import mock
        from dm.common import CHH, OHH, NUM_CLASSES
        from dm.render import KitPool, _choose_instruments

        def kit(name):
            # one instrument per class, one layer, marked with its kit's name
            return {c: [[(0.0, 1.0, [np.zeros(8, np.float32)], 1.0, False, name)]] for c in range(NUM_CLASSES)}

        with mock.patch("dm.samples.load_kit", kit):
            pool = KitPool(["rec-muldjord", "h2-gmrock"], {"rec-muldjord": 9.0}, {"rec-muldjord": [CHH, OHH]})
        self.assertNotIn(CHH, pool.kits["rec-muldjord"])
        self.assertIn(CHH, pool.kits["h2-gmrock"])
        led, with_hats = 0, 0
        for seed in range(200):
            main, chosen = _choose_instruments(np.random.default_rng(seed), pool, "train")
            for c in (CHH, OHH):
                for inst in chosen.get(c, []):
                    self.assertEqual(inst[0][5], "h2-gmrock")
            if main == "rec-muldjord":
                led += 1
                with_hats += CHH in chosen
        self.assertGreater(led, 150)
        self.assertGreater(with_hats, led // 2)


class Training(unittest.TestCase):
    def test_frozen_batch_norms_keep_their_statistics_and_weights_through_a_step(self):
        # one training step on data far from the norms' statistics: frozen, every norm stays as
        # it was while the convolutions learn; not frozen, the norms move too
        import torch
        from dm.model import DrumNet
        from train import freeze_batch_norms
        for frozen in (True, False):
            with self.subTest(frozen=frozen):
                torch.manual_seed(3)
                model = DrumNet(ch=16, context=True, slots=4, read=True)
                model.train()
                if frozen:
                    freeze_batch_norms(model)
                norms = [m for m in model.modules() if isinstance(m, torch.nn.modules.batchnorm._BatchNorm)]
                before = [[t.detach().clone() for t in (m.running_mean, m.running_var, m.weight, m.bias)] for m in norms]
                conv_before = model.inp.weight.detach().clone()
                opt = torch.optim.SGD([p for p in model.parameters() if p.requires_grad], lr=0.1)
                onset, vel = model.forward_logmel(3.0 + 2.0 * torch.randn(2, model.front.bands, 50))
                (onset.mean() + vel.mean()).backward()
                opt.step()
                moved = [any(not torch.equal(a, b) for a, b in zip(old, (m.running_mean, m.running_var, m.weight, m.bias)))
                         for m, old in zip(norms, before)]
                self.assertGreater(len(norms), 3)
                self.assertEqual(moved, [not frozen] * len(norms))
                self.assertFalse(torch.equal(conv_before, model.inp.weight))

    def test_averaging_continuations_weighs_their_weights_and_refuses_other_batch_norms(self):
        import torch
        from dm.model import DrumNet
        from average import average
        torch.manual_seed(4)
        start = DrumNet(ch=16, context=True, slots=4, read=True).state_dict()
        # two continuations: every weight moved, the (frozen) batch norm statistics kept
        a = {k: v + 1.0 if v.is_floating_point() and "running" not in k else v.clone() for k, v in start.items()}
        b = {k: v - 3.0 if v.is_floating_point() and "running" not in k else v.clone() for k, v in start.items()}
        out = average([a, b, start], [0.25, 0.25, 0.5])
        for k, v in start.items():
            expected = v - 0.5 if v.is_floating_point() and "running" not in k else v
            self.assertTrue(torch.allclose(out[k], expected, atol=1e-5), k)
        other = dict(a)
        other["inp_bn.running_mean"] = other["inp_bn.running_mean"] + 0.1
        with self.assertRaises(ValueError):
            average([a, other], [0.5, 0.5])


if __name__ == "__main__":
    unittest.main()
