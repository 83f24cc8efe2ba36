// Prints a TCP port that nothing listens on at 127.0.0.1 or ::1, for the
// stand-in service of a desktop build (whose port is compiled in):
//   node tests/desktop/free-port.mjs [PREFERRED]
// PREFERRED, when free, is kept, so a build configured before need not change.
import net from 'node:net';

function listen(port, host) {
  return new Promise((resolve) => {
    const server = net.createServer();
    server.once('error', (e) => resolve(e.code === 'EADDRNOTAVAIL' || e.code === 'EAFNOSUPPORT' ? port : null));
    server.listen({ port, host, exclusive: true }, () => {
      const { port: bound } = server.address();
      server.close(() => resolve(bound));
    });
  });
}

// The program asks for "localhost", which may be either address.
async function freeOnBoth(port) {
  const bound = await listen(port, '127.0.0.1');
  if (bound === null) return null;
  return (await listen(bound, '::1')) === null ? null : bound;
}

const preferred = Number(process.argv[2]);
let port = Number.isInteger(preferred) && preferred > 0 ? await freeOnBoth(preferred) : null;
for (let attempt = 0; port === null && attempt < 20; attempt++) port = await freeOnBoth(0);
if (port === null) {
  console.error('free-port: no free port found');
  process.exit(1);
}
console.log(port);
