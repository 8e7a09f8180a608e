// Bundled in place of raw-body. The protocol library's SSE server transport reads a message body
// with it only in handlePostMessage, which the gateway never calls (src/http.ts reads and checks
// bodies itself); raw-body would bring half a megabyte of character-set tables into the file that
// every start of the gateway parses.
module.exports = function getRawBody() {
  throw new Error("raw-body is not bundled with the gateway");
};
