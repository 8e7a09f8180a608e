import { fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { MarkdownDescription } from "./markdown-description";

function block(): HTMLElement {
  return screen.getByTestId("markdown-description");
}

describe("MarkdownDescription", () => {
  it("renders links that open outside, keeping address and title", () => {
    render(<MarkdownDescription description={'See [the docs](https://example.com/docs "Docs") and <https://example.org>.'} />);
    const docs = screen.getByRole("link", { name: "the docs" });
    expect(docs).toHaveAttribute("href", "https://example.com/docs");
    expect(docs).toHaveAttribute("title", "Docs");
    expect(docs).toHaveAttribute("target", "_blank");
    expect(screen.getByRole("link", { name: "https://example.org" })).toHaveAttribute("target", "_blank");
  });

  it.each([
    ["javascript:alert(1)", ""],
    ["JavaScript:alert(1)", ""],
    ["data:text/html,x", ""],
    ["vbscript:x", ""],
    ["HTTPS://example.com", "HTTPS://example.com"],
    ["mailto:someone@example.com", "mailto:someone@example.com"],
    ["irc://irc.example.net/chan", "irc://irc.example.net/chan"],
    ["xmpp:someone@example.com", "xmpp:someone@example.com"],
    ["tel:+123", ""],
    ["relative/page", "relative/page"],
    ["/a:b", "/a:b"],
    ["?q=a:b", "?q=a:b"],
    ["#a:b", "#a:b"],
  ])("filters the address %s to %j", (address, expected) => {
    render(<MarkdownDescription description={`[link](${address})`} />);
    expect(screen.getByText("link").getAttribute("href") ?? "").toBe(expected);
  });

  it("filters image addresses the same way and keeps images within the block", () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    render(<MarkdownDescription description={"![kept](https://example.com/a.png) ![dropped](javascript:x)"} />);
    expect(screen.getByAltText("kept")).toHaveAttribute("src", "https://example.com/a.png");
    expect(screen.getByAltText("dropped").getAttribute("src") ?? "").toBe("");
  });

  it("shows extensions and HTML as the text typed", () => {
    const { container } = render(
      <MarkdownDescription description={"| a | b |\n|---|---|\n| 1 | 2 |\n\n~~gone~~ www.example.com\n\n<b>bold</b>"} />,
    );
    expect(container.querySelector("table, del, b")).toBeNull();
    expect(container.querySelectorAll("a")).toHaveLength(0);
    expect(block()).toHaveTextContent("| a | b |");
    expect(block()).toHaveTextContent("~~gone~~");
    expect(block()).toHaveTextContent("<b>bold</b>");
  });

  it("renders CommonMark blocks", () => {
    const { container } = render(
      <MarkdownDescription description={"# Title\n\n*it* **bold** `code`\n\n- one\n- two\n\n1. first\n\n> quoted\n\n---\n\n    indented"} />,
    );
    expect(container.querySelector("h1")).toHaveTextContent("Title");
    expect(container.querySelector("em")).toHaveTextContent("it");
    expect(container.querySelector("strong")).toHaveTextContent("bold");
    expect(container.querySelectorAll("ul > li")).toHaveLength(2);
    expect(container.querySelector("ol > li")).toHaveTextContent("first");
    expect(container.querySelector("blockquote")).toHaveTextContent("quoted");
    expect(container.querySelector("hr")).not.toBeNull();
    expect(container.querySelector("pre > code")).toHaveTextContent("indented");
  });

  it("starts clamped and flips on every click, a click on a link included", () => {
    render(<MarkdownDescription description={"text with [a link](https://example.com)"} />);
    expect(block()).toHaveClass("markdown", "clamped");
    fireEvent.click(block());
    expect(block()).toHaveClass("markdown");
    expect(block()).not.toHaveClass("clamped");
    fireEvent.click(screen.getByRole("link"));
    expect(block()).toHaveClass("clamped");
  });

  it("keeps its state when another text is shown in its place", () => {
    const { rerender } = render(<MarkdownDescription description="first" />);
    fireEvent.click(block());
    rerender(<MarkdownDescription description="second" />);
    expect(block()).not.toHaveClass("clamped");
    expect(block()).toHaveTextContent("second");
  });

  it("renders an absent description as an empty block", () => {
    render(<MarkdownDescription />);
    expect(block()).toBeEmptyDOMElement();
  });
});
