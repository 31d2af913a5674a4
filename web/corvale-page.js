// The page around the program: its command line from the address's parameters, the persistent
// folder /corvale kept in IndexedDB, the canvas, the sound, the file input and drag and drop, and
// a few calls for the browser test (window.corvale).
//
// Parameters: frames=N and keys=SCRIPT as the headless front end's --frames and --keys, bench
// (print fps=N at the end), noaudio, args=SWITCHES (the program's own, e.g. "/speed 65535
// /frame 1"), image=URL (a cartridge image fetched into /corvale before the program starts).
'use strict';

const FOLDER = '/corvale';
const DEMO = '/usr/share/corvale/demo.sms'; // the module's own copy of the demo cartridge
const params = new URLSearchParams(location.search);
const statusText = document.getElementById('status');
const canvas = document.getElementById('screen');
const face = document.getElementById('face');
const stage = document.getElementById('stage');
const context2d = canvas.getContext('2d');
const picture = context2d.createImageData(320, 200);

const state = {
  started: 0,      // runs of the program begun
  ended: 0,        // runs ended
  status: null,    // the last run's exit status
  fps: 0,          // the last run's frames per second
  image: '',       // the image the program runs
  log: [],         // what the program printed
  syncing: null,   // the IndexedDB write in flight
  syncAgain: false,
};

function say(text) {
  statusText.textContent = text;
}

// --- The program's command line -------------------------------------------------------------------
const programArguments = [];
if (params.has('frames')) programArguments.push('--frames', params.get('frames'));
if (params.has('keys')) programArguments.push('--keys', params.get('keys'));
if (params.has('bench')) programArguments.push('--bench');
if (params.has('noaudio')) programArguments.push('--no-audio');
for (const word of (params.get('args') || '').split(/\s+/))
  if (word) programArguments.push(word);

// --- The persistent folder --------------------------------------------------------------------------
// Writes the folder to IndexedDB; a write asked for while one is in flight follows it.
function syncFolder() {
  if (state.syncing) {
    state.syncAgain = true;
    return state.syncing;
  }
  state.syncing = new Promise(resolve => {
    Module.FS.syncfs(false, error => {
      if (error) console.warn('corvale: saving the folder failed', error);
      resolve();
    });
  }).then(() => {
    state.syncing = null;
    if (state.syncAgain) {
      state.syncAgain = false;
      return syncFolder();
    }
  });
  return state.syncing;
}

function baseName(name) {
  return name.replace(/^.*[\\/]/, '').replace(/[^A-Za-z0-9._ ()+-]/g, '_') || 'image.sms';
}

function isImage(name) {
  return /\.(sms|gg)$/i.test(name);
}

// A file for the folder: stored, kept, and run when it is a cartridge image.
async function giveFile(name, bytes) {
  const path = FOLDER + '/' + baseName(name);
  Module.FS.writeFile(path, bytes);
  await syncFolder();
  if (isImage(path)) Module.ccall('web_load_image', null, ['string'], [path]);
  listFiles();
  return path;
}

function listFiles() {
  const box = document.getElementById('files');
  box.textContent = '';
  let names = [];
  try {
    names = Module.FS.readdir(FOLDER).filter(n => {
      const mode = Module.FS.stat(FOLDER + '/' + n).mode;
      return Module.FS.isFile(mode);
    });
  } catch (e) {
    return;
  }
  for (const n of names.sort()) {
    const a = document.createElement('a');
    a.textContent = n;
    a.href = '#';
    a.onclick = event => {
      event.preventDefault();
      const blob = new Blob([Module.FS.readFile(FOLDER + '/' + n)]);
      const url = URL.createObjectURL(blob);
      const link = document.createElement('a');
      link.href = url;
      link.download = n;
      link.click();
      setTimeout(() => URL.revokeObjectURL(url), 10000);
    };
    box.appendChild(a);
  }
  if (!names.length) box.textContent = 'No files in ' + FOLDER + ' yet.';
}

// --- Sound ----------------------------------------------------------------------------------------------
// A script processor pulls the sound from the program's renderer. Browsers start a page's audio
// only after a click or a key; until then the page's animation frames keep the renderer following
// the program.
const AudioContextClass = window.AudioContext || window.webkitAudioContext;
const audio = AudioContextClass ? new AudioContextClass() : null;
if (audio) {
  const processor = audio.createScriptProcessor(1024, 0, 2);
  processor.onaudioprocess = event => {
    const out = event.outputBuffer;
    const n = out.length;
    if (!state.started || !Module._web_audio_render) {
      out.getChannelData(0).fill(0);
      out.getChannelData(1).fill(0);
      return;
    }
    const left = Module._web_audio_render(n) >> 2;
    const right = Module._web_audio_right() >> 2;
    out.getChannelData(0).set(Module.HEAPF32.subarray(left, left + n));
    out.getChannelData(1).set(Module.HEAPF32.subarray(right, right + n));
  };
  processor.connect(audio.destination);
  const start = () => {
    if (audio.state !== 'running') audio.resume();
  };
  document.addEventListener('keydown', start, true);
  document.addEventListener('mousedown', start, true);
}

// --- Drawing ------------------------------------------------------------------------------------------------
// The face is the largest 4:3 rectangle of the stage, in the page or in full screen.
function layout() {
  const w = stage.clientWidth, h = stage.clientHeight;
  const faceWidth = Math.min(w, h * 4 / 3);
  face.style.width = Math.floor(faceWidth) + 'px';
  face.style.height = Math.floor(faceWidth * 3 / 4) + 'px';
}
window.addEventListener('resize', layout);

// The overscan colour around the picture: above it the first row's, below it the last row's, and
// beside each row its own (the picture fills the face from 5% to 95% of its height).
function faceBackground(borders) {
  const hex = c => '#' + c.toString(16).padStart(6, '0');
  if (borders.every(c => c === borders[0])) return hex(borders[0]);
  const at = row => (5 + 90 * row / 200).toFixed(3) + '%';
  const stops = [];
  let start = 0;
  for (let row = 1; row <= 200; row++) {
    if (row < 200 && borders[row] === borders[start]) continue;
    const from = start === 0 ? '0%' : at(start), to = row === 200 ? '100%' : at(row);
    stops.push(hex(borders[start]) + ' ' + from, hex(borders[start]) + ' ' + to);
    start = row;
  }
  return 'linear-gradient(to bottom, ' + stops.join(', ') + ')';
}
document.addEventListener('fullscreenchange', layout);
layout();

// --- Animation frames ------------------------------------------------------------------------
function animationFrame() {
  if (state.started && Module._web_animation_frame) {
    Module._web_animation_frame();
    if (!audio || audio.state !== 'running') Module._web_audio_render(1);
  }
  requestAnimationFrame(animationFrame);
}

// --- The module -------------------------------------------------------------------------------------
var Module = {
  arguments: programArguments,
  preRun: [() => {
    Module.ENV.HOME = FOLDER;
    Module.FS.mkdir(FOLDER);
    Module.FS.mount(Module.IDBFS, {}, FOLDER);
    Module.addRunDependency('corvale-folder');
    Module.FS.syncfs(true, async error => {
      if (error) console.warn('corvale: reading the folder failed', error);
      const url = params.get('image');
      let image = DEMO;
      if (url) {
        try {
          const response = await fetch(url);
          if (!response.ok) throw new Error(response.status + ' ' + response.statusText);
          const path = FOLDER + '/' + baseName(url);
          Module.FS.writeFile(path, new Uint8Array(await response.arrayBuffer()));
          image = path;
        } catch (e) {
          say('cannot fetch ' + url + ': ' + e.message);
        }
      }
      programArguments.push(image); // the image is always the last word
      Module.removeRunDependency('corvale-folder');
    });
  }],
  print: text => {
    state.log.push(text);
    console.log(text);
  },
  printErr: text => {
    state.log.push(text);
    console.warn(text);
  },
  corvaleDraw: (pixels, borders) => {
    picture.data.set(pixels);
    context2d.putImageData(picture, 0, 0);
    face.style.background = faceBackground(borders);
  },
  corvaleStarted: image => {
    state.started++;
    state.image = image;
    say('running ' + baseName(image));
  },
  corvaleEnded: (status, fps) => {
    state.ended++;
    state.status = status;
    state.fps = fps;
    say('ended' + (params.has('bench') ? ', fps=' + fps.toFixed(1) : '') +
        ': give the page an image to run');
    syncFolder();
  },
  corvaleFileWritten: () => {
    syncFolder();
  },
  corvaleAudioRate: () => (audio ? audio.sampleRate : 48000),
};
requestAnimationFrame(animationFrame);

// A hidden page may be closed or reloaded next: the game's battery RAM is kept first (the program
// writes it only at its shut-down, which a closed page never reaches).
function pageHidden() {
  if (state.started && Module._web_page_hidden) Module._web_page_hidden();
}
document.addEventListener('visibilitychange', () => {
  if (document.visibilityState === 'hidden') pageHidden();
});
window.addEventListener('pagehide', pageHidden);

// --- Controls ---------------------------------------------------------------------------------------------
document.getElementById('file').addEventListener('change', async event => {
  for (const f of event.target.files) await giveFile(f.name, new Uint8Array(await f.arrayBuffer()));
  event.target.value = '';
  event.target.blur(); // the keys are the program's again
});
document.getElementById('fullscreen').addEventListener('click', event => {
  stage.requestFullscreen();
  event.target.blur();
});
document.getElementById('list').addEventListener('click', event => {
  const box = document.getElementById('files');
  box.style.display = box.style.display === 'block' ? 'none' : 'block';
  listFiles();
  event.target.blur();
});
document.getElementById('stop').addEventListener('click', event => {
  Module._web_stop();
  event.target.blur();
});
canvas.addEventListener('contextmenu', event => event.preventDefault());

const drop = document.getElementById('drop');
document.addEventListener('dragover', event => {
  event.preventDefault();
  drop.style.display = 'flex';
});
document.addEventListener('dragleave', event => {
  if (event.target === drop) drop.style.display = 'none';
});
document.addEventListener('drop', async event => {
  event.preventDefault();
  drop.style.display = 'none';
  for (const f of event.dataTransfer.files)
    await giveFile(f.name, new Uint8Array(await f.arrayBuffer()));
});

// --- For the browser test ---------------------------------------------------------------------------
window.corvale = {
  state,
  frame: () => Module._web_frame_count(),
  peek: address => Module._web_peek(address),
  pixels: () => Array.from(context2d.getImageData(0, 0, 320, 200).data),
  border: () => face.style.background,
  giveFile: (name, bytes) => giveFile(name, new Uint8Array(bytes)),
  readFile: path => Array.from(Module.FS.readFile(path)),
  files: () => Module.FS.readdir(FOLDER),
  saved: () => (state.syncing || Promise.resolve()),
  stop: () => Module._web_stop(),
};
