// The page's sounds, made by the module's synthesiser in a worker of its own, so that no
// animation frame waits for them: each is posted to the page as it is made, with its name
// and the hash of its samples.
'use strict';
// The page posts the module's code, compiled: {code}.
importScripts('smallgame.js');
onmessage = ({data}) => new Promise((resolve, reject) => {
  onmessage = null;
  createSmallGame({
    saveFileRead: () => -1, saveFileWrite: () => 0, note: () => {},
    instantiateWasm: (imports, receive) => {
      WebAssembly.instantiate(data.code, imports).then((instance) => receive(instance, data.code))
          .catch(reject);
      return {};
    },
  }).then(resolve, reject);
}).then((game) => {
  const count = game._sgSoundCount(), rate = game._sgSoundRate();
  for (let sound = 0; sound < count; ++sound) {
    const length = game._sgMakeSound(sound);
    const samples = new Int16Array(game.HEAPU8.buffer, game._sgSoundSamples(sound), length).slice();
    postMessage({sound, count, rate, samples, name: game.UTF8ToString(game._sgSoundName(sound)),
                 hash: game.UTF8ToString(game._sgSoundHash(sound))}, [samples.buffer]);
  }
}, (e) => postMessage({error: String(e)}));
