#!/usr/bin/env python3
"""Start-up of the application core: from launching ostrel-app-harness (which starts the gateway,
which starts the six backends) to the first command answered, in a fresh run directory each time.

One command is sent the moment the harness is launched, as the page does on its first paint:
"rpc_repo_open" of a small repository, answered by the git service through the gateway. The
harness reads commands only once the gateway answers, so the time to that answer is the time to
a usable window.

Run from the repository root after building the harness and the eight programs, inside a keyring
session (the credential service needs one), e.g.:
  sh core/cred/tests/with_keyring.sh python3 ui/desktop/bench/startup_bench.py [runs]
  sh core/cred/tests/with_keyring.sh taskset -c 0,1 python3 ui/desktop/bench/startup_bench.py [runs]
"""
import json
import os
import select
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
HARNESS = os.environ.get("APP_HARNESS", os.path.join(ROOT, "build", "bin", "ostrel-app-harness"))


def make_repo(path):
    env = dict(os.environ, GIT_CONFIG_NOSYSTEM="1", GIT_AUTHOR_NAME="b", GIT_AUTHOR_EMAIL="b@x",
               GIT_COMMITTER_NAME="b", GIT_COMMITTER_EMAIL="b@x")
    subprocess.run(["git", "init", "-q", path], check=True, env=env)
    with open(os.path.join(path, "a.txt"), "w") as f:
        f.write("a\n")
    subprocess.run(["git", "-C", path, "add", "."], check=True, env=env)
    subprocess.run(["git", "-C", path, "commit", "-q", "-m", "one"], check=True, env=env)


def one_run(repo):
    run_dir = tempfile.mkdtemp(prefix="osb", dir="/tmp")
    env = dict(os.environ, OSTREL_RUN_DIR=run_dir, SPDLOG_LEVEL="warn")
    env.pop("OSTREL_GATEWAY_ADDR", None)
    start = time.monotonic()
    proc = subprocess.Popen([HARNESS], stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                            env=env, cwd=ROOT)
    proc.stdin.write((json.dumps({"id": 1, "cmd": "rpc_repo_open", "args": {"path": repo}}) + "\n").encode())
    proc.stdin.flush()
    answered = None
    buf = b""
    deadline = start + 120
    while answered is None and time.monotonic() < deadline:
        ready, _, _ = select.select([proc.stdout], [], [], 1)
        if not ready:
            continue
        chunk = os.read(proc.stdout.fileno(), 65536)
        if not chunk:
            break
        buf += chunk
        while b"\n" in buf:
            line, buf = buf.split(b"\n", 1)
            msg = json.loads(line)
            if msg.get("id") == 1:
                answered = time.monotonic() - start
                if "error" in msg:
                    print("  answer was an error:", msg["error"], file=sys.stderr)
    proc.stdin.close()
    proc.wait(timeout=60)
    shutil.rmtree(run_dir, ignore_errors=True)
    return answered


def main():
    runs = int(sys.argv[1]) if len(sys.argv) > 1 else 5
    work = tempfile.mkdtemp(prefix="osbr", dir="/tmp")
    repo = os.path.join(work, "repo")
    make_repo(repo)
    times = []
    for i in range(runs):
        t = one_run(repo)
        print(f"run {i + 1}: {'no answer' if t is None else f'{t:.2f} s'}", flush=True)
        if t is not None:
            times.append(t)
    shutil.rmtree(work, ignore_errors=True)
    cpus = len(os.sched_getaffinity(0))
    if times:
        print(f"launch to first command answered on {cpus} cores: median {statistics.median(times):.2f} s, "
              f"min {min(times):.2f} s, max {max(times):.2f} s over {len(times)} runs")


if __name__ == "__main__":
    main()
