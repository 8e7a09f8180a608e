import { useEffect, useRef, useState } from "react";
import { fetchGatewayStatus, readStatusWhileConnecting } from "../data/gateway-status";
import type { StatusMap } from "../data/records";
import { onServersChanged } from "../data/servers-changed";

// The server page's status map: read at each opening (again while a server connects)
// and once at each servers-changed. Reads started for an earlier server still land.
export function useServerStatus(serverId: string): StatusMap {
  const [statusMap, setStatusMap] = useState<StatusMap>(() => new Map());
  const mounted = useRef(false);

  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  useEffect(() => {
    const isShown = () => mounted.current;
    void readStatusWhileConnecting(setStatusMap, isShown);
    const listening = onServersChanged(() => {
      console.log("servers-changed");
      fetchGatewayStatus().then((map) => isShown() && setStatusMap(map), console.error);
    });
    return () => {
      listening.then((stop) => stop(), console.error);
    };
  }, [serverId]);

  return statusMap;
}
