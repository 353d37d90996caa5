// Feed payload codec, as the rig's logger writes it:
//   message object -> JSON text -> JSON string of that text (the viewer parses twice)
//   -> OpenSSL salted AES-256-CBC (EVP_BytesToKey, MD5, one iteration) -> Base64 text
//   -> zlib deflate -> payload bytes.
import { createCipheriv, createDecipheriv, createHash, randomBytes } from 'node:crypto';
import { deflateSync, gzipSync, unzipSync } from 'node:zlib';

const MAGIC = Buffer.from('Salted__', 'latin1');

// OpenSSL's EVP_BytesToKey with MD5 and count 1: D_i = MD5(D_{i-1} || pass || salt).
export function evpBytesToKey(passphrase, salt, keyLen = 32, ivLen = 16) {
  const pass = Buffer.from(passphrase, 'utf8');
  const chunks = [];
  let total = 0;
  let prev = Buffer.alloc(0);
  while (total < keyLen + ivLen) {
    prev = createHash('md5').update(Buffer.concat([prev, pass, salt ?? Buffer.alloc(0)])).digest();
    chunks.push(prev);
    total += prev.length;
  }
  const all = Buffer.concat(chunks);
  return { key: all.subarray(0, keyLen), iv: all.subarray(keyLen, keyLen + ivLen) };
}

// Same output as `openssl enc -aes-256-cbc -md md5 -a -A -salt -pass pass:<passphrase>`.
export function encryptText(plaintext, passphrase, salt = randomBytes(8)) {
  if (!passphrase) throw new Error('passphrase required');
  if (salt.length !== 8) throw new Error('salt must be 8 bytes');
  const { key, iv } = evpBytesToKey(passphrase, salt);
  const cipher = createCipheriv('aes-256-cbc', key, iv);
  const body = Buffer.concat([cipher.update(Buffer.from(plaintext, 'utf8')), cipher.final()]);
  return Buffer.concat([MAGIC, salt, body]).toString('base64');
}

// Inverse of encryptText; accepts Base64 with or without line breaks.
export function decryptText(base64Text, passphrase) {
  const raw = Buffer.from(String(base64Text).replace(/\s+/g, ''), 'base64');
  if (raw.length < 32 || !raw.subarray(0, 8).equals(MAGIC)) throw new Error('not OpenSSL salted data');
  const salt = raw.subarray(8, 16);
  const { key, iv } = evpBytesToKey(passphrase, salt);
  const decipher = createDecipheriv('aes-256-cbc', key, iv);
  return Buffer.concat([decipher.update(raw.subarray(16)), decipher.final()]).toString('utf8');
}

// options.doubleEncode (default true): wrap the JSON text in a JSON string as the rig does;
// false sends the object's JSON directly (a malformed-for-the-viewer case, for tests).
// options.gzip: use a gzip header instead of zlib's (the viewer accepts both).
export function encodePayload(message, passphrase, options = {}) {
  const { doubleEncode = true, gzip = false, salt } = options;
  const text = typeof message === 'string' ? message : JSON.stringify(message);
  const plaintext = doubleEncode ? JSON.stringify(text) : text;
  const base64 = encryptText(plaintext, passphrase, salt);
  return (gzip ? gzipSync : deflateSync)(Buffer.from(base64, 'utf8'));
}

// Returns { text, message }: text is the result of the first parse (the message's JSON text),
// message the parsed object. An empty payload (a cleared retained message) returns null.
export function decodePayload(payload, passphrase) {
  const bytes = Buffer.isBuffer(payload) ? payload : Buffer.from(payload);
  if (bytes.length === 0) return null;
  const base64 = unzipSync(bytes).toString('utf8'); // zlib or gzip header
  const plaintext = decryptText(base64, passphrase);
  const first = JSON.parse(plaintext);
  if (typeof first !== 'string') return { text: null, message: first };
  return { text: first, message: first === '' ? null : JSON.parse(first) };
}
