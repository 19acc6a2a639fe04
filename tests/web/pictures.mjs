// The page tests' pictures: gravbox-replay's of a run, and how two compare.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { decodePng } from './png.mjs';

// gravbox-replay's 640 x 480 picture of the run `args`, RGBA; its PNG is kept in `folder`.
export function replayPicture(replay, folder, args) {
  const file = path.join(folder, 'replay.png');
  execFileSync(replay, [...args, '--png', file], { timeout: 60000 });
  return decodePng(readFileSync(file)).rgba;
}

export function assertSamePixels(actual, expected, what) {
  assert.equal(actual.length, expected.length, what);
  let differing = 0;
  let first = -1;
  for (let i = 0; i < actual.length; i += 4) {
    if (actual[i] !== expected[i] || actual[i + 1] !== expected[i + 1] || actual[i + 2] !== expected[i + 2]) {
      differing += 1;
      if (first < 0) first = i / 4;
    }
  }
  assert.equal(differing, 0, `${what}: ${differing} pixels differ, the first at (${first % 640}, ${Math.floor(first / 640)})`);
}
