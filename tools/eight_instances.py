#!/usr/bin/env python3
"""Eight `qelvo-pilot instance` processes sharing one run directory, and a controller sending them
random hide and show commands through "zh.ini" for a while. Prints what became of the commands:

  sent         command values the controller wrote
  carried out  commands an instance carried out (each moves its window: the controller sends hide
               and show in turn to each instance, so every one carried out is a move)
  doubled      command values that came back after their acknowledgement (another writer's stale
               copy of the file), so the instance carries the command out again
  lost         commands sent but never carried out (a writer's stale copy undid the controller's)

Usage: tools/eight_instances.py [--binary build/qelvo-pilot] [--seconds 60] [--instances 8]
                                [--controller-lock] [--seed N]
--controller-lock makes the controller take "zh.ini.lock" around its own writes, as the README
advises controllers to do.
"""
import argparse
import fcntl
import os
import random
import shutil
import subprocess
import sys
import tempfile
import threading
import time

HIDE, SHOW, DESTROY, ACK = "隐藏", "显示", "销毁", "未知"


def read_ini(path):
    """{section: {key: value}}, first occurrence wins, as the program reads."""
    try:
        with open(path, "rb") as f:
            text = f.read().decode("gbk", errors="replace")
    except FileNotFoundError:
        return {}
    out, section = {}, None
    for line in text.splitlines():
        t = line.strip()
        if t.startswith("[") and "]" in t:
            name = t[1:t.rindex("]")].strip()
            section = None if name in out else name
            if section is not None:
                out[section] = {}
        elif section is not None and "=" in t:
            k, v = t.split("=", 1)
            out[section].setdefault(k.strip(), v.strip())
    return out


def write_ini_value(path, section, key, value, lock):
    """A controller's write: read, change one value, write a copy and rename it over the file."""
    lock_fd = None
    if lock:
        lock_fd = os.open(path + ".lock", os.O_RDWR | os.O_CREAT, 0o666)
        fcntl.flock(lock_fd, fcntl.LOCK_EX)
    try:
        try:
            with open(path, "rb") as f:
                lines = f.read().decode("gbk").split("\r\n")
        except FileNotFoundError:
            lines = []
        if lines and lines[-1] == "":
            lines.pop()
        start = next((i for i, l in enumerate(lines) if l.strip() == "[" + section + "]"), None)
        if start is None:
            lines += ["[" + section + "]", key + "=" + value]
        else:
            end = next((i for i in range(start + 1, len(lines)) if lines[i].startswith("[")),
                       len(lines))
            at = next((i for i in range(start + 1, end) if lines[i].split("=", 1)[0].strip() == key),
                      None)
            if at is None:
                lines.insert(end, key + "=" + value)
            else:
                lines[at] = key + "=" + value
        tmp = path + ".ctl%d.tmp" % os.getpid()
        with open(tmp, "wb") as f:
            f.write(("\r\n".join(lines) + "\r\n").encode("gbk"))
        os.rename(tmp, path)
    finally:
        if lock_fd is not None:
            fcntl.flock(lock_fd, fcntl.LOCK_UN)
            os.close(lock_fd)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--binary", default="build/qelvo-pilot")
    ap.add_argument("--seconds", type=float, default=60)
    ap.add_argument("--instances", type=int, default=8)
    ap.add_argument("--controller-lock", action="store_true")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--interval", type=float, default=0.02, help="seconds between commands")
    args = ap.parse_args()
    rng = random.Random(args.seed)
    run_dir = tempfile.mkdtemp(prefix="qelvo-eight-")
    zh, pz = os.path.join(run_dir, "zh.ini"), os.path.join(run_dir, "pz.ini")
    names = ["w%d" % (i + 1) for i in range(args.instances)]
    procs, moves, lock = [], {n: 0 for n in names}, threading.Lock()

    def watch(name, stream):
        for line in stream:
            if line.startswith(b"position\t"):
                with lock:
                    moves[name] += 1

    try:
        # One at a time: "当前窗口" names the instance that starts next.
        for name in names:
            write_ini_value(pz, "qbpz", "登录进度", "等待", args.controller_lock)
            write_ini_value(pz, "qbpz", "当前窗口", name, args.controller_lock)
            p = subprocess.Popen([args.binary, "instance", "--run-dir", run_dir],
                                 stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
            procs.append(p)
            threading.Thread(target=watch, args=(name, p.stderr), daemon=True).start()
            deadline = time.time() + 20
            while read_ini(pz).get("qbpz", {}).get("登录进度") != "登陆完成":
                if time.time() > deadline:
                    sys.exit("instance %s did not start: %r" % (name, read_ini(pz)))
                time.sleep(0.02)

        sent = 0
        shown = {n: True for n in names}  # the state the controller asked for last
        written = {}  # (name, key) -> times the controller wrote the command value
        doubled = 0
        last = {}  # (name, key) -> value last seen
        end = time.time() + args.seconds
        next_command = time.time()
        while time.time() < end:
            now = time.time()
            if now >= next_command:
                next_command = now + args.interval
                name = rng.choice(names)
                key = SHOW if not shown[name] else HIDE
                other = HIDE if key == SHOW else SHOW
                values = read_ini(zh).get(name, {})
                # One command per instance in flight: the last one must be acknowledged first.
                if values.get(key, ACK) == ACK and values.get(other, ACK) == ACK:
                    write_ini_value(zh, name, key, key, args.controller_lock)
                    written[(name, key)] = written.get((name, key), 0) + 1
                    shown[name] = key == SHOW
                    sent += 1
            # A command value that comes back after its acknowledgement without a controller
            # write is doubled.
            state = read_ini(zh)
            for name in names:
                for key in (HIDE, SHOW):
                    v = state.get(name, {}).get(key, ACK)
                    before = last.get((name, key), ACK)
                    if before == ACK and v == key:
                        if written.get((name, key), 0) > 0:
                            written[(name, key)] -= 1
                        else:
                            doubled += 1
                    last[(name, key)] = v
            time.sleep(0.005)
        time.sleep(2)  # the last commands are carried out
        with lock:
            carried = sum(moves.values())
        lost = max(0, sent - carried)
        print("instances %d, %.0f s, controller lock %s: sent %d, carried out %d, doubled %d, "
              "lost %d" % (args.instances, args.seconds, "yes" if args.controller_lock else "no",
                           sent, carried, doubled, lost))
    finally:
        for name in names:
            try:
                write_ini_value(zh, name, DESTROY, DESTROY, args.controller_lock)
            except OSError:
                pass
        for p in procs:
            try:
                p.wait(timeout=5)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()
        shutil.rmtree(run_dir, ignore_errors=True)


if __name__ == "__main__":
    main()
