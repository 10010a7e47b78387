#pragma once

namespace owl::test {

// A busctl stand-in answering ListInhibitors with the fake's lock while that process runs, or with
// none when the folder holds "unlisted". The lock is listed as the holder's own, for the user in
// "inhibit.uid" (the caller when absent); "slow" makes every answer take a second, and "asked"
// tells that a question came.
inline constexpr const char* fakeBusctl = R"sh(#!/bin/sh
dir=$(dirname "$0")
: > "$dir/asked"
[ -e "$dir/slow" ] && sleep 1
pid=$(cat "$dir/inhibit.pid" 2>/dev/null || echo 0)
uid=$(cat "$dir/inhibit.uid" 2>/dev/null || id -u)
state=$(cut -d' ' -f3 "/proc/$pid/stat" 2>/dev/null || echo X)
if [ -e "$dir/unlisted" ] || [ "$state" = Z ] || [ "$state" = X ]; then
  echo '{"type":"a(ssssuu)","data":[[]]}'
else
  printf '{"type":"a(ssssuu)","data":[[["sleep:handle-lid-switch","Owlstay","Keeping this computer awake with the lid closed","block",%s,%s]]]}\n' "$uid" "$pid"
fi
)sh";

} // namespace owl::test
