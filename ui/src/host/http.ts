// HTTP requests made by the process (bridge op http.request), so pages reach services the web engine's
// own rules would block (self-signed loopback certificates, other origins).
import { HostError, request } from "./bridge";

export interface HttpRequest {
  url: string;
  method?: string;
  headers?: Record<string, string>;
  body?: string;
}

export interface HttpResponse {
  status: number;
  headers: Record<string, string>;
  body: string;
}

function isResponse(value: unknown): value is HttpResponse {
  if (typeof value !== "object" || value === null) return false;
  const { status, headers, body } = value as Record<string, unknown>;
  return (
    typeof status === "number" && typeof headers === "object" && headers !== null && typeof body === "string"
  );
}

// Rejects with a HostError when the process refuses or cannot make the request; any HTTP status resolves.
export async function httpRequest({
  url,
  method = "GET",
  headers,
  body,
}: HttpRequest): Promise<HttpResponse> {
  const members: Record<string, unknown> = { url, method };
  if (headers !== undefined) members.headers = headers;
  if (body !== undefined) members.body = body;
  const answer = await request("http.request", members);
  if (!isResponse(answer)) throw new HostError("http.request: the answer has no status, headers and body");
  return answer;
}
