import { createService } from './app.js';
import { loadConfig } from './config.js';

const config = loadConfig();
const service = await createService(config);
const { apiPort, collabPort } = await service.listen();
console.log(`Quorvel service: HTTP API on http://${config.host}:${apiPort}, collaboration socket on ws://${config.host}:${collabPort}`);
console.log(`Identity endpoint ${config.issuer} (client id ${config.clientId}); data in ${config.dataDir}${config.dev ? '; development mode' : ''}`);

let stopping = false;
async function stop(signal: string): Promise<void> {
  if (stopping) return;
  stopping = true;
  console.log(`Received ${signal}: storing open documents and stopping.`);
  try {
    await service.close();
    process.exit(0);
  } catch (err) {
    console.error('Shutdown failed:', err);
    process.exit(1);
  }
}
process.on('SIGINT', () => void stop('SIGINT'));
process.on('SIGTERM', () => void stop('SIGTERM'));
