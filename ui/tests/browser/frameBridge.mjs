// A scripted desktop bridge for the frame tests: answers by command name from a table given by the
// test (a value, {reject: text}, {byPath: {path: answer}} for the call's `path` argument, or
// {hold: true}, kept unanswered until `releaseHeld`), records every call, and answers the shell's
// own "shell:" operations itself, as the relay to the application does.
export async function installScriptedBridge(page, answers = {}) {
  await page.addInitScript((table) => {
    window.__bridgeCalls = [];
    window.__answers = table;
    window.__listeners = {};
    window.__held = [];
    window.__OSTREL_BRIDGE__ = {
      invoke(name, args) {
        window.__bridgeCalls.push({ name, args });
        let answer = window.__answers[name];
        if (name.startsWith('shell:')) return answer && answer.reject ? Promise.reject(answer.reject) : Promise.resolve(null);
        if (answer && typeof answer === 'object' && 'byPath' in answer) answer = answer.byPath[args?.path];
        if (answer === undefined) return Promise.reject({ code: 'Unimplemented', message: `Command ${name} not found`, reason: null });
        if (answer && typeof answer === 'object' && 'reject' in answer) return Promise.reject(answer.reject);
        if (answer && typeof answer === 'object' && answer.hold === true) return new Promise((resolve) => window.__held.push({ name, args, resolve }));
        return Promise.resolve(JSON.parse(JSON.stringify(answer)));
      },
      listen(event, handler) {
        (window.__listeners[event] ??= new Set()).add(handler);
        return () => window.__listeners[event].delete(handler);
      },
    };
  }, answers);
}

export const setAnswer = (page, name, value) => page.evaluate(([key, answer]) => (window.__answers[key] = answer), [name, value]);
export const callsNamed = (page, prefix) => page.evaluate((start) => window.__bridgeCalls.filter((call) => call.name.startsWith(start)), prefix);
export const clearCalls = (page) => page.evaluate(() => (window.__bridgeCalls.length = 0));
export const emitEvent = (page, event, payload) =>
  page.evaluate(([name, value]) => window.__listeners[name]?.forEach((handler) => handler(value)), [event, payload]);
/** Answers the held calls of `name` whose arguments include `args`, with `value`; returns how many. */
export const releaseHeld = (page, name, args, value) =>
  page.evaluate(
    ([key, match, answer]) => {
      const chosen = window.__held.filter((call) => call.name === key && Object.entries(match).every(([field, want]) => call.args?.[field] === want));
      window.__held = window.__held.filter((call) => !chosen.includes(call));
      for (const call of chosen) call.resolve(answer);
      return chosen.length;
    },
    [name, args, value],
  );
