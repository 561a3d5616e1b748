export const launcherVersion = '1.0.9-beta.7';
