#!/usr/bin/env python3
"""Generates engine/preset_factory.cpp: the factory bank of 100 programs in the stored (rack)
layout and their names.

Each program is written as a sound designer's settings on top of a template (bass or lead); the
script packs them into the 34 stored bytes. Programs 0, 10 and 41 are given as their stored bytes,
and program 40 equals program 0.

Usage: python3 tools/factory_bank/make_factory_bank.py \
         | clang-format --assume-filename=engine/preset_factory.cpp > engine/preset_factory.cpp
"""
import json
import os

HERE = os.path.dirname(os.path.abspath(__file__))
NAMES = json.load(open(os.path.join(HERE, "names.json")))

FIXED = {
    0: "03 8F 03 AF 82 7B 03 9E B6 03 50 77 0B 40 FC 7B 03 32 BC 1F 63 81 80 7E 05 E9 05 00 00 00 02 00 A9 01",
    10: "1F 73 03 FC 79 80 7F 9D 88 42 C6 88 03 5B FE 5A 03 03 62 61 5D 03 79 7D 6B DC 06 00 00 00 0C 00 B9 65",
    41: "00 94 FF 9B 95 88 2E 80 00 45 00 80 00 D1 EC 88 00 00 7C 02 CA 00 80 80 28 D3 00 00 00 00 00 00 2D 05",
}

CLOCKS = [0, 2, 3, 4, 6, 8, 9, 12, 16, 18, 24, 32, 36, 48, 72, 96]

# Field codes of the stored layout.
LFO = {"random": 0, "triangle": 1, "saw": 2}
OCT = {"16": 0, "8": 1, "4": 2, "2": 3}
SRC = {"lfo": 0, "manual": 1, "env": 2}
MODE = {"multi": 0, "single": 1, "autoglide": 2}

# Settings, with their meaning (bytes are 0..255; bipolar depths are centred at 128).
BASS = dict(
    porta=0, detune=132, semi=3, mix=150,          # osc 2 detune, semitone byte, mix 85..255
    env1=128, lfo1=128, pw1=40, env2=128, lfo2=128, pw2=40,  # pitch env/lfo depths, pulse widths
    lfo_speed=120, lfo_delay=0, cutoff=40, reso=70, lfo_filter=128, filter_env=200,
    amp_a=0, amp_d=90, amp_s=200, amp_r=40, amp_vel=40,
    mod_a=0, mod_d=110, mod_s=40, mod_r=60, mod_vel=60,
    pitch_wheel=5, filter_wheel=0, pmod_breath=0, pmod_aft=0, fmod_breath=0, fmod_aft=0,
    bias_breath=0, bias_aft=0, bend=2, sync_rate=0,
    lfo_wave="triangle", slope24=True, osc2_saw=True, osc2_oct="16", osc1_saw=True,
    src2="manual", src1="manual", mode="multi", sync=False,
)
LEAD = dict(BASS, detune=140, mix=175, cutoff=110, reso=60, filter_env=170, amp_d=120, amp_s=215,
            amp_r=80, mod_d=130, mod_s=90, osc2_oct="8", lfo_speed=150, family="lead")
# Leads sit brighter than the cutoffs written below suggest: every lead's cutoff is raised by this.
LEAD_BRIGHTNESS = 35

# Programs 41..84 (but 43, 54, 59, 74) carry no wheel, breath, aftertouch, bend or sync-rate
# settings, as on the hardware.
PLAIN = dict(pitch_wheel=0, bend=0)

P = {}
P[1] = dict(BASS, name="Wow 1 Bass", cutoff=20, reso=150, filter_env=230, mod_d=150, mod_s=30, amp_d=120)
P[2] = dict(BASS, cutoff=55, reso=40, filter_env=190, mod_d=70, mod_s=20, detune=136, mix=160)
P[3] = dict(BASS, cutoff=35, reso=20, filter_env=165, amp_a=10, amp_d=140, amp_r=70, mod_a=20, mod_d=140, mix=120, amp_vel=20)
P[4] = dict(BASS, cutoff=60, reso=50, filter_env=180, osc2_oct="8", mix=140, amp_d=150, amp_s=170, mod_d=90)
P[5] = dict(BASS, cutoff=45, reso=110, filter_env=205, mod_d=95, mod_s=55, lfo_filter=140, lfo_speed=110)
P[6] = dict(BASS, cutoff=30, reso=90, filter_env=225, amp_d=70, amp_s=90, amp_r=20, mod_d=50, mod_s=0, amp_vel=90)
P[7] = dict(BASS, cutoff=25, reso=170, filter_env=215, mod_a=60, mod_d=140, mod_s=60, mix=130)
P[8] = dict(BASS, cutoff=70, reso=60, filter_env=190, detune=142, mix=190, amp_s=230, mod_d=120, mod_s=80)
P[9] = dict(BASS, cutoff=65, reso=140, filter_env=215, detune=146, mix=200, sync=False, env2=150, mod_d=100, mod_s=50)
P[11] = dict(BASS, cutoff=12, reso=30, filter_env=150, mix=100, osc2_saw=False, src2="manual", pw2=128, mod_d=60, mod_s=0, amp_d=110)
P[12] = dict(BASS, porta=25, mode="autoglide", cutoff=22, reso=190, filter_env=225, mod_d=120, mod_s=40, mix=110, osc2_oct="8")
P[13] = dict(BASS, porta=30, mode="autoglide", osc1_saw=False, osc2_saw=False, src1="manual", src2="manual",
             pw1=128, pw2=128, cutoff=28, reso=160, filter_env=215, mod_d=105, mod_s=30, mix=105, osc2_oct="8")
P[14] = dict(BASS, cutoff=18, reso=60, filter_env=200, amp_d=60, amp_s=60, amp_r=20, mod_d=40, mod_s=0, mix=190, amp_vel=70)
P[15] = dict(BASS, amp_a=120, amp_d=180, amp_s=220, amp_r=150, cutoff=50, reso=80, filter_env=160,
             mod_a=140, mod_d=170, mod_s=100, mod_r=150, lfo_filter=150, lfo_speed=70, detune=145)
P[16] = dict(LEAD, detune=150, mix=190, cutoff=120, reso=70, filter_env=175, lfo_speed=160, amp_r=90)
P[17] = dict(LEAD, detune=155, mix=200, cutoff=95, reso=110, filter_env=190, mod_d=150, mod_s=70, osc2_oct="4", amp_r=100)
P[18] = dict(LEAD, cutoff=80, reso=150, filter_env=220, amp_d=60, amp_s=100, mod_d=55, mod_s=0, osc2_oct="8", amp_r=30)
P[19] = dict(LEAD, cutoff=90, reso=90, filter_env=165, lfo_filter=155, lfo_speed=140, lfo_delay=120, amp_r=120, mod_a=70)
P[20] = dict(LEAD, osc1_saw=False, osc2_saw=False, src1="lfo", src2="manual", pw1=90, pw2=128, cutoff=105, reso=40, filter_env=160, mix=165)
P[21] = dict(BASS, osc1_saw=False, osc2_saw=False, src1="manual", src2="manual", pw1=128, pw2=128,
             osc2_oct="8", semi=7 * 21 + 10, mix=160, cutoff=75, reso=20, filter_env=140, amp_d=60, amp_s=240, amp_r=30, mod_d=50, mod_s=120)
P[22] = dict(LEAD, osc1_saw=False, src1="manual", pw1=200, cutoff=85, reso=80, filter_env=200, amp_d=80, amp_s=120, mod_d=60, mod_s=20, amp_vel=90)
P[23] = dict(LEAD, cutoff=100, reso=120, filter_env=180, mod_d=80, mod_s=40, osc2_oct="4", mix=150, detune=147)
P[24] = dict(BASS, cutoff=50, reso=120, filter_env=150, lfo_filter=200, lfo_speed=130, lfo_delay=160, lfo_wave="triangle", amp_s=220)
P[25] = dict(BASS, osc1_saw=False, osc2_saw=False, src1="manual", src2="manual", pw1=128, pw2=128, cutoff=40, reso=80, filter_env=195)
P[26] = dict(BASS, name="Wow 2", cutoff=30, reso=135, filter_env=225, mod_a=50, mod_d=130, mod_s=40, amp_d=130)
P[27] = dict(BASS, cutoff=28, reso=180, filter_env=220, mod_a=30, mod_d=160, mod_s=60, lfo_filter=145, lfo_speed=90, mix=135)
P[28] = dict(LEAD, sync=True, osc2_oct="8", env2=200, mod_d=150, mod_s=60, cutoff=140, reso=40, filter_env=150, mix=200)
P[29] = dict(LEAD, porta=90, mode="single", osc1_saw=False, osc2_saw=False, src1="manual", src2="lfo",
             pw1=128, pw2=100, cutoff=115, reso=50, filter_env=150)
P[30] = dict(LEAD, sync=True, env2=128, semi=7 * 21 + 10, mix=210, cutoff=130, reso=50, filter_env=160)
P[31] = dict(LEAD, sync=True, env2=128, semi=12 * 21 + 3, mix=215, cutoff=135, reso=60, filter_env=150, lfo2=140)
P[32] = dict(LEAD, detune=150, mix=200, cutoff=125, reso=60, filter_env=185, amp_s=240, mod_s=110, osc2_oct="16")
P[33] = dict(LEAD, cutoff=100, reso=100, filter_env=175, lfo1=134, lfo2=134, lfo_speed=165, lfo_delay=150, amp_r=110)
P[34] = dict(LEAD, cutoff=70, reso=170, filter_env=215, mod_a=40, mod_d=100, mod_s=30, amp_r=60)
P[35] = dict(LEAD, osc1_saw=False, src1="manual", pw1=220, cutoff=95, reso=70, filter_env=205, amp_d=70, amp_s=110, mod_d=50, mod_s=10, amp_vel=100)
P[36] = dict(LEAD, mix=85, osc1_saw=False, src1="manual", pw1=128, cutoff=60, reso=195, filter_env=140,
             lfo1=136, lfo_delay=140, lfo_speed=170, amp_a=60, amp_r=110)
P[37] = dict(LEAD, osc1_saw=False, osc2_saw=False, src1="lfo", src2="lfo", pw1=80, pw2=110, cutoff=110, reso=50, filter_env=165, detune=152, mix=170)
P[38] = dict(LEAD, sync=True, env2=175, mod_a=80, mod_d=170, mod_s=90, semi=3 * 21 + 10, cutoff=140, reso=70, filter_env=150, mix=205)
P[39] = dict(LEAD, cutoff=70, reso=225, filter_env=200, mod_d=140, mod_s=50, mix=160)
P[42] = dict(BASS, **PLAIN, cutoff=45, reso=60, filter_env=205, amp_d=110, amp_s=150, mod_d=85, mod_s=20, mix=170, detune=138)
P[43] = dict(LEAD, pitch_wheel=5, bend=2, pmod_aft=3, fmod_aft=5, bias_aft=10, cutoff=80, reso=80, filter_env=160, amp_s=200)
P[44] = dict(LEAD, **PLAIN, cutoff=105, reso=80, filter_env=175, detune=145, mix=185, osc2_oct="4", mod_d=120, mod_s=60)
P[45] = dict(LEAD, **PLAIN, osc1_saw=False, src1="manual", pw1=160, cutoff=120, reso=110, filter_env=180, osc2_oct="2", mix=140, amp_d=90, amp_s=150)
P[46] = dict(BASS, **PLAIN, cutoff=50, reso=20, filter_env=145, mod_d=90, mod_s=60, amp_d=120, mix=130, amp_vel=20)
P[47] = dict(LEAD, **PLAIN, cutoff=85, reso=120, filter_env=235, mod_d=25, mod_s=0, amp_d=110, amp_s=190)
P[48] = dict(LEAD, **PLAIN, cutoff=110, reso=130, filter_env=200, mod_d=90, mod_s=40, detune=148, mix=195, amp_r=50)
P[49] = dict(BASS, **PLAIN, cutoff=48, reso=150, filter_env=220, mod_d=65, mod_s=10, amp_d=80, amp_s=150, amp_r=25, amp_vel=80, osc2_oct="8", mix=140)
P[50] = dict(LEAD, **PLAIN, mix=85, cutoff=115, reso=70, filter_env=170, detune=128)
P[51] = dict(LEAD, **PLAIN, sync=True, env2=215, mod_a=150, mod_d=200, mod_s=230, cutoff=140, reso=50, filter_env=140, mix=215)
P[52] = dict(BASS, **PLAIN, cutoff=40, reso=110, filter_env=215, amp_d=90, amp_s=170, amp_r=20, mod_d=70, mod_s=0, lfo_filter=150, lfo_speed=170, osc2_oct="16")
P[53] = dict(BASS, **PLAIN, porta=110, mode="single", cutoff=45, reso=90, filter_env=195, mod_d=120, mod_s=40)
P[54] = dict(LEAD, sync=True, env2=225, mod_a=0, mod_d=190, mod_s=0, semi=3 * 21 + 10, cutoff=140, reso=50, filter_env=150, mix=215)
P[55] = dict(LEAD, **PLAIN, cutoff=75, reso=215, filter_env=190, mod_d=130, mod_s=60, mix=150)
P[56] = dict(BASS, **PLAIN, cutoff=30, reso=160, filter_env=210, mod_a=70, mod_d=90, mod_s=10, amp_d=120, amp_s=140)
P[57] = dict(LEAD, **PLAIN, semi=7 * 21 + 10, mix=170, cutoff=120, reso=60, filter_env=165, osc2_oct="8")
P[58] = dict(LEAD, **PLAIN, cutoff=95, reso=95, filter_env=170, lfo1=133, lfo2=133, lfo_speed=150, amp_r=100, mod_s=70)
P[59] = dict(LEAD, pitch_wheel=6, bend=2, osc1_saw=False, osc2_saw=False, src1="manual", src2="manual", pw1=128,
             pw2=200, osc2_oct="4", mix=150, cutoff=100, reso=30, filter_env=140, amp_a=30, amp_s=240, mod_s=140)
P[60] = dict(BASS, **PLAIN, env1=150, env2=150, mod_vel=200, mod_d=60, mod_s=0, cutoff=50, reso=80, filter_env=200)
P[61] = dict(LEAD, **PLAIN, amp_a=30, cutoff=65, reso=40, filter_env=190, mod_a=80, mod_d=150, mod_s=110, detune=146, mix=185)
P[62] = dict(BASS, **PLAIN, cutoff=35, reso=45, filter_env=185, amp_d=100, amp_s=120, mod_d=75, mod_s=10, osc2_oct="16", mix=175)
P[63] = dict(BASS, **PLAIN, cutoff=55, reso=130, filter_env=210, amp_d=60, amp_s=80, amp_r=30, mod_d=45, mod_s=0, osc2_oct="8", mix=150)
P[64] = dict(LEAD, **PLAIN, cutoff=95, reso=170, filter_env=220, mod_d=100, mod_s=50, detune=150, mix=195)
P[65] = dict(BASS, **PLAIN, cutoff=25, reso=190, filter_env=200, mod_a=100, mod_d=90, mod_s=20, amp_d=110, amp_s=140)
P[66] = dict(LEAD, **PLAIN, cutoff=80, reso=140, filter_env=210, mod_d=80, mod_s=10, amp_d=90, amp_s=160, amp_vel=60, osc2_oct="8", mix=150)
P[67] = dict(LEAD, **PLAIN, porta=120, mode="single", cutoff=115, reso=70, filter_env=165)
P[68] = dict(BASS, **PLAIN, cutoff=30, reso=175, filter_env=225, mod_d=70, mod_s=0, amp_d=90, amp_s=130, amp_r=25, lfo_wave="saw")
P[69] = dict(BASS, **PLAIN, detune=165, mix=170, osc2_oct="8", cutoff=50, reso=60, filter_env=190)
P[70] = dict(LEAD, **PLAIN, sync=True, env2=190, mod_d=60, mod_s=20, cutoff=125, reso=100, filter_env=200, mix=205)
P[71] = dict(LEAD, **PLAIN, osc1_saw=False, osc2_saw=False, src1="manual", src2="manual", pw1=128, pw2=170,
             cutoff=105, reso=90, filter_env=180, osc2_oct="4", mix=160, amp_d=100, amp_s=150)
P[72] = dict(BASS, **PLAIN, cutoff=40, reso=150, filter_env=150, lfo_filter=210, lfo_speed=100, lfo_wave="saw", amp_s=220)
P[73] = dict(BASS, **PLAIN, osc1_saw=False, osc2_saw=False, src1="manual", src2="manual", pw1=128, pw2=128,
             osc2_oct="16", cutoff=45, reso=100, filter_env=190, mix=150, mod_d=100, mod_s=30)
P[74] = dict(LEAD, cutoff=100, reso=70, filter_env=160, amp_r=190, mod_r=180, mod_s=90)
P[75] = dict(BASS, **PLAIN, osc1_saw=False, osc2_saw=False, src1="manual", src2="manual", pw1=235, pw2=235,
             cutoff=55, reso=60, filter_env=185, mix=140)
P[76] = dict(LEAD, **PLAIN, cutoff=90, reso=155, filter_env=195, mod_a=40, mod_d=150, mod_s=50, detune=143, mix=175, osc2_oct="4")
P[77] = dict(LEAD, **PLAIN, cutoff=85, reso=185, filter_env=215, lfo_filter=150, lfo_speed=180, mod_d=110, mod_s=30, mix=190)
P[78] = dict(BASS, **PLAIN, osc1_saw=False, osc2_saw=False, src1="manual", src2="manual", pw1=128, pw2=128,
             osc2_oct="16", mix=200, cutoff=25, reso=10, filter_env=150, amp_s=240, mod_d=80, mod_s=40)
P[79] = dict(BASS, **PLAIN, cutoff=35, reso=120, filter_env=205, mod_a=110, mod_d=120, mod_s=50, amp_a=40)
P[80] = dict(BASS, **PLAIN, cutoff=40, reso=110, filter_env=200, lfo_filter=165, lfo_speed=120, lfo_wave="random", mod_d=90, mod_s=40)
P[81] = dict(LEAD, **PLAIN, lfo1=150, lfo2=150, lfo_speed=140, lfo_wave="triangle", cutoff=100, reso=140, filter_env=170, amp_r=120)
P[82] = dict(BASS, **PLAIN, osc1_saw=False, src1="manual", pw1=170, cutoff=45, reso=70, filter_env=195, mix=110, amp_d=80, amp_s=130)
P[83] = dict(BASS, **PLAIN, cutoff=40, reso=140, filter_env=215, detune=140, mix=185, mod_d=100, mod_s=30, amp_s=220, osc2_oct="16")
P[84] = dict(BASS, **PLAIN, cutoff=55, reso=90, filter_env=210, detune=150, mix=200, osc2_oct="16", amp_s=235, mod_d=130, mod_s=70, amp_r=70)
P[85] = dict(BASS, cutoff=20, reso=200, filter_env=175, lfo_filter=190, lfo_speed=135, lfo_wave="triangle", sync_rate=10, amp_s=220)
P[86] = dict(BASS, cutoff=30, reso=160, filter_env=225, mod_d=55, mod_s=0, amp_d=70, amp_s=110, amp_r=20, env1=140)
P[87] = dict(BASS, cutoff=45, reso=100, filter_env=190, mod_a=60, mod_d=130, mod_s=180, amp_s=240, amp_r=60)
P[88] = dict(LEAD, cutoff=75, reso=160, filter_env=205, detune=158, mix=200, mod_d=120, mod_s=40, osc2_oct="16")
P[89] = dict(BASS, cutoff=45, reso=80, filter_env=185, detune=138, osc2_oct="8", mix=160, amp_d=110, amp_s=160, mod_d=90, mod_s=20)
P[90] = dict(LEAD, cutoff=55, reso=145, filter_env=230, mod_a=90, mod_d=160, mod_s=40, osc2_oct="16", mix=170)
P[91] = dict(LEAD, env1=60, env2=60, mod_a=0, mod_d=200, mod_s=0, lfo1=140, lfo2=140, lfo_speed=200, lfo_wave="saw",
             cutoff=110, reso=120, filter_env=170, amp_r=90)
P[92] = dict(LEAD, lfo1=138, lfo2=120, lfo_speed=90, lfo_wave="triangle", detune=170, cutoff=90, reso=80, filter_env=165, amp_r=110)
P[93] = dict(LEAD, osc1_saw=False, src1="manual", mix=85, pw1=128, cutoff=130, reso=30, filter_env=140, detune=128)
P[94] = dict(LEAD, cutoff=70, reso=135, filter_env=150, lfo_filter=210, lfo_speed=175, lfo_wave="random", sync_rate=7,
             osc1_saw=False, src1="manual", pw1=150, mix=150)
P[95] = dict(LEAD, porta=140, mode="single", cutoff=105, reso=90, filter_env=170, detune=148, osc2_oct="4", mix=165)
P[96] = dict(LEAD, cutoff=95, reso=50, filter_env=155, detune=144, amp_a=20, amp_s=230, mod_a=60, mod_d=150, mod_s=120, lfo1=132, lfo2=132, lfo_delay=170, amp_r=110)
P[97] = dict(BASS, cutoff=35, reso=150, filter_env=220, mod_d=65, mod_s=0, amp_d=80, amp_s=120, amp_r=25, lfo_filter=160, lfo_speed=150, sync_rate=12)
P[98] = dict(BASS, cutoff=42, reso=125, filter_env=210, mod_d=80, mod_s=15, detune=142, mix=175, amp_d=100, amp_s=170, amp_vel=70)
P[99] = dict(BASS, cutoff=38, reso=105, filter_env=200, mod_a=20, mod_d=100, mod_s=35, detune=139, mix=165, amp_d=130, amp_s=190, osc2_oct="8")


def pack(s):
    # A misspelt setting would otherwise be dropped silently and the template's value kept.
    unknown = set(s) - set(BASS)
    assert not unknown, unknown

    def byte(v):
        assert 0 <= v <= 255, v
        return v

    b = [0] * 34
    b[0] = byte(s["porta"])
    b[1] = byte(s["detune"])
    b[2] = byte(s["semi"])
    assert 85 <= s["mix"] <= 255
    b[3] = s["mix"]
    b[4] = byte(s["env1"])
    b[5] = byte(s["lfo1"])
    assert s["pw1"] > 0 and s["pw2"] > 0
    b[6] = byte(s["pw1"])
    b[7] = byte(s["lfo_speed"])
    b[8] = byte(s["lfo_delay"])
    b[9] = byte(s["cutoff"])
    b[10] = byte(s["reso"])
    b[11] = byte(s["lfo_filter"])
    b[12:17] = [byte(s[k]) for k in ("amp_a", "amp_d", "amp_s", "amp_r", "amp_vel")]
    b[17:22] = [byte(s[k]) for k in ("mod_a", "mod_d", "mod_s", "mod_r", "mod_vel")]
    b[22] = byte(s["env2"])
    b[23] = byte(s["lfo2"])
    b[24] = byte(s["pw2"])
    b[25] = byte(s["filter_env"])
    for lo, hi, top in (("pitch_wheel", "filter_wheel", 15), ("pmod_breath", "pmod_aft", 7),
                        ("fmod_breath", "fmod_aft", 7), ("bias_breath", "bias_aft", 15)):
        assert 0 <= s[lo] <= top and 0 <= s[hi] <= top
    b[26] = s["pitch_wheel"] | (s["filter_wheel"] << 4)
    b[27] = s["pmod_breath"] | (s["pmod_aft"] << 4)
    b[28] = s["fmod_breath"] | (s["fmod_aft"] << 4)
    b[29] = s["bias_breath"] | (s["bias_aft"] << 4)
    assert 0 <= s["bend"] <= 12
    b[30] = s["bend"]
    b[31] = CLOCKS[s["sync_rate"]]
    # Bit 3 of byte 32 is carried as the hardware's programs carry it.
    b[32] = (LFO[s["lfo_wave"]] | (0 if s["slope24"] else 0x04) | 0x08 | (0x10 if s["osc2_saw"] else 0)
             | (OCT[s["osc2_oct"]] << 5) | (0x80 if s["osc1_saw"] else 0))
    b[33] = SRC[s["src2"]] | (SRC[s["src1"]] << 2) | (MODE[s["mode"]] << 4) | (0x40 if s["sync"] else 0)
    return b


def main():
    rows = []
    for n in range(100):
        if n in FIXED:
            rows.append([int(x, 16) for x in FIXED[n].split()])
        elif n == 40:
            rows.append(list(rows[0]))
        else:
            settings = dict(P[n])
            settings.pop("name", None)
            if settings.pop("family", None) == "lead":
                settings["cutoff"] = min(255, settings["cutoff"] + LEAD_BRIGHTNESS)
            rows.append(pack(settings))
    seen = {}
    for n, r in enumerate(rows):
        key = bytes(r)
        assert key not in seen or {seen[key], n} == {0, 40}, (seen.get(key), n)
        seen.setdefault(key, n)

    out = []
    out.append("// The factory bank: 100 programs in the stored (rack) layout and their names.")
    out.append("// Generated by tools/factory_bank/make_factory_bank.py; edit the script, not this file.")
    out.append('#include "engine/preset.h"')
    out.append("")
    out.append("const std::array<uint8_t, PRESET_MANAGER::kPresetCount * PRESET_MANAGER::kPresetSize>")
    out.append("    PRESET_MANAGER::FactoryPreset = {")
    for n, r in enumerate(rows):
        out.append("        // %d %s" % (n, NAMES[n]))
        out.append("        " + ", ".join("0x%02X" % v for v in r[:17]) + ",")
        out.append("        " + ", ".join("0x%02X" % v for v in r[17:]) + ",")
    out.append("};")
    out.append("")
    out.append("// Two names are longer than a name record holds; they are kept at 19 characters when copied.")
    out.append("const char* const PRESET_MANAGER::DefaultPresetName[PRESET_MANAGER::kPresetCount] = {")
    for n in range(0, 100, 4):
        out.append("    " + " ".join('"%s",' % x.replace('"', '\\"') for x in NAMES[n:n + 4]))
    out.append("};")
    print("\n".join(out))


if __name__ == "__main__":
    main()
