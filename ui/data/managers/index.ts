export * from './errors';
export * from './connectionStateMachine';
export * from './environmentDetector';
export * from './indexedDBStorageProvider';
export * from './unifiedSyncManager';
export * from './documentRegistry';
export * from './documentLifecycleManager';
export * from './startup';
