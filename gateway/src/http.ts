// The HTTP side: GET /servers, and the MCP endpoint over SSE (GET /sse, POST /messages).

import { createServer, type IncomingMessage, type Server as HttpServer, type ServerResponse } from "node:http";
import type { SSEServerTransport } from "@modelcontextprotocol/sdk/server/sse.js";
import { allowedOrigins, checkAccess, corsHeaders, headerValues, preflightHeaders } from "./access.js";
import type { Gateway } from "./gateway.js";
import { decodeText, type ErrorAnswer } from "./jsonrpc.js";
import { errorText, log } from "./log.js";
import { sessionLibrary } from "./protocol-library.js";

export const SSE_PATH = "/sse";
export const MESSAGE_PATH = "/messages";
const MAX_BODY_BYTES = 4 * 1024 * 1024;

function send(res: ServerResponse, status: number, headers: Record<string, string>, body: string, type = "text/plain") {
  res.writeHead(status, { ...headers, "Content-Type": `${type}; charset=utf-8` }).end(body);
}

// The body as text, or undefined when it is larger than a message may be (read to its end all the
// same, so that the answer reaches the client).
function readBody(req: IncomingMessage): Promise<string | undefined> {
  return new Promise((resolve, reject) => {
    const chunks: Buffer[] = [];
    let size = 0;
    req.on("data", (chunk: Buffer) => {
      size += chunk.length;
      if (size <= MAX_BODY_BYTES) chunks.push(chunk);
    });
    req.on("end", () => resolve(size <= MAX_BODY_BYTES ? Buffer.concat(chunks).toString("utf8") : undefined));
    req.on("error", reject);
  });
}

export function createHttpServer(gateway: Gateway, port: number): HttpServer {
  const sessions = new Map<string, SSEServerTransport>();
  const origins = allowedOrigins(process.env);

  const openStream = async (res: ServerResponse, cors: Record<string, string>) => {
    const { SSEServerTransport, openSession } = await sessionLibrary();
    for (const [k, v] of Object.entries(cors)) res.setHeader(k, v);
    const transport = new SSEServerTransport(MESSAGE_PATH, res);
    const id = transport.sessionId;
    sessions.set(id, transport);
    res.on("close", () => sessions.delete(id));
    const server = await openSession(gateway, transport);
    server.onerror = (e) => log("warn", `session ${id}: ${errorText(e)}`);
  };

  const postMessage = async (req: IncomingMessage, res: ServerResponse, url: URL, cors: Record<string, string>) => {
    const rpcError = (status: number, answer: ErrorAnswer) =>
      send(res, status, cors, JSON.stringify(answer), "application/json");
    const transport = sessions.get(url.searchParams.get("sessionId") ?? "");
    if (!transport) return send(res, 404, cors, "Session not found");
    const body = await readBody(req);
    if (body === undefined) {
      return rpcError(413, { jsonrpc: "2.0", id: null, error: { code: -32600, message: "Message too large" } });
    }
    const decoded = decodeText(body);
    if ("error" in decoded) return rpcError(400, decoded.error);
    // Already checked: skip the transport's own, much slower, schema check.
    transport.onmessage?.(decoded.message);
    send(res, 202, cors, "Accepted");
  };

  const handle = async (req: IncomingMessage, res: ServerResponse) => {
    const hosts = headerValues(req.rawHeaders, "host");
    const access = checkAccess({ target: req.url ?? "/", hosts, origin: req.headers.origin }, port, origins);
    if (!access.allowed) return send(res, 403, {}, access.reason);
    const cors = corsHeaders(access.origin);
    if (req.method === "OPTIONS") {
      res.writeHead(204, preflightHeaders(access.origin, req.headers["access-control-request-headers"])).end();
      return;
    }
    const url = access.url;
    const route = `${req.method} ${url.pathname}`;
    if (route === "GET /servers") {
      return send(res, 200, cors, JSON.stringify(gateway.statuses()), "application/json");
    }
    if (route === `GET ${SSE_PATH}`) return openStream(res, cors);
    if (route === `POST ${MESSAGE_PATH}`) return postMessage(req, res, url, cors);
    if ([SSE_PATH, MESSAGE_PATH, "/servers"].includes(url.pathname)) return send(res, 405, cors, "Method Not Allowed");
    send(res, 404, cors, "Not Found");
  };

  // A request without Host is refused by the access check, with the same answer as a foreign Host.
  return createServer({ requireHostHeader: false }, (req, res) => {
    handle(req, res).catch((e: unknown) => {
      log("warn", `${req.method} ${req.url}: ${errorText(e)}`);
      if (!res.headersSent) send(res, 500, {}, "Internal Server Error");
      else res.end();
    });
  });
}
