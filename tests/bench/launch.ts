// ./dev bench, game launch: with the version already installed, the pages' command sequence from the
// version list to the game's first line on the page, against the run of an empty Java program; then
// a game printing 100,000 lines, every one of which must arrive, in order. Prints one JSON line of
// figures.

import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { performance } from 'node:perf_hooks';
import { gameWorld } from '../support/doubles/game-files.js';
import { startDoubles } from '../support/doubles/server.js';
import { installGame, readVersion, startGameSession, writeFile } from '../support/game';
import { installStandIn, testJava, useTestJava } from '../support/stand-in-game';

const lineCount = 100_000;
const rounds = 5;

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)]!;
}

const printLines = `java.io.PrintStream out = new java.io.PrintStream(new java.io.BufferedOutputStream(System.out, 1 << 16), false, "UTF-8");
     for (int i = 0; i < ${lineCount}; i++) out.println("line " + i);
     out.flush();`;

// A program on the same JVM, started and run to its end with its output read through a pipe.
function javaSeconds(body: string): number {
  const work = mkdtempSync(path.join(tmpdir(), 'pellisar-reference-java-'));
  try {
    writeFile(
      path.join(work, 'Reference.java'),
      `public class Reference { public static void main(String[] a) throws Exception { ${body} } }`,
    );
    execFileSync('javac', ['-d', work, path.join(work, 'Reference.java')]);
    const times: number[] = [];
    for (let round = 0; round < rounds; round++) {
      const start = performance.now();
      execFileSync(testJava(), ['-cp', work, 'Reference'], { maxBuffer: 1 << 28 });
      times.push((performance.now() - start) / 1000);
    }
    return median(times);
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
}

const doubles = await startDoubles();
const session = await startGameSession(doubles, gameWorld());
try {
  const { launcher } = session;
  const versionId = await installGame(launcher, '1.20.1');
  const instanceId = await launcher.invoke<string>('create_instance', {
    name: 'Bench',
    gameVersion: '1.20.1',
    loader: 'vanilla',
    loaderVersion: '',
    icon: null,
  });
  const mainClass = (readVersion(session, versionId) as { mainClass: string }).mainClass;
  await useTestJava(session);
  const launchArgs = {
    instanceId,
    versionId,
    username: 'Bench',
    uuid: '00000000-0000-0000-0000-000000000001',
    token: 'bench-token',
    accType: 'offline',
    serverIp: '',
    worldName: null,
  };

  // launch_game answers once the process exists, before its JVM has even loaded a class: the game
  // has started when its first line reaches the page.
  installStandIn(session, '1.20.1', mainClass, 'System.out.println("started");');
  const sequence: number[] = [];
  for (let round = 0; round < rounds; round++) {
    const from = launcher.events.items.length;
    const printed = launcher.nextEvent(`log_${instanceId}`, from);
    const exited = launcher.nextEvent(`exit_${instanceId}`, from);
    const start = performance.now();
    await installGame(launcher, '1.20.1');
    await launcher.invoke('launch_game', launchArgs);
    await printed;
    sequence.push((performance.now() - start) / 1000);
    await exited;
  }

  // As many rounds as the reference has, and the same middle one of them: a single run moves by a
  // tenth of a second with whatever else the machine does.
  installStandIn(session, '1.20.1', mainClass, printLines);
  const linesRounds: number[] = [];
  let lines: string[] = [];
  let inOrder = true;
  for (let round = 0; round < rounds; round++) {
    const from = launcher.events.items.length;
    const exited = launcher.nextEvent(`exit_${instanceId}`, from);
    const start = performance.now();
    await launcher.invoke('launch_game', launchArgs);
    await exited;
    linesRounds.push((performance.now() - start) / 1000);
    lines = launcher.events.items
      .slice(from)
      .filter((event) => event.event === `log_${instanceId}`)
      .map((event) => event.payload as string);
    inOrder &&= lines.length === lineCount && lines.every((line, index) => line === `line ${index}`);
  }
  const linesSeconds = median(linesRounds);

  console.log(
    JSON.stringify({
      sequence: median(sequence),
      emptyJava: javaSeconds(''),
      linesJava: javaSeconds(printLines),
      linesSeconds,
      lines: lines.length,
      inOrder,
    }),
  );
} finally {
  await session.dispose();
  await doubles.close();
}
