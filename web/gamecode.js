// gamecode.js: the game's code (tolvara.wasm) compiled while it arrives, from
// the page's head on, instead of once tolvara.js has been read and run after
// the page's other scripts. tolvaraGameCode.instantiate is the page's
// Module.instantiateWasm: it instantiates that compiled code with the game's
// imports, or loads the code again the game's own way where it did not
// compile (a server that does not say application/wasm is read whole first).
"use strict";

const tolvaraGameCode = (() => {
  const kCode = "tolvara.wasm";
  const fetchCode = () => fetch(kCode, { credentials: "same-origin" }).then((response) => {
    if (!response.ok)
      throw new Error(kCode + ": " + response.status + " " + response.statusText);
    return response;
  });
  const compiled = (() => {
    if (!window.WebAssembly || typeof fetch !== "function")
      return Promise.reject(new Error("no WebAssembly here"));
    const whole = () => fetchCode().then((response) => response.arrayBuffer())
      .then((bytes) => WebAssembly.compile(bytes));
    if (typeof WebAssembly.compileStreaming !== "function")
      return whole();
    return WebAssembly.compileStreaming(fetchCode()).catch(whole);
  })();
  compiled.catch(() => {}); // instantiate tells it

  // Module.instantiateWasm: gives receive the instance; returns at once.
  function instantiate(imports, receive) {
    compiled.then((code) => WebAssembly.instantiate(code, imports)
      .then((instance) => receive(instance, code)))
      .catch((error) => {
        console.info("tolvara: the game's code is loaded again: " + error);
        fetchCode().then((response) => response.arrayBuffer())
          .then((bytes) => WebAssembly.instantiate(bytes, imports))
          .then((result) => receive(result.instance, result.module))
          .catch((why) => Module.onAbort && Module.onAbort(String(why)));
      });
    return {};
  }

  return { instantiate };
})();
