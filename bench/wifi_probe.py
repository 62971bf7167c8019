#!/usr/bin/env python3
"""Probes for bench/wifi.sh: a plain TCP peer to check the delay line.

  wifi_probe.py serve ADDR          prints its port, then serves for ever:
                                    a connection that starts with b"P"
                                    echoes; one that starts with b"S" is a
                                    stream whose size follows (8 bytes), and
                                    is answered with one byte at its end;
                                    one that starts with b"G" and a size
                                    is sent that many bytes
  wifi_probe.py ping ADDR PORT N    median round trip of N one-byte
                                    exchanges on one connection, in ms
  wifi_probe.py stream ADDR PORT B  B bytes through one connection; MB/s
                                    (10^6 B) from the first byte sent to the
                                    answer after the last
  wifi_probe.py pull ADDR PORT B    B bytes the other way; MB/s from the
                                    request to the last byte
"""
import socket
import statistics
import struct
import sys
import threading
import time


def recv_exactly(s, n):
    out = bytearray()
    while len(out) < n:
        b = s.recv(n - len(out))
        if not b:
            raise EOFError
        out += b
    return bytes(out)


def serve_one(c):
    c.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    try:
        kind = recv_exactly(c, 1)
        if kind == b"P":
            while True:
                b = c.recv(1)
                if not b:
                    return
                c.sendall(b)
        elif kind == b"S":
            left = struct.unpack("<Q", recv_exactly(c, 8))[0]
            buf = bytearray(1 << 20)
            view = memoryview(buf)
            while left > 0:
                n = c.recv_into(view, min(len(buf), left))
                if n == 0:
                    return
                left -= n
            c.sendall(b"!")
        elif kind == b"G":
            left = struct.unpack("<Q", recv_exactly(c, 8))[0]
            chunk = b"\0" * (1 << 20)
            while left > 0:
                n = min(left, len(chunk))
                c.sendall(chunk[:n])
                left -= n
    except (EOFError, OSError):
        pass
    finally:
        c.close()


def serve(addr):
    s = socket.socket()
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s.bind((addr, 0))
    s.listen(16)
    print(s.getsockname()[1], flush=True)
    while True:
        c, _ = s.accept()
        threading.Thread(target=serve_one, args=(c,), daemon=True).start()


def connect(addr, port):
    s = socket.create_connection((addr, int(port)))
    s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    return s


def ping(addr, port, count):
    s = connect(addr, port)
    s.sendall(b"P")
    times = []
    for _ in range(int(count)):
        t = time.perf_counter()
        s.sendall(b"x")
        recv_exactly(s, 1)
        times.append(time.perf_counter() - t)
    s.close()
    print("%.3f" % (statistics.median(times[1:]) * 1000))


def stream(addr, port, size):
    size = int(size)
    s = connect(addr, port)
    chunk = b"\0" * (1 << 20)
    t = time.perf_counter()
    s.sendall(b"S" + struct.pack("<Q", size))
    left = size
    while left > 0:
        n = min(left, len(chunk))
        s.sendall(chunk[:n])
        left -= n
    recv_exactly(s, 1)
    elapsed = time.perf_counter() - t
    s.close()
    print("%.2f" % (size / elapsed / 1e6))


def pull(addr, port, size):
    size = int(size)
    s = connect(addr, port)
    buf = bytearray(1 << 20)
    view = memoryview(buf)
    t = time.perf_counter()
    s.sendall(b"G" + struct.pack("<Q", size))
    left = size
    while left > 0:
        n = s.recv_into(view, min(len(buf), left))
        if n == 0:
            raise EOFError
        left -= n
    elapsed = time.perf_counter() - t
    s.close()
    print("%.2f" % (size / elapsed / 1e6))


if __name__ == "__main__":
    mode, args = sys.argv[1], sys.argv[2:]
    {"serve": serve, "ping": ping, "stream": stream, "pull": pull}[mode](*args)
