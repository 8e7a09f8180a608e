import type { SVGProps } from "react";

// The Inspector's own glyph: a magnifier over two protocol brackets.
export function InspectorIcon(props: SVGProps<SVGSVGElement>) {
  return (
    <svg
      xmlns="http://www.w3.org/2000/svg"
      viewBox="0 0 24 24"
      fill="none"
      stroke="currentColor"
      strokeWidth={2}
      strokeLinecap="round"
      strokeLinejoin="round"
      aria-hidden="true"
      {...props}
    >
      <path d="M7 4H5a1 1 0 0 0-1 1v14a1 1 0 0 0 1 1h2" />
      <circle cx="13" cy="11" r="4" />
      <path d="m16 14 4 4" />
    </svg>
  );
}
