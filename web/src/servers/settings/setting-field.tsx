import { useLayoutEffect, useRef } from "react";
import type { PropertyValue } from "../../catalogue/types";

interface SettingFieldProps {
  id: string;
  type: string;
  value?: PropertyValue;
  placeholder?: string;
  masked?: boolean;
  onChange: (value: PropertyValue | undefined) => void;
}

const TEXT_CLASS =
  "w-full rounded-md border bg-background px-3 text-sm text-foreground outline-none placeholder:text-muted-foreground focus-visible:ring-2 focus-visible:ring-ring";

// A text area that grows with its text; one value per line.
function LinesField({ id, value, placeholder, onChange }: SettingFieldProps) {
  const area = useRef<HTMLTextAreaElement>(null);
  useLayoutEffect(() => {
    const element = area.current;
    if (!element) return;
    element.style.height = "auto";
    // The height includes the border, the scroll height does not: without it the
    // text overflows by the border's width and a scroll bar shows.
    const border = element.offsetHeight - element.clientHeight;
    element.style.height = `${element.scrollHeight + border}px`;
  }, [value]);
  return (
    <textarea
      ref={area}
      id={id}
      className={`${TEXT_CLASS} min-h-16 resize-none py-2`}
      spellCheck={false}
      placeholder={placeholder}
      value={value === undefined ? "" : String(value)}
      onChange={(event) => onChange(event.target.value)}
    />
  );
}

// The widget of one setting, chosen by the property's type.
export function SettingField(props: SettingFieldProps) {
  const { id, type, value, placeholder, masked, onChange } = props;
  switch (type) {
    case "array":
      return <LinesField {...props} />;
    case "boolean":
      return <input id={id} type="checkbox" className="size-4" checked={value === true} onChange={(event) => onChange(event.target.checked)} />;
    case "integer":
      return (
        <input
          id={id}
          type="number"
          className={`${TEXT_CLASS} h-8`}
          spellCheck={false}
          placeholder={placeholder}
          value={value === undefined ? "" : String(value)}
          onChange={(event) => onChange(event.target.value === "" ? undefined : event.target.valueAsNumber)}
        />
      );
    default:
      return (
        <input
          id={id}
          type={masked ? "password" : "text"}
          className={`${TEXT_CLASS} h-8`}
          spellCheck={false}
          placeholder={placeholder}
          value={value === undefined ? "" : String(value)}
          onChange={(event) => onChange(event.target.value)}
        />
      );
  }
}
