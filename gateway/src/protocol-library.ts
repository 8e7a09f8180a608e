// The protocol library holds a good part of the gateway's memory and takes a noticeable time to
// load, all in one piece. It is loaded when first needed, so that a gateway without servers or
// sessions never holds it; the entry loads it before serving when servers are configured, so that
// loading it does not hold up requests while they start.

const once = <T>(load: () => Promise<T>): (() => Promise<T>) => {
  let loaded: Promise<T> | undefined;
  return () => (loaded ??= load());
};

// What the connections to the servers need.
export const clientLibrary = once(async () => {
  const [client, sse, streamableHttp, types] = await Promise.all([
    import("@modelcontextprotocol/sdk/client/index.js"),
    import("@modelcontextprotocol/sdk/client/sse.js"),
    import("@modelcontextprotocol/sdk/client/streamableHttp.js"),
    import("@modelcontextprotocol/sdk/types.js"),
  ]);
  return {
    Client: client.Client,
    SSEClientTransport: sse.SSEClientTransport,
    StreamableHTTPClientTransport: streamableHttp.StreamableHTTPClientTransport,
    types,
  };
});

export type ClientLibrary = Awaited<ReturnType<typeof clientLibrary>>;

// What the sessions of clients need.
export const sessionLibrary = once(async () => {
  const [sse, session] = await Promise.all([import("@modelcontextprotocol/sdk/server/sse.js"), import("./session.js")]);
  return { SSEServerTransport: sse.SSEServerTransport, openSession: session.openSession };
});
