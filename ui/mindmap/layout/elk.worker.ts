// The engine's worker build installs its own message handler when it runs in
// a worker; loading it is all this file does.
import 'elkjs/lib/elk-worker.min.js';
