import { autocompletion } from "@codemirror/autocomplete";
import { javascript } from "@codemirror/lang-javascript";
import CodeMirror, { EditorView } from "@uiw/react-codemirror";

// Light look with a white, borderless gutter; the current line's number in bold black.
const LIGHT_GUTTER = EditorView.theme({
  ".cm-gutters": { backgroundColor: "#ffffff", border: "none" },
  ".cm-activeLineGutter": { backgroundColor: "#ffffff", color: "#000000", fontWeight: "bold" },
});

// Completion only when asked for (Ctrl+Space), never while typing.
const EXTENSIONS = [javascript(), autocompletion({ activateOnTyping: false }), LIGHT_GUTTER];

interface JsonEditorProps {
  value: string;
  placeholder: string;
  onChange: (text: string) => void;
}

export function JsonEditor({ value, placeholder, onChange }: JsonEditorProps) {
  return (
    <CodeMirror
      value={value}
      placeholder={placeholder}
      onChange={onChange}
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
