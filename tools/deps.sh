#!/usr/bin/env bash
# Installs only what is missing, so it is safe to run again and again.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

missing=()
while read -r pkg; do
  [[ -z "$pkg" || "$pkg" == \#* ]] && continue
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$pkg")
  fi
done < "$root/tools/apt-packages.txt"

if ((${#missing[@]})); then
  echo "deps: installing ${missing[*]}"
  sudo_cmd=()
  [[ "$(id -u)" != 0 ]] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Debian 12's own Node.js is 18, too old for the interface's tools, so Node comes from elsewhere.
node_needed="20.19.0"
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  echo "deps: Node.js $node_needed or later with npm is needed and was not found; install it first (Debian 12's own package is 18, which is too old)." >&2
  exit 1
fi
node_version="$(node --version | sed 's/^v//')"
if [[ "$(printf '%s\n%s\n' "$node_needed" "$node_version" | sort -V | head -n 1)" != "$node_needed" ]]; then
  echo "deps: Node.js $node_needed or later is needed, this machine has $node_version; install a newer Node.js first (Debian 12's own package is 18, which is too old)." >&2
  exit 1
fi

# npm ci only when the lock file changed since the last install.
if [[ -f "$root/web/package-lock.json" ]]; then
  stamp="$root/web/node_modules/.kestrow-lock-stamp"
  if [[ ! -f "$stamp" ]] || ! cmp -s "$root/web/package-lock.json" "$stamp"; then
    echo "deps: npm ci in web/"
    (cd "$root/web" && npm ci --no-audit --no-fund)
    cp "$root/web/package-lock.json" "$stamp"
  fi
fi
