// The game's stand-in: a small Java class compiled into the client jar under the record's main class,
// started by a real JVM through the launch.

import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { dataFile, writeFile, type GameSession } from './game';
import { backendPath } from './headless';

/** Compiles `body` as the main method of `mainClass` into versions/<jarId>/<jarId>.jar. */
export function installStandIn(session: GameSession, jarId: string, mainClass: string, body: string): void {
  writeFile(dataFile(session, 'versions', jarId, `${jarId}.jar`), standInJar(mainClass, body));
}

/** A jar whose `mainClass` runs `body` as its main method. */
export function standInJar(mainClass: string, body: string): Buffer {
  const dot = mainClass.lastIndexOf('.');
  const source = `package ${mainClass.slice(0, dot)};
public class ${mainClass.slice(dot + 1)} {
  public static void main(String[] args) throws Exception {
${body}
  }
}
`;
  return compiledJar(mainClass, source);
}

/** A Java agent that prints "AGENT:" and its argument when the JVM loads it, before the game starts. */
export function agentJar(): Buffer {
  return compiledJar(
    'Agent',
    'public class Agent { public static void premain(String a) { System.out.println("AGENT:" + a); } }',
    'Premain-Class: Agent\n',
  );
}

function compiledJar(className: string, source: string, manifest?: string): Buffer {
  const work = mkdtempSync(path.join(tmpdir(), 'pellisar-stand-in-'));
  try {
    const file = path.join(work, 'src', ...className.split('.')) + '.java';
    writeFile(file, source);
    execFileSync('javac', ['--release', '8', '-d', path.join(work, 'classes'), file], { stdio: 'pipe' });
    const jar = path.join(work, 'game.jar');
    const classes = ['-C', path.join(work, 'classes'), '.'];
    if (manifest === undefined) execFileSync('jar', ['cf', jar, ...classes]);
    else {
      writeFile(path.join(work, 'manifest.txt'), manifest);
      execFileSync('jar', ['cfm', jar, path.join(work, 'manifest.txt'), ...classes]);
    }
    return readFileSync(jar);
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
}

/**
 * The Java the stand-in runs on: PELLISAR_TEST_JAVA, else the system's. Under Wine that is the Windows
 * program of tests/support/java/stand_in_game.cpp, which prints what the stand-in class prints.
 */
export function testJava(): string {
  return process.env.PELLISAR_TEST_JAVA ?? execFileSync('which', ['java'], { encoding: 'utf8' }).trim();
}

export async function useTestJava(session: GameSession): Promise<void> {
  const settings = await session.launcher.invoke<Record<string, unknown>>('load_settings');
  await session.launcher.invoke('save_settings', {
    settings: { ...settings, custom_java_path: backendPath(testJava()) },
  });
}
