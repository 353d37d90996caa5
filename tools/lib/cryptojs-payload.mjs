// A payload as a rig's JavaScript logger makes it: crypto-js's passphrase AES (OpenSSL's salted Base64),
// then Node's zlib. Reads the plaintext on stdin and the passphrase from a file (options show in process
// lists); prints the Base64 of the zlib bytes.
//   node lib/cryptojs-payload.mjs --passphrase-file FILE < plaintext
import CryptoJS from 'crypto-js';
import { readFileSync } from 'node:fs';
import { deflateSync } from 'node:zlib';

const at = process.argv.indexOf('--passphrase-file');
if (at < 0 || !process.argv[at + 1]) {
  process.stderr.write('usage: cryptojs-payload.mjs --passphrase-file FILE < plaintext\n');
  process.exit(2);
}
const passphrase = readFileSync(process.argv[at + 1], 'utf8');
const plaintext = readFileSync(0, 'utf8');
const salted = CryptoJS.AES.encrypt(plaintext, passphrase).toString();
process.stdout.write(deflateSync(Buffer.from(salted, 'latin1')).toString('base64') + '\n');
