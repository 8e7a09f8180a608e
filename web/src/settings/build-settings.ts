// Settings of the build shown on the About page; a release build sets them through
// the environment variables VITE_SUPPORT_EMAIL and VITE_COPYRIGHT.
export const SUPPORT_EMAIL: string = import.meta.env.VITE_SUPPORT_EMAIL || "support@ambrin.app";
export const COPYRIGHT: string = import.meta.env.VITE_COPYRIGHT || "Copyright © 2025 Ambrin. All rights reserved.";
