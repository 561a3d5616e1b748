// The world a new player meets on the walk through the product (tests/window/walk.sh): the game with
// its Fabric loader, whose loader jar is a stand-in that really starts and lists the mods it was given,
// and a catalogue with a mod that needs another one. `startWalkWorld` writes the services file the
// launcher is pointed at; run on its own, for a walk by hand, it prints "ready" and serves until it is
// ended:
//
//   npx tsx tests/window/walk-world.ts SERVICES_FILE

import { writeFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { offlineServices } from '../support/bridge';
import { gameWorld } from '../support/doubles/game-files';
import { addLoaders, loaderVersions, mavenPath } from '../support/doubles/loaders';
import { platformWorld } from '../support/doubles/platforms';
import { startDoubles, type Doubles } from '../support/doubles/server';
import { jar } from '../support/platforms';
import { standInJar } from '../support/stand-in-game';

// Fabric starts the game through its own main class; the stand-in names the mods it finds, as the
// real loader does in its first lines.
const loader = standInJar(
  'net.fabricmc.loader.impl.launch.knot.KnotClient',
  `
    java.io.PrintStream out = new java.io.PrintStream(System.out, true, "UTF-8");
    java.io.File[] mods = new java.io.File("mods").listFiles();
    java.util.List<String> names = new java.util.ArrayList<>();
    if (mods != null) for (java.io.File mod : mods) names.add(mod.getName());
    java.util.Collections.sort(names);
    out.println("Loading " + names.size() + " mods: " + String.join(", ", names));
    Thread.sleep(1100);
    out.println("READY");
    for (;;) Thread.sleep(60000);`,
);

export async function startWalkWorld(servicesFile: string): Promise<Doubles> {
  const doubles = await startDoubles();
  const world = gameWorld();
  addLoaders(world, { forge: jar('forge-installer'), neoforge: jar('neoforge-installer') });
  world.file(`/fabric-maven/${mavenPath(`net.fabricmc:fabric-loader:${loaderVersions.fabric}`)}`, loader);
  const scenario = doubles.scenario(world.routes);
  const platforms = platformWorld(doubles.origin, {
    modrinth: [
      {
        id: 'sodium',
        title: 'Sodium',
        author: 'jellysquid3',
        body: 'Движок отрисовки, который заметно поднимает частоту кадров.',
        versions: [
          {
            id: 'sod-6',
            versionNumber: '0.6.0',
            filename: 'sodium-0.6.0.jar',
            bytes: jar('sodium-0.6.0.jar'),
            dependencies: [{ project_id: 'fabric-api', dependency_type: 'required' }],
          },
        ],
      },
      {
        id: 'fabric-api',
        title: 'Fabric API',
        author: 'modmuss50',
        body: 'Основная библиотека для модов на Fabric.',
        versions: [
          { id: 'fapi-1', versionNumber: '0.92.0', filename: 'fabric-api-0.92.0.jar', bytes: jar('fabric-api.jar') },
        ],
      },
    ],
  });

  writeFileSync(
    servicesFile,
    JSON.stringify(
      { ...(await offlineServices()), ...world.services(scenario.base), ...platforms.services() },
      null,
      2,
    ),
  );
  return doubles;
}

if (resolve(process.argv[1] ?? '') === resolve(import.meta.dirname, 'walk-world.ts')) {
  const servicesFile = process.argv[2];
  if (!servicesFile) throw new Error('usage: walk-world.ts SERVICES_FILE');
  const doubles = await startWalkWorld(servicesFile);
  process.stdout.write('ready\n');
  const stop = (): void => void doubles.close().then(() => process.exit(0));
  process.on('SIGTERM', stop);
  process.on('SIGINT', stop);
}
