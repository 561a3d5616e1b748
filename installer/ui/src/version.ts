/** The installer's version, as its back end records it in install_info.json. */
export const installerVersion = '1.0.9-beta.7';
