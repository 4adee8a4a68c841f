#!/bin/sh
# install-and-run.sh <build>: installs the build into a new prefix in the folder
# the case runs in, lists what was installed, lints the manual pages, and runs
# each installed program once from another folder, so that only what was
# installed can be found; the installed feedscan-desk serves the installed demo
# desk to the tests' feedscan.
build="$1"
prefix="$(pwd)/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null || exit 1
cd "$prefix"
find bin libexec share -type f | sort
for page in share/man/man1/*.1; do
  mandoc -T lint -W warning "$page"
  MANWIDTH=80 man --warnings=all -l "$page" 2>&1 >/dev/null
done
cd /
printf 'Hesper Larford\n\n\n\n' | "$prefix/bin/castlist" >"$OLDPWD/castlist.out"
echo "castlist: status $?"
head -n 4 "$OLDPWD/castlist.out"
printf 'Evander Quilford\nHesper Larford\n\n' | "$prefix/bin/castchain"
echo "castchain: status $?"
"$prefix/bin/castdb" --version
"$prefix/bin/castdb" find "$prefix/share/cast_and_feeds/moviedata/little-endian" hesper LARFORD
echo "castdb: status $?"
"$prefix/bin/grammagen" "$prefix/share/cast_and_feeds/grammars/poem.grammar" | grep -c '^Version #'
"$prefix/bin/sumpairs" | tail -n 1
"$prefix/bin/feedscan" --news-server 127.0.0.1:1 </dev/null >/dev/null
echo "feedscan: status $?"
"$prefix/bin/feedscan-desk" --server 127.0.0.1:47613 &
desk=$!
python3 -c '
import socket, time
for _ in range(100):
    try:
        socket.create_connection(("127.0.0.1", 47613)).close()
        break
    except OSError:
        time.sleep(0.1)'
printf 'fog\n\n' | "$build/tests/feedscan-loopback" | grep 'search term occurs'
kill "$desk"
wait "$desk" 2>/dev/null || true
