#!/bin/sh
# Plants each fault of tests/faults.txt, one at a time, in a copy of the
# source tree, and runs the one test of this build that must catch it,
# as CTest would run it but on the copy: it must end with status 1, a
# check that failed. A fault that changes nothing, or a test that ends
# otherwise, fails; a row whose test this build has not, or has
# disabled, is passed over, and a build that runs no row fails. Each
# row run is said, "TEST: tried: REASON", so that CI can tell the rows
# that no build ran.
#
# usage: faults.sh table cmake ctest source-dir build-dir tests-work-dir work-dir
#   tests-work-dir  where each test has a work folder of its name
set -u
# Tools' output is read in the C locale, whatever the caller's.
export LC_ALL=C
table=$1 cmake=$2 ctest=$3 source=$4 build=$5 works=$6 work=$7
rm -rf "$work" && mkdir -p "$work" || exit 2

# The command of one test as the build registered it, an argument a
# line, after a first line "disabled" or "enabled".
cat >"$work/command.cmake" <<'END'
file(READ "${JSON}" json)
# CTest lists the tests of its fixtures too.
string(JSON count LENGTH "${json}" tests)
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  string(JSON test GET "${json}" tests ${i})
  string(JSON name GET "${test}" name)
  if(name STREQUAL NAME)
    break()
  endif()
endforeach()
set(state enabled)
string(JSON count LENGTH "${test}" properties)
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  string(JSON property GET "${test}" properties ${i} name)
  string(JSON value GET "${test}" properties ${i} value)
  if(property STREQUAL "DISABLED" AND value)
    set(state disabled)
  endif()
endforeach()
set(lines "${state}\n")
string(JSON count LENGTH "${test}" command)
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  string(JSON argument GET "${test}" command ${i})
  string(APPEND lines "${argument}\n")
endforeach()
file(WRITE "${OUT}" "${lines}")
END

failed=0 ran=0 rows=0
while read -r row; do
	case $row in '#'* | '') continue ;; esac
	rows=$((rows + 1))
	test=$(printf '%s\n' "$row" | awk -F ' [|] ' '{ print $1 }')
	file=$(printf '%s\n' "$row" | awk -F ' [|] ' '{ print $2 }')
	reason=$(printf '%s\n' "$row" | awk -F ' [|] ' '{ print $3 }')
	# The expression is the rest of the row, whatever it holds.
	expression=$(printf '%s\n' "$row" | awk '{ for (i = 0; i < 3; i++) sub(/^[^|]* [|] /, ""); print }')
	here=$work/$rows
	mkdir "$here" || exit 2
	"$ctest" --test-dir "$build" --show-only=json-v1 -R "^$(printf '%s' "$test" | sed 's/\./\\./g')\$" \
		>"$here/test.json" 2>"$here/log" || { cat "$here/log"; exit 2; }
	if ! grep -qF "\"name\" : \"$test\"" "$here/test.json"; then
		echo "$test: not in this build, so not tried: $reason"
		continue
	fi
	"$cmake" -DJSON="$here/test.json" -DNAME="$test" -DOUT="$here/command" -P "$work/command.cmake" ||
		exit 2
	if [ "$(head -n 1 "$here/command")" = disabled ]; then
		echo "$test: disabled in this build, so not tried: $reason"
		continue
	fi
	# The tree, but for its builds, with the fault planted; with git, as
	# a build names the commit it is made from.
	mkdir "$here/source" &&
		tar -C "$source" --exclude=./build -cf - . | tar -C "$here/source" -xf - &&
		sed -i "$expression" "$here/source/$file" || exit 2
	if cmp -s "$source/$file" "$here/source/$file"; then
		printf '%s\n' "--- $test, $reason: '$expression' changes nothing in $file"
		failed=1
		continue
	fi
	# The test's command, naming the copy and a work folder of its own.
	set --
	while IFS= read -r argument; do
		case $argument in
		"$works/$test" | "$works/$test"/*) argument=$here/work${argument#"$works/$test"} ;;
		"$build" | "$build"/*) ;;
		"$source" | "$source"/*) argument=$here/source${argument#"$source"} ;;
		esac
		set -- "$@" "$argument"
	done <<END
$(sed 1d "$here/command")
END
	ran=$((ran + 1))
	echo "$test: tried: $reason"
	(cd "$here" && "$@") </dev/null >"$here/log" 2>&1
	status=$?
	if [ $status -ne 1 ]; then
		printf '%s\n' "--- $test, $reason: $file planted with '$expression'"
		tail -n 20 "$here/log"
		echo "$test ended with status $status; expected 1, a check that failed"
		failed=1
	fi
done <"$table"
[ $ran -gt 0 ] || { echo "no row of $table has its test in this build"; exit 2; }
exit $failed
