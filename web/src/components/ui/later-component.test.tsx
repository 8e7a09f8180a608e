import { render, screen } from "@testing-library/react";
import { Suspense, type ReactNode } from "react";
import { describe, expect, it, vi } from "vitest";
import { later } from "../../shell/later-modules";
import { laterComponent } from "./later-component";

const Greeting = ({ name }: { name: string }) => <p>hello {name}</p>;

function greetingModule() {
  const load = vi.fn(() => Promise.resolve({ Greeting }));
  return { load, module: later(load) };
}

const shown = (element: ReactNode) =>
  render(<Suspense fallback={<p>waiting</p>}>{element}</Suspense>);

describe("laterComponent", () => {
  it("suspends until a module not yet loaded has loaded, and loads it once", async () => {
    const { load, module } = greetingModule();
    const Later = laterComponent(module, (loaded) => loaded.Greeting);
    shown(<Later name="a" />);
    expect(screen.getByText("waiting")).toBeInTheDocument();
    expect(await screen.findByText("hello a")).toBeInTheDocument();
    await module();
    expect(load).toHaveBeenCalledTimes(1);
  });

  it("draws at once from a module loaded ahead", async () => {
    const { load, module } = greetingModule();
    await module();
    const Later = laterComponent(module, (loaded) => loaded.Greeting);
    shown(<Later name="b" />);
    // In the first drawing, without a suspension and the wait before a revealed boundary.
    expect(screen.getByText("hello b")).toBeInTheDocument();
    expect(screen.queryByText("waiting")).toBeNull();
    expect(load).toHaveBeenCalledTimes(1);
  });

  it("keeps the component it started with when the module loads meanwhile", async () => {
    const { module } = greetingModule();
    const Later = laterComponent(module, (loaded) => loaded.Greeting);
    const { rerender } = shown(<Later name="c" />);
    await screen.findByText("hello c");
    const drawn = screen.getByText("hello c");
    rerender(
      <Suspense fallback={<p>waiting</p>}>
        <Later name="c" />
      </Suspense>,
    );
    expect(screen.getByText("hello c")).toBe(drawn);
  });
});

describe("later", () => {
  it("loads again after a failed load", async () => {
    const load = vi.fn().mockRejectedValueOnce(new Error("offline")).mockResolvedValueOnce({ Greeting });
    const module = later(load);
    await expect(module()).rejects.toThrow("offline");
    expect(module.loaded).toBeUndefined();
    await module();
    expect(module.loaded).toEqual({ Greeting });
    expect(load).toHaveBeenCalledTimes(2);
  });
});
