#!/usr/bin/env python3
"""Times runs of Dorvan 7 against rsync, cp and unison on the same seeded tree.

  run_bench.py [--scale F] [--seed N] [--reps N] [--work DIR] [--driver PATH] [--only B1,B2,...]

B1 first backup into an empty destination, against "rsync -a" and "cp -a"
B2 rerun with nothing changed, against "rsync -a -n" over identical trees
B3 1 % new, 1 % changed, 1 % deleted, against "rsync -a --delete"
B4 a synchronisation with the snapshot of the last run, changes on both sides, against unison
B5 one large file (2 GiB at scale 1), against cp
M  peak memory per file pair of the first backup
L  B2 at the scale and at a tenth of it: time must grow no more than 12 times

Each figure is the median of --reps runs; the tools take turns within each repetition (A/B
interleaved, the order rotating), with the page cache written out before every timed run. The
ratios are what counts. Needs Python 3 and the Debian packages rsync, unison and coreutils;
installs nothing. The Dorvan side runs through the headless driver dorvan7_bench_run (built with
the project) with an unattended profile: no preview, no dialogs, every file found, deletions
not to the trash, no flush per copy (the peers flush nothing either; --safe-copy turns it on and
adds --fsync to the rsync of B1 and B3).
"""

import argparse
import glob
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

TARGETS = {
    "B1": ("rsync -a", 1.0, "no slower than rsync -a"),
    "B2": ("rsync -a -n", 1.0, "no slower than rsync -a -n"),
    "B3": ("rsync -a --delete", 1.0, "no slower than rsync -a --delete"),
    "B4": ("unison", 1.0, "faster than unison"),
    "B5": ("cp", 1.0 / 0.9, "at least 90 % of cp's throughput"),
}


def say(text):
    print(text, flush=True)


def find_driver(explicit):
    if explicit:
        return explicit
    found = glob.glob(os.path.join(HERE, "..", "build*", "bench", "dorvan7_bench_run"))
    found = [f for f in found if os.access(f, os.X_OK)]
    return max(found, key=os.path.getmtime) if found else None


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


def timed(argv, env=None, check=True):
    """A timed run with the page cache written out first. Twice: a work folder on a loop device
    hands its data to the page cache of the image file, which the first sync may have passed
    already; the run after it would otherwise pay for writing it out."""
    os.sync()
    os.sync()
    return run(argv, env=env, check=check)


def remove(path):
    if os.path.lexists(path):
        # rm is several times faster than shutil.rmtree on 200,000 files.
        run(["rm", "-rf", "--one-file-system", "--", path])


def fresh(path):
    remove(path)
    os.makedirs(path)


def gen(*args):
    run([sys.executable, GEN] + [str(a) for a in args])


def make_tree(work, name, seed, scale):
    """The seeded tree, made once and kept for later invocations with the same parameters."""
    path = os.path.join(work, name)
    marker = path + ".json"
    want = {"seed": seed, "scale": scale, "generator": os.path.getmtime(GEN)}
    if os.path.isdir(path) and os.path.exists(marker):
        with open(marker) as f:
            if json.load(f) == want:
                return path
    remove(path)
    say("  generating %s (seed %d, scale %g)" % (name, seed, scale))
    gen("create", path, "--seed", seed, "--scale", scale)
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


def differences(a, b):
    """Files that differ between two trees by rsync's quick check (size and stamp), and missing or extra files."""
    out = run(["rsync", "-a", "-n", "-i", "--delete", a + "/", b + "/"])[1]
    return [line for line in out.splitlines() if line and not line.startswith(".d")]


class Bench:
    def __init__(self, args):
        self.args = args
        self.work = os.path.abspath(args.work)
        self.driver = os.path.abspath(args.driver)
        self.results = {}  # key -> {tool: [seconds]}
        self.notes = []
        self.memory = []
        # The programs' own state (Dorvan's settings, profile and log, unison's archive) lives
        # outside the work folder, as a user's home does when the backup goes to another disk:
        # a flush of the settings then does not wait for the copies' data.
        self.state_root = os.path.abspath(args.state)
        self.unison_env = dict(os.environ, UNISON=self.state("unison-state"))

    def state(self, name):
        return os.path.join(self.state_root, name)

    def dorvan(self, source, dest, state, mode="backup"):
        argv = [self.driver, "--source", source, "--dest", dest, "--state", state, "--mode", mode]
        if self.args.safe_copy:
            argv.append("--safe-copy")
        return argv

    def run_dorvan(self, argv, label):
        """A timed Dorvan run: through the headless driver, or with --program through the real
        program, which runs the profile that the driver prepares unattended ("/mute")."""
        if not self.args.program:
            wall, out, rc, _ = timed(argv, check=False)
            fields = dict(kv.split("=", 1) for kv in out.split())
            if rc != 0 or fields.get("questions", "0") != "0":
                self.notes.append("%s: Dorvan run ended with result %d, %s errors, %s questions"
                                  % (label, rc, fields.get("errors"), fields.get("questions")))
            return wall, fields
        profile = run(argv + ["--prepare"])[1].strip()
        state = argv[argv.index("--state") + 1]
        env = dict(os.environ, HOME=state + "/home", XDG_CONFIG_HOME=state + "/config",
                   XDG_DATA_HOME=state + "/data", XDG_RUNTIME_DIR=state + "/run", TMPDIR=state + "/tmp",
                   QT_QPA_PLATFORM="offscreen")
        wall, _, rc, peak = timed([self.args.program, "/mute", profile], env=env, check=False)
        if rc != 0:
            self.notes.append("%s: the program ended with exit status %d" % (label, rc))
        return wall, {"peak_rss_kib": str(peak)}

    def record(self, key, tool, seconds):
        self.results.setdefault(key, {}).setdefault(tool, []).append(seconds)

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

    # B1, M
    def b1(self, src):
        dst = {t: os.path.join(self.work, "b1-" + t) for t in ("dorvan", "rsync", "cp")}
        fsync = ["--fsync"] if self.args.safe_copy else []

        def prepare(tool, rep):
            fresh(dst[tool.split()[0]])

        def dorvan(rep):
            wall, fields = self.run_dorvan(self.dorvan(src, dst["dorvan"], self.state("state-b1")), "B1")
            pairs = int(fields.get("examined", "0")) or self.file_count(src)
            base = int(fields.get("base_rss_kib", "0")) or self.program_base()
            if pairs:
                grown = int(fields["peak_rss_kib"]) - base
                self.memory.append((grown * 1024 / pairs, int(fields["peak_rss_kib"]), pairs))
            return wall

        warm(src)
        self.interleave("B1", {
            "dorvan": dorvan,
            "rsync -a": lambda rep: timed(["rsync", "-a"] + fsync + [src + "/", dst["rsync"] + "/"])[0],
            "cp -a": lambda rep: timed(["cp", "-a", src + "/.", dst["cp"] + "/"])[0],
        }, prepare)
        diff = differences(src, dst["dorvan"])
        if diff:
            self.notes.append("B1: the Dorvan copy differs from the source in %d entries, e.g. %s" % (len(diff), diff[:3]))
        return dst

    def file_count(self, root):
        return sum(len(files) for _, _, files in os.walk(root))

    def program_base(self):
        """The program's peak resident size on an empty tree: what it needs before any pair."""
        if not hasattr(self, "_base"):
            empty, dest = os.path.join(self.work, "empty-src"), os.path.join(self.work, "empty-dest")
            fresh(empty)
            fresh(dest)
            _, fields = self.run_dorvan(self.dorvan(empty, dest, self.state("state-empty")), "base")
            self._base = int(fields["peak_rss_kib"])
        return self._base

    # B2
    def b2(self, src, dst, key="B2", state="state-b1"):
        self.interleave(key, {
            "dorvan": lambda rep: self.run_dorvan(self.dorvan(src, dst["dorvan"], self.state(state)),
                                                  key)[0],
            "rsync -a -n": lambda rep: timed(["rsync", "-a", "-n", src + "/", dst["rsync"] + "/"])[0],
        })

    # B3
    def b3(self, src, mutated, dst):
        fsync = ["--fsync"] if self.args.safe_copy else []

        def prepare(tool, rep):
            target = dst["dorvan" if tool == "dorvan" else "rsync"]
            run(["rsync", "-a", "--delete", src + "/", target + "/"])

        self.interleave("B3", {
            "dorvan": lambda rep: self.run_dorvan(
                self.dorvan(mutated, dst["dorvan"], self.state("state-b1")), "B3")[0],
            "rsync -a --delete": lambda rep: timed(
                ["rsync", "-a", "--delete"] + fsync + [mutated + "/", dst["rsync"] + "/"])[0],
        }, prepare)
        diff = differences(mutated, dst["dorvan"])
        if diff:
            self.notes.append("B3: the Dorvan copy differs from the source in %d entries, e.g. %s" % (len(diff), diff[:3]))

    # B4
    def b4(self, src):
        sides = {t: (os.path.join(self.work, "b4-%s-a" % t), os.path.join(self.work, "b4-%s-b" % t))
                 for t in ("dorvan", "unison")}
        state = self.state("state-b4")
        remove(state)
        remove(self.unison_env["UNISON"])
        unison = ["unison", sides["unison"][0], sides["unison"][1], "-batch", "-auto", "-times", "-silent",
                  "-confirmbigdel=false", "-ui", "text"]
        for a, b in sides.values():
            for side in (a, b):
                fresh(side)
                run(["cp", "-a", src + "/.", side + "/"])
        say("  B4: first synchronisation of both (builds the snapshot and unison's archive; not timed)")
        self.run_dorvan(self.dorvan(sides["dorvan"][0], sides["dorvan"][1], state, "sync"), "B4 first run")
        run(unison, env=self.unison_env)

        def prepare(tool, rep):
            a, b = sides["dorvan" if tool == "dorvan" else "unison"]
            gen("mutate", a, "--seed", self.args.seed, "--round", rep + 1, "--half", 0)
            gen("mutate", b, "--seed", self.args.seed + 1, "--round", rep + 1, "--half", 1)

        self.interleave("B4", {
            "dorvan": lambda rep: self.run_dorvan(
                self.dorvan(sides["dorvan"][0], sides["dorvan"][1], state, "sync"), "B4")[0],
            "unison": lambda rep: timed(unison, env=self.unison_env)[0],
        }, prepare)
        for t, (a, b) in sides.items():
            diff = differences(a, b)
            if diff:
                self.notes.append("B4: after %s the two replicas differ in %d entries, e.g. %s" % (t, len(diff), diff[:3]))

    # B5
    def b5(self):
        size = self.args.big_size or max(64 << 20, min(BIG_AT_SCALE_1, int(BIG_AT_SCALE_1 * self.args.scale)))
        src = os.path.join(self.work, "b5-src")
        big = os.path.join(src, "big.bin")
        if not (os.path.exists(big) and os.path.getsize(big) == size):
            fresh(src)
            say("  generating a file of %d bytes" % size)
            gen("bigfile", big, "--size", size, "--seed", self.args.seed)
        dst = {t: os.path.join(self.work, "b5-" + t) for t in ("dorvan", "cp")}
        warm(big)

        def prepare(tool, rep):
            fresh(dst["dorvan" if tool == "dorvan" else "cp"])

        self.interleave("B5", {
            "dorvan": lambda rep: self.run_dorvan(
                self.dorvan(src, dst["dorvan"], self.state("state-b5")), "B5")[0],
            "cp": lambda rep: timed(["cp", big, os.path.join(dst["cp"], "big.bin")])[0],
        }, prepare, max(self.args.reps, 5))  # one large copy varies most with the disk's write-back
        self.big_size = size

    def report(self):
        say("")
        say("Figures (median of %d runs, B5 of at least 5; seconds; ratio = Dorvan / peer, lower is better)"
            % self.args.reps)
        med = {k: {t: statistics.median(v) for t, v in tools.items()} for k, tools in self.results.items()}
        for key in ("B1", "B2", "B3", "B4", "B5"):
            if key not in med:
                continue
            d = med[key]["dorvan"]
            peers = [t for t in med[key] if t != "dorvan"]
            line = "%s  dorvan %8.3f" % (key, d) + "".join("  %s %8.3f (ratio %.2f)" % (t, med[key][t], d / med[key][t])
                                                           for t in peers)
            target = TARGETS[key]
            if target[0] in med[key]:
                ratio = d / med[key][target[0]]
                line += "   target %s: %s" % (target[2], "met" if ratio <= target[1] else "MISSED")
            if key == "B5":
                line += "   throughput %.0f MB/s vs cp %.0f MB/s" % (self.big_size / d / 1e6,
                                                                      self.big_size / med[key]["cp"] / 1e6)
            say(line)
        if self.memory:
            per_pair, peak, pairs = max(self.memory)
            say("M   peak memory %d KiB for %d file pairs: %.0f bytes per pair above the start-up size   "
                "target at most 300: %s" % (peak, pairs, per_pair, "met" if per_pair <= 300 else "MISSED"))
        if "B2" in med and "B2-tenth" in med:
            growth = med["B2"]["dorvan"] / med["B2-tenth"]["dorvan"]
            say("L   B2 at the scale %.3f s, at a tenth %.3f s: %.1f times (rsync -a -n %.1f times)   "
                "target at most 12: %s" % (med["B2"]["dorvan"], med["B2-tenth"]["dorvan"], growth,
                                           med["B2"]["rsync -a -n"] / med["B2-tenth"]["rsync -a -n"],
                                           "met" if growth <= 12 else "MISSED"))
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
    parser.add_argument("--driver", help="dorvan7_bench_run (default: the newest under ../build*/bench)")
    parser.add_argument("--only", default="B1,B2,B3,B4,B5,L", help="which benchmarks, e.g. B2,L")
    parser.add_argument("--big-size", type=int, help="bytes of the B5 file (default 2 GiB x scale, at least 64 MiB)")
    parser.add_argument("--safe-copy", action="store_true", help="flush every copy, and rsync with --fsync")
    parser.add_argument("--program", help="run the real program (dorvan7 /mute <profile>) instead of the driver; "
                        "the driver still prepares the profile")
    args = parser.parse_args()
    only = set(args.only.upper().split(","))

    args.driver = find_driver(args.driver)
    missing = []
    if not args.driver or not os.access(args.driver, os.X_OK):
        missing.append("dorvan7_bench_run (build the project: cmake --build <build dir> --target dorvan7_bench_run)")
    for tool, package in (("rsync", "rsync"), ("unison", "unison"), ("cp", "coreutils")):
        if not shutil.which(tool):
            missing.append("%s (Debian package %s)" % (tool, package))
    if args.program:
        args.program = os.path.abspath(args.program)
        if not os.access(args.program, os.X_OK):
            missing.append("dorvan7 (the program given with --program)")
    if any(m.startswith(("dorvan7", "cp ", "rsync ")) for m in missing):
        sys.exit("run_bench: missing: " + "; ".join(missing))
    if any(m.startswith("unison") for m in missing):
        say("run_bench: unison is missing (Debian package unison): B4 is left out")
        only.discard("B4")

    os.makedirs(args.work, exist_ok=True)
    bench = Bench(args)
    free = shutil.disk_usage(args.work).free
    say("Dorvan 7 benchmark: scale %g, seed %d, %d repetitions, work folder %s (%.0f GB free), driver %s%s"
        % (args.scale, args.seed, args.reps, bench.work, free / 1e9, bench.driver,
           ", program " + args.program if args.program else ""))
    say("machine: %d CPUs, %s" % (os.cpu_count(), machine_text(bench.work)))
    started = time.time()

    src = make_tree(bench.work, "tree", args.seed, args.scale) if only & {"B1", "B2", "B3", "B4", "L"} else None
    dst = None
    if only & {"B1", "B2", "B3", "M"}:
        say("B1 first backup")
        dst = bench.b1(src)
    if "B2" in only and dst:
        say("B2 rerun without changes")
        bench.b2(src, dst)
    if "L" in only and dst:
        small = make_tree(bench.work, "tree-tenth", args.seed, args.scale / 10)
        sdst = {t: os.path.join(bench.work, "l-" + t) for t in ("dorvan", "rsync")}
        for t in sdst:
            fresh(sdst[t])
        bench.run_dorvan(bench.dorvan(small, sdst["dorvan"], bench.state("state-l")), "L first run")
        run(["rsync", "-a", small + "/", sdst["rsync"] + "/"])
        say("L  B2 at a tenth of the scale")
        bench.b2(small, sdst, "B2-tenth", "state-l")
    if "B3" in only and dst:
        mutated = os.path.join(bench.work, "tree-mutated")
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
    bench.report()
    say("(%.0f s in all)" % (time.time() - started))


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
