#!/usr/bin/env python3
"""Processor time of the whole stack at rest: the application core (ostrel-app-harness), the
gateway it starts and the six backends, with one repository open and its status subscribed,
before and after a run of calls. Each window sums the user and system time of every process of
the stack (read from /proc) and reports it as a share of one core.

The repository is a path given, or a generated tree of `files` files (fast-import, one commit).

Run from the repository root after building, inside a keyring session (the credential service
needs one), e.g.:
  sh core/cred/tests/with_keyring.sh taskset -c 2-5 python3 ui/desktop/bench/idle_bench.py \
      [files=100000] [calls=2000] [window-seconds=30] [repository]
"""
import json
import os
import select
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
HARNESS = os.environ.get("APP_HARNESS", os.path.join(ROOT, "build", "bin", "ostrel-app-harness"))
TICK = os.sysconf("SC_CLK_TCK")


def make_repo(path, files):
    env = dict(os.environ, GIT_CONFIG_NOSYSTEM="1")
    subprocess.run(["git", "init", "-q", "-b", "main", path], check=True, env=env)
    parts = []
    for i in range(files):
        data = f"file {i}\n"
        parts.append(f"blob\nmark :{i + 1}\ndata {len(data)}\n{data}\n")
    parts.append("commit refs/heads/main\ncommitter b <b@x> 1700000000 +0000\ndata 4\ngen\n")
    for i in range(files):
        parts.append(f"M 100644 :{i + 1} d{i % 1000}/f{i}.txt\n")
    parts.append("\n")
    subprocess.run(["git", "fast-import", "--quiet"], input="".join(parts).encode(), cwd=path, check=True, env=env)
    subprocess.run(["git", "reset", "-q", "--hard", "main"], cwd=path, check=True, env=env)


def stack_pids(root_pid):
    """The harness and every process below it."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            children.setdefault(int(fields[1]), []).append(int(entry))
        except OSError:
            continue
    found, todo = [], [root_pid]
    while todo:
        pid = todo.pop()
        found.append(pid)
        todo.extend(children.get(pid, []))
    return found


def cpu_ticks(pid):
    """User and system ticks of the process, and of its children that ended and were waited for."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return sum(int(x) for x in fields[11:15])
    except OSError:
        return 0


def names(pids):
    out = {}
    for pid in pids:
        try:
            with open(f"/proc/{pid}/comm") as f:
                out[pid] = f.read().strip()
        except OSError:
            pass
    return out


class Harness:
    def __init__(self, env):
        self.proc = subprocess.Popen([HARNESS], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, env=env, cwd=ROOT)
        self.buf = b""
        self.next_id = 1

    def call(self, cmd, args, timeout=120):
        ident = self.next_id
        self.next_id += 1
        self.proc.stdin.write((json.dumps({"id": ident, "cmd": cmd, "args": args}) + "\n").encode())
        self.proc.stdin.flush()
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            while b"\n" in self.buf:
                line, self.buf = self.buf.split(b"\n", 1)
                msg = json.loads(line)
                if msg.get("id") == ident:
                    if "error" in msg:
                        raise RuntimeError(f"{cmd}: {msg['error']}")
                    return msg.get("result")
            ready, _, _ = select.select([self.proc.stdout], [], [], 1)
            if ready:
                chunk = os.read(self.proc.stdout.fileno(), 1 << 20)
                if not chunk:
                    raise RuntimeError("the harness ended")
                self.buf += chunk
        raise RuntimeError(f"{cmd}: no answer")

    def drain(self, seconds):
        """Reads (and drops) events for `seconds`, so the harness never blocks on its output."""
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            ready, _, _ = select.select([self.proc.stdout], [], [], max(0.0, end - time.monotonic()))
            if ready:
                self.buf += os.read(self.proc.stdout.fileno(), 1 << 20)
                self.buf = self.buf[self.buf.rfind(b"\n") + 1:] if b"\n" in self.buf else self.buf

    def close(self):
        self.proc.stdin.close()
        self.proc.wait(timeout=60)


def window(h, seconds):
    pids = stack_pids(h.proc.pid)
    before = {p: cpu_ticks(p) for p in pids}
    h.drain(seconds)
    used = {p: cpu_ticks(p) - before[p] for p in pids}
    comm = names(pids)
    total = sum(used.values()) / TICK
    per = {}
    for p, t in used.items():
        per[comm.get(p, str(p))] = per.get(comm.get(p, str(p)), 0) + t / TICK
    return total / seconds * 100, per


def main():
    files = int(sys.argv[1]) if len(sys.argv) > 1 else 100000
    calls = int(sys.argv[2]) if len(sys.argv) > 2 else 2000
    seconds = float(sys.argv[3]) if len(sys.argv) > 3 else 30
    work = tempfile.mkdtemp(prefix="osidle", dir="/tmp")
    try:
        repo = sys.argv[4] if len(sys.argv) > 4 else os.path.join(work, "repo")
        if len(sys.argv) <= 4:
            t = time.monotonic()
            make_repo(repo, files)
            print(f"generated {files} files in {time.monotonic() - t:.1f} s", flush=True)
        run_dir = os.path.join(work, "run")
        os.makedirs(run_dir, mode=0o700)
        env = dict(os.environ, OSTREL_RUN_DIR=run_dir, SPDLOG_LEVEL="warn")
        env.pop("OSTREL_GATEWAY_ADDR", None)
        h = Harness(env)
        try:
            opened = h.call("rpc_repo_open", {"path": repo})
            repo_id = opened["repoId"] if isinstance(opened, dict) and "repoId" in opened else opened["repo_id"]
            h.call("subscribe_status", {"repoId": repo_id})
            h.drain(15)  # the first status and the opening's warm-up
            share, per = window(h, seconds)
            print(f"at rest, status subscribed: {share:.2f}% of a core over {seconds:.0f} s  {fmt(per)}", flush=True)
            t = time.monotonic()
            for i in range(calls):
                cmd = ("rpc_repo_get_status_summary", "rpc_repo_get_status")[i % 2]
                h.call(cmd, {"repoId": repo_id})
            print(f"{calls} status calls in {time.monotonic() - t:.1f} s", flush=True)
            h.drain(15)
            share, per = window(h, seconds)
            print(f"at rest after the calls: {share:.2f}% of a core over {seconds:.0f} s  {fmt(per)}", flush=True)
        finally:
            h.close()
    finally:
        shutil.rmtree(work, ignore_errors=True)


def fmt(per):
    return ", ".join(f"{k} {v:.3f} s" for k, v in sorted(per.items(), key=lambda kv: -kv[1]) if v > 0)


if __name__ == "__main__":
    main()
