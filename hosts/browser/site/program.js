// The WebAssembly module's face to the page: one instance runs one program,
// from start-up to its end, and hands back its texts and numbers. It imports
// nothing, so that node's tests and Save GIF's Worker load it as it is served.

export const screenWidth = 640;
export const screenHeight = 480;

// Thrown from the module's `ended` import to unwind the program's stack.
class ProgramEnded extends Error {}

// A fresh instance of the module: one program, from start-up to its end.
// It runs `link`'s parameters, or the text of a run file as gravbox-replay
// --keys reads one. `onKey(pass, first, second)` hears of every key queued
// for the program.
export async function startProgram(module, { link = [], runFile = null, secondsSinceMidnight, onKey = () => {} }) {
  let memory = null;
  let m = null;
  const ending = { status: null, line: '' };
  let endedByProgram = false;  // through its own end (x, a fault's report), its state whole
  const decoder = new TextDecoder();
  const cString = (pointer) => {
    const bytes = new Uint8Array(memory.buffer, pointer);
    return decoder.decode(bytes.subarray(0, bytes.indexOf(0)));
  };
  // The first `length` bytes of the text the module writes its answers into.
  const readText = (length) => decoder.decode(new Uint8Array(memory.buffer, m.text(), length));
  // A refusal of `length` bytes in the text: its line, and its parts for the
  // page to word (refusal_parts: where, then the kind and its values).
  const moduleRefusal = (length) => {
    const refused = readText(length);
    return { refused, refusal: { kind: 'module', parts: readText(m.refusal_parts()).split('\t'), english: refused } };
  };
  // libpng's setjmp and longjmp (Save picture), as emscripten builds them: a
  // call that may longjmp goes out through an invoke_ import, which catches
  // the longjmp (a thrown number) and tells the module so.
  let tempRet0 = 0;
  const invoke = (index, ...args) => {
    const stack = m.stackSave();
    try {
      return m.__indirect_function_table.get(index)(...args);
    } catch (e) {
      m.stackRestore(stack);
      if (typeof e !== 'number') throw e;
      m.setThrew(1, 0);
      return 0;
    }
  };
  const invokes = WebAssembly.Module.imports(module)
    .filter((i) => i.module === 'env' && i.name.startsWith('invoke_'))
    .map((i) => [i.name, invoke]);
  const imports = {
    env: {
      ...Object.fromEntries(invokes),
      _emscripten_throw_longjmp() { throw Infinity; },
      setTempRet0: (value) => { tempRet0 = value; },
      getTempRet0: () => tempRet0,
      ended(status, line) {
        ending.status = status;
        ending.line = cString(line);
        endedByProgram = true;
        throw new ProgramEnded();
      },
      keyQueued: (pass, first, second) => onKey(pass, first, second),
      emscripten_notify_memory_growth() {},
    },
    wasi_snapshot_preview1: {
      fd_write(fd, iovs, count, written) {
        // Only an internal error writes; keep it for the report line.
        const view = new DataView(memory.buffer);
        let total = 0;
        for (let i = 0; i < count; ++i) {
          const base = view.getUint32(iovs + 8 * i, true);
          const length = view.getUint32(iovs + 8 * i + 4, true);
          ending.line += decoder.decode(new Uint8Array(memory.buffer, base, length));
          total += length;
        }
        view.setUint32(written, total, true);
        return 0;
      },
      fd_close: () => 0,
      fd_seek: () => 0,
      proc_exit(status) {
        ending.status = status;
        throw new ProgramEnded();
      },
    },
  };
  const instance = await WebAssembly.instantiate(module, imports);
  m = instance.exports;
  memory = m.memory;
  m._initialize();

  // The link's parameters, in order; the first bad one refuses the run.
  const encoder = new TextEncoder();
  for (const [name, value] of link) {
    const room = m.text_capacity();
    const text = new Uint8Array(memory.buffer, m.text(), room);
    const nameBytes = encoder.encodeInto(name, text);
    const valueBytes = encoder.encodeInto(value, text.subarray(nameBytes.written));
    if (nameBytes.read < name.length || valueBytes.read < value.length) {
      // The module's names are a few letters: a longer name is not repeated back, whatever its size
      // (null: the catalogues word it as an unknown parameter).
      const named = name.length <= 32 ? name : null;
      return { refused: `the link is too long: at most ${room} bytes of ${named ?? 'an unknown parameter'}`,
               refusal: { kind: 'linkTooLong', values: [room, named] } };
    }
    const refusal = m.read_parameter(nameBytes.written, valueBytes.written);
    if (refusal > 0) return moduleRefusal(refusal);
  }
  let refusal;
  if (runFile === null) {
    refusal = m.read_link_end();
  } else {
    const bytes = encoder.encode(runFile);
    const room = m.text_capacity();
    if (bytes.length > room) {
      return { refused: `the file is too long: at most ${room} bytes`,
               refusal: { kind: 'fileTooLong', values: [room] } };
    }
    new Uint8Array(memory.buffer, m.text(), room).set(bytes);
    refusal = m.read_run_file(bytes.length);
  }
  if (refusal > 0) return moduleRefusal(refusal);
  // What the file holds, for the page to say what it does with it.
  const opened = runFile === null ? null : {
    passes: m.file_run_passes(),
    keys: m.file_run_keys(),
    hasTime: m.file_run_has_time() === 1,
    otherKeys: readText(m.file_run_other_keys()).split('\n').filter((item) => item !== ''),
  };

  // The switches by their keys, in the order of their bits in `switches`.
  const switchKeys = [...readText(m.switch_keys())];

  // The passes `run` runs; false once the program has ended.
  function passes(run) {
    if (program.ended()) return false;
    try {
      run();
    } catch (e) {
      if (!(e instanceof ProgramEnded)) {
        ending.status = 1;
        ending.line = `gravbox: the program stopped (${e.message}); start it again`;
        ending.failure = e.message;
      }
      return false;
    }
    return true;
  }

  const program = {
    exports: m,
    ending,
    ended: () => ending.status !== null,
    // Ended by the program itself in pass N (N > 0), the run can go back to
    // any pass before it from its checkpoints: `revive` takes the end back.
    canGoBackFromEnd: () => endedByProgram && m.passes() > 0 && m.checkpoint_count() > 0,
    revive() {
      ending.status = null;
      ending.line = '';
      endedByProgram = false;
    },
    // Stopped at the run's last pass, waiting for Go on or a key.
    held: () => !program.ended() && m.at_pass_limit() === 1,
    // On the way to the run's last pass.
    beforeHold: () => m.before_pass_limit() === 1,
    // Halted with no key to take: nothing to run or show until a key comes.
    asleep: () => m.waits_for_key() === 1,
    // Runs up to `count` passes; false once the program has ended.
    run: (count) => passes(() => m.run_passes(count)),
    // Up to `count` passes toward pass `target`, each as the run first ran it
    // where it has been before; false once the program has ended.
    runToward: (target, count) => passes(() => m.run_toward(target, count)),
    // Stands the run on its checkpoint nearest before `target` when that is
    // the quickest way there; the pass it stands at.
    goNear: (target) => m.go_near(target),
    // A key into the keyboard buffer: the pass that will take it, or 0 when the buffer is full.
    typeKey: ([first, second]) => m.type_key(first, second),
    // Which switches are on, by key (after the end too: as the program left them).
    switches() {
      const bits = m.switches();
      return Object.fromEntries(switchKeys.map((key, i) => [key, (bits & (1 << i)) !== 0]));
    },
    screen: () => new Uint8Array(memory.buffer, m.screen_pixels(), screenWidth * screenHeight),
    report: () => readText(m.report()),
    // The run so far, up to the pass on the screen: as a run file (null when
    // it is too long for the text), or as a link's query.
    runFile() {
      const length = m.run_file();
      return length < 0 ? null : readText(length);
    },
    // The same up to pass `last`: Save GIF's run, which ends with its last frame.
    runFileTo(last) {
      const length = m.run_file_to(last);
      return length < 0 ? null : readText(length);
    },
    linkText: () => cString(m.link_text()),
    // The screen as gravbox-replay --png writes it, or null when it could not be written.
    png() {
      const length = m.png_of_screen();
      return length === 0 ? null : new Uint8Array(memory.buffer, m.picture_bytes(), length).slice();
    },
    keyName: (first, second) => readText(m.key_name(first, second)),
    // The commands, one [key, label, meaning, hasButton] each, in the order of their numbers.
    commands: () => readText(m.command_table()).split('\n').filter((line) => line !== '')
      .map((line) => line.split('\t')).map(([key, label, meaning, button]) => [key, label, meaning, button === '1']),
    // The panel's buttons on the screen: [{ key, left, top, right, bottom }], edges included.
    panelButtons: () => readText(m.panel_buttons()).trim().split('\n').map((line) => {
      const [key, left, top, right, bottom] = line.split('\t');
      return { key, left: Number(left), top: Number(top), right: Number(right), bottom: Number(bottom) };
    }),
  };
  try {
    m.start(secondsSinceMidnight);
  } catch (e) {
    if (!(e instanceof ProgramEnded)) throw e;
  }
  return { program, opened };
}
