#!/usr/bin/env bash
# widl warns once for every use of a typedef that carries a uuid; keep the rest of its output.
"$@" 2> >(grep -v 'duplicate uuid' >&2)
