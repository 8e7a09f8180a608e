import { createLazyRoute, useNavigate } from "@tanstack/react-router";
import { useEffect } from "react";

function IndexPage() {
  const navigate = useNavigate();
  useEffect(() => {
    void navigate({ to: "/servers" });
  }, [navigate]);
  return null;
}

export const Route = createLazyRoute("/")({ component: IndexPage });
