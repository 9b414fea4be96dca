#!/usr/bin/env bash
# The command runner's line protocol, as other test layers rely on it.
set -euo pipefail
runner="$1"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
failures=0

expect_line() {
  local out="$1" want="$2"
  if ! grep -qxF -- "$want" <<<"$out"; then
    echo "missing reply line: $want"
    echo "got:"; echo "$out"
    failures=$((failures + 1))
  fi
}

out="$(XDG_DATA_HOME="$tmp" "$runner" <<'IN'
{"id": 1, "command": "get_compiled_channel", "args": {}}
{"id": 2, "command": "get_compiled_channel", "args": {"anything": [1, 2]}}
{"id": 3, "command": "cleanup_old_backups", "args": {"backupType": "manual", "keepCount": 2.5, "dbName": "k.db"}}
{"id": 4, "command": "no_such_command", "args": {}}
{"id": 5, "command": "db_close", "args": {}}

{"id": 6, "command": "get_compiled_channel"}
not json
IN
)"
expect_line "$out" '{"id":1,"ok":"beta"}'
expect_line "$out" '{"id":2,"ok":"beta"}'
expect_line "$out" '{"id":3,"error":"invalid args `keepCount` for command `cleanup_old_backups`: invalid type: floating point `2.5`, expected u64"}'
expect_line "$out" '{"id":4,"error":"command no_such_command not found"}'
expect_line "$out" '{"id":5,"error":"invalid args `db` for command `db_close`: command db_close missing required key db"}'
expect_line "$out" '{"id":6,"ok":"beta"}'
expect_line "$out" '{"id":null,"error":"command runner: a line must be one JSON object"}'
lines="$(wc -l <<<"$out")"
if [[ "$lines" != 7 ]]; then
  echo "expected 7 reply lines, got $lines"; failures=$((failures + 1))
fi

# A request nested 30,000 levels deep once took seconds and most of a gigabyte; now the too-deep
# member is refused at once, in the id as in an argument. The time limit only guards against a hang
# (a sanitizer build on a busy machine is slow).
repeat() { printf "%.0s$1" $(seq "$2"); }
deep_id="{\"id\": $(repeat '{"a":' 30000)1$(repeat '}' 30000), \"command\": \"get_compiled_channel\"}"
deep_params="{\"id\": 9, \"command\": \"db_select\", \"args\": {\"db\": \"sqlite:k.db\", \"operation\": \"dal.select_misc\", \"params\": $(repeat '[' 30000)$(repeat ']' 30000)}}"
out="$(XDG_DATA_HOME="$tmp" timeout 120 "$runner" <<<"$deep_id
$deep_params")"
expect_line "$out" '{"id":null,"error":"command runner: \"id\": the value nests deeper than 128 levels"}'
expect_line "$out" '{"id":9,"error":"invalid args `params` for command `db_select`: the value nests deeper than 128 levels"}'

# The application data folder follows XDG_DATA_HOME exactly as the program's does, and a task
# command still answers when input ends right after it.
out="$(XDG_DATA_HOME="$tmp/elsewhere" "$runner" <<'IN'
{"id": 7, "command": "set_crash_marker", "args": {}}
{"id": 8, "command": "load_database", "args": {"connectionTarget": "sqlite:kestrow-beta.db"}}
IN
)"
expect_line "$out" '{"id":7,"ok":null}'
expect_line "$out" '{"id":8,"ok":"sqlite:kestrow-beta.db"}'
if [[ ! -e "$tmp/elsewhere/kestrow.morvane.beta/.running" ]]; then
  echo "set_crash_marker did not write into \$XDG_DATA_HOME/kestrow.morvane.beta"; failures=$((failures + 1))
fi

# The dialogs' test answers come in turn and the last one repeats; without them the dialogs fail.
out="$(XDG_DATA_HOME="$tmp" "$runner" --confirm-answer decline --confirm-answer accept --open-answer /d/pick.db \
  --open-answer - <<'IN' 2>"$tmp/asked"
{"id": 10, "command": "show_confirmation_dialog", "args": {"action": "start_fresh", "title": "T", "body": "B", "affirmativeLabel": "Go"}}
{"id": 11, "command": "show_confirmation_dialog", "args": {"action": "start_fresh", "title": "T", "body": "B", "affirmativeLabel": "Go"}}
{"id": 12, "command": "plugin:dialog|open", "args": {"multiple": false, "filters": []}}
{"id": 13, "command": "plugin:dialog|open", "args": {"multiple": false, "filters": []}}
{"id": 14, "command": "plugin:dialog|open", "args": {"multiple": false, "filters": []}}
IN
)"
# The two dialogs run as tasks side by side, so which of them takes the first answer is open.
if ! grep -q '^{"id":1[01],"ok":{"kind":"declined"' <<<"$out" || ! grep -q '^{"id":1[01],"ok":{"kind":"accepted","token":"[0-9a-f]\{16\}"' <<<"$out"; then
  echo "confirmation answers not given in turn:"; echo "$out"; failures=$((failures + 1))
fi
expect_line "$out" '{"id":12,"ok":"/d/pick.db"}'
expect_line "$out" '{"id":13,"ok":null}'
expect_line "$out" '{"id":14,"ok":null}'
if ! grep -qF 'confirmation dialog: {"body":"B","buttons":["Keep it","Go"],"title":"T"}' "$tmp/asked"; then
  echo "the confirmation question was not written to standard error"; failures=$((failures + 1))
fi
out="$(XDG_DATA_HOME="$tmp" "$runner" <<'IN'
{"id": 15, "command": "plugin:dialog|open", "args": {}}
IN
)"
expect_line "$out" '{"id":15,"error":"plugin:dialog|open is not available"}'

# The updater's test answers; without them its commands are not found.
out="$(XDG_DATA_HOME="$tmp" "$runner" --updater-check '{"rid": 3, "version": "9.0.0"}' --updater-install 'status: 404' <<'IN'
{"id": 16, "command": "plugin:updater|check", "args": {}}
{"id": 17, "command": "plugin:updater|download_and_install", "args": {"onEvent": null, "rid": 3}}
IN
)"
expect_line "$out" '{"id":16,"ok":{"rid":3,"version":"9.0.0"}}'
expect_line "$out" '{"id":17,"error":"status: 404"}'
out="$(XDG_DATA_HOME="$tmp" "$runner" <<'IN'
{"id": 18, "command": "plugin:updater|check", "args": {}}
IN
)"
expect_line "$out" '{"id":18,"error":"command plugin:updater|check not found"}'
out="$(XDG_DATA_HOME="$tmp" "$runner" --updater-check-error 'at line 1 column 1' <<'IN'
{"id": 19, "command": "plugin:updater|check", "args": {}}
IN
)"
expect_line "$out" '{"id":19,"error":"at line 1 column 1"}'

if ((failures)); then
  echo "$failures failed"
  exit 1
fi
echo "command runner protocol: all checks passed"
