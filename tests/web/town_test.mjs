// The town link's codec (web/townlink.js) in node, without a page: the
// shipped town and odd files come back byte for byte, and every way a
// fragment can be wrong is refused with its reason, a decompression bomb
// included (stopped at the limit); an old link (version 1, no check) still
// opens; a change of any one character never opens another town. Prints
// the shipped town's link length.
//
//   node town_test.mjs WEB_DIR DATA_DIR [without-streams]
import fs from "node:fs";
import path from "node:path";
import { deflateRawSync, inflateRawSync } from "node:zlib";

const [webDir, dataDir, mode] = process.argv.slice(2);
const withoutStreams = mode === "without-streams";

// "without-streams": as on node 18, whose CompressionStream lacks
// "deflate-raw", the codec must fall back to node's zlib; run so, it has no
// compression streams at all, whatever node runs it.
if (withoutStreams) {
  delete globalThis.CompressionStream;
  delete globalThis.DecompressionStream;
}
await import(path.resolve(webDir, "townlink.js"));
const link = globalThis.TolvaraTownLink;

let passed = 0;
let failed = 0;
function check(name, good, detail) {
  if (good) {
    passed++;
    console.log("PASS " + name);
  } else {
    failed++;
    console.log("FAIL " + name + (detail === undefined ? "" : ": " + detail));
  }
}
const equalBytes = (a, b) => a.length === b.length && a.every((byte, i) => byte === b[i]);
const text = (s) => new Uint8Array(Buffer.from(s, "latin1"));

// A fragment made by hand from container bytes, for the containers the
// page's encoder never makes.
const fragmentOf = (container) =>
  "town=" + link.base64UrlEncode(new Uint8Array(deflateRawSync(container)));
function container(magic, version, files, trailing = 0) {
  const parts = [Buffer.from(magic, "latin1"), Buffer.from([version])];
  for (const file of files) {
    const length = Buffer.alloc(4);
    length.writeUInt32LE(file.declared !== undefined ? file.declared : file.bytes.length);
    parts.push(length, file.bytes);
  }
  parts.push(Buffer.alloc(trailing));
  return Buffer.concat(parts);
}

// A version 2 container of files, its CRC-32 off by wrong.
function checkedContainer(files, wrong = 0) {
  const body = container("TV", 2, files).subarray(3);
  const check = Buffer.alloc(4);
  check.writeUInt32LE((link.crc32(body) ^ wrong) >>> 0);
  return Buffer.concat([Buffer.from("TV\u0002", "latin1"), check, body]);
}
// The fragment with its last character's unused low bits set (where it has any).
function lastBitsSet(fragment) {
  const kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  const unused = { 2: 15, 3: 3 }[(fragment.length - "town=".length) % 4];
  const last = kAlphabet.indexOf(fragment[fragment.length - 1]);
  return fragment.slice(0, -1) + kAlphabet[last | (unused || 0)];
}

try {
  check("CRC-32 is the IEEE one (\"123456789\" gives CBF43926)",
        link.crc32(text("123456789")) === 0xcbf43926);

  // base64url against node's own, at every length remainder.
  {
    let good = true;
    for (let n = 0; n < 40; n++) {
      const bytes = new Uint8Array(n).map((_, i) => (i * 97 + 13) & 255);
      const encoded = link.base64UrlEncode(bytes);
      good = good && encoded === Buffer.from(bytes).toString("base64url") &&
             equalBytes(link.base64UrlDecode(encoded), bytes);
    }
    check("base64url matches node's at lengths 0 to 39, both ways", good);
  }

  // Towns that come back byte for byte.
  const shippedOne = new Uint8Array(fs.readFileSync(path.join(dataDir, "Level.dat")));
  const shippedTwo = new Uint8Array(fs.readFileSync(path.join(dataDir, "Level2.dat")));
  const towns = [
    { name: "the shipped town", one: shippedOne, two: shippedTwo },
    { name: "empty files", one: new Uint8Array(0), two: new Uint8Array(0) },
    { name: "mixed line ends, a NUL and bytes over 127",
      one: text("RRB.\r\nP..\rI\n\u0000\u00ff\u00e9"), two: text("TV\nLZ") },
    { name: "both files at the 1 MiB limit",
      one: new Uint8Array(link.kLevelByteLimit).fill(0x52),
      two: new Uint8Array(link.kLevelByteLimit).map((_, i) => (i * 7919) & 255) },
  ];
  for (const town of towns) {
    const fragment = await link.encodeTown(town.one, town.two);
    const [one, two] = await link.decodeTown("#" + fragment);
    check("round trip: " + town.name,
          link.carriesTown("#" + fragment) && equalBytes(one, town.one) &&
          equalBytes(two, town.two),
          fragment.length + " characters");
    if (town.name === "the shipped town")
      console.log("FIGURE the shipped town's fragment: " + fragment.length + " characters (" +
                  (shippedOne.length + shippedTwo.length) + " bytes of level files)");
    if (town.name === "both files at the 1 MiB limit")
      console.log("FIGURE two 1 MiB files: " + fragment.length + " characters" +
                  (fragment.length > link.kMaxFragmentLength ? " (over the link limit)" : ""));
  }

  // Whichever deflate made it, a link is plain raw deflate: zlib's own
  // inflate reads it, as a browser's DecompressionStream would.
  const good = await link.encodeTown(shippedOne, shippedTwo);
  {
    const inflated = inflateRawSync(link.base64UrlDecode(good.slice("town=".length)));
    check("the link is raw deflate of the container (" +
          (withoutStreams ? "node's zlib" : "compression streams") + ")",
          equalBytes(new Uint8Array(inflated), link.packContainer(shippedOne, shippedTwo)));
  }

  // Fragments that do not decode to level files, and why.
  const small = { bytes: Buffer.from("RB\n") };
  const bad = [
    { name: "too long, refused unread", fragment: "town=" + "A".repeat(link.kMaxFragmentLength),
      message: "the link is too long" },
    { name: "no town key", fragment: "#place=abc", message: "holds no town" },
    { name: "a character outside base64url", fragment: "town=abc*def",
      message: "not base64url ('*' at 3)" },
    { name: "a length base64url cannot have", fragment: "town=ABCDE",
      message: "cut off" },
    { name: "empty", fragment: "town=", message: "cannot be unpacked" },
    { name: "not deflate data", fragment: "town=" + "_".repeat(40),
      message: "cannot be unpacked" },
    { name: "cut in half", fragment: good.slice(0, Math.floor(good.length / 2) & ~3),
      message: "cannot be unpacked" },
    { name: "a decompression bomb (4 MiB of zeros)",
      fragment: fragmentOf(Buffer.alloc(4 << 20)), message: "unpacks to more than" },
    { name: "not a town container", fragment: fragmentOf(Buffer.from("hello")),
      message: "not a town container" },
    { name: "a later version", fragment: fragmentOf(container("TV", 3, [small, small])),
      message: "version 3, this page reads versions 1 and 2" },
    { name: "a checked town whose CRC-32 does not hold",
      fragment: fragmentOf(checkedContainer([small, small], 1)), message: "fails its check" },
    { name: "a checked town cut before its check",
      fragment: fragmentOf(Buffer.from("TV\u0002\u0000", "latin1")),
      message: "ends before its check" },
    { name: "the unused bits of the last character set",
      fragment: lastBitsSet("town=" + link.base64UrlEncode(new Uint8Array([1, 2, 3, 4]))),
      message: "last character is not one the page writes" },
    { name: "one file only", fragment: fragmentOf(container("TV", 1, [small])),
      message: "ends before Level2.dat" },
    { name: "a file longer than it holds",
      fragment: fragmentOf(container("TV", 1, [small, { bytes: small.bytes, declared: 9 }])),
      message: "ends inside Level2.dat" },
    { name: "a file over the level limit",
      fragment: fragmentOf(container("TV", 1,
                                     [{ bytes: Buffer.alloc(0), declared: (1 << 20) + 1 }])),
      message: "Level.dat is larger than the game reads" },
    { name: "bytes after the two files",
      fragment: fragmentOf(container("TV", 1, [small, small], 5)),
      message: "5 bytes after its two files" },
  ];
  for (const b of bad) {
    let got = null;
    try {
      await link.decodeTown(b.fragment);
      got = "decoded";
    } catch (error) {
      got = error.message;
    }
    check("refused: " + b.name, got.includes(b.message), got);
  }

  // Links made before the check (version 1) still open, and say so.
  {
    const old = fragmentOf(container("TV", 1, [{ bytes: Buffer.from(shippedOne) },
                                                { bytes: Buffer.from(shippedTwo) }]));
    const opened = await link.openTown(old);
    const made = await link.openTown(good);
    check("a version 1 link opens its town, as unchecked",
          !opened.checked && equalBytes(opened.files[0], shippedOne) &&
          equalBytes(opened.files[1], shippedTwo));
    check("a link the page makes now carries its check", made.checked);
  }

  // Every character of the shipped town's link changed in turn, to the next
  // one of the alphabet: never a different town taken as the link's.
  {
    const kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    const body = good.slice("town=".length);
    let refused = 0;
    const opened = [];
    for (let i = 0; i < body.length; i++) {
      const changed = kAlphabet[(kAlphabet.indexOf(body[i]) + 1) % 64];
      const fragment = "town=" + body.slice(0, i) + changed + body.slice(i + 1);
      try {
        const files = await link.decodeTown(fragment);
        opened.push(i + (equalBytes(files[0], shippedOne) && equalBytes(files[1], shippedTwo)
                         ? " (the same town)" : " (ANOTHER town)"));
      } catch (error) {
        refused++;
      }
    }
    check("every one of the link's " + body.length + " characters changed: refused, never " +
          "another town", opened.every((what) => what.endsWith("(the same town)")),
          opened.join(", "));
    console.log("FIGURE one character changed in the shipped town's link: " + refused + " of " +
                body.length + " refused, " + opened.length + " the same town (deflate's unused " +
                "bits)");
  }
} catch (error) {
  check("the run ended early", false, String(error && error.stack ? error.stack : error));
}
console.log(passed + " passed, " + failed + " failed");
process.exit(failed === 0 ? 0 : 1);
