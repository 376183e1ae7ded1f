#!/usr/bin/env bash
# Checks each DLL's export table against <lib folder>/tests/exports.txt:
# a plain line is a C name exported as it stands; "class Name" needs
# exported members of that class (demangled "Name::"); "member Name::f"
# needs that member function itself.
set -u
export LC_ALL=C
bin=$1; root=$2
objdump=${OBJDUMP:-i686-w64-mingw32-objdump}
fail=0
for pair in util:pimbrel net:brannet toolkit:tarvia; do
  dir=${pair%%:*}; dll=$bin/${pair#*:}.dll; list=$root/$dir/tests/exports.txt
  [ -f "$list" ] || continue
  if [ ! -f "$dll" ]; then echo "missing $dll"; fail=1; continue; fi
  names=$("$objdump" -p "$dll" | awk '/\[Ordinal\/Name Pointer\] Table/{t=1;next} t&&/^[ \t]*\[/{print $NF} t&&/^$/{t=0}')
  demangled=$(printf '%s\n' "$names" | c++filt)
  while read -r kind name; do
    [ -z "$kind" ] && continue
    case "$kind" in
      \#*) continue ;;
      class)
        if ! printf '%s\n' "$demangled" | grep -q "^$name::"; then
          echo "$dll: no members of class $name exported"; fail=1
        fi ;;
      member)
        if ! printf '%s\n' "$demangled" | grep -qF "$name("; then
          echo "$dll: member $name not exported"; fail=1
        fi ;;
      *)
        if ! printf '%s\n' "$names" | grep -qx "$kind"; then
          echo "$dll: $kind not exported under its plain name"; fail=1
        fi ;;
    esac
  done < "$list"
done
[ $fail = 0 ] && echo "exports ok"
exit $fail
