#!/bin/sh
# A stand-in MCP server over stdio that costs a shell's worth of memory: it answers
# initialize with the client's own protocol version, lists one tool, and answers any other
# request with an empty result. Usage: sh standin.sh <name>
name=$1
while IFS= read -r line; do
  case $line in *'"id":'*) ;; *) continue ;; esac
  id=${line##*\"id\":}
  id=${id%%[,\}]*}
  case $line in
    *'"method":"initialize"'*)
      version=${line#*\"protocolVersion\":\"}
      version=${version%%\"*}
      result="{\"protocolVersion\":\"$version\",\"capabilities\":{\"tools\":{}},\"serverInfo\":{\"name\":\"$name\",\"version\":\"1.0.0\"}}" ;;
    *'"method":"tools/list"'*)
      result="{\"tools\":[{\"name\":\"echo\",\"inputSchema\":{\"type\":\"object\"}}]}" ;;
    *) result="{}" ;;
  esac
  printf '{"jsonrpc":"2.0","id":%s,"result":%s}\n' "$id" "$result"
done
