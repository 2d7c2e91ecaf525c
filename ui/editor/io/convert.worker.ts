/// <reference lib="webworker" />
// One worker per file: it answers once and is then ended by the page.
import { runConvertJob, type ConvertRequest } from './jobs';

self.onmessage = async (event: MessageEvent<ConvertRequest>) => {
  self.postMessage(await runConvertJob(event.data));
};
