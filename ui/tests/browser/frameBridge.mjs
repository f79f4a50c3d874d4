// A scripted desktop bridge for the frame tests: answers by command name from a table given by the
// test (a value, or {reject: text}), records every call, and answers the shell's own "shell:"
// operations itself, as the relay to the application does.
export async function installScriptedBridge(page, answers = {}) {
  await page.addInitScript((table) => {
    window.__bridgeCalls = [];
    window.__answers = table;
    window.__listeners = {};
    window.__OSTREL_BRIDGE__ = {
      invoke(name, args) {
        window.__bridgeCalls.push({ name, args });
        const answer = window.__answers[name];
        if (name.startsWith('shell:')) return answer && answer.reject ? Promise.reject(answer.reject) : Promise.resolve(null);
        if (answer === undefined) return Promise.reject(`unknown command ${name}`);
        if (answer && typeof answer === 'object' && 'reject' in answer) return Promise.reject(answer.reject);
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
