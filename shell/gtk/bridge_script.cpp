#include "bridge_script.h"

namespace quorvane {

// Runs before any page script, so it keeps its own references to everything
// it uses. It reaches the program through the relay below, by posting to its
// own window. It builds no code from text (no eval, no Function, no inserted
// elements): the pages' policy forbids all of that, and a user script would
// get no exemption for it.
const char* const BRIDGE_SCRIPT = R"js((function () {
  'use strict';
  if (window.quorvane !== undefined) return;

  const send = window.postMessage.bind(window);
  const addListener = window.addEventListener.bind(window);
  const ownOrigin = window.location.origin;
  const parse = JSON.parse;
  const stringify = JSON.stringify;
  const hasOwn = Function.prototype.call.bind(Object.prototype.hasOwnProperty);
  const defineProperty = Object.defineProperty;
  const freeze = Object.freeze;
  const NativePromise = Promise;
  const report = window.reportError;
  const listeners = new Map();  // subscription id -> { event, handler }
  const pending = new Map();  // call id -> { resolve, reject }
  let nextId = 1;
  let nextCall = 1;

  function reason(error) {
    if (typeof error === 'string') return error;
    if (error && typeof error.message === 'string') return error.message;
    return String(error);
  }

  // The program answers { ok: value } or { err: text }; a rejection is the text itself.
  function settle(waiting, text) {
    let reply = null;
    try { reply = parse(text); } catch (_) { /* not an envelope */ }
    if (reply !== null && typeof reply === 'object') {
      if (hasOwn(reply, 'ok')) { waiting.resolve(reply.ok); return; }
      if (typeof reply.err === 'string') { waiting.reject(reply.err); return; }
    }
    waiting.reject('the program sent no reply');
  }

  // The relay's answers, posted to this same window; a frame's messages are
  // not the relay's.
  addListener('message', function (event) {
    const data = event.data;
    if (event.source !== window || event.origin !== ownOrigin) return;
    if (data === null || typeof data !== 'object' || data.quorvaneBridge !== 'reply') return;
    const waiting = pending.get(data.id);
    if (waiting === undefined) return;
    pending.delete(data.id);
    if (data.ok === true) settle(waiting, data.value);
    else waiting.reject(typeof data.value === 'string' ? data.value : 'the program sent no reply');
  });

  // Both ways the message is JSON text: values cross the process boundary
  // exactly (key order included), with JSON's own rules for what is not JSON.
  // Only the relay in the bridge's own script world can post it to the program.
  function call(kind, name, args) {
    return new NativePromise(function (resolve, reject) {
      let text;
      try {
        text = stringify({ kind: kind, name: name, args: args });
      } catch (error) {
        reject(reason(error));
        return;
      }
      const id = nextCall++;
      pending.set(id, { resolve: resolve, reject: reject });
      send({ quorvaneBridge: 'call', id: id, text: text }, ownOrigin);
    });
  }

  function invoke(command, args) {
    return call('command', command, args === undefined ? {} : args);
  }

  // The handler is in place before the program learns of the subscription,
  // so an event sent at once is not missed.
  function listen(event, handler) {
    if (typeof handler !== 'function') return NativePromise.reject('listen needs a handler function');
    const id = nextId++;
    listeners.set(id, { event: event, handler: handler });
    return call('shell', 'event.listen', { event: event, id: id }).then(function () {
      let subscribed = true;
      return function unlisten() {
        if (!subscribed) return NativePromise.resolve();
        subscribed = false;
        listeners.delete(id);
        return call('shell', 'event.unlisten', { id: id }).then(function () {});
      };
    }, function (error) {
      listeners.delete(id);
      throw error;
    });
  }

  // Each handler gets its own copy of the payload; one that throws is
  // reported as uncaught and does not keep the others from running.
  function deliver(event, payloadText) {
    listeners.forEach(function (entry) {
      if (entry.event !== event) return;
      try {
        entry.handler({ event: event, payload: parse(payloadText) });
      } catch (error) {
        report(error);
      }
    });
  }

  const bridge = {};
  defineProperty(bridge, 'invoke', { value: invoke, enumerable: true });
  defineProperty(bridge, 'listen', { value: listen, enumerable: true });
  defineProperty(bridge, 'deliverEvent', { value: deliver });
  defineProperty(window, 'quorvane', { value: freeze(bridge), enumerable: true });
})();
)js";

// In the bridge's own script world, top frame only: page code and frames
// share no object with it, so they can neither reach the handler nor alter
// what this script reads. It takes calls only from its own window (a frame's
// postMessage to the top window has that frame as its source) and stamps each
// with the origin of the document it runs in and whether that is the top one.
const char* const BRIDGE_RELAY_SCRIPT = R"js((function () {
  'use strict';
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers.quorvane;
  if (!channel) return;

  const post = channel.postMessage.bind(channel);
  const send = window.postMessage.bind(window);
  const ownOrigin = window.location.origin;

  function reason(error) {
    if (typeof error === 'string') return error;
    if (error && typeof error.message === 'string') return error.message;
    return String(error);
  }

  function answer(id, ok, value) {
    send({ quorvaneBridge: 'reply', id: id, ok: ok, value: value }, ownOrigin);
  }

  window.addEventListener('message', function (event) {
    const data = event.data;
    if (event.source !== window || event.origin !== ownOrigin) return;
    if (data === null || typeof data !== 'object' || data.quorvaneBridge !== 'call') return;
    const id = data.id;
    let sent;
    try {
      sent = post({ origin: window.location.origin, top: window === window.top, text: data.text });
    } catch (error) {
      answer(id, false, reason(error));
      return;
    }
    sent.then(function (text) { answer(id, true, text); }, function (error) { answer(id, false, reason(error)); });
  });
})();
)js";

const char* const EVENT_DELIVERY_BODY = "window.quorvane.deliverEvent(event, payload);";

}  // namespace quorvane
