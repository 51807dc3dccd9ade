#!/usr/bin/env python3
"""Times runs of Dorvan 7 against rsync, cp and unison on the same seeded tree.

  run_bench.py [--scale F] [--seed N] [--reps N] [--work DIR] [--cpus N] [--only B0,B1,...]
               [--program PATH] [--driver PATH] [--start-delay S] [--dir-properties]
               [--no-two-cpus]

B0 an empty tree: what one run of the program costs beyond its work
B1 first backup into an empty destination, against "rsync -a" and "cp -a"
B2 rerun with nothing changed, against "rsync -a -n" over identical trees; "B2-new" the same with
   a new profile's attribute filter (hidden and system files left out, so every entry's
   attributes are read), against "rsync -aX -n", which reads the extended attributes too
B3 1 % new, 1 % changed, 1 % deleted, against "rsync -a --delete"
B4 a synchronisation with the snapshot of the last run, changes on both sides, against unison
B5 one large file (2 GiB at scale 1), against cp
M  peak memory per file pair of the first backup
L  B2 at --l-factor times the scale against B2 at the scale: time must grow linearly

Dorvan is measured as a user runs it: the real program, "dorvan7 /mute <profile>", the whole
process from its start to its end, with an unattended profile (no preview, no dialogs, every
file found, deletions not to the trash, no flush per copy: the peers flush nothing either;
--safe-copy turns it on and adds --fsync to the rsync of B1 and B3). The program waits its
0.5 s start delay after opening a profile that runs by itself; each ratio is also
printed with that delay taken out. The headless driver dorvan7_bench_run (built with the
project) runs the same profile through the engine without windows, as a second column. Where
dorvan7_bench_walk is built, B2 has a column "walk": the listings and one statx per entry of both
trees on as many threads as the run may use, nothing else, the floor of any rerun.

Each figure is the median of --reps runs; the tools take turns within each repetition (the
order rotating), with the page cache written out before every timed run. With --cpus N every
timed tool runs pinned to the first N CPUs (taskset). Unless --cpus or --no-two-cpus is given,
B1, B2 and B3 are measured once more with every timed tool pinned to 2 CPUs, where the lead over
the peers cannot come from spare cores. Each figure has its CPU time beside it (user + system
of the whole process, median). After B1, B3 and B4 the results are
checked by contents: the same entries, sizes, last-write times (to 100 ns, the resolution the
program keeps) and SHA-256 checksums as the source, folder times too where the profile
transfers them (--dir-properties). Needs Python 3 and the Debian packages rsync, unison,
coreutils and util-linux (taskset); installs nothing.
"""

import argparse
import glob
import hashlib
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
GEN = os.path.join(HERE, "gen_tree.py")
BIG_AT_SCALE_1 = 2 << 30
START_DELAY = 0.5  # the program's wait before a run that starts by itself after opening
SYSTEM_TREE = "/usr/share"  # a real tree most systems have

# key: [(peer, largest ratio with the start delay taken out, text)]
TARGETS = {
    "B1": [("rsync -a", 0.4, "at most 0.4 x rsync -a"), ("cp -a", 0.6, "at most 0.6 x cp -a")],
    "B2": [("rsync -a -n", 0.3, "at most 0.3 x rsync -a -n")],
    "B3": [("rsync -a --delete", 0.35, "at most 0.35 x rsync -a --delete")],
    "B4": [("unison", 0.25, "at most 0.25 x unison")],
    "B5": [("cp", 1.0 / 0.9, "at least 90 % of cp's throughput")],
}
# On two CPUs or fewer the lead over the peers cannot come from spare cores.
FEW_CPU_TARGETS = {
    "B1": [("cp -a", 1.0, "at most 1.0 x cp -a")],
    "B2": [("rsync -a -n", 0.45, "at most 0.45 x rsync -a -n")],
    "B3": [("rsync -a --delete", 1.0, "at most 1.0 x rsync -a --delete")],
}
CPU_TARGET = ("B2", "rsync -a -n", 0.5)  # the program's CPU time against the peer's
B0_TARGET = 0.05  # seconds beyond the start delay
M_TARGET = 200   # bytes per pair
L_TARGET = 5.5   # B2 at five times the scale against B2 at the scale


def say(text):
    print(text, flush=True)


def find_built(explicit, relative):
    if explicit:
        return os.path.abspath(explicit)
    found = glob.glob(os.path.join(HERE, "..", "build*", relative))
    found = [f for f in found if os.access(f, os.X_OK)]
    return os.path.abspath(max(found, key=os.path.getmtime)) if found else None


def run(argv, env=None, check=True):
    """Runs a program (never through a shell); returns (wall seconds, stdout, exit status, peak RSS KiB)."""
    with tempfile.TemporaryFile("w+") as out, tempfile.TemporaryFile("w+") as err:
        start = time.perf_counter()
        proc = subprocess.Popen(argv, env=env, stdout=out, stderr=err, text=True)
        # wait4 reaps the child and gives its own resource use, its peak resident size among them.
        _, status, usage = os.wait4(proc.pid, 0)
        wall = time.perf_counter() - start
        proc.returncode = os.waitstatus_to_exitcode(status)
        out.seek(0)
        err.seek(0)
        text = out.read()
        if check and proc.returncode != 0:
            raise RuntimeError("%s failed (%d): %s" % (" ".join(argv), proc.returncode, err.read()[-2000:]))
    return wall, text, proc.returncode, usage.ru_maxrss


PIN = []  # taskset prefix of every timed run (--cpus, and the 2-CPU pass)
LAST_CPU = [0.0]  # user + system seconds of the last timed run


def timed(argv, env=None, check=True):
    """A timed run with the page cache written out first. Twice: a work folder on a loop device
    hands its data to the page cache of the image file, which the first sync may have passed
    already; the run after it would otherwise pay for writing it out. taskset execs the tool
    itself: the time and the peak memory are the tool's."""
    os.sync()
    os.sync()
    before = os.times()
    result = run(PIN + argv, env=env, check=check)
    after = os.times()
    LAST_CPU[0] = (after.children_user - before.children_user) + (after.children_system - before.children_system)
    return result


def remove(path):
    if os.path.lexists(path):
        # rm is several times faster than shutil.rmtree on 200,000 files.
        run(["rm", "-rf", "--one-file-system", "--", path])


def fresh(path):
    remove(path)
    os.makedirs(path)


def gen(*args):
    run([sys.executable, GEN] + [str(a) for a in args])


def make_tree(work, name, seed, scale, command="create"):
    """The seeded tree, made once and kept for later invocations with the same parameters."""
    path = os.path.join(work, name)
    marker = path + ".json"
    want = {"seed": seed, "scale": scale, "generator": os.path.getmtime(GEN)}
    if command != "create":
        want["command"] = command
    if os.path.isdir(path) and os.path.exists(marker):
        with open(marker) as f:
            if json.load(f) == want:
                return path
    remove(path)
    say("  generating %s (seed %d, scale %g)" % (name, seed, scale))
    gen(command, path, "--seed", seed, "--scale", scale)
    with open(marker, "w") as f:
        json.dump(want, f)
    return path


def warm(root):
    """Reads every file below `root` (or the file) once, so that the first timed run does not
    pay alone for reading it from the disk."""
    paths = [root] if os.path.isfile(root) else (os.path.join(d, f) for d, _, fs in os.walk(root) for f in fs)
    for path in paths:
        with open(path, "rb") as f:
            while f.read(1 << 20):
                pass


def carried(name):
    """Whether the program takes an entry of this name: valid UTF-8 without control characters
    or backslashes, not ending in a dot or a blank (others are errors of the run, left out)."""
    try:
        name.encode("utf-8")
    except UnicodeEncodeError:
        return False
    return not (name.endswith((".", " ")) or "\\" in name or any(ord(c) < 0x20 for c in name))


def tree_facts(root, folder_times):
    """{relative path: facts} of what a copy by the program holds of the tree below root: kind,
    and for a file its size, its last-write time in 100 ns and its SHA-256; for a folder its
    last-write time when asked. A link to a file counts as the file (the program copies what
    it points to); links to folders, dangling links, devices and names the program does not
    take are left out, with everything below them, as the program leaves them out, and so are
    folders with no such file below them (the program makes a folder for the files it copies)."""
    facts = {}
    for d, dirs, files in os.walk(root):
        rel_d = os.path.relpath(d, root)
        dirs[:] = [n for n in dirs if carried(n) and not os.path.islink(os.path.join(d, n))]
        for name in dirs:
            path = os.path.join(d, name)
            st = os.lstat(path)
            facts[os.path.normpath(os.path.join(rel_d, name))] = (
                "dir", st.st_mtime_ns // 100 if folder_times else None)
        for name in files:
            path = os.path.join(d, name)
            if not carried(name) or not os.path.isfile(path):
                continue
            st = os.stat(path)
            with open(path, "rb") as f:
                digest = hashlib.file_digest(f, "sha256").hexdigest()
            facts[os.path.normpath(os.path.join(rel_d, name))] = ("file", st.st_size, st.st_mtime_ns // 100, digest)
    holding = set()
    for rel, fact in facts.items():
        if fact[0] == "file":
            folder = os.path.dirname(rel)
            while folder and folder not in holding:
                holding.add(folder)
                folder = os.path.dirname(folder)
    return {rel: fact for rel, fact in facts.items() if fact[0] == "file" or rel in holding}


def case_twins(root):
    """The relative paths below root whose names differ only in case from another name in their
    folder: the program leaves such names out (but for one), and the check with them."""
    twins = set()
    for d, dirs, files in os.walk(root):
        rel_d = os.path.relpath(d, root)
        seen = {}
        for name in dirs + files:
            seen.setdefault(name.casefold(), []).append(name)
        for names in seen.values():
            if len(names) > 1:
                twins.update(os.path.normpath(os.path.join(rel_d, n)) for n in names)
    return twins


def differences(a, b, folder_times=False):
    """Entries in which tree b differs from tree a: missing, extra, or other facts."""
    fa, fb = tree_facts(a, folder_times), tree_facts(b, folder_times)
    twins = case_twins(a)
    if twins:
        def kept(rel):
            parts = rel.split(os.sep)
            return not any(os.sep.join(parts[:i]) in twins for i in range(1, len(parts) + 1))
        fa = {r: f for r, f in fa.items() if kept(r)}
        fb = {r: f for r, f in fb.items() if kept(r)}
    out = []
    for rel in sorted(fa.keys() | fb.keys()):
        if rel not in fb:
            out.append("missing " + rel)
        elif rel not in fa:
            out.append("extra " + rel)
        elif fa[rel] != fb[rel]:
            what = ("size", "time", "contents")
            if fa[rel][0] == "file" and fb[rel][0] == "file":
                out.append("%s differs in %s" % (rel, "/".join(w for w, x, y in zip(what, fa[rel][1:], fb[rel][1:])
                                                                if x != y)))
            else:
                out.append("%s differs (%s, %s)" % (rel, fa[rel], fb[rel]))
    return out


class Bench:
    def __init__(self, args, cpus, memory=True, tree=""):
        self.args = args
        self.tree = tree   # "" for the benchmark's tree, else a label that keeps its folders apart
        self.cpus = cpus   # the CPUs the timed runs may use
        # A child's peak size counts the size of the process it was forked from until its exec:
        # the script's own grows with the checks of B1, so the peak sizes of a later pass are not
        # the tools' own. M is measured in the first pass only.
        self.report_memory = memory
        self.work = os.path.abspath(args.work)
        self.results = {}  # key -> {tool: [seconds]}
        self.cpu = {}      # key -> {tool: [user + system seconds]}
        self.notes = []
        self.memory = []   # (bytes per pair, peak KiB, pairs) of the program's B1 runs
        self.driver_memory = []
        # The programs' own state (Dorvan's settings, profile and log, unison's archive) lives
        # outside the work folder, as a user's home does when the backup goes to another disk:
        # a flush of the settings then does not wait for the copies' data.
        self.state_root = os.path.abspath(args.state)
        self.unison_env = dict(os.environ, UNISON=self.state("unison-state"))
        self.dorvan_tools = ["dorvan"] + (["driver"] if args.driver else [])

    def state(self, name):
        return os.path.join(self.state_root, name + ("-" + self.tree if self.tree else ""))

    def place(self, name):
        """A folder of the work folder for this tree's runs."""
        return os.path.join(self.work, (self.tree + "-" if self.tree else "") + name)

    def driver_argv(self, source, dest, state, mode="backup", new_profile=False):
        argv = [self.args.driver_path, "--source", source, "--dest", dest, "--state", state, "--mode", mode]
        if new_profile:
            argv.append("--new-profile-attributes")
        if self.args.safe_copy:
            argv.append("--safe-copy")
        if self.args.dir_properties:
            argv.append("--dir-properties")
        return argv

    def run_driver(self, source, dest, state, label, mode="backup", new_profile=False):
        """A timed run of the headless driver: the engine's run without windows or start-up."""
        wall, out, rc, _ = timed(self.driver_argv(source, dest, state, mode, new_profile), check=False)
        fields = dict(kv.split("=", 1) for kv in out.split())
        if rc != 0 or fields.get("questions", "0") != "0":
            self.notes.append("%s (driver): the run ended with result %d, %s errors, %s questions"
                              % (label, rc, fields.get("errors"), fields.get("questions")))
        return wall, fields

    def run_program(self, source, dest, state, label, mode="backup", new_profile=False):
        """A timed run of the real program on the profile that the driver prepares (untimed):
        "dorvan7 /mute <profile>", the whole process."""
        profile = run(self.driver_argv(source, dest, state, mode, new_profile) + ["--prepare"])[1].strip()
        env = dict(os.environ, HOME=state + "/home", XDG_CONFIG_HOME=state + "/config",
                   XDG_DATA_HOME=state + "/data", XDG_RUNTIME_DIR=state + "/run", TMPDIR=state + "/tmp",
                   QT_QPA_PLATFORM="offscreen")
        wall, _, rc, peak = timed([self.args.program, "/mute", profile], env=env, check=False)
        if rc != 0:
            self.notes.append("%s: the program ended with exit status %d" % (label, rc))
        return wall, {"peak_rss_kib": str(peak)}

    def dorvan(self, tool, source, dest, state, label, mode="backup", new_profile=False):
        """A timed run of one of the two Dorvan columns; each has its own state folder."""
        if tool == "driver":
            return self.run_driver(source, dest, state + "-driver", label, mode, new_profile)
        return self.run_program(source, dest, state, label, mode, new_profile)

    def record(self, key, tool, seconds):
        self.results.setdefault(key, {}).setdefault(tool, []).append(seconds)
        self.cpu.setdefault(key, {}).setdefault(tool, []).append(LAST_CPU[0])

    def interleave(self, key, tools, prepare=None, reps=None):
        """Runs every tool --reps times, rotating their order each repetition."""
        names = list(tools)
        for rep in range(reps or self.args.reps):
            order = names[rep % len(names):] + names[:rep % len(names)]
            for tool in order:
                if prepare:
                    prepare(tool, rep)
                seconds = tools[tool](rep)
                self.record(key, tool, seconds)
            say("  %s rep %d: %s" % (key, rep + 1, ", ".join(
                "%s %.3f s" % (t, self.results[key][t][-1]) for t in names)))

    def dorvan_columns(self, run_one):
        """{tool: timed function} of the Dorvan columns; run_one(tool, rep) gives the seconds."""
        return {tool: (lambda rep, tool=tool: run_one(tool, rep)) for tool in self.dorvan_tools}

    def check(self, key, a, b, what):
        diff = differences(a, b, self.args.dir_properties)
        if diff:
            self.notes.append("%s: %s in %d entries, e.g. %s" % (key, what, len(diff), diff[:3]))
        else:
            say("  %s: %s checked: same entries, sizes, times and checksums%s"
                % (key, b, ", folder times too" if self.args.dir_properties else ""))

    # B0
    def b0(self):
        empty = os.path.join(self.work, "b0-src")
        fresh(empty)
        dst = {t: os.path.join(self.work, "b0-" + t) for t in self.dorvan_tools + ["rsync"]}
        for d in dst.values():
            fresh(d)
        tools = self.dorvan_columns(lambda tool, rep: self.dorvan(tool, empty, dst[tool], self.state("state-b0"),
                                                                  "B0")[0])
        tools["rsync -a"] = lambda rep: timed(["rsync", "-a", empty + "/", dst["rsync"] + "/"])[0]
        self.interleave("B0", tools)
        self.report_key("B0")

    # B1, M
    def b1(self, src):
        dst = {t: self.place("b1-" + t) for t in self.dorvan_tools + ["rsync", "cp"]}
        fsync = ["--fsync"] if self.args.safe_copy else []
        pairs = self.file_count(src)

        def prepare(tool, rep):
            fresh(dst[tool.split()[0]])

        def dorvan(tool, rep):
            wall, fields = self.dorvan(tool, src, dst[tool], self.state("state-b1"), "B1")
            if tool == "driver":
                grown = int(fields.get("peak_rss_kib", "0")) - int(fields.get("base_rss_kib", "0"))
                self.driver_memory.append((grown * 1024 / pairs, int(fields.get("peak_rss_kib", "0")), pairs))
            else:
                grown = int(fields["peak_rss_kib"]) - self.program_base()
                self.memory.append((grown * 1024 / pairs, int(fields["peak_rss_kib"]), pairs))
            return wall

        warm(src)
        tools = self.dorvan_columns(dorvan)
        tools["rsync -a"] = lambda rep: timed(["rsync", "-a"] + fsync + [src + "/", dst["rsync"] + "/"])[0]
        tools["cp -a"] = lambda rep: timed(["cp", "-a", src + "/.", dst["cp"] + "/"])[0]
        self.interleave("B1", tools, prepare)
        for tool in self.dorvan_tools:
            self.check("B1", src, dst[tool], "the %s copy differs from the source" % tool)
        self.report_key("B1")
        return dst

    def file_count(self, root):
        return max(1, sum(len(files) for _, _, files in os.walk(root)))

    def program_base(self):
        """The program's peak resident size on an empty tree: what it needs before any pair."""
        if not hasattr(self, "_base"):
            empty, dest = os.path.join(self.work, "empty-src"), os.path.join(self.work, "empty-dest")
            fresh(empty)
            fresh(dest)
            _, fields = self.run_program(empty, dest, self.state("state-empty"), "base")
            self._base = int(fields["peak_rss_kib"])
        return self._base

    # B2
    def b2(self, src, dst, key="B2", state="state-b1"):
        tools = self.dorvan_columns(lambda tool, rep: self.dorvan(tool, src, dst[tool], self.state(state), key)[0])
        tools["rsync -a -n"] = lambda rep: timed(["rsync", "-a", "-n", src + "/", dst["rsync"] + "/"])[0]
        if self.args.walk_path:
            # The floor: the listings and one statx per entry of both trees, nothing else.
            tools["walk"] = lambda rep: timed([self.args.walk_path, src, dst["rsync"]])[0]
        self.interleave(key, tools)
        self.report_key(key)

    def b2_new(self, src, dst):
        """B2 with a new profile's attribute filter: the scan reads every entry's attributes (an
        extended attribute), as "rsync -aX -n" reads every entry's extended attributes."""
        key = "B2-new"
        tools = self.dorvan_columns(lambda tool, rep: self.dorvan(tool, src, dst[tool], self.state("state-b2-new"),
                                                                  key, new_profile=True)[0])
        tools["rsync -a -n"] = lambda rep: timed(["rsync", "-a", "-n", src + "/", dst["rsync"] + "/"])[0]
        tools["rsync -aX -n"] = lambda rep: timed(["rsync", "-aX", "-n", src + "/", dst["rsync"] + "/"])[0]
        self.interleave(key, tools)
        self.report_key(key)

    # B3
    def b3(self, src, mutated, dst):
        fsync = ["--fsync"] if self.args.safe_copy else []

        def prepare(tool, rep):
            target = dst[tool.split()[0]]
            run(["rsync", "-a", "--delete", src + "/", target + "/"])

        tools = self.dorvan_columns(
            lambda tool, rep: self.dorvan(tool, mutated, dst[tool], self.state("state-b1"), "B3")[0])
        tools["rsync -a --delete"] = lambda rep: timed(
            ["rsync", "-a", "--delete"] + fsync + [mutated + "/", dst["rsync"] + "/"])[0]
        self.interleave("B3", tools, prepare)
        for tool in self.dorvan_tools:
            self.check("B3", mutated, dst[tool], "the %s copy differs from the source" % tool)
        self.report_key("B3")

    # B4
    def b4(self, src):
        names = self.dorvan_tools + ["unison"]
        sides = {t: (self.place("b4-%s-a" % t), self.place("b4-%s-b" % t)) for t in names}
        state = self.state("state-b4")
        for d in (state, state + "-driver", self.unison_env["UNISON"]):
            remove(d)
        unison = ["unison", sides["unison"][0], sides["unison"][1], "-batch", "-auto", "-times", "-silent",
                  "-confirmbigdel=false", "-ui", "text"]
        for a, b in sides.values():
            for side in (a, b):
                fresh(side)
                run(["cp", "-a", src + "/.", side + "/"])
        say("  B4: first synchronisation of each (builds the snapshots and unison's archive; not timed)")
        for tool in self.dorvan_tools:
            self.dorvan(tool, sides[tool][0], sides[tool][1], state, "B4 first run", "sync")
        run(unison, env=self.unison_env)

        def prepare(tool, rep):
            a, b = sides[tool]
            gen("mutate", a, "--seed", self.args.seed, "--round", rep + 1, "--half", 0)
            gen("mutate", b, "--seed", self.args.seed + 1, "--round", rep + 1, "--half", 1)

        tools = self.dorvan_columns(
            lambda tool, rep: self.dorvan(tool, sides[tool][0], sides[tool][1], state, "B4", "sync")[0])
        tools["unison"] = lambda rep: timed(unison, env=self.unison_env)[0]
        self.interleave("B4", tools, prepare)
        for t, (a, b) in sides.items():
            self.check("B4", a, b, "after %s the two replicas differ" % t)
        self.report_key("B4")

    # B5
    def b5(self):
        size = self.args.big_size or max(64 << 20, min(BIG_AT_SCALE_1, int(BIG_AT_SCALE_1 * self.args.scale)))
        src = os.path.join(self.work, "b5-src")
        big = os.path.join(src, "big.bin")
        if not (os.path.exists(big) and os.path.getsize(big) == size):
            fresh(src)
            say("  generating a file of %d bytes" % size)
            gen("bigfile", big, "--size", size, "--seed", self.args.seed)
        dst = {t: os.path.join(self.work, "b5-" + t) for t in self.dorvan_tools + ["cp"]}
        warm(big)

        def prepare(tool, rep):
            fresh(dst[tool])

        tools = self.dorvan_columns(lambda tool, rep: self.dorvan(tool, src, dst[tool], self.state("state-b5"),
                                                                  "B5")[0])
        tools["cp"] = lambda rep: timed(["cp", big, os.path.join(dst["cp"], "big.bin")])[0]
        # One large copy varies most with the disk's write-back.
        self.interleave("B5", tools, prepare, max(self.args.reps, 5))
        self.big_size = size
        self.report_key("B5")

    def medians(self):
        med = {k: {t: statistics.median(v) for t, v in tools.items()} for k, tools in self.results.items()}
        cpu = {k: {t: statistics.median(v) for t, v in tools.items()} for k, tools in self.cpu.items()}
        return med, cpu

    def line(self, key):
        """The figures of one benchmark, as the report prints them."""
        delay = self.args.start_delay
        cpus = self.cpus
        med, cpu = self.medians()
        if key == "B0":
            d = med["B0"]["dorvan"]
            line = "B0  dorvan %.3f s, %.3f s beyond the start delay" % (d, d - delay)
            if "driver" in med["B0"]:
                line += "   driver %.3f s" % med["B0"]["driver"]
            line += "   rsync -a %.3f s   target at most %.2f s beyond the start delay: %s" % (
                med["B0"]["rsync -a"], B0_TARGET, "met" if d - delay <= B0_TARGET else "MISSED")
            return line
        d = med[key]["dorvan"]
        peers = [t for t in med[key] if t not in self.dorvan_tools]
        line = "%s  dorvan %8.3f (-delay %8.3f, cpu %.3f)" % (key, d, d - delay, cpu[key]["dorvan"])
        if "driver" in med[key]:
            line += "  driver %8.3f (cpu %.3f)" % (med[key]["driver"], cpu[key]["driver"])
        for t in peers:
            p = med[key][t]
            line += "  %s %8.3f (cpu %.3f): ratio %.2f, -delay %.2f" % (t, p, cpu[key][t], d / p, (d - delay) / p)
            if "driver" in med[key]:
                line += ", driver %.2f" % (med[key]["driver"] / p)
            if cpu[key][t] > 0:
                line += ", cpu %.2f" % (cpu[key]["dorvan"] / cpu[key][t])
        targets = FEW_CPU_TARGETS[key] if key in FEW_CPU_TARGETS and cpus <= 2 else TARGETS.get(key, [])
        for peer, limit, text in targets:
            if peer in med[key]:
                ratio = (d - delay) / med[key][peer]
                line += "   target %s%s (-delay): %s" % (text, " on %d CPUs" % cpus if cpus <= 2 else "",
                                                         "met" if ratio <= limit else "MISSED")
        if key == CPU_TARGET[0] and CPU_TARGET[1] in cpu[key] and cpu[key][CPU_TARGET[1]] > 0:
            ratio = cpu[key]["dorvan"] / cpu[key][CPU_TARGET[1]]
            line += "   target cpu at most %.1f x %s: %s" % (CPU_TARGET[2], CPU_TARGET[1],
                                                             "met" if ratio <= CPU_TARGET[2] else "MISSED")
        if key == "B5":
            line += "   throughput %.0f MB/s (-delay %.0f) vs cp %.0f MB/s" % (
                self.big_size / d / 1e6, self.big_size / max(d - delay, 1e-3) / 1e6,
                self.big_size / med[key]["cp"] / 1e6)
            spread = self.results[key]
            line += "   spread: " + ", ".join("%s %.3f-%.3f" % (t, min(v), max(v)) for t, v in spread.items())
        return line

    def report_key(self, key):
        """Prints a benchmark's figures as soon as it ends, so that a later failure loses none."""
        say("= " + self.line(key))

    def report(self):
        delay = self.args.start_delay
        cpus = self.cpus
        say("")
        say("Figures for %s (median of %d runs, B5 of at least 5; seconds; ratio = Dorvan / peer, lower is "
            "better; %d CPUs%s)" % (TREES[self.tree or "bench"].split(" (")[0], self.args.reps, cpus,
                                     " (taskset)" if cpus < os.cpu_count() else ""))
        say("dorvan: the program, dorvan7 /mute, whole process; \"-delay\": the same with the program's "
            "start delay of %.2f s taken out; driver: the headless driver (the engine's run only); "
            "cpu: user + system time of the whole process" % delay)
        med, cpu = self.medians()
        for key in ("B0", "B1", "B2", "B2-new", "B3", "B4", "B5"):
            if key in med:
                say(self.line(key))
        for label, memory in (("dorvan", self.memory), ("driver", self.driver_memory)):
            if memory and self.report_memory:
                per_pair, peak, pairs = max(memory)
                say("M   %s: peak memory %d KiB for %d file pairs: %.0f bytes per pair above the start-up size   "
                    "target at most %d: %s" % (label, peak, pairs, per_pair, M_TARGET,
                                               "met" if per_pair <= M_TARGET else "MISSED"))
        if "B2" in med and "B2-L" in med:
            factor = self.args.l_factor
            growth = (med["B2-L"]["dorvan"] - delay) / (med["B2"]["dorvan"] - delay)
            line = ("L   B2 at %g times the scale %.3f s, at the scale %.3f s: %.2f times (-delay)"
                    % (factor, med["B2-L"]["dorvan"], med["B2"]["dorvan"], growth))
            if "driver" in med["B2"]:
                line += ", driver %.2f times" % (med["B2-L"]["driver"] / med["B2"]["driver"])
            line += ", rsync -a -n %.2f times" % (med["B2-L"]["rsync -a -n"] / med["B2"]["rsync -a -n"])
            line += "; cpu at %g times the scale: dorvan %.3f s, rsync -a -n %.3f s (%.2f)" % (
                factor, cpu["B2-L"]["dorvan"], cpu["B2-L"]["rsync -a -n"],
                cpu["B2-L"]["dorvan"] / max(cpu["B2-L"]["rsync -a -n"], 1e-3))
            if "walk" in med["B2-L"]:
                line += "; walk %.3f s (cpu %.3f s)" % (med["B2-L"]["walk"], cpu["B2-L"]["walk"])
            limit = L_TARGET * factor / 5
            line += "   target at most %.2f: %s" % (limit, "met" if growth <= limit else "MISSED")
            say(line)
        for n in self.notes:
            say("note: " + n)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--scale", type=float, default=1.0, help="1.0: 200,000 files (default)")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--reps", type=int, default=3)
    parser.add_argument("--work", default="/var/tmp/dorvan7-bench", help="scratch folder on the disk to measure")
    parser.add_argument("--state", default=os.path.join(tempfile.gettempdir(), "dorvan7-bench-state"),
                        help="the programs' settings, logs and archives (default: in the system's temporary folder)")
    parser.add_argument("--program", help="the program dorvan7 (default: the newest under ../build*/app)")
    parser.add_argument("--driver", help="dorvan7_bench_run (default: the newest under ../build*/bench)")
    parser.add_argument("--walk", help="dorvan7_bench_walk (default: the newest under ../build*/bench)")
    parser.add_argument("--no-driver", action="store_true",
                        help="leave out the driver's column (it still prepares the program's profile)")
    parser.add_argument("--cpus", type=int, help="pin every timed tool to the first N CPUs (taskset)")
    parser.add_argument("--no-two-cpus", action="store_true",
                        help="leave out the second pass of B1, B2 and B3 pinned to 2 CPUs")
    parser.add_argument("--start-delay", type=float, default=START_DELAY,
                        help="the program's 0.5 s start delay before a run that starts after opening")
    parser.add_argument("--only", default="B0,B1,B2,B3,B4,B5,L,F", help="which benchmarks, e.g. B2,L")
    parser.add_argument("--trees", default="bench,real,system",
                        help="the trees of B1-B4: bench (the benchmark's), real (real-shaped), system (%s)"
                        % SYSTEM_TREE)
    parser.add_argument("--folders", default="1000,5000,50000",
                        help="F: the numbers of folders of one file each in one parent")
    parser.add_argument("--l-factor", type=float, default=5.0, help="L: the scale of the larger B2 (5)")
    parser.add_argument("--big-size", type=int, help="bytes of the B5 file (default 2 GiB x scale, at least 64 MiB)")
    parser.add_argument("--safe-copy", action="store_true", help="flush every copy, and rsync with --fsync")
    parser.add_argument("--dir-properties", action="store_true",
                        help="the profile transfers folder properties (rsync -a does); folder times are checked")
    args = parser.parse_args()
    only = set(args.only.upper().split(","))

    args.driver_path = find_built(args.driver, os.path.join("bench", "dorvan7_bench_run"))
    args.program = find_built(args.program, os.path.join("app", "dorvan7"))
    args.walk_path = find_built(args.walk, os.path.join("bench", "dorvan7_bench_walk"))
    args.driver = not args.no_driver
    missing = []
    if not args.driver_path or not os.access(args.driver_path, os.X_OK):
        missing.append("dorvan7_bench_run (build the project: cmake --build <build dir> --target dorvan7_bench_run)")
    if not args.program or not os.access(args.program, os.X_OK):
        missing.append("dorvan7 (build the project, or give --program)")
    two_cpus = not args.cpus and not args.no_two_cpus and os.cpu_count() > 2 and bool(only & {"B1", "B2", "B3"})
    tools = [("rsync", "rsync"), ("unison", "unison"), ("cp", "coreutils")]
    if args.cpus or two_cpus:
        tools.append(("taskset", "util-linux"))
    for tool, package in tools:
        if not shutil.which(tool):
            missing.append("%s (Debian package %s)" % (tool, package))
    if any(m.startswith(("dorvan7", "cp ", "rsync ", "taskset ")) for m in missing):
        sys.exit("run_bench: missing: " + "; ".join(missing))
    if any(m.startswith("unison") for m in missing):
        say("run_bench: unison is missing (Debian package unison): B4 is left out")
        only.discard("B4")
    if args.cpus:
        if not 1 <= args.cpus <= os.cpu_count():
            sys.exit("run_bench: --cpus takes 1 to %d" % os.cpu_count())
        PIN.extend(["taskset", "-c", "0-%d" % (args.cpus - 1)])

    os.makedirs(args.work, exist_ok=True)
    free = shutil.disk_usage(args.work).free
    say("Dorvan 7 benchmark: scale %g, seed %d, %d repetitions, work folder %s (%.0f GB free)"
        % (args.scale, args.seed, args.reps, os.path.abspath(args.work), free / 1e9))
    say("program %s%s" % (args.program, ", driver " + args.driver_path if args.driver else ""))
    say("machine: %d CPUs%s, %s" % (os.cpu_count(), ", runs pinned to %d" % args.cpus if args.cpus else "",
                                    machine_text(os.path.abspath(args.work))))
    started = time.time()
    trees = [t for t in args.trees.split(",") if t]
    if "system" in trees and not os.path.isdir(SYSTEM_TREE):
        say("run_bench: %s does not exist here: its tree is left out" % SYSTEM_TREE)
        trees.remove("system")
    unknown = [t for t in trees if t not in TREES]
    if unknown:
        sys.exit("run_bench: unknown tree %s (take bench, real, system)" % ", ".join(unknown))
    benches, pinned = [], []
    if not only & {"B0", "B1", "B2", "B3", "B4", "B5", "M", "L"}:
        trees, two_cpus = [], False
    for tree in trees:
        # M in the first pass only (see Bench.report_memory).
        bench = Bench(args, args.cpus or os.cpu_count(), memory=not benches, tree="" if tree == "bench" else tree)
        measure(bench, only)
        bench.report()
        benches.append(bench)
    fit(benches)
    if two_cpus:
        PIN[:] = ["taskset", "-c", "0-1"]
        for tree in trees:
            say("")
            say("The same on 2 CPUs: B1, B2, B3 with every timed tool pinned to CPUs 0-1 (%s)" % tree)
            bench = Bench(args, 2, memory=False, tree="" if tree == "bench" else tree)
            measure(bench, only & {"B1", "B2", "B3"})
            bench.report()
            pinned.append(bench)
        fit(pinned)
        PIN[:] = []
    if "F" in only:
        say("")
        folders_growth(args)
    say("(%.0f s in all)" % (time.time() - started))


TREES = {
    "bench": "the benchmark's tree (about 100 files a folder, one folder of 30,000)",
    "real": "the real-shaped tree (gen_tree.py create-real: median 5 files a folder, up to 12 deep)",
    "system": "the system's shared data folder %s, read-only as the source" % SYSTEM_TREE,
}


def tree_source(bench):
    """The source tree of bench's runs."""
    args = bench.args
    if bench.tree == "real":
        return make_tree(bench.work, "tree-real", args.seed, args.scale, "create-real")
    if bench.tree == "system":
        return SYSTEM_TREE
    return make_tree(bench.work, "tree", args.seed, args.scale)


def measure(bench, only):
    """Runs the benchmarks in `only` into bench's results: B0, B5 and L on the benchmark's tree
    only, B1-B4 on the tree of bench."""
    args = bench.args
    if bench.tree:
        only = only - {"B0", "B5", "L"}

    if "B0" in only:
        say("B0 an empty tree")
        bench.b0()
    src = tree_source(bench) if only & {"B1", "B2", "B3", "B4", "M", "L"} else None
    if src:
        files, folders = tree_size(src)
        bench.size = (files, folders)
        say("Tree: %s, %s: %d files and links to files, %d folders"
            % (bench.tree or "bench", TREES[bench.tree or "bench"], files, folders))
    dst = None
    if only & {"B1", "B2", "B3", "M", "L"}:
        say("B1 first backup")
        dst = bench.b1(src)
    if only & {"B2", "L"} and dst:
        say("B2 rerun without changes")
        bench.b2(src, dst)
        if "B2" in only:
            say("B2-new rerun without changes, a new profile's attribute filter")
            bench.b2_new(src, dst)
    if "L" in only and dst:
        large = make_tree(bench.work, "tree-l", args.seed, args.scale * args.l_factor)
        ldst = {t: os.path.join(bench.work, "l-" + t) for t in bench.dorvan_tools + ["rsync"]}
        for t in ldst:
            fresh(ldst[t])
        say("L  first run at %g times the scale (not timed)" % args.l_factor)
        for tool in bench.dorvan_tools:
            bench.dorvan(tool, large, ldst[tool], bench.state("state-l"), "L first run")
        run(["rsync", "-a", large + "/", ldst["rsync"] + "/"])
        # Writing three copies of the large tree pushes much of the kernel's cache of names and
        # inodes out; at the scale everything stays in it. One untimed rerun of each tool reads
        # its trees back in, so that both scales are timed alike, each tool on warm caches.
        say("L  one untimed rerun of each tool (warms the kernel's caches as at the scale)")
        for tool in bench.dorvan_tools:
            bench.dorvan(tool, large, ldst[tool], bench.state("state-l"), "L warm-up")
        run(["rsync", "-a", "-n", large + "/", ldst["rsync"] + "/"])
        say("L  B2 at %g times the scale" % args.l_factor)
        bench.b2(large, ldst, "B2-L", "state-l")
    if "B3" in only and dst:
        mutated = bench.place("tree-mutated")
        fresh(mutated)
        run(["cp", "-a", src + "/.", mutated + "/"])
        gen("mutate", mutated, "--seed", args.seed, "--percent", 1)
        say("B3 1 % new, changed and deleted")
        bench.b3(src, mutated, dst)
    if "B4" in only:
        say("B4 synchronisation with the snapshot")
        bench.b4(src)
    if "B5" in only:
        say("B5 one large file")
        bench.b5()


def tree_size(root):
    """(files, folders) of what the program takes below root."""
    files = folders = 0
    for d, dirs, names in os.walk(root):
        dirs[:] = [n for n in dirs if carried(n) and not os.path.islink(os.path.join(d, n))]
        folders += len(dirs)
        files += sum(1 for n in names if carried(n) and os.path.isfile(os.path.join(d, n)))
    return files, folders


def fit(benches):
    """The cost of a folder and of a file, fitted from the benchmark's tree and the real-shaped
    one (the same number of files in very different numbers of folders): time = files x
    per file + folders x per folder, for each column of B1 and B2 (the program with its start
    delay taken out)."""
    by_tree = {b.tree or "bench": b for b in benches}
    if "bench" not in by_tree or "real" not in by_tree:
        return
    a, b = by_tree["bench"], by_tree["real"]
    if not hasattr(a, "size") or not hasattr(b, "size"):
        return
    (fa, da), (fb, db) = a.size, b.size
    det = fa * db - fb * da
    if det == 0:
        return
    say("")
    say("Cost per folder and per file, fitted from the two trees (%d files in %d folders, %d in %d; "
        "microseconds; the program with its start delay taken out):" % (fa, da, fb, db))
    for key in ("B1", "B2", "B3", "B4"):
        if key not in a.results or key not in b.results:
            continue
        for tool in a.results[key]:
            if tool not in b.results[key]:
                continue
            for what, table in (("wall", "results"), ("cpu", "cpu")):
                ta = statistics.median(getattr(a, table)[key][tool])
                tb = statistics.median(getattr(b, table)[key][tool])
                if tool == "dorvan" and what == "wall":
                    ta, tb = ta - a.args.start_delay, tb - b.args.start_delay
                per_file = (ta * db - tb * da) / det
                per_folder = (fa * tb - fb * ta) / det
                say("  %s %-18s %-4s  per folder %8.1f   per file %6.1f" % (key, tool, what, per_folder * 1e6,
                                                                          per_file * 1e6))


def folders_growth(args):
    """F: N folders of one file each in one parent, a mirror backup into a destination whose
    parent holds 1,000 orphans (deleted by the run), for each N of --folders; against rsync -a
    --delete. The time must grow with N, not with its square."""
    work = os.path.abspath(args.work)
    bench = Bench(args, args.cpus or os.cpu_count(), memory=False, tree="f")
    counts = [int(n) for n in args.folders.split(",")]
    rows = []
    for n in counts:
        src = os.path.join(work, "f%d-src" % n)
        marker = src + ".json"
        if not (os.path.isdir(src) and os.path.exists(marker)):
            fresh(src)
            parent = os.path.join(src, "many")
            os.makedirs(parent)
            for i in range(n):
                folder = os.path.join(parent, "Folder %06d" % i)
                os.makedirs(folder)
                write = os.path.join(folder, "file.txt")
                with open(write, "w") as f:
                    f.write("file %d\n" % i)
                os.utime(write, (1_600_000_000 + i, 1_600_000_000 + i))
            with open(marker, "w") as f:
                json.dump({"folders": n}, f)
        dst = {t: os.path.join(work, "f%d-%s" % (n, t)) for t in bench.dorvan_tools + ["rsync"]}

        def prepare(tool, rep):
            target = dst[tool.split()[0]]
            fresh(target)
            orphans = os.path.join(target, "many")
            os.makedirs(orphans)
            for i in range(1000):
                with open(os.path.join(orphans, "orphan %04d.txt" % i), "w") as f:
                    f.write("orphan")

        key = "F%d" % n
        say("F  %d folders of one file in one parent" % n)
        tools = bench.dorvan_columns(
            lambda tool, rep: bench.dorvan(tool, src, dst[tool], bench.state("state-f%d" % n), key)[0])
        tools["rsync -a --delete"] = lambda rep: timed(["rsync", "-a", "--delete", src + "/", dst["rsync"] + "/"])[0]
        bench.interleave(key, tools, prepare)
        for tool in bench.dorvan_tools:
            bench.check(key, src, dst[tool], "the %s copy differs from the source" % tool)
        rows.append((n, key))
    say("")
    say("F: N folders of one file each in one parent, mirror backup into 1,000 orphans (medians, seconds)")
    med = {k: {t: statistics.median(v) for t, v in tools.items()} for k, tools in bench.results.items()}
    cpu = {k: {t: statistics.median(v) for t, v in tools.items()} for k, tools in bench.cpu.items()}
    for n, key in rows:
        d, r = med[key]["dorvan"], med[key]["rsync -a --delete"]
        line = "F %6d  dorvan %8.3f (-delay %8.3f, cpu %.3f)" % (n, d, d - args.start_delay, cpu[key]["dorvan"])
        if "driver" in med[key]:
            line += "  driver %8.3f (cpu %.3f)" % (med[key]["driver"], cpu[key]["driver"])
        line += "  rsync -a --delete %8.3f (cpu %.3f): ratio -delay %.2f" % (r, cpu[key]["rsync -a --delete"],
                                                                          (d - args.start_delay) / r)
        if n >= 50_000:
            line += "   target at most 3.0 x rsync: %s" % ("met" if (d - args.start_delay) / r <= 3.0 else "MISSED")
        say(line)
    for (m, small), (n, key) in zip(rows, rows[1:]):
        growth = (med[key]["dorvan"] - args.start_delay) / (med[small]["dorvan"] - args.start_delay)
        line = "F growth %d against %d folders (%.0f times as many): %.2f times (-delay)" % (n, m, n / m, growth)
        if "driver" in med[key]:
            line += ", driver %.2f times" % (med[key]["driver"] / med[small]["driver"])
        line += ", rsync %.2f times" % (med[key]["rsync -a --delete"] / med[small]["rsync -a --delete"])
        # Linear growth with room for the caches: at most 1.2 times the growth in folders.
        line += "   target at most %.1f: %s" % (1.2 * n / m, "met" if growth <= 1.2 * n / m else "MISSED")
        say(line)
    for note in bench.notes:
        say("note: " + note)


def machine_text(path):
    """The CPU model and the file system and device of the work folder."""
    cpu = "unknown CPU"
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    cpu = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    fs = ""
    try:
        out = run(["df", "--output=source,fstype", path])[1]
        fs = " ".join(out.splitlines()[-1].split())
    except (RuntimeError, OSError):
        pass
    mem = os.sysconf("SC_PAGE_SIZE") * os.sysconf("SC_PHYS_PAGES") / 2**30
    return "%s, %.0f GiB RAM, work folder on %s" % (cpu, mem, fs)


if __name__ == "__main__":
    main()
