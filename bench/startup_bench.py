#!/usr/bin/env python3
"""Start-up time and idle memory of ZORBIT against a bare QWebEngineView
program showing the same loopback portal page, in the same run.

Time: from process start until the window is visible and the page has
reported itself loaded. Memory: resident size once idle, of the program's
own process and of it with its engine processes.
Usage: startup_bench.py <build dir> [runs]"""

import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "gui"))
import zorbit_desktop as zd  # noqa: E402


def rss_kib(pid):
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def tree_rss_kib(pid):
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open("/proc/%s/stat" % entry) as f:
                    ppid = int(f.read().rsplit(")", 1)[1].split()[1])
                children.setdefault(ppid, []).append(int(entry))
            except OSError:
                pass
    total, stack = 0, [pid]
    while stack:
        current = stack.pop()
        total += rss_kib(current)
        stack.extend(children.get(current, []))
    return total


def run_once(desktop, argv, window_name, marker):
    desktop.portal.hits.clear()
    start = time.monotonic()
    process = desktop._spawn(argv, cwd=desktop.root)
    def shown():
        if window_name:
            return desktop.visible_windows(window_name)
        return desktop.xdotool("search", "--onlyvisible", "--pid", str(process.pid), check=False).split()
    zd.wait_until(lambda: marker in desktop.portal.hits and shown(), 60, 0.01)
    elapsed = time.monotonic() - start
    time.sleep(4)
    memory = (rss_kib(process.pid), tree_rss_kib(process.pid))
    os.killpg(process.pid, 9)
    process.wait()
    time.sleep(0.5)
    return elapsed, memory


def main():
    build = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    desktop = zd.Desktop(build)
    try:
        bare = [os.path.join(build, "bench", "zorbit_bare_webview"), "http://127.0.0.1:%d/portal.html" % zd.PORTAL_PORT]
        zorbit = [os.path.join(desktop.program_dir, "ZORBIT")]
        results = {"ZORBIT": [], "bare": []}
        marker = "/loaded?/portal.html"
        for _ in range(runs):
            results["bare"].append(run_once(desktop, bare, None, marker))
            results["ZORBIT"].append(run_once(desktop, zorbit, "^%s$" % zd.WINDOW_TITLE, marker))
        summary = {}
        for name, values in results.items():
            times = [t for t, _ in values]
            own = statistics.median(m[0] for _, m in values) / 1024
            tree = statistics.median(m[1] for _, m in values) / 1024
            summary[name] = (statistics.median(times), own, tree)
            print("%-7s start-up median %.3f s (runs: %s)  resident idle: own %.1f MiB, with engine %.1f MiB"
                  % (name, summary[name][0], " ".join("%.3f" % t for t in times), own, tree))
        ratio = summary["ZORBIT"][0] / summary["bare"][0]
        print("time ratio ZORBIT/bare: %.2f (goal <= 1.20)" % ratio)
        print("memory difference with engine: %+.1f MiB (goal <= 30)" % (summary["ZORBIT"][2] - summary["bare"][2]))
    finally:
        desktop.close()


if __name__ == "__main__":
    main()
