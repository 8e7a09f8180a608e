import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { SSEClientTransport } from "@modelcontextprotocol/sdk/client/sse.js";

export const INSPECTOR_SSE_URL = "http://localhost:1598/sse";
const INITIALIZE_TIMEOUT_MS = 2000;

// One connection to the gateway's MCP endpoint; each serves one listing or one read.
export interface InspectorConnection {
  client: Client;
  close(): Promise<void>;
}

// Opens a connection and completes the MCP handshake. A failed attempt is closed
// at once, so that the event stream leaves no reconnection behind.
export async function connectInspector(): Promise<InspectorConnection> {
  const transport = new SSEClientTransport(new URL(INSPECTOR_SSE_URL));
  const client = new Client({ name: "mcp-inspector", version: "0.0.1" }, { capabilities: {} });
  try {
    // A progress notification for the handshake starts its time-out anew.
    await client.connect(transport, {
      timeout: INITIALIZE_TIMEOUT_MS,
      resetTimeoutOnProgress: true,
      onprogress: () => {},
    });
  } catch (error) {
    await transport.close();
    throw error;
  }
  console.log("MCP server version is: ", client.getServerVersion());
  client.onclose = () => console.log("MCP client is onclose.");
  client.onerror = (error) => console.error("MCP client is onerror.", error);
  return {
    client,
    close: async () => {
      await transport.close();
      await client.close();
    },
  };
}
