// The browser build in Debian's Chromium, headless: the page starts the demo cartridge and its
// canvas after frame N holds the same pixels as the headless front end's picture of frame N; the
// keyboard reaches the program (arrows move the demo's ship, F1 opens the help screen and Escape
// leaves it, F5 does not reload the page); an image given through the file input runs; battery RAM
// written by a game is in the page's folder after a reload; the sound options screen chooses the
// PSG sampled as the chip makes it, and the page plays its square waves.
//
//   node tests/web/browser_test.mjs URL     (URL: where scripts/web.sh's build is served)
// Needs build/corvale (the native build) for the headless pictures.
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import zlib from 'node:zlib';

import puppeteer from 'puppeteer-core';

const top = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const base = process.argv[2] || 'http://127.0.0.1:8080/';
const chromium = process.env.CHROMIUM || '/usr/bin/chromium';
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'corvale-web-'));
const WAIT_MS = 60000;

let failures = 0;
function check(name, ok, detail = '') {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${name}${detail ? ': ' + detail : ''}`);
  if (!ok) failures++;
}

// --- The headless front end's picture -------------------------------------------------------------
// An 8-bit RGB PNG without interlace, as the headless front end writes it, to 320 x 200 x 3 bytes.
function decodePng(file) {
  const data = fs.readFileSync(file);
  let offset = 8, width = 0, height = 0;
  const idat = [];
  while (offset < data.length) {
    const length = data.readUInt32BE(offset);
    const type = data.toString('latin1', offset + 4, offset + 8);
    const body = data.subarray(offset + 8, offset + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[9] !== 2 || body[12] !== 0) throw new Error('not 8-bit RGB');
    } else if (type === 'IDAT') {
      idat.push(body);
    }
    offset += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * 3;
  const out = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; x++) {
      const a = x >= 3 ? out[y * stride + x - 3] : 0;
      const b = y > 0 ? out[(y - 1) * stride + x] : 0;
      const c = x >= 3 && y > 0 ? out[(y - 1) * stride + x - 3] : 0;
      let v = line[x];
      if (filter === 1) v += a;
      else if (filter === 2) v += b;
      else if (filter === 3) v += (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      out[y * stride + x] = v & 0xFF;
    }
  }
  return {width, height, rgb: out};
}

function headlessPicture(frames, keys) {
  const png = path.join(scratch, `frame${frames}.png`);
  const args = ['--headless', '--frames', String(frames), '--screen', png];
  if (keys) args.push('--keys', keys);
  args.push(path.join(top, 'roms/demo.sms'), '/frame', '1');
  execFileSync(path.join(top, 'build/corvale'), args, {stdio: 'ignore'});
  return decodePng(png);
}

// Pixels where the canvas (RGBA) and the picture (RGB) differ.
function differingPixels(rgba, picture) {
  let differing = 0;
  for (let i = 0; i < picture.width * picture.height; i++) {
    if (rgba[4 * i] !== picture.rgb[3 * i] || rgba[4 * i + 1] !== picture.rgb[3 * i + 1] ||
        rgba[4 * i + 2] !== picture.rgb[3 * i + 2])
      differing++;
  }
  return differing;
}

// The share of the picture in its most common colour, and that colour.
function mainColour(rgba) {
  const counts = new Map();
  for (let i = 0; i < rgba.length; i += 4) {
    const key = rgba[i] << 16 | rgba[i + 1] << 8 | rgba[i + 2];
    counts.set(key, (counts.get(key) || 0) + 1);
  }
  let best = 0, count = 0;
  for (const [key, n] of counts)
    if (n > count) [best, count] = [key, n];
  return {share: count / (rgba.length / 4), r: best >> 16, g: best >> 8 & 0xFF, b: best & 0xFF};
}

const sleep = ms => new Promise(resolve => setTimeout(resolve, ms));

async function open(browser, query) {
  const page = await browser.newPage();
  page.on('pageerror', e => console.log('page error:', e.message));
  await page.goto(base + query);
  await page.waitForFunction(() => window.corvale && corvale.state.started > 0,
                             {timeout: WAIT_MS, polling: 100});
  return page;
}

// Waits until the demo's own frame counter (RAM 0xC000) moves: the game runs.
async function waitForGame(page) {
  await page.waitForFunction(() => {
    const f = corvale.peek(0xC000);
    if (f < 0) return false;
    if (window.lastCount === undefined || window.lastCount === f) {
      window.lastCount = f;
      return false;
    }
    return true;
  }, {timeout: WAIT_MS, polling: 100});
}

const browser = await puppeteer.launch({
  executablePath: chromium,
  headless: true,
  userDataDir: path.join(scratch, 'profile'),
  // The page's sound plays without a click, so that what it plays can be measured.
  args: ['--autoplay-policy=no-user-gesture-required',
         ...(process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [])],
});
try {
  // 1. The demo cartridge to a given frame, with and without scripted keys, against the headless
  // front end's pictures of the same frames (which differ: the keys move the ship).
  const moved = differingPixels(
      Buffer.from(headlessPicture(300, '').rgb.reduce((a, v, i) => {
        a.push(v);
        if (i % 3 === 2) a.push(255);
        return a;
      }, [])),
      headlessPicture(300, '100-160:right'));
  check('the scripted keys change the headless picture', moved > 0, `${moved} pixels differ`);
  for (const keys of ['', '100-160:right']) {
    const frames = 300;
    const page = await open(browser, `?frames=${frames}&args=/frame%201` +
                                     (keys ? '&keys=' + encodeURIComponent(keys) : ''));
    await page.waitForFunction(() => corvale.state.ended > 0, {timeout: WAIT_MS, polling: 100});
    const state = await page.evaluate(() => ({image: corvale.state.image, frame: corvale.frame()}));
    check(`page runs the demo to frame ${frames}${keys ? ' with keys ' + keys : ''}`,
          state.image.endsWith('/demo.sms') && state.frame === frames,
          `${state.image}, frame ${state.frame}`);
    const canvas = await page.evaluate(() => corvale.pixels());
    const differing = differingPixels(canvas, headlessPicture(frames, keys));
    check('canvas is the headless picture of the same frame', differing === 0,
          `${differing} pixels differ`);
    // The demo's border (colour 16) changes at its line interrupts: black beside picture lines
    // 0-71, blue (0x20) beside 72-143, dark red (0x02) beside 144-191. Host row = line + 4.
    const at = (x, y) => Array.from(canvas.slice(4 * (y * 320 + x), 4 * (y * 320 + x) + 3));
    const rows = [[10, [0, 0, 0]], [75, [0, 0, 0]], [76, [0, 0, 190]], [147, [0, 0, 190]],
                  [148, [190, 0, 0]], [199, [190, 0, 0]]];
    const wrong = rows.filter(([y, rgb]) => [0, 32, 319].some(x => at(x, y).join() !== rgb.join()));
    check('canvas rows show the border colour of their own band', wrong.length === 0,
          wrong.map(([y]) => `row ${y}: ${at(0, y)}`).join('; '));
    const face = await page.evaluate(() => corvale.border());
    check('the face around the canvas shows the bands\' border colours',
          /gradient/.test(face) && face.includes('rgb(0, 0, 190)') && face.includes('rgb(190, 0, 0)'),
          face.slice(0, 120));
    await page.close();
  }

  // 2. The keyboard: arrows move the ship, F1 opens the help screen, Escape closes it, F5 is the
  // program's (the cartridge browser), not the browser's reload.
  const page = await open(browser, '');
  await waitForGame(page);
  await page.evaluate(() => { window.sameDocument = true; });
  const shipX = () => page.evaluate(() => corvale.peek(0xC006));
  const x0 = await shipX();
  await page.keyboard.down('ArrowRight');
  await sleep(400);
  await page.keyboard.up('ArrowRight');
  const x1 = await shipX();
  check('right arrow moves the ship right', x1 > x0, `x ${x0} -> ${x1}`);
  await page.keyboard.down('ArrowLeft');
  await sleep(300);
  await page.keyboard.up('ArrowLeft');
  const x2 = await shipX();
  check('left arrow moves the ship left', x2 < x1, `x ${x1} -> ${x2}`);

  await page.keyboard.press('F1');
  await sleep(500);
  const helpFrame = await page.evaluate(() => corvale.frame());
  await sleep(500);
  const help = mainColour(await page.evaluate(() => corvale.pixels()));
  const stillFrame = await page.evaluate(() => corvale.frame());
  check('F1 shows the help screen (a blue screen, the game held)',
        help.share > 0.5 && help.b > 2 * help.r && help.b > 2 * help.g && stillFrame === helpFrame,
        `${(help.share * 100).toFixed(0)}% rgb(${help.r},${help.g},${help.b}), ` +
        `frames ${helpFrame} -> ${stillFrame}`);
  await page.keyboard.press('Escape');
  await waitForGame(page);
  await sleep(300); // a few animation frames: the newest picture is on the canvas
  const back = mainColour(await page.evaluate(() => corvale.pixels()));
  check('Escape returns to the game', !(back.share > 0.5 && back.b > 2 * back.r),
        `${(back.share * 100).toFixed(0)}% rgb(${back.r},${back.g},${back.b})`);

  await page.keyboard.press('F5');
  await sleep(500);
  await page.keyboard.press('Escape');
  await waitForGame(page);
  check('F5 reaches the program, not the page', await page.evaluate(() => window.sameDocument));

  // 3. An image through the file input: a cartridge that maps its RAM (0x08 to 0xFFFC) and
  // writes 0x5A at 0x8000, then loops.
  const image = Buffer.alloc(16384);
  Buffer.from([0xF3, 0x3E, 0x08, 0x32, 0xFC, 0xFF, 0x3E, 0x5A, 0x32, 0x00, 0x80, 0x18, 0xFE])
      .copy(image);
  const imagePath = path.join(scratch, 'battery.sms');
  fs.writeFileSync(imagePath, image);
  await (await page.$('#file')).uploadFile(imagePath);
  await page.waitForFunction(() => corvale.state.image.endsWith('/battery.sms') &&
                                   corvale.peek(0x8000) === 0x5A,
                             {timeout: WAIT_MS, polling: 100});
  check('an image given through the file input runs', true);

  // 4. The page is reloaded in the middle of the game, with no shut-down of the program: the
  // battery RAM the game wrote is kept by the page within a second, and is there afterwards.
  await page.waitForFunction(() => {
    try {
      return corvale.readFile('/corvale/battery.sav')[0] === 0x5A;
    } catch (e) {
      return false;
    }
  }, {timeout: WAIT_MS, polling: 100});
  await page.evaluate(() => corvale.saved());
  await page.reload();
  await page.waitForFunction(() => window.corvale && corvale.state.started > 0,
                             {timeout: WAIT_MS, polling: 100});
  const sav = await page.evaluate(() => {
    try {
      return corvale.readFile('/corvale/battery.sav');
    } catch (e) {
      return [];
    }
  });
  check('battery RAM is kept across a reload', sav.length === 16384 && sav[0] === 0x5A,
        `battery.sav: ${sav.length} bytes, first ${sav[0]}`);
  await page.close();

  // 5. Sound: F11, Right from "Adlib." to "Sampled.", Escape; what the page then plays (copied
  // where its audio callback takes the samples) holds the demo's tune as square waves: in a note,
  // the third harmonic stands at a third of the fundamental (-9.5 dB).
  const soundPage = await open(browser, '');
  await waitForGame(soundPage);
  await soundPage.keyboard.press('F11');
  await sleep(300);
  await soundPage.keyboard.press('ArrowRight');
  await sleep(300);
  await soundPage.keyboard.press('Escape');
  await waitForGame(soundPage);
  const played = await soundPage.evaluate(async () => {
    const render = Module._web_audio_render;
    const taken = [];
    Module._web_audio_render = n => {
      const at = render(n);
      if (n > 1) taken.push(Array.from(Module.HEAPF32.subarray(at >> 2, (at >> 2) + n)));
      return at;
    };
    // Eight seconds: two of the tune's 3.84-second cycles, so a page that a busy machine slows
    // for a while still plays a good part of its notes while they are taken.
    await new Promise(resolve => setTimeout(resolve, 8000));
    Module._web_audio_render = render;
    return {rate: Module.corvaleAudioRate(), samples: taken.flat()};
  });
  const rate = played.rate || 48000;
  const tune = [214, 170, 143, 107, 127, 160, 190].map(d => 3579545 / (32 * d));
  const goertzel = (x, at, n, f) => {
    const c = 2 * Math.cos(2 * Math.PI * f / rate);
    let s1 = 0, s2 = 0;
    for (let k = 0; k < n; k++) {
      const w = 0.5 - 0.5 * Math.cos(2 * Math.PI * k / n);
      const s0 = x[at + k] * w + c * s1 - s2;
      s2 = s1;
      s1 = s0;
    }
    return s1 * s1 + s2 * s2 - c * s1 * s2;
  };
  let notes = 0, square = 0;
  const n = Math.round(rate / 8);
  for (let at = 0; at + n <= played.samples.length; at += n) {
    let best = 0, power = 0;
    for (const f of tune) {
      const p = goertzel(played.samples, at, n, f);
      if (p > power) power = p, best = f;
    }
    if (power < 1e3) continue; // a rest
    notes++;
    const third = 10 * Math.log10(goertzel(played.samples, at, n, 3 * best) / power);
    if (Math.abs(third + 9.5) < 1.5) square++;
  }
  check('the sampled output plays the tune as square waves', notes >= 4 && square >= notes / 2,
        `${played.samples.length} samples at ${rate} Hz, ${notes} stretches of notes, ` +
        `${square} square`);
  await soundPage.close();
} finally {
  await browser.close();
  fs.rmSync(scratch, {recursive: true, force: true});
}
console.log(failures ? `${failures} check(s) failed` : 'all browser checks passed');
process.exit(failures ? 1 : 0);
