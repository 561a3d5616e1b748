// The game's stand-in: a small Java class compiled into the client jar under the record's main class,
// started by a real JVM through the launch.

import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { dataFile, writeFile, type GameSession } from './game';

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
  const work = mkdtempSync(path.join(tmpdir(), 'pellisar-stand-in-'));
  try {
    const file = path.join(work, 'src', ...mainClass.split('.')) + '.java';
    writeFile(file, source);
    execFileSync('javac', ['--release', '8', '-d', path.join(work, 'classes'), file], { stdio: 'pipe' });
    execFileSync('jar', ['cf', path.join(work, 'game.jar'), '-C', path.join(work, 'classes'), '.']);
    return readFileSync(path.join(work, 'game.jar'));
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
}

/** The Java the stand-in runs on: PELLISAR_TEST_JAVA (a Windows program under Wine), else the system's. */
export function testJava(): string {
  return process.env.PELLISAR_TEST_JAVA ?? execFileSync('which', ['java'], { encoding: 'utf8' }).trim();
}

export async function useTestJava(session: GameSession): Promise<void> {
  const settings = await session.launcher.invoke<Record<string, unknown>>('load_settings');
  await session.launcher.invoke('save_settings', { settings: { ...settings, custom_java_path: testJava() } });
}
