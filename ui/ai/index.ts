// Public surface of the AI assistant.
export { AIService, aiService, isSafeKeyDestination, AI_PROVIDER_ENTRY, type AIRequestOptions, type AIHttpClient, type AIServiceOptions } from './service/AIService';
export { AI_MESSAGES, AIServiceError, isAbortError, mapAIError } from './service/errors';
export { KeyVault, indexedDbWrappingKey, keyEnding, USER_KEY_ENTRY, LEGACY_KEY_ENTRY, type VaultMode, type WrappingKeySource } from './service/keyVault';
export * from './json/jsonInText';
