// The browser tests with a browser that cannot be had: they end within seconds, each on one line
// naming the browser, with nothing left open that would keep node running.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { spawnSync } from 'node:child_process';
import { projectDir } from './harness.mjs';

const Broken = [
  { what: 'a chromium that is not there', env: { VARTELIO_BROWSER: 'chromium', VARTELIO_CHROMIUM: '/nonexistent' } },
  { what: 'a chromium that fails to start', env: { VARTELIO_BROWSER: 'chromium', VARTELIO_CHROMIUM: '/bin/false' } },
  { what: 'a firefox that is not there', env: { VARTELIO_BROWSER: 'firefox', VARTELIO_FIREFOX: '/nonexistent' } },
];

for (const { what, env } of Broken) {
  test(`${what} ends the tests at once`, { timeout: 120000 }, () => {
    // A hang is what this looks for: 60 s is far beyond the second it takes.
    // A run of its own, not a part of this one's report.
    const { NODE_TEST_CONTEXT, ...outer } = process.env;
    const run = spawnSync(process.execPath, ['--test', path.join(projectDir, 'tests/web/dialog.test.mjs')],
      { env: { ...outer, ...env }, encoding: 'utf8', timeout: 60000 });
    assert.equal(run.signal, null, 'node ended by itself');
    assert.notEqual(run.status, 0);
    assert.match(run.stdout, new RegExp(`error: ['"]${env.VARTELIO_BROWSER} (cannot be run|at \\S+ did not start)`));
  });
}
