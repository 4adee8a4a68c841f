#!/bin/sh
# run-each.sh <build> <src> <condition>: runs each of the six programs once with
# its standard streams set up as <condition> says, in the folder the case runs
# in, and prints "<program>: status N" after whatever the program wrote.
#   closed-stdin    standard input closed
#   closed-stdout   standard output closed, standard input empty
#   full-disk       standard output on /dev/full
#   broken-pipe     standard output a pipe whose reader has gone, with SIGPIPE
#                   ignored by the parent, as some shells and services start
#                   programs
build="$1" src="$2" condition="$3"
ln -s "$build/movies/fixture" moviedata

run() {
  name="$1"; shift
  case "$condition" in
    closed-stdin) "$@" <&- ;;
    closed-stdout) "$@" </dev/null >&- ;;
    full-disk) "$@" </dev/null >/dev/full ;;
    broken-pipe)
      { sleep 0.3; trap '' PIPE; "$@" </dev/null; echo $? >status; } | true
      return_status=$(cat status)
      echo "$name: status $return_status"
      return ;;
  esac
  status=$?
  echo
  echo "$name: status $status"
}

run castlist "$build/movies/e2e/castlist"
run castchain "$build/movies/e2e/castchain"
run castdb "$build/bin/castdb" --help
run grammagen "$build/bin/grammagen" "$src/tests/e2e/grammagen/fixtures/empty-sentence.grammar"
run sumpairs "$build/bin/sumpairs"
run feedscan "$build/tests/feedscan-loopback"
