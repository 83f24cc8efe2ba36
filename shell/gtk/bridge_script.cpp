#include "bridge_script.h"

namespace quorvane {

// Runs before any page script, so it keeps its own references to everything
// it uses. It builds no code from text (no eval, no Function, no inserted
// elements): the pages' policy forbids all of that, and a user script would
// get no exemption for it.
const char* const BRIDGE_SCRIPT = R"js((function () {
  'use strict';
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers.quorvane;
  if (!channel || window.quorvane !== undefined) return;

  const post = channel.postMessage.bind(channel);
  const parse = JSON.parse;
  const stringify = JSON.stringify;
  const hasOwn = Function.prototype.call.bind(Object.prototype.hasOwnProperty);
  const defineProperty = Object.defineProperty;
  const freeze = Object.freeze;
  const NativePromise = Promise;
  const report = window.reportError;
  const listeners = new Map();  // subscription id -> { event, handler }
  let nextId = 1;

  function reason(error) {
    if (typeof error === 'string') return error;
    if (error && typeof error.message === 'string') return error.message;
    return String(error);
  }

  // Both ways the message is JSON text: values cross the process boundary
  // exactly (key order included), with JSON's own rules for what is not JSON.
  // The program answers { ok: value } or { err: text }; a rejection is the text itself.
  function call(kind, name, args) {
    return new NativePromise(function (resolve, reject) {
      let sent;
      try {
        sent = post(stringify({ kind: kind, name: name, args: args }));
      } catch (error) {
        reject(reason(error));
        return;
      }
      sent.then(function (text) {
        let reply = null;
        try { reply = parse(text); } catch (_) { /* not an envelope */ }
        if (reply !== null && typeof reply === 'object') {
          if (hasOwn(reply, 'ok')) { resolve(reply.ok); return; }
          if (typeof reply.err === 'string') { reject(reply.err); return; }
        }
        reject('the program sent no reply');
      }, function (error) { reject(reason(error)); });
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

const char* const EVENT_DELIVERY_BODY = "window.quorvane.deliverEvent(event, payload);";

}  // namespace quorvane
