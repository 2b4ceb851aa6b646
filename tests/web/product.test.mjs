// The page texts carry the product values as literals; they must be the ones of
// product.json, and each must be written once, in its declaration.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { repoRoot, product } from './harness.mjs';

const declared = (text, name) => {
  const found = [...text.matchAll(new RegExp(`var ${name} = '([^']*)';`, 'g'))].map((m) => m[1]);
  assert.equal(found.length, 1, `${name} is declared once`);
  return found[0];
};

for (const [file, names] of [
  ['src/desktop.js', { SERVICE_ORIGIN: 'service_origin', STATUS_PAGE_URL: 'status_page_url', APP_VERSION: 'version' }],
  ['src/index.html', { SERVICE_ORIGIN: 'service_origin', STATUS_PAGE_URL: 'status_page_url' }],
]) {
  test(`${file} carries the values of product.json`, () => {
    const text = readFileSync(join(repoRoot, file), 'utf8');
    for (const [name, key] of Object.entries(names)) {
      const value = declared(text, name);
      assert.equal(value, product[key], `${name} in ${file}`);
      assert.equal(text.split(value).length - 1, 1, `${product[key]} appears only in its declaration in ${file}`);
    }
  });
}
