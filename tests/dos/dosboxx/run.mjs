// Runs one DOSBox-X session headless under node, with the DOSBox-X build of
// the npm package `emulators`, for the DOS tests (machines.cpp). The
// package's file calls know neither dates nor a time to run, so the runner
// uses the emscripten FS of the wasm module that the package's node
// backend hands its transport (as the pinned version does).
//
//   node run.mjs --emulators DIR --conf FILE --tree DIR [--tree DIR...]
//                [--timeout SECONDS] [--console FILE] [--screen FILE --dumper COM]
//
// Each --tree is a host directory that the emulator's own file system gets
// at the same absolute path, files with their dates and read-only flag, so
// the conf's MOUNT lines (and any a DOS program runs) name host paths as
// DOSBox's do. After the run each tree is written back as DOS left it.
// The conf's autoexec is run as written (an EXIT in it left out); the
// runner adds its end: with --screen, DUMPER (a .COM that writes the BIOS
// video mode, the cursor and the 4000 bytes of the text page to
// Y:\SCREEN.BIN, Y: being the runner's own directory, mounted only then)
// runs last and its file goes to FILE. --console gets what DOS wrote
// through the console.
// Exit status: 0 the autoexec ran to its end, 1 the time limit ended it,
// 2 DOSBox-X itself failed (its message on stderr; the trees are left as
// they were, for a retry: one known fault of the build is "null function"
// at the end of a program), 3 a bad command line or a tree that cannot be
// read or written.
import fs from "node:fs";
import path from "node:path";
import { createRequire } from "node:module";

const kEnd = "DOSBOXX-RUNNER-END";
const kOwnDir = "/dosboxx-runner", kScreenFile = "SCREEN.BIN", kDumperFile = "SCRDUMP.COM";

function usage(message) {
  process.stderr.write(`run.mjs: ${message}\n`);
  process.exit(3);
}

function parseArgs(argv) {
  const o = { trees: [], timeout: 120 };
  for (let i = 0; i < argv.length; ++i) {
    const k = argv[i], v = argv[i + 1];
    if (v === undefined) usage(`${k} needs a value`);
    ++i;
    if (k === "--emulators") o.emulators = v;
    else if (k === "--conf") o.conf = v;
    else if (k === "--tree") o.trees.push(path.resolve(v));
    else if (k === "--timeout") o.timeout = Number(v);
    else if (k === "--console") o.console = v;
    else if (k === "--screen") o.screen = v;
    else if (k === "--dumper") o.dumper = v;
    else usage(`unknown option ${k}`);
  }
  if (!o.emulators || !o.conf || o.trees.length === 0) usage("--emulators, --conf and --tree are needed");
  if (!(o.timeout > 0)) usage("--timeout must be a number of seconds");
  if (!!o.screen !== !!o.dumper) usage("--screen and --dumper go together");
  return o;
}

// The host tree into the emulator's file system.
function copyIn(FS, dir) {
  FS.mkdirTree(dir);
  for (const e of fs.readdirSync(dir, { withFileTypes: true })) {
    const p = path.join(dir, e.name);
    if (e.isDirectory()) copyIn(FS, p);
    else if (e.isFile()) {
      const st = fs.statSync(p);
      FS.writeFile(p, fs.readFileSync(p));
      FS.utime(p, st.mtimeMs, st.mtimeMs);
      FS.chmod(p, st.mode & 0o777);
    }
  }
}

function mtimeMs(st) {
  return st.mtime instanceof Date ? st.mtime.getTime() : Number(st.mtime);
}

// DOSBox-X keeps the DOS attributes a host file cannot hold in a file of
// its own beside it: its bookkeeping, not DOS's files.
const isAttributeFile = (name) => name.startsWith(".DBLOCALFILE");

// The emulator's tree back onto the host: what DOS removed goes, the rest
// is written with its date and flag.
function copyOut(FS, dir) {
  const inside = new Map();
  for (const name of FS.readdir(dir))
    if (name !== "." && name !== ".." && !isAttributeFile(name)) inside.set(name, FS.stat(path.join(dir, name)));
  for (const e of fs.readdirSync(dir, { withFileTypes: true }))
    if (!inside.has(e.name)) fs.rmSync(path.join(dir, e.name), { recursive: true, force: true });
  for (const [name, st] of inside) {
    const p = path.join(dir, name);
    if (FS.isDir(st.mode)) {
      if (fs.existsSync(p) && !fs.statSync(p).isDirectory()) fs.rmSync(p, { force: true });
      fs.mkdirSync(p, { recursive: true });
      copyOut(FS, p);
    } else if (FS.isFile(st.mode)) {
      if (fs.existsSync(p) && fs.statSync(p).isDirectory()) fs.rmSync(p, { recursive: true, force: true });
      fs.rmSync(p, { force: true });
      fs.writeFileSync(p, FS.readFile(p));
      fs.chmodSync(p, st.mode & 0o777);
      const t = mtimeMs(st) / 1000;
      fs.utimesSync(p, t, t);
    }
  }
}

// The autoexec with the runner's end after it.
function withEnd(conf, o) {
  const lines = conf.replace(/\r\n/g, "\n").split("\n");
  const at = lines.findIndex((l) => l.trim().toLowerCase() === "[autoexec]");
  if (at < 0) usage("the conf has no [autoexec] section");
  let end = lines.length;
  for (let i = at + 1; i < lines.length; ++i)
    if (/^\s*\[/.test(lines[i])) { end = i; break; }
  const tail = ["@echo off"];
  if (o.screen) tail.push(`mount y "${kOwnDir}" > NUL`, `Y:\\${kDumperFile}`);
  tail.push(`echo ${kEnd}`);
  // EXIT would end the shell before the runner's lines.
  const body = lines.slice(at + 1, end).filter((l) => l.trim().toLowerCase() !== "exit");
  return [...lines.slice(0, at + 1), ...body, ...tail, ...lines.slice(end)].join("\n") + "\n";
}

const o = parseArgs(process.argv.slice(2));
const require = createRequire(import.meta.url);
let conf;
try {
  conf = withEnd(fs.readFileSync(o.conf, "utf8"), o);
  require(path.join(o.emulators, "dist", "emulators.js"));
} catch (e) {
  usage(String(e.message ?? e));
}
const emulators = globalThis.emulators;
emulators.pathPrefix = path.join(o.emulators, "dist") + "/";

const lastLog = [];  // DOSBox-X's own last messages, shown with a fault
const remember = (text) => {
  lastLog.push(text);
  if (lastLog.length > 30) lastLog.shift();
};
let consoleText = "", fault = null, finish = null, module = null, finished = false;
const ended = new Promise((resolve) => (finish = resolve));
const onFault = (what) => {
  fault ??= String(what?.stack ?? what?.message ?? what);
  finish(2);
};
process.on("uncaughtException", onFault);
process.on("unhandledRejection", onFault);

// The trees must be in place before DOSBox-X starts: the backend's run
// message is held until they are.
const backend = emulators.backend.bind(emulators);
emulators.backend = (init, transport, options) => {
  module = transport.module;
  // DOSBox-X's own messages that bypass the message events (its last words
  // before an abort among them).
  for (const name of ["print", "printErr", "err", "log", "warn"]) {
    const f = module[name];
    if (typeof f !== "function") continue;
    module[name] = (...args) => {
      remember(`${name}: ${args.map(String).join(" ")}`);
      return name === "log" || name === "print" ? undefined : f.apply(module, args);
    };
  }
  const send = transport.sendMessageToServer.bind(transport);
  transport.sendMessageToServer = (name, props, transfer) => {
    if (name === "wc-run") {
      try {
        for (const t of o.trees) copyIn(module.FS, t);
        if (o.dumper) {
          module.FS.mkdirTree(kOwnDir);
          module.FS.writeFile(path.join(kOwnDir, kDumperFile), fs.readFileSync(o.dumper));
        }
      } catch (e) {
        process.stderr.write(`run.mjs: ${e.message}\n`);
        process.exit(3);
      }
    }
    return send(name, props, transfer);
  };
  return backend(init, transport, options);
};

const timer = setTimeout(() => finish(1), o.timeout * 1000);
let ci;
try {
  ci = await emulators.dosboxXNode([conf]);
} catch (e) {
  onFault(e);
}
if (ci) {
  ci.events().onStdout((text) => {
    consoleText += text + "\n";
    // After a program's own output on the same line, as CLS's escape.
    if (text.split(/\r?\n/).some((l) => l.trimEnd().endsWith(kEnd))) finish(0);
  });
  // DOSBox-X's own log comes here too ("error" is one of its levels): only
  // the end of the wasm program is a fault.
  ci.events().onMessage((type, ...args) => {
    const text = args.map(String).join(" ");
    remember(`${type}: ${text}`);
    if (/null function|RuntimeError|Aborted\(|panic/.test(text)) onFault(`${type}: ${text}`);
  });
  ci.events().onExit(() => finish(finished ? 0 : 2));
}
let status = await ended;
finished = true;
clearTimeout(timer);
if (ci) ci.pause();
try {
  if (module && status !== 2) {
    if (o.screen) {
      const dump = path.join(kOwnDir, kScreenFile);
      fs.writeFileSync(o.screen, module.FS.analyzePath(dump).exists ? module.FS.readFile(dump) : new Uint8Array(0));
    }
    for (const t of o.trees) copyOut(module.FS, t);
  }
} catch (e) {
  process.stderr.write(`run.mjs: cannot write the trees back: ${e.message}\n`);
  status = 3;
}
if (o.console) fs.writeFileSync(o.console, consoleText.replace(/\x1b\[[0-9;]*m/g, ""));
if (status === 1) process.stderr.write(`run.mjs: time limit of ${o.timeout} s reached\n`);
// wasm-function[N] in a stack named from the build's symbol file.
function named(text) {
  let names = null;
  try {
    names = new Map(fs.readFileSync(path.join(o.emulators, "dist", "wdosbox-x.js.symbols"), "utf8")
      .split("\n").map((l) => [l.slice(0, l.indexOf(":")), l.slice(l.indexOf(":") + 1)]));
  } catch {
    return text;
  }
  return text.replace(/wasm-function\[(\d+)\]/g, (all, n) => names.get(n) ?? all);
}
if (fault) process.stderr.write(`run.mjs: DOSBox-X failed: ${named(fault)}\nits last messages:\n${lastLog.join("\n")}\n`);
process.exit(status);
