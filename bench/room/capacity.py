#!/usr/bin/env python3
"""Capacity of the room server: the real egress-server process against the raw relay on the
same loop, under K load-client processes, rooms of four, R calls a second per client.

Each step starts a fresh server, opens the clients in paced batches, warms up, then counts
for --seconds: the server's CPU (a share of one core), p50/p99 of the calls' one-way
latency, calls lost (deliveries missing a second after the window), the server socket's
drops (the server's sockets, and the clients'), the server's memory per client (resident set after the joins, less before).

  bench/room/capacity.py --build build --steps 1000,2000,3000 --rate 10
  bench/room/capacity.py --build build --steps 4000 --rate 0          # idle clients
  bench/room/capacity.py --build build --steps 2000 --threads 4       # egress only
  bench/room/capacity.py --steps 8000,16000 --threads 4 --processes 8 --modes egress \
      --server-cpus 0-3 --client-cpus 4-11                             # pinned

The machine is shared: keep steps short (the defaults take about 12 s a step).
"""
import argparse
import json
import math
import os
import signal
import socket
import subprocess
import sys
import time

TICKS = os.sysconf("SC_CLK_TCK")
BATCH = 25  # links a client process opens at once
PAGE = os.sysconf("SC_PAGE_SIZE")


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def cpu_seconds(pid):
    """User and system time of the process and all its threads."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


def rss_bytes(pid):
    with open(f"/proc/{pid}/statm") as f:
        return int(f.read().split()[1]) * PAGE


def socket_drops(pids):
    """Datagrams the kernel dropped on the UDP sockets these processes hold."""
    inodes = set()
    for pid in pids:
        try:
            for fd in os.listdir(f"/proc/{pid}/fd"):
                target = os.readlink(f"/proc/{pid}/fd/{fd}")
                if target.startswith("socket:["):
                    inodes.add(target[8:-1])
        except OSError:
            pass
    drops = 0
    with open("/proc/net/udp") as f:
        next(f)
        for line in f:
            cols = line.split()
            if cols[9] in inodes:
                drops += int(cols[-1])
    return drops


def percentile(hist, p):
    total = sum(hist)
    if total == 0:
        return float("nan")
    seen = 0
    for i, n in enumerate(hist):
        seen += n
        if seen >= p * total:
            return 2 ** (i / 20) / 1000.0  # ms
    return float("nan")


def start_server(args, mode, port):
    if mode == "raw":
        cmd = [f"{args.build}/bench/room/egress_capacity", "relay", "--port", str(port),
               "--tick-ms", str(args.tick_ms)]
    else:
        cmd = [f"{args.build}/apps/egress-server/egress-server", "--port", str(port),
               "--tick-ms", str(args.tick_ms), "--max-users", "4000", "--max-players", "4",
               "--max-connections-per-address", "4095", "--max-pending-per-address", "256",
               "--max-pending-connections", "1024", "--max-identities-per-address", "100000"]
        cmd += ["--threads", str(args.threads)]
        if args.server_log:
            cmd += ["--log-events", "--status-interval", "1"]
    if args.server_cpus:
        cmd = ["taskset", "-c", args.server_cpus] + cmd
    if not args.server_log or mode == "raw":
        proc = subprocess.Popen(cmd, stdout=subprocess.PIPE, text=True)
        line = proc.stdout.readline()
    else:
        log = open(args.server_log, "a")
        log.write(f"# {mode} {' '.join(cmd)}\n")
        log.flush()
        proc = subprocess.Popen(cmd, stdout=log, text=True)
        line = wait_for_line(args.server_log, "listening", proc)
    if "listening" not in line:
        raise SystemExit(f"{mode} server did not start: {line!r}")
    return proc


def wait_for_line(path, word, proc, seconds=10):
    """The first line of the server's log that holds the word, once the server wrote it."""
    end = time.monotonic() + seconds
    while time.monotonic() < end and proc.poll() is None:
        with open(path) as f:
            for line in f:
                if word in line and not line.startswith("#"):
                    return line
        time.sleep(0.05)
    return ""


def run_step(args, mode, clients):
    port = free_port()
    server = start_server(args, mode, port)
    try:
        time.sleep(0.3)
        rss0 = rss_bytes(server.pid)
        procs = max(1, min(args.processes, clients // 4))
        per = [clients // procs // 4 * 4] * procs
        per[-1] += clients - sum(per)
        connect = 2.0 + clients / args.intake
        start_at = time.monotonic() + connect
        loaders = []
        room = 0
        for n in per:
            cmd = [f"{args.build}/bench/room/egress_capacity", "clients", "--server",
                   f"127.0.0.1:{port}", "--clients", str(n), "--room-base", str(room),
                   "--rate", str(args.rate), "--start-at", f"{start_at:.6f}",
                   "--warm-up", str(args.warm_up), "--seconds", str(args.seconds),
                   "--batch", str(BATCH), "--batch-every", f"{BATCH * procs / args.intake:.4f}",
                   "--wait-ms", str(args.client_wait_ms)]
            if mode == "raw":
                cmd.append("--raw")
            if args.client_cpus:
                cmd = ["taskset", "-c", args.client_cpus] + cmd
            loaders.append(subprocess.Popen(cmd, stdout=subprocess.PIPE, text=True))
            room += (n + 3) // 4
        for p in loaders:
            p.stdout.readline()  # its port line: the process is up
        client_pids = [p.pid for p in loaders]
        time.sleep(max(0, start_at - time.monotonic()))
        rss1 = rss_bytes(server.pid)
        time.sleep(max(0, start_at + args.warm_up - time.monotonic()))
        cpu0, drops0 = cpu_seconds(server.pid), socket_drops([server.pid])
        cdrops0 = socket_drops(client_pids)
        t0 = time.monotonic()
        time.sleep(args.seconds)
        cpu1, drops1 = cpu_seconds(server.pid), socket_drops([server.pid])
        cdrops1 = socket_drops(client_pids)
        wall = time.monotonic() - t0
        results = []
        for p in loaders:
            for line in p.stdout:
                if line.startswith("result "):
                    results.append(json.loads(line[7:]))
            p.wait()
    finally:
        server.send_signal(signal.SIGTERM)
        try:
            server.wait(timeout=5)
        except subprocess.TimeoutExpired:
            server.kill()
    hist = [0] * 600
    sent = expected = delivered = ready = 0
    causes = {}
    for r in results:
        sent += r["sent"]
        expected += r["expected"]
        delivered += r["delivered"]
        ready += r["ready"]
        hist = [a + b for a, b in zip(hist, r["hist"])]
        for k, v in r["disconnects"].items():
            causes[k] = causes.get(k, 0) + v
    lost = (expected - delivered) / expected * 100 if expected else 0.0
    return {
        "mode": mode, "clients": clients, "ready": ready, "rate": args.rate,
        "cpu": (cpu1 - cpu0) / wall * 100, "p50": percentile(hist, 0.5),
        "p99": percentile(hist, 0.99), "sent": sent, "lost": lost,
        "drops": drops1 - drops0, "client_drops": cdrops1 - cdrops0,
        "bytes_per_client": (rss1 - rss0) / max(ready, 1), "causes": causes,
    }


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default="build", help="the build folder")
    parser.add_argument("--steps", default="1000,2000,3000", help="clients per step")
    parser.add_argument("--rate", type=float, default=10, help="calls a second per client")
    parser.add_argument("--processes", type=int, default=4, help="load-client processes")
    parser.add_argument("--warm-up", type=float, default=2)
    parser.add_argument("--seconds", type=float, default=5, help="counted per step")
    parser.add_argument("--tick-ms", type=int, default=5)
    parser.add_argument("--intake", type=float, default=1500,
                        help="new links a second, over all client processes")
    parser.add_argument("--threads", type=int, default=1, help="egress-server --threads")
    parser.add_argument("--client-wait-ms", type=int, default=0,
                        help="the client processes' wait for traffic; 0 spins, so that the "
                        "server's sends do not pay for waking them (a send over a network "
                        "wakes no process of the server's machine); 1 as before")
    parser.add_argument("--modes", default="raw,egress")
    parser.add_argument("--server-cpus", help="taskset -c list for the server, e.g. 0-3")
    parser.add_argument("--client-cpus", help="taskset -c list for the client processes")
    parser.add_argument("--server-log", help="egress-server's event log and status lines, "
                        "appended to this file")
    args = parser.parse_args()
    print(f"# {os.cpu_count()} cores, load average {os.getloadavg()[0]:.1f} at the start; "
          f"{args.rate:g} calls/s per client, rooms of 4, {args.processes} client processes, "
          f"tick {args.tick_ms} ms, {args.intake:g} new links/s, "
          f"egress-server --threads {args.threads}, client wait {args.client_wait_ms} ms, "
          f"{args.seconds:g} s counted per step", flush=True)
    print(f"{'mode':7} {'clients':>7} {'ready':>6} {'cpu%':>6} {'p50ms':>7} {'p99ms':>8} "
          f"{'calls':>8} {'lost%':>6} {'drops':>7} {'cdrops':>7} {'B/client':>8}  causes",
          flush=True)
    for clients in [int(s) for s in args.steps.split(",")]:
        for mode in args.modes.split(","):
            r = run_step(args, mode, clients)
            print(f"{r['mode']:7} {r['clients']:7d} {r['ready']:6d} {r['cpu']:6.1f} "
                  f"{r['p50']:7.2f} {r['p99']:8.2f} {r['sent']:8d} {r['lost']:6.2f} "
                  f"{r['drops']:7d} {r['client_drops']:7d} {r['bytes_per_client']:8.0f}  "
                  f"{json.dumps(r['causes']) if r['causes'] else ''}", flush=True)


if __name__ == "__main__":
    sys.exit(main())
