export { ImageBlock } from './imageNode';
export { imageNodeView, displayedImageSource } from './imageView';
export * from './imageModel';
