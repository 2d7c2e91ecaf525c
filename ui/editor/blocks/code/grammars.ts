// The highlighting grammars, split from the editor so documents without code never load them.
export { common as GRAMMARS } from 'lowlight';
