// A folder served as it is, for measurements with more data than scenarios should hold in memory:
// GET /files/<path> streams <folder>/<path> with its length; anything outside the folder is 404.

import { createReadStream, statSync } from 'node:fs';
import { resolve, sep } from 'node:path';
import type { Handler } from './router.js';
import { sendText } from './router.js';

export function folderHandler(folder: string): Handler {
  const root = resolve(folder);
  return ({ request, response, rest }) => {
    const path = resolve(root, '.' + decodeURIComponent(rest.split('?')[0] ?? ''));
    let size: number;
    try {
      if (!path.startsWith(root + sep)) throw new Error('outside');
      const stat = statSync(path);
      if (!stat.isFile()) throw new Error('not a file');
      size = stat.size;
    } catch {
      sendText(response, 404, `no file at ${rest}`);
      return;
    }
    response.writeHead(200, { 'content-type': 'application/octet-stream', 'content-length': size });
    if (request.method === 'HEAD') {
      response.end();
      return;
    }
    createReadStream(path).pipe(response);
  };
}
