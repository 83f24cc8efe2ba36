// Reads the GVariant text that `gdbus call` prints (g_variant_print with type
// annotations): tuples and arrays become arrays, dictionaries objects,
// variants their value, numbers numbers, strings strings. Enough for the
// replies of com.canonical.dbusmenu and org.freedesktop.DBus.

const TYPE_WORDS = new Set([
  'byte', 'int16', 'uint16', 'int32', 'uint32', 'int64', 'uint64', 'handle', 'double', 'objectpath', 'signature',
]);

export function parseGVariant(text) {
  let at = 0;
  const fail = (what) => {
    throw new Error(`GVariant text: ${what} at ${at} in ${JSON.stringify(text.slice(Math.max(0, at - 20), at + 40))}`);
  };
  const space = () => { while (at < text.length && /\s/.test(text[at])) at++; };
  const expect = (c) => { space(); if (text[at] !== c) fail(`expected ${c}`); at++; };

  function string() {
    const quote = text[at++];
    let out = '';
    while (at < text.length && text[at] !== quote) {
      if (text[at] !== '\\') { out += text[at++]; continue; }
      const e = text[++at];
      const simple = { n: '\n', t: '\t', r: '\r', a: '\x07', b: '\b', f: '\f', v: '\v' };
      if (e === 'u' || e === 'U') {
        const n = e === 'u' ? 4 : 8;
        out += String.fromCodePoint(parseInt(text.slice(at + 1, at + 1 + n), 16));
        at += 1 + n;
      } else {
        out += simple[e] ?? e;
        at++;
      }
    }
    if (text[at] !== quote) fail('unterminated string');
    at++;
    return out;
  }

  // Items up to `close`, separated by commas; a one-tuple ends in one: (x,).
  function items(close, item) {
    const out = [];
    for (;;) {
      space();
      if (text[at] === close) { at++; return out; }
      out.push(item());
      space();
      if (text[at] === ',') { at++; continue; }
      if (text[at] !== close) fail(`expected , or ${close}`);
    }
  }

  function value() {
    space();
    const c = text[at];
    if (c === '(') { at++; return items(')', value); }
    if (c === '[') { at++; return items(']', value); }
    if (c === '<') { at++; const v = value(); expect('>'); return v; }
    if (c === '{') {
      at++;
      const entries = items('}', () => { const k = value(); expect(':'); return [k, value()]; });
      return Object.fromEntries(entries);
    }
    if (c === "'" || c === '"') return string();
    if (c === '@') {  // a type annotation: @a{sv} {}
      while (at < text.length && !/\s/.test(text[at])) at++;
      return value();
    }
    const word = /^[A-Za-z_][A-Za-z0-9_]*/.exec(text.slice(at));
    if (word) {
      at += word[0].length;
      if (TYPE_WORDS.has(word[0])) return value();
      if (word[0] === 'true') return true;
      if (word[0] === 'false') return false;
      if (word[0] === 'nothing') return null;
      if (word[0] === 'just') return value();
      fail(`unknown word ${word[0]}`);
    }
    const number = /^[-+]?(0x[0-9a-fA-F]+|[0-9]+(\.[0-9]*)?([eE][-+]?[0-9]+)?|inf|nan)/.exec(text.slice(at));
    if (number) { at += number[0].length; return Number(number[0]); }
    fail('unexpected text');
  }

  const result = value();
  space();
  if (at !== text.length) fail('trailing text');
  return result;
}
