import { autocompletion, closeCompletion } from "@codemirror/autocomplete";
import type { RefObject } from "react";
import { javascript } from "@codemirror/lang-javascript";
import CodeMirror, { EditorView } from "@uiw/react-codemirror";

// Light look with a white, borderless gutter; the current line's number in bold black.
const LIGHT_GUTTER = EditorView.theme({
  ".cm-gutters": { backgroundColor: "#ffffff", border: "none" },
  ".cm-activeLineGutter": { backgroundColor: "#ffffff", color: "#000000", fontWeight: "bold" },
});

// Completion only when asked for (Ctrl+Space), never while typing.
const EXTENSIONS = [javascript(), autocompletion({ activateOnTyping: false }), LIGHT_GUTTER];

// Closes an open completion list; false when none was open.
export type CloseCompletion = () => boolean;

interface JsonEditorProps {
  value: string;
  placeholder: string;
  onChange: (text: string) => void;
  // Set once the editor exists. A dialog that closes on Escape sees the key before
  // the editor does, so it closes the list through this first.
  closeCompletionRef?: RefObject<CloseCompletion | null>;
}

export function JsonEditor({ value, placeholder, onChange, closeCompletionRef }: JsonEditorProps) {
  return (
    <CodeMirror
      value={value}
      placeholder={placeholder}
      onChange={onChange}
      onCreateEditor={(view) => {
        if (closeCompletionRef) closeCompletionRef.current = () => closeCompletion(view);
      }}
      autoFocus
      theme="light"
      indentWithTab
      minHeight="8rem"
      basicSetup={{ autocompletion: false }}
      extensions={EXTENSIONS}
      className="overflow-hidden rounded-md border text-sm"
    />
  );
}
