#!/usr/bin/env python3
"""A seeded attacker's model of synchronisation: the real program against unison.

  sync_model.py --program DORVAN7 --profile-tool E2E_MODEL_PROFILE [--seeds 1-100] [--rounds 3]
                [--work DIR] [--jobs N] [--keep] [--full-sequence] [--expect-loss SEEDS]
                [--minimise SEEDS|all]

For each seed a small tree is made on two sides, A (the profile's source S:) and B (its
destination D:), twice: once for Dorvan ("dorvan7 /mute sync.dvp", a synchronising profile that
looks one-sided files up in the snapshot and keeps double modifications as they are, the drives
mapped by Drives.ini in a settings folder of the seed's own) and once for unison ("unison A B
-batch -auto -times" with an archive folder of its own; unison keeps both sides of a conflict as
they are in batch mode). Both get a first synchronisation, then rounds of the same user actions:
edits on either or both sides, creations, deletions, renames, files put back from an older copy
with their old stamp (as "cp -p" does, or written and then dated back with "touch -d"), alone or
while the other side is edited, deleted or gets a new file of that name, and new files on both
sides with the same size and stamp but other bytes. Between
the actions and the round's synchronisation a round may have a second kind of run:

  filtered   the profile leaves some files out for that run (an exclude mask, an excluded folder
             or a size filter), and is put back without the filter for the next; unison gets the
             same filter as ignore patterns ("Name *.doc", "Path d1", or the paths of the files
             the size filter leaves out of its own tree)
  /backup    a one-way run of the synchronising profile that may change B only; unison runs with
             -noupdate, -nodeletion and -nocreation for A: it propagates what it would
             propagate towards B and leaves the rest for the next synchronisation
  /restore   the same the other way

and after it, sometimes, more user actions. After every run of the two the trees are compared:
every version (file contents; each version the model writes is unique) that unison keeps on
either side must still be somewhere in Dorvan's two sides (a kept conflict keeps both). A version
unison keeps and Dorvan lost is reported with the seed, the run after which it went missing, the
history of the paths that held it, and the whole sequence of the seed. The first loss ends the
seed: after it the two trees no longer start from the same state. With --minimise the steps of a
lossy seed are cut down by playing them again (only those on the paths concerned, then without
each step in turn) to the fewest that still lose a version, and written as a bash script that
plays them through dorvan7 alone (repro-seed-N.sh in the work folder).

A user's edit is written at least 3 s after the start of the last run (the profile's time
tolerance is 2 s in whole seconds), as a person's edit comes; files put back from an older copy
carry older stamps on purpose.

Exit status: 0 without losses (but those of the seeds given with --expect-loss), 1 with losses,
2 when a tool failed to run, 77 when unison is missing (a test runner reads that as skipped).
"""

import argparse
import concurrent.futures
import os
import random
import shutil
import subprocess
import sys
import time

# The paths the model's files may have: few, so that actions meet on the same file often.
POOL = ["f0.txt", "f1.txt", "f2.txt", "f3.doc", "f4.doc",
        "d1/g0.txt", "d1/g1.doc", "d1/g2.txt", "d2/h0.txt", "d2/h1.doc"]
FOLDERS = ["d1", "d2"]
OLD = 1709287200  # 2024-03-01 10:00 UTC: the stamps of the first tree
TOLERANCE_WAIT = 3.2  # seconds between a run's start and the next edit
RUN_TIMEOUT = 120


class ToolFailure(Exception):
    pass


def run(argv, env=None, timeout=RUN_TIMEOUT):
    proc = subprocess.run(argv, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=timeout)
    return proc.returncode, proc.stdout.decode("utf-8", "replace")


def read_tree(root):
    """{relative path: contents} of the files below root."""
    out = {}
    for d, _, files in os.walk(root):
        for name in files:
            path = os.path.join(d, name)
            if os.path.isfile(path) and not os.path.islink(path):
                with open(path, "rb") as f:
                    out[os.path.relpath(path, root)] = f.read()
    return out


def label(contents):
    """The version's name as the sequence shows it: "v12" for the model's versions."""
    head = contents.split(b" ", 3)
    return head[2].decode() if len(head) > 2 and head[0] == b"seed" else repr(contents[:20])


class Replica:
    """One tool's two sides."""

    def __init__(self, root):
        self.root = root
        self.sides = {"A": os.path.join(root, "A"), "B": os.path.join(root, "B")}
        for side in self.sides.values():
            os.makedirs(side)

    def path(self, side, rel):
        return os.path.join(self.sides[side], rel)

    def exists(self, side, rel):
        return os.path.isfile(self.path(side, rel))

    def size(self, side, rel):
        p = self.path(side, rel)
        return os.path.getsize(p) if os.path.isfile(p) else None

    def write(self, side, rel, contents, stamp_ns):
        """Writes the file in place (as an editor or "cp -p" over an existing file does) and
        sets its last-write time."""
        p = self.path(side, rel)
        os.makedirs(os.path.dirname(p), exist_ok=True)
        with open(p, "wb") as f:
            f.write(contents)
        os.utime(p, ns=(stamp_ns, stamp_ns))

    def delete(self, side, rel):
        if self.exists(side, rel):
            os.remove(self.path(side, rel))
            return True
        return False

    def rename(self, side, rel, to):
        """Renames as mv does: a file of the new name (there where the tools' trees differ) is
        replaced."""
        if not self.exists(side, rel):
            return False
        os.makedirs(os.path.dirname(self.path(side, to)), exist_ok=True)
        os.replace(self.path(side, rel), self.path(side, to))
        return True

    def trees(self):
        return {side: read_tree(root) for side, root in self.sides.items()}


class Dorvan:
    def __init__(self, args, root):
        self.args = args
        self.replica = Replica(os.path.join(root, "dorvan"))
        self.state = os.path.join(root, "dorvan-state")
        for sub in ("home", "config", "data", "cache", "run", "tmp"):
            os.makedirs(os.path.join(self.state, sub))
        os.chmod(os.path.join(self.state, "run"), 0o700)
        self.env = dict(os.environ, HOME=self.state + "/home", XDG_CONFIG_HOME=self.state + "/config",
                        XDG_DATA_HOME=self.state + "/data", XDG_CACHE_HOME=self.state + "/cache",
                        XDG_RUNTIME_DIR=self.state + "/run", TMPDIR=self.state + "/tmp",
                        QT_QPA_PLATFORM="offscreen",
                        DBUS_SYSTEM_BUS_ADDRESS="unix:path=" + self.state + "/no-system-bus")
        for var in ("DBUS_SESSION_BUS_ADDRESS", "XDG_CONFIG_DIRS", "XDG_DATA_DIRS", "DISPLAY", "WAYLAND_DISPLAY"):
            self.env.pop(var, None)
        settings = os.path.join(self.state, "data", "Talvek Development")
        os.makedirs(settings)
        with open(os.path.join(settings, "Drives.ini"), "w") as f:
            f.write("S: | %s\nD: | %s\n" % (self.replica.sides["A"], self.replica.sides["B"]))
        self.profile = os.path.join(self.state, "sync.dvp")
        self.log = os.path.join(self.state, "run.log")
        self.write_profile([])
        self.last_start = 0.0

    def write_profile(self, options):
        rc, out = run([self.args.profile_tool, "--profile", self.profile, "--log", self.log] + options, env=self.env)
        if rc != 0:
            raise ToolFailure("e2e_model_profile failed (%d): %s" % (rc, out[-500:]))

    def run(self, switch=None, options=None):
        """One run of the profile; the program's exit status."""
        if options:
            self.write_profile(options)
        self.last_start = time.time()
        argv = [self.args.program, "/mute"] + ([switch] if switch else []) + [self.profile]
        try:
            rc, out = run(argv, env=self.env)
        finally:
            if options:
                self.write_profile([])
        if rc not in (0, 1, 2):
            raise ToolFailure("dorvan7 ended with status %d: %s" % (rc, out[-500:]))
        return rc


class Unison:
    def __init__(self, root):
        self.replica = Replica(os.path.join(root, "unison"))
        self.env = dict(os.environ, UNISON=os.path.join(root, "unison-archive"))
        os.makedirs(self.env["UNISON"])

    def run(self, extra=None):
        a, b = self.replica.sides["A"], self.replica.sides["B"]
        argv = ["unison", a, b, "-batch", "-auto", "-times", "-confirmbigdel=false", "-ui", "text",
                "-silent"] + (extra or [])
        rc, out = run(argv, env=self.env)
        if rc not in (0, 1, 2):
            raise ToolFailure("unison ended with status %d: %s" % (rc, out[-800:]))
        return rc


class Seed:
    def __init__(self, args, seed, name=None):
        self.args = args
        self.seed = seed
        self.rng = random.Random(seed)
        self.root = os.path.join(args.work, name or "seed-%d" % seed)
        if os.path.lexists(self.root):
            shutil.rmtree(self.root)
        os.makedirs(self.root)
        self.dorvan = Dorvan(args, self.root)
        self.unison = Unison(self.root)
        self.replicas = (self.dorvan.replica, self.unison.replica)
        self.versions = 0
        self.history = {rel: [] for rel in POOL}  # path -> [(contents, stamp_ns)] ever written there
        self.sequence = []       # the steps, as text
        self.path_steps = {rel: [] for rel in POOL}  # path -> steps that touched it, with their index
        self.comparisons = 0     # paths compared
        self.checks = 0          # versions compared
        self.runs = 0
        self.notes = []
        self.loss = None
        self.left_different = 0  # paths Dorvan left different where unison made the sides equal
        self.agreed_at = {}      # path -> the last run after which unison's two sides agreed on it
        self.ops = []            # the operations of the steps, to replay them
        self.stamps = {}         # group -> the time a "now" stamp of that group was taken
        self.groups = 0

    # The model's files --------------------------------------------------------------------
    def new_contents(self, rel, size=None):
        """A version never written before, of a size that none of the path's present versions
        has (a change a size-and-time comparison can see whatever the stamps), or of `size`."""
        self.versions += 1
        taken = {r.size(s, rel) for r in self.replicas for s in ("A", "B")}
        while size is None:
            size = self.rng.randint(24, 96)
            if size in taken:
                size = None
        head = b"seed %d v%d " % (self.seed, self.versions)
        filler = bytes(self.rng.choice(b"abcdefghijklmnopqrstuvwxyz") for _ in range(size - len(head) - 1))
        return head + filler + b"\n"

    def step(self, text, paths=()):
        self.sequence.append(text)
        for rel in paths:
            self.path_steps[rel].append(len(self.sequence) - 1)

    def present(self, side, rel):
        """Whether the file is on that side of unison's tree: the actions are chosen from it, so
        that a seed makes the same sequence whatever Dorvan did."""
        return self.unison.replica.exists(side, rel)

    # Every step is an operation, kept so that a loss can be played again with fewer of them. A
    # stamp is ("fixed", ns) or ("now", group): the time when the group's first file is written.
    def do(self, op, text, paths):
        op.update(text=text, paths=list(paths))
        self.ops.append(op)
        self.step(text, paths)
        return self.apply(op)

    def stamp(self, stamp):
        if stamp[0] == "fixed":
            return stamp[1]
        if stamp[1] not in self.stamps:
            self.wait_for_tolerance()
            self.stamps[stamp[1]] = time.time_ns()
        return self.stamps[stamp[1]]

    def apply(self, op):
        """Does the operation on both tools' trees; for a run, True when a version is lost."""
        kind = op["op"]
        if kind == "write":
            stamp = self.stamp(op["stamp"])
            for r in self.replicas:
                r.write(op["side"], op["rel"], op["contents"], stamp)
        elif kind == "delete":
            for r in self.replicas:
                r.delete(op["side"], op["rel"])
        elif kind == "rename":
            for r in self.replicas:
                r.rename(op["side"], op["rel"], op["to"])
        else:
            return self.both_run(op)
        return False

    def now(self):
        self.groups += 1
        return ("now", self.groups)

    def write(self, side, rel, contents, stamp, text):
        self.history[rel].append((contents, stamp))
        self.do({"op": "write", "side": side, "rel": rel, "contents": contents, "stamp": stamp}, text, [rel])

    def edit(self, side, rel, verb=None):
        contents = self.new_contents(rel)
        verb = verb or ("edit" if self.present(side, rel) else "create")
        self.write(side, rel, contents, self.now(), "%s %s:%s (%s, %d bytes)"
                   % (verb, side, rel, label(contents), len(contents)))

    def delete(self, side, rel):
        self.do({"op": "delete", "side": side, "rel": rel}, "delete %s:%s" % (side, rel), [rel])

    def rename(self, side, rel, to):
        self.do({"op": "rename", "side": side, "rel": rel, "to": to},
                "rename %s:%s to %s (keeps its stamp)" % (side, rel, to), [rel, to])

    def restore(self, side, rel, how):
        """Puts back an older version of the path with an old stamp: its own ("cp -p" from an
        older copy) or an older date set afterwards ("touch -d")."""
        current = {self.read(r, s, rel) for r in self.replicas for s in ("A", "B")}
        older = [v for v in self.history[rel] if v[0] not in current]
        if not older:
            return False
        contents, stamp = self.rng.choice(older)
        if how == "touch -d":
            stamp = ("fixed", (OLD + self.rng.randint(86400, 300 * 86400)) * 10**9)
        when = time.strftime("%Y-%m-%d %H:%M:%S", time.gmtime(self.stamp(stamp) / 1e9))
        self.write(side, rel, contents, stamp, "put back %s:%s from an older copy (%s, %s, stamp %s)"
                   % (side, rel, label(contents), how, when))
        return True

    @staticmethod
    def read(replica, side, rel):
        p = replica.path(side, rel)
        if not os.path.isfile(p):
            return None
        with open(p, "rb") as f:
            return f.read()

    # Rounds -------------------------------------------------------------------------------
    def first_tree(self):
        """Old files on A, some of them copied to B with their stamps, sometimes one on B alone."""
        on_a = self.rng.sample(POOL, self.rng.randint(5, 8))
        for i, rel in enumerate(on_a):
            contents = self.new_contents(rel)
            stamp = ("fixed", (OLD + 60 * i) * 10**9)
            self.write("A", rel, contents, stamp, "first tree: A:%s (%s)" % (rel, label(contents)))
            if self.rng.random() < 0.3:
                self.write("B", rel, contents, stamp, "first tree: B:%s (%s, a copy)" % (rel, label(contents)))
        only_b = [rel for rel in POOL if rel not in on_a]
        if only_b and self.rng.random() < 0.5:
            rel = self.rng.choice(only_b)
            contents = self.new_contents(rel)
            self.write("B", rel, contents, ("fixed", (OLD + 3600) * 10**9),
                       "first tree: B:%s (%s)" % (rel, label(contents)))

    def wait_for_tolerance(self):
        """A person's edit comes seconds after the run: at least the time tolerance after it."""
        delay = self.dorvan.last_start + TOLERANCE_WAIT - time.time()
        if delay > 0:
            time.sleep(delay)

    def user_actions(self):
        count = self.rng.choice([0, 1, 2, 2, 3, 4])
        for _ in range(count):
            self.one_action()

    def one_action(self):
        rng = self.rng
        side = rng.choice("AB")
        other = "B" if side == "A" else "A"
        on_side = [rel for rel in POOL if self.present(side, rel)]
        absent = [rel for rel in POOL if not self.present(side, rel)]
        absent_both = [rel for rel in absent if not self.present(other, rel)]
        restorable = [rel for rel in POOL if self.history[rel]]
        both = [rel for rel in on_side if self.present(other, rel) and len(self.history[rel]) > 1]
        kinds = [("edit", 3.0 if on_side else 0), ("edit both", 2.0 if on_side else 0),
                 ("create", 1.5 if absent else 0), ("delete", 1.5 if on_side else 0),
                 ("rename", 1.0 if on_side and absent else 0), ("put back", 2.5 if restorable else 0),
                 ("put back against a new file", 1.0 if absent_both and restorable else 0),
                 ("put back against an edit", 1.0 if both and restorable else 0),
                 ("put back against a deletion", 1.0 if both and restorable else 0),
                 ("twins", 0.7 if absent_both else 0)]
        kind = rng.choices([k for k, _ in kinds], [w for _, w in kinds])[0]
        how = rng.choice(["cp -p", "touch -d"])
        if kind == "edit":
            self.edit(side, rng.choice(on_side))
        elif kind == "edit both":
            rel = rng.choice(on_side)
            self.edit(side, rel)
            self.edit(other, rel)
        elif kind == "create":
            self.edit(side, rng.choice(absent), "create")
        elif kind == "delete":
            self.delete(side, rng.choice(on_side))
        elif kind == "rename":
            self.rename(side, rng.choice(on_side), rng.choice(absent))
        elif kind == "put back":
            rel = rng.choice(restorable)
            if not self.restore(side, rel, how):
                self.edit(side, rel)
        elif kind == "twins":
            # New on both sides with the same size and stamp but other bytes: equal by size and
            # time, different versions all the same.
            rel = rng.choice(absent_both)
            first = self.new_contents(rel)
            second = self.new_contents(rel, len(first))
            stamp = self.now()
            for contents, where in ((first, side), (second, other)):
                self.write(where, rel, contents, stamp, "create %s:%s (%s, %d bytes, the same size and stamp on both sides)"
                           % (where, rel, label(contents), len(contents)))
        elif kind in ("put back against an edit", "put back against a deletion"):
            rel = rng.choice(both)
            if self.restore(side, rel, how):
                if kind.endswith("edit"):
                    self.edit(other, rel)
                else:
                    self.delete(other, rel)
        else:
            candidates = [rel for rel in absent_both if self.history[rel]]
            if not candidates:
                self.edit(side, rng.choice(absent))
                return
            rel = rng.choice(candidates)
            if self.restore(side, rel, how):
                self.edit(other, rel, "create")

    def between_run(self):
        """A filtered or one-way run; the step's text."""
        kind = self.rng.choice(["mask", "folder", "size", "/backup", "/restore"])
        if kind == "mask":
            return self.run_step("run with the exclude mask *.doc (unison: -ignore 'Name *.doc')",
                                 [rel for rel in POOL if rel.endswith(".doc")],
                                 options=["--exclude-files", "*.doc"], unison=["-ignore", "Name *.doc"])
        if kind == "folder":
            folder = self.rng.choice(FOLDERS)
            return self.run_step("run with the folder %s excluded (unison: -ignore 'Path %s')" % (folder, folder),
                                 [rel for rel in POOL if rel.startswith(folder + "/")],
                                 options=["--exclude-directory", "\\%s\\" % folder],
                                 unison=["-ignore", "Path " + folder])
        if kind == "size":
            sizes = sorted(s for s in (self.unison.replica.size(side, rel) for side in "AB" for rel in POOL) if s)
            limit = sizes[len(sizes) // 2] if sizes else 60
            # The pairs the size filter leaves out of unison's own tree: one side beyond the limit.
            left_out = [rel for rel in POOL
                        if any((self.unison.replica.size(side, rel) or 0) > limit for side in "AB")]
            ignore = []
            for rel in left_out:
                ignore += ["-ignore", "Path " + rel]
            return self.run_step("run with a size filter of at most %d bytes (unison: -ignore 'Path ...' for %s)"
                                 % (limit, ", ".join(left_out) or "nothing"), left_out,
                                 options=["--max-size", str(limit)], unison=ignore)
        keep = "A" if kind == "/backup" else "B"
        return self.run_step("one-way run %s of the synchronising profile (unison: -noupdate/-nodeletion/"
                             "-nocreation %s)" % (kind, keep), POOL, switch=kind, keep=keep)

    def run_step(self, text, paths, switch=None, options=None, unison=None, keep=None):
        return self.do({"op": "run", "switch": switch, "options": options, "unison": unison or [], "keep": keep},
                       text, paths)

    def both_run(self, op):
        rc = self.dorvan.run(op["switch"], op["options"])
        unison = list(op["unison"])
        if op["keep"]:
            root = self.unison.replica.sides[op["keep"]]
            unison += ["-noupdate", root, "-nodeletion", root, "-nocreation", root]
        urc = self.unison.run(unison)
        self.runs += 1
        if rc != 0:
            self.notes.append("step %d: dorvan7 ended with status %d" % (len(self.sequence), rc))
        if urc >= 2:
            self.notes.append("step %d: unison ended with status %d" % (len(self.sequence), urc))
        return self.compare()

    def sync(self, text="synchronisation"):
        return self.run_step(text, [])

    def compare(self):
        """Every version unison keeps is somewhere in Dorvan's tree; True when one is lost."""
        d, u = self.dorvan.replica.trees(), self.unison.replica.trees()
        paths = set().union(*(t.keys() for t in list(d.values()) + list(u.values())))
        self.comparisons += len(paths)
        kept = set(d["A"].values()) | set(d["B"].values())
        wanted = {}
        for side in "AB":
            for rel, contents in u[side].items():
                wanted.setdefault(contents, []).append("%s:%s" % (side, rel))
        self.checks += len(wanted)
        lost = {c: where for c, where in wanted.items() if c not in kept}
        for rel in paths:
            ua, ub, da, db = u["A"].get(rel), u["B"].get(rel), d["A"].get(rel), d["B"].get(rel)
            if ua is not None and ua == ub and (da != db):
                self.left_different += 1
        if lost:
            self.loss = {"step": len(self.sequence) - 1, "op": len(self.ops) - 1, "lost": lost, "dorvan": d,
                         "unison": u, "agreed at": dict(self.agreed_at)}
        for rel in POOL:
            if u["A"].get(rel) == u["B"].get(rel):
                self.agreed_at[rel] = len(self.sequence) - 1
        return bool(lost)

    def play(self):
        self.first_tree()
        if self.sync("first synchronisation"):
            return
        for rnd in range(1, self.args.rounds + 1):
            self.step("--- round %d" % rnd)
            self.user_actions()
            if self.rng.random() < 0.55:
                if self.between_run():
                    return
                if self.rng.random() < 0.4:
                    self.user_actions()
            if self.sync():
                return

    def play_ops(self, ops):
        """Plays recorded operations again, up to the first loss."""
        for op in ops:
            self.ops.append(op)
            self.step(op["text"], op["paths"])
            if self.apply(op):
                return

    def relevant_paths(self):
        """The paths that held a lost version, and those renamed into or out of them."""
        lost = set(self.loss["lost"])
        paths = {w.split(":", 1)[1] for where in self.loss["lost"].values() for w in where}
        paths |= {rel for rel in POOL if any(c in lost for c, _ in self.history[rel])}
        grown = True
        while grown:
            grown = False
            for op in self.ops:
                if op["op"] == "rename" and {op["rel"], op["to"]} & paths and not {op["rel"], op["to"]} <= paths:
                    paths |= {op["rel"], op["to"]}
                    grown = True
        return paths

    # The report ---------------------------------------------------------------------------
    def kind_of_loss(self, rel):
        """A short name for what the path went through since the last run after which unison's
        two sides agreed on it, to sum losses up by kind; the history says it in full."""
        end = self.loss["step"]
        start = self.loss["agreed at"].get(rel, 0)
        steps = [self.sequence[i] for i in self.path_steps[rel] if start < i <= end]
        kinds = []
        for prefix, name in (("one-way", "one-way run"), ("run with", "filtered run")):
            runs = [i for i in self.path_steps[rel] if start < i <= end and self.sequence[i].startswith(prefix)]
            if runs:
                # A synchronisation before it that left the sides different: a kept conflict.
                kept = any(self.sequence[i] == "synchronisation" for i in range(start + 1, runs[0]))
                kinds.append(name + (" over a kept conflict" if kept else " between"))
        # A file put back from an older copy, or renamed onto the path: an old stamp arrives.
        put_back = [s for s in steps if s.startswith("put back") or
                    (s.startswith("rename") and s.split(" to ")[1].split()[0] == rel)]
        if put_back:
            side = put_back[-1].split()[1 if put_back[-1].startswith("rename") else 2][0]
            other = "B" if side == "A" else "A"
            if any(s.startswith("create %s:" % other) for s in steps):
                kinds.append("old stamp put back on %s, new file on %s" % (side, other))
            elif any(s.startswith("edit %s:" % other) for s in steps):
                kinds.append("old stamp put back on %s, %s edited" % (side, other))
            elif any(s.startswith("delete %s:" % other) for s in steps):
                kinds.append("old stamp put back on %s, %s deleted" % (side, other))
            else:
                kinds.append("old stamp put back on %s, %s unchanged" % (side, other))
        if any("the same size and stamp" in s for s in steps):
            kinds.append("new on both sides with the same size and stamp")
        if not kinds:
            kinds.append("other: " + ("; ".join(steps) or "no step on the path since the last synchronisation"))
        return ", ".join(kinds)

    def loss_kinds(self):
        if not self.loss:
            return []
        out = []
        for contents, where in self.loss["lost"].items():
            rel = where[0].split(":", 1)[1]
            out.append(self.kind_of_loss(rel))
        return out

    def report(self):
        if not self.loss:
            return ""
        lines = ["LOSS seed %d after step %d (%s): %s" % (self.seed, self.loss["step"] + 1,
                                                             self.sequence[self.loss["step"]],
                                                             "; ".join(sorted(set(self.loss_kinds()))))]
        touched = set()
        for contents, where in sorted(self.loss["lost"].items(), key=lambda kv: kv[1]):
            lines.append("  %s (unison keeps it at %s) is nowhere in Dorvan's tree" % (label(contents), ", ".join(where)))
            touched.update(w.split(":", 1)[1] for w in where)
            for rel in POOL:
                if any(c == contents for c, _ in self.history[rel]):
                    touched.add(rel)
        for rel in sorted(touched):
            if rel not in self.path_steps:
                continue
            lines.append("  history of %s:" % rel)
            marks = set(self.path_steps[rel]) | {i for i, s in enumerate(self.sequence) if s.startswith("---")
                                                  or "synchronisation" in s}
            for i in sorted(marks):
                if i <= self.loss["step"]:
                    lines.append("    %2d. %s" % (i + 1, self.sequence[i]))
            for who, trees in (("dorvan", self.loss["dorvan"]), ("unison", self.loss["unison"])):
                lines.append("    now %s: A %s, B %s" % (who, label(trees["A"][rel]) if rel in trees["A"] else "-",
                                                          label(trees["B"][rel]) if rel in trees["B"] else "-"))
        if self.args.full_sequence:
            lines.append("  whole sequence:")
            lines += ["    %2d. %s" % (i + 1, s) for i, s in enumerate(self.sequence[:self.loss["step"] + 1])]
        return "\n".join(lines)


def minimise(args, original):
    """The fewest operations of a lossy seed that still lose a version, found by playing them
    again: first only those on the paths concerned (and every run), then without each
    operation in turn, from the last."""
    tries = [0]

    def lossy(ops):
        tries[0] += 1
        s = Seed(args, original.seed, "seed-%d-min-%d" % (original.seed, tries[0]))
        try:
            s.play_ops(ops)
        finally:
            shutil.rmtree(s.root, ignore_errors=True)
        return s.loss is not None

    ops = original.ops[:original.loss["op"] + 1]
    paths = original.relevant_paths()
    candidate = [op for op in ops if op["op"] == "run" or set(op["paths"]) & paths]
    if not lossy(candidate):
        candidate = ops
    i = len(candidate) - 2
    while i >= 0:
        trial = candidate[:i] + candidate[i + 1:]
        if lossy(trial):
            candidate = trial
        i -= 1
    return candidate


def shell_quote(text):
    return "'" + text.replace("'", "'\\''") + "'"


def shell_script(seed, ops, lost):
    """A reproduction through the real program alone: a bash script that plays the operations
    with dorvan7 and tells whether the versions that unison keeps are still there."""
    out = ["#!/bin/bash",
           "# Seed %d of tests/e2e/sync_model.py, the fewest steps that still lose a version." % seed,
           "# usage: repro.sh BUILD_FOLDER (with app/dorvan7 and tests/e2e_model_profile)",
           "set -u",
           'BUILD=$(cd "${1:-build}" && pwd); W=$(mktemp -d); S=$W/state; A=$W/A; B=$W/B',
           'mkdir -p "$A" "$B" "$S"/home "$S"/config "$S"/cache "$S"/run "$S"/tmp "$S/data/Talvek Development"',
           'chmod 700 "$S/run"',
           "export HOME=$S/home XDG_CONFIG_HOME=$S/config XDG_DATA_HOME=$S/data XDG_CACHE_HOME=$S/cache \\",
           "       XDG_RUNTIME_DIR=$S/run TMPDIR=$S/tmp QT_QPA_PLATFORM=offscreen",
           "printf 'S: | %s\\nD: | %s\\n' \"$A\" \"$B\" > \"$S/data/Talvek Development/Drives.ini\"",
           'profile() { "$BUILD/tests/e2e_model_profile" --profile "$S/sync.dvp" --log "$S/run.log" "$@"; }',
           "LAST=0",
           "# A run of the synchronising profile: a switch (or none) and the filter for this run only.",
           'run() { local sw=$1; shift; profile "$@"; LAST=$(date +%s.%N)',
           '        "$BUILD/app/dorvan7" /mute $sw "$S/sync.dvp"; echo "run ${sw:-(sync)} $*: exit $?"; profile; }',
           "# A person's edit comes at least 3 s after the start of the last run.",
           "now() { while awk -v t=\"$(date +%s.%N)\" -v l=\"$LAST\" 'BEGIN { exit !(t < l + 3.2) }'; do sleep 0.2; done",
           "        date +%s.%N; }",
           'put() { mkdir -p "$(dirname "$1")"; printf \'%s\\n\' "$2" > "$1"; touch -d "@$3" "$1"; }',
           "check() { if grep -rqxF -- \"$2\" \"$A\" \"$B\"; then echo \"$1 kept\"; else echo \"$1 LOST\"; fi; }",
           "profile"]
    named = set()
    for op in ops:
        out.append("# " + op["text"])
        if op["op"] == "write":
            stamp = op["stamp"]
            if stamp[0] == "fixed":
                when = "%d.%09d" % divmod(stamp[1], 10**9)
            else:
                if stamp[1] not in named:
                    named.add(stamp[1])
                    out.append("T%d=$(now)" % stamp[1])
                when = "$T%d" % stamp[1]
            out.append('put "$%s/%s" %s %s' % (op["side"], op["rel"],
                                               shell_quote(op["contents"].decode().rstrip("\n")), when))
        elif op["op"] == "delete":
            out.append('rm -f "$%s/%s"' % (op["side"], op["rel"]))
        elif op["op"] == "rename":
            out.append('mkdir -p "$(dirname "$%s/%s")"; mv -f "$%s/%s" "$%s/%s"'
                       % (op["side"], op["to"], op["side"], op["rel"], op["side"], op["to"]))
        else:
            out.append("run %s%s" % (shell_quote(op["switch"] or ""),
                                     "".join(" " + shell_quote(o) for o in (op["options"] or []))))
    out.append("# unison keeps these versions:")
    for contents, where in sorted(lost.items(), key=lambda kv: kv[1]):
        out.append("check %s %s  # unison: %s" % (label(contents), shell_quote(contents.decode().rstrip("\n")),
                                                 ", ".join(where)))
    return "\n".join(out) + "\n"


def play_seed(args, seed):
    s = Seed(args, seed)
    try:
        s.play()
    except (ToolFailure, subprocess.TimeoutExpired, OSError) as e:
        return {"seed": seed, "failure": str(e), "sequence": s.sequence}
    finally:
        if not args.keep and not s.loss:
            shutil.rmtree(s.root, ignore_errors=True)
    repro = None
    if s.loss and args.minimise and seed in args.minimise_seeds:
        ops = minimise(args, s)
        repro = os.path.join(args.work, "repro-seed-%d.sh" % seed)
        with open(repro, "w") as f:
            f.write(shell_script(seed, ops, s.loss["lost"]))
        os.chmod(repro, 0o755)
    return {"seed": seed, "repro": repro, "loss": bool(s.loss), "report": s.report(), "comparisons": s.comparisons,
            "checks": s.checks, "runs": s.runs, "kinds": s.loss_kinds(), "notes": s.notes, "left_different": s.left_different}


def parse_seeds(text):
    seeds = []
    for part in text.split(","):
        if "-" in part:
            lo, hi = part.split("-", 1)
            seeds += range(int(lo), int(hi) + 1)
        elif part:
            seeds.append(int(part))
    return seeds


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--program", required=True, help="the built dorvan7")
    ap.add_argument("--profile-tool", required=True, help="the built e2e_model_profile")
    ap.add_argument("--seeds", default="1-20", help="e.g. 1-100 or 3,7,9")
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--work", default=os.path.join(os.environ.get("TMPDIR", "/tmp"), "dorvan-sync-model"))
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--keep", action="store_true", help="keep the trees of seeds without a loss too")
    ap.add_argument("--full-sequence", action="store_true", help="print each lossy seed's whole sequence")
    ap.add_argument("--expect-loss", default="",
                    help="seeds known to lose a version with this build: their losses are reported, not failed")
    ap.add_argument("--minimise", default="", help="seeds (or \"all\") whose loss is cut down to the fewest "
                    "steps and written as a bash reproduction, repro-seed-N.sh in the work folder")
    args = ap.parse_args()
    if shutil.which("unison") is None:
        print("sync_model: unison is missing (Debian package unison): skipped")
        return 77
    args.work = os.path.abspath(args.work)
    os.makedirs(args.work, exist_ok=True)
    seeds = parse_seeds(args.seeds)
    args.minimise_seeds = set(seeds) if args.minimise == "all" else set(parse_seeds(args.minimise))
    results = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        for result in pool.map(lambda s: play_seed(args, s), seeds):
            results.append(result)
            if result.get("report"):
                print(result["report"], flush=True)
            if result.get("repro"):
                print("  the fewest steps, through dorvan7 alone: %s" % result["repro"], flush=True)
            if result.get("failure"):
                print("FAILURE seed %d: %s" % (result["seed"], result["failure"]), flush=True)
    done = [r for r in results if "failure" not in r]
    losses = [r for r in done if r["loss"]]
    failures = [r for r in results if "failure" in r]
    notes = [n for r in done for n in r["notes"]]
    print("sync_model: %d seeds, %d rounds each, %d runs of each tool, %d path comparisons, %d version checks, "
          "%d seeds with a lost version, %d tool failures, %d paths left different where unison made the sides "
          "equal, %d runs of dorvan7 with a status other than 0"
          % (len(results), args.rounds, sum(r["runs"] for r in done), sum(r["comparisons"] for r in done),
             sum(r["checks"] for r in done), len(losses), len(failures),
             sum(r["left_different"] for r in done), sum(1 for n in notes if "dorvan7" in n)))
    if losses:
        print("sync_model: seeds with a loss: %s" % ", ".join(str(r["seed"]) for r in losses))
        kinds = {}
        for r in losses:
            for kind in set(r["kinds"]):
                kinds.setdefault(kind, []).append(r["seed"])
        for kind, which in sorted(kinds.items(), key=lambda kv: -len(kv[1])):
            print("  %3d seeds: %s (e.g. seeds %s)" % (len(which), kind, ", ".join(map(str, which[:6]))))
    expected = set(parse_seeds(args.expect_loss))
    if expected:
        print("sync_model: losses expected for seeds %s" % ", ".join(map(str, sorted(expected))))
        for r in done:
            if r["seed"] in expected and not r["loss"]:
                print("sync_model: seed %d keeps every version now: take it off --expect-loss" % r["seed"])
    if failures:
        return 2
    return 1 if any(r["seed"] not in expected for r in losses) else 0


if __name__ == "__main__":
    sys.exit(main())
