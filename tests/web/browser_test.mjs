// The web build in a real browser: serves build-web's pages on 127.0.0.1, opens them in headless
// Chromium, sends real pointer moves, clicks and key presses, and reads the canvas back.
//
//   node browser_test.mjs --web-dir DIR --source-dir DIR --desktop-demo FILE
//                         --desktop-walkabout FILE [--chromium FILE] [--screenshot PNG]
//
// DIR of --web-dir holds engine_demo/, grid_explorer/ and walkabout/ as scripts/build-web.sh
// makes them; --desktop-demo and --desktop-walkabout are the desktop programs, whose first frames
// (in the X display of DISPLAY) the web pictures must match. Nothing is skipped: a missing
// build, browser or display fails.
// --screenshot saves the demo's page, the knight lit by the pointer, as a PNG file (the
// README's picture).
import assert from "node:assert/strict";
import { spawn, spawnSync } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, readdirSync, rmSync, statSync, writeFileSync } from "node:fs";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import { extname, join, resolve, sep } from "node:path";
import { after, before, test } from "node:test";
import { parseArgs } from "node:util";

import puppeteer from "puppeteer-core";

import { readPng } from "./png.mjs";

const { values: options } = parseArgs({
  options: {
    "web-dir": { type: "string" },
    "source-dir": { type: "string" },
    "desktop-demo": { type: "string" },
    "desktop-walkabout": { type: "string" },
    chromium: { type: "string", default: "/usr/bin/chromium" },
    screenshot: { type: "string" },
  },
});
for (const name of ["web-dir", "source-dir", "desktop-demo", "desktop-walkabout"]) {
  if (!options[name]) throw new Error(`browser_test: --${name} is required`);
}
const webDir = resolve(options["web-dir"]);
const sourceDir = resolve(options["source-dir"]);
for (const page of ["engine_demo/index.html", "grid_explorer/index.html", "walkabout/index.html"]) {
  if (!existsSync(join(webDir, page))) {
    throw new Error(`browser_test: ${join(webDir, page)} is missing (run scripts/build-web.sh)`);
  }
}
if (!existsSync(options.chromium)) throw new Error(`browser_test: no browser at ${options.chromium}`);

const kDeadlineMs = 60000;
const work = mkdtempSync(join(tmpdir(), "durmalt-web-test-"));

// ---- pictures ----

class Picture {
  constructor(width, height, rgba) {
    this.width = width;
    this.height = height;
    this.rgba = rgba;
  }
  at(x, y) {
    const i = (y * this.width + x) * 4;
    return [this.rgba[i], this.rgba[i + 1], this.rgba[i + 2]];
  }
  /// Saves the picture as a PPM file (for a failure's report) and returns its path.
  save(name) {
    const path = join(work, `${name}.ppm`);
    const rgb = Buffer.alloc(this.width * this.height * 3);
    for (let p = 0; p < this.width * this.height; ++p) {
      this.rgba.copy(rgb, p * 3, p * 4, p * 4 + 3);
    }
    writeFileSync(path, Buffer.concat([Buffer.from(`P6\n${this.width} ${this.height}\n255\n`), rgb]));
    return path;
  }
}

const isRed = ([r, g, b]) => r === 255 && g === 0 && b === 0;
const isWhite = ([r, g, b]) => r === 255 && g === 255 && b === 255;

// Whether a pure red pixel lies within `radius` pixels of (x, y).
function redNear(p, x, y, radius = 2) {
  for (let dy = -radius; dy <= radius; ++dy) {
    for (let dx = -radius; dx <= radius; ++dx) {
      if (isRed(p.at(x + dx, y + dy))) return true;
    }
  }
  return false;
}

// The corners of the red diamond that outlines the cell whose centre is `c` (cells of 132 px).
const diamondCorners = (c) => [
  [c.x - 66, c.y],
  [c.x, c.y + 33],
  [c.x + 66, c.y],
  [c.x, c.y - 33],
];
const diamondDrawn = (p, c) => diamondCorners(c).every(([x, y]) => redNear(p, x, y));
const noRedAtDiamond = (p, c) => diamondCorners(c).every(([x, y]) => !redNear(p, x, y));

// The window position of the top-left corner of a cell's 132 px square, in which its sprite is
// drawn, for a view at (ox, oy); and of the cell's centre.
const cellCorner = (cx, cy, ox = 400, oy = 200) => ({
  x: ox + (cx - cy) * 66,
  y: oy + (cx + cy) * 33,
});
const cellCentre = (cx, cy, ox = 400, oy = 200) => {
  const corner = cellCorner(cx, cy, ox, oy);
  return { x: corner.x + 66, y: corner.y + 66 };
};

// Whether two pictures differ inside `box`.
function differIn(a, b, box) {
  for (let y = box.y; y < box.y + box.h; ++y) {
    for (let x = box.x; x < box.x + box.w; ++x) {
      if (a.at(x, y).some((v, c) => v !== b.at(x, y)[c])) return true;
    }
  }
  return false;
}

// Share of the area (560, 240)-(790, 560) where `after` shows what `before` showed (dx, dy)
// pixels away: the picture moved by (dx, dy).
function movedShare(before, after, dx, dy) {
  const [x0, x1, y0, y1] = [560, 790, 240, 560];
  let same = 0;
  for (let y = y0; y < y1; ++y) {
    for (let x = x0; x < x1; ++x) {
      const a = after.at(x, y);
      const b = before.at(x - dx, y - dy);
      if (a[0] === b[0] && a[1] === b[1] && a[2] === b[2]) ++same;
    }
  }
  return same / ((x1 - x0) * (y1 - y0));
}

// The status box: a white box from (3, 3) with the status text in it, black at its left and
// top. Its size and its count of dark (text) pixels, or null when there is no such box.
function statusBox(p) {
  if (!isWhite(p.at(3, 3)) || isWhite(p.at(2, 3)) || isWhite(p.at(3, 2))) return null;
  let w = 0;
  while (3 + w < p.width && isWhite(p.at(3 + w, 3))) ++w;
  let h = 0;
  while (3 + h < p.height && isWhite(p.at(3, 3 + h))) ++h;
  if (!isWhite(p.at(3 + w - 1, 3 + h - 1))) return null;
  let dark = 0;
  for (let y = 3; y < 3 + h; ++y) {
    for (let x = 3; x < 3 + w; ++x) {
      const [r, g, b] = p.at(x, y);
      if (r + g + b < 200) ++dark;
    }
  }
  return { x: 3, y: 3, w, h, dark };
}

// A knight's sheet, "knight_idle_dir1" by default: RGBA pixels and frame rectangles.
function loadKnight(name = "knight_idle_dir1") {
  const folder = join(sourceDir, "assets/KnightBasic");
  for (const entry of readdirSync(folder)) {
    const json = join(folder, entry, `${name}.json`);
    if (!existsSync(json)) continue;
    const frames = JSON.parse(readFileSync(json, "utf8")).frames.map((f) => f.frame);
    return { image: readPng(json.replace(/\.json$/, ".png")), frames };
  }
  throw new Error(`no ${name}.json in the assets`);
}

// Of the opaque pixels of the best-matching knight frame, the share that the picture shows at
// `corner` with every channel scaled by modulation / 255 (within `tolerance`).
function knightMatch(knight, p, corner, modulation, tolerance) {
  let best = 0;
  const { image } = knight;
  for (const f of knight.frames) {
    let opaque = 0;
    let same = 0;
    for (let y = 0; y < f.h; ++y) {
      for (let x = 0; x < f.w; ++x) {
        const i = ((f.y + y) * image.width + f.x + x) * 4;
        if (image.rgba[i + 3] !== 255) continue;
        ++opaque;
        const shown = p.at(corner.x + x, corner.y + y);
        const near = (c) =>
          Math.abs(shown[c] - Math.floor((image.rgba[i + c] * modulation) / 255)) <= tolerance;
        if (near(0) && near(1) && near(2)) ++same;
      }
    }
    if (opaque > 0) best = Math.max(best, same / opaque);
  }
  return best;
}

// ---- the server and the browser ----

const kTypes = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript",
  ".wasm": "application/wasm",
  ".data": "application/octet-stream",
};

let server;
let baseUrl;
let browser;
let knight;
let desktopPicture;
let desktopWalkabout;

function serve() {
  return new Promise((resolveServer) => {
    const s = createServer((request, response) => {
      const path = decodeURIComponent(new URL(request.url, "http://127.0.0.1").pathname);
      const file = resolve(webDir, "." + path);
      if (!file.startsWith(webDir + sep) || !existsSync(file) || !statSync(file).isFile()) {
        response.writeHead(404);
        response.end();
        return;
      }
      response.writeHead(200, { "Content-Type": kTypes[extname(file)] ?? "application/octet-stream" });
      response.end(readFileSync(file));
    });
    s.listen(0, "127.0.0.1", () => resolveServer(s));
  });
}

// Runs a desktop program (the demo unless told) for a few frames in the X display and returns its
// last frame.
function desktopFirstFrames(program = options["desktop-demo"], args = ["--frames", "3"]) {
  if (!process.env.DISPLAY) {
    throw new Error("browser_test: no DISPLAY for the desktop programs (run under xvfb-run)");
  }
  const shot = join(work, `desktop-${desktopRuns++}.png`);
  // The pointer goes to the screen's far corner, outside the window, so that, as in the page
  // before its first pointer move, no cell is under it.
  const moved = spawnSync("xdotool", ["mousemove", "4000", "4000"], { stdio: "inherit" });
  if (moved.status !== 0) throw new Error("browser_test: xdotool cannot move the X pointer");
  return new Promise((resolveRun, reject) => {
    const child = spawn(program, [...args, "--screenshot", shot], {
      cwd: sourceDir,
      stdio: ["ignore", "pipe", "pipe"],
    });
    let err = "";
    child.stderr.on("data", (d) => (err += d));
    const timer = setTimeout(() => child.kill("SIGKILL"), kDeadlineMs);
    child.on("error", reject);
    child.on("exit", (code) => {
      clearTimeout(timer);
      if (code !== 0) reject(new Error(`desktop ${program} exited with ${code}: ${err}`));
      else {
        const png = readPng(shot);
        resolveRun(new Picture(png.width, png.height, png.rgba));
      }
    });
  });
}

let desktopRuns = 0;

before(async () => {
  knight = loadKnight();
  desktopPicture = await desktopFirstFrames();
  desktopWalkabout = await desktopFirstFrames(options["desktop-walkabout"],
    ["--villagers", "0", "--frames", "2"]);
  server = await serve();
  baseUrl = `http://127.0.0.1:${server.address().port}`;
  browser = await puppeteer.launch({
    executablePath: options.chromium,
    headless: true,
    userDataDir: join(work, "profile"),
    defaultViewport: { width: 1000, height: 800 },
    args: [
      "--no-sandbox",
      "--disable-gpu",
      "--enable-unsafe-swiftshader",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      "--no-first-run",
    ],
  });
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.close();
  if (!process.exitCode) rmSync(work, { recursive: true, force: true });
  else console.log(`browser_test: pictures of the failure are in ${work}`);
});

// Opens a program's page; fails on anything the page reports as an error.
async function openProgram(program, args = []) {
  const page = await browser.newPage();
  const problems = [];
  page.on("pageerror", (e) => problems.push(`page error: ${e.message}`));
  page.on("console", (m) => {
    if (m.type() === "error") problems.push(`console: ${m.text()}`);
  });
  const query = args.map((a) => "arg=" + encodeURIComponent(a)).join("&");
  await page.goto(`${baseUrl}/${program}/index.html${query ? "?" + query : ""}`);
  await page.waitForFunction(() => durmalt.state !== "loading", { timeout: kDeadlineMs });
  const state = await page.evaluate(() => durmalt.state);
  assert.equal(state, "running", `${program} did not start: ${problems.join("; ")}`);
  return { page, problems };
}

async function readCanvas(page) {
  const [width, height, data] = await page.evaluate(() => {
    const canvas = document.getElementById("canvas");
    const copy = document.createElement("canvas");
    copy.width = canvas.width;
    copy.height = canvas.height;
    const context = copy.getContext("2d");
    context.drawImage(canvas, 0, 0);
    const pixels = context.getImageData(0, 0, copy.width, copy.height).data;
    let text = "";
    for (let i = 0; i < pixels.length; i += 0x8000) {
      text += String.fromCharCode.apply(null, pixels.subarray(i, i + 0x8000));
    }
    return [copy.width, copy.height, btoa(text)];
  });
  return new Picture(width, height, Buffer.from(data, "base64"));
}

// Reads the canvas until `condition` holds of it; fails with `what` and the last picture saved
// when it does not within the deadline.
async function waitForPicture(page, what, condition) {
  const deadline = Date.now() + kDeadlineMs;
  let picture;
  for (;;) {
    picture = await readCanvas(page);
    if (condition(picture)) return picture;
    if (Date.now() > deadline) {
      assert.fail(`not seen in ${kDeadlineMs} ms: ${what} (last picture: ${picture.save("last")})`);
    }
    await new Promise((r) => setTimeout(r, 50));  // a poll's interval
  }
}

// ---- the tests ----

test("the demo answers the pointer and the keys as on the desktop", async () => {
  const { page, problems } = await openProgram("engine_demo");
  const first = await waitForPicture(page, "the first frames with the status box", (p) => statusBox(p) !== null);
  assert.equal(first.width, 800);
  assert.equal(first.height, 600);

  // Before any pointer move the page shows what the desktop demo shows in its first frames;
  // only the status box, whose text (the frame time) differs from run to run, is left out.
  assert.equal(desktopPicture.width, 800);
  assert.equal(desktopPicture.height, 600);
  const boxes = [statusBox(first), statusBox(desktopPicture)];
  assert.ok(boxes[1], "the desktop picture has no status box");
  const inBox = (x, y) => boxes.some((b) => x >= b.x && x < b.x + b.w && y >= b.y && y < b.y + b.h);
  let compared = 0;
  let agreeing = 0;
  let lit = 0;
  let worst = 0;
  for (let y = 0; y < 600; ++y) {
    for (let x = 0; x < 800; ++x) {
      if (inBox(x, y)) continue;
      const a = first.at(x, y);
      const b = desktopPicture.at(x, y);
      const diff = Math.max(...[0, 1, 2].map((c) => Math.abs(a[c] - b[c])));
      worst = Math.max(worst, diff);
      ++compared;
      if (diff <= 8) ++agreeing;
      if (a[0] + a[1] + a[2] > 0) ++lit;
    }
  }
  console.log(`web against desktop: ${compared - agreeing} of ${compared} pixels differ by more than 8 (worst ${worst})`);
  assert.ok(lit > compared / 20, "the web picture is almost black");
  assert.ok(agreeing * 100 >= compared * 99,
    `${compared - agreeing} of ${compared} pixels differ from the desktop picture ` +
      `(web: ${first.save("web_first")}, desktop: ${desktopPicture.save("desktop")})`);

  // The status line: the frame time on the white box at the top-left corner.
  const box = statusBox(first);
  assert.ok(box.w > 100 && box.h > 15, `status box of ${box.w} x ${box.h}`);
  assert.ok(box.dark > 50, "no text in the status box");

  // The knight stands on cell (0, 0), drawn in the 132 px square from (400, 200).
  const knightCorner = { x: 400, y: 200 };
  const far = cellCentre(3, 3);  // 4.24 cells from the knight
  await page.mouse.move(far.x, far.y);
  await waitForPicture(page, "the red diamond on cell (3, 3) and no knight", (p) =>
    diamondDrawn(p, far) && knightMatch(knight, p, knightCorner, 255, 0) < 0.1);

  // On the knight's own cell the outline's top corner lies behind the knight: the other three
  // show.
  const home = cellCentre(0, 0);
  const homeOutlineShown = (p) => diamondCorners(home).slice(0, 3).every(([x, y]) => redNear(p, x, y));
  await page.mouse.move(home.x, home.y);
  await waitForPicture(page, "the knight at full brightness", (p) =>
    knightMatch(knight, p, knightCorner, 255, 0) > 0.99 && noRedAtDiamond(p, far) && homeOutlineShown(p));
  if (options.screenshot) {
    await page.screenshot({ path: options.screenshot, clip: { x: 0, y: 0, width: 800, height: 624 } });
  }

  // One cell away the knight is darkened by a quarter: its colours are scaled by 191 / 255.
  const next = cellCentre(1, 0);
  await page.mouse.move(next.x, next.y);
  await waitForPicture(page, "the knight darkened by 0.25", (p) =>
    knightMatch(knight, p, knightCorner, 191, 2) > 0.99 &&
    knightMatch(knight, p, knightCorner, 255, 0) < 0.5 && diamondDrawn(p, next));

  // Scrolling: Up moves the map 10 px down, Left 10 px right (conf/keymap_game.json).
  await page.mouse.move(far.x, far.y);
  const start = await waitForPicture(page, "the knight gone again", (p) =>
    knightMatch(knight, p, knightCorner, 255, 0) < 0.1 && diamondDrawn(p, far));
  assert.ok(movedShare(start, start, 0, 10) < 0.9, "the compared area is too plain");
  await page.keyboard.press("ArrowUp");
  const down = await waitForPicture(page, "the map 10 px lower", (p) => movedShare(start, p, 0, 10) > 0.995);
  await page.keyboard.press("ArrowLeft");
  await waitForPicture(page, "the map 10 px lower and 10 px to the right", (p) =>
    movedShare(down, p, 10, 0) > 0.995 && movedShare(start, p, 10, 10) > 0.995);

  assert.deepEqual(problems, []);
  assert.equal(await page.evaluate(() => durmalt.output.join("\n")), "UserControls init");
  await page.close();
});

test("the example game walks the knight to a clicked cell and ends on Q", async () => {
  const { page, problems } = await openProgram("grid_explorer", ["--no-dialog"]);
  const buttons = [
    { x: 185, y: 540, w: 130, h: 44 },
    { x: 335, y: 540, w: 130, h: 44 },
    { x: 485, y: 540, w: 130, h: 44 },
  ];
  const sameColour = (a, b) => a.every((v, i) => v === b[i]);
  await waitForPicture(page, "the course, the status box and the buttons", (p) =>
    statusBox(p) !== null &&
    buttons.every((b) => sameColour(p.at(b.x, b.y + b.h / 2), [0, 0, 0]) &&
      sameColour(p.at(b.x + b.w - 4, b.y + 4), [225, 225, 225])));

  // The course's view is at (268, 50); the pointer over a floor cell outlines it in red.
  const hovered = cellCentre(2, 2, 268, 50);
  await page.mouse.move(hovered.x, hovered.y);
  await waitForPicture(page, "the red diamond on cell (2, 2)", (p) => diamondDrawn(p, hovered));

  // A click on (6, 0): the cells of the way ahead get gold marks, the target the largest; they
  // go as the knight walks.
  const isGold = ([r, g, b]) => r === 255 && g === 215 && b === 0;
  const goldAround = (p, c) => {
    let n = 0;
    for (let y = c.y - 12; y <= c.y + 12; ++y) {
      for (let x = c.x - 20; x <= c.x + 20; ++x) n += isGold(p.at(x, y)) ? 1 : 0;
    }
    return n;
  };
  // The knight stands at home, (1, 1), facing 1 (down and left) at full brightness.
  const idle1 = loadKnight("knight_idle_dir1");
  const idle7 = loadKnight("knight_idle_dir7");
  const homeCorner = cellCorner(1, 1, 268, 50);
  const targetCorner = cellCorner(6, 0, 268, 50);
  const target = cellCentre(6, 0, 268, 50);
  const before = await waitForPicture(page, "the knight at home", (p) =>
    knightMatch(idle1, p, homeCorner, 255, 3) >= 0.97);
  assert.equal(goldAround(before, target), 0, "a mark on (6, 0) before the click");
  const statusBefore = statusBox(before);
  assert.ok(statusBefore, "no status box before the click");
  await page.mouse.click(target.x, target.y);
  await waitForPicture(page, "the target (6, 0) marked", (p) => goldAround(p, target) > 20);

  // It arrives facing 7 (its last step went from (5, 0) to (6, 0)); nothing of it is left at
  // home, and the status line names another cell.
  const arrived = await waitForPicture(page, "the knight standing at (6, 0), its mark gone", (p) =>
    goldAround(p, target) === 0 && knightMatch(idle7, p, targetCorner, 255, 3) >= 0.97);
  assert.ok(knightMatch(idle1, arrived, homeCorner, 255, 3) < 0.5, "the knight still at home");
  const statusArrived = statusBox(arrived);
  assert.ok(statusArrived, "no status box after the walk");
  assert.ok(differIn(before, arrived, statusBefore), "the status line did not change");

  // Q runs "quit": the program ends with status 0, and the page says so.
  await page.keyboard.press("KeyQ");
  await page.waitForFunction(() => durmalt.state === "exited", { timeout: kDeadlineMs });
  assert.equal(await page.evaluate(() => durmalt.exitStatus), 0);
  assert.deepEqual(problems, []);
  await page.close();
});

// ---- walkabout ----

// The camera keeps the knight at the canvas's centre (once it has caught up with him): his foot
// point at (400, 300), his figure (132 px frames at 0.75, the foot 78 px below their top) within
// this box round it.
const kCentre = { x: 400, y: 300 };
const figureBox = (foot) => ({ x: foot.x - 60, y: foot.y - 70, w: 120, h: 120 });
const inside = (box, x, y) => x >= box.x && x < box.x + box.w && y >= box.y && y < box.y + box.h;
const near = (a, b, tolerance) => [0, 1, 2].every((c) => Math.abs(a[c] - b[c]) <= tolerance);

// Of the pixels of `after` outside the boxes `skip`, the share showing what `before` showed
// (dx, dy) pixels away (within `tolerance`), counting only those whose place in `before` is on
// the canvas: after(x, y) against before(x + dx, y + dy).
function shiftedShare(before, after, dx, dy, skip = [], tolerance = 8) {
  let compared = 0;
  let same = 0;
  for (let y = 0; y < after.height; ++y) {
    for (let x = 0; x < after.width; ++x) {
      const bx = x + dx;
      const by = y + dy;
      if (bx < 0 || by < 0 || bx >= before.width || by >= before.height) continue;
      if (skip.some((b) => inside(b, x, y))) continue;
      ++compared;
      if (near(after.at(x, y), before.at(bx, by), tolerance)) ++same;
    }
  }
  return same / compared;
}

// How many pixels of `box` in `a` differ (by more than 8) from those of the box moved by (dx, dy)
// in `b`.
function differing(a, box, b, dx = 0, dy = 0) {
  let n = 0;
  for (let y = box.y; y < box.y + box.h; ++y) {
    for (let x = box.x; x < box.x + box.w; ++x) {
      if (!near(a.at(x, y), b.at(x + dx, y + dy), 8)) ++n;
    }
  }
  return n;
}

// Of the points of `area` in `before`, the share that `after` shows `scale` times as far from
// `pointer`: after(pointer + (x - pointer) * scale) against before(x), within 24 (the scaled
// tiles are sampled anew).
function scaledShare(before, after, pointer, scale, area) {
  let compared = 0;
  let same = 0;
  for (let y = area.y; y < area.y + area.h; y += 2) {
    for (let x = area.x; x < area.x + area.w; x += 2) {
      const ax = Math.round(pointer.x + (x - pointer.x) * scale);
      const ay = Math.round(pointer.y + (y - pointer.y) * scale);
      if (ax < 0 || ay < 0 || ax >= after.width || ay >= after.height) continue;
      ++compared;
      if (near(after.at(ax, ay), before.at(x, y), 24)) ++same;
    }
  }
  return same / compared;
}

// Whether a page's output has the line `line`.
const said = (page, line) => page.evaluate((l) => durmalt.output.includes(l), line);

async function waitForLine(page, line) {
  await page.waitForFunction((l) => durmalt.output.includes(l), { timeout: kDeadlineMs }, line);
}

test("walkabout draws its map as on the desktop, walks the knight to a click and zooms", async () => {
  const { page, problems } = await openProgram("walkabout", ["--villagers", "0"]);
  const knightBox = figureBox(kCentre);
  // Its first picture is the desktop walkabout's at the same size, but for the knight, whose
  // idle animation shows another frame.
  assert.equal(desktopWalkabout.width, 800);
  assert.equal(desktopWalkabout.height, 600);
  const first = await waitForPicture(page, "the map as the desktop draws it", (p) =>
    p.width === 800 && p.height === 600 && shiftedShare(desktopWalkabout, p, 0, 0, [knightBox]) >= 0.99);
  assert.ok(shiftedShare(desktopWalkabout, first, 0, 10, [knightBox]) < 0.5,
    "the map's picture is too plain to tell a shift");
  assert.ok(differing(first, knightBox, first, 0, 130) > 300, "no knight at the canvas's centre");

  // A click on cell (14, 12), 3 cells along x from his start (11, 12): 96 px right and 48 px down
  // (cells of 64 x 32 px). He walks there, and the camera follows him: once he has arrived the
  // map has moved by as much, and he stands at the centre again, on the click's cell.
  const offset = { x: 96, y: 48 };
  await page.mouse.click(kCentre.x + offset.x, kCentre.y + offset.y);
  await waitForLine(page, "walk 14 12");
  const oldPlace = figureBox({ x: kCentre.x - offset.x, y: kCentre.y - offset.y });
  const arrived = await waitForPicture(page, "the map moved by the walk, the knight at the centre", (p) =>
    shiftedShare(first, p, offset.x, offset.y, [knightBox, oldPlace]) >= 0.99);
  assert.ok(await said(page, "arrived 14 12"), "no arrival on (14, 12)");
  assert.ok(differing(arrived, oldPlace, first, offset.x, offset.y) > 300,
    "the knight's old place still shows him");
  assert.ok(differing(arrived, knightBox, first, offset.x, offset.y) > 300,
    "the knight does not stand on the clicked cell");

  // The wheel turned up a notch with the pointer at (220, 180): the map grows 1.25 times about
  // the pointer, the point under it staying put.
  const pointer = { x: 220, y: 180 };
  const area = { x: 100, y: 60, w: 240, h: 220 };
  await page.mouse.move(pointer.x, pointer.y);
  await page.mouse.wheel({ deltaY: -100 });
  await waitForLine(page, "zoom 1.25");
  const zoomed = await waitForPicture(page, "the map 1.25 times larger about the pointer", (p) =>
    scaledShare(arrived, p, pointer, 1.25, area) >= 0.9);
  const unscaled = scaledShare(arrived, zoomed, pointer, 1, area);
  const shrunk = scaledShare(arrived, zoomed, pointer, 0.8, area);
  console.log(`walkabout zoom: ${scaledShare(arrived, zoomed, pointer, 1.25, area).toFixed(3)} of ` +
    `the points match at 1.25, ${unscaled.toFixed(3)} at 1, ${shrunk.toFixed(3)} at 0.8`);
  assert.ok(unscaled < 0.6 && shrunk < 0.6, "the picture did not change scale");

  assert.deepEqual(problems, []);
  await page.close();
});

test("walkabout's villagers wander, and stand still while the game is paused", async () => {
  const { page, problems } = await openProgram("walkabout");
  const knightBox = figureBox(kCentre);
  await waitForPicture(page, "the map", (p) => differing(p, knightBox, p, 0, 130) > 300);
  // A villager walking: two pictures a poll apart differ outside the knight's box.
  let last = await readCanvas(page);
  await waitForPicture(page, "a villager walking", (p) => {
    const moving = shiftedShare(last, p, 0, 0, [knightBox], 0) < 1;
    last = p;
    return moving;
  });
  await page.keyboard.press("KeyP");
  await waitForLine(page, "paused");
  // Nothing moves for two seconds, the knight's idle animation included.
  const paused = await readCanvas(page);
  const until = Date.now() + 2000;
  while (Date.now() < until) {
    const p = await readCanvas(page);
    assert.equal(differing(p, { x: 0, y: 0, w: 800, h: 600 }, paused), 0,
      `the picture changed while paused (${p.save("paused_changed")})`);
    await new Promise((r) => setTimeout(r, 100));
  }
  await page.keyboard.press("KeyP");
  await waitForLine(page, "resumed");
  await waitForPicture(page, "the villagers walking on", (p) =>
    shiftedShare(paused, p, 0, 0, [knightBox], 0) < 1);
  assert.deepEqual(problems, []);
  await page.close();
});
