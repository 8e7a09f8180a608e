import { bridge } from "./bridge";
import { Channel } from "./channel";

export interface IpcEvent<T> {
  event: string;
  id: number;
  payload: T;
}

export type Unlisten = () => void;

// Listens to an event emitted to this window; answers the function that stops listening.
export async function listen<T>(event: string, handler: (event: IpcEvent<T>) => void): Promise<Unlisten> {
  const ipc = bridge();
  const channel = new Channel<IpcEvent<T>>(handler);
  let eventId: number;
  try {
    eventId = (await ipc.invoke("plugin:event|listen", { event, target: { kind: "Any" }, handler: channel.id })) as number;
  } catch (error) {
    channel.close();
    throw error;
  }
  return () => {
    channel.close();
    ipc.invoke("plugin:event|unlisten", { event, eventId }).catch(console.error);
  };
}
