// townlink.js: a town (its two level files) in an address's fragment, and
// back. Pure functions, no page: the page (town.js) and the link's node test
// (tests/web/town_test.mjs) use the same code.
//
// A link's fragment is "#town=" and then, in base64url without padding, the
// raw deflate compression of this container:
//
//   bytes 0-2   "TV" and the container's version, 2
//   bytes 3-6   the CRC-32 (IEEE, as zlib and PNG have it; little-endian) of
//               every byte after these four
//   then twice  the file's length (4 bytes, little-endian) and its bytes:
//               Level.dat first, then Level2.dat; nothing after them
//
// Version 1, which links made before the check carry, is the same without
// the CRC-32; it is still read, and the page says such a link carries no
// check. Reading one is bounded at every step: a fragment longer than
// kMaxFragmentLength is refused unread, base64url text must be exactly what
// the bytes encode to, decompression stops as soon as it passes
// kMaxContainerBytes (two level files at the level reader's 1 MiB limit,
// and the header), each file must fit that limit, and a version 2
// container's CRC-32 must hold. Whether the files are level files is for
// the game's own level reader to say; this only takes them out of the link.
//
// Raw deflate comes from one place (rawDeflate): the browser's
// CompressionStream where it takes "deflate-raw", else node's zlib, since
// node 18's CompressionStream lacks that format.
"use strict";

(function (exports) {
  const kFragmentKey = "town=";
  const kMagic = [0x54, 0x56]; // "TV"
  const kVersion = 2;
  const kUncheckedVersion = 1; // no CRC-32
  const kHeaderBytes = 3;
  const kCheckBytes = 4;
  // The level reader's limit (world/Levels kLevelByteLimit).
  const kLevelByteLimit = 1 << 20;
  const kMaxContainerBytes = kHeaderBytes + kCheckBytes + 2 * (4 + kLevelByteLimit);
  // The longest fragment a link may have, in characters: some 190 KiB
  // compressed, far beyond a 40 x 40 town (the shipped one takes under 1 KiB)
  // and well within what browsers take in an address.
  const kMaxFragmentLength = 256 * 1024;
  const kFileNames = ["Level.dat", "Level2.dat"];

  const kBase64Url = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

  // The CRC-32 table (the reflected polynomial 0xEDB88320).
  const kCrcTable = (() => {
    const table = new Uint32Array(256);
    for (let n = 0; n < 256; n++) {
      let c = n;
      for (let k = 0; k < 8; k++)
        c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
      table[n] = c >>> 0;
    }
    return table;
  })();

  function crc32(bytes) {
    let c = 0xffffffff;
    for (let i = 0; i < bytes.length; i++)
      c = kCrcTable[(c ^ bytes[i]) & 255] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  }

  function base64UrlEncode(bytes) {
    let text = "";
    let i = 0;
    for (; i + 2 < bytes.length; i += 3) {
      const n = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
      text += kBase64Url[n >> 18] + kBase64Url[(n >> 12) & 63] + kBase64Url[(n >> 6) & 63] +
              kBase64Url[n & 63];
    }
    const rest = bytes.length - i;
    if (rest === 1) {
      const n = bytes[i] << 16;
      text += kBase64Url[n >> 18] + kBase64Url[(n >> 12) & 63];
    } else if (rest === 2) {
      const n = (bytes[i] << 16) | (bytes[i + 1] << 8);
      text += kBase64Url[n >> 18] + kBase64Url[(n >> 12) & 63] + kBase64Url[(n >> 6) & 63];
    }
    return text;
  }

  // The bytes of base64url text (no padding), or throws naming what is wrong.
  function base64UrlDecode(text) {
    if (text.length % 4 === 1)
      throw new Error("the link's text is cut off (its length cannot be base64url)");
    const values = new Uint8Array(text.length);
    for (let i = 0; i < text.length; i++) {
      const value = kBase64Url.indexOf(text[i]);
      if (value < 0)
        throw new Error("the link holds a character that is not base64url ('" + text[i] +
                        "' at " + i + ")");
      values[i] = value;
    }
    const bytes = new Uint8Array(Math.floor((text.length * 3) / 4));
    let at = 0;
    for (let i = 0; i < text.length; i += 4) {
      const n = (values[i] << 18) | (values[i + 1] << 12) |
                ((i + 2 < text.length ? values[i + 2] : 0) << 6) |
                (i + 3 < text.length ? values[i + 3] : 0);
      bytes[at++] = n >> 16;
      if (i + 2 < text.length)
        bytes[at++] = (n >> 8) & 255;
      if (i + 3 < text.length)
        bytes[at++] = n & 255;
    }
    return bytes;
  }

  // All of a stream's bytes, up to limit; throws past it (and stops reading).
  async function readAtMost(stream, limit, tooMuch) {
    const reader = stream.getReader();
    const chunks = [];
    let total = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done)
        break;
      total += value.length;
      if (total > limit) {
        reader.cancel().catch(() => {});
        throw new Error(tooMuch);
      }
      chunks.push(value);
    }
    const bytes = new Uint8Array(total);
    let at = 0;
    for (const chunk of chunks) {
      bytes.set(chunk, at);
      at += chunk.length;
    }
    return bytes;
  }

  function streamOf(bytes) {
    return new Blob([bytes]).stream();
  }

  function streamsTakeDeflateRaw() {
    try {
      new CompressionStream("deflate-raw");
      new DecompressionStream("deflate-raw");
      return true;
    } catch {
      return false;
    }
  }

  // { deflate(bytes), inflate(bytes, limit, tooMuch) }, both async, giving
  // Uint8Arrays; inflate throws tooMuch once the output passes limit, and
  // stops there.
  let rawDeflateCodec = null;
  async function rawDeflate() {
    if (rawDeflateCodec)
      return rawDeflateCodec;
    if (streamsTakeDeflateRaw()) {
      rawDeflateCodec = {
        deflate: (bytes) => readAtMost(
          streamOf(bytes).pipeThrough(new CompressionStream("deflate-raw")), Infinity, ""),
        inflate: (bytes, limit, tooMuch) => readAtMost(
          streamOf(bytes).pipeThrough(new DecompressionStream("deflate-raw")), limit, tooMuch),
      };
    } else {
      const zlib = await import("node:zlib");
      rawDeflateCodec = {
        deflate: async (bytes) => new Uint8Array(zlib.deflateRawSync(bytes)),
        inflate: async (bytes, limit, tooMuch) => {
          try {
            return new Uint8Array(zlib.inflateRawSync(bytes, { maxOutputLength: limit }));
          } catch (error) {
            throw error.code === "ERR_BUFFER_TOO_LARGE" ? new Error(tooMuch) : error;
          }
        },
      };
    }
    return rawDeflateCodec;
  }

  // The container of the two files, of version (kVersion unless told).
  function packContainer(levelOne, levelTwo, version = kVersion) {
    const checked = version !== kUncheckedVersion;
    const start = kHeaderBytes + (checked ? kCheckBytes : 0);
    const container = new Uint8Array(start + 8 + levelOne.length + levelTwo.length);
    const view = new DataView(container.buffer);
    container.set(kMagic, 0);
    container[2] = version;
    let at = start;
    for (const file of [levelOne, levelTwo]) {
      view.setUint32(at, file.length, true);
      container.set(file, at + 4);
      at += 4 + file.length;
    }
    if (checked)
      view.setUint32(kHeaderBytes, crc32(container.subarray(start)), true);
    return container;
  }

  // { files: [Level.dat, Level2.dat], checked: whether a CRC-32 held } of a
  // container, or throws why not.
  function unpackContainer(container) {
    if (container.length < kHeaderBytes || container[0] !== kMagic[0] ||
        container[1] !== kMagic[1])
      throw new Error("the link holds no town (not a town container)");
    const version = container[2];
    if (version !== kVersion && version !== kUncheckedVersion)
      throw new Error("the link's town is of version " + version +
                      ", this page reads versions " + kUncheckedVersion + " and " + kVersion);
    const checked = version === kVersion;
    const view = new DataView(container.buffer, container.byteOffset, container.byteLength);
    let at = kHeaderBytes;
    if (checked) {
      if (at + kCheckBytes > container.length)
        throw new Error("the link's town ends before its check");
      const expected = view.getUint32(at, true);
      at += kCheckBytes;
      const actual = crc32(container.subarray(at));
      if (actual !== expected)
        throw new Error("the link's town fails its check (CRC-32 " + hex(actual) + ", the link " +
                        "says " + hex(expected) + "): the link was changed or cut on its way");
    }
    const files = [];
    for (const name of kFileNames) {
      if (at + 4 > container.length)
        throw new Error("the link's town ends before " + name);
      const length = view.getUint32(at, true);
      if (length > kLevelByteLimit)
        throw new Error("the link's " + name + " is larger than the game reads (" + length +
                        " bytes, the limit is " + kLevelByteLimit + ")");
      if (at + 4 + length > container.length)
        throw new Error("the link's town ends inside " + name);
      files.push(container.slice(at + 4, at + 4 + length));
      at += 4 + length;
    }
    if (at !== container.length)
      throw new Error("the link's town has " + (container.length - at) +
                      " bytes after its two files");
    return { files, checked };
  }

  const hex = (n) => n.toString(16).toUpperCase().padStart(8, "0");

  // The fragment ("town=...", without "#") that carries the two files
  // (Uint8Arrays).
  async function encodeTown(levelOne, levelTwo) {
    const compressed = await (await rawDeflate()).deflate(packContainer(levelOne, levelTwo));
    return kFragmentKey + base64UrlEncode(compressed);
  }

  // Whether an address's fragment (with or without its "#") is meant to carry
  // a town: it starts with "town=".
  function carriesTown(fragment) {
    return fragment.replace(/^#/, "").startsWith(kFragmentKey);
  }

  // The town a fragment carries: { files: [Level.dat, Level2.dat], checked:
  // whether the link carried a CRC-32 (and it held) }, or throws an Error
  // whose message says why not, fit to show the player.
  async function openTown(fragment) {
    const text = fragment.replace(/^#/, "");
    if (text.length > kMaxFragmentLength)
      throw new Error("the link is too long (" + text.length + " characters, the limit is " +
                      kMaxFragmentLength + ")");
    if (!text.startsWith(kFragmentKey))
      throw new Error("the link holds no town (it does not start with '" + kFragmentKey + "')");
    const body = text.slice(kFragmentKey.length);
    const compressed = base64UrlDecode(body);
    // The unused low bits of the last character must be 0, as the encoder
    // writes them: no two texts carry the same bytes.
    const unusedBits = [0, 0, 15, 3][body.length % 4];
    if (kBase64Url.indexOf(body[body.length - 1]) & unusedBits)
      throw new Error("the link's last character is not one the page writes (the link was " +
                      "changed)");
    const codec = await rawDeflate();
    let container;
    try {
      container = await codec.inflate(compressed, kMaxContainerBytes,
        "the link's town unpacks to more than two level files can hold (over " +
          kMaxContainerBytes + " bytes)");
    } catch (error) {
      if (error.message.startsWith("the link's town unpacks"))
        throw error;
      throw new Error("the link's town cannot be unpacked (damaged deflate data)");
    }
    return unpackContainer(container);
  }

  // The two files a fragment carries, as [Level.dat, Level2.dat], or throws
  // as openTown does.
  async function decodeTown(fragment) {
    return (await openTown(fragment)).files;
  }

  exports.TolvaraTownLink = {
    kFileNames, kLevelByteLimit, kMaxContainerBytes, kMaxFragmentLength, kVersion,
    kUncheckedVersion, crc32, base64UrlEncode, base64UrlDecode, packContainer, unpackContainer,
    encodeTown, openTown, decodeTown, carriesTown,
  };
})(typeof window !== "undefined" ? window : globalThis);
