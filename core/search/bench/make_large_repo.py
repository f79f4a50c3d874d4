#!/usr/bin/env python3
"""Makes a large repository for the search and indexer benchmarks, with no network: one
git fast-import stream of FILES tracked files and COMMITS commits, then a checkout, untracked
files and ignored build output.

    make_large_repo.py OUT [FILES=100000] [COMMITS=50000]

The tree is shaped like a large C project: a few dozen top-level folders, folders three deep,
a root .gitignore of ~150 rules, nested .gitignore and .gitattributes files, names holding
".git", one rarely named file ("builtin/mailsplit.c") and ignored output under build/ and *.o.
"""
import os
import subprocess
import sys

out = sys.argv[1]
files = int(sys.argv[2]) if len(sys.argv) > 2 else 100000
commits = int(sys.argv[3]) if len(sys.argv) > 3 else 50000

top = ["builtin", "compat", "contrib", "Documentation", "ewah", "gitweb", "git-gui", "gitk-git", "negotiator",
       "perl", "po", "reftable", "refs", "sha1dc", "sha256", "t", "templates", "trace2", "xdiff", "block-sha1",
       "ppc", "oss-fuzz", "mergetools", "bin-wrappers", "ci", "Documentation/technical", "Documentation/howto",
       "contrib/completion", "contrib/subtree", "t/helper", "t/perf", "t/lib-gpg", "t/t4013", "t/t5515",
       "compat/win32", "compat/regex", "compat/nedmalloc", "git-gui/lib", "gitk-git/po", "refs/files"]

paths = []
for i in range(files - 40):
    d = top[i % len(top)]
    sub = "%s/s%d/u%d" % (d, (i // len(top)) % 25, (i // (len(top) * 25)) % 4)
    ext = (".c", ".h", ".txt", ".sh", ".perl")[i % 5]
    paths.append("%s/file-%d%s" % (sub, i, ext))
# Names that a substring test on ".git" would drop, and one rare name.
for i, d in enumerate(top[:17]):
    paths.append(d + "/.gitattributes")
for d in ("t/t0000-.git-like", "contrib/lib.git", "refs/.github"):
    paths.append(d + "/refs.txt")
paths += ["t/.gitignore", "po/.gitignore", "Documentation/.gitignore", ".gitmodules", ".mailmap",
          "builtin/mailsplit.c", "README.md"]
while len(paths) < files:
    paths.append("extra/pad-%d.c" % len(paths))

root_ignore = ["*.o", "*.a", "*.so", "*.log", "/build/", "/config.mak*", "tags", "TAGS", "cscope*", "*.pyc",
               "/GIT-BUILD-OPTIONS", "/GIT-CFLAGS", "/GIT-VERSION-FILE", "!/t/keep.log"]
root_ignore += ["/git-cmd-%d" % i for i in range(140)]
nested = {"t/.gitignore": "/trash directory*\n/test-results\n*.out\n",
          "po/.gitignore": "/build\n*.mo\n",
          "Documentation/.gitignore": "*.html\n*.[1-8]\n/howto-index.txt\n"}


def data(text):
    b = text.encode()
    return b"data %d\n%s\n" % (len(b), b)


stream = bytearray()
stream += b"commit refs/heads/main\ncommitter Ada Builder <ada@example.org> 1000000000 +0000\n"
stream += data("Initial import")
stream += b"M 644 inline .gitignore\n" + data("\n".join(root_ignore) + "\n")
for p in paths:
    stream += b"M 644 inline " + p.encode() + b"\n"
    stream += data(nested.get(p, "*.c diff=cpp\n" if p.endswith(".gitattributes") else "content of %s\n" % p))
authors = ["Ada Builder <ada@example.org>", "Lin Zhou <lin@example.org>", "Jörg Weiß <jw@example.org>",
           "Sam Carter <sam@example.org>"]
areas = ["refs", "diff", "merge", "docs", "t", "builtin", "compat", "pack"]
for n in range(1, commits):
    who = authors[n % len(authors)]
    msg = "%s: adjust step %d of the %s work" % (areas[n % len(areas)], n, areas[(n // 7) % len(areas)])
    if n == 7:
        msg = "mailinfo: teach the quirky needle parser"
    stream += b"commit refs/heads/main\n"
    stream += ("author %s %d +0000\ncommitter %s %d +0000\n" % (who, 1000000000 + n * 60, who, 1000000000 + n * 60)).encode()
    stream += data(msg + "\n\nBody line for commit %d.\n" % n)
    p = paths[(n * 7919) % len(paths)]
    stream += b"M 644 inline " + p.encode() + b"\n" + data("revision %d of %s\n" % (n, p))

os.makedirs(out, exist_ok=True)
git = ["git", "-C", out]
subprocess.run(git + ["init", "-q", "-b", "main"], check=True)
subprocess.run(git + ["fast-import", "--quiet"], input=bytes(stream), check=True)
subprocess.run(git + ["checkout", "-q", "-f", "main"], check=True)
subprocess.run(git + ["tag", "v1.0", "main~100"], check=True)
# Ignored build output and a few untracked files.
for i in range(2000):
    d = os.path.join(out, "build", "obj%d" % (i % 20))
    os.makedirs(d, exist_ok=True)
    open(os.path.join(d, "out%d.o" % i), "w").write("o")
for i in range(500):
    p = os.path.join(out, top[i % len(top)], "s0", "u0")
    open(os.path.join(p, "gen%d.o" % i), "w").write("o")
    open(os.path.join(p, "run%d.log" % i), "w").write("l")
for i in range(50):
    open(os.path.join(out, "contrib", "untracked-note%d.txt" % i), "w").write("u")
print("made %s: %d tracked files, %d commits" % (out, len(paths) + 1, commits))
