#!/usr/bin/env python3
"""Writes examples/data/wt901b.bin: three seconds of a WT901B sensor's serial stream at 10 Hz,
laid out for a feed in 77-byte samples (one full packet group each).

The sensor lies level and turns slowly about its vertical axis. Three events break the regular
stream: group 10 lacks its time packet (66 bytes) and group 11 carries an extra angular-velocity
packet (0x52, 88 bytes), so group 11 arrives cut across two samples; group 20 has one corrupted
payload byte in its magnetic-field packet.
"""
import math
import pathlib
import struct

GROUPS = 30
RATE_HZ = 10
G = 9.8


def packet(kind, payload):
    assert len(payload) == 8
    body = bytes([0x55, kind]) + payload
    return body + bytes([sum(body) & 0xFF])


def words(*values, signed=True):
    return struct.pack("<4" + ("h" if signed else "H"), *values)


def angle_raw(degrees):
    return round((degrees % 360.0) / 180.0 * 32768) & 0xFFFF


def group(i):
    t = i / RATE_HZ
    roll = 3.0 * math.sin(2 * math.pi * 0.5 * t)
    pitch = -1.5 + 0.5 * math.cos(2 * math.pi * 0.5 * t)
    yaw = 30.0 * t
    ms_of_day = (13 * 3600 + 45 * 60 + 30) * 1000 + 100 * i
    seconds, ms = divmod(ms_of_day, 1000)
    hh, rest = divmod(seconds, 3600)
    mm, ss = divmod(rest, 60)

    def g_raw(g):
        return round(g / 16.0 * 32768)

    ax = g_raw(math.sin(math.radians(pitch)))
    ay = g_raw(-math.sin(math.radians(roll)))
    az = g_raw(math.cos(math.radians(roll)) * math.cos(math.radians(pitch)))
    temperature = 2531 + i // 10

    cr, sr = math.cos(math.radians(roll) / 2), math.sin(math.radians(roll) / 2)
    cp, sp = math.cos(math.radians(pitch) / 2), math.sin(math.radians(pitch) / 2)
    cy, sy = math.cos(math.radians(yaw) / 2), math.sin(math.radians(yaw) / 2)
    q = (cr * cp * cy + sr * sp * sy, sr * cp * cy - cr * sp * sy,
         cr * sp * cy + sr * cp * sy, cr * cp * sy - sr * sp * cy)

    return {
        0x50: packet(0x50, bytes([24, 5, 17, hh, mm, ss]) + struct.pack("<H", ms)),
        0x51: packet(0x51, words(ax, ay, az, temperature)),
        0x52: packet(0x52, words(0, 0, round(30.0 / 2000 * 32768), temperature)),
        0x53: packet(0x53, words(angle_raw(roll), angle_raw(pitch), angle_raw(yaw), 0, signed=False)),
        0x54: packet(0x54, words(round(300 * math.cos(math.radians(yaw))),
                                 round(-300 * math.sin(math.radians(yaw))), -450, temperature)),
        0x55: packet(0x55, words(1023, 512, 0, 1, signed=False)),
        0x56: packet(0x56, struct.pack("<Ii", 101325 - i, 3512 + i)),
        0x59: packet(0x59, words(*(max(-32768, min(32767, round(c * 32768))) for c in q))),
    }


def stream():
    out = bytearray()
    for i in range(GROUPS):
        packets = group(i)
        order = [0x50, 0x51, 0x53, 0x54, 0x55, 0x56, 0x59]
        if i == 10:
            order.remove(0x50)
        if i == 11:
            order.insert(2, 0x52)
        for kind in order:
            data = bytearray(packets[kind])
            if i == 20 and kind == 0x54:
                data[4] ^= 0x10
            out += data
    return bytes(out)


if __name__ == "__main__":
    target = pathlib.Path(__file__).resolve().parent.parent / "examples" / "data" / "wt901b.bin"
    target.parent.mkdir(parents=True, exist_ok=True)
    target.write_bytes(stream())
    print(f"{target}: {target.stat().st_size} bytes")
