#!/usr/bin/env python3
"""Connection holding on loopback, for trust.sh.

hold PORT COUNT SECONDS SOURCE...: opens COUNT idle keep-alive connections
from the given source addresses (127.0.0.2, ...), keeps reopening those the
server closes, for SECONDS.
probe PORT COUNT: COUNT requests, each on a new connection from 127.0.0.1,
one after the other; prints served, total and the p99 in ms."""
import socket, sys, time


def hold(port, count, seconds, sources):
    end = time.time() + seconds
    socks = []
    i = 0
    while time.time() < end:
        socks = [s for s in socks if s.fileno() >= 0]
        while len(socks) < count and time.time() < end:
            s = socket.socket()
            try:
                s.bind((sources[i % len(sources)], 0))
                i += 1
                s.setblocking(False)
                s.connect_ex(("127.0.0.1", port))
                socks.append(s)
            except OSError:
                s.close()
                break
        # Drop those the server closed, so they are opened again.
        alive = []
        for s in socks:
            try:
                if s.recv(4096, socket.MSG_DONTWAIT) == b"":
                    s.close()
                    continue
            except BlockingIOError:
                pass
            except OSError:
                s.close()
                continue
            alive.append(s)
        socks = alive
        time.sleep(0.05)


def probe(port, count):
    times, served = [], 0
    for _ in range(count):
        start = time.time()
        try:
            s = socket.create_connection(("127.0.0.1", port), timeout=5)
            s.sendall(b"GET /healthz HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n")
            data = b""
            while True:
                chunk = s.recv(4096)
                if not chunk:
                    break
                data += chunk
            s.close()
            if data.startswith(b"HTTP/1.1 200"):
                served += 1
        except OSError:
            pass
        times.append((time.time() - start) * 1000)
    times.sort()
    p99 = times[int(len(times) * 0.99) - 1] if times else 0
    print(f"{served} {count} {p99:.1f}")


if __name__ == "__main__":
    if sys.argv[1] == "hold":
        hold(int(sys.argv[2]), int(sys.argv[3]), float(sys.argv[4]), sys.argv[5:])
    else:
        probe(int(sys.argv[2]), int(sys.argv[3]))
