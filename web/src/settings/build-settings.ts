// Settings of the build shown on the About page: the CMake cache variables
// AMBRIN_SUPPORT_EMAIL and AMBRIN_COPYRIGHT reach the pages as VITE_SUPPORT_EMAIL and
// VITE_COPYRIGHT; left empty, these defaults apply.
export const SUPPORT_EMAIL: string = import.meta.env.VITE_SUPPORT_EMAIL || "support@ambrin.app";
export const COPYRIGHT: string = import.meta.env.VITE_COPYRIGHT || "Copyright © 2025 Ambrin. All rights reserved.";
