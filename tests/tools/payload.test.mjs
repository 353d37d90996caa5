import { test } from 'node:test';
import assert from 'node:assert/strict';
import { deflateSync, inflateSync } from 'node:zlib';
import { openssl } from './fixtures.mjs';
import { decodePayload, decryptText, encodePayload, encryptText, evpBytesToKey } from '../../tools/lib/payload.mjs';

const PASS = '3f1c2a9e-7b4d-4e8a-9c61-0d5b2f7e8a14';
const decArgs = ['enc', '-d', '-aes-256-cbc', '-md', 'md5', '-a', '-A', '-pass', `pass:${PASS}`];
const encArgs = ['enc', '-aes-256-cbc', '-md', 'md5', '-a', '-A', '-salt', '-pass', `pass:${PASS}`];
const message = {
  action: 'well_data',
  data: { well_id: 'w-1', measured_depth: 8450.25, comment: 'Gas show — 12 °F ∆', timestamp: '2026-01-02T03:04:05.678Z' },
};

test('key and IV match openssl for a given salt', () => {
  const out = openssl(['enc', '-aes-256-cbc', '-md', 'md5', '-S', '0102030405060708', '-P', '-pass', `pass:${PASS}`]).toString();
  const { key, iv } = evpBytesToKey(PASS, Buffer.from('0102030405060708', 'hex'));
  assert.equal(key.toString('hex').toUpperCase(), /key=([0-9A-F]+)/.exec(out)[1]);
  assert.equal(iv.toString('hex').toUpperCase(), /iv\s*=([0-9A-F]+)/.exec(out)[1]);
});

test('ciphertext for a fixed salt is byte-identical to openssl', () => {
  const salt = Buffer.from('a1b2c3d4e5f60718', 'hex');
  const ours = Buffer.from(encryptText('{"x":1}', PASS, salt), 'base64');
  assert.equal(ours.subarray(0, 8).toString('latin1'), 'Salted__');
  assert.deepEqual(ours.subarray(8, 16), salt);
  // With -S, OpenSSL 3 writes the ciphertext without the header.
  const theirs = openssl(['enc', '-aes-256-cbc', '-md', 'md5', '-a', '-A', '-S', salt.toString('hex'), '-pass', `pass:${PASS}`], '{"x":1}');
  assert.deepEqual(ours.subarray(16), Buffer.from(theirs.toString(), 'base64'));
});

test('our encryption decrypts with the openssl command', () => {
  const text = JSON.stringify(JSON.stringify(message));
  assert.equal(openssl(decArgs, encryptText(text, PASS)).toString('utf8'), text);
});

test('openssl encryption decrypts with ours', () => {
  const text = 'plain UTF-8: é ü ∆ and a long tail '.repeat(20);
  assert.equal(decryptText(openssl(encArgs, text).toString(), PASS), text);
});

test('payload: inflate then openssl decrypt then two JSON parses give the message', () => {
  const payload = encodePayload(message, PASS);
  const base64 = inflateSync(payload).toString();
  assert.match(base64, /^U2FsdGVkX1/); // "Salted__"
  const first = JSON.parse(openssl(decArgs, base64).toString('utf8'));
  assert.equal(typeof first, 'string');
  assert.deepEqual(JSON.parse(first), message);
});

test('payload made with openssl and zlib decodes with ours', () => {
  const base64 = openssl(encArgs, JSON.stringify(JSON.stringify(message))).toString();
  const decoded = decodePayload(deflateSync(Buffer.from(base64)), PASS);
  assert.equal(decoded.text, JSON.stringify(message));
  assert.deepEqual(decoded.message, message);
});

test('gzip header is accepted; empty payload is no message; object plaintext is kept as an object', () => {
  assert.deepEqual(decodePayload(encodePayload(message, PASS, { gzip: true }), PASS).message, message);
  assert.equal(decodePayload(Buffer.alloc(0), PASS), null);
  const single = decodePayload(encodePayload(message, PASS, { doubleEncode: false }), PASS);
  assert.equal(single.text, null);
  assert.deepEqual(single.message, message);
});

test('a wrong passphrase does not decode', () => {
  const payload = encodePayload(message, PASS, { salt: Buffer.from('0011223344556677', 'hex') });
  assert.throws(() => decodePayload(payload, 'not-the-passphrase'));
  assert.throws(() => openssl(['enc', '-d', '-aes-256-cbc', '-md', 'md5', '-a', '-A', '-pass', 'pass:wrong'], inflateSync(payload)));
});
