#!/usr/bin/env python3
"""Start-up and memory of the launcher's window against a bare WebKitGTK window with a one-line page.

    shell_driver.py LAUNCHER BARE_WINDOW [RUNS]

Run under an X server. Each program starts RUNS times, taking turns, each time on a fresh home folder.
A run lasts from the process start to the page's console line saying it was drawn (which also says how
much of that the page itself took, from the start of its load); memory at rest is
the resident size of the program and all its processes once it has stopped changing: resident, not
proportional, since the proportional share of the browser view's libraries falls whenever other
programs on the machine map them too. Prints one JSON line with the medians.
"""

import json
import os
import re
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time


def tree(root: int) -> list[int]:
    children: dict[int, list[int]] = {}
    for entry in os.listdir('/proc'):
        if not entry.isdigit():
            continue
        try:
            with open(f'/proc/{entry}/stat') as stat:
                parent = int(stat.read().rsplit(')', 1)[1].split()[1])
        except (OSError, IndexError, ValueError):
            continue
        children.setdefault(parent, []).append(int(entry))
    found, waiting = [], [root]
    while waiting:
        pid = waiting.pop()
        found.append(pid)
        waiting.extend(children.get(pid, []))
    return found


def rss_kib(pids: list[int]) -> int:
    total = 0
    for pid in pids:
        try:
            with open(f'/proc/{pid}/smaps_rollup') as rollup:
                total += next(int(line.split()[1]) for line in rollup if line.startswith('Rss:'))
        except (OSError, StopIteration):
            pass
    return total


def at_rest(root: int) -> int:
    """The memory of the tree once five samples in a row, a fifth of a second apart, agree within 1 %."""
    samples: list[int] = []
    deadline = time.monotonic() + 20
    while time.monotonic() < deadline:
        samples.append(rss_kib(tree(root)))
        recent = samples[-5:]
        if len(recent) == 5 and max(recent) - min(recent) <= max(recent) / 100:
            break
        time.sleep(0.2)
    return samples[-1]


def start_drawn(program: str, home: str) -> tuple[subprocess.Popen, float]:
    """Starts `program` on the home folder `home` and returns once its page says it was drawn, with the
    milliseconds the page says it took."""
    env = dict(os.environ, HOME=home, XDG_DATA_HOME=f'{home}/data', XDG_CONFIG_HOME=f'{home}/config',
               XDG_CACHE_HOME=f'{home}/cache', XDG_STATE_HOME=f'{home}/state', GSETTINGS_BACKEND='memory',
               PELLISAR_PAGE_CONSOLE='1')
    # The browser view writes the page's console to standard error, unbuffered.
    process = subprocess.Popen([program], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                               start_new_session=True, text=True, errors='replace')
    for line in process.stderr:
        if 'CONSOLE' in line and 'drawn' in line:
            page_ms = float(re.search(r'drawn after (\d+) ms', line).group(1))
            break
    else:
        stop(process)
        raise SystemExit(f'{program} ended before its page was drawn')
    # Whatever else it writes must not fill the pipe and stall it while it is measured.
    threading.Thread(target=process.stderr.read, daemon=True).start()
    return process, page_ms


def stop(process: subprocess.Popen) -> None:
    os.killpg(process.pid, signal.SIGTERM)
    process.wait()


def run(program: str) -> tuple[float, int, float]:
    with tempfile.TemporaryDirectory(prefix='pellisar-bench-shell-') as home:
        started = time.monotonic()
        process, page_ms = start_drawn(program, home)
        try:
            seconds = time.monotonic() - started
            memory = at_rest(process.pid)
        finally:
            stop(process)
        return seconds, memory, page_ms


def main() -> None:
    ours, reference = sys.argv[1], sys.argv[2]
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    results: dict[str, list[tuple[float, int, float]]] = {ours: [], reference: []}
    run(reference)  # The first start of all warms the system's caches for both.
    for _ in range(runs):
        for program in (ours, reference):
            results[program].append(run(program))
    median = lambda program, at: statistics.median(result[at] for result in results[program])
    print(json.dumps({'ours': median(ours, 0), 'reference': median(reference, 0),
                      'oursKib': int(median(ours, 1)), 'referenceKib': int(median(reference, 1)),
                      'oursPageMs': median(ours, 2), 'referencePageMs': median(reference, 2)}))


if __name__ == '__main__':
    main()
