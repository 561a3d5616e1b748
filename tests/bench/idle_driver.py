#!/usr/bin/env python3
"""The CPU that a window uses at rest: the launcher with reduced motion on, against a bare WebKitGTK
window with a one-line page.

    idle_driver.py LAUNCHER BARE_WINDOW [SECONDS]

Run under an X server. Each program starts on a fresh home folder and is left alone until its page is
drawn and its memory has settled; then the CPU time of all its processes (the program and the browser
view's web and network processes) is read from /proc over SECONDS (30 by default). Prints one JSON line
with each as a percentage of one core.
"""

import json
import os
import subprocess
import sys
import tempfile
import time

from shell_driver import at_rest, start_drawn, stop, tree

TICKS = os.sysconf('SC_CLK_TCK')


def cpu_ticks(pids: list[int]) -> dict[int, int]:
    """User and system time of each process that is still there."""
    ticks = {}
    for pid in pids:
        try:
            with open(f'/proc/{pid}/stat') as stat:
                fields = stat.read().rsplit(')', 1)[1].split()
        except OSError:
            continue
        ticks[pid] = int(fields[11]) + int(fields[12])
    return ticks


def idle_percent(program: str, seconds: float, settings: str | None) -> float:
    with tempfile.TemporaryDirectory(prefix='pellisar-bench-idle-') as home:
        if settings is not None:
            os.makedirs(f'{home}/data/Pellisar')
            with open(f'{home}/data/Pellisar/settings.json', 'w') as file:
                file.write(settings)
        process, _ = start_drawn(program, home)
        try:
            at_rest(process.pid)
            before = cpu_ticks(tree(process.pid))
            started = time.monotonic()
            time.sleep(seconds)  # the measured span itself, not a wait for anything
            after = cpu_ticks(tree(process.pid))
            elapsed = time.monotonic() - started
        finally:
            stop(process)
    # A process that started during the span counts whole; one that ended counts what it had used.
    used = sum(after.get(pid, before.get(pid, 0)) - before.get(pid, 0) for pid in set(before) | set(after))
    return 100 * used / TICKS / elapsed


def reduced_motion_settings(launcher: str) -> str:
    """The launcher's own default settings with reduced motion on: a file that lacks a required key
    reads as the defaults as a whole, reduced motion off."""
    headless = os.path.join(os.path.dirname(launcher), 'pellisar-launcher-headless')
    with tempfile.TemporaryDirectory(prefix='pellisar-bench-idle-') as home:
        env = dict(os.environ, HOME=home, XDG_DATA_HOME=f'{home}/data', XDG_CONFIG_HOME=f'{home}/config')
        answer = subprocess.run([headless], input='{"id":1,"command":"load_settings","args":{}}\n', env=env,
                                capture_output=True, text=True, timeout=60, check=True).stdout
    settings = json.loads(answer.splitlines()[0])['result']
    return json.dumps({**settings, 'reduce_motion': True})


def main() -> None:
    ours, reference = sys.argv[1], sys.argv[2]
    seconds = float(sys.argv[3]) if len(sys.argv) > 3 else 30
    reference_percent = idle_percent(reference, seconds, None)
    ours_percent = idle_percent(ours, seconds, reduced_motion_settings(ours))
    print(json.dumps({'ours': round(ours_percent, 3), 'reference': round(reference_percent, 3)}))


if __name__ == '__main__':
    main()
