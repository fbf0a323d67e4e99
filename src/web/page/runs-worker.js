// The runs list's summaries: each kept or imported run replayed whole by the module's
// verifier in a worker of its own, so that no animation frame waits for it. A message is
// {id, text}; the answer {id, summary}, the summary being smallgame-sim --verify's line.
'use strict';
importScripts('smallgame.js');
const ready = createSmallGame({saveFileRead: () => -1, saveFileWrite: () => 0, note: () => {}});
onmessage = ({data}) => {
  ready.then((game) => {
    const size = game.lengthBytesUTF8(data.text) + 1;
    const at = game._malloc(size);
    if (!at) return postMessage({id: data.id, error: 'not enough memory'});
    game.stringToUTF8(data.text, at, size);
    try {
      postMessage({id: data.id, summary: JSON.parse(game.UTF8ToString(game._sgVerify(at)))});
    } finally {
      game._free(at);
    }
  }).catch((e) => postMessage({id: data.id, error: String(e)}));
};
